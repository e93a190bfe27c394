// The rank-list screen driven as a person would against the local content server: numbering, paging, the
// period menu and the cache; and the rank-number badge.
#include <gtest/gtest.h>

#include "app/home/discover/DiscoverTestSupport.h"
#include "app/home/discover/MWRankStoryCell.h"
#include "app/home/discover/MWRanksController.h"
#include "app/protocol/wire/HomeStructures.h"
#include "platform/ui/ImageView.h"

namespace discover_test {
namespace {

using ui::TestDriver;
using Names = std::vector<std::string>;

TEST(MWGetRankNumViewTest, DigitPictures) {
    struct Case {
        int rank;
        Names names;
    };
    // Each digit of the rank becomes one picture, the tens first. Ranks 1 and 3 use the white set
    // while 4 and up use the plain one, and 100 has no pictures at all because the badge stops at
    // two digits.
    const Case cases[] = {
        {1, {"ranklist_white_1"}},
        {3, {"ranklist_white_3"}},
        {4, {"ranklist_4"}},
        {9, {"ranklist_9"}},
        {10, {"ranklist_1", "ranklist_0"}},
        {13, {"ranklist_1", "ranklist_3"}},
        {21, {"ranklist_2", "ranklist_1"}},
        {99, {"ranklist_9", "ranklist_9"}},
        {100, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rank);
        EXPECT_EQ(MWGetRankNumView::digitNames(c.rank), c.names);
        auto view = MWGetRankNumView::rankViewFrame(ui::Rect(0, 0, 50, 70), c.rank);
        // An empty name list and a null view must go together, so rank 100 checks that no badge is
        // built and then skips the frame checks.
        ASSERT_EQ(view != nullptr, !c.names.empty());
        if (!view) continue;
        ASSERT_EQ(view->subviews().size(), c.names.size());
        // The pictures are 17 by 25 and centred in the 50 by 70 frame. One digit starts at 25 -
        // 8.5 = 16.5; two take 34 points, leaving 16, so the first starts at 8. The top is 35 -
        // 12.5 = 22.5 in both cases.
        const double firstX = c.names.size() == 1 ? 25 - 8.5 : 8;
        EXPECT_EQ(view->subviews()[0]->frame(), ui::Rect(firstX, 35 - 12.5, 17, 25));
    }
}

class MWRanksControllerTest : public DiscoverScreenTest {
protected:
    // Returns only after the first page of 99 stories was waited for and due work has run, so a
    // case can read rows at once. The check is an EXPECT because a gtest ASSERT cannot be used in
    // a function that returns a value.
    std::shared_ptr<MWRanksController> openRanks() {
        auto screen = MWRanksController::initWithHomeData(DiscoverServant::kRankHomeID);
        show(screen);
        EXPECT_TRUE(waitForItems(*screen, 99));
        TestDriver::runDue();
        return screen;
    }
    // Scrolls to the row before asking for its cell. The cast yields null for a missing cell or
    // one of another type, so callers check the result before using it.
    static std::shared_ptr<MWRankStoryCell> cellAt(ui::TableView& table, int row) {
        table.scrollToRowAtIndexPath(ui::IndexPath{0, row}, ui::TableViewScrollPosition::None, false);
        return std::dynamic_pointer_cast<MWRankStoryCell>(table.cellForRowAtIndexPath(ui::IndexPath{0, row}));
    }
    static int64_t storyAt(const MWBaseActionViewController& screen, size_t i) {
        return screen.receivedItems()[i].as<MWAStory>()->storyID();
    }
};

TEST_F(MWRanksControllerTest, RowsAreNumberedAndLoadMoreAsksAfterTheLastStory) {
    auto screen = openRanks();
    auto& table = *screen->tableView();
    ASSERT_EQ(table.numberOfRowsInSection(0), 99);
    auto sent = lastRequest<SGetRankStorysReq>();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->eID, 1); // the week list first
    EXPECT_EQ(sent->sComm.uLastID, 0u);
    auto first = cellAt(table, 0);
    ASSERT_TRUE(first && first->rankView());
    EXPECT_EQ(first->cellStory()->rankNum(), 1);
    EXPECT_EQ(first->countLabel()->text(), "播放" + std::to_string(first->cellStory()->pressTime()) + "次");
    EXPECT_EQ(screen->titleView()->menuButton()->titleLabel()->text(), "周排行榜");

