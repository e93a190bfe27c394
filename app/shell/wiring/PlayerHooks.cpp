// The player floor's questions, answered by the start engine and its tab bars, the library's history and the
// home list's request, and its Weibo shares, taken by the sharing kit.
#include "app/community/Relay.h"
#include "app/community/relay/MWWeiboActivity.h"
#include "app/home/MWNewHomeAction.h"
#include "app/library/MWMyStoriesManager.h"
#include "app/player/MWPlayerAction.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWPlayerManager.h"
#include "app/player/MWPlayerVolumemanager.h"
#include "app/player/radio/MWnewRadioListAction.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "app/shell/tabbar/MWCustomTabBarController.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "app/shell/wiring/FloorHooks.h"

void installPlayerHooks() {
    auto& opener = MWPlayerHelper::playingScreenOpener();
    opener.tabBarController = [] { return MWIPhoneStartEngine::sharedInstance()->tabBarController(); };
    opener.playingController = []() -> std::shared_ptr<MWPlayingViewController> {
        const auto& tabs = MWIPhoneStartEngine::sharedInstance()->tabBarController();
        return tabs ? tabs->playingController() : nullptr;
    };
    opener.showPlayingView = [] {
        if (const auto& tabs = MWIPhoneStartEngine::sharedInstance()->tabBarController()) {
            tabs->showPlayingView();
        }
    };
    opener.hidePlayingView = [] {
        if (const auto& tabs = MWIPhoneStartEngine::sharedInstance()->tabBarController()) {
            tabs->hidePlayingView();
        }
    };

    auto& history = MWPlayerHelper::playHistory();
    history.addPlayHistory = [](const std::shared_ptr<MWAStory>& story) {
        MWMyStoriesManager::sharedInstance()->addPlayHistory(story);
    };
    history.addVideoHistory = [](const std::shared_ptr<MWAStory>& story) {
        MWMyStoriesManager::sharedInstance()->addVideoHistory(story);
    };
    MWnewRadioListAction::homeListActionMaker() = [] { return std::make_shared<MWNewHomeAction>(); };

    MWPlayerManager::tabBarShower() = [](bool show) {
        auto engine = MWIPhoneStartEngine::sharedInstance();
        if (const auto& tabs = engine->tabCtr()) {
            if (const auto& bar = tabs->customTabBarView()) {
                bar->setHidden(!show);
            }
        }
        engine->hideTabBar(!show);
    };

    auto& launch = MWPlayerVolumemanager::launchVolume();
    launch.systemVolume = [] { return MWIPhoneStartEngine::sharedInstance()->systemVolume(); };
    launch.hasChanged = [] { return MWIPhoneStartEngine::sharedInstance()->volumeHasChange(); };
    launch.markChanged = [] { MWIPhoneStartEngine::sharedInstance()->setVolumeHasChange(true); };

    MWPlayerAction::weiboSharer() = [](const std::string& sharer, const MWPlayerAction::WeiboShare& share) {
        RelayItem item = share.picture ? RelayItem::itemWithImage(share.picture, share.text)
                                       : RelayItem::itemWithText(share.text);
        if (!share.picture && !share.pictureURL.empty()) {
            item.URL = share.pictureURL;
            item.shareType = RelayItem::kImage;
        }
        return Relay::shareItem(sharer, item);
    };
    MWPlayerAction::weiboCampaignShower() = [](const std::string& weiboType) {
        (void)MWWeiboActivityAlert::showForWeiboType(weiboType);
    };
}
