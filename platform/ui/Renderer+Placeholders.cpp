// Placeholders of missing pictures: in debug and test builds a grey crossed box labelled with the picture's
// name, in release builds a neutral picture with no text.
#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"

namespace ui {

namespace {

#ifdef NDEBUG
std::atomic<bool> labelledPlaceholders{false};
#else
std::atomic<bool> labelledPlaceholders{true};
#endif

// What a release build shows for a missing picture: a soft tile with a small picture sign when there is
// room for one; no name, no cross.
void drawNeutralPlaceholder(cairo_t* cr, const Rect& r) {
    cairo_save(cr);
    Renderer::addRoundedRectPath(cr, r, std::min(4.0, std::min(r.width(), r.height()) / 4));
    cairo_set_source_rgba(cr, 0.93, 0.92, 0.90, 1);
    cairo_fill(cr);
    const double s = std::min(r.width(), r.height());
    if (s >= 16) {
        const double w = s * 0.5, h = s * 0.36, x = r.midX() - w / 2, y = r.midY() - h / 2;
        cairo_set_source_rgba(cr, 0.78, 0.76, 0.72, 1);
        cairo_set_line_width(cr, std::max(1.0, s * 0.03));
        Renderer::addRoundedRectPath(cr, Rect(x, y, w, h), s * 0.04);
        cairo_stroke(cr);
        cairo_move_to(cr, x + w * 0.1, y + h * 0.85);
        cairo_line_to(cr, x + w * 0.4, y + h * 0.4);
        cairo_line_to(cr, x + w * 0.6, y + h * 0.65);
        cairo_line_to(cr, x + w * 0.72, y + h * 0.5);
        cairo_line_to(cr, x + w * 0.9, y + h * 0.85);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

} // namespace

bool Renderer::labelsMissingPictures() {
    return labelledPlaceholders.load(std::memory_order_relaxed);
}

void Renderer::setLabelsMissingPictures(bool labels) {
    labelledPlaceholders.store(labels, std::memory_order_relaxed);
}

void Renderer::drawPlaceholder(cairo_t* cr, const Rect& r, const std::string& name) {
    if (r.width() <= 0 || r.height() <= 0) {
        return;
    }
    RenderRecorder* recorder = RenderRecorder::current();
    if (recorder) {
        recorder->willDrawPlaceholder(cr, r, name);
    }
    if (!labelsMissingPictures()) {
        drawNeutralPlaceholder(cr, r);
        return;
    }
    // Its label is part of the placeholder, not a text of the screen.
    RenderRecorder::QuietScope quiet;
    cairo_save(cr);
    cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
    cairo_set_source_rgba(cr, 0.85, 0.85, 0.85, 1);
    cairo_fill_preserve(cr);
    cairo_clip(cr);
    cairo_set_source_rgba(cr, 0.55, 0.55, 0.55, 1);
    cairo_set_line_width(cr, 0.5);
    cairo_move_to(cr, r.x(), r.y());
    cairo_line_to(cr, r.maxX(), r.maxY());
    cairo_move_to(cr, r.maxX(), r.y());
    cairo_line_to(cr, r.x(), r.maxY());
    cairo_stroke(cr);
    cairo_rectangle(cr, r.x() + 0.25, r.y() + 0.25, r.width() - 0.5, r.height() - 0.5);
    cairo_stroke(cr);
    double size = std::clamp(r.height() / 3, 5.0, 10.0);
    drawText(cr, name, Font::system(size), Color::rgb(60, 60, 60), r, TextAlignment::Center, 0,
             LineBreakMode::CharWrap);
    cairo_restore(cr);
}

} // namespace ui
