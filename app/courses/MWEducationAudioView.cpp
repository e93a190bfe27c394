/*
 * Turns the play state into a picture, an optional spin and an accessible name, and passes taps on
 * without acting on them itself. A tap sends the delegate call that fits state_; the picture
 * changes only when play(), loading() or pause() is called. Those three set state_ first, because
 * updateAccessibilityLabel() reads it.
 */
#include "app/courses/MWEducationAudioView.h"

#include "app/kit/common/MWNewLoadingView.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Animation.h"
#include "platform/ui/GestureRecognizer.h"

std::shared_ptr<MWEducationAudioView> MWEducationAudioView::initWithFrame(ui::Rect frame) {
    return std::make_shared<MWEducationAudioView>(frame);
}

MWEducationAudioView::MWEducationAudioView(ui::Rect frame) : ui::View(frame) {
    bgIamgeView_ = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 31, 31));
    bgIamgeView_->setImageNamed("education_sPlayBg.png");
    bgView_ = std::make_shared<ui::View>(ui::Rect(0, 0, 31, 31));
    bgView_->addSubview(bgIamgeView_);
    bgView_->sendSubviewToBack(bgIamgeView_);
    addSubview(bgView_);

    playItem_ = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 31, 31));
    playItem_->setImageNamed("education_sPlay.png");
    bgView_->addSubview(playItem_);

    setUserInteractionEnabled(true);
    updateAccessibilityLabel();
    tap_ = std::make_shared<ui::TapGestureRecognizer>();
    // The recogniser belongs to this view and dies with it.
    tap_->addHandler([this](ui::GestureRecognizer&) { playItemPressed(); });
}

// May run more than once as the view changes parents; the view() test keeps the recogniser from
// being added again.
void MWEducationAudioView::didMoveToSuperview() {
    // A recogniser needs the view shared, which it is not yet while it is being constructed.
    if (tap_ && !tap_->view()) {
        addGestureRecognizer(tap_);
    }
}

void MWEducationAudioView::play() {
    STORYAPP_DCHECK_MAIN_THREAD();
    state_ = kStatePlaying;
    playItem_->layer().removeAllAnimations();
    playItem_->setImageNamed("education_sPause.png");
    updateAccessibilityLabel();
}

void MWEducationAudioView::loading() {
    STORYAPP_DCHECK_MAIN_THREAD();
    state_ = kStateLoading;
    playItem_->setImageNamed("education_sHuancun.png");
    // The animation repeats for ever, so the spin lasts until play() or pause() removes it.
    playItem_->layer().addAnimation(MWNewLoadingView::spinAnimation(), kLoadingAnimationKey);
    updateAccessibilityLabel();
}

void MWEducationAudioView::pause() {
    STORYAPP_DCHECK_MAIN_THREAD();
    state_ = kStatePaused;
    playItem_->layer().removeAllAnimations();
    playItem_->setImageNamed("education_sPlay.png");
    updateAccessibilityLabel();
}

void MWEducationAudioView::playItemPressed() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The lock keeps the delegate alive for the length of the call; once the row is gone a tap
    // does nothing.
    auto d = audioDelegate_.lock();
    if (!d) {
        return;
    }
    switch (state_) {
    case kStateInitial:
    case kStatePaused:
    case 4:
        d->audioPlayClick();
        break;
    case kStatePlaying:
    case kStateLoading:
        d->audioPauseClick();
        break;
    default:
        break;
    }
}

void MWEducationAudioView::setItemName(std::string name) {
    STORYAPP_DCHECK_MAIN_THREAD();
    itemName_ = std::move(name);
    updateAccessibilityLabel();
}

void MWEducationAudioView::updateAccessibilityLabel() {
    // States other than playing and loading read as play; paused with the name "A" gives "播放 A".
    const char* word = state_ == kStatePlaying   ? kPauseWord
                       : state_ == kStateLoading ? kLoadingWord
                                                 : kPlayWord;
    setAccessibilityLabel(itemName_.empty() ? std::string(word) : std::string(word) + " " + itemName_);
}

void MWEducationAudioView::pauseLayer(ui::Layer& layer) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The local time must be read while the layer's clock still runs, before the speed becomes 0.
    // At local time 100 the offset becomes 100, and the layer then stays at 100.
    const double pausedTime = layer.convertTime(ui::currentMediaTime());
    layer.setSpeed(0);
    layer.setTimeOffset(pausedTime);
}

void MWEducationAudioView::resumeLayer(ui::Layer& layer) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Read before the reset below wipes it.
    const double pausedTime = layer.timeOffset();
    layer.setSpeed(1);
    layer.setTimeOffset(0);
    layer.setBeginTime(0);
    // Speed, offset and begin time are reset first so that this conversion gives the unshifted
    // time. Frozen at 100 and resumed when that time is 130, the difference is 30; with begin time
    // 30 the clock reads 130 - 30 = 100 and goes on from there.
    const double timeSincePause = layer.convertTime(ui::currentMediaTime()) - pausedTime;
    layer.setBeginTime(timeSincePause);
}
