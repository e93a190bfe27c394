// The command mode's contest screens against the local content server.
#include <gtest/gtest.h>

#include "app/contest/BGVCacheHelper.h"
#include "app/contest/MWBabyShowViewController.h"
#include "app/contest/page/MWMatchRankController.h"
#include "app/contest/screens/MWActivityZoneController.h"
#include "app/contest/screens/MWMatchViewController.h"
#include "app/contest/screens/MWRankListController.h"
#include "app/driver/CommandServerTestSupport.h"

namespace {

class ContestScreenCommandsTest : public CommandServerTest {
protected:
    void SetUp() override {
        CommandServerTest::SetUp();
        BGVCacheHelper::forgetMemoryCopy();
    }
    void TearDown() override {
        BGVCacheHelper::forgetMemoryCopy();
        CommandServerTest::TearDown();
    }
};

TEST_F(ContestScreenCommandsTest, OpenContestsShowsTheServersContests) {
    launchLater();
    auto lines = run("open contests extra\nopen contests\n");
    ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[1], "failed: open contests: takes no argument");
    EXPECT_EQ(lines[2], "ok");
    auto screen = std::dynamic_pointer_cast<MWMatchViewController>(top());
    ASSERT_TRUE(screen);
    ASSERT_TRUE(core::RunLoop::main()->runUntil(
        [&] {
            ui::TestDriver::advance(0.1, 0.05);
            return screen->listView() && screen->listView()->matches().size() == 3;
        },
        std::chrono::seconds(20)));
    EXPECT_FALSE(screen->listView()->emptyView());
}

// As in a crawl: the app's clock starts in May 2014 while the server keeps a time years later. The first
// contest of the list is running for both, so selecting its row opens its contest page, made by the
// start-up's own hand-off (not the detail page of a contest still to come).
TEST_F(ContestScreenCommandsTest, TheRunningContestsRowOpensItsContestPage) {
    launchLater();
    ui::TestDriver::advance(10, 0.05); // the splash goes: taps reach the screens
    clock_.set(1781000000);            // the server's time when the list is fetched
    ASSERT_EQ(run("contest list\n").back(), "ok");
    drainWorkQueue(); // the contest cache is written on the work queue
    clock_.set(kNoon);
    ASSERT_EQ(run("open contests\n").back(), "ok");
    auto screen = std::dynamic_pointer_cast<MWMatchViewController>(top());
    ASSERT_TRUE(screen && screen->listView());
    ASSERT_EQ(screen->listView()->matches().size(), 3u);
    ui::TestDriver::advance(1, 0.05); // the push's animation ends: the list is the one table shown
    ASSERT_EQ(run("row 0 0\n").back(), "ok");
    ui::TestDriver::advance(1, 0.05);
    const auto shown = top();
    auto page = std::dynamic_pointer_cast<MWMatchRankController>(shown);
    ASSERT_TRUE(page) << "shown instead: " << (shown ? shown->title() : "no screen");
    ASSERT_TRUE(page->businessData());
    EXPECT_EQ(page->businessData()->ID, 101);

    // A tab through the command mode: its page slides in and then is the one shown.
    ASSERT_EQ(run("contest tab 2\n").back(), "ok");
    ui::TestDriver::advance(MWGVContentView::kPageSlideDuration + 0.05);
    ASSERT_TRUE(page->contentView());
    EXPECT_EQ(page->contentView()->currentPage(), 2);
    EXPECT_EQ(page->tabView()->currentTag(), 2);
}

TEST_F(ContestScreenCommandsTest, BabyShowTabRankListAndActivities) {
    launchLater();
    auto lines = run("open ranklist\nopen ranklist x1\nopen babyshowtab\n");
    ASSERT_EQ(lines.size(), 4u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[1], "failed: open ranklist: needs a class id (a positive number)");
    EXPECT_EQ(lines[2], "failed: open ranklist: needs a class id (a positive number)");
    EXPECT_EQ(lines[3], "ok");
    auto tab = std::dynamic_pointer_cast<MWBabyShowViewController>(top());
    ASSERT_TRUE(tab);
    ASSERT_TRUE(core::RunLoop::main()->runUntil(
        [&] {
            ui::TestDriver::advance(0.1, 0.05);
            return tab->classes().size() == 3 && !tab->isRequesting();
        },
        std::chrono::seconds(20)));

    // A class of the tab opens with the tab's own object; its hottest page fills the tower.
    ASSERT_EQ(run("open ranklist 2\n").back(), "ok");
    auto rankList = std::dynamic_pointer_cast<MWRankListController>(top());
    ASSERT_TRUE(rankList);
    EXPECT_EQ(rankList->rankClass(), tab->classes()[1]);
    ASSERT_TRUE(core::RunLoop::main()->runUntil(
        [&] {
            ui::TestDriver::advance(0.1, 0.05);
            return !rankList->isRequesting() && !rankList->entries().empty();
        },
        std::chrono::seconds(20)));

    ASSERT_EQ(run("open activities\n").back(), "ok");
    auto zone = std::dynamic_pointer_cast<MWActivityZoneController>(top());
    ASSERT_TRUE(zone);
    ASSERT_TRUE(core::RunLoop::main()->runUntil(
        [&] {
            ui::TestDriver::advance(0.1, 0.05);
            return zone->itemArray().size() == 2;
        },
        std::chrono::seconds(20)));
}

} // namespace
