/*
 * Routes touches to views, recognisers and scroll views, and keeps the root controller's view and
 * appearance callbacks in step with the window. sendEvent starts a tracked touch when a finger
 * lands, lets claimMovingTouch find a taker once it strays, and passes the lift to endTouch, which
 * falls through to deliverTap for a short, still touch. The state they share is touch_, which
 * handlers may clear or replace during a call out, so the code works on copies and compares
 * sequence numbers. The window must be owned by a shared_ptr before it is shown or sent events.
 */
#include "platform/ui/Window.h"

#include <cmath>

#include "platform/core/ThreadChecker.h"
#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

namespace ui {

// An empty frame stands for the whole main screen.
Window::Window(Rect frame) : View(frame.isEmpty() ? Screen::main().bounds() : frame) {
    isWindow_ = true;
}

Window::~Window() = default;

void Window::setRootViewController(const std::shared_ptr<ViewController>& controller) {
    if (controller == root_) {
        return;
    }
    // Keeps the old controller alive past the assignment to root_, since its view and its
    // disappearance are dealt with afterwards.
    auto old = root_;
    // Read once, so that each begin below gets its matching end even if a callback shows or hides
    // the window meanwhile.
    bool visible = isVisible();
    if (visible && old) {
        old->beginAppearanceTransition(false, false);
    }
    root_ = controller;
    if (controller) {
        auto v = controller->view();
        v->setFrame(bounds());
        addSubview(v);
        if (visible) {
            controller->beginAppearanceTransition(true, false);
        }
    }
    // The old view is taken out only while it is still a direct child of this window; a callback
    // may have moved it. isViewLoaded() comes first, so view() is not asked of a controller that
    // has none yet.
    if (old && old->isViewLoaded() && old->view()->superview().get() == this) {
        old->view()->removeFromSuperview();
    }
    // Both transitions end after the view tree has its final shape, the old controller's before
    // the new one's.
    if (visible && old) {
        old->endAppearanceTransition();
    }
    if (visible && controller) {
        controller->endAppearanceTransition();
    }
}

void Window::makeKeyAndVisible() {
    auto self = std::static_pointer_cast<Window>(shared_from_this());
    Application::shared().addWindow(self);
    makeKeyWindow();
    setHidden(false);
    // A root set before the first showing got no appearance callbacks, so they are made up for
    // here. Nothing sets visible_ back to false, so hiding the window and calling this again does
    // not repeat them.
    if (!visible_) {
        visible_ = true;
        if (root_ && root_->appearState() == AppearState::Disappeared) {
            root_->beginAppearanceTransition(true, false);
            root_->endAppearanceTransition();
        }
    }
}

void Window::makeKeyWindow() {
    Application::shared().setKeyWindow(std::static_pointer_cast<Window>(shared_from_this()));
}

bool Window::isKeyWindow() const {
    return Application::shared().keyWindow().get() == this;
}

// Null when the window has no root controller.
std::shared_ptr<ViewController> Window::topmostPresentedController() const {
    auto c = root_;
    while (c && c->presentedViewController()) {
        c = c->presentedViewController();
    }
    return c;
}

namespace {

// The longer axis decides, and a tie goes to the horizontal one: (5, 5) is SwipeRight, (3, -8) is
// SwipeUp because y grows downwards.
unsigned swipeDirectionOf(Point delta) {
    if (std::fabs(delta.x) >= std::fabs(delta.y)) {
        return delta.x >= 0 ? SwipeRight : SwipeLeft;
    }
    return delta.y >= 0 ? SwipeDown : SwipeUp;
}

// Points per second between two steps (none when no time passed).
Point velocityBetween(Point from, Point to, double seconds) {
    if (seconds <= 0) {
        return {};
    }
    return Point{(to.x - from.x) / seconds, (to.y - from.y) / seconds};
}

} // namespace

Touch Window::touchAt(Point location, TouchPhase phase, double timestamp) const {
    Touch touch;
    touch.locationInWindow = location;
    touch.tapCount = 1;
    touch.phase = phase;
    touch.timestamp = timestamp;
    return touch;
}

bool Window::sendEvent(const TouchEvent& event) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto self = shared_from_this(); // a handler may take the window off screen
    Point location = convertPointFromSuperview(event.location);
    if (event.phase == TouchPhase::Began) {
        if (touch_) {
            cancelTouches(); // one finger at a time: a new touch ends the old one
        }
        auto hit = hitTest(location);
        if (!hit) {
            return false;
        }
        TrackedTouch t;
        t.sequence = ++sequences_;
        t.view = hit;
        t.start = t.last = location;
        t.startTime = t.lastTime = event.timestamp;
        // Stored before touchesBegan, so that a handler calling cancelTouches() finds this touch.
        touch_ = t;
        hit->touchesBegan(touchAt(location, TouchPhase::Began, event.timestamp));
        return true;
    }
    if (!touch_) {
        return false;
    }
    auto view = touch_->view.lock();
    // cancelTouches() is needed even when the view is gone: a pan or a scroll view that took the
    // touch over must still be told that it ended.
    if (!view || event.phase == TouchPhase::Cancelled) {
        cancelTouches();
        return false;
    }
    // Handlers called from here may end this touch or begin another (cancelTouches, a new window): work on
    // a copy and store it back only while the same sequence is still the one tracked.
    TrackedTouch t = *touch_;
    if (event.phase == TouchPhase::Moved) {
        Point previous = t.last;
        double previousTime = t.lastTime;
        t.last = location;
        t.lastTime = event.timestamp;
        // True at most once in a touch, because moved stays set. From (100, 100), a move to (106,
        // 108) is exactly 10 points and still a tap; (108, 109) is about 12 and looks for a taker.
        // If none is found, later steps do not look again.
        bool claimNow = !t.moved && std::hypot(location.x - t.start.x, location.y - t.start.y) > kTapSlop;
        t.moved = t.moved || claimNow;
        *touch_ = t;
        if (claimNow) {
            // Until the copy is stored back, touch_ knows nothing of a pan claimed here, so a
            // cancelTouches() from its Began handler cannot reach it; the check below cancels it
            // instead.
            claimMovingTouch(t, view, location);
            if (!touch_ || touch_->sequence != t.sequence) {
                // Ended by a handler of the recogniser that began: that recogniser ends cancelled.
                if (t.pan) {
                    t.pan->deliverPan(GestureState::Cancelled, location, {});
                }
                return true;
            }
            *touch_ = t;
        }
        // The claiming step falls through to here, so a pan gets Began at the start point and then
        // Changed at the present one within the same event. Moving 12 points in 0.016 s gives a
        // velocity of 750.
        if (t.pan) {
            t.pan->deliverPan(GestureState::Changed, location,
                              velocityBetween(previous, location, event.timestamp - previousTime));
        } else if (auto scroll = t.scroll.lock()) {
            // The first step that claims the touch moves the content by the whole way from the start.
            Point from = scroll->isDragging() ? previous : t.start;
            if (!scroll->isDragging()) {
                scroll->beginDragging();
            }
            scroll->dragBy(location.x - from.x, location.y - from.y);
        } else if (!t.claimed) {
            // A touch claimed by a swipe gets nothing while it moves; the swipe is delivered on
            // the lift.
            view->touchesMoved(touchAt(location, TouchPhase::Moved, event.timestamp));
        }
        return true;
    }
    // Ended.
    touch_.reset();
    t.last = location;
    // touch_ is already empty, so handlers called from endTouch may start or cancel touches
    // without disturbing this one.
    return endTouch(t, view, location, event.timestamp);
}

