/*
 * Wraps a table with a pull-to-refresh header and a load-more footer. The list is the table's
 * delegate: scroll events go to the header and footer first, and some calls are handed on to the
 * outside delegate, while the data source is attached to the table directly. A triggered header or
 * footer sets its loading flag and tells the refresh delegate, whose owner loads the data and then
 * calls resetHeaderRefreshView or resetFooterRefreshView to end that state. Picture loads are held
 * while the list is dragged or coasts.
 */
#include "app/contest/screens/BGVBaseListView.h"

#include <algorithm>

#include "app/contest/screens/BGVBaseCell.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/Clock.h"
#include "platform/net/ImageRequestQueue.h"
#include "platform/ui/Font.h"

namespace {

// Far taller than the two labels need, so that a long pull still shows the header and not the
// space above it.
constexpr double kBGVHeaderHeight = 480;
const char* const kBGVPullText = "下拉刷新";
const char* const kBGVReleaseText = "松开即可刷新";
const char* const kBGVLoadingText = "加载中...";

std::string bgvLastUpdatedText() {
    return "最后更新: " + MWUtilityClass::stringWithNSDateTime(static_cast<int64_t>(core::Clock::current()));
}

// The queue is shared, so a suspension also holds loads that other views put there. Each scroll
// callback that suspends needs a later one that resumes.
void bgvSuspendImageLoads(bool suspended) {
    net::ImageRequestQueue::shared()->setSuspended(suspended);
}

} // namespace

BGVRefreshHeaderView::BGVRefreshHeaderView(const ui::Rect& frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::clear());
    setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    const double h = frame.height();
    // The labels are placed from the bottom edge, since that edge touches the first row: with a
    // height of 480 they start at 432 and 450.
    statusLabel_ = std::make_shared<ui::Label>(ui::Rect(0, h - 48, frame.width(), 20));
    statusLabel_->setFont(ui::Font::boldSystem(13));
    statusLabel_->setTextColor(ui::Color::rgb(159, 158, 158));
    statusLabel_->setBackgroundColor(ui::Color::clear());
    statusLabel_->setTextAlignment(ui::TextAlignment::Center);
    statusLabel_->setText(kBGVPullText);
    addSubview(statusLabel_);
    dateLabel_ = std::make_shared<ui::Label>(ui::Rect(0, h - 30, frame.width(), 20));
    dateLabel_->setFont(ui::Font::system(12));
    dateLabel_->setTextColor(ui::Color::rgb(159, 158, 158));
    dateLabel_->setBackgroundColor(ui::Color::clear());
    dateLabel_->setTextAlignment(ui::TextAlignment::Center);
    // A header pulled before its first load still says when the list was last brought up to date: now.
    dateLabel_->setText(bgvLastUpdatedText());
    addSubview(dateLabel_);
}

void BGVRefreshHeaderView::scrollViewDidScroll(ui::ScrollView& scrollView) {
    if (loading_) {
        return;
    }
    // The offset is negative while the list is pulled below its top. The top offset is added
    // because a list at rest already stands at -topOffset_.
    const bool pulledFarEnough = scrollView.contentOffset().y <= -(kTriggerHeight + topOffset_);
    statusLabel_->setText(pulledFarEnough ? kBGVReleaseText : kBGVPullText);
}

// Returns true only when this release starts a load. After that loading_ blocks further triggers
// until dataSourceDidFinishedLoading. The limit is the same as in scrollViewDidScroll, so the
// release text appears exactly when letting go would trigger.
bool BGVRefreshHeaderView::scrollViewDidEndDragging(ui::ScrollView& scrollView) {
    if (loading_ || scrollView.contentOffset().y > -(kTriggerHeight + topOffset_)) {
        return false;
    }
    loading_ = true;
    statusLabel_->setText(kBGVLoadingText);
    ui::EdgeInsets inset = scrollView.contentInset();
    // The larger inset keeps the header in view while the load runs; otherwise the list would
    // spring back over it.
    inset.top = topOffset_ + kLoadingInset;
    scrollView.setContentInset(inset);
    return true;
}

void BGVRefreshHeaderView::dataSourceDidFinishedLoading(ui::ScrollView& scrollView) {
    loading_ = false;
    ui::EdgeInsets inset = scrollView.contentInset();
    inset.top = topOffset_;
    scrollView.setContentInset(inset);
    // Only a list still pulled beyond its resting place is moved. With a top offset of 50, an
    // offset of -110 becomes -50, while a reader who has scrolled down to 30 stays there.
    if (scrollView.contentOffset().y < -topOffset_) {
        scrollView.setContentOffset(ui::Point{scrollView.contentOffset().x, -topOffset_});
    }
    statusLabel_->setText(kBGVPullText);
    dateLabel_->setText(bgvLastUpdatedText());
}

