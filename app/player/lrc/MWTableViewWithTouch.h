#pragma once
// MWTableViewWithTouch: a table that keeps vertical drags for its own scrolling and passes taps and
// sideways drags on to its next responder (the views behind it). Whether a touch is vertical is decided on
// its first move: mostly vertical (dy / dx > 1, or no sideways movement at all) keeps the rest of the touch
// in the table.
//
// Thread contract: main thread only.
#include "platform/ui/TableView.h"

class MWTableViewWithTouch : public ui::TableView {
public:
    explicit MWTableViewWithTouch(const ui::Rect& frame = {}) : ui::TableView(frame) {}

    void touchesBegan(const ui::Touch& touch) override;
    void touchesMoved(const ui::Touch& touch) override;
    void touchesEnded(const ui::Touch& touch) override;
    void touchesCancelled(const ui::Touch& touch) override;

    // A drag that is mostly vertical (or has no sideways part) scrolls the list; others go on behind it.
    bool claimsDrag(ui::Point translation) const override;

    bool bIsHorizontalTouch() const { return bIsHorizontalTouch_; }

private:
    bool bIsFirstTouchMove_ = false;
    // Set when the first move of the touch was mostly vertical: the touch then stays in the table.
    bool bIsHorizontalTouch_ = false;
    ui::Point beganPoint_;
};
