// The app's wiring: the real start-up sets every hand-off between the subsystems' screens to its real
// class, every link type opens its screen through the router, and the screens that hand over open the
// real pages by a tap.
#include "app/shell/MWAppWiring.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "app/account/MWMyPageViewController.h"
#include "app/account/MWSomebodyHomePageController.h"
#include "app/account/photowall/MWPhotoWallViewController.h"
#include "app/catalogue/MWAgeConfirmView.h"
#include "app/catalogue/MWCatalogueHandOffs.h"
#include "app/catalogue/MWOneBookStorysController.h"
#include "app/catalogue/MWStoryBookViewController.h"
#include "app/catalogue/MWStoryCategoryViewController.h"
#include "app/community/MWShareCountAction.h"
#include "app/community/MWWebViewController.h"
#include "app/contest/page/MWActivityDetailViewController.h"
#include "app/contest/page/MWMatchRankController.h"
#include "app/contest/screens/MWActivityZoneController.h"
#include "app/contest/screens/MWContestScreenHooks.h"
#include "app/contest/screens/MWRankListController.h"
#include "app/courses/MWEducationController.h"
#include "app/courses/MWNewEducationController.h"
#include "app/foundation/MWHelper.h"
#include "app/home/MWBannerHelper.h"
#include "app/home/MWHomeBannerData.h"
#include "app/home/MWHomeController.h"
#include "app/home/MWNewHomeCell.h"
#include "app/home/discover/MWNewestStoriesController.h"
#include "app/home/discover/MWRanksController.h"
#include "app/home/discover/MWWellChosenController.h"
#include "app/home/wired/HomeTestSupport.h"
#include "app/kit/common/MWShareNavigationController.h"
#include "app/player/MWPlayerAction.h"
#include "app/protocol/transport/MWGVData.h"
#include "app/protocol/transport/MWHomeData.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/recording/MWNewRecordLocalPlayView.h"
#include "app/recording/MWRecordingHooks.h"
#include "app/recording/page/MWMyHomePageController.h"
#include "app/recording/page/MWPersonalViewController.h"
#include "app/recording/screens/MWRecordController.h"
#include "app/recording/screens/MWRecordImageView.h"
#include "app/recording/screens/RecordingScreensTestSupport.h"
#include "app/recording/upload/UploadTestSupport.h"
#include "app/settings/MWConfigViewController.h"
#include "app/settings/MWFeedbackViewController.h"
#include "app/settings/MWSettingCellClickedManager.h"
#include "app/settings/MWSotfWareListController.h"
#include "app/shell/ShellTestSupport.h"
#include "platform/core/AdvertisingIdentifier.h"
#include "platform/ui/testing/TestDriver.h"

