/*
 * Builds a round play button from stacked pictures and switches them between playing, paused and
 * loading. setButton() stores the state and changes the pictures, and resetPlayButton() applies
 * the loading state again after a return to the foreground. A tap goes through playPress() to the
 * delegate and changes no picture here: the new look appears when setButton() is called.
 */
#include "app/courses/MWEducationFuctionView.h"

#include "app/kit/common/MWNewLoadingView.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"

std::shared_ptr<MWEducationFuctionView> MWEducationFuctionView::initWithFrame(ui::Rect frame) {
    return std::make_shared<MWEducationFuctionView>(frame);
}

MWEducationFuctionView::MWEducationFuctionView(ui::Rect frame) : ui::View(frame) {
    setUserInteractionEnabled(true);

    auto container = std::make_shared<ui::View>(ui::Rect(0, 0, 320, 52));
    container->setBackgroundColor(ui::Color::clear());
    addSubview(container);

    auto background = std::make_shared<ui::ImageView>(ui::Rect(6, 0, 75, 75));
    background->setImageNamed("education_bg");
    container->addSubview(background);

    playButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(15, 19, 52, 42));
    // The button is a child of this view: it cannot outlive the bar while the bar shows it.
    playButton_->addHandler(ui::ControlEventTouchUpInside, [this](ui::Control&) { playPress(); });
    // The pictures alone show what a press does; the name says it for tools that tap by text.
    playButton_->setAccessibilityLabel(kPlayLabel);
    container->addSubview(playButton_);

    bgIamgeView_ = std::make_shared<ui::ImageView>(ui::Rect(7, 0, 75, 75));
    bgIamgeView_->setImageNamed("education_huancun");
    bgIamgeView_->setHidden(true);
    // Placed below the button so that the spinner does not cover it or take its taps.
    container->insertSubviewBelow(bgIamgeView_, playButton_);

    // The negative origin is relative to the button at (15, 19): 15 - 8 = 7 and 19 - 19 = 0,
    // exactly where the spinner picture lies in the container.
    playImageView_ = std::make_shared<ui::ImageView>(ui::Rect(-8, -19, 75, 75));
    playImageView_->setImageNamed("education_newplay");
    playImageView_->setUserInteractionEnabled(false);
    playButton_->addSubview(playImageView_);

    // The callback holds a bare this, so the token must remain a member and not outlive the bar.
    foregroundToken_ = core::NotificationCenter::defaultCenter().addObserver(
        ui::kApplicationWillEnterForegroundNotification,
        [this](const core::Notification&) { resetPlayButton(); });
}

MWEducationFuctionView::~MWEducationFuctionView() = default;

void MWEducationFuctionView::setButton(int32_t type) {
    STORYAPP_DCHECK_MAIN_THREAD();
    buttonType_ = type;
    if (type == kButtonPlaying || type == kButtonPaused) {
        playImageView_->layer().removeAllAnimations();
        playImageView_->setImageNamed(type == kButtonPlaying ? "education_pause" : "education_newplay");
        playImageView_->setHidden(false);
        bgIamgeView_->layer().removeAnimationForKey(kLoadingAnimationKey);
        bgIamgeView_->setHidden(true);
        playButton_->setAccessibilityLabel(type == kButtonPlaying ? kPauseLabel : kPlayLabel);
    } else if (type == kButtonLoading) {
        playButton_->setAccessibilityLabel(kLoadingLabel);
        playImageView_->setImageNamed("education_pause");
        playImageView_->setHidden(true);
        // The key lets a later playing or paused state remove this animation by name.
        bgIamgeView_->layer().addAnimation(MWNewLoadingView::spinAnimation(), kLoadingAnimationKey);
        bgIamgeView_->setHidden(false);
    }
}

void MWEducationFuctionView::resetPlayButton() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Other states have no animation to restart and are left alone.
    if (buttonType_ == kButtonLoading) {
        setButton(kButtonLoading);
    }
}

void MWEducationFuctionView::playPress() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // lock() keeps the delegate alive during the call; if it has gone, the tap does nothing.
    if (auto d = functionDelegate_.lock()) {
        d->playButtonPress();
    }
}
