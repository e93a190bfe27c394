#include "app/player/MWNormalPlayingProgressView.h"

#include <algorithm>
#include <cmath>

#include "platform/core/ThreadChecker.h"

namespace {

// A share of the bar in 0...1; 0 for a missing or non-positive duration or a time that is not a number.
double share(double seconds, double duration) {
    if (!(duration > 0) || !std::isfinite(seconds)) return 0;
    return std::clamp(seconds / duration, 0.0, 1.0);
}

} // namespace

MWNormalPlayingProgressView::MWNormalPlayingProgressView(const ui::Rect& frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::rgb(221, 218, 213));
    cachedView_ = std::make_shared<ui::View>(ui::Rect(0, 0, 0, frame.size.height));
    cachedView_->setBackgroundColor(ui::Color::rgb(200, 200, 200));
    playedView_ = std::make_shared<ui::View>(ui::Rect(0, 0, 0, frame.size.height));
    playedView_->setBackgroundColor(ui::Color::rgb(255, 138, 0));
    addSubview(cachedView_);
    addSubview(playedView_);
}

void MWNormalPlayingProgressView::setDuration(double seconds) {
    STORYAPP_DCHECK_MAIN_THREAD();
    duration_ = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0;
    layoutBars();
}

void MWNormalPlayingProgressView::setPlayedTime(double seconds) {
    STORYAPP_DCHECK_MAIN_THREAD();
    playedTime_ = seconds;
    layoutBars();
}

void MWNormalPlayingProgressView::setCachedTime(double seconds) {
    STORYAPP_DCHECK_MAIN_THREAD();
    cachedTime_ = seconds;
    layoutBars();
}

void MWNormalPlayingProgressView::dragEndedAt(double x) {
    STORYAPP_DCHECK_MAIN_THREAD();
    const double width = bounds().size.width;
    if (!(duration_ > 0) || !(width > 0)) return;
    const double seconds = std::clamp(x / width, 0.0, 1.0) * duration_;
    if (auto d = delegate()) d->onProgressView(*this, seconds);
}

void MWNormalPlayingProgressView::layoutBars() {
    const double width = bounds().size.width;
    const double height = bounds().size.height;
    cachedView_->setFrame(ui::Rect(0, 0, width * share(cachedTime_, duration_), height));
    playedView_->setFrame(ui::Rect(0, 0, width * share(playedTime_, duration_), height));
}
