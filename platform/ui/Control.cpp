/*
 * Holds a control's state flags and its list of actions, and turns a tap into control events. Each
 * flag setter asks for both layout and display, as subclasses may arrange or draw themselves by
 * state. A tap runs through handleTap into sendActionsForControlEvents, which calls the entries
 * whose event mask shares a bit with the events sent.
 */
#include "platform/ui/Control.h"

#include <algorithm>

namespace ui {

Control::Control(Rect frame) : View(frame) {
    setOpaque(false);
}

void Control::setEnabled(bool e) {
    enabled_ = e;
    setNeedsLayout();
    setNeedsDisplay();
}

void Control::setSelected(bool s) {
    selected_ = s;
    setNeedsLayout();
    setNeedsDisplay();
}

void Control::setHighlighted(bool h) {
    highlighted_ = h;
    setNeedsLayout();
    setNeedsDisplay();
}

unsigned Control::state() const {
    unsigned s = ControlStateNormal;
    if (!enabled_) {
        s |= ControlStateDisabled;
    } else if (highlighted_) {
        s |= ControlStateHighlighted;
    }
    if (selected_) {
        s |= ControlStateSelected;
    }
    return s;
}

void Control::addHandler(unsigned events, std::function<void(Control&)> handler) {
    TargetAction<Control> ta;
    ta.action = std::move(handler);
    actions_.push_back({events, std::move(ta)});
}

void Control::removeTarget(const void* target, unsigned events) {
    // Clears bits, not whole entries: one added for touch down and touch up inside (0x41) and
    // removed for 0x40 keeps 0x01.
    for (auto& e : actions_) {
        if (!target || e.action.targetKey == target) {
            e.events &= ~events;
        }
    }
    actions_.erase(
        std::remove_if(actions_.begin(), actions_.end(), [](const Entry& e) { return e.events == 0; }),
        actions_.end());
}

size_t Control::actionCount(unsigned events) const {
    return static_cast<size_t>(std::count_if(actions_.begin(), actions_.end(),
                                             [events](const Entry& e) { return e.events & events; }));
}

void Control::sendActionsForControlEvents(unsigned events) {
    auto self = shared_from_this(); // an action may release the control
    // Iterates over a copy, since an action may add or remove entries and so invalidate iterators
    // into actions_.
    auto entries = actions_;
    for (const auto& e : entries) {
        if (e.events & events) {
            e.action.invoke(*this);
        }
    }
}

bool Control::handleTap(const Touch&) {
    if (!enabled_) {
        return false;
    }
    // Keeps the control alive between the two sends, not just within each.
    auto self = shared_from_this();
    setHighlighted(true);
    sendActionsForControlEvents(ControlEventTouchDown);
    setHighlighted(false);
    sendActionsForControlEvents(ControlEventTouchUpInside);
    return true;
}

} // namespace ui
