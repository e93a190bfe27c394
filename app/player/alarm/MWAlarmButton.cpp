/*
 * Builds labelled buttons that each work out their own selection from a broadcast click.
 * initWithFrame() subscribes the button, and onButtonClicked() compares the button in the payload
 * with itself by mode and index, not by address. A group therefore needs no common owner, but two
 * buttons with equal mode and index react alike. A button made by the constructor alone hears no
 * clicks.
 */
#include "app/player/alarm/MWAlarmButton.h"

#include "app/player/alarm/MWAlarmNotifications.h"
#include "platform/core/ThreadChecker.h"

namespace {

// The platform's brown (0.6, 0.4, 0.2) and dark text colour.
const ui::Color kBrown = ui::Color::rgb(153, 102, 51);
const ui::Color kDarkText = ui::Color::black();

} // namespace

std::shared_ptr<MWAlarmButton> MWAlarmButton::initWithFrame(const ui::Rect& frame) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Subscribing has to wait until the shared_ptr exists, since the handler needs a weak pointer
    // that the constructor could not supply.
    auto button = std::make_shared<MWAlarmButton>(frame);
    std::weak_ptr<MWAlarmButton> weak = button;
    button->observer_ = MWAlarmNotifications::addObserver(
        [weak](const core::Notification& n) {
            if (auto self = weak.lock()) {
                self->onButtonClicked(n);
            }
        },
        nullptr, kMWAlarmButtonDidClickedNotification);
    return button;
}

MWAlarmButton::MWAlarmButton(const ui::Rect& frame) : ui::Button(frame) {
    setBackgroundColor(ui::Color::clear());
    setSelected(false);
    textLabel_ = std::make_shared<ui::Label>(ui::Rect(14, 8, 140, 19));
    textLabel_->setBackgroundColor(ui::Color::clear());
    textLabel_->setFont(ui::Font::system(17));
    textLabel_->setTextColor(kDarkText);
    addSubview(textLabel_);
}

void MWAlarmButton::setMode(int32_t mode) {
    STORYAPP_DCHECK_MAIN_THREAD();
    mode_ = mode;
    if (mode == 0) {
        textLabel_->setTextColor(kBrown);
    } else if (mode == 1) {
        textLabel_->setTextColor(kDarkText);
    }
}

bool MWAlarmButton::isEqualToAlarmButton(const MWAlarmButton& other) const {
    return mode_ == other.mode_ && index_ == other.index_;
}

void MWAlarmButton::onButtonClicked(const core::Notification& notification) {
    STORYAPP_DCHECK_MAIN_THREAD();
    const auto* info = notification.userObjectAs<MWAlarmButtonClickInfo>();
    // A missing payload or a null button counts as a click elsewhere, so it deselects.
    const bool clickedIsMe = info && info->button && isEqualToAlarmButton(*info->button);
    setSelected(clickedIsMe && !isSelected());
}