// Leaves the table without delegate and data source, because the list can hand itself out as a
// shared_ptr only once it is owned by one. create() connects both.
BGVBaseListView::BGVBaseListView(ui::Rect frame, std::weak_ptr<ui::TableViewDataSource> dataSource,
                                 std::weak_ptr<ui::TableViewDelegate> tableViewDelegate)
    : ui::View(frame), dataSource_(std::move(dataSource)), tableViewDelegate_(std::move(tableViewDelegate)) {
    setBackgroundColor(ui::Color::clear());
    tableView_ = std::make_shared<ui::TableView>(ui::Rect(0, 0, frame.width(), frame.height()));
    tableView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    tableView_->setBackgroundColor(ui::Color::clear());
    tableView_->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->setRowHeight(kDefaultRowHeight);
    addSubview(tableView_);
}

std::shared_ptr<BGVBaseListView>
BGVBaseListView::create(ui::Rect frame, std::weak_ptr<ui::TableViewDataSource> dataSource,
                        std::weak_ptr<ui::TableViewDelegate> tableViewDelegate) {
    // The data source is copied here and moved to the table below; moving it here would leave the
    // table with an empty pointer.
    auto list = std::make_shared<BGVBaseListView>(frame, dataSource, std::move(tableViewDelegate));
    list->tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(list));
    list->tableView_->setDataSource(std::move(dataSource));
    return list;
}

void BGVBaseListView::layoutSubviews() {
    ui::View::layoutSubviews();
    if (footerView_) {
        resetFooterViewFrame();
    }
}

void BGVBaseListView::setUseHeaderRefreshView(bool use) {
    if (use) {
        if (!headerView_) {
            const double w = tableView_->bounds().width();
            // With y at -480 and a height of 480 the header ends at 0, just above the first row,
            // and scrolls with the content.
            headerView_ =
                std::make_shared<BGVRefreshHeaderView>(ui::Rect(0, -kBGVHeaderHeight, w, kBGVHeaderHeight));
            // setTopOffset may have been called before there was a header, so the current value is
            // passed on here.
            headerView_->setTopOffset(topOffset_);
            tableView_->addSubview(headerView_);
        }
        headerLoading_ = false;
    } else if (headerView_) {
        headerView_->removeFromSuperview();
        headerView_.reset();
        headerLoading_ = false;
    }
}

void BGVBaseListView::setUseFooterRefreshView(bool use) {
    if (use) {
        if (!footerView_) {
            footerView_ = std::make_shared<MWLoadMoreFooterView>(tableView_->bounds());
            // Needs a list that a shared_ptr already owns, so it can't be called from the
            // constructor.
            footerView_->setDelegate(std::static_pointer_cast<MWLoadMoreFooterDelegate>(
                std::static_pointer_cast<BGVBaseListView>(shared_from_this())));
            tableView_->addSubview(footerView_);
            resetFooterViewFrame();
        }
        footerLoading_ = false;
    } else if (footerView_) {
        footerView_->removeFromSuperview();
        footerView_.reset();
        footerLoading_ = false;
    }
}

void BGVBaseListView::resetFooterViewFrame() {
    if (!footerView_) {
        return;
    }
    tableView_->numberOfSections(); // brings the content size up to date
    const ui::Rect b = tableView_->bounds();
    // The footer starts below the content, but never inside the visible height of a short list: in
    // a view 400 high, content of 250 puts it at 400 and content of 900 at 900.
    const double y = std::max(tableView_->contentSize().height, b.height());
    footerView_->setFrame(ui::Rect(0, y, b.width(), b.height()));
}

// To be called when a header load has ended, with or without new rows; until then headerLoading_
// makes refresh() do nothing. The table reloads first, so that the footer is placed by the new
// content height.
void BGVBaseListView::resetHeaderRefreshView() {
    tableView_->reloadData();
    if (headerView_) {
        headerView_->dataSourceDidFinishedLoading(*tableView_);
    }
    resetFooterViewFrame();
    headerLoading_ = false;
}

// The footer's counterpart: reload, let the footer end its loading state, then move it below the
// rows that were added.
void BGVBaseListView::resetFooterRefreshView() {
    tableView_->reloadData();
    if (footerView_) {
        footerView_->loadMoreScrollViewDataSourceDidFinishedLoading(*tableView_);
    }
    resetFooterViewFrame();
    footerLoading_ = false;
}