namespace {

using ui::TestDriver;

template <typename T> bool is(const std::shared_ptr<ui::ViewController>& screen) {
    return std::dynamic_pointer_cast<T>(screen) != nullptr;
}

// Clears every hand-off the launch is expected to set, so that only the launch can have set them.
void clearHandOffs() {
    MWBannerHelper::resetScreens();
    MWMyPageViewController::settingsPageMaker() = nullptr;
    MWMyPageViewController::recordingsPageMaker() = nullptr;
    MWNewEducationController::feedbackPageMaker() = nullptr;
    MWRecordPlayPageController::setPhotoWallScreenMaker(nullptr);
    MWSomebodyHomePageController::playWorks() = nullptr;
    MWSomebodyHomePageController::photoWallMaker() = nullptr;
    MWMyHomePageController::recordScreenMaker() = nullptr;
    MWRecordingHooks::contestDetailPageMaker() = nullptr;
    MWMyHomePageController::playEntries() = nullptr;
    MWMatchRankController::joinContest() = nullptr;
    MWMatchRankController::playEntries() = nullptr;
    MWShareCountAction::sender() = nullptr;
    MWCatalogueHandOffs::categoryBannerAllowed() = nullptr;
    MWEducationController::courseBannerAllowed() = nullptr;
    MWSettingCellClickedManager::welcomePagesShower() = nullptr;
    MWAgeConfirmView::homeTabLeaver() = nullptr;
    MWPlayerAction::weiboSharer() = nullptr;
    MWPlayerAction::weiboCampaignShower() = nullptr;
    MWContestScreenHooks::shared() = MWContestScreenHooks{};
    MWCatalogueHandOffs::advertisingIdentifier() = [] { return std::nullopt; };
    MWListInfo::resetHomeIdReaders();
}

using WiringTest = ShellTest;

TEST_F(WiringTest, TheStartUpSetsEveryHandOffToItsRealScreen) {
    clearHandOffs();
    launchLater();

    // Makers: what each one makes.
    const std::map<std::string, std::function<bool()>> makers = {
        {"My tab: settings row",
         [] { return is<MWConfigViewController>(MWMyPageViewController::settingsPageMaker()()); }},
        {"My tab: recordings row",
         [] { return is<MWPersonalViewController>(MWMyPageViewController::recordingsPageMaker()()); }},
        {"course list: feedback button",
         [] {
             auto nav = std::dynamic_pointer_cast<MWShareNavigationController>(
                 MWNewEducationController::feedbackPageMaker()());
             return nav && is<MWFeedbackViewController>(nav->viewControllers().front());
         }},
        {"recording screens: photo wall",
         [] { return is<MWPhotoWallViewController>(MWRecordPlayPageController::photoWallScreenMaker()()); }},
        {"another user's page: photo wall",
         [] { return is<MWGetOtherListViewController>(MWSomebodyHomePageController::photoWallMaker()(7)); }},
        {"own baby-show page: record",
         [] { return is<MWRecordController>(MWMyHomePageController::recordScreenMaker()()); }},
        {"after-save screen: contest detail",
         [] {
             return is<MWOneActivityWholeDetailViewController>(MWRecordingHooks::contestDetailPageMaker()(7));
         }},
    };
    for (const auto& [name, check] : makers) {
        EXPECT_TRUE(check()) << name;
    }
    // Hooks that act rather than make: set.
    const auto& hooks = MWContestScreenHooks::shared();
    const std::map<std::string, bool> acts = {
        {"another user's page: play works", bool(MWSomebodyHomePageController::playWorks())},
        {"own baby-show page: play entries", bool(MWMyHomePageController::playEntries())},
        {"contest page: join", bool(MWMatchRankController::joinContest())},
        {"contest page: play entries", bool(MWMatchRankController::playEntries())},
        {"share counts", bool(MWShareCountAction::sender())},
        {"category tab: banner switch", bool(MWCatalogueHandOffs::categoryBannerAllowed())},
        {"specialist screen: banner switch", bool(MWEducationController::courseBannerAllowed())},
        {"settings: welcome pages", bool(MWSettingCellClickedManager::welcomePagesShower())},
        {"age confirmation: leave the home tab", bool(MWAgeConfirmView::homeTabLeaver())},
        {"list player: Weibo shares", bool(MWPlayerAction::weiboSharer())},
        {"list player: Weibo campaign", bool(MWPlayerAction::weiboCampaignShower())},
        {"contest screens: play entries", bool(hooks.playEntries)},
        {"contest screens: user page", bool(hooks.openUserPage)},
        {"contest screens: own page", bool(hooks.openMyHomePage)},
        {"contest screens: record", bool(hooks.openRecordScreen)},
        {"contest screens: sign-in", bool(hooks.startLogin)},
        {"contest screens: activity detail", bool(hooks.openActivityDetail)},
    };
    for (const auto& [name, set] : acts) {
        EXPECT_TRUE(set) << name;
    }
    for (const char* name :
         {kMWScreenRadio, kMWScreenNewest, kMWScreenRanks, kMWScreenCollections, kMWScreenCollectionStories,
          kMWScreenAlbum, kMWScreenCategory, kMWScreenBabyshowRank, kMWScreenContest, kMWScreenActivityDetail,
          kMWScreenUserPage, kMWScreenWebPage, kMWScreenApps, kMWScreenCourses, kMWScreenActivityZone}) {
        EXPECT_TRUE(MWBannerHelper::hasScreen(name)) << name;
    }
}

TEST_F(WiringTest, EveryLinkTypeOpensItsScreenOnTheSelectedTab) {
    launchLater();
    advance(1);
    struct Case {
        const char* link;
        std::function<bool(const std::shared_ptr<ui::ViewController>&)> opened;
    };
    const Case cases[] = {
        {"self://mainlist/11/最新/newstory", is<MWNewestStoriesController>},
        {"self://mainlist/12/排行/rankstory", is<MWRanksController>},
        {"self://mainlist/13/合辑/collection", is<MWWellChosenController>},
        {"self://mainlist/14/课堂/course", is<MWNewEducationController>},
        {"self://album/2/20010/大专辑/3",
         [](const auto& s) {
             auto album = std::dynamic_pointer_cast<MWOneCategoryController>(s);
             return album && album->albumid() == "20010" && album->isVideo() && album->ageID() == 3;
         }},
        {"self://collection/0/31/合辑", is<MWOneCollectionStorysController>},
        {"self://albumlist/0/2/41/童话",
         [](const auto& s) {
             auto category = std::dynamic_pointer_cast<MWStoryBookViewController>(s);
             return category && category->categoryID() == 41 && category->ageID() == 2;
         }},
        {"self://babyshow/rank/51/新人榜/1/2",
         [](const auto& s) {
             auto rank = std::dynamic_pointer_cast<MWRankListController>(s);
             return rank && rank->rankClass() && rank->rankClass()->baseID == 51 &&
                    rank->rankClass()->type == 1 && rank->rankClass()->ctype == 2;
         }},
        {"self://babyshow/game/61/比赛/介绍/2014-05-01 00:00:00/2014-06-01 00:00:00/9",
         is<MWMatchRankController>},
        {"self://babyshow/game/detail/62", is<MWOneActivityWholeDetailViewController>},
        {"self://babyshow/page/4096", is<MWSomebodyHomePageController>},
        {"self://operation/63/活动", is<MWOneActivityWholeDetailViewController>},
        {"webview://https://example.org/page", is<MWWebViewController>},
        {"self://operation/otherapp", is<MWSotfWareListController>},
    };
    auto nav = MWHelper::selectedNavigationController();
    ASSERT_TRUE(nav);
    for (const auto& c : cases) {
        auto link = std::make_shared<MWHomeBannerData>();
        link->openURL = c.link;
        EXPECT_TRUE(MWBannerHelper::jumpWithData(link)) << c.link;
        EXPECT_TRUE(c.opened(nav->topViewController())) << c.link;
        nav->popToRootViewController(false);
        advance(1);
    }
}

TEST_F(WiringTest, ShareCountsGoThroughTheEnginesSlotANewerOneReplacingTheRunningOne) {
    auto engine = launchLater();
    MWShareCountAction::send(41);
    auto first = std::dynamic_pointer_cast<MWShareCountAction>(engine->shareCountAction());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->shareId(), 41u);
    MWShareCountAction::send(42);
    auto second = std::dynamic_pointer_cast<MWShareCountAction>(engine->shareCountAction());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->shareId(), 42u);
    EXPECT_TRUE(first->actionDelegate().expired()) << "the running count was released";
}

