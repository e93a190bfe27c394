#include "app/recording/screens/MWRecordProgressView.h"

#include <algorithm>
#include <cmath>

#include "app/foundation/MWUtilityClass.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Font.h"

namespace {
constexpr double kLabelWidth = 44;
} // namespace

std::shared_ptr<MWNewRecordPlayProgressView> MWNewRecordPlayProgressView::create(const ui::Rect& frame) {
    auto slider = std::make_shared<MWNewRecordPlayProgressView>(frame);
    slider->setPlayingThumb("p_progress_slider");
    slider->setCacheThumb("p_progress_slider");
    // The played part is "new_record_progress", the downloaded part under it "new_record_cache".
    slider->setPlayingProgressTrackImage("new_record_progress");
    slider->setProgressBackImage("new_record_bg");
    slider->setProgressTrackImage("new_record_cache");
    slider->initialise();
    return slider;
}

float MWNewRecordPlayProgressView::thumbProgress() const {
    const double f = frame().size.width;
    const double t = thumbWidth();
    if (f <= t) return 0;
    return std::clamp(float((playingThumbView()->center().x - t / 2) / (f - t)), 0.0f, 1.0f);
}

void MWNewRecordPlayProgressView::touchesMoved(const ui::Touch& touch) {
    MWPlayerProgressView::touchesMoved(touch);
    if (isSliderDragging() && thumbMoved_) thumbMoved_(thumbProgress());
}

std::shared_ptr<MWRecordProgressView> MWRecordProgressView::create(const ui::Rect& frame) {
    auto view = std::make_shared<MWRecordProgressView>(frame);
    view->build();
    return view;
}

void MWRecordProgressView::build() {
    const double w = frame().size.width;
    // The two times on a line of their own above the slider, which spans the whole strip (its track is
    // drawn 10 points in from each side).
    auto label = [&](double x, ui::TextAlignment align) {
        auto l = std::make_shared<ui::Label>(ui::Rect(x, 0, kLabelWidth, 14));
        l->setFont(ui::Font::system(11));
        // The strip lies over the recording's pictures, which can be any colour: the times are white on a
        // small dark see-through plate that reads over all of them.
        l->setTextColor(ui::Color::whiteColor());
        l->setBackgroundColor(ui::Color::rgb(0, 0, 0, 0.5));
        l->layer().setCornerRadius(4);
        l->layer().setMasksToBounds(true);
        l->setTextAlignment(align);
        l->setText(MWUtilityClass::changToTimeFormatWithString(0));
        addSubview(l);
        return l;
    };
    currentTimeLabel_ = label(10, ui::TextAlignment::Center);
    totalTimeLabel_ = label(w - kLabelWidth - 10, ui::TextAlignment::Center);
    slider_ = MWNewRecordPlayProgressView::create(ui::Rect(-10, 0, w + 20, 40));
    slider_->setTarget(std::static_pointer_cast<MWRecordProgressView>(shared_from_this()));
    slider_->setThumbMoved([weak = weak_from_this()](float progress) {
        if (auto self = std::static_pointer_cast<MWRecordProgressView>(weak.lock())) {
            if (self->isDrug_) self->showTimeAt(progress);
        }
    });
    addSubview(slider_);
}

void MWRecordProgressView::setCurrentTime(int seconds) {
    if (isDrug_) return; // the finger's time is shown
    currentTimeLabel_->setText(MWUtilityClass::changToTimeFormatWithString(seconds));
}

void MWRecordProgressView::setTotalTime(int seconds) {
    totalTime_ = seconds;
    totalTimeLabel_->setText(MWUtilityClass::changToTimeFormatWithString(seconds));
}

void MWRecordProgressView::setCacheProgress(float progress) {
    progress = std::clamp(progress, 0.0f, 1.0f);
    slider_->setActualCacheProgress(progress);
    slider_->setCurrentCacheProgress(progress);
    slider_->updateCacheProgress();
}

void MWRecordProgressView::setPlayProgress(float progress) {
    if (isDrug_) return; // the finger holds the thumb
    slider_->setCurrentPlayingProgress(std::clamp(progress, 0.0f, 1.0f));
}

float MWRecordProgressView::currentPlayProgress() const {
    return slider_->currentPlayingProgress();
}

float MWRecordProgressView::cacheProgress() const {
    return slider_->currentCacheProgress();
}

void MWRecordProgressView::setIsDrug(bool dragging) {
    isDrug_ = dragging;
    slider_->setIsSliderDragging(dragging);
}

void MWRecordProgressView::setNotAllowDrag(bool v) {
    notAllowDrag_ = v;
    slider_->setAllowDrag(!v);
    slider_->setSeeking(v);
}

void MWRecordProgressView::progressSliderDragBegin() {
    if (notAllowDrag_) return;
    isDrug_ = true;
    slider_->setIsPlayThumbAnimationEnable(false);
    slider_->setIsSliderDragging(true);
}

void MWRecordProgressView::showTimeAt(float progress) {
    const double seconds = std::floor(double(std::clamp(progress, 0.0f, 1.0f)) * std::max(totalTime_, 0));
    currentTimeLabel_->setText(MWUtilityClass::changToTimeFormatWithString(int(seconds)));
}

void MWRecordProgressView::progressSliderDragEnd() {
    // Until the page's next tick after the seek, the time where the finger let go.
    if (isDrug_) showTimeAt(slider_->currentPlayingProgress());
    if (auto d = functionDelegate_.lock()) d->drugStopAtPoint(slider_->currentPlayingProgress());
}
