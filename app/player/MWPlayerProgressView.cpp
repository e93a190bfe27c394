/*
 * Lays out and drives a progress slider whose cached and played amounts are fractions, turned into
 * points through the view's width and the thumb's. Cache updates ease a stored fraction and a bar
 * width forward together, and that stored fraction then caps both playback updates and drags.
 * During a drag only the thumb moves. When the touch ends, its centre is turned back into a
 * fraction, goes through the same cap as playback and is followed by the target's callbacks. The
 * subviews must be built before any progress or touch arrives.
 */
#include "app/player/MWPlayerProgressView.h"

#include "platform/core/ThreadChecker.h"
#include "platform/ui/Image.h"

namespace {

constexpr double kThumbY = 20;
// Fixed, whatever the frame: with the 10-point inset it fits a 340-point view, while the thumb's
// travel follows the real frame width.
constexpr double kBarWidth = 320;

// The picture of that name, or the bare name (the renderer's labelled placeholder) when the bundle lacks it.
void showPictureNamed(ui::ImageView& view, const std::string& name) {
    if (auto image = ui::Image::named(name)) {
        view.setImage(image);
    } else {
        view.setImageNamed(name);
    }
}

void setWidth(ui::View& view, double width) {
    ui::Rect frame = view.frame();
    frame.size.width = width;
    view.setFrame(frame);
}

} // namespace

// Two steps because initialise() calls the virtual initUI(), and a virtual call from the base
// constructor would not reach a subclass's version.
std::shared_ptr<MWPlayerProgressView> MWPlayerProgressView::create(const ui::Rect& frame) {
    auto view = std::make_shared<MWPlayerProgressView>(frame);
    view->initialise();
    return view;
}

MWPlayerProgressView::MWPlayerProgressView(const ui::Rect& frame) : ui::View(frame) {}

// Meant to run once per view: initUI() adds a new set of subviews each time. It comes last because
// it reads the names filled in here.
void MWPlayerProgressView::initialise() {
    STORYAPP_DCHECK_MAIN_THREAD();
    setBackgroundColor(ui::Color::clear());
    if (playingThumb_.empty()) playingThumb_ = "Bug.png";
    if (progressTrackImage_.empty()) progressTrackImage_ = "SliderBarCache.png";
    if (progressBackImage_.empty()) progressBackImage_ = "player_green.png";
    if (playingProgressTrackImage_.empty()) playingProgressTrackImage_ = "SliderBarBack.png";
    actualCacheProgress_ = 0;
    currentCacheProgress_ = 0;
    currentPlayingProgress_ = 0;
    bufferDistant_ = 1.0f;
    allowDrag_ = true;
    isSliderDragging_ = false;
    initUI();
}

void MWPlayerProgressView::initUI() {
    const double h = frame().size.height;
    playingThumbView_ = std::make_shared<ui::ImageView>();
    showPictureNamed(*playingThumbView_, playingThumb_);
    // The thumb takes its picture's size, and every later conversion between points and fractions
    // depends on that width.
    playingThumbView_->sizeToFit();
    const double t = thumbWidth();
    playingThumbView_->setCenter(ui::Point{t / 2 - 3, kThumbY});
    addSubview(playingThumbView_);

    const auto bar = [this](const ui::Rect& frame, const std::string& name, bool clips) {
        auto view = std::make_shared<ui::ImageView>(frame);
        showPictureNamed(*view, name);
        // Left-aligned and, for the two moving bars, clipped: widening the frame uncovers more of
        // the picture instead of stretching it.
        view->setContentMode(ui::ContentMode::Left);
        view->setClipsToBounds(clips);
        addSubview(view);
        return view;
    };
    backBarView_ = bar(ui::Rect(10, 20, kBarWidth, 86), progressBackImage_, false);
    progressObitView_ = bar(ui::Rect(10, h - 35, 1, 21), progressTrackImage_, true);
    playingProgressView_ = bar(ui::Rect(10, h - 35, 1, 21), playingProgressTrackImage_, true);
}

