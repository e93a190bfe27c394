/*
 * Turns the scroll events forwarded by the list into one of three label texts. Scrolling switches
 * between Normal and Pulling, and letting go past the threshold enters Loading and calls the
 * delegate. Only the finished call leaves Loading, so the list has to make it after every load, a
 * failed one too.
 */
#include "app/kit/base/MWLoadMoreFooterView.h"

#include <algorithm>

#include "platform/ui/Font.h"

MWLoadMoreFooterView::MWLoadMoreFooterView(const ui::Rect& frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::clear());
    setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    label_ = ui::make<ui::Label>(ui::Rect(0, 10, frame.width(), 20));
    label_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    label_->setFont(ui::Font::system(13));
    label_->setTextColor(ui::Color::rgb(146, 119, 85));
    label_->setTextAlignment(ui::TextAlignment::Center);
    label_->setBackgroundColor(ui::Color::clear());
    addSubview(label_);
    setState(State::Normal);
}

double MWLoadMoreFooterView::pullDistance(const ui::ScrollView& scrollView) {
    double visibleBottom = scrollView.contentOffset().y + scrollView.bounds().height();
    // Content shorter than the view counts as filling it. With a view 400 high, content 100 high
    // and an offset of 70, the pull is 70 and not 370.
    double contentBottom = std::max(scrollView.contentSize().height, scrollView.bounds().height());
    return visibleBottom - contentBottom;
}

void MWLoadMoreFooterView::setState(State s) {
    state_ = s;
    switch (s) {
    case State::Normal:
        label_->setText("上拉加载更多");
        break;
    case State::Pulling:
        label_->setText("松开加载更多");
        break;
    case State::Loading:
        label_->setText("加载中...");
        break;
    }
}

void MWLoadMoreFooterView::loadMoreScrollViewDidScroll(ui::ScrollView& scrollView) {
    if (state_ == State::Loading) {
        return;
    }
    auto d = delegate_.lock();
    bool loading = d && d->loadMoreTableFooterDataSourceIsLoading();
    if (loading) {
        return;
    }
    // The comparison is strict: a pull of exactly 65 still reads Normal.
    setState(pullDistance(scrollView) > kTriggerDistance ? State::Pulling : State::Normal);
}

void MWLoadMoreFooterView::loadMoreScrollViewDidEndDragging(ui::ScrollView& scrollView) {
    auto d = delegate_.lock();
    if (!d || d->loadMoreTableFooterDataSourceIsLoading()) {
        return;
    }
    if (pullDistance(scrollView) > kTriggerDistance) {
        // Loading is set before the delegate is called, so a delegate that finishes at once from
        // inside the call ends in Normal.
        setState(State::Loading);
        d->loadMoreTableFooterDidTriggerRefresh();
    }
}

void MWLoadMoreFooterView::loadMoreScrollViewDataSourceDidFinishedLoading(ui::ScrollView&) {
    setState(State::Normal);
}
