// Views left out of a partial frame: a window that draws only the changed areas of its screen again clips
// its drawing to them; a view whose whole drawing lies outside costs nothing more than this test.
#include <cairo.h>

#include <cmath>

#include "platform/ui/ImageView.h"
#include "platform/ui/Renderer.h"

namespace ui {

namespace {

// The partial frame being drawn on this thread; null outside one.
thread_local const Renderer::PartialFrameScope* partialFrame = nullptr;
thread_local long partialFrameLeftOut = 0;

// Whether the drawing of `view` and its subtree stays inside its bounds (its shadow aside): it clips them,
// or it has no subviews and draws no picture past its bounds.
bool partialFrameKeepsInside(const View& view) {
    if (view.clipsToBounds()) {
        return true;
    }
    if (!view.subviews().empty() || view.layer().mask() || view.layer().preservesDepth()) {
        return false;
    }
    if (const auto* image = dynamic_cast<const ImageView*>(&view)) {
        const ContentMode mode = image->contentMode();
        return mode == ContentMode::ScaleToFill || mode == ContentMode::ScaleAspectFit ||
               mode == ContentMode::Redraw;
    }
    return true;
}

} // namespace

Renderer::PartialFrameScope::PartialFrameScope(cairo_t* cr, const Rect& area)
    : outer_(partialFrame), cr_(cr), area_(area) {
    partialFrame = this;
}

Renderer::PartialFrameScope::~PartialFrameScope() {
    partialFrame = outer_;
}

long Renderer::viewsLeftOut() {
    return partialFrameLeftOut;
}

bool Renderer::outsidePartialFrame(cairo_t* cr, const View& view) {
    // Only into the frame's own context: kept layers and pictures drawn on the way have device spaces of
    // their own.
    if (!partialFrame || partialFrame->cr_ != cr || !partialFrameKeepsInside(view)) {
        return false;
    }
    // Placed as drawView places it: the presentation centre, transform and bounds.
    const Rect bounds = view.presentationBounds();
    const Point c = view.presentationCenter();
    const AffineTransform t = view.presentationTransform();
    // A point of room for antialiasing and a label's text shadow; the layer's shadow as the renderer
    // draws it.
    double reach = 2;
    const Layer& layer = view.layer();
    if (layer.shadowOpacity() > 0 && !layer.shadowColor().isClear()) {
        reach += std::ceil(std::max(0.0, layer.shadowRadius())) + std::abs(layer.shadowOffset().width) +
                 std::abs(layer.shadowOffset().height);
    }
    const Rect local(-bounds.width() / 2 - reach, -bounds.height() / 2 - reach, bounds.width() + 2 * reach,
                     bounds.height() + 2 * reach);
    const Rect device = boundingRectOfCarriedCorners(local, [&](Point p) {
        Point q = t.apply(p);
        double x = q.x + c.x, y = q.y + c.y;
        cairo_user_to_device(cr, &x, &y);
        return Point{x, y};
    });
    if (device.intersects(partialFrame->area_)) {
        return false;
    }
    ++partialFrameLeftOut;
    return true;
}

} // namespace ui
