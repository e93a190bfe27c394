#include "app/kit/common/MWNewLoadingView.h"

#include "app/kit/common/MWCommonViewStyle.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"

namespace {
constexpr double kLoadingBlockHeight = 200;
}

MWNewLoadingView::MWNewLoadingView() : ui::View(ui::Screen::main().bounds()) {
    aboveView_ = ui::make<ui::View>(ui::Rect(0, 150, 320, kLoadingBlockHeight));
    auto picture = ui::make<ui::ImageView>(ui::Rect(85, 0, 149, 97));
    picture->setImageNamed(mw_common::kDefaultNormalImage);
    greenView_ = ui::make<ui::ImageView>(ui::Rect(31, 4, 90, 90));
    greenView_->setImageNamed("loadingGreen.png");
    picture->addSubview(greenView_);
    aboveView_->addSubview(picture);

    label_ = ui::make<ui::Label>(ui::Rect(3, 102, 320, 40));
    label_->setTextAlignment(ui::TextAlignment::Center);
    label_->setText("正在加载中...");
    label_->setBackgroundColor(ui::Color::clear());
    label_->setFont(mw_common::stateTextFont());
    label_->setTextColor(mw_common::stateTextColor());
    aboveView_->addSubview(label_);
    addSubview(aboveView_);
}

std::shared_ptr<MWNewLoadingView> MWNewLoadingView::create() {
    auto view = std::make_shared<MWNewLoadingView>();
    view->startLoadingAnimation();
    std::weak_ptr<MWNewLoadingView> weak = view;
    view->foregroundObserver_ = core::NotificationCenter::defaultCenter().addObserver(
        ui::kApplicationWillEnterForegroundNotification, [weak](const core::Notification&) {
            if (auto self = weak.lock()) {
                self->updateWhenAppWillEnterForeground();
            }
        });
    return view;
}

ui::BasicAnimation MWNewLoadingView::spinAnimation() {
    ui::BasicAnimation rotation("transform.rotation.z");
    rotation.setFromValue(0.0);
    rotation.setToValue(6.2831855);
    rotation.setDuration(1.0);
    rotation.setRepeatCount(ui::Animation::kRepeatForever);
    return rotation;
}

void MWNewLoadingView::startLoadingAnimation() {
    greenView_->layer().addAnimation(spinAnimation(), kLoadingAnimationKey);
}

void MWNewLoadingView::updateWhenAppWillEnterForeground() {
    startLoadingAnimation();
}

void MWNewLoadingView::setFrame(const ui::Rect& frame) {
    ui::View::setFrame(frame);
    centreAboveView();
}

void MWNewLoadingView::boundsSizeDidChange(ui::Size oldSize) {
    ui::View::boundsSizeDidChange(oldSize);
    centreAboveView();
}

void MWNewLoadingView::centreAboveView() {
    if (!aboveView_) {
        return; // the base constructor sets the first frame before the block exists
    }
    ui::Rect f = aboveView_->frame();
    f.origin.y = (bounds().height() - kLoadingBlockHeight) / 2;
    aboveView_->setFrame(f);
}
