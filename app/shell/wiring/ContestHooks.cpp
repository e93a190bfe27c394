// The contest floor's questions, answered by the start engine.
#include "app/contest/page/MWActivityDetailViewController.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "app/shell/wiring/FloorHooks.h"

void installContestHooks() {
    MWActivityDetailViewController::tabBarHider() = [](bool hide) {
        if (auto engine = MWIPhoneStartEngine::sharedInstance()) engine->hideTabBar(hide);
    };
}
