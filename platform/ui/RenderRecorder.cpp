// The recorder: what the renderer draws on this thread, noted for the screen audit (the texts with where
// their glyphs went and what lay under them, the placeholders of missing pictures), or the texts left out.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Renderer+Internals.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TextLayoutCache.h"

namespace ui {

namespace {
// Recorders on a thread form a stack: construction makes a recorder the current one and keeps the
// previous in outer_, and destruction puts that one back, so they must end in reverse order of
// creation. Text and placeholders announced to a recorder become entries tagged with view_, which
// ContentScope sets for its lifetime. QuietScope raises a counter that stops the noting while it
// is above zero. Both scopes act on the recorder current when they began, which must outlive them.
thread_local RenderRecorder* rendererCurrentRecorder = nullptr;
} // namespace

RenderRecorder::RenderRecorder(Mode mode) : mode_(mode), outer_(rendererCurrentRecorder) {
    rendererCurrentRecorder = this;
}

RenderRecorder::~RenderRecorder() {
    rendererCurrentRecorder = outer_;
}

RenderRecorder* RenderRecorder::current() {
    return rendererCurrentRecorder;
}

// Returns false only when text is being suppressed outside a quiet scope. The quiet check comes
// first, so text in a quiet scope gets true even in SuppressText mode.
bool RenderRecorder::willDrawText(cairo_t* cr, const std::string& text, const Font& font, const Color& color,
                                  const Rect& rect, TextAlignment alignment, int numberOfLines,
                                  LineBreakMode mode, bool centreVertically) {
    if (quiet_ > 0) {
        return true;
    }
    if (mode_ == Mode::SuppressText) {
        return false;
    }
    DrawnText drawn;
    drawn.view = view_;
    drawn.text = text;
    drawn.font = font;
    drawn.color = color;
    drawn.numberOfLines = numberOfLines;
    drawn.box = deviceRectOf(cr, rect);
    drawn.clip = deviceClipOf(cr);
    // The same layout the drawing then uses (kept by the cache), placed as drawText places it.
    double height = 0;
    PangoLayout* layout = TextLayoutCache::drawingLayout(
        cr, TextSpec{text, font, rect.width(), numberOfLines, mode, alignment}, height);
    const double x = rect.x();
    // A layout 20 high in a rectangle 30 high starts 5 lower; one taller than the rectangle starts
    // above its top edge.
    const double y = rect.y() + (centreVertically ? (rect.height() - height) / 2 : 0);
    // Pango measures from the layout's origin in units of 1/PANGO_SCALE, so extents are divided
    // down and shifted to the text's origin before the conversion to device space.
    auto placed = [&](const PangoRectangle& r) {
        return deviceRectOf(cr, Rect(x + static_cast<double>(r.x) / PANGO_SCALE,
                                     y + static_cast<double>(r.y) / PANGO_SCALE,
                                     static_cast<double>(r.width) / PANGO_SCALE,
                                     static_cast<double>(r.height) / PANGO_SCALE));
    };
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout, &ink, &logical);
    drawn.ink = placed(ink);
    drawn.logicalSize = {static_cast<double>(logical.width) / PANGO_SCALE,
                         static_cast<double>(logical.height) / PANGO_SCALE};
    PangoLayoutIter* lines = pango_layout_get_iter(layout);
    do {
        PangoRectangle lineInk;
        pango_layout_iter_get_line_extents(lines, &lineInk, nullptr);
        // Lines without ink, such as blank ones, are skipped, so lineInk can hold fewer entries
        // than lineCount.
        if (lineInk.width > 0 && lineInk.height > 0) {
            drawn.lineInk.push_back(placed(lineInk));
        }
    } while (pango_layout_iter_next_line(lines));
    pango_layout_iter_free(lines);
    drawn.lineCount = pango_layout_get_line_count(layout);
    drawn.ellipsized = pango_layout_is_ellipsized(layout) != 0;
    g_object_unref(layout);
    // Has to run before the move below empties drawn, and needs its ink, box and clip already
    // filled in.
    sampleUnderneath(cr, drawn);
    texts_.push_back(std::move(drawn));
    return true;
}

void RenderRecorder::sampleUnderneath(cairo_t* cr, DrawnText& drawn) {
    cairo_surface_t* target = cairo_get_group_target(cr);
    // Inside a pushed group, or on a target that isn't ARGB32 image memory, underneath keeps no
    // samples.
    if (target != cairo_get_target(cr) || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32) {
        return;
    }
    const Rect shown = drawn.ink.intersection(drawn.box).intersection(drawn.clip);
    if (shown.isEmpty()) {
        return;
    }
    double dx = 0, dy = 0;
    cairo_surface_get_device_offset(target, &dx, &dy);
    const int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
    // The result may equal size, which serves as an exclusive end.
    auto pixel = [](double v, int size) {
        return static_cast<int>(std::clamp(std::floor(v), 0.0, double(size)));
    };
    DrawnText::Samples& s = drawn.underneath;
    s.x0 = pixel(shown.minX() + dx, width);
    s.y0 = pixel(shown.minY() + dy, height);
    // Division rounds up so a partial last step still gets a sample: from 10 to 21 with a step of
    // 4 gives 3 columns, at 10, 14 and 18. The last one stays below the end, so reads remain
    // inside the surface.
    s.columns = (pixel(std::ceil(shown.maxX() + dx), width) - s.x0 + s.step - 1) / s.step;
    s.rows = (pixel(std::ceil(shown.maxY() + dy), height) - s.y0 + s.step - 1) / s.step;
    // Pending drawing must reach the memory before it is read directly.
    cairo_surface_flush(target);
    const unsigned char* data = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    s.pixels.reserve(static_cast<size_t>(s.columns) * static_cast<size_t>(s.rows));
    for (int r = 0; r < s.rows; ++r) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(s.y0 + r * s.step) * stride);
        for (int c = 0; c < s.columns; ++c) {
            s.pixels.push_back(row[s.x0 + c * s.step]);
        }
    }
    // Takes the surface's offset off again, so the stored origin is in the same device space as
    // the ink and clip.
    s.x0 -= static_cast<int>(dx);
    s.y0 -= static_cast<int>(dy);
}

void RenderRecorder::willDrawPlaceholder(cairo_t* cr, const Rect& rect, const std::string& name) {
    if (quiet_ > 0 || mode_ != Mode::Record) {
        return;
    }
    placeholders_.push_back(DrawnPlaceholder{view_, name, deviceRectOf(cr, rect), deviceClipOf(cr)});
}

RenderRecorder::ContentScope::ContentScope(View& view) : recorder_(rendererCurrentRecorder) {
    if (recorder_) {
        outer_ = recorder_->view_;
        recorder_->view_ = &view;
    }
}

RenderRecorder::ContentScope::~ContentScope() {
    if (recorder_) {
        recorder_->view_ = outer_;
    }
}

// A count rather than a flag, so an inner scope's end doesn't resume recording while an outer one
// lasts.
RenderRecorder::QuietScope::QuietScope() : recorder_(rendererCurrentRecorder) {
    if (recorder_) {
        ++recorder_->quiet_;
    }
}

RenderRecorder::QuietScope::~QuietScope() {
    if (recorder_) {
        --recorder_->quiet_;
    }
}

} // namespace ui
