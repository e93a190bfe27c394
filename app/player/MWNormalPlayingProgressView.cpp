/*
 * Draws the played, cached and total time of a story as layered pictures and two texts, and lets a
 * knob be dragged to choose another time. Three stored times are the state: the setters and the
 * drag write them, and updateAll turns them into frames and texts for the current bounds. A flag
 * marks a drag, and while it is up, reports of played time and duration are dropped. When the drag
 * ends the delegate gets the chosen time, and a one-second timer then lowers the flag.
 */
#include "app/player/MWNormalPlayingProgressView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/ThreadChecker.h"
#include "platform/ui/Image.h"

namespace {

// A bundle picture made resizable (or stretchable), or the bare name when the bundle lacks it, so the
// renderer draws its labelled placeholder.
void setPicture(ui::ImageView& view, const std::string& name, bool stretchable) {
    if (auto image = ui::Image::named(name)) {
        view.setImage(stretchable ? image->stretchable(12, 12) : image->resizable(ui::EdgeInsets{}));
    } else {
        view.setImageNamed(name);
    }
}

std::shared_ptr<ui::Label> timeLabel(const ui::Rect& frame, ui::TextAlignment alignment) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setBackgroundColor(ui::Color::clear());
    label->setTextColor(ui::Color::whiteColor());
    label->setFont(ui::Font::system(9));
    label->setTextAlignment(alignment);
    label->setText("--:--");
    return label;
}

// "mm:ss" of the whole seconds (minutes not capped); times too large for an int read as the largest.
std::string clockText(float seconds) {
    // Callers pass times of zero or more. The cap is applied as a double before the cast, so a
    // huge or infinite time still fits the integer. 125.7 gives 125 and so "02:05".
    const double whole = std::floor(std::min<double>(seconds, 2147483647.0));
    const long long total = static_cast<long long>(whole);
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld", total / 60, total % 60);
    return text;
}

} // namespace

MWNormalPlayingProgressView::MWNormalPlayingProgressView(const ui::Rect& frame) : ui::View(frame) {
    const double w = frame.size.width;
    const double h = frame.size.height;
    backgroundView_ = std::make_shared<ui::ImageView>(ui::Rect(0, 0, w, h));
    setPicture(*backgroundView_, "p_progress_bg", false);
    cachedView_ = std::make_shared<ui::ImageView>(ui::Rect(0, (h - 8) / 2, 0, 8));
    setPicture(*cachedView_, "p_progress_cached", false);
    playedView_ = std::make_shared<ui::ImageView>(ui::Rect(0, (h - 8) / 2, 0, 8));
    setPicture(*playedView_, "p_progress_played", false);
    durationLabel_ = timeLabel(ui::Rect(278, -12, 40, h), ui::TextAlignment::Right);
    slider_ = std::make_shared<ui::ImageView>(ui::Rect(-3, -4, 27, 17));
    setPicture(*slider_, "p_progress_slider", true);
    slider_->setUserInteractionEnabled(true);
    playedLabel_ = timeLabel(ui::Rect(2, -12, 40, h), ui::TextAlignment::Left);
    addSubview(backgroundView_);
    addSubview(cachedView_);
    addSubview(playedView_);
    addSubview(durationLabel_);
    addSubview(slider_);
    addSubview(playedLabel_);
    // The recogniser is held by the knob, a subview of this view, and reaches it only through the view
    // tree, so the view outlives every call of the handler.
    pan_ = std::make_shared<ui::PanGestureRecognizer>();
    pan_->addHandler([this](ui::GestureRecognizer& g) { onPan(g); });
    slider_->addGestureRecognizer(pan_);
}

std::shared_ptr<MWNormalPlayingProgressView> MWNormalPlayingProgressView::create(const ui::Rect& frame) {
    return std::make_shared<MWNormalPlayingProgressView>(frame);
}

MWNormalPlayingProgressView::~MWNormalPlayingProgressView() = default;

void MWNormalPlayingProgressView::setDuration(float seconds) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The duration scales the drag's steps, so it must not change under the finger.
    if (isDragging_) return;
    // Not-a-number reads as "none" as well.
    duration_ = seconds > 0.1f ? seconds : -1.0f;
    updateAll();
}

void MWNormalPlayingProgressView::setPlayedTime(float seconds) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (isDragging_) return;
    playedTime_ = seconds;
    updateAll();
}

void MWNormalPlayingProgressView::setCachedTime(float seconds) {
    STORYAPP_DCHECK_MAIN_THREAD();
    cachedTime_ = seconds;
    updateAll();
}

