#include "app/driver/CompanionManagerCommands.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

#include "app/companion/MWRiddlePlayerController.h"
#include "app/companion/riddles/MWRiddleList.h"
#include "app/companion/screens/MWSceneUpdateViewController.h"
#include "app/foundation/MWHelper.h"
#include "app/player/MWPlayerManager.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

// The scene update screen's navigation controller, made by the first "open scenes" and kept for the run,
// as the playing screen keeps its own.
std::shared_ptr<ui::NavigationController>& companionCommandSceneNav() {
    static auto* nav = new std::shared_ptr<ui::NavigationController>();
    return *nav;
}

ui::ViewPtr companionCommandHost() {
    auto window = ui::Application::shared().keyWindow();
    if (!window || !window->rootViewController()) return nullptr;
    return window->rootViewController()->view();
}

} // namespace

std::shared_ptr<ui::NavigationController> companionSceneNavigation() {
    return companionCommandSceneNav();
}

bool isCompanionManagerScreen(const std::string& name) {
    return name == "scenes" || name == "riddles";
}

CommandMode::Reply openCompanionManagerScreen(const std::string& name, const std::string&) {
    if (name == "scenes") {
        auto host = companionCommandHost();
        if (!host) return {false, "open scenes: no window"};
        auto& nav = companionCommandSceneNav();
        if (nav && nav->view()->superview()) return {false, "open scenes: already open"};
        nav = MWSceneUpdateViewController::showOver(host, nav);
        return {};
    }
    auto tabNav = MWHelper::selectedNavigationController();
    if (!tabNav) return {false, "open riddles: no tab shows a navigation controller"};
    if (auto shown = MWPlayerManager::sharedInstance()->riddlePlayerIfExists()) {
        const auto& stack = tabNav->viewControllers();
        if (std::find(stack.begin(), stack.end(), shown) != stack.end())
            return {false, "open riddles: already open"};
    }
    // The content host's riddle set, as the screen's opener must give it before it shows (the screen
    // starts its riddle as it shows).
    // Shared with the request: an answer after the wait gave up lands here, not on this frame.
    struct Answer {
        bool arrived = false;
        std::optional<MWRiddleList::Set> set;
    };
    auto answer = std::make_shared<Answer>();
    MWRiddleList::load([answer](std::optional<MWRiddleList::Set> set) {
        answer->set = std::move(set);
        answer->arrived = true;
    });
    if (!core::RunLoop::main()->runUntil([answer] { return answer->arrived; },
                                         std::chrono::milliseconds(15000)))
        return {false, "open riddles: no answer from the riddle list"};
    if (!answer->set) return {false, "open riddles: the host offers no riddles"};
    const auto& riddles = answer->set;
    auto screen = MWPlayerManager::sharedInstance()->riddlePlayer();
    screen->setPlayList(riddles->riddles);
    screen->setPlayingRiddleIndex(0);
    screen->setGuessID(riddles->guessID);
    screen->setHidesBottomBarWhenPushed(true);
    tabNav->pushViewController(screen, false);
    return {};
}

CommandMode::Reply scenesCommand(const std::string& args, std::ostream&) {
    auto nav = companionCommandSceneNav();
    if (!nav || !nav->view()->superview())
        return {false, "scenes: the scene screen is not open (open scenes)"};
    auto update = std::dynamic_pointer_cast<MWSceneUpdateViewController>(nav->viewControllers().front());
    if (!update) return {false, "scenes: no scene update screen"};
    if (args == "manage") {
        if (nav->viewControllers().size() > 1) return {false, "scenes manage: the manager is already open"};
        update->goToSceneManagerView();
        return {};
    }
    if (args == "close") {
        nav->popToRootViewController(false);
        update->onClickBackButton();
        return {};
    }
    return {false, "scenes: manage | close"};
}
