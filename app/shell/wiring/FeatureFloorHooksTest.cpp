// The hooks through which the player, library, catalogue, community and home floors reach the floors above
// them (the library's history, the home list's request, the settings and album screens, the root's tab bar,
// the account's sign-in, the contest's entry play page): the real start-up sets every one, and each reaches
// the real class.
#include <gtest/gtest.h>

#include <map>

#include "app/account/AccountTestSupport.h"
#include "app/catalogue/MWAgeConfirmView.h"
#include "app/catalogue/MWCheckAlbumInfoViewController.h"
#include "app/community/messages/MWMessageCenterController.h"
#include "app/contest/MWNewGoodSoundPlayView.h"
#include "app/foundation/MWAStory.h"
#include "app/home/MWBannerHelper.h"
#include "app/home/MWNewHomeAction.h"
#include "app/library/MWCacheCleanController.h"
#include "app/library/MWDownloadingController.h"
#include "app/library/MWMyStoriesManager.h"
#include "app/library/MWMyStoryBaseController.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/radio/MWnewRadioListAction.h"
#include "app/protocol/transport/MWGVData.h"
#include "app/settings/MWSettingViewController.h"
#include "app/shell/ShellTestSupport.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "platform/ui/NavigationController.h"

namespace {

// Clears every hook checked here, so that only the launch can have set them.
void clearFeatureFloorHooks() {
    MWPlayerHelper::playHistory() = {};
    MWnewRadioListAction::homeListActionMaker() = nullptr;
    MWCacheCleanController::rootTabBar() = nullptr;
    MWDownloadingController::settingsScreenMaker() = nullptr;
    MWMyStoryBaseController::albumScreenMaker() = nullptr;
    MWAgeConfirmView::signedInCheck() = nullptr;
    MWMessageCenterController::entryPlayPageOpener() = nullptr;
    MWBannerHelper::entryPlayPage() = {};
}

using FeatureFloorHooksTest = ShellTest;

TEST_F(FeatureFloorHooksTest, TheStartUpSetsEveryHook) {
    clearFeatureFloorHooks();
    launchLater();
    const auto& history = MWPlayerHelper::playHistory();
    const std::map<std::string, bool> hooks = {
        {"player: listening history", bool(history.addPlayHistory)},
        {"player: video history", bool(history.addVideoHistory)},
        {"radio list: the home list's request", bool(MWnewRadioListAction::homeListActionMaker())},
        {"cache clean: the root tab bar", bool(MWCacheCleanController::rootTabBar())},
        {"downloading: the settings screen", bool(MWDownloadingController::settingsScreenMaker())},
        {"story menu: the album screen", bool(MWMyStoryBaseController::albumScreenMaker())},
        {"age confirmation: signed in", bool(MWAgeConfirmView::signedInCheck())},
        {"message centre: the entry play page", bool(MWMessageCenterController::entryPlayPageOpener())},
        {"banner links: which screen is the entry play page", bool(MWBannerHelper::entryPlayPage().isOne)},
        {"banner links: pausing the entry play page", bool(MWBannerHelper::entryPlayPage().pause)},
    };
    for (const auto& [name, set] : hooks) {
        EXPECT_TRUE(set) << name;
    }
}

TEST_F(FeatureFloorHooksTest, TheHooksReachTheRealClasses) {
    clearFeatureFloorHooks();
    auto engine = launchLater();

    // The screens and the request the lower floors open.
    auto home = MWnewRadioListAction::homeListActionMaker()();
    EXPECT_TRUE(std::dynamic_pointer_cast<MWNewHomeAction>(home));
    EXPECT_TRUE(
        std::dynamic_pointer_cast<MWSettingViewController>(MWDownloadingController::settingsScreenMaker()()));
    auto story = std::make_shared<MWAStory>();
    story->setStoryID(4711);
    story->setCategoryName("童话");
    EXPECT_TRUE(std::dynamic_pointer_cast<MWCheckAlbumInfoViewController>(
        MWMyStoryBaseController::albumScreenMaker()(story)));
    auto tabs = MWCacheCleanController::rootTabBar()();
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs, std::static_pointer_cast<ui::TabBarController>(engine->tabBarController()));

    // The contest's entry play page: pushed once on the fetched recording, then gone back to; known as such
    // by the banner links.
    auto nav = ui::NavigationController::create(std::make_shared<ui::ViewController>());
    const auto& openEntryPage = MWMessageCenterController::entryPlayPageOpener();
    MWGVData recording;
    auto entry = std::make_shared<MWGVMetaData>();
    entry->recordID = 4242;
    entry->gameID = 17;
    recording.itemList.push_back(entry);
    recording.total = 1;
    openEntryPage(nav, recording);
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    auto entryPage = std::dynamic_pointer_cast<MWNewGoodSoundPlayView>(nav->viewControllers().back());
    ASSERT_TRUE(entryPage);
    EXPECT_EQ(entryPage->currentRecord(), entry) << "the page plays the message's recording";
    EXPECT_TRUE(entryPage->isGame());
    EXPECT_TRUE(entryPage->isActivity());
    EXPECT_TRUE(entryPage->isShowReport());
    EXPECT_EQ(entryPage->gameID(), 17u);
    nav->pushViewController(std::make_shared<ui::ViewController>(), false);
    openEntryPage(nav, recording);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(nav->viewControllers().back(), entryPage) << "the page in the stack, not a second one";
    EXPECT_TRUE(MWBannerHelper::entryPlayPage().isOne(entryPage));
    EXPECT_FALSE(MWBannerHelper::entryPlayPage().isOne(nav->viewControllers().front()));

    // The account's sign-in.
    const auto& signedIn = MWAgeConfirmView::signedInCheck();
    EXPECT_FALSE(signedIn());
    account_test::writeLoginRecord();
    account_test::writeProfile("豆豆");
    EXPECT_TRUE(signedIn());

    // The library's histories: each addition is saved and announced.
    int announced = 0;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        MWMyStoriesManager::kUpdateListObjectsNotification,
        [&announced](const core::Notification&) { ++announced; });
    MWPlayerHelper::playHistory().addPlayHistory(story);
    drainWorkQueue();
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(announced, 1) << "the listening history";
    MWPlayerHelper::playHistory().addVideoHistory(story);
    drainWorkQueue();
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(announced, 2) << "the video history";
}

} // namespace
