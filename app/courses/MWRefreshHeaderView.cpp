/*
 * Turns a table's scroll offset into a pull-to-refresh cycle. The owner forwards scroll events:
 * scrolling updates the text, and letting go far enough down calls the delegate and holds the top
 * inset open. The owner must then call dataSourceDidFinishedLoading() on success and failure
 * alike, or the inset stays open. The loading state is not kept here but asked of the delegate
 * each time.
 */
#include "app/courses/MWRefreshHeaderView.h"

#include "app/foundation/MWUtilityClass.h"
#include "platform/core/Clock.h"

MWRefreshHeaderView::MWRefreshHeaderView(const ui::Rect& frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::clear());
    const double h = frame.height();
    // Both labels are placed from the bottom edge, which is what a pull uncovers first. In a
    // header 480 high they start at 432 and 450, and a pull of 65 uncovers everything from 415
    // down.
    statusLabel_ = std::make_shared<ui::Label>(ui::Rect(0, h - 48, frame.width(), 20));
    statusLabel_->setFont(ui::Font::boldSystem(13));
    statusLabel_->setTextColor(ui::Color::rgb(159, 158, 158));
    statusLabel_->setBackgroundColor(ui::Color::clear());
    statusLabel_->setTextAlignment(ui::TextAlignment::Center);
    statusLabel_->setText("下拉刷新");
    addSubview(statusLabel_);
    dateLabel_ = std::make_shared<ui::Label>(ui::Rect(0, h - 30, frame.width(), 20));
    dateLabel_->setFont(ui::Font::system(12));
    dateLabel_->setTextColor(ui::Color::rgb(159, 158, 158));
    dateLabel_->setBackgroundColor(ui::Color::clear());
    dateLabel_->setTextAlignment(ui::TextAlignment::Center);
    addSubview(dateLabel_);
    // Nothing is pulled into view yet: the header lies above the table, under the navigation bar.
    revealFor(0);
}

void MWRefreshHeaderView::revealFor(double contentOffsetY) {
    // The texts show only while the table is pulled down (or held open while loading), so that they are
    // never drawn under whatever lies above the table.
    const bool pulled = contentOffsetY < 0;
    statusLabel_->setHidden(!pulled);
    dateLabel_->setHidden(!pulled);
}

void MWRefreshHeaderView::refreshLastUpdatedDate() {
    dateLabel_->setText("最后更新: " +
                        MWUtilityClass::stringWithNSDateTime(static_cast<int64_t>(core::Clock::current())));
}

void MWRefreshHeaderView::scrollViewDidScroll(ui::ScrollView& scrollView) {
    revealFor(scrollView.contentOffset().y);
    // A delegate without isLoading counts as not loading.
    const bool loading = delegate_.isLoading && delegate_.isLoading();
    if (loading) {
        statusLabel_->setText("加载中...");
        return;
    }
    // Uses the same limit as the release: at -64 the text still says to pull, at -65 it says to
    // let go, and letting go there triggers.
    statusLabel_->setText(scrollView.contentOffset().y <= -kTriggerHeight ? "松开即可刷新" : "下拉刷新");
}

void MWRefreshHeaderView::scrollViewDidEndDragging(ui::ScrollView& scrollView) {
    const bool loading = delegate_.isLoading && delegate_.isLoading();
    if (scrollView.contentOffset().y > -kTriggerHeight || loading) {
        return;
    }
    if (delegate_.didTriggerRefresh) {
        delegate_.didTriggerRefresh();
    }
    statusLabel_->setText("加载中...");
    ui::EdgeInsets inset = scrollView.contentInset();
    // Slightly less than the trigger height, but enough to keep both labels in view, as the upper
    // one starts 48 above the edge.
    inset.top = 60;
    scrollView.setContentInset(inset);
    revealFor(scrollView.contentOffset().y);
}

void MWRefreshHeaderView::dataSourceDidFinishedLoading(ui::ScrollView& scrollView) {
    ui::EdgeInsets inset = scrollView.contentInset();
    inset.top = 0;
    scrollView.setContentInset(inset);
    revealFor(scrollView.contentOffset().y);
    statusLabel_->setText("下拉刷新");
    refreshLastUpdatedDate();
}
