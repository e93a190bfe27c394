#include "app/companion/screens/MWSceneProgress.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Image.h"

MWSceneProgress::MWSceneProgress(const ui::Rect& frame) : ui::ProgressView(frame) {}

void MWSceneProgress::didAddSubview(ui::View& subview) {
    subview.setHidden(true);
}

double MWSceneProgress::fillWidth(double width) const {
    const double p = std::isfinite(progress()) ? std::clamp(static_cast<double>(progress()), 0.0, 1.0) : 0.0;
    return std::floor(p * std::floor(width));
}

void MWSceneProgress::draw(cairo_t* cr, const ui::Rect& rect) const {
    if (auto track = ui::Image::named("skin_progress_bar_bg.png")) {
        track->stretchable(10, 3)->drawInRect(cr, rect);
    }
    const double w = fillWidth(rect.width());
    if (w <= 0) return;
    if (auto fill = ui::Image::named("skin_progress_bar_fill.png")) {
        fill->stretchable(10, 3)->drawInRect(cr, ui::Rect(rect.x(), rect.y(), w, rect.height()));
    }
}
