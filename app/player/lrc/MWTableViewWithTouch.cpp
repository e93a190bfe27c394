#include "app/player/lrc/MWTableViewWithTouch.h"

#include <cmath>

#include "platform/core/ThreadChecker.h"

// The window gives a moving touch to the table only when claimsDrag() agrees, so the table keeps vertical
// drags and the views behind it get the rest; the touch steps that reach the table go on to its superview
// (the next responder) except while a vertical touch is under way.

bool MWTableViewWithTouch::claimsDrag(ui::Point translation) const {
    const double dx = std::fabs(translation.x);
    const double dy = std::fabs(translation.y);
    return dx == 0 || dy / dx > 1;
}

void MWTableViewWithTouch::touchesBegan(const ui::Touch& touch) {
    STORYAPP_DCHECK_MAIN_THREAD();
    bIsHorizontalTouch_ = false;
    bIsFirstTouchMove_ = true;
    beganPoint_ = touch.locationIn(*this);
    ui::TableView::touchesBegan(touch);
}

void MWTableViewWithTouch::touchesMoved(const ui::Touch& touch) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (bIsFirstTouchMove_) {
        bIsFirstTouchMove_ = false;
        const ui::Point p = touch.locationIn(*this);
        bIsHorizontalTouch_ = claimsDrag(ui::Point{p.x - beganPoint_.x, p.y - beganPoint_.y});
    }
    if (!bIsHorizontalTouch_) ui::TableView::touchesMoved(touch);
}

void MWTableViewWithTouch::touchesEnded(const ui::Touch& touch) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!bIsHorizontalTouch_) ui::TableView::touchesEnded(touch);
}

void MWTableViewWithTouch::touchesCancelled(const ui::Touch& touch) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!bIsHorizontalTouch_) ui::TableView::touchesCancelled(touch);
}
