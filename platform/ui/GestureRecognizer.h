#pragma once
// Gesture recognisers attached to views: tap, long press, swipe and pan. The window feeds them as it reads
// a touch sequence (see Window::sendEvent); a recogniser that recognises sends its actions to its targets
// and, when cancelsTouchesInView is on (the default), the touch goes no further.
//
// Ownership: the view holds its recognisers; a recogniser knows its view weakly; targets and the delegate
// are not retained. Main thread only.
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/TargetAction.h"

namespace ui {

class View;
class GestureRecognizer;

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };

class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
    // `location` is in the recogniser's view.
    virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, Point location) {
        (void)location;
        return true;
    }
    virtual bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&) {
        return false;
    }
};

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    GestureRecognizer() = default;
    virtual ~GestureRecognizer() = default;

    template <typename T, typename M> void addTarget(const std::shared_ptr<T>& target, M method) {
        targets_.push_back(TargetAction<GestureRecognizer>::bind(target, method));
    }
    void addHandler(std::function<void(GestureRecognizer&)> handler) {
        TargetAction<GestureRecognizer> ta;
        ta.action = std::move(handler);
        targets_.push_back(std::move(ta));
    }
    // Removes the actions of one target (nullptr: of every target and handler).
    void removeTarget(const void* target);

    std::shared_ptr<View> view() const { return view_.lock(); }
    void setView(std::weak_ptr<View> v) { view_ = std::move(v); }
    GestureState state() const { return state_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; }
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool v) { cancelsTouchesInView_ = v; }
    void setDelegate(std::weak_ptr<GestureRecognizerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }

    // Where the gesture is, in `view`'s coordinates (nullptr: the window's).
    Point locationInView(const View* view) const;
    int numberOfTouches() const { return state_ == GestureState::Possible ? 0 : 1; }

    // The window's entry points: moves the state and sends the actions. Answers whether the recogniser took
    // part (it was enabled and its delegate let it begin and receive the touch).
    bool deliver(GestureState state, Point locationInWindow);
    // Whether the delegate lets it receive a touch at that point.
    bool acceptsTouch(Point locationInWindow);

protected:
    void sendActions();

    std::weak_ptr<View> view_;
    std::vector<TargetAction<GestureRecognizer>> targets_;
    std::weak_ptr<GestureRecognizerDelegate> delegate_;
    GestureState state_ = GestureState::Possible;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    Point location_;
};

class TapGestureRecognizer : public GestureRecognizer {
public:
    int numberOfTapsRequired() const { return taps_; }
    void setNumberOfTapsRequired(int n) { taps_ = n; }
    int numberOfTouchesRequired() const { return touches_; }
    void setNumberOfTouchesRequired(int n) { touches_ = n; }

private:
    int taps_ = 1;
    int touches_ = 1;
};

class LongPressGestureRecognizer : public GestureRecognizer {
public:
    double minimumPressDuration() const { return minimumPressDuration_; }
    void setMinimumPressDuration(double d) { minimumPressDuration_ = d; }

private:
    double minimumPressDuration_ = 0.5;
};

enum SwipeDirection : unsigned { SwipeRight = 1, SwipeLeft = 2, SwipeUp = 4, SwipeDown = 8 };

class SwipeGestureRecognizer : public GestureRecognizer {
public:
    unsigned direction() const { return direction_; }
    void setDirection(unsigned d) { direction_ = d; }

private:
    unsigned direction_ = SwipeRight;
};

class PanGestureRecognizer : public GestureRecognizer {
public:
    // Movement since the gesture began (or since the last setTranslation), in `view`'s coordinates.
    Point translationInView(const View* view) const;
    void setTranslation(Point translation, const View* view);
    Point velocityInView(const View*) const { return velocity_; }
    // The window's entry point: the finger moved to `locationInWindow` with a velocity in points per second.
    bool deliverPan(GestureState state, Point locationInWindow, Point velocity);

private:
    Point start_;
    Point velocity_;
};

} // namespace ui
