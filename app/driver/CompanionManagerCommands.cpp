#include "app/driver/CompanionManagerCommands.h"

#include "app/companion/MWRiddlePlayerController.h"
#include "app/companion/screens/MWSceneUpdateViewController.h"
#include "app/foundation/MWHelper.h"
#include "app/player/MWPlayerManager.h"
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

// A few riddles of our own for the riddle screen: no riddle source exists, so pictures show their
// default and the audio address leads nowhere (the play button keeps loading).
std::vector<std::shared_ptr<MWRiddleData>> companionCommandRiddles() {
    struct Seed {
        const char* id;
        const char* name;
        std::vector<std::string> answers;
        uint32_t right;
    };
    const std::vector<Seed> seeds = {
        {"1001", "会飞的小花", {"蝴蝶", "小狗", "西瓜"}, 0},
        {"1002", "长鼻子大耳朵", {"小猫", "大象", "月亮"}, 1},
        {"1003", "天上一个圆盘子", {"苹果", "汽车", "太阳"}, 2},
    };
    std::vector<std::shared_ptr<MWRiddleData>> list;
    for (const auto& s : seeds) {
        auto r = std::make_shared<MWRiddleData>();
        r->riddleID = s.id;
        r->riddleName = s.name;
        r->lstory = r->hstory = std::string("http://127.0.0.1:9/riddle/") + s.id + ".mp3";
        r->riddleAnswerStrs = s.answers;
        r->setCorrectAnswerIndex(s.right);
        list.push_back(std::move(r));
    }
    return list;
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
    auto screen = MWPlayerManager::sharedInstance()->riddlePlayer();
    screen->setPlayList(companionCommandRiddles());
    screen->setPlayingRiddleIndex(0);
    screen->setGuessID(1);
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
