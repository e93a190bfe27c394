// What a view does with touches: hit testing, the responder chain, the first responder and its gesture
// recognisers.
#include <algorithm>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {

// Null stands for the root, whose coordinates locationInWindow is in, so the point is carried from
// there down to view.
Point Touch::locationIn(const View& view) const {
    return view.convertPointFrom(locationInWindow, nullptr);
}

bool View::pointInside(Point p) const {
    return bounds_.contains(p);
}

ViewPtr View::hitTest(Point p) {
    if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01) {
        return nullptr;
    }
    // With the base pointInside, a point outside the bounds ends the search even where a subview
    // sticks out past them, clipped or not.
    if (!pointInside(p)) {
        return nullptr;
    }
    // The last subview lies in front, so the list is tried backwards and the first hit wins.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        ViewPtr sub = *it;
        if (auto hit = sub->hitTest(sub->convertPointFromSuperview(p))) {
            return hit;
        }
    }
    return shared_from_this();
}

bool View::handleTap(const Touch&) {
    return false;
}

void View::touchesBegan(const Touch& touch) {
    if (auto s = superview()) {
        s->touchesBegan(touch);
    }
}

void View::touchesMoved(const Touch& touch) {
    if (auto s = superview()) {
        s->touchesMoved(touch);
    }
}

void View::touchesEnded(const Touch& touch) {
    if (auto s = superview()) {
        s->touchesEnded(touch);
    }
}

void View::touchesCancelled(const Touch& touch) {
    if (auto s = superview()) {
        s->touchesCancelled(touch);
    }
}

bool View::becomeFirstResponder() {
    auto w = window();
    if (!canBecomeFirstResponder() || !w) {
        return false;
    }
    // Without this early answer a view that is already first responder would be asked to resign
    // and then be set again.
    if (w->firstResponder().get() == this) {
        return true;
    }
    // The current responder may refuse, and then the window's record stays as it was.
    if (auto current = w->firstResponder()) {
        if (!current->resignFirstResponder()) {
            return false;
        }
    }
    w->setFirstResponder(shared_from_this());
    return true;
}

bool View::resignFirstResponder() {
    auto w = window();
    if (w && w->firstResponder().get() == this) {
        w->setFirstResponder(nullptr);
    }
    return true;
}

bool View::isFirstResponder() const {
    auto w = window();
    return w && w->firstResponder().get() == this;
}

// Also answers true when there was nothing to resign: no window, no first responder, or one
// outside this subtree. With force, a refusal is overruled by clearing the window's record
// directly.
bool View::endEditing(bool force) {
    auto w = window();
    if (!w) {
        return true;
    }
    auto current = w->firstResponder();
    if (!current || !current->isDescendantOf(*this)) {
        return true;
    }
    bool resigned = current->resignFirstResponder();
    if (!resigned && force) {
        w->setFirstResponder(nullptr);
        return true;
    }
    return resigned;
}

const std::vector<std::shared_ptr<GestureRecognizer>>& View::gestureRecognizers() const {
    static const std::vector<std::shared_ptr<GestureRecognizer>> none;
    return extras_ ? extras_->recognizers : none;
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    const auto& known = gestureRecognizers();
    if (!recognizer || std::find(known.begin(), known.end(), recognizer) != known.end()) {
        return;
    }
    // A recogniser belongs to one view at a time. The old view lets go first, since removal clears
    // the recogniser's view link and would wipe the new one if it came later.
    if (auto old = recognizer->view()) {
        old->removeGestureRecognizer(recognizer);
    }
    extras().recognizers.push_back(recognizer);
    recognizer->setView(weak_from_this());
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    if (!extras_) {
        return;
    }
    auto& recognizers = extras_->recognizers;
    auto it = std::find(recognizers.begin(), recognizers.end(), recognizer);
    // The link is cleared before the erase, which invalidates the iterator and may drop the last
    // reference.
    if (it != recognizers.end()) {
        (*it)->setView({});
        recognizers.erase(it);
    }
}

} // namespace ui
