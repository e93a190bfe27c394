// Background fills left out where opaque pictures and fills drawn later cover them: the frame comes out the
// same with the covered pixels written once.
#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/ui/ImageView.h"
#include "platform/ui/PixelBlit.h"
#include "platform/ui/Renderer+Internals.h"
#include "platform/ui/Renderer.h"

namespace ui {

// Fills left out under what covers them. Before a view fills its background with an opaque colour into the
// frame's picture, the renderer looks through the subtree for what will be drawn over it opaquely, with
// nothing between the view and it that draws through an intermediate picture or a clip other than
// whole-pixel rectangles (alpha, a mask, a transform, depth, round corners): views whose drawing starts with
// their picture (ImageView and classes that say so), an opaque picture at its own size on whole pixels,
// which is copied pixel for pixel (pixelblit::drawUnscaled); subviews whose own fill is an opaque plain
// colour with square corners on whole pixels (a row, a cell's content, a screen's view), which sets every
// pixel of their bounds; and views declared to cover their bounds. Each of those replaces every pixel it
// lands on, whatever was drawn there before it, so the fill leaves out what they cover: the frame comes out
// the same, with the pixels written once instead of two or three times. Only in the pictures that render()
// and renderScreen() make, outside groups and kept layers, without a recorder (whose samples under texts
// would see the gaps), and only when the fill and the clip follow whole device pixels.
namespace covered_fills {

// The picture a frame is being drawn into, while render() or renderScreen() draws one.
thread_local cairo_surface_t* frame = nullptr;
// STORYAPP_COVERED_FILLS=0 in the environment fills everything (to compare pictures).
thread_local bool enabled = [] {
    const char* value = std::getenv("STORYAPP_COVERED_FILLS");
    return !(value && std::string(value) == "0");
}();
thread_local long leftOut = 0;
// Whether the rest of a fill is written straight into the picture (tests compare with Cairo's fill).
thread_local bool directFills = true;

// The classes declared by Renderer::setCoversOwnBounds on this thread, with their answers.
std::vector<std::pair<const std::type_info*, std::function<bool(View&)>>>& coveringClasses() {
    thread_local std::vector<std::pair<const std::type_info*, std::function<bool(View&)>>> declared;
    return declared;
}

// The device rectangle of `r` under `m` (no rotation), and whether it lies on whole pixels.
bool wholePixelRect(const cairo_matrix_t& m, const Rect& r, cairo_rectangle_int_t& out) {
    double x0 = r.x(), y0 = r.y(), x1 = r.maxX(), y1 = r.maxY();
    cairo_matrix_transform_point(&m, &x0, &y0);
    cairo_matrix_transform_point(&m, &x1, &y1);
    if (!kept_layers::integral(x0) || !kept_layers::integral(y0) || !kept_layers::integral(x1) ||
        !kept_layers::integral(y1) || x1 < x0 || y1 < y0) {
        return false;
    }
    out = {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
    return true;
}

cairo_rectangle_int_t intersection(const cairo_rectangle_int_t& a, const cairo_rectangle_int_t& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Adds to `covers` the device pixels that opaque pictures, opaque fills and views declared to cover their
// bounds in the subtrees of `view`'s subviews will be drawn over. `parent`: the user space of `view`'s
// bounds; `clip`: what the clips between let through.
void collect(View& view, const cairo_matrix_t& parent, const cairo_rectangle_int_t& clip,
             cairo_region_t* covers) {
    const auto& declared = coveringClasses();
    for (const ViewPtr& sub : view.subviews()) {
        const View& drawn = *sub;
        const ViewKinds kinds = kindsOf(*sub);
        const auto cover = std::find_if(declared.begin(), declared.end(),
                                        [&drawn](const auto& d) { return *d.first == typeid(drawn); });
        // drawView fills the sub's bounds with its background before anything of it is drawn: an opaque
        // plain colour with square corners sets each pixel there (as far as the clips let it).
        const bool filled = mayLeaveOut(sub->presentationBackgroundColor(), sub->layer().cornerRadius());
        // A view with nothing under it that is neither a picture copied first, an opaque fill nor a
        // declared cover (a label, a strip laid over a picture) covers nothing: passed by before its place
        // is worked out.
        if (sub->subviews().empty() && !kinds.pictureFirst && !filled && cover == declared.end()) {
            continue;
        }
        if (sub->isHidden() || sub->presentationAlpha() < 1.0 || sub->layer().mask() ||
            sub->layer().preservesDepth() || !sub->presentationTransform().isIdentity()) {
            continue; // not drawn, or drawn through an intermediate picture or a turned user space
        }
        // The sub's bounds space, placed as drawView places it.
        const Rect bounds = sub->presentationBounds();
        const Point c = sub->presentationCenter();
        cairo_matrix_t m = parent;
        cairo_matrix_translate(&m, c.x, c.y);
        cairo_matrix_translate(&m, -bounds.width() / 2, -bounds.height() / 2);
        if (bounds.x() != 0 || bounds.y() != 0) {
            cairo_matrix_translate(&m, -bounds.x(), -bounds.y());
        }
        cairo_rectangle_int_t inner = clip;
        if (sub->clipsToBounds()) {
            cairo_rectangle_int_t own;
            if (sub->layer().cornerRadius() > 0 || !wholePixelRect(m, bounds, own)) {
                continue;
            }
            inner = intersection(inner, own);
        }
        if (inner.width <= 0 || inner.height <= 0) {
            continue;
        }
        if (filled || cover != declared.end()) {
            cairo_rectangle_int_t own;
            if (wholePixelRect(m, bounds, own) && (filled || cover->second(*sub))) {
                const cairo_rectangle_int_t covered = intersection(own, inner);
                if (covered.width > 0 && covered.height > 0) {
                    cairo_region_union_rectangle(covers, &covered);
                }
                // Whatever its subtree covers lies inside its own clip, covered already.
                if (filled && sub->clipsToBounds()) {
                    continue;
                }
            }
        }
        if (kinds.pictureFirst) {
            auto& imageView = static_cast<ImageView&>(*sub);
            const ImagePtr picture = imageView.currentImage();
            cairo_rectangle_int_t placed;
            // As ImageView::draw places it, and as pixelblit::drawUnscaled copies it.
            // Placed at its own size first: asking a picture decoded on use whether it is opaque decodes
            // all of its pixels, which a picture drawn smaller never needs.
            if (picture && !picture->isResizable() &&
                wholePixelRect(m, contentRect(imageView.contentMode(), picture->size(), imageView.bounds()),
                               placed) &&
                placed.width == picture->pixelWidth() && placed.height == picture->pixelHeight() &&
                picture->isOpaque() &&
                cairo_image_surface_get_format(picture->surface()) == CAIRO_FORMAT_ARGB32) {
                const cairo_rectangle_int_t covered = intersection(placed, inner);
                if (covered.width > 0 && covered.height > 0) {
                    cairo_region_union_rectangle(covers, &covered);
                }
            }
        }
        collect(*sub, m, inner, covers);
    }
}

// The clip of `cr` in device pixels, when it is made of whole-pixel rectangles (null otherwise). Cairo
// gives the clip cut to the target's extents, so the region never reaches past the picture.
cairo_region_t* clipRegion(cairo_t* cr) {
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    cairo_region_t* region = nullptr;
    if (list->status == CAIRO_STATUS_SUCCESS) {
        region = cairo_region_create();
        for (int i = 0; i < list->num_rectangles; ++i) {
            const cairo_rectangle_t& r = list->rectangles[i];
            const Rect d = deviceRectOf(cr, Rect(r.x, r.y, r.width, r.height));
            if (!kept_layers::integral(d.minX()) || !kept_layers::integral(d.minY()) ||
                !kept_layers::integral(d.maxX()) || !kept_layers::integral(d.maxY())) {
                cairo_region_destroy(region);
                region = nullptr;
                break;
            }
            const cairo_rectangle_int_t pixels{static_cast<int>(d.minX()), static_cast<int>(d.minY()),
                                               static_cast<int>(d.width()), static_cast<int>(d.height())};
            cairo_region_union_rectangle(region, &pixels);
        }
    }
    cairo_rectangle_list_destroy(list);
    return region;
}

// Smaller fills cost less than looking through their subtrees.
constexpr long kSmallestLookedThrough = 128 * 128;

bool fillAround(cairo_t* cr, View& owner, const Color& color, const Rect& rect, const Rect* subviewClip,
                const Rect* ownFill) {
    if (!enabled || !frame || cairo_get_group_target(cr) != frame || RenderRecorder::current() ||
        !pixelblit::isEnabled() || (owner.subviews().empty() && !ownFill)) {
        return false;
    }
    double offsetX = 0, offsetY = 0, scaleX = 0, scaleY = 0;
    cairo_surface_get_device_offset(frame, &offsetX, &offsetY);
    cairo_surface_get_device_scale(frame, &scaleX, &scaleY);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    cairo_rectangle_int_t filled;
    if (offsetX != 0 || offsetY != 0 || scaleX != 1 || scaleY != 1 || m.xy != 0 || m.yx != 0 || m.xx <= 0 ||
        m.yy <= 0 || !wholePixelRect(m, rect, filled) ||
        static_cast<long>(filled.width) * filled.height < kSmallestLookedThrough) {
        return false;
    }
    cairo_rectangle_int_t clip = filled;
    if (subviewClip) {
        cairo_rectangle_int_t own;
        if (!wholePixelRect(m, *subviewClip, own)) {
            return false;
        }
        clip = intersection(clip, own);
    }
    cairo_region_t* shown = clipRegion(cr);
    if (!shown) {
        return false;
    }
    cairo_region_t* covers = cairo_region_create();
    cairo_rectangle_int_t own{0, 0, 0, 0};
    if (ownFill && wholePixelRect(m, *ownFill, own)) {
        own = intersection(own, filled);
        cairo_region_union_rectangle(covers, &own);
    }
    // Under a fill of the owner's own that covers all of this one, its subtree has nothing more to give.
    if (own.x != filled.x || own.y != filled.y || own.width != filled.width || own.height != filled.height) {
        collect(owner, m, clip, covers);
    }
    if (cairo_region_is_empty(covers)) {
        cairo_region_destroy(covers);
        cairo_region_destroy(shown);
        return false;
    }
    cairo_region_t* rest = cairo_region_create_rectangle(&filled);
    cairo_region_subtract(rest, covers);
    long covered = 0;
    for (int i = 0, n = cairo_region_num_rectangles(covers); i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(covers, i, &r);
        covered += static_cast<long>(r.width) * r.height;
    }
    leftOut += covered;
    // What the clip lets through of the rest, written straight into the picture where that sets the pixels
    // Cairo's fill would (an opaque colour laid over or copied); through Cairo otherwise.
    cairo_region_intersect(rest, shown);
    cairo_region_destroy(shown);
    const cairo_operator_t op = cairo_get_operator(cr);
    if (directFills && (op == CAIRO_OPERATOR_OVER || op == CAIRO_OPERATOR_SOURCE) &&
        pixelblit::fillOpaque(frame, rest, color.red(), color.green(), color.blue(), color.alpha())) {
        cairo_region_destroy(rest);
        cairo_region_destroy(covers);
        return true;
    }
    cairo_save(cr);
    cairo_identity_matrix(cr);
    for (int i = 0, n = cairo_region_num_rectangles(rest); i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(rest, i, &r);
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    }
    cairo_set_source_rgba(cr, color.red(), color.green(), color.blue(), color.alpha());
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_region_destroy(rest);
    cairo_region_destroy(covers);
    return true;
}

FrameScope::FrameScope(cairo_surface_t* surface) : outer_(frame) {
    frame = surface;
}

FrameScope::~FrameScope() {
    frame = outer_;
}

} // namespace covered_fills

void Renderer::setLeavesOutCoveredFills(bool leaves) {
    covered_fills::enabled = leaves;
}

void Renderer::setFillsDirectly(bool direct) {
    covered_fills::directFills = direct;
}

void Renderer::setCoversOwnBounds(const std::type_info& type, std::function<bool(View&)> covers) {
    auto& declared = covered_fills::coveringClasses();
    const auto known = std::find_if(declared.begin(), declared.end(),
                                    [&type](const auto& entry) { return *entry.first == type; });
    if (known != declared.end()) {
        known->second = std::move(covers);
    } else {
        declared.emplace_back(&type, std::move(covers));
    }
}

long Renderer::coveredFillPixels() {
    return covered_fills::leftOut;
}

} // namespace ui