void MWNormalPlayingProgressView::reset() {
    STORYAPP_DCHECK_MAIN_THREAD();
    setDuration(-1);
    setPlayedTime(-1);
    setCachedTime(0);
    playedLabel_->setText("");
    durationLabel_->setText("");
    ui::Rect cached = cachedView_->frame();
    cached.size.width = 0;
    cachedView_->setFrame(cached);
    const ui::Rect knob = slider_->frame();
    ui::Rect played = playedView_->frame();
    // The played part ends under the knob's middle, the same rule as in updateSlider: 13.5 for a
    // knob 27 wide at x 0.
    played.size.width = knob.origin.x + knob.size.width / 2;
    playedView_->setFrame(played);
    slider_->setCenter(ui::Point{knob.size.width / 2, slider_->center().y});
}

void MWNormalPlayingProgressView::updateAll() {
    updateSlider();
    updatePlayedAndDurationLabel();
    updateCachedView();
}

void MWNormalPlayingProgressView::setTimeShadow() {
    STORYAPP_DCHECK_MAIN_THREAD();
    for (const auto& label : {playedLabel_, durationLabel_}) {
        label->setShadowColor(ui::Color::gray());
        label->setShadowOffset(ui::Size{1, 1});
    }
}

void MWNormalPlayingProgressView::cancel() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The drag flag is left as it is: after a cancel during the hold, time reports stay ignored
    // until someone lowers it.
    releaseTimer_.invalidate();
}

void MWNormalPlayingProgressView::updateSlider() {
    const double w = bounds().size.width;
    const double half = slider_->frame().size.width / 2;
    double x = duration_ > 0.1f ? w * playedTime_ / duration_ : 0;
    if (!std::isfinite(x)) x = 0;
    // Keeps the whole knob inside the bar: at a width of 320 its centre stays between 13.5 and
    // 306.5, and 50 s played of 200 s puts it at 80. On a bar narrower than the knob the outer min
    // decides, where std::clamp would have no valid range.
    x = std::min(std::max(x, half), w - half);
    slider_->setCenter(ui::Point{x, slider_->center().y});
    ui::Rect played = playedView_->frame();
    // Read after the knob has moved, or the played part would end at the knob's former place.
    played.size.width = slider_->frame().origin.x + half;
    playedView_->setFrame(played);
}

void MWNormalPlayingProgressView::updatePlayedAndDurationLabel() {
    // Not-a-number fails these tests, so it blanks the texts and does not reach clockText.
    if (playedTime_ >= 0 && duration_ >= 0) {
        playedLabel_->setText(clockText(playedTime_));
        durationLabel_->setText(clockText(duration_));
    } else {
        playedLabel_->setText("");
        durationLabel_->setText("");
    }
}

void MWNormalPlayingProgressView::updateCachedView() {
    double ratio = duration_ > 0.1f ? static_cast<double>(cachedTime_) / duration_ : 0;
    // Written this way round so that not-a-number becomes 0 as well as a negative time. 150 s
    // cached of 200 s gives 0.75, which is 240 of a bar 320 wide.
    if (!(ratio > 0)) ratio = 0;
    ratio = std::min(ratio, 1.0);
    ui::Rect cached = cachedView_->frame();
    cached.size.width = ratio * bounds().size.width;
    cachedView_->setFrame(cached);
}

void MWNormalPlayingProgressView::onPan(ui::GestureRecognizer& gesture) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto* pan = dynamic_cast<ui::PanGestureRecognizer*>(&gesture);
    if (!pan) return;
    switch (gesture.state()) {
    case ui::GestureState::Changed: {
        // A drag that starts within the second after the last release must drop that release, or
        // the flag would fall in the middle of it.
        releaseTimer_.invalidate();
        isDragging_ = true;
        const double w = bounds().size.width;
        const double dx = pan->translationInView(this).x;
        // The finger's share of the bar's width counts as the same share of the duration: 16 of
        // 320 over 200 s adds 10 s.
        const double t = w > 0 ? playedTime_ + (dx / w) * duration_ : playedTime_;
        if (t >= 0 && t <= cachedTime_) {
            // Written directly, since setPlayedTime returns early while the drag flag is up.
            playedTime_ = static_cast<float>(std::clamp(t, 0.0, static_cast<double>(cachedTime_)));
            updateAll();
        }
        // Each step counts only the movement since the previous one; a step past the cached part is lost.
        pan->setTranslation(ui::Point{0, 0}, this);
        break;
    }
    case ui::GestureState::Ended:
    case ui::GestureState::Cancelled: {
        // After a movement the flag is still up here, so time reports that come during the seek do
        // not move the knob.
        if (auto d = delegate()) d->onProgressView(*this, playedTime_);
        std::weak_ptr<MWNormalPlayingProgressView> weak =
            std::static_pointer_cast<MWNormalPlayingProgressView>(shared_from_this());
        releaseTimer_.start(1.0, false, [weak] {
            if (auto self = weak.lock()) self->releaseDragging();
        });
        break;
    }
    default:
        break;
    }
}
