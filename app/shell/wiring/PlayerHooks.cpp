// The player floor's questions, answered by the start engine and its tab bars, the library's history and the
// home list's request, and its Weibo shares, taken by the sharing kit; the special play pages its registry
// keeps and the companion playing screen, made from the companion, contest and recording floors.
#include "app/community/Relay.h"
#include "app/community/relay/MWWeiboActivity.h"
#include "app/companion/MWRiddlePlayerController.h"
#include "app/companion/scene/MWZiruDaziPlayingViewController.h"
#include "app/contest/MWNewGoodSoundPlayView.h"
#include "app/home/MWNewHomeAction.h"
#include "app/library/MWMyStoriesManager.h"
#include "app/player/MWPlayerAction.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWPlayerManager.h"
#include "app/player/MWPlayerVolumemanager.h"
#include "app/player/MWPlayingViewController.h"
#include "app/player/radio/MWnewRadioListAction.h"
#include "app/recording/MWNewRecordLocalPlayView.h"
#include "app/recording/MWRecordPlayerAction.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "app/shell/tabbar/MWCustomTabBarController.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "app/shell/wiring/FloorHooks.h"

namespace {

// The registry's hooks for one page class: the three pages answer the same operations.
template <class Page> MWPlayerManager::PageHooks<Page> playPageHooks() {
    // Works for a page class that can be made without arguments and has the five methods used
    // below; a class lacking one fails to compile. The callbacks capture nothing, so the page to
    // act on is passed in at each call.
    MWPlayerManager::PageHooks<Page> hooks;
    hooks.make = [] { return std::make_shared<Page>(); };
    // The returned pointer shares ownership with the page, so the navigation stack and the
    // registry can hold the same object.
    hooks.screen = [](const std::shared_ptr<Page>& page) -> std::shared_ptr<ui::ViewController> {
        return page;
    };
    // The pointer form of the cast gives null for another class instead of throwing. It recognises
    // each instance of Page, not just the registry's own, which is how a local-recording page
    // already on top is noticed.
    hooks.isOne = [](const ui::ViewController& screen) {
        return dynamic_cast<const Page*>(&screen) != nullptr;
    };
    hooks.isPlaying = [](Page& page) { return page.isPlaying(); };
    hooks.stopStory = [](Page& page) { page.stopStory(); };
    hooks.pauseStory = [](Page& page) { page.pauseStory(); };
    hooks.resumeStory = [](Page& page) { page.resumeStory(); };
    // The home-page flag is ignored here; the good-sound page replaces this callback with one that
    // uses it.
    hooks.reopen = [](Page& page, bool) { page.setBIsBackToCurrentPlayingLayer(true); };
    return hooks;
}

} // namespace

void installPlayPageHooks() {
    auto& pages = MWPlayerManager::playPages();
    pages.riddle = playPageHooks<MWRiddlePlayerController>();
    pages.goodSound = playPageHooks<MWNewGoodSoundPlayView>();
    // Must follow the assignment of the whole hook set above, which would otherwise overwrite it
    // with the general version.
    pages.goodSound.reopen = [](MWNewGoodSoundPlayView& page, bool asHomePage) {
        page.setBIsBackToCurrentPlayingLayer(true);
        // Reopening puts the page back on view type 0: a page left at 3 comes back at 0.
        page.setPlayingViewType(0);
        // A false flag leaves the page's mark as it was; it does not clear it.
        if (asHomePage) {
            page.setIsGoogSoundHomePage(true);
        }
    };
    pages.record = playPageHooks<MWNewRecordLocalPlayView>();
    pages.goodSoundRecordPlaying = [](MWNewGoodSoundPlayView& page) {
        const auto& record = page.playAction();
        // Loading counts as playing, so a recording that has been started but is not sounding yet
        // is reported too. Without a record player the answer is false.
        return record && (record->state() == MWRecordPlayerAction::StatePlaying ||
                          record->state() == MWRecordPlayerAction::StateLoading);
    };
    pages.pauseGoodSoundRecord = [](MWNewGoodSoundPlayView& page) {
        // The page may have no record player, and then there is nothing to pause.
        if (const auto& record = page.playAction()) {
            record->pauseStory();
        }
    };
    MWPlayingViewController::companionScreenMaker() = [] {
        return std::make_shared<MWZiruDaziPlayingViewController>();
    };
}

// Each callback asks for the start engine's shared instance when it runs, so the order in which
// the engine's tab bars and these hooks are set up does not matter.
void installPlayerHooks() {
    installPlayPageHooks();
    auto& opener = MWPlayerHelper::playingScreenOpener();
    opener.tabBarController = [] { return MWIPhoneStartEngine::sharedInstance()->tabBarController(); };
    opener.playingController = []() -> std::shared_ptr<MWPlayingViewController> {
        // Before there is a tab bar controller the answer is null, and the show and hide callbacks
        // below do nothing.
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

    // The argument says show while both receivers take hide, hence the negation: show = true
    // passes false to the custom bar and to the engine.
    MWPlayerManager::tabBarShower() = [](bool show) {
        auto engine = MWIPhoneStartEngine::sharedInstance();
        if (const auto& tabs = engine->tabCtr()) {
            if (const auto& bar = tabs->customTabBarView()) {
                bar->setHidden(!show);
            }
        }
        // Stands outside the checks above, so the engine is told even when there is no tab
        // controller or custom bar.
        engine->hideTabBar(!show);
    };

    auto& launch = MWPlayerVolumemanager::launchVolume();
    launch.systemVolume = [] { return MWIPhoneStartEngine::sharedInstance()->systemVolume(); };
    launch.hasChanged = [] { return MWIPhoneStartEngine::sharedInstance()->volumeHasChange(); };
    // The flag lives in the engine and can only be raised through this slot, as the callback takes
    // no value.
    launch.markChanged = [] { MWIPhoneStartEngine::sharedInstance()->setVolumeHasChange(true); };

    // A picture in memory wins over an address. With a picture the item is an image and pictureURL
    // is not used; with just an address the text item is turned into an image item below; with
    // neither it stays plain text.
    MWPlayerAction::weiboSharer() = [](const std::string& sharer, const MWPlayerAction::WeiboShare& share) {
        RelayItem item = share.picture ? RelayItem::itemWithImage(share.picture, share.text)
                                       : RelayItem::itemWithText(share.text);
        // The item made from text needs both fields: the address of the picture and the type that
        // marks it as an image share.
        if (!share.picture && !share.pictureURL.empty()) {
            item.URL = share.pictureURL;
            item.shareType = RelayItem::kImage;
        }
        return Relay::shareItem(sharer, item);
    };
    // The slot passes no result back, so the alert's return value is dropped on purpose.
    MWPlayerAction::weiboCampaignShower() = [](const std::string& weiboType) {
        (void)MWWeiboActivityAlert::showForWeiboType(weiboType);
    };
}
