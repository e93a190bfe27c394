/*
 * Turns the loaded and played fractions into frames for the bars and the thumb, and turns a drag
 * of the thumb back into a played fraction. The setters store a fraction and then call the
 * matching update method, which scales it by maxProgressWidth_. That width comes from relayout(),
 * so relayout() has to run after each change of the frame. Touches go through touchesIgnored() and
 * are held to the cached part; while isSliderDragging_ is set, the finger and not the player moves
 * the thumb.
 */
#include "app/player/video/MWVideoProgressView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/ThreadChecker.h"
#include "platform/ui/Color.h"

std::shared_ptr<MWVideoProgressView> MWVideoProgressView::create(const ui::Rect& frame) {
    auto bar = std::make_shared<MWVideoProgressView>(frame);
    // The names go in before the base's initialisation so that it keeps them.
    bar->setPlayingThumb("video_new2_roundSlider.png");
    bar->setProgressTrackImage("video_progress_new_black.png");
    bar->setProgressBackImage("video_progress_black.png");
    bar->setPlayingProgressTrackImage("video_progress_new_yellow.png");
    bar->initialise();
    bar->setBackgroundColor(ui::Color::clear());
    bar->maxProgressWidth_ = static_cast<float>(frame.size.width);
    bar->relayout();
    return bar;
}

MWVideoProgressView::MWVideoProgressView(const ui::Rect& frame) : MWPlayerProgressView(frame) {}

double MWVideoProgressView::trackX() const {
    return kThumbSide / 2;
}

void MWVideoProgressView::relayout() {
    STORYAPP_DCHECK_MAIN_THREAD();
    const double f = frame().size.width;
    // A bar 382 wide gets a track of 357 points, from 12.5 to 369.5. One narrower than the thumb
    // gets 0, never a negative width.
    const double track = std::max(0.0, f - kThumbSide);
    // The whole track shows under the loaded part: a bar drawn only as far as the video has loaded reads
    // as the whole, and the thumb then seems to run ahead of the time.
    backBarView_->setFrame(ui::Rect(trackX(), kBarY, track, kBarHeight));
    backBarView_->setContentMode(ui::ContentMode::ScaleToFill);
    backBarView_->setHidden(false);
    maxProgressWidth_ = static_cast<float>(track);
    playingThumbView_->setFrame(ui::Rect(0, 0, kThumbSide, kThumbSide));
    bringSubviewToFront(playingThumbView_);
    // The width of 1 is a placeholder that the two updates below replace. The position matters:
    // updatePlayingProgress() changes only the width of the played bar and keeps the origin set
    // here.
    for (const auto& bar : {progressObitView_, playingProgressView_}) {
        bar->setFrame(ui::Rect(trackX(), kBarY, 1, kBarHeight));
        bar->setContentMode(ui::ContentMode::ScaleToFill);
    }
    updateCacheProgress();
    updatePlayingProgress();
}

void MWVideoProgressView::setActualCacheProgress(float progress) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto f = progressObitView_->frame();
    f.size.width = thumbWidth() / 2;
    progressObitView_->setFrame(f);
    actualCacheProgress_ = progress;
    updateCacheProgress();
}

// An empty cache still shows 1 point. Otherwise the width is the fraction of the track: 0.5 of 357
// gives 178.5.
void MWVideoProgressView::updateCacheProgress() {
    STORYAPP_DCHECK_MAIN_THREAD();
    double width = 0;
    if (actualCacheProgress_ == 1 && currentCacheProgress_ == 1) {
        width = maxProgressWidth_;
    } else if (currentCacheProgress_ == 0) {
        width = 1;
    } else {
        width = currentCacheProgress_ * maxProgressWidth_;
    }
    progressObitView_->setFrame(ui::Rect(trackX(), kBarY, width, kBarHeight));
}

// During a drag the value is stored but not shown, and the next drag step or the lift overwrites
// it with the thumb's own fraction.
void MWVideoProgressView::setCurrentPlayingProgress(float progress) {
    STORYAPP_DCHECK_MAIN_THREAD();
    currentPlayingProgress_ = progress;
    updatePlayingProgress();
}

void MWVideoProgressView::updatePlayingProgress() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (isSliderDragging_) {
        return;
    }
    // Keeps the thumb on the track when the player reports a little less than 0 or more than 1. At
    // 0.5 on a 357-point track the centre is 12.5 + 178.5 = 191.
    const double p = std::clamp(static_cast<double>(currentPlayingProgress_), 0.0, 1.0);
    playingThumbView_->setCenter(ui::Point{trackX() + p * maxProgressWidth_, kThumbCentreY});
    auto played = playingProgressView_->frame();
    played.size.width = p * maxProgressWidth_;
    playingProgressView_->setFrame(played);
}

void MWVideoProgressView::setCacheProgress(float progress) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (std::isnan(progress)) {
        return;
    }
    // Must be set before the call below, which redraws the cache bar from it.
    currentCacheProgress_ = progress;
    setActualCacheProgress(progress);
}

