#pragma once
// MWTouchView: a view that hands every touch step (began, moved, ended, cancelled) on to its next responder
// unchanged, so a view laid over others does not keep their touches to itself. Main thread only.
#include "platform/ui/View.h"

class MWTouchView : public ui::View {
public:
    using ui::View::View;

    // The next responder of a view is its superview; the steps go there as they came.
    void touchesBegan(const ui::Touch& touch) override { passOn(&ui::View::touchesBegan, touch); }
    void touchesMoved(const ui::Touch& touch) override { passOn(&ui::View::touchesMoved, touch); }
    void touchesEnded(const ui::Touch& touch) override { passOn(&ui::View::touchesEnded, touch); }
    void touchesCancelled(const ui::Touch& touch) override { passOn(&ui::View::touchesCancelled, touch); }

private:
    void passOn(void (ui::View::*step)(const ui::Touch&), const ui::Touch& touch) {
        if (auto next = superview()) {
            ((*next).*step)(touch);
        }
    }
};