void BGVBaseListView::refresh() {
    if (!headerView_ || headerLoading_) {
        return;
    }
    // Puts the list where a finger would have pulled it and then takes the same path as a release.
    // The header still applies its own limit, so kProgrammaticPull must not be smaller than
    // kTriggerHeight.
    tableView_->setContentOffset(ui::Point{0, -(kProgrammaticPull + topOffset_)});
    if (headerView_->scrollViewDidEndDragging(*tableView_)) {
        headerDidTrigger();
    }
}

void BGVBaseListView::headerDidTrigger() {
    // Set before the delegate is told: a delegate that finishes at once calls
    // resetHeaderRefreshView from inside the call, and setting the flag afterwards would undo its
    // clearing.
    headerLoading_ = true;
    if (auto d = refreshDelegate()) {
        d->didStartHeaderRefresh();
    }
}

void BGVBaseListView::loadMoreTableFooterDidTriggerRefresh() {
    // Set before the call for the same reason as in headerDidTrigger.
    footerLoading_ = true;
    if (auto d = refreshDelegate()) {
        d->didStartFooterRefresh();
    }
}

void BGVBaseListView::setTopOffset(double offset) {
    if (offset == topOffset_) {
        return;
    }
    topOffset_ = offset;
    ui::EdgeInsets inset = tableView_->contentInset();
    inset.top = offset;
    tableView_->setContentInset(inset);
    if (headerView_) {
        // The header needs the value too, as its pull limit and its insets are reckoned from it.
        headerView_->setTopOffset(offset);
    }
}

void BGVBaseListView::reloadData() {
    tableView_->reloadData();
    resetFooterViewFrame();
}

void BGVBaseListView::imagesStartLoading() {
    for (const auto& cell : tableView_->visibleCells()) {
        auto listCell = std::dynamic_pointer_cast<BGVBaseCell>(cell);
        // The second cast leaves out the common tower rows along with the top cells, since both
        // derive from BGVTowerTopCell. Cells that are not a BGVBaseCell fail the first cast.
        if (listCell && !std::dynamic_pointer_cast<BGVTowerTopCell>(cell)) {
            listCell->reload();
        }
    }
}

void BGVBaseListView::imagesStopLoading() {
    for (const auto& cell : tableView_->visibleCells()) {
        auto listCell = std::dynamic_pointer_cast<BGVBaseCell>(cell);
        if (listCell && !std::dynamic_pointer_cast<BGVTowerTopCell>(cell)) {
            listCell->stopLoading();
        }
    }
}

double BGVBaseListView::heightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    if (auto d = tableViewDelegate()) {
        return d->heightForRowAtIndexPath(table, ip);
    }
    // Used when the outside delegate is gone, which can happen because the list doesn't keep it
    // alive.
    return kDefaultRowHeight;
}

void BGVBaseListView::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    if (auto d = tableViewDelegate()) {
        d->didSelectRowAtIndexPath(table, ip);
    }
}

void BGVBaseListView::scrollViewDidScroll(ui::ScrollView& scrollView) {
    if (headerView_) {
        headerView_->scrollViewDidScroll(scrollView);
    }
    if (footerView_) {
        footerView_->loadMoreScrollViewDidScroll(scrollView);
    }
    if (auto d = tableViewDelegate()) {
        d->scrollViewDidScroll(scrollView);
    }
}

void BGVBaseListView::scrollViewWillBeginDragging(ui::ScrollView&) {
    bgvSuspendImageLoads(true);
}

void BGVBaseListView::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) {
    // headerLoading_ is tested first, so during a load the header isn't asked and its inset stays
    // as it is.
    if (headerView_ && !headerLoading_ && headerView_->scrollViewDidEndDragging(scrollView)) {
        headerDidTrigger();
    }
    if (footerView_) {
        footerView_->loadMoreScrollViewDidEndDragging(scrollView);
    }
    // A list that coasts on keeps its loads suspended until scrollViewDidEndDecelerating; one that
    // stops with the finger gets no such call and must resume here.
    if (!willDecelerate) {
        bgvSuspendImageLoads(false);
    }
}

void BGVBaseListView::scrollViewDidEndDecelerating(ui::ScrollView&) {
    bgvSuspendImageLoads(false);
}

bool BGVBaseListView::scrollViewShouldScrollToTop(ui::ScrollView&) {
    // This scroll starts without a drag, so the loads are held here and resumed in
    // scrollViewDidScrollToTop.
    bgvSuspendImageLoads(true);
    return true;
}

void BGVBaseListView::scrollViewDidScrollToTop(ui::ScrollView&) {
    bgvSuspendImageLoads(false);
}
