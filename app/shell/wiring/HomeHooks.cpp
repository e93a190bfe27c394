// The home floor's questions, answered by the root's tab bar and the contest's entry play page; and the list
// result's home filter, which reads the home entries' switch ids.
#include "app/contest/MWNewGoodSoundPlayView.h"
#include "app/foundation/MWHelper.h"
#include "app/home/MWBannerHelper.h"
#include "app/protocol/transport/MWHomeData.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "app/shell/wiring/FloorHooks.h"

void installHomeHooks() {
    MWBannerHelper::playingViewCloser() = [] {
        if (auto tabs = MWHelper::tabBarController()) tabs->hidePlayingView();
    };
    auto& entryPage = MWBannerHelper::entryPlayPage();
    entryPage.isOne = [](const std::shared_ptr<ui::ViewController>& screen) {
        return bool(std::dynamic_pointer_cast<MWNewGoodSoundPlayView>(screen));
    };
    entryPage.pause = [](const std::shared_ptr<ui::ViewController>& screen) {
        if (auto page = std::dynamic_pointer_cast<MWNewGoodSoundPlayView>(screen)) page->pauseStory();
    };
    // The home page's list shows only the entries whose switch is on (filteredResult).
    MWListInfo::registerHomeIdReader<MWHomeData>([](const MWHomeData& entry) { return entry.homeID; });
}
