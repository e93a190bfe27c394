#pragma once
// Controls: enabled, selected and highlighted states and target-action per control event. A tap that
// reaches an enabled control sends touch down, then touch up inside (with highlighted on in between).
// Targets are not retained. Main thread only.
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/TargetAction.h"
#include "platform/ui/View.h"

namespace ui {

enum ControlEvent : unsigned {
    ControlEventTouchDown = 1 << 0,
    ControlEventTouchDownRepeat = 1 << 1,
    ControlEventTouchDragInside = 1 << 2,
    ControlEventTouchDragOutside = 1 << 3,
    ControlEventTouchDragEnter = 1 << 4,
    ControlEventTouchDragExit = 1 << 5,
    ControlEventTouchUpInside = 1 << 6,
    ControlEventTouchUpOutside = 1 << 7,
    ControlEventTouchCancel = 1 << 8,
    ControlEventValueChanged = 1 << 12,
    ControlEventEditingDidBegin = 1 << 16,
    ControlEventEditingChanged = 1 << 17,
    ControlEventEditingDidEnd = 1 << 18,
    ControlEventEditingDidEndOnExit = 1 << 19,
    ControlEventAllTouchEvents = 0x00000FFF,
    ControlEventAllEditingEvents = 0x000F0000,
    ControlEventAllEvents = 0xFFFFFFFF,
};

enum ControlState : unsigned {
    ControlStateNormal = 0,
    ControlStateHighlighted = 1 << 0,
    ControlStateDisabled = 1 << 1,
    ControlStateSelected = 1 << 2,
};

enum class ContentHorizontalAlignment { Center, Left, Right, Fill };
enum class ContentVerticalAlignment { Center, Top, Bottom, Fill };

class Control : public View {
public:
    explicit Control(Rect frame = {});

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool e);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool s);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool h);
    // ControlState bits: disabled wins over highlighted, as the platform's state property.
    unsigned state() const;

    ContentHorizontalAlignment contentHorizontalAlignment() const { return hAlign_; }
    void setContentHorizontalAlignment(ContentHorizontalAlignment a) {
        hAlign_ = a;
        setNeedsLayout();
    }
    ContentVerticalAlignment contentVerticalAlignment() const { return vAlign_; }
    void setContentVerticalAlignment(ContentVerticalAlignment a) {
        vAlign_ = a;
        setNeedsLayout();
    }

    // target->method(sender) or target->method() for the events; the target is held weakly.
    template <typename T, typename M>
    void addTarget(const std::shared_ptr<T>& target, M method, unsigned events) {
        actions_.push_back({events, TargetAction<Control>::bind(target, method)});
    }
    // A handler for the events with no target (lives as long as the control).
    void addHandler(unsigned events, std::function<void(Control&)> handler);
    // Removes the actions of `target` (nullptr: of every target and handler) for the events.
    void removeTarget(const void* target, unsigned events);
    size_t actionCount(unsigned events) const;
    // Sends the actions registered for any of the events, in the order they were added.
    void sendActionsForControlEvents(unsigned events);

    // Tap: touch down, touch up inside. Disabled controls swallow nothing and pass the tap on.
    bool handleTap(const Touch& touch) override;
    // A control keeps the touches that land on it: they go no further up the responder chain.
    void touchesBegan(const Touch&) override {}
    void touchesMoved(const Touch&) override {}
    void touchesEnded(const Touch&) override {}
    void touchesCancelled(const Touch&) override {}

private:
    struct Entry {
        unsigned events;
        TargetAction<Control> action;
    };
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    ContentHorizontalAlignment hAlign_ = ContentHorizontalAlignment::Center;
    ContentVerticalAlignment vAlign_ = ContentVerticalAlignment::Center;
    std::vector<Entry> actions_;
};

} // namespace ui