// Climbs from the touched view and stops at the first taker. Within one view its recognisers are
// asked in order before the view itself as a scroll view, so an inner scroll view wins over an
// outer pan.
void Window::claimMovingTouch(TrackedTouch& t, const ViewPtr& view, Point location) {
    unsigned direction = swipeDirectionOf(location - t.start);
    for (ViewPtr v = view; v && !t.claimed; v = v->superview()) {
        for (auto& r : v->gestureRecognizers()) {
            if (!r->isEnabled() || !r->acceptsTouch(t.start)) {
                continue;
            }
            if (auto swipe = std::dynamic_pointer_cast<SwipeGestureRecognizer>(r);
                swipe && (swipe->direction() & direction)) {
                t.swipe = swipe;
                t.claimed = true;
                break;
            }
            // Delivering Began is itself the question: a pan that answers false leaves the touch
            // free for the next candidate.
            if (auto pan = std::dynamic_pointer_cast<PanGestureRecognizer>(r);
                pan && pan->deliverPan(GestureState::Began, t.start, {})) {
                t.pan = pan;
                t.claimed = true;
                break;
            }
        }
        if (t.claimed) {
            break;
        }
        if (auto scroll = std::dynamic_pointer_cast<ScrollView>(v);
            scroll && scroll->isScrollEnabled() && scroll->claimsDrag(location - t.start)) {
            t.scroll = scroll;
            t.claimed = true;
        }
    }
    // If a handler has ended the touch, cancelTouches() saw it as unclaimed and already sent
    // touchesCancelled; the check keeps the view from getting it twice.
    bool stillCurrent = touch_ && touch_->sequence == t.sequence;
    if (t.claimed && stillCurrent) {
        view->touchesCancelled(touchAt(location, TouchPhase::Cancelled, t.lastTime));
    }
}

