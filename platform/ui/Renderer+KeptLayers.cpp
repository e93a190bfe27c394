// Kept layers: views that keep a layer (View::keepsLayer) drawn into a picture of their own and composed
// from it on later frames until a mark.
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/ImageView.h"
#include "platform/ui/Renderer+Internals.h"
#include "platform/ui/Renderer.h"

namespace ui {

// Kept layers: a view that keeps a layer (View::keepsLayer) is drawn into a picture of its own at the first
// frame that finds it unchanged since the frame before, and composed from it on later frames until a mark
// in its subtree (View::setNeedsDisplay). Composing gives the very pixels that drawing would, or the
// renderer draws instead: a layer is kept only when its pixels are each fully opaque or fully clear, it
// lands on whole device pixels without a transform, alpha, mask or shadow, the clip around it follows whole
// device pixels, and nothing in its subtree animates or is of a class whose drawing could change without a
// mark.
namespace kept_layers {

// The view whose layer is being drawn (drawn normally, not from its layer).
thread_local View* drawing = nullptr;
// STORYAPP_KEPT_LAYERS=0 in the environment draws every view of every frame (to compare pictures).
thread_local bool enabled = [] {
    const char* value = std::getenv("STORYAPP_KEPT_LAYERS");
    return !(value && std::string(value) == "0");
}();
thread_local Renderer::KeptLayerCounts keptCounts;
// Layers composed by copying their opaque runs where that gives the same pixels (off: always painted
// through Cairo, to compare pictures).
thread_local bool composesDirectly = true;

// Whether the clip of `cr` leaves the whole of `device` (device pixels) showing: drawing that the clip cuts
// through is drawn as usual (text drawn through a cut may take another path than text drawn whole).
bool wholeInsideClip(cairo_t* cr, const Rect& device) {
    const Rect clip = deviceClipOf(cr);
    return clip.minX() <= device.minX() && clip.minY() <= device.minY() && clip.maxX() >= device.maxX() &&
           clip.maxY() >= device.maxY();
}

// The clip of `cr` follows whole device pixels (or there is none).
bool pixelAlignedClip(cairo_t* cr) {
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    bool aligned = list->status == CAIRO_STATUS_SUCCESS;
    for (int i = 0; aligned && i < list->num_rectangles; ++i) {
        const cairo_rectangle_t& r = list->rectangles[i];
        Rect d = deviceRectOf(cr, Rect(r.x, r.y, r.width, r.height));
        aligned = integral(d.minX()) && integral(d.minY()) && integral(d.maxX()) && integral(d.maxY());
    }
    cairo_rectangle_list_destroy(list);
    return aligned;
}

// Nothing under `view` moves with the clock or draws state that no mark covers.
bool animates(View& view, const ViewKinds& kinds) {
    return view.hasRunningAnimations() || (kinds.image && static_cast<ImageView&>(view).isAnimating());
}

// Whether the subtree under `view` may be kept (see Renderer::drawKeptLayer), with the union of the frames
// in it, in `view`'s bounds coordinates, added to `extent`.
bool keepableSubtree(View& view, Rect& extent) {
    if (const ViewPtr& mask = view.layer().mask()) {
        Rect ignored;
        if (!kindsOf(*mask).marks || animates(*mask, kindsOf(*mask)) || !keepableSubtree(*mask, ignored)) {
            return false;
        }
    }
    for (const auto& sub : view.subviews()) {
        if (sub->isHidden()) continue;
        const ViewKinds kinds = kindsOf(*sub);
        if (!kinds.marks || animates(*sub, kinds) || !sub->transform().isIdentity() ||
            sub->layer().preservesDepth()) {
            return false;
        }
        const Rect b = sub->bounds();
        const Rect frame = sub->frame();
        Rect inner = frame;
        if (!sub->clipsToBounds()) {
            Rect own;
            if (!keepableSubtree(*sub, own)) return false;
            if (!own.isEmpty()) inner = inner.unionWith(own.offsetBy(frame.x() - b.x(), frame.y() - b.y()));
        } else {
            Rect ignored;
            if (!keepableSubtree(*sub, ignored)) return false;
        }
        extent = extent.isEmpty() ? inner : extent.unionWith(inner);
    }
    return true;
}

// Each pixel fully opaque or fully clear, and nothing on the outermost ring (drawing that may have gone
// past the layer's edge).
bool composesExactly(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int width = cairo_image_surface_get_width(surface),
              height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        const bool edgeRow = y == 0 || y == height - 1;
        for (int x = 0; x < width; ++x) {
            const uint32_t a = row[x] >> 24;
            if (a != 0 && (a != 255 || edgeRow || x == 0 || x == width - 1)) return false;
        }
    }
    return true;
}

// A layer's opaque pixels as runs per row, kept with its picture (as Cairo user data) once it was found to
// compose exactly: composing it is then copying those runs, since laying a fully opaque pixel over another
// gives the pixel and a fully clear one changes nothing.
struct OpaqueRuns {
    std::vector<uint32_t> rowStarts; // into `runs`, height + 1 entries
    std::vector<std::pair<int, int>> runs;
};
const cairo_user_data_key_t opaqueRunsKey{};

// The runs of a layer that composes exactly (see composesExactly).
OpaqueRuns* opaqueRunsOf(cairo_surface_t* surface) {
    auto* out = new OpaqueRuns;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int width = cairo_image_surface_get_width(surface),
              height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    out->rowStarts.reserve(static_cast<size_t>(height) + 1);
    for (int y = 0; y < height; ++y) {
        out->rowStarts.push_back(static_cast<uint32_t>(out->runs.size()));
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < width;) {
            if ((row[x] >> 24) == 0) {
                ++x;
                continue;
            }
            int end = x + 1;
            while (end < width && (row[end] >> 24) != 0) {
                ++end;
            }
            out->runs.emplace_back(x, end);
            x = end;
        }
    }
    out->rowStarts.push_back(static_cast<uint32_t>(out->runs.size()));
    return out;
}

