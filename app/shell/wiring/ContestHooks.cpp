// The contest floor's questions, answered by the start engine.
#include "app/contest/page/MWActivityDetailViewController.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "app/shell/wiring/FloorHooks.h"

void installContestHooks() {
    // The activity pages hide the tab bar whoever opened them: the root tab bar's face (buttons or mini
    // player) and the older custom tab bar alike.
    MWActivityDetailViewController::tabBarHider() = [](bool hide) {
        auto engine = MWIPhoneStartEngine::sharedInstance();
        if (!engine) return;
        if (const auto& tabs = engine->tabBarController()) tabs->setHidden(hide);
        engine->hideTabBar(hide);
    };
}
