#include "app/shell/command/AccountScreens.h"

#include <chrono>

#include "app/account/GWSignUpManager.h"
#include "app/account/MWAccountCommonMethod.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"

bool isAccountScreen(const std::string& name) {
    return name == "signin" || name == "signout";
}

CommandMode::Reply openAccountScreen(const std::string& name, const std::string& arg) {
    if (name == "signout") {
        GWSignUpManager::logOutTencent();
        return {};
    }
    if (!arg.empty() && arg != "submit") return {false, "open signin: unknown argument \"" + arg + "\""};
    GWSIgnUpItem item;
    item.setPlatform(1);
    GWSignUpManager::signWithItem(item);
    auto manager = GWSignUpManager::sharedInstance();
    if (!manager->page()) return {false, "open signin: no screen to show the page over"};
    if (arg.empty()) return {};
    const auto limit = std::chrono::milliseconds(15000);
    auto page = manager->page();
    if (!core::RunLoop::main()->runUntil([&] { return !page->isLoading() && !page->pageTitle().empty(); },
                                         limit)) {
        return {false, "open signin: the authorisation page did not load"};
    }
    if (!page->submitForm()) return {false, "open signin: the page has no form"};
    const bool settled = core::RunLoop::main()->runUntil(
        [] { return MWAccountCommonMethod::isLogin() || ui::Application::shared().topAlert() != nullptr; },
        limit);
    if (!settled) return {false, "open signin: no answer from the server"};
    if (!MWAccountCommonMethod::isLogin()) return {false, "open signin: the sign-in failed"};
    return {};
}