// Copies the opaque runs of `layer` into the target of `cr` with its first pixel at device (x, y) (user
// space of `cr` being device space), where that is what painting it gives: the target an ARGB picture in
// memory at device scale 1 with a whole-pixel offset, holding the layer, and the clip one rectangle that
// holds every opaque pixel. False (nothing drawn) otherwise.
bool copyOpaqueRuns(cairo_t* cr, cairo_surface_t* layer, double x, double y) {
    auto* runs = static_cast<const OpaqueRuns*>(cairo_surface_get_user_data(layer, &opaqueRunsKey));
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (!composesDirectly || !runs || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32) {
        return false;
    }
    double scaleX = 0, scaleY = 0, offsetX = 0, offsetY = 0;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    const int width = cairo_image_surface_get_width(layer), height = cairo_image_surface_get_height(layer);
    const double left = x + offsetX, top = y + offsetY;
    // The outer ring may lie past the target's edges: it is clear, and left alone.
    if (scaleX != 1 || scaleY != 1 || !integral(left) || !integral(top) || left + 1 < 0 || top + 1 < 0 ||
        left + width - 1 > cairo_image_surface_get_width(target) ||
        top + height - 1 > cairo_image_surface_get_height(target)) {
        return false;
    }
    // The layer's outer ring is clear: the rest must lie inside one clip rectangle.
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    bool inside = clip->status == CAIRO_STATUS_SUCCESS && clip->num_rectangles == 1;
    if (inside) {
        const cairo_rectangle_t& r = clip->rectangles[0];
        inside = r.x <= x + 1 && r.y <= y + 1 && r.x + r.width >= x + width - 1 &&
                 r.y + r.height >= y + height - 1;
    }
    cairo_rectangle_list_destroy(clip);
    if (!inside) {
        return false;
    }
    cairo_surface_flush(target);
    cairo_surface_flush(layer);
    unsigned char* out = cairo_image_surface_get_data(target);
    const int outStride = cairo_image_surface_get_stride(target);
    const unsigned char* in = cairo_image_surface_get_data(layer);
    const int inStride = cairo_image_surface_get_stride(layer);
    const auto originX = static_cast<ptrdiff_t>(left), originY = static_cast<ptrdiff_t>(top);
    for (int row = 1; row < height - 1; ++row) {
        auto* d = reinterpret_cast<uint32_t*>(out + (originY + row) * outStride) + originX;
        const auto* s = reinterpret_cast<const uint32_t*>(in + static_cast<ptrdiff_t>(row) * inStride);
        for (uint32_t i = runs->rowStarts[static_cast<size_t>(row)];
             i < runs->rowStarts[static_cast<size_t>(row) + 1]; ++i) {
            const auto [from, to] = runs->runs[i];
            std::memcpy(d + from, s + from, static_cast<size_t>(to - from) * 4);
        }
    }
    cairo_surface_mark_dirty_rectangle(target, static_cast<int>(x) + 1, static_cast<int>(y) + 1, width - 2,
                                       height - 2);
    ++keptCounts.copied;
    return true;
}

} // namespace kept_layers

Renderer::KeptLayerCounts Renderer::keptLayerCounts() {
    return kept_layers::keptCounts;
}

void Renderer::setKeepsLayers(bool keeps) {
    kept_layers::enabled = keeps;
}

void Renderer::setComposesLayersDirectly(bool direct) {
    kept_layers::composesDirectly = direct;
}