TEST_F(WiringTest, TheMyTabsSettingsRowOpensTheSettingsRoot) {
    launchLater();
    advance(5);
    auto tabs = MWHelper::tabBarController();
    ASSERT_TRUE(tabs);
    tabs->setSelectedIndex(3);
    advance(1);
    auto nav = MWHelper::selectedNavigationController();
    auto page = std::dynamic_pointer_cast<MWMyPageViewController>(nav->viewControllers().front());
    ASSERT_TRUE(page);
    ASSERT_TRUE(TestDriver::selectRow(page->categoryList(), ui::IndexPath{5, 0}));
    advance(1);
    EXPECT_TRUE(is<MWConfigViewController>(nav->topViewController()));
}

// The home tab's entries against the content server, wired as the app wires them.
class WiredHomeTest : public home_test::HomeServerTest {
protected:
    void SetUp() override {
        HomeServerTest::SetUp();
        MWAppWiring::installAll();
        MWUserDefaults::setInteger(static_cast<int64_t>(kNoon), "LanchTime2");
        storeAgePlans();
    }
};

TEST_F(WiredHomeTest, HomeEntriesOpenTheActivityZoneAndTheApps) {
    auto home = std::make_shared<MWHomeController>();
    nav()->pushViewController(home, false);
    ui::TestDriver::runDue();
    ASSERT_TRUE(core::RunLoop::main()->runUntil(
        [&] { return home->tableView()->numberOfRowsInSection(0) == 5; }, std::chrono::seconds(10)));
    const std::map<std::string, std::function<bool(const std::shared_ptr<ui::ViewController>&)>> entries = {
        {"106", is<MWActivityZoneController>},
        {"111", is<MWSotfWareListController>},
    };
    for (const auto& [homeID, opened] : entries) {
        bool tapped = false;
        for (int row = 0; row < 5 && !tapped; ++row) {
            auto cell = std::dynamic_pointer_cast<MWNewHomeCell>(
                home->cellForRowAtIndexPath(*home->tableView(), {0, row}));
            for (const auto& tile : {cell->leftView(), cell->rightView()}) {
                if (!tile->isHidden() && tile->data && tile->data->homeID == homeID) {
                    tile->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
                    tapped = true;
                    break;
                }
            }
        }
        ASSERT_TRUE(tapped) << homeID;
        EXPECT_TRUE(opened(nav()->topViewController())) << homeID;
        nav()->popToViewController(home, false);
        ui::TestDriver::runDue();
    }
}