bool Window::endTouch(TrackedTouch& t, const ViewPtr& view, Point location, double timestamp) {
    if (t.pan) {
        t.pan->deliverPan(GestureState::Ended, location, t.pan->velocityInView(nullptr));
        return true;
    }
    if (auto scroll = t.scroll.lock()) {
        scroll->endDragging();
        return true;
    }
    if (t.swipe) {
        // Delivered at the start point, the one acceptsTouch() was asked about.
        return t.swipe->deliver(GestureState::Ended, t.start);
    }
    if (t.claimed) {
        return false; // whatever took the touch over has gone meanwhile
    }
    // moved stays set even when the finger returns to its start, so a touch that strayed never
    // becomes a tap or a long press.
    if (t.moved) {
        view->touchesEnded(touchAt(location, TouchPhase::Ended, timestamp));
        return false;
    }
    // Held still: a long press when a recogniser on the chain has waited long enough for it.
    double held = timestamp - t.startTime;
    for (ViewPtr v = view; v; v = v->superview()) {
        for (auto& r : v->gestureRecognizers()) {
            auto press = std::dynamic_pointer_cast<LongPressGestureRecognizer>(r);
            // The first recogniser that fits settles the touch: if it refuses Began, the answer is
            // false and no tap follows.
            if (press && held >= press->minimumPressDuration() && press->acceptsTouch(t.start)) {
                view->touchesCancelled(touchAt(location, TouchPhase::Cancelled, timestamp));
                bool began = press->deliver(GestureState::Began, t.start);
                if (began) {
                    press->deliver(GestureState::Ended, t.start);
                }
                return began;
            }
        }
    }
    // The tap is placed where the finger landed, so drifting within the slop does not change what
    // it hits.
    return deliverTap(view, touchAt(t.start, TouchPhase::Ended, timestamp));
}

bool Window::deliverTap(const ViewPtr& hit, const Touch& touch) {
    // Recognisers first, unless an enabled control under the finger comes before them.
    std::shared_ptr<GestureRecognizer> recognizer;
    for (ViewPtr v = hit; v && !recognizer; v = v->superview()) {
        // An enabled control ends the search before its own recognisers are looked at, so they are
        // passed over too.
        if (auto c = std::dynamic_pointer_cast<Control>(v); c && c->isEnabled()) {
            break;
        }
        for (auto& r : v->gestureRecognizers()) {
            auto tapRecognizer = std::dynamic_pointer_cast<TapGestureRecognizer>(r);
            if (tapRecognizer && tapRecognizer->numberOfTapsRequired() == 1 &&
                r->acceptsTouch(touch.locationInWindow)) {
                recognizer = r;
                break;
            }
        }
    }
    if (recognizer) {
        auto keep = recognizer;
        bool recognised = recognizer->deliver(GestureState::Ended, touch.locationInWindow);
        // A recogniser that does not cancel touches lets the tap go on to touchesEnded and
        // handleTap as well.
        if (recognised && recognizer->cancelsTouchesInView()) {
            hit->touchesCancelled(touch);
            return true;
        }
    }
    hit->touchesEnded(touch);
    for (ViewPtr v = hit; v; v = v->superview()) {
        if (v->handleTap(touch)) {
            return true;
        }
    }
    return recognizer != nullptr;
}

void Window::cancelTouches() {
    if (!touch_) {
        return;
    }
    TrackedTouch t = *touch_;
    // Cleared before any call out, so a handler that calls cancelTouches() again returns at once.
    touch_.reset();
    if (t.pan) {
        t.pan->deliverPan(GestureState::Cancelled, t.last, {});
    }
    if (auto scroll = t.scroll.lock()) {
        scroll->endDragging();
    }
    // A claimed touch had its touchesCancelled when it was taken over, so only an unclaimed one
    // gets it here.
    if (auto view = t.view.lock(); view && !t.claimed) {
        view->touchesCancelled(touchAt(t.last, TouchPhase::Cancelled, t.lastTime));
    }
}

} // namespace ui