bool Renderer::drawKeptLayer(cairo_t* cr, View& view) {
    using namespace kept_layers;
    using State = View::KeptLayerState;
    if (!enabled || drawing == &view || view.keptLayerState_ == State::Refused || RenderRecorder::current()) {
        return false;
    }
    if (view.keptLayerState_ == State::Stale) {
        // Just changed: drawn as usual this time, and into a layer at the next frame that finds it unchanged
        // (a row that changes on every frame, as while a list is flicked, is never drawn twice).
        view.keptLayerState_ = State::Unchanged;
        return false;
    }
    if (view.presentationAlpha() < 1.0 || view.layer().mask() || view.layer().shadowOpacity() > 0 ||
        view.layer().preservesDepth() || !view.presentationTransform().isIdentity()) {
        return false;
    }
    // Where the view's bounds origin lands, placed exactly as drawView places it.
    const Rect bounds = view.presentationBounds();
    const Point c = view.presentationCenter();
    cairo_matrix_t parent;
    cairo_get_matrix(cr, &parent);
    cairo_save(cr);
    cairo_translate(cr, c.x, c.y);
    cairo_translate(cr, -bounds.width() / 2, -bounds.height() / 2);
    cairo_matrix_t at;
    cairo_get_matrix(cr, &at);
    cairo_restore(cr);
    cairo_surface_t* target = cairo_get_group_target(cr);
    double offsetX = 0, offsetY = 0;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    const double scale = at.xx;
    if (at.xy != 0 || at.yx != 0 || at.yy != scale || scale <= 0 || !integral(at.x0 + offsetX) ||
        !integral(at.y0 + offsetY) || !pixelAlignedClip(cr) ||
        !wholeInsideClip(cr, Rect(at.x0, at.y0, bounds.width() * scale, bounds.height() * scale))) {
        return false;
    }
    if (view.keptLayerState_ != State::Current || view.keptLayerScale_ != scale) {
        const ViewKinds kinds = kindsOf(view);
        Rect extent(0, 0, bounds.width(), bounds.height());
        Rect inner;
        if (!kinds.marks || animates(view, kinds) || !keepableSubtree(view, inner)) {
            // Refused until a mark: then it is looked at again.
            view.keptLayerState_ = State::Refused;
            return false;
        }
        if (!view.clipsToBounds() && !inner.isEmpty()) {
            extent = extent.unionWith(inner.offsetBy(-bounds.x(), -bounds.y()));
        }
        ++keptCounts.drawn;
        // One clear pixel round it shows whether anything went past the extent.
        const Rect pixels(std::floor(extent.minX() * scale) - 1, std::floor(extent.minY() * scale) - 1,
                          std::ceil(extent.maxX() * scale) - std::floor(extent.minX() * scale) + 2,
                          std::ceil(extent.maxY() * scale) - std::floor(extent.minY() * scale) + 2);
        const int w = static_cast<int>(pixels.width()), h = static_cast<int>(pixels.height());
        if (w <= 2 || h <= 2 || static_cast<double>(w) * h > 4096.0 * 4096.0) return false;
        if (view.keptLayer_ && (cairo_image_surface_get_width(view.keptLayer_) != w ||
                                cairo_image_surface_get_height(view.keptLayer_) != h)) {
            cairo_surface_destroy(view.keptLayer_);
            view.keptLayer_ = nullptr;
        }
        if (!view.keptLayer_) {
            view.keptLayer_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        }
        // The runs of its last drawing go with it.
        cairo_surface_set_user_data(view.keptLayer_, &opaqueRunsKey, nullptr, nullptr);
        cairo_t* layer = cairo_create(view.keptLayer_);
        cairo_set_operator(layer, CAIRO_OPERATOR_CLEAR);
        cairo_paint(layer);
        cairo_set_operator(layer, CAIRO_OPERATOR_OVER);
        // The superview's user space, moved so that the bounds origin lands on (-pixels.x, -pixels.y).
        cairo_matrix_t m = parent;
        m.x0 = parent.x0 - at.x0 - pixels.x();
        m.y0 = parent.y0 - at.y0 - pixels.y();
        cairo_set_matrix(layer, &m);
        View* outerDrawing = drawing;
        drawing = &view;
        drawView(layer, view, false);
        drawing = outerDrawing;
        cairo_destroy(layer);
        if (!composesExactly(view.keptLayer_)) {
            // Drawn again where it belongs, and as usual until a mark.
            view.keptLayerState_ = State::Refused;
            return false;
        }
        OpaqueRuns* runs = opaqueRunsOf(view.keptLayer_);
        if (cairo_surface_set_user_data(view.keptLayer_, &opaqueRunsKey, runs, [](void* kept) {
                delete static_cast<OpaqueRuns*>(kept);
            }) != CAIRO_STATUS_SUCCESS) {
            delete runs; // painted through Cairo instead
        }
        view.keptLayerState_ = State::Current;
        view.keptLayerScale_ = scale;
        view.keptLayerRect_ = pixels;
    } else {
        ++keptCounts.composed;
    }
    // Drawing past the bounds that the clip cuts through (the layer's outer ring is clear).
    if (!wholeInsideClip(cr, view.keptLayerRect_.insetBy(1, 1).offsetBy(at.x0, at.y0))) {
        return false;
    }
    cairo_save(cr);
    cairo_identity_matrix(cr);
    const double x = at.x0 + view.keptLayerRect_.x(), y = at.y0 + view.keptLayerRect_.y();
    if (!copyOpaqueRuns(cr, view.keptLayer_, x, y)) {
        cairo_set_source_surface(cr, view.keptLayer_, x, y);
        cairo_paint(cr);
    }
    cairo_restore(cr);
    return true;
}

} // namespace ui
