#include "app/kit/common/MWNavButton.h"

MWNavButton::MWNavButton(const ui::Rect& frame) : ui::Button(frame, ui::ButtonType::Custom) {
    setExclusiveTouch(true);
}

void MWNavButton::remoteAllTargetAndActionsForControlEvents(unsigned events) {
    removeTarget(nullptr, events);
}
