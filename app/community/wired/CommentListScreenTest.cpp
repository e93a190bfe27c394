// The comment page as a list of the older list screen, in the launched app against the content server: the
// first appearance loads behind the list's loading view, the answer hangs the rope under the table and a
// pull stretches it, the load-more footer sits under the rows while the total is not reached and a page
// that brings nothing ends it; a failed load shows the list's older error view, whose tap loads again.
#include <gtest/gtest.h>

#include "app/community/messages/MWCommentController.h"
#include "app/community/messages/MWCommentData.h"
#include "app/community/messages/MWMessageCells.h"
#include "app/community/wired/CommentTestSupport.h"
#include "app/kit/common/MWEmptyView.h"
#include "app/kit/common/MWLoadingView.h"
#include "app/kit/common/MWRopeView.h"
#include "platform/ui/testing/TestDriver.h"
#include "testing/content-server/MessageServant.h"

namespace {

using content_server::MessageServant;

class CommentListScreenTest : public CommentServerTest {
protected:
    static std::shared_ptr<MWCommentController> open() { return pushCommentPage(); }
    static std::shared_ptr<MWLoadingView> loadingView(MWCommentController& page) {
        auto found = ui::TestDriver::findAll<MWLoadingView>(page.view());
        return found.empty() ? nullptr : found.front();
    }
    static std::shared_ptr<MWEmptyView> errorView(MWCommentController& page) {
        return std::dynamic_pointer_cast<MWEmptyView>(
            page.view()->viewWithTag(MWListViewController::kErrorTag));
    }
    static size_t indexIn(const ui::View& parent, const ui::ViewPtr& child) {
        const auto& subviews = parent.subviews();
        return static_cast<size_t>(std::find(subviews.begin(), subviews.end(), child) - subviews.begin());
    }
};

TEST_F(CommentListScreenTest, TheListLoadsBehindTheLoadingViewHangsTheRopeAndPagesFromItsFooter) {
    auto page = open();
    ASSERT_TRUE(loadingView(*page)) << "the first appearance loads behind the list's loading view";
    EXPECT_TRUE(page->isLoading());
    ASSERT_TRUE(settle(page));
    EXPECT_FALSE(loadingView(*page));

    // Two comments shown (the sample's third is deleted), the total still counts three.
    ASSERT_EQ(page->comments().size(), 2u);
    EXPECT_EQ(page->countInNet(), 3);
    page->tableView()->layoutIfNeeded();
    EXPECT_EQ(ui::TestDriver::findAll<MWCommentCell>(page->tableView()).size(), 2u);

    // The rope hangs in the page under the table, 61 points long, and a pull of 30 points stretches it.
    const auto& rope = page->ropeView();
    ASSERT_EQ(rope->superview(), page->view());
    EXPECT_LT(indexIn(*page->view(), rope), indexIn(*page->view(), page->tableView()));
    EXPECT_EQ(rope->frame().height(), 61);
    page->tableView()->setContentOffset(ui::Point{0, -30}, false);
    EXPECT_EQ(rope->frame().height(), 91);
    page->tableView()->setContentOffset(ui::Point{0, 0}, false);
    EXPECT_EQ(rope->frame().height(), 61);

    // Fewer shown than the total: the footer sits visible under the last row.
    auto footer = page->loadMoreFooter();
    ASSERT_TRUE(footer);
    EXPECT_FALSE(footer->isHidden());
    EXPECT_EQ(footer->superview(), page->tableView());
    EXPECT_EQ(footer->frame().y(), page->tableView()->contentSize().height);

    // The next page asks after the last shown comment, brings nothing new and ends the paging.
    page->loadMore();
    EXPECT_TRUE(page->isLoading());
    ASSERT_TRUE(settle(page));
    auto request = server_->protocol().lastReceived("/micro_cloud/");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->envelope["request"]["last"], page->comments().back()->commentID);
    EXPECT_EQ(page->comments().size(), 2u);
    EXPECT_FALSE(page->loadMoreFooter());
    EXPECT_EQ(footer->superview(), nullptr);
}

TEST_F(CommentListScreenTest, AFailedLoadShowsTheOlderErrorViewWhoseTapLoadsAgain) {
    MessageServant::shared().failNext(MessageServant::kCommentListCID, 1);
    auto page = open();
    ASSERT_TRUE(settle(page));
    EXPECT_EQ(page->actionState(), MWListViewController::StateFailed);
    auto error = errorView(*page);
    ASSERT_TRUE(error) << "the list's error view over the page";
    EXPECT_EQ(error->superview(), page->view());
    EXPECT_EQ(error->frame(),
              (ui::Rect{0, 0, page->view()->frame().width(), page->view()->frame().height()}));
    EXPECT_EQ(error->emptyTextlabel()->text(), MWCommentController::kLoadFailedText);
    EXPECT_FALSE(loadingView(*page));

    ASSERT_TRUE(ui::TestDriver::tap(error));
    EXPECT_FALSE(errorView(*page));
    EXPECT_TRUE(loadingView(*page)) << "a retry loads behind the loading view";
    ASSERT_TRUE(settle(page));
    EXPECT_EQ(page->comments().size(), 2u);
    EXPECT_FALSE(errorView(*page));
}

} // namespace
