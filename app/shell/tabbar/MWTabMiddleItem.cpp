#include "app/shell/tabbar/MWTabMiddleItem.h"

#include "app/shell/tabbar/MWTabControlView.h"
#include "app/shell/tabbar/MWTabPlayStateImage.h"

MWTabMiddleItem::MWTabMiddleItem(const ui::Rect& frame) : ui::View(frame) {
    button_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(0, 0, frame.width(), frame.height()));
    button_->setImageNamed("t_play_bg");
    // A picture alone: named by what a tap does, as the tab bar's own playing button is.
    button_->setAccessibilityLabel("正在播放");
    imageView_ = ui::make<ui::ImageView>(ui::Rect(0, 0, frame.width(), frame.height()));
    imageView_->setImageNamed("t_paused");
    imageView_->setUserInteractionEnabled(false);
    button_->addSubview(imageView_);
    addSubview(button_);
}

std::shared_ptr<MWTabMiddleItem> MWTabMiddleItem::create(const ui::Rect& frame) {
    auto item = std::make_shared<MWTabMiddleItem>(frame);
    item->button_->addTarget(item, &MWTabMiddleItem::onClick, ui::ControlEventTouchUpInside);
    auto pan = std::make_shared<ui::PanGestureRecognizer>();
    pan->addTarget(item, &MWTabMiddleItem::onPan);
    item->button_->addGestureRecognizer(pan);
    std::weak_ptr<MWTabMiddleItem> weak = item;
    item->activeObserver_ = core::NotificationCenter::defaultCenter().addObserver(
        kUIApplicationDidBecomeActiveNotification, [weak](const core::Notification&) {
            if (auto self = weak.lock()) {
                self->updateState();
            }
        });
    return item;
}

void MWTabMiddleItem::setState(int state) {
    if (state == state_) {
        return;
    }
    state_ = state;
    updateState();
}

void MWTabMiddleItem::updateState() {
    imageView_->layer().removeAllAnimations();
    MWTabPlayStateImage::show(*imageView_, state_);
}

void MWTabMiddleItem::onClick() {
    if (auto d = delegate_.lock()) {
        d->onClickMiddleItem(*this);
    }
}

void MWTabMiddleItem::onPan(ui::GestureRecognizer& recognizer) {
    auto& pan = static_cast<ui::PanGestureRecognizer&>(recognizer);
    ui::Point t = pan.translationInView(this);
    auto d = delegate_.lock();
    if (pan.state() == ui::GestureState::Changed) {
        if (d) {
            d->tabMiddleItemOnPanningOffset(*this, t);
        }
    } else if (pan.state() == ui::GestureState::Ended) {
        if (d) {
            d->tabMiddleItemOnPanFinishedOffset(*this, t);
        }
        pan.setTranslation(ui::Point{0, 0}, this);
    }
}