void MWPlayerProgressView::refreshUI() {
    STORYAPP_DCHECK_MAIN_THREAD();
    showPictureNamed(*playingThumbView_, playingThumb_);
    showPictureNamed(*progressObitView_, progressTrackImage_);
    showPictureNamed(*backBarView_, progressBackImage_);
    showPictureNamed(*playingProgressView_, playingProgressTrackImage_);
    backBarView_->setFrame(ui::Rect(10, 20, kBarWidth, 8));
}

void MWPlayerProgressView::removeCacheThumb() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (cacheThumbView_) cacheThumbView_->removeFromSuperview();
    cacheThumbView_.reset();
}

double MWPlayerProgressView::thumbWidth() const {
    return playingThumbView_ ? playingThumbView_->frame().size.width : 0;
}

void MWPlayerProgressView::setActualCacheProgress(float progress) {
    STORYAPP_DCHECK_MAIN_THREAD();
    const double h = frame().size.height;
    if (currentCacheProgress_ == 0) progressObitView_->setFrame(ui::Rect(10, h - 35, thumbWidth() / 2, 21));
    actualCacheProgress_ = progress;
    updateCacheProgress();
}

// Moves the bar one step per call, so callers must keep calling for it to catch up. Width is
// accumulated rather than computed from the fraction, and a shown progress of 0 restarts it at 1
// point.
void MWPlayerProgressView::updateCacheProgress() {
    STORYAPP_DCHECK_MAIN_THREAD();
    const double h = frame().size.height;
    const double barHeight = progressObitView_->frame().size.height;
    // Snaps to the exact full width, which the accumulated steps need not hit.
    if (actualCacheProgress_ == 1 && currentCacheProgress_ == 1) {
        progressObitView_->setFrame(ui::Rect(10, h - 35, kBarWidth, barHeight));
        return;
    }
    if (currentCacheProgress_ == 0) progressObitView_->setFrame(ui::Rect(10, h - 35, 1, barHeight));
    const float gap = actualCacheProgress_ - currentCacheProgress_;
    const double f = frame().size.width;
    const double t = thumbWidth();
    const double width = progressObitView_->frame().size.width;
    float step = 0;
    // A gap above five hundredths is closed by a fifth. From 0 towards 0.4 in a 340-point view
    // with a 40-point thumb, the width grows by 0.4 * 320 / 5 = 25.6 and the shown progress
    // becomes 0.08; the next call adds 0.064.
    if (gap * 100 > 5) {
        if (width > f - 20) return;
        setWidth(*progressObitView_, width + gap * (f - t / 2) / 5);
        step = gap / 5;
    } else {
        // A small gap is closed at once. A negative one is ignored, so the bar does not shrink
        // when the real progress falls.
        if (gap < 0 || width > f - 20) return;
        setWidth(*progressObitView_, width + gap * (f - t / 2));
        step = gap;
    }
    currentCacheProgress_ += step;
}

void MWPlayerProgressView::setCurrentPlayingProgress(float progress) {
    STORYAPP_DCHECK_MAIN_THREAD();
    const float c = currentCacheProgress_;
    // Playback may not pass the cache edge. With 0.5 cached, 0.7 becomes 0.48, but 0.99 becomes
    // 0.5, so the end stays reachable; below 0.02 cached, subtracting the margin would go
    // negative.
    if (progress > c) progress = (progress >= 0.98f || c < 0.02f) ? c : c - 0.02f;
    currentPlayingProgress_ = progress;
    if (c > 0 && progress <= 0) {
        currentPlayingProgress_ = 0;
        // At zero the thumb jumps back only from the far right, past 300 points; elsewhere it and
        // the played bar stay where they are.
        if (playingThumbView_->center().x > 300) {
            playingThumbView_->setCenter(ui::Point{thumbWidth() / 2 - 3, kThumbY});
        }
        return;
    }
    updatePlayingProgress();
}

void MWPlayerProgressView::updatePlayingProgress() {
    STORYAPP_DCHECK_MAIN_THREAD();
    const double f = frame().size.width;
    const double t = thumbWidth();
    const double p = currentPlayingProgress_;
    // The thumb's centre runs from t / 2 to f - t / 2, so it stays inside the view: 0.5 gives 170
    // for f = 340 and t = 40. During a drag the finger owns the thumb and only the bar follows
    // playback.
    if (!isSliderDragging_) playingThumbView_->setCenter(ui::Point{p * (f - t) + t / 2, kThumbY});
    ui::Rect played = playingProgressView_->frame();
    playingProgressView_->setFrame(
        ui::Rect(0, frame().size.height - 35, p * kBarWidth + t / 2, played.size.height));
}

