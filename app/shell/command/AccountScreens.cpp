#include "app/shell/command/AccountScreens.h"

#include <chrono>

#include "app/account/GWSignUpManager.h"
#include "app/account/MWAccountCommonMethod.h"
#include "app/account/MWLoginUserModifyController.h"
#include "app/foundation/MWHelper.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

bool isAccountScreen(const std::string& name) {
    return name == "signin" || name == "signout" || name == "profile";
}

CommandMode::Reply openAccountScreen(const std::string& name, const std::string& arg) {
    if (name == "signout") {
        GWSignUpManager::logOutTencent();
        return {};
    }
    if (name == "profile") {
        if (!arg.empty()) return {false, "open profile: unknown argument \"" + arg + "\""};
        if (!MWAccountCommonMethod::isLogin()) return {false, "open profile: not signed in"};
        auto tabs = MWHelper::tabBarController();
        auto navigation =
            tabs ? std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController())
                 : nullptr;
        if (!navigation) return {false, "open profile: no navigation on screen"};
        navigation->pushViewController(MWLoginUserModifyController::initWithBackButton(true, true), true);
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
