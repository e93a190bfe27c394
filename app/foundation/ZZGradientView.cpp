#include "app/foundation/ZZGradientView.h"

#include <cairo.h>

#include <cmath>

ZZGradientView::ZZGradientView(ui::Rect frame, ui::Color startColor, ui::Color endColor, ui::Point startPoint,
                               ui::Point endPoint)
    : ui::View(frame), startColor_(startColor), endColor_(endColor), startPoint_(startPoint),
      endPoint_(endPoint) {}

void ZZGradientView::draw(cairo_t* cr, const ui::Rect& rect) const {
    (void)rect;
    cairo_save(cr);
    DrawGradientColor(cr, ui::Rect(0, 0, bounds().width(), bounds().height()), startPoint_, endPoint_, false,
                      true, startColor_, endColor_);
    cairo_restore(cr);
}

void ZZGradientView::DrawGradientColor(cairo_t* cr, const ui::Rect& rect, ui::Point start, ui::Point end,
                                       bool extendStart, bool extendEnd, const ui::Color& startColor,
                                       const ui::Color& endColor) {
    cairo_save(cr);
    cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_clip(cr);
    cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    cairo_pattern_add_color_stop_rgba(pattern, 0, startColor.red(), startColor.green(), startColor.blue(),
                                      startColor.alpha());
    cairo_pattern_add_color_stop_rgba(pattern, 1, endColor.red(), endColor.green(), endColor.blue(),
                                      endColor.alpha());
    // Cairo extends both ends or neither: an end that must not extend is cut off by the clip instead.
    cairo_pattern_set_extend(pattern, (extendStart || extendEnd) ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    if (extendStart != extendEnd) {
        // Keep only the side of the start line (or of the end line) that the missing extension leaves.
        const double len = std::hypot(end.x - start.x, end.y - start.y);
        if (len > 0) {
            // Unit vectors along the gradient and across it; the polygon stays within Cairo's fixed-point
            // range (about 8 million units).
            const double ux = (end.x - start.x) / len, uy = (end.y - start.y) / len;
            const double nx = -uy, ny = ux, big = 1e5;
            const ui::Point from = extendEnd ? start : end;
            const double sign = extendEnd ? 1 : -1;
            cairo_move_to(cr, from.x + nx * big, from.y + ny * big);
            cairo_line_to(cr, from.x - nx * big, from.y - ny * big);
            cairo_line_to(cr, from.x - nx * big + sign * ux * big, from.y - ny * big + sign * uy * big);
            cairo_line_to(cr, from.x + nx * big + sign * ux * big, from.y + ny * big + sign * uy * big);
        }
        cairo_close_path(cr);
        cairo_clip(cr);
    }
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
    cairo_pattern_destroy(pattern);
    cairo_restore(cr);
}
