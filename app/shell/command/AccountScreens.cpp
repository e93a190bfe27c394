#include "app/shell/command/AccountScreens.h"

#include <chrono>
#include <cstdint>
#include <optional>

#include "app/account/GWSignUpManager.h"
#include "app/account/MWAccountCommonMethod.h"
#include "app/account/MWLoginUserModifyController.h"
#include "app/account/MWSomebodyHomePageController.h"
#include "app/foundation/MWHelper.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

namespace {

std::shared_ptr<ui::NavigationController> selectedNavigation() {
    auto tabs = MWHelper::tabBarController();
    return tabs ? std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController())
                : nullptr;
}

// A decimal user id from 1 to 2^32 - 1.
std::optional<uint32_t> parseUserId(const std::string& text) {
    if (text.empty() || text.size() > 10) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + uint64_t(c - '0');
    }
    if (value == 0 || value > UINT32_MAX) return std::nullopt;
    return uint32_t(value);
}

} // namespace

bool isAccountScreen(const std::string& name) {
    return name == "signin" || name == "signout" || name == "profile" || name == "my" || name == "babyshow";
}

CommandMode::Reply openAccountScreen(const std::string& name, const std::string& arg) {
    if (name == "signout") {
        GWSignUpManager::logOutTencent();
        return {};
    }
    if (name == "my") {
        if (!arg.empty()) return {false, "open my: unknown argument \"" + arg + "\""};
        auto tabs = MWHelper::tabBarController();
        if (!tabs || tabs->viewControllers().size() < 4) return {false, "open my: no tab bar on screen"};
        tabs->setSelectedIndex(3);
        return {};
    }
    if (name == "babyshow") {
        uint32_t user = 0;
        if (arg.empty()) {
            if (!MWAccountCommonMethod::isLogin()) return {false, "open babyshow: not signed in"};
            const auto own = parseUserId(MWAccountCommonMethod::tencentGarrowUser().value_or(""));
            if (!own) return {false, "open babyshow: the login record has no user id"};
            user = *own;
        } else {
            const auto parsed = parseUserId(arg);
            if (!parsed) return {false, "open babyshow: \"" + arg + "\" is no user id"};
            user = *parsed;
        }
        auto navigation = selectedNavigation();
        if (!navigation) return {false, "open babyshow: no navigation on screen"};
        navigation->pushViewController(MWSomebodyHomePageController::initWithUserId(user), true);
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
