#pragma once
// A window: the root of a view tree on the screen, with its root view controller and first responder.
// The application keeps the list of windows; the key window receives text input. Main thread only.
//
// The window routes touches (sendEvent): it hit-tests where the finger lands and reads the sequence as a
// gesture. Views only react; whoever makes events (the test driver, a desktop window) knows no views.
// - A tap (Ended within kTapSlop of where it began, sooner than a long press): tap recognisers of the
//   touched view and its ancestors come first, up to the first enabled control (a control under the finger
//   wins over recognisers above it); one that recognises and cancels touches ends it. Otherwise the
//   touched view and then its ancestors get handleTap until one handles it.
// - A press held still for a long-press recogniser's minimum duration: that recogniser, Began then Ended.
// - A finger moving past kTapSlop: the nearest of the touched view and its ancestors that has a swipe
//   recogniser for the direction, a pan recogniser, or is a scroll view that scrolls, takes the touch over.
// The touched view gets touchesBegan/Moved/Ended (passed up the chain by default), or touchesCancelled
// when a recogniser or a scroll view takes the touch over.
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/ui/View.h"

namespace ui {

class GestureRecognizer;
class PanGestureRecognizer;
class ScrollView;
class ViewController;

enum class WindowLevel { Normal = 0, Alert = 2000, StatusBar = 1000 };

class Window : public View {
public:
    explicit Window(Rect frame = {});
    ~Window() override;

    // Setting a root controller puts its view into the window (filling it); when the window is visible the
    // old root disappears and the new one appears with the appearance callbacks.
    std::shared_ptr<ViewController> rootViewController() const { return root_; }
    void setRootViewController(const std::shared_ptr<ViewController>& controller);

    // Shows the window, makes it the key window and, the first time, lets the root controller appear.
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    // Whether the window has been shown and is not hidden.
    bool isVisible() const { return visible_ && !isHidden(); }

    double windowLevel() const { return level_; }
    void setWindowLevel(double level) { level_ = level; }

    ViewPtr firstResponder() const { return firstResponder_.lock(); }
    void setFirstResponder(const ViewPtr& view) { firstResponder_ = view; }

    // The topmost view controller on screen: the root, then whatever it presents, recursively.
    std::shared_ptr<ViewController> topmostPresentedController() const;

    // Routes one touch event, its location in this window's superview coordinates (the screen), as the
    // header describes. Answers whether something took it: for Began, whether a view is under the
    // finger; for Ended, whether a recogniser, a scroll view or a view handled the gesture. Events of a
    // sequence that never began here are ignored (false).
    bool sendEvent(const TouchEvent& event);
    // Ends a touch in progress without reading it as a gesture (touchesCancelled, recognisers cancelled).
    void cancelTouches();

    // How far a finger may stray and still tap, in points.
    static constexpr double kTapSlop = 10;

private:
    struct TrackedTouch {
        uint64_t sequence = 0;
        std::weak_ptr<View> view;
        Point start; // window coordinates
        Point last;
        double startTime = 0;
        double lastTime = 0;
        bool moved = false;
        // What took the moving touch over, if anything.
        std::shared_ptr<GestureRecognizer> swipe;
        std::shared_ptr<PanGestureRecognizer> pan;
        std::weak_ptr<ScrollView> scroll;
        bool claimed = false;
    };
    Touch touchAt(Point location, TouchPhase phase, double timestamp) const;
    void claimMovingTouch(TrackedTouch& t, const ViewPtr& view, Point location);
    bool endTouch(TrackedTouch& t, const ViewPtr& view, Point location, double timestamp);
    bool deliverTap(const ViewPtr& view, const Touch& touch);

    std::optional<TrackedTouch> touch_;
    uint64_t sequences_ = 0;
    std::shared_ptr<ViewController> root_;
    std::weak_ptr<View> firstResponder_;
    double level_ = 0;
    bool visible_ = false;
};

} // namespace ui
