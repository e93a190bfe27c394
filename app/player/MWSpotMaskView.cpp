/*
 * Builds the veil from two full-size layers and paints the dots as one cairo path, filled in a
 * single call.
 */
#include "app/player/MWSpotMaskView.h"

#include <cairo.h>

MWSpotView::MWSpotView(const ui::Rect& frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::clear());
}

void MWSpotView::drawSpot(cairo_t* cr, ui::Point origin) {
    cairo_rectangle(cr, origin.x, origin.y, 0.5, 0.5);
}

void MWSpotView::draw(cairo_t* cr, const ui::Rect& rect) const {
    // The grid always starts at the view's origin; only the size of the rectangle counts.
    const double w = rect.width();
    const double hgt = rect.height();
    cairo_save(cr);
    // cairo_save does not cover the current path, so leftovers from earlier drawing would be
    // filled too.
    cairo_new_path(cr);
    // The bound is a double, so an odd width still gets its last column: width 5 draws at x = 0, 2
    // and 4.
    for (int i = 0; i < w / 2; ++i) {
        for (int j = 0; j < hgt / 2; ++j) {
            drawSpot(cr, ui::Point{2.0 * i, 2.0 * j});
        }
    }
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_fill(cr);
    cairo_restore(cr);
}

MWSpotMaskView::MWSpotMaskView(const ui::Rect& frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::clear());
    const ui::Rect all(0, 0, frame.width(), frame.height());
    darkView_ = ui::make<ui::View>(all);
    darkView_->setBackgroundColor(ui::Color::black());
    darkView_->setAlpha(0.65);
    spotView_ = ui::make<MWSpotView>(all);
    spotView_->setAlpha(0.3);
    addSubview(darkView_);
    addSubview(spotView_);
}
