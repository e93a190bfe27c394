#pragma once
// ZZGradientView: a view filled with a two-stop linear gradient, the start colour at the start point and
// the end colour at the end point (points within the view); beyond the end point the end colour extends.
// Main thread only.
#include "platform/ui/View.h"

class ZZGradientView : public ui::View {
public:
    ZZGradientView(ui::Rect frame, ui::Color startColor, ui::Color endColor, ui::Point startPoint,
                   ui::Point endPoint);

    const ui::Color& startColor() const { return startColor_; }
    const ui::Color& endColor() const { return endColor_; }
    ui::Point startPoint() const { return startPoint_; }
    ui::Point endPoint() const { return endPoint_; }

    void draw(cairo_t* cr, const ui::Rect& rect) const override;
    // Draws the gradient clipped to `rect`; `extendEnd` carries the end colour past the end point,
    // `extendStart` the start colour before the start point.
    static void DrawGradientColor(cairo_t* cr, const ui::Rect& rect, ui::Point start, ui::Point end,
                                  bool extendStart, bool extendEnd, const ui::Color& startColor,
                                  const ui::Color& endColor);

private:
    ui::Color startColor_;
    ui::Color endColor_;
    ui::Point startPoint_;
    ui::Point endPoint_;
};
