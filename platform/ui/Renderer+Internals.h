#pragma once
// The renderer's private helpers, shared by its own .cpp files (Renderer.cpp, Renderer+*.cpp,
// RenderRecorder.cpp). Not for other code.
#include <cairo.h>

#include <cmath>
#include <typeinfo>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/View.h"

namespace ui {

// What the renderer treats specially about a class of views, found out once per class: asking each view
// with dynamic casts on every frame cost more than drawing many of them.
struct ViewKinds {
    const std::type_info* type;
    bool plain;        // exactly ui::View: draws nothing of its own
    bool drawsNothing; // plain, or a class that says its drawing is View's own (View::emptyDrawingClass)
    bool image;        // an ImageView (placeholder when its named picture is missing)
    bool button;       // a Button (placeholder when its named background is missing)
    bool scroll;       // a ScrollView (scroll indicators)
    bool marks;        // every change of its drawing marks it (setNeedsDisplay): may be in a kept layer
    bool pictureFirst; // an ImageView whose drawing starts with its picture (ImageView::pictureFirstClass)
    bool putsBack;     // exactly Label, ImageView or a class declared to: its drawing (and placeholder) puts
                       // back what it changes
};

// The kinds of `view`'s class (Renderer.cpp).
ViewKinds kindsOf(View& view);

// The device-space box of a user-space rectangle.
inline Rect deviceRectOf(cairo_t* cr, const Rect& r) {
    return boundingRectOfCarriedCorners(r, [cr](Point p) {
        cairo_user_to_device(cr, &p.x, &p.y);
        return p;
    });
}

inline Rect deviceClipOf(cairo_t* cr) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    return deviceRectOf(cr, Rect(x0, y0, x1 - x0, y1 - y0));
}

// Drawing through 3-D transforms (Renderer+Depth.cpp).
namespace depth_drawing {
// A depth-keeping view: each child through its own 3-D placement followed by the view's, farthest first.
void drawDepthChildren(cairo_t* cr, View& view);
} // namespace depth_drawing

namespace kept_layers {
inline bool integral(double v) {
    return v == std::floor(v) && std::abs(v) < 1e7;
}
} // namespace kept_layers

// Fills left out under what covers them (Renderer+CoveredFills.cpp).
namespace covered_fills {

// A fill that may leave out covered pixels: an opaque plain colour with square corners.
inline bool mayLeaveOut(const Color& color, double radius) {
    return radius <= 0 && color.alpha() >= 1.0 && !color.patternImage();
}

// Fills `rect` (user space of `cr`, the bounds space of `owner`'s subviews' superview) with the opaque
// `color`, leaving out the pixels that pictures under `owner` will cover; false when it cannot tell (the
// caller fills as usual). `subviewClip`: where `owner` clips its subviews to when that clip is not in
// effect yet (the root of render(), whose background is filled before it is drawn); `ownFill`: where
// `owner` itself then fills with an opaque plain colour (the root of render() again).
bool fillAround(cairo_t* cr, View& owner, const Color& color, const Rect& rect,
                const Rect* subviewClip = nullptr, const Rect* ownFill = nullptr);

// Marks the picture a frame is drawn into while it lives.
class FrameScope {
public:
    explicit FrameScope(cairo_surface_t* surface);
    ~FrameScope();
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;

private:
    cairo_surface_t* outer_;
};

} // namespace covered_fills

} // namespace ui