TEST_F(WiredHomeTest, TheCourseListsFeedbackButtonPresentsTheFeedbackPage) {
    auto courses = std::make_shared<MWNewEducationController>(1, "家长课堂", std::nullopt);
    nav()->pushViewController(courses, false);
    ui::TestDriver::runDue();
    ASSERT_TRUE(TestDriver::tapText("提意见"));
    ui::TestDriver::advance(1);
    auto presented = std::dynamic_pointer_cast<ui::NavigationController>(courses->presentedViewController());
    ASSERT_TRUE(presented);
    EXPECT_TRUE(is<MWFeedbackViewController>(presented->viewControllers().front()));
    courses->dismissViewController(false);
    ui::TestDriver::runDue();
}

// The local record play page's "add photos", signed in: the own photo wall.
class WiredRecordingTest : public RecordingScreensTest {
protected:
    void SetUp() override {
        RecordingScreensTest::SetUp();
        MWAppWiring::installAll();
    }
    void TearDown() override {
        upload_test::signIn(false);
        if (page_) page_->stopStory();
        page_.reset();
        RecordingScreensTest::TearDown();
    }
    std::shared_ptr<MWNewRecordLocalPlayView> page_;
};

TEST_F(WiredRecordingTest, AddPhotosOnTheRecordPlayPageOpensThePhotoWall) {
    upload_test::signIn(true);
    upload_test::setBabyName("小明");
    auto record = CDRecord::createNewObject();
    ASSERT_TRUE(record->setDisplay_name("一"));
    ASSERT_TRUE(record->setAudio_fileName("一20140501120000.mp3"));
    ASSERT_TRUE(CDRecord::saveCurrentContext());
    page_ = std::make_shared<MWNewRecordLocalPlayView>();
    page_->setPlayList({record});
    page_->setRecordIndex(0);
    nav_->pushViewController(page_, false);
    core::RunLoop::main()->runUntilIdle();
    auto panel = page_->imageView()->alertView();
    ASSERT_TRUE(panel) << "no photos: the add-photos panel shows";
    auto buttons = TestDriver::findAll<ui::Button>(panel);
    ASSERT_FALSE(buttons.empty());
    ASSERT_TRUE(TestDriver::tap(buttons.front()));
    advance(1);
    EXPECT_TRUE(is<MWPhotoWallViewController>(nav_->topViewController()));
}

// The home page's list shows the entries whose switch is on: the start-up teaches the list result to read
// a home entry's id, so switching an entry off between two reads removes it on the second (a second
// install leaves one reader).
TEST_F(WiringTest, TheHomeListFilterFollowsTheSwitchesOnceLaunched) {
    clearHandOffs();
    launchLater();
    MWAppWiring::installAll();
    EXPECT_EQ(MWListInfo::homeIdReaderCount(), 1u);

    MWListInfo list;
    list.setIsUseFilter(true);
    for (const char* id : {"101", "102", "103"}) {
        auto entry = std::make_shared<MWHomeData>();
        entry->homeID = id;
        list.editableResult().push_back(MWCacheValue(entry));
    }
    const auto ids = [](const MWListInfo::Entries& entries) {
        std::vector<std::string> out;
        for (const auto& e : entries)
            out.push_back(e.as<MWHomeData>()->homeID);
        return out;
    };
    const auto* first = &list.filteredResult();
    EXPECT_EQ(ids(*first), (std::vector<std::string>{"101", "102", "103"}));
    MWUserDefaults::setValue(
        {{"102", {{"ConfigureSwitchStatus", false}}}, {"103", {{"ConfigureSwitchStatus", true}}}},
        "ConfigureSwitchList");
    const auto* second = &list.filteredResult();
    EXPECT_EQ(second, first) << "the same array, rebuilt";
    EXPECT_EQ(ids(*second), (std::vector<std::string>{"101", "103"}));
    EXPECT_EQ(list.countInDataManager(), 3) << "the entry stays in the result";
}