    // Index 98 is the last of the 99 stories. It is read before the pull, since the list then
    // grows and the last story changes.
    const int64_t last = storyAt(*screen, 98);
    EXPECT_EQ(screen->rankCategories()[0]->lastId(), last);
    ASSERT_TRUE(pullUpAtTheEnd(*screen));
    ASSERT_TRUE(waitForItems(*screen, 150));
    EXPECT_EQ(lastRequest<SGetRankStorysReq>()->sComm.uLastID, static_cast<uint32_t>(last));
    TestDriver::runDue();
    EXPECT_FALSE(screen->loadMoreFooter() && TestDriver::isVisible(*screen->loadMoreFooter()));
    // Rows count from 0 and ranks from 1, so row 99 is the first story of the second page. Its
    // rank of 100 shows that numbering runs on across pages instead of restarting.
    auto hundredth = cellAt(table, 99);
    ASSERT_TRUE(hundredth);
    EXPECT_EQ(hundredth->cellStory()->rankNum(), 100);
    EXPECT_FALSE(hundredth->rankView()); // no badge above 99
}

TEST_F(MWRanksControllerTest, PeriodMenuSwitchesTheListAndTheSamePeriodDoesNothing) {
    auto screen = openRanks();
    auto title = screen->titleView();
    // The arrow and the rows' menu dots are pictures alone: each answers to its name.
    EXPECT_TRUE(TestDriver::findButton("更多"));
    ASSERT_TRUE(TestDriver::tapText("选择排行"));
    ASSERT_TRUE(title->isMenuOpen());
    // The panel slides down at an even pace: a quarter of its 70 points after a quarter of 0.2 s.
    ASSERT_FALSE(title->menuButtons().empty());
    TestDriver::advance(0.05);
    // The 70-point panel starts with its top at -70, so its centre is at -35. After 0.05 of 0.2 s
    // it has moved 17.5 points, which puts the centre at -17.5.
    EXPECT_NEAR(title->menuButtons()[0]->superview()->presentationCenter().y, -70 + 17.5 + 35, 0.5);
    TestDriver::advance(0.25);
    ASSERT_EQ(title->menuButtons().size(), 4u);
    EXPECT_EQ(title->menuButtons()[1]->currentTitleColor(), ui::Color::rgb(244, 172, 0)); // "周排行"

    // The count is taken before the tap so that choosing the current period can be shown to close
    // the menu without sending anything.
    const size_t requests = wupCount();
    ASSERT_TRUE(TestDriver::tap(title->menuButtons()[1])); // the week again
    TestDriver::advance(0.3);
    EXPECT_FALSE(title->isMenuOpen());
    EXPECT_EQ(wupCount(), requests);

    ASSERT_TRUE(TestDriver::tap(title->menuButton()->titleButton()));
    TestDriver::advance(0.3);
    ASSERT_TRUE(TestDriver::tapButton("日排行"));
    ASSERT_TRUE(waitForItems(*screen, 99));
    EXPECT_EQ(lastRequest<SGetRankStorysReq>()->eID, 2);
    // The index is the place in the category list, not the server's id: the day list is index 1
    // but is requested with eID 2.
    EXPECT_EQ(screen->selectedRankIndex(), 1);
    EXPECT_EQ(title->menuButton()->titleLabel()->text(), "日排行榜");
    EXPECT_TRUE(hasEvent("MWStat_4_3_HotDaySelectListClicked"));
    EXPECT_TRUE(hasEvent("MWSubStat_4_3_RanklistOneTabClicked day"));

    // Back to the week: from the cache, no request.
    const size_t before = wupCount();
    // This call takes the id, so 1 means the week list, whose index is 0.
    screen->didSelectRankID(1);
    ASSERT_TRUE(waitForItems(*screen, 99));
    EXPECT_EQ(wupCount(), before);
}

TEST_F(MWRanksControllerTest, ReopeningShowsEveryPageFromTheCache) {
    auto screen = openRanks();
    ASSERT_TRUE(pullUpAtTheEnd(*screen));
    ASSERT_TRUE(waitForItems(*screen, 150));
    const size_t requests = wupCount();
    // A second controller has no rows of its own, so its 150 stories with an unchanged request
    // count can only come from what the first one left in the cache.
    auto again = MWRanksController::initWithHomeData(DiscoverServant::kRankHomeID);
    show(again);
    ASSERT_TRUE(waitForItems(*again, 150));
    EXPECT_EQ(wupCount(), requests);
}

TEST_F(MWRanksControllerTest, CacheDroppedWhileOpenRestartsTheListFromTheTop) {
    auto screen = openRanks();
    const int64_t first = storyAt(*screen, 0);
    MWDataManager::destroyInstance();
    ASSERT_TRUE(pullUpAtTheEnd(*screen));
    // The list holds 99 stories both before and after the reload, so waiting for that count could
    // not tell the two apart; the case waits for the answer itself.
    ASSERT_TRUE(waitForAnswer(*screen));
    EXPECT_EQ(lastRequest<SGetRankStorysReq>()->sComm.uLastID, 0u);
    // With the cache gone the request carries last id 0, and the answer must replace the old rows.
    // Appending it would give 198.
    ASSERT_EQ(screen->receivedItems().size(), 99u);
    EXPECT_EQ(storyAt(*screen, 0), first);
}

TEST_F(MWRanksControllerTest, FailureShowsTheErrorViewAndRetryLoads) {
    // The failure is set up before the screen is shown, because showing it sends the first
    // request. openRanks() does not fit here, as it expects 99 stories.
    DiscoverServant::fail(protocol(), "getRankStorys");
    auto screen = MWRanksController::initWithHomeData(DiscoverServant::kRankHomeID);
    show(screen);
    ASSERT_TRUE(waitForAnswer(*screen));
    ASSERT_TRUE(screen->errorView());
    // The server has to answer normally again before the retry, or the second request would fail
    // like the first.
    protocol().reset();
    screen->retryAction();
    ASSERT_TRUE(waitForItems(*screen, 99));
    EXPECT_FALSE(screen->errorView());
}

TEST_F(MWRanksControllerTest, RowTapPlaysTheListFromThatStory) {
    auto screen = openRanks();
    ASSERT_TRUE(TestDriver::selectRow(screen->tableView(), ui::IndexPath{0, 2}));
    // Row 2 is the third story, and the event must carry that story's own id, which ties the tap
    // to the right item.
    EXPECT_TRUE(hasEvent("MWStat_4_3_HotStoryOneClicked " + std::to_string(storyAt(*screen, 2))));
}

} // namespace
} // namespace discover_test