void MWPlayerProgressView::computePlayingProgress() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Keeps the view alive through the callbacks, in which the target may release it. The view
    // must therefore be owned by a shared_ptr.
    auto self = shared_from_this();
    if (!isSliderDragging_) {
        const double f = frame().size.width;
        const double t = thumbWidth();
        const double p = f == t ? 0 : (playingThumbView_->center().x - t / 2) / (f - t);
        // The cap applies here too and may move the thumb again before the target reads the
        // result.
        setCurrentPlayingProgress(static_cast<float>(p));
    }
    if (auto target = target_.lock()) {
        target->progressSliderDragEnd();
        target->progressSliderDragEnd(*this);
    }
}

bool MWPlayerProgressView::ignoresTouches() const {
    // The default distance of 1 point needs more than 1 / 320, about 0.003, cached before touches
    // count.
    return currentCacheProgress_ <= bufferDistant_ / kBarWidth || seeking_;
}

// Inverse of the thumb placement in updatePlayingProgress(). It is not clamped: touches left of t
// / 2 give negative values. Equal widths give 0 rather than a division by zero.
double MWPlayerProgressView::fractionAt(double x) const {
    const double f = frame().size.width;
    const double t = thumbWidth();
    return f == t ? 0 : (x - t / 2) / (f - t);
}

void MWPlayerProgressView::touchesBegan(const ui::Touch& touch) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (ignoresTouches()) return;
    const ui::Point p = touch.locationIn(*this);
    if (!isSliderDragging_ && playingThumbView_->frame().contains(p)) {
        // The moves that follow are ignored unless the target sets the dragging flag.
        if (auto target = target_.lock()) target->progressSliderDragBegin();
    }
}

void MWPlayerProgressView::touchesMoved(const ui::Touch& touch) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (ignoresTouches() || !allowDrag_ || !isSliderDragging_) return;
    const double x = touch.locationIn(*this).x;
    const double d = fractionAt(x);
    const double c = currentCacheProgress_;
    const double f = frame().size.width;
    const double t = thumbWidth();
    double centre = x;
    if (d > c - bufferDistant_ / kBarWidth) {
        // Holds the thumb just short of the cache edge: with 0.5 cached, f = 340 and t = 40, a
        // touch at 250 puts it at 170 - 1 = 169.
        centre = c * (f - t) + t / 2 - bufferDistant_;
    } else if (d < 0) {
        centre = t / 2;
    }
    playingThumbView_->setCenter(ui::Point{centre, kThumbY});
}

void MWPlayerProgressView::touchesEnded(const ui::Touch& touch) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (ignoresTouches() || !allowDrag_ || !isSliderDragging_) return;
    auto self = shared_from_this();
    const double x = touch.locationIn(*this).x;
    const double d = fractionAt(x);
    const double c = currentCacheProgress_;
    const double f = frame().size.width;
    const double t = thumbWidth();
    // A release well inside the cached bar is taken as is, one at the left end goes to t / 2, and
    // one past the cache edge is pulled back. Otherwise the thumb stays where the last move left
    // it.
    if (t / 2 < x && x < progressObitView_->frame().size.width - t / 2) {
        playingThumbView_->setCenter(ui::Point{x, kThumbY});
    } else if (x <= t / 2) {
        playingThumbView_->setCenter(ui::Point{t / 2, playingThumbView_->center().y});
    } else if (d > c - bufferDistant_ / kBarWidth) {
        playingThumbView_->setCenter(ui::Point{c * (f - t) + t / 2 - bufferDistant_, kThumbY});
    }
    // Must be cleared first: computePlayingProgress() skips reading the thumb while a drag is on.
    isSliderDragging_ = false;
    computePlayingProgress();
}

// A cancelled touch commits its position like a normal release, so the target still gets its
// drag-end callbacks.
void MWPlayerProgressView::touchesCancelled(const ui::Touch& touch) {
    touchesEnded(touch);
}
