// The tower list view: one refresh per pull, the footer's place below the rows or the visible area, the top
// offset, row heights without a delegate, and picture loads held while the user drags.
#include <gtest/gtest.h>

#include "app/contest/screens/BGVBaseListView.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/Clock.h"
#include "platform/net/ImageRequestQueue.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace {

// The row count is a plain field, so a test can grow or shrink the table between reloads without
// building a new data source.
class ListRows : public ui::TableViewDataSource {
public:
    int numberOfRowsInSection(ui::TableView&, int) override { return rows; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath&) override {
        if (auto cell = table.dequeueReusableCell("row")) {
            return cell;
        }
        return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "row");
    }
    int rows = 0;
};

// Stands in for the screen's own table delegate. The default height of 106 is the one behind the
// frames expected below, and the counter shows whether scroll events are passed on.
class ListHeights : public ui::TableViewDelegate {
public:
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return height; }
    void scrollViewDidScroll(ui::ScrollView&) override { ++scrolls; }
    double height = 106;
    int scrolls = 0;
};

// Counts each kind of refresh separately, so a test can tell one trigger from two.
class ListRefreshes : public BGVRefreshHeaderAndFooterDelegate {
public:
    void didStartHeaderRefresh() override { ++header; }
    void didStartFooterRefresh() override { ++footer; }
    int header = 0;
    int footer = 0;
};

class BGVBaseListViewTest : public ui::UiTest {
protected:
    // The queue is shared by the whole process, so it is reset before use to keep one test's state
    // out of the next. It then starts suspended, and a test about picture loads has to open it
    // first.
    void SetUp() override {
        ui::UiTest::SetUp();
        net::ImageRequestQueue::resetShared();
        net::ImageRequestQueue::shared()->setSuspended(true);
        rows = std::make_shared<ListRows>();
        heights = std::make_shared<ListHeights>();
        refreshes = std::make_shared<ListRefreshes>();
    }
    void TearDown() override {
        list.reset();
        net::ImageRequestQueue::resetShared();
        ui::UiTest::TearDown();
    }
    // The list view keeps only weak references to the objects passed here. The fixture's members
    // own them, and a temporary passed instead would be gone before the first callback.
    void makeList(std::weak_ptr<ui::TableViewDelegate> delegate) {
        list = BGVBaseListView::create(ui::Rect(0, 64, 320, 416), rows, std::move(delegate));
        list->setRefreshDelegate(refreshes);
        window->addSubview(list);
    }

    std::shared_ptr<ListRows> rows;
    std::shared_ptr<ListHeights> heights;
    std::shared_ptr<ListRefreshes> refreshes;
    std::shared_ptr<BGVBaseListView> list;
};

TEST_F(BGVBaseListViewTest, RefreshStartsOneHeaderRefreshUntilReset) {
    makeList(heights);
    list->refresh();
    EXPECT_EQ(refreshes->header, 0) << "no header, no refresh";

    list->setUseHeaderRefreshView(true);
    list->refresh();
    EXPECT_EQ(refreshes->header, 1);
    EXPECT_TRUE(list->isHeaderLoading());
    list->refresh();
    auto& table = *list->tableView();
    // 200 points is far beyond the 65-point trigger, so only the loading flag can stop this pull
    // from counting.
    table.drag(0, 200); // a pull while loading starts nothing either
    advance(1);
    EXPECT_EQ(refreshes->header, 1);

    list->resetHeaderRefreshView();
    EXPECT_FALSE(list->isHeaderLoading());
    // With no top offset the inset goes from 60 while loading back to 0.
    EXPECT_EQ(table.contentInset().top, 0);
    EXPECT_GE(table.contentOffset().y, 0) << "the table scrolls back after loading";
    list->refresh();
    EXPECT_EQ(refreshes->header, 2);
}

// The header's last-updated line is the current day from the moment the header is switched on (a pull
// before the first load shows it too), and the day of the latest reset afterwards.
TEST_F(BGVBaseListViewTest, HeaderShowsTheCurrentDayAsItsLastUpdate) {
    // This instant is 16:30 UTC on 31 December 2013, so it falls on 1 January only in a zone at
    // least seven and a half hours ahead.
    clock.set(1388507400); // 2014-01-01 in the test's zone
    makeList(heights);
    list->setUseHeaderRefreshView(true);
    // The clock is read at each call, so the same lambda gives the expected text both before and
    // after the time is moved.
    const auto updated = [] {
        return "最后更新: " +
               MWUtilityClass::stringWithNSDateTime(static_cast<int64_t>(core::Clock::current()));
    };
    const std::string first = updated();
    EXPECT_EQ(list->headerView()->dateLabel()->text(), first);

    list->refresh();
    clock.advance(3 * 86400);
    list->resetHeaderRefreshView();
    EXPECT_EQ(list->headerView()->dateLabel()->text(), updated());
    // Guards the check above: if the formatted text did not change over three days, a label that
    // was never updated would pass too.
    EXPECT_NE(updated(), first);
}

