/*
 * Turns a view's border properties into an MWBorderShape and strokes it with cairo over the
 * picture. Each setter stores its value and calls drawDashedBorder, which rebuilds the whole
 * shape, so draw only strokes what is already prepared. A resize takes the same path, because the
 * shape holds its own copy of the size.
 */
#include "app/foundation/LBorderView.h"

#include <cairo.h>

#include <cmath>

void MWBorderShape::addPath(cairo_t* cr) const {
    const double w = frame.width(), h = frame.height(), r = cornerRadius;
    cairo_new_path(cr);
    cairo_move_to(cr, 0, h - r);
    cairo_line_to(cr, 0, r);
    // cairo_arc runs towards larger angles, which is clockwise on screen while y points down. The
    // four quarter turns go from M_PI round to M_PI again, so the last one ends at the starting
    // point (0, h - r).
    cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
    cairo_line_to(cr, w - r, 0);
    cairo_arc(cr, w - r, r, r, -M_PI / 2, 0);
    cairo_line_to(cr, w, h - r);
    cairo_arc(cr, w - r, h - r, r, 0, M_PI / 2);
    cairo_line_to(cr, r, h);
    cairo_arc(cr, r, h - r, r, M_PI / 2, M_PI);
}

void MWBorderShape::stroke(cairo_t* cr) const {
    if (lineWidth <= 0 || strokeColor.alpha() <= 0) {
        return;
    }
    cairo_save(cr);
    addPath(cr);
    cairo_set_line_width(cr, lineWidth);
    cairo_set_line_cap(cr, roundCaps ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    // Cairo puts the context into an error state when all dash lengths are 0, so a {0, 0} pattern
    // is not passed on.
    if (dashPattern.size() == 2 && dashPattern[0] + dashPattern[1] > 0) {
        cairo_set_dash(cr, dashPattern.data(), 2, 0);
    }
    cairo_set_source_rgba(cr, strokeColor.red(), strokeColor.green(), strokeColor.blue(),
                          strokeColor.alpha());
    cairo_stroke(cr);
    cairo_restore(cr);
}

MWBorderShape MWMakeBorderShape(const ui::Rect& bounds, int borderType, double cornerRadius,
                                double borderWidth, unsigned dash, unsigned space,
                                const std::optional<ui::Color>& color) {
    MWBorderShape shape;
    // The bounds' origin is dropped, since addPath draws from (0, 0) and uses only the width and
    // height.
    shape.frame = ui::Rect(0, 0, bounds.width(), bounds.height());
    shape.cornerRadius = cornerRadius;
    shape.lineWidth = borderWidth;
    shape.strokeColor = color.value_or(ui::Color::black());
    // Type 0 is dashed: dash 4 and space 2 give {4, 2}. Other types leave the pattern empty.
    if (borderType == 0) {
        shape.dashPattern = {static_cast<double>(dash), static_cast<double>(space)};
    }
    return shape;
}

LBorderView::LBorderView(ui::Rect frame) : ui::ImageView(frame) {
    drawDashedBorder();
}

void LBorderView::drawDashedBorder() {
    shape_ = MWMakeBorderShape(bounds(), borderType_, cornerRadius_, borderWidth_, dashPattern_,
                               spacePattern_, borderColor_);
    layer().setCornerRadius(cornerRadius_);
}

void LBorderView::setBorderType(int type) {
    borderType_ = type;
    drawDashedBorder();
}

void LBorderView::setCornerRadius(double r) {
    cornerRadius_ = r;
    drawDashedBorder();
}

void LBorderView::setBorderWidth(double w) {
    borderWidth_ = w;
    drawDashedBorder();
}

void LBorderView::setDashPattern(unsigned d) {
    dashPattern_ = d;
    drawDashedBorder();
}

void LBorderView::setSpacePattern(unsigned s) {
    spacePattern_ = s;
    drawDashedBorder();
}

void LBorderView::setBorderColor(std::optional<ui::Color> c) {
    borderColor_ = std::move(c);
    drawDashedBorder();
}

void LBorderView::boundsSizeDidChange(ui::Size oldSize) {
    ui::ImageView::boundsSizeDidChange(oldSize);
    drawDashedBorder();
}

void LBorderView::draw(cairo_t* cr, const ui::Rect& rect) const {
    // The picture goes first so that the border lies on top of it.
    ui::ImageView::draw(cr, rect);
    shape_.stroke(cr);
}
