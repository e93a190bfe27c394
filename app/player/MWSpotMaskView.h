#pragma once
// MWSpotMaskView: the dark dotted veil over the playing screen's background picture: a black layer at
// alpha 0.65 and over it an MWSpotView (a screen door of tiny black dots) at alpha 0.3.
// Thread contract: main thread only.
#include <memory>

#include "platform/ui/View.h"

// One black 0.5 x 0.5 square every 2 points, starting at the view's origin whatever part is redrawn.
class MWSpotView : public ui::View {
public:
    explicit MWSpotView(const ui::Rect& frame = {});
    void draw(cairo_t* cr, const ui::Rect& rect) const override;
    // Adds the square at `origin` to the current path (draw() fills them all at once).
    static void drawSpot(cairo_t* cr, ui::Point origin);
};

class MWSpotMaskView : public ui::View {
public:
    explicit MWSpotMaskView(const ui::Rect& frame = {});
    const ui::ViewPtr& darkView() const { return darkView_; }
    const std::shared_ptr<MWSpotView>& spotView() const { return spotView_; }

private:
    ui::ViewPtr darkView_;
    std::shared_ptr<MWSpotView> spotView_;
};