// With an offset of 30 the trigger lies at a content offset of -(65 + 30) = -95. Starting from
// -30, a pull of 60 reaches -90 and a pull of 66 reaches -96.
TEST_F(BGVBaseListViewTest, PullTriggersPastTheTriggerHeightPlusTopOffset) {
    rows->rows = 10;
    makeList(heights);
    list->setUseHeaderRefreshView(true);
    list->setTopOffset(30);
    auto& table = *list->tableView();
    table.setContentOffset(ui::Point{0, -30});

    table.drag(0, 60); // 60 past the inset: short of 65
    // Gives the table time to settle back at -30, so that the two pulls do not add up.
    advance(1);
    EXPECT_EQ(refreshes->header, 0);
    table.drag(0, 66);
    EXPECT_EQ(refreshes->header, 1);
    // Checked before time advances: the loading inset of 60 is added to the offset, giving 90, and
    // does not replace it.
    EXPECT_EQ(table.contentInset().top, 30 + BGVRefreshHeaderView::kLoadingInset);
    advance(1);
    list->resetHeaderRefreshView();
    EXPECT_EQ(table.contentInset().top, 30) << "the top offset survives the loading inset";
}

TEST_F(BGVBaseListViewTest, FooterSitsBelowRowsOrBelowTheVisibleArea) {
    struct Case {
        int rows;
        double footerY;
    };
    // 416-point table, 106-point rows: 2 rows (212) are shorter than the table, 10 rows (1060) are not.
    const Case cases[] = {{0, 416}, {2, 416}, {10, 1060}};
    for (const auto& c : cases) {
        rows->rows = c.rows;
        // Each case builds a new list, and the old one is taken out of the window at the end of
        // the loop so that lists do not pile up there.
        makeList(heights);
        list->setUseFooterRefreshView(true);
        ASSERT_TRUE(list->footerView());
        // The footer is as large as the table itself, and its top is the larger of the content
        // height and 416.
        EXPECT_EQ(list->footerView()->frame(), ui::Rect(0, c.footerY, 320, 416)) << c.rows << " rows";
        list->setUseFooterRefreshView(false);
        EXPECT_FALSE(list->footerView());
        list->removeFromSuperview();
    }
}

TEST_F(BGVBaseListViewTest, FooterTriggersOncePerLoadAndFollowsTheNewRows) {
    rows->rows = 10;
    makeList(heights);
    list->setUseFooterRefreshView(true);
    auto& table = *list->tableView();
    // 1060 - 416 = 644 is the offset at which the last row touches the table's bottom edge, so the
    // drags below count from the end of the content.
    table.setContentOffset(ui::Point{0, 1060 - 416});

    table.drag(0, -60);
    advance(1);
    EXPECT_EQ(refreshes->footer, 0) << "60 points past the end is not enough";
    table.drag(0, -70);
    advance(1);
    EXPECT_EQ(refreshes->footer, 1);
    EXPECT_TRUE(list->isFooterLoading());
    // The same pull that has just triggered now does nothing, because the footer is still loading.
    table.drag(0, -70);
    advance(1);
    EXPECT_EQ(refreshes->footer, 1);

    rows->rows = 20;
    list->resetFooterRefreshView();
    EXPECT_FALSE(list->isFooterLoading());
    // The reset reloads the table before placing the footer, so the new row count is used: 20 *
    // 106 = 2120.
    EXPECT_EQ(list->footerView()->frame().y(), 2120);
}

// The inset is changed behind the list view's back to tell "value ignored" from "value applied
// again": a repeated 20 must leave the 5 in place, while 40 replaces it.
TEST_F(BGVBaseListViewTest, SameTopOffsetChangesNothing) {
    makeList(heights);
    list->setTopOffset(20);
    auto& table = *list->tableView();
    EXPECT_EQ(table.contentInset().top, 20);
    ui::EdgeInsets inset = table.contentInset();
    inset.top = 5;
    inset.bottom = 7;
    table.setContentInset(inset);
    list->setTopOffset(20);
    EXPECT_EQ(table.contentInset().top, 5);
    list->setTopOffset(40);
    EXPECT_EQ(table.contentInset().top, 40);
    EXPECT_EQ(table.contentInset().bottom, 7) << "other insets are kept";
}

// The third row starts below two others, so its top is 2 * 106 = 212 with the delegate and 2 * 44
// = 88 without one.
TEST_F(BGVBaseListViewTest, RowHeightsComeFromTheDelegateElse44) {
    rows->rows = 3;
    makeList(heights);
    EXPECT_EQ(list->tableView()->rectForRowAtIndexPath({0, 2}), ui::Rect(0, 212, 320, 106));
    list->removeFromSuperview();

    makeList(std::weak_ptr<ui::TableViewDelegate>());
    EXPECT_EQ(list->tableView()->rectForRowAtIndexPath({0, 2}), ui::Rect(0, 88, 320, 44));
}

TEST_F(BGVBaseListViewTest, PictureLoadsWaitWhileDragging) {
    rows->rows = 10;
    makeList(heights);
    auto queue = net::ImageRequestQueue::shared();
    // SetUp left the queue suspended, which would make the first check below pass without any
    // dragging.
    queue->setSuspended(false);
    auto& table = *list->tableView();
    table.layoutIfNeeded(); // rows laid out: the content is taller than the table

    table.beginDragging();
    EXPECT_TRUE(queue->isSuspended());
    table.dragBy(0, -50);
    EXPECT_GE(heights->scrolls, 1) << "scroll events reach the table delegate";
    table.endDragging(); // inside the content: no deceleration
    EXPECT_FALSE(queue->isSuspended());

    table.beginDragging();
    // The table stands only 50 points down, so 300 the other way passes the top. The release then
    // starts a deceleration, and the queue stays suspended until that ends instead of resuming at
    // once.
    table.dragBy(0, 300); // past the top: the table flings back
    table.endDragging();
    EXPECT_TRUE(queue->isSuspended());
    advance(1);
    EXPECT_FALSE(queue->isSuspended());
}

} // namespace