void MWVideoProgressView::setPlayProgress(float progress) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // NaN has to be stopped here, because std::clamp does not turn it into a number and it would
    // reach the thumb's centre.
    if (std::isnan(progress)) {
        return;
    }
    setCurrentPlayingProgress(progress);
}

void MWVideoProgressView::reset() {
    STORYAPP_DCHECK_MAIN_THREAD();
    actualCacheProgress_ = 0;
    currentCacheProgress_ = 0;
    currentPlayingProgress_ = 0;
    isPlayThumbAnimationEnable_ = true;
    seeking_ = false;
}

double MWVideoProgressView::margin() const {
    // A bar with no length has no room to drag in: every touch is ignored.
    if (maxProgressWidth_ <= 0) {
        return std::numeric_limits<double>::infinity();
    }
    return bufferDistant_ / maxProgressWidth_;
}

// The reverse of placing the thumb: on a 382-point bar with a 25-point thumb, x = 100 gives 87.5 /
// 357, about 0.245. The result is not clamped; touchesMoved() relies on a negative value to notice
// a finger left of the track.
double MWVideoProgressView::positionFraction(double x) const {
    const double travel = frame().size.width - thumbWidth();
    return travel > 0 ? (x - thumbWidth() / 2) / travel : 0;
}

// After relayout(), positionFraction() of this point equals currentCacheProgress_ - margin(), so
// the limit tested in the touch methods and the place where the thumb stops agree.
double MWVideoProgressView::cachedEndX() const {
    const double t = thumbWidth();
    return currentCacheProgress_ * (frame().size.width - t) + t / 2 - bufferDistant_;
}

bool MWVideoProgressView::touchesIgnored() const {
    return currentCacheProgress_ <= margin() || seeking_;
}

void MWVideoProgressView::touchesBegan(const ui::Touch& touch) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (touchesIgnored()) {
        return;
    }
    // Only a touch on the thumb starts a drag. A second touch during a drag is passed over, so the
    // target hears one begin.
    if (!isSliderDragging_ && playingThumbView_->frame().contains(touch.locationIn(*this))) {
        isSliderDragging_ = true;
        if (auto t = target()) {
            t->progressSliderDragBegin();
        }
    }
}

void MWVideoProgressView::touchesMoved(const ui::Touch& touch) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (touchesIgnored() || !allowDrag_ || !isSliderDragging_) {
        return;
    }
    const double x = touch.locationIn(*this).x;
    const double pf = positionFraction(x);
    double centre = x;
    // With half of a 382-point bar cached, a finger at -30 holds the thumb at 12.5, fraction 0,
    // and one at 350 holds it at 191 less bufferDistant_.
    if (pf < 0) {
        centre = thumbWidth() / 2;
    } else if (pf > currentCacheProgress_ - margin()) {
        centre = cachedEndX();
    }
    playingThumbView_->setCenter(ui::Point{centre, kThumbCentreY});
    // Taken from the held centre and not from the finger, so the target never reads a fraction
    // outside the cached part.
    currentPlayingProgress_ = static_cast<float>(positionFraction(centre));
    auto played = playingProgressView_->frame();
    played.size.width = currentPlayingProgress_ * maxProgressWidth_;
    playingProgressView_->setFrame(played);
    // The step delegate is optional: a target without that interface still gets the begin and end
    // calls. It is told last, when the new fraction can already be read.
    if (auto t = std::dynamic_pointer_cast<MWVideoProgressDragDelegate>(target())) {
        t->progressSliderDragMoved();
    }
}

void MWVideoProgressView::touchesEnded(const ui::Touch& touch) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (touchesIgnored() || !allowDrag_ || !isSliderDragging_) {
        return;
    }
    const double x = touch.locationIn(*this).x;
    const double left = bounds().origin.x;
    const double half = thumbWidth() / 2;
    const double cacheWidth = progressObitView_->frame().size.width;
    // Measured against the drawn cache bar: with 178.5 points cached, a lift between 12.5 and 166
    // puts the thumb under the finger. A lift that matches no branch leaves it where the last move
    // put it.
    if (x > left + half && x < left + cacheWidth - half) {
        playingThumbView_->setCenter(ui::Point{x, kThumbCentreY});
    } else if (x <= left + half) {
        playingThumbView_->setCenter(ui::Point{left + half, playingThumbView_->center().y});
    } else if (positionFraction(x) > currentCacheProgress_ - margin()) {
        playingThumbView_->setCenter(ui::Point{cachedEndX(), kThumbCentreY});
    }
    // Must be cleared first, since computePlayingProgress() reads the thumb's place only outside a
    // drag.
    isSliderDragging_ = false;
    computePlayingProgress();
}

void MWVideoProgressView::computePlayingProgress() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!isSliderDragging_) {
        currentPlayingProgress_ = static_cast<float>(positionFraction(playingThumbView_->center().x));
    }
    if (auto t = target()) {
        t->progressSliderDragEnd();
    }
}
