#pragma once
// MWNavButton: the button of the navigation bar's custom items. It takes touches exclusively, so that a
// second finger cannot press another bar button at the same time, and can drop every action of given
// events at once (screens re-target their bar buttons on every appearance). Main thread only.
#include "platform/ui/Button.h"

class MWNavButton : public ui::Button {
public:
    explicit MWNavButton(const ui::Rect& frame = {});

    // Removes every target, action and handler registered for any of the events.
    void remoteAllTargetAndActionsForControlEvents(unsigned events);
};
