#pragma once
// MWSceneProgress: the download bar of a scene row. Only its own drawing shows (any subview added to it is
// hidden at once): the track picture stretched over the whole rectangle, then the fill picture from the
// left edge, floor(progress × whole width) points wide.
//
// Thread contract: main thread only.
#include "platform/ui/SimpleControls.h"

class MWSceneProgress : public ui::ProgressView {
public:
    explicit MWSceneProgress(const ui::Rect& frame);

    void didAddSubview(ui::View& subview) override;
    void draw(cairo_t* cr, const ui::Rect& rect) const override;
    // The fill's width for the current progress in a rectangle of that width.
    double fillWidth(double width) const;
};
