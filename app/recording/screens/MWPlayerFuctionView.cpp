#include "app/recording/screens/MWPlayerFuctionView.h"

#include "app/kit/base/MWBaseViewController.h"
#include "app/kit/common/MWNewLoadingView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"

std::shared_ptr<MWPlayerFuctionView> MWPlayerFuctionView::create(const ui::Rect& frame) {
    auto bar = std::make_shared<MWPlayerFuctionView>(frame);
    bar->build();
    return bar;
}

void MWPlayerFuctionView::build() {
    const double w = frame().size.width;
    const double h = frame().size.height;
    auto bg = std::make_shared<ui::ImageView>(ui::Rect(0, 0, w, h));
    bg->setImage(MWBaseViewController::stretchedImageNamed("babyShow_bg", 30, 50));
    addSubview(bg);
    std::weak_ptr<MWPlayerFuctionView> weak =
        std::static_pointer_cast<MWPlayerFuctionView>(shared_from_this());
    auto button = [&](double x, double size, const char* picture, const char* label,
                      void (MWPlayerFuctionView::*action)()) {
        auto b = std::make_shared<ui::Button>(ui::Rect(x - size / 2, (h - size) / 2, size, size));
        b->setImageNamed(picture);
        b->setAccessibilityLabel(label);
        b->addHandler(ui::ControlEventTouchUpInside, [weak, action](ui::Control&) {
            if (auto self = weak.lock()) ((*self).*action)();
        });
        return b;
    };
    preButton_ = button(w / 2 - 80, 40, "babyShow_front", kPreviousLabel, &MWPlayerFuctionView::prePress);
    nextButton_ = button(w / 2 + 80, 40, "babyShow_Next", kNextLabel, &MWPlayerFuctionView::nextPress);
    ringView_ = std::make_shared<ui::ImageView>(ui::Rect(w / 2 - 30, (h - 60) / 2, 60, 60));
    ringView_->setImageNamed("babyShow_Bufferfinished");
    playButton_ = button(w / 2, 50, "babyShow_playl", kPlayLabel, &MWPlayerFuctionView::playPress);
    addSubview(preButton_);
    addSubview(nextButton_);
    addSubview(ringView_);
    addSubview(playButton_);
    foregroundToken_ = core::NotificationCenter::defaultCenter().addObserver(
        ui::kApplicationWillEnterForegroundNotification, [weak](const core::Notification&) {
            if (auto self = weak.lock()) self->setButton(self->buttonType_);
        });
}

void MWPlayerFuctionView::setButton(int32_t type) {
    buttonType_ = type;
    ringView_->layer().removeAnimationForKey(kLoadingAnimationKey);
    switch (type) {
    case 1:
        playButton_->setImageNamed("babyShow_Pause");
        playButton_->setAccessibilityLabel(kPauseLabel);
        ringView_->setImageNamed("babyShow_Bufferfinished");
        break;
    case 2:
        playButton_->setImageNamed("babyShow_playl");
        playButton_->setAccessibilityLabel(kPlayLabel);
        ringView_->setImageNamed("babyShow_Bufferfinished");
        break;
    case 3:
        playButton_->setImageNamed("babyShow_Pause");
        playButton_->setAccessibilityLabel(kPauseLabel);
        ringView_->setImageNamed("babyShow_Buffer");
        ringView_->layer().addAnimation(MWNewLoadingView::spinAnimation(), kLoadingAnimationKey);
        break;
    default:
        break;
    }
}

void MWPlayerFuctionView::prePress() {
    if (auto d = functionDelegate_.lock()) d->preButtonPress();
}

void MWPlayerFuctionView::playPress() {
    if (auto d = functionDelegate_.lock()) d->playButtonPress();
}

void MWPlayerFuctionView::nextPress() {
    if (auto d = functionDelegate_.lock()) d->nextButtonPress();
}
