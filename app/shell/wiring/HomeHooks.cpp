// The home floor's questions, answered by the root's tab bar.
#include "app/foundation/MWHelper.h"
#include "app/home/MWBannerHelper.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "app/shell/wiring/FloorHooks.h"

void installHomeHooks() {
    MWBannerHelper::playingViewCloser() = [] {
        if (auto tabs = MWHelper::tabBarController()) tabs->hidePlayingView();
    };
}
