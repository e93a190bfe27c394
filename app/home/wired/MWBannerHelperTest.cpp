/*
 * Feeds link texts to the banner router and checks where each one leads: a screen pushed on the
 * navigation stack, an address handed to the system, or nothing. Screens are replaced by
 * recorders, so a test reads the request the router built instead of a real page. A recorder has
 * to be registered before the link is followed, because the router refuses a screen without a
 * maker. The same routing is then exercised through push notifications, which also depend on a
 * chosen age and on the shared player manager, and through the deep link command.
 */
#include "app/home/MWBannerHelper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/contest/MWNewGoodSoundPlayView.h"
#include "app/driver/HomeCommands.h"
#include "app/home/MWHomeBannerData.h"
#include "app/home/wired/HomeTestSupport.h"
#include "app/player/MWPlayerManager.h"
#include "app/recording/MWRecordPlayerAction.h"
#include "app/shell/wiring/FloorHooks.h"
#include "platform/ui/Application.h"

namespace {

using home_test::HomeTest;

// Only the link text is set; a test that needs another field, such as the web title, sets it on
// the returned object.
std::shared_ptr<MWHomeBannerData> link(const std::string& openURL) {
    auto d = std::make_shared<MWHomeBannerData>();
    d->openURL = openURL;
    return d;
}

class MWBannerHelperTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        installPlayPageHooks(); // pausing every player reaches the contest page's record player
    }
};