// The category tab keeps the device's advertising identifier (the one kept in the app's Library) where
// the engine allows its banner; with tracking limited by the user it keeps none.
TEST_F(WiringTest, TheCategoryTabKeepsTheAdvertisingIdentifierOnceLaunched) {
    struct Restore {
        ~Restore() { core::AdvertisingIdentifier::setAdvertisingTrackingEnabled(true); }
    } restore;
    clearHandOffs();
    auto engine = launchLater();
    advance(1);
    auto tabs = engine->tabBarController();
    ASSERT_TRUE(tabs);
    auto categoryNav = std::dynamic_pointer_cast<ui::NavigationController>(tabs->viewControllers().at(1));
    ASSERT_TRUE(categoryNav);
    auto categories =
        std::dynamic_pointer_cast<MWStoryCategoryViewController>(categoryNav->viewControllers().front());
    ASSERT_TRUE(categories);
    ASSERT_TRUE(engine->isCategoryGDT());

    tabs->switchTab(1);
    advance(0.5);
    const std::string kept = categories->adUUid();
    EXPECT_TRUE(core::AdvertisingIdentifier::isWellFormed(kept)) << kept;
    EXPECT_EQ(core::files::readAll(core::AppFolders::library() + "/advertisingIdentifier"), kept + "\n");

    core::AdvertisingIdentifier::setAdvertisingTrackingEnabled(false);
    auto another = std::make_shared<MWStoryCategoryViewController>();
    categoryNav->pushViewController(another, false);
    advance(0.5);
    EXPECT_EQ(another->adUUid(), "") << "tracking limited: no identifier kept";
    categoryNav->popToRootViewController(false);
    advance(0.5);
}

} // namespace

// The tab bar's face follows the screen on top: the four tab roots show the tab buttons, a pushed screen the
// mini player, and a screen held inside another (the home's banner carousel) changes nothing.
TEST_F(WiringTest, EveryTabRootShowsTheTabButtonsAndAPushedScreenTheMiniPlayer) {
    auto engine = launchLater();
    advance(1);
    auto tabs = engine->tabBarController();
    ASSERT_TRUE(tabs);
    // The carousel as stored home entries make it: a child screen of the home.
    auto homeNav = std::dynamic_pointer_cast<ui::NavigationController>(tabs->viewControllers().front());
    auto home =
        std::dynamic_pointer_cast<MWHomeController>(homeNav ? homeNav->viewControllers().front() : nullptr);
    ASSERT_TRUE(home);
    ASSERT_TRUE(home->bannerController());
    for (unsigned index : {0u, 1u, 2u, 3u, 0u, 2u, 0u}) {
        tabs->switchTab(index);
        advance(0.5);
        EXPECT_EQ(tabs->selectedIndex(), static_cast<int>(index));
        EXPECT_EQ(tabs->style(), MWBaseViewController::TabBarStyleTabButtons) << "tab " << index;
    }
    auto link = std::make_shared<MWHomeBannerData>();
    link->openURL = "self://album/2/20010/大专辑/3";
    ASSERT_TRUE(MWBannerHelper::jumpWithData(link));
    advance(0.5);
    EXPECT_EQ(tabs->style(), MWBaseViewController::TabBarStyleMiniPlayer) << "pushed album";
    MWHelper::selectedNavigationController()->popToRootViewController(false);
    advance(0.5);
    EXPECT_EQ(tabs->style(), MWBaseViewController::TabBarStyleTabButtons) << "home again";
}
