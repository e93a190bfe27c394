/*
 * Fills the view's whole bounds with a vertical gradient, from transparent at the top to
 * half-opaque black at the bottom.
 */
#include "app/player/lrc/MWGradientView.h"

#include <cairo.h>

void MWGradientView::draw(cairo_t* cr, const ui::Rect& rect) const {
    (void)rect;
    const ui::Rect b = bounds();
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, b.origin.y, 0, b.origin.y + b.size.height);
    cairo_pattern_add_color_stop_rgba(gradient, 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(gradient, 1, 0, 0, 0, 0.5);
    cairo_rectangle(cr, b.origin.x, b.origin.y, b.size.width, b.size.height);
    cairo_set_source(cr, gradient);
    cairo_fill(cr);
    // The context holds its own reference to the source, so this releases only ours.
    cairo_pattern_destroy(gradient);
}