// Both the return value and the system's list of opened addresses are checked, so a refusal that
// still opened something would fail. An http or https scheme is not enough: a missing host or a
// space in the host is refused too.
TEST_F(MWBannerHelperTest, OpensOnlyWebAddresses) {
    struct Case {
        const char* address;
        bool opens;
    } cases[] = {
        {"http://example.com/page", true},
        {"https://example.com/page", true},
        {"HTTPS://example.com/upper", true}, // schemes are case-insensitive
        {"ftp://example.com/file", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"self://story?id=1", false},
        {"https://", false},
        {"https:///no-host", false},
        {"https://exa mple.com", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // Starts each case with an empty list of opened addresses, so the expected count is
        // exactly 1 or 0 whatever the earlier cases opened.
        ui::Application::reset();
        EXPECT_EQ(MWBannerHelper::jumpWithExternalUrl(c.address), c.opens) << c.address;
        EXPECT_EQ(ui::Application::shared().openedURLs().size(), c.opens ? 1u : 0u) << c.address;
    }
}

TEST_F(MWBannerHelperTest, EachLinkTypeOpensItsScreenWithItsFields) {
    // Covers the screens of the table and also the contest and web pages opened after the loop.
    registerRecorders({kMWScreenRadio, kMWScreenNewest, kMWScreenRanks, kMWScreenCollections, kMWScreenAlbum,
                       kMWScreenCollectionStories, kMWScreenCategory, kMWScreenBabyshowRank, kMWScreenContest,
                       kMWScreenActivityDetail, kMWScreenUserPage, kMWScreenWebPage, kMWScreenApps,
                       kMWScreenCourses});
    struct Case {
        const char* link;
        const char* screen;
        int32_t mainID;
        const char* title;
        bool isVideo = false;
        int32_t ageID = 0;
    } cases[] = {
        {"self://mainlist/12/Radio/radio", kMWScreenRadio, 12, "Radio"},
        {"self://mainlist/3/New/newstory", kMWScreenNewest, 3, "New"},
        {"self://mainlist/4/Top/rankstory", kMWScreenRanks, 4, "Top"},
        {"self://mainlist/5/Best/collection", kMWScreenCollections, 5, "Best"},
        {"self://mainlist/6/Learn/course", kMWScreenCourses, 6, "Learn"},
        {"self://album/2/21/Album/3", kMWScreenAlbum, 21, "Album", true, 3},
        {"self://collection/0/31/Set", kMWScreenCollectionStories, 31, "Set"},
        {"self://albumlist/0/2/41/Cat", kMWScreenCategory, 41, "Cat", false, 2},
        {"self://babyshow/rank/51/Rank/2/7", kMWScreenBabyshowRank, 51, "Rank", true},
        {"self://babyshow/game/detail/71", kMWScreenActivityDetail, 71, ""},
        {"self://babyshow/page/81", kMWScreenUserPage, 81, ""},
        {"self://operation/91/Event", kMWScreenActivityDetail, 91, "Event"},
        {"self://operation/otherapp", kMWScreenApps, 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(MWBannerHelper::jumpWithData(link(c.link))) << c.link;
        auto r = topRequest();
        // Stops the test here on a missing request, since the checks below dereference it.
        ASSERT_TRUE(r) << c.link;
        EXPECT_EQ(r->screen, c.screen) << c.link;
        EXPECT_EQ(r->mainID, c.mainID) << c.link;
        EXPECT_EQ(r->title, c.title) << c.link;
        EXPECT_EQ(r->isVideo, c.isVideo) << c.link;
        EXPECT_EQ(r->ageID, c.ageID) << c.link;
        // Back to the root, so the next case cannot read this case's request from a screen left on
        // top.
        nav()->popToRootViewController(false);
    }

    // The contest page gets its times from the texts, read in the device's time zone; an unreadable text
    // is 0. The detail forms differ in the bar and jump-link flags.
    ASSERT_TRUE(MWBannerHelper::jumpWithData(
        link("self://babyshow/game/61/Game/About/2014-05-01 12:00:00/not a time/8")));
    auto contest = topRequest();
    ASSERT_TRUE(contest);
    EXPECT_EQ(contest->screen, kMWScreenContest);
    // The text "2014-05-01 12:00:00" must give the same instant as the test clock's noon; the next
    // field, "not a time", gives 0 without making the link fail.
    EXPECT_EQ(contest->beginTime, kNoon);
    EXPECT_EQ(contest->endTime, 0);
    EXPECT_EQ(contest->subID, 8);
    EXPECT_EQ(contest->desc, "About");

    // Nothing is popped from here on: each link pushes another screen and the request is read from
    // the newest one.
    ASSERT_TRUE(MWBannerHelper::jumpWithData(link("self://babyshow/game/detail/71")));
    EXPECT_TRUE(topRequest()->hideBottomTabBar);
    EXPECT_TRUE(topRequest()->notShowJumpLink);
    ASSERT_TRUE(MWBannerHelper::jumpWithData(link("self://operation/91/Event")));
    EXPECT_FALSE(topRequest()->hideBottomTabBar);

    auto web = link("webview://https://example.com/page");
    web->webTitle = "Page";
    ASSERT_TRUE(MWBannerHelper::jumpWithData(web));
    EXPECT_EQ(topRequest()->screen, kMWScreenWebPage);
    EXPECT_EQ(topRequest()->url, "https://example.com/page");
    EXPECT_EQ(topRequest()->title, "Page");
}

TEST_F(MWBannerHelperTest, LinksThatOpenNothingPushNothing) {
    // These makers exist so that the radio, newest, web page and album links below are refused for
    // their own content and not for want of a screen.
    registerRecorders({kMWScreenRadio, kMWScreenNewest, kMWScreenWebPage, kMWScreenAlbum});
    const char* cases[] = {
        "self://radio/9/Live",             // type 5
        "self://course/Parents",           // type 17
        "self://mainlist/7/Other/unknown", // type 0
        "self://mainlist/x/Name/newstory", // non-numeric id
        "self://album/0/21/Album",         // missing field
        "webview://javascript:alert(1)",   // other scheme
        "webbrowser://ftp://example.com/", // other scheme
        "gopher://example.com/",           // unknown head
        "",
    };
    for (const char* c : cases) {
        EXPECT_FALSE(MWBannerHelper::jumpWithData(link(c))) << c;
        // The one controller left is the root.
        EXPECT_EQ(nav()->viewControllers().size(), 1u) << c;
    }
    EXPECT_TRUE(ui::Application::shared().openedURLs().empty());
    EXPECT_FALSE(MWBannerHelper::jumpWithData(nullptr));
}

TEST_F(MWBannerHelperTest, ALinkToAScreenWithoutMakerIsRefused) {
    EXPECT_FALSE(MWBannerHelper::jumpWithData(link("self://mainlist/4/Top/rankstory")));
    EXPECT_EQ(nav()->viewControllers().size(), 1u);

    registerRecorders({kMWScreenRanks});
    EXPECT_TRUE(MWBannerHelper::jumpWithData(link("self://mainlist/4/Top/rankstory")));
    EXPECT_EQ(nav()->viewControllers().size(), 2u);

    MWBannerHelper::registerScreen(kMWScreenRanks, {}); // removed again
    EXPECT_FALSE(MWBannerHelper::hasScreen(kMWScreenRanks));
    // A maker that fails opens nothing either.
    MWBannerHelper::registerScreen(kMWScreenNewest, [](const MWScreenRequest&) { return nullptr; });
    // The maker is found and called but returns null, so the count below stays at the 2 reached by
    // the ranks link.
    EXPECT_FALSE(MWBannerHelper::jumpWithData(link("self://mainlist/3/New/newstory")));
    EXPECT_EQ(nav()->viewControllers().size(), 2u);
}

TEST_F(MWBannerHelperTest, SystemBrowserLinksLeaveForHttpAddressesOnly) {
    EXPECT_TRUE(MWBannerHelper::jumpWithData(link("webbrowser://https://example.com/x")));
    ASSERT_EQ(ui::Application::shared().openedURLs().size(), 1u);
    EXPECT_EQ(ui::Application::shared().openedURLs()[0], "https://example.com/x");
    EXPECT_EQ(nav()->viewControllers().size(), 1u);
}

// A push link pauses every player before it opens its screen, not only the story player: here the contest
// page's record player stops too. Without a chosen age nothing is opened and nothing is paused.
TEST_F(MWBannerHelperTest, APushLinkOpensOnlyOnceAnAgeIsChosenAndThenPausesEveryPlayer) {
    // The player manager is shared between tests, so the page is taken out of it by a destructor,
    // which also runs when an ASSERT returns early.
    struct Release {
        ~Release() { MWPlayerManager::sharedInstance()->setGoodSoundPlayer(nullptr); }
    } release;
    registerRecorders({kMWScreenNewest});
    auto push =
        MWHomeBannerData::dataWithPushNotificationUserInfo({{"cmd", "self://mainlist/3/New/newstory"}});
    ASSERT_TRUE(push);
    auto page = std::make_shared<MWNewGoodSoundPlayView>();
    MWPlayerManager::sharedInstance()->setGoodSoundPlayer(page);
    // Sets the state directly; no recording has to be loaded or played.
    auto playEverything = [&] { page->playAction()->setState(MWRecordPlayerAction::StatePlaying); };

    playEverything();
    MWBannerHelper::onClickPushNotification(push);
    EXPECT_EQ(nav()->viewControllers().size(), 1u);
    EXPECT_EQ(page->playAction()->state(), MWRecordPlayerAction::StatePlaying);

    const auto agePlist = core::AppFolders::documents() + "/ageDate/ageDate.plist";
    std::filesystem::create_directories(std::filesystem::path(agePlist).parent_path());
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the link is clicked. An empty plist is enough to count as a chosen age.
    std::ofstream(agePlist) << "<plist/>";
    playEverything();
    MWBannerHelper::onClickPushNotification(push);
    EXPECT_EQ(nav()->viewControllers().size(), 2u);
    EXPECT_EQ(page->playAction()->state(), MWRecordPlayerAction::StateStopped);
}

} // namespace

namespace {

TEST_F(MWBannerHelperTest, TheLinkCommandRoutesThroughTheRouter) {
    registerRecorders({kMWScreenCollections});
    EXPECT_FALSE(routeDeepLink("").ok);
    EXPECT_FALSE(routeDeepLink("self://mainlist/5/Best/unknown").ok);
    // Well formed, unlike the two before it: only the collections screen has a maker in this test.
    EXPECT_FALSE(routeDeepLink("self://mainlist/3/New/newstory").ok); // no maker registered
    EXPECT_EQ(nav()->viewControllers().size(), 1u);
    EXPECT_TRUE(routeDeepLink("self://mainlist/5/Best/collection").ok);
    ASSERT_TRUE(topRequest());
    EXPECT_EQ(topRequest()->mainID, 5);
}

} // namespace
