/*
 * Moves a recogniser through its states as touches are delivered, asks the delegate for
 * permission, and runs the target actions synchronously. Positions are kept in window coordinates
 * and converted when a view asks. A pan records its start and velocity before handing over to the
 * common delivery.
 */
#include "platform/ui/GestureRecognizer.h"

#include <algorithm>

#include "platform/core/ThreadChecker.h"
#include "platform/ui/View.h"

namespace ui {

void GestureRecognizer::removeTarget(const void* target) {
    targets_.erase(std::remove_if(targets_.begin(), targets_.end(),
                                  [target](const auto& t) { return !target || t.targetKey == target; }),
                   targets_.end());
}

Point GestureRecognizer::locationInView(const View* view) const {
    if (!view) {
        return location_;
    }
    return view->convertPointFrom(location_, nullptr);
}

bool GestureRecognizer::acceptsTouch(Point locationInWindow) {
    auto v = view();
    if (!enabled_ || !v) {
        return false;
    }
    if (auto d = delegate()) {
        return d->gestureRecognizerShouldReceiveTouch(*this, v->convertPointFrom(locationInWindow, nullptr));
    }
    return true;
}

bool GestureRecognizer::deliver(GestureState state, Point locationInWindow) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!enabled_ || !view()) {
        return false;
    }
    // Stored before the delegate and actions run, so both can query the new position.
    location_ = locationInWindow;
    // Ended straight from Possible is a gesture without a Began, so permission is asked here; one
    // that has begun is not asked again when it ends.
    if (state == GestureState::Began || (state == GestureState::Ended && state_ == GestureState::Possible)) {
        if (auto d = delegate(); d && !d->gestureRecognizerShouldBegin(*this)) {
            state_ = GestureState::Possible;
            return false;
        }
    }
    state_ = state;
    sendActions();
    // Reset only after the actions, which thus still see the final state; the next sequence starts
    // from Possible.
    if (state == GestureState::Ended || state == GestureState::Cancelled || state == GestureState::Failed) {
        state_ = GestureState::Possible;
    }
    return true;
}

void GestureRecognizer::sendActions() {
    auto self = shared_from_this(); // an action may remove the recogniser from its view
    // Iterates over a copy, since an action may add or remove targets; a target removed midway is
    // still called this round.
    auto targets = targets_;
    for (const auto& t : targets) {
        t.invoke(*this);
    }
}

Point PanGestureRecognizer::translationInView(const View*) const {
    return location_ - start_;
}

void PanGestureRecognizer::setTranslation(Point translation, const View*) {
    // Shifts the start so the translation reads as given: zeroing at x 50 makes a later move to 60
    // read 10.
    start_ = location_ - translation;
}

bool PanGestureRecognizer::deliverPan(GestureState state, Point locationInWindow, Point velocity) {
    // Set before deliver runs the actions, so the first one sees zero translation.
    if (state == GestureState::Began) {
        start_ = locationInWindow;
    }
    velocity_ = velocity;
    return deliver(state, locationInWindow);
}

} // namespace ui
