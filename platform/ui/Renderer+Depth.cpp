// Drawing through 3-D transforms: the children of a view that keeps depth (Layer::preservesDepth), each
// rendered flat and drawn through its own 3-D placement, farthest first.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/ui/Renderer+Internals.h"
#include "platform/ui/Renderer.h"

namespace ui {

// Drawing through 3-D transforms (depth-keeping views).
namespace depth_drawing {

// A point of a face's bounds through its full 3-D placement, divided by w; false behind the eye.
bool projectPoint(const Transform3D& m, double x, double y, Point& out) {
    const double px = x * m.m[0][0] + y * m.m[1][0] + m.m[3][0];
    const double py = x * m.m[0][1] + y * m.m[1][1] + m.m[3][1];
    const double pw = x * m.m[0][3] + y * m.m[1][3] + m.m[3][3];
    if (pw <= 1e-6) {
        return false;
    }
    out = Point{px / pw, py / pw};
    return true;
}

double depthOf(const Transform3D& m, double x, double y) {
    const double pz = x * m.m[0][2] + y * m.m[1][2] + m.m[3][2];
    const double pw = x * m.m[0][3] + y * m.m[1][3] + m.m[3][3];
    return pw > 1e-6 ? pz / pw : -1e9;
}

// From a view's bounds coordinates to its superview's, through its presentation transform about its
// centre (the layer's anchor).
Transform3D placementOf(const View& view) {
    const Rect b = view.presentationBounds();
    const Point c = view.presentationCenter();
    return Transform3D::translation(-b.x() - b.width() / 2, -b.y() - b.height() / 2, 0)
        .concat(view.layer().presentationTransform3D())
        .concat(Transform3D::translation(c.x, c.y, 0));
}

// Draws `face` (rendered flat) through `m` in thin vertical strips, each mapped by the affine transform
// that its projected corners give: exact for turns about the vertical axis, close for others.
void drawProjectedFace(cairo_t* cr, View& face, const Transform3D& m) {
    const Rect b = face.presentationBounds();
    if (b.width() <= 0 || b.height() <= 0) {
        return;
    }
    auto picture = Renderer::render(face, 2.0, Color::clear());
    const int strips = std::max(1, static_cast<int>(std::ceil(b.width() / 2)));
    const double h = b.height();
    for (int i = 0; i < strips; ++i) {
        const double x0 = b.width() * i / strips;
        const double x1 = b.width() * (i + 1) / strips;
        Point p00, p10, p01;
        if (!projectPoint(m, b.x() + x0, b.y(), p00) || !projectPoint(m, b.x() + x1, b.y(), p10) ||
            !projectPoint(m, b.x() + x0, b.y() + h, p01)) {
            continue;
        }
        const Point ax{(p10.x - p00.x) / (x1 - x0), (p10.y - p00.y) / (x1 - x0)};
        const Point ay{(p01.x - p00.x) / h, (p01.y - p00.y) / h};
        if (std::abs(ax.x * ay.y - ax.y * ay.x) < 1e-6) {
            continue; // edge-on
        }
        cairo_save(cr);
        cairo_matrix_t affine;
        cairo_matrix_init(&affine, ax.x, ax.y, ay.x, ay.y, p00.x - ax.x * x0, p00.y - ax.y * x0);
        cairo_transform(cr, &affine);
        // Hard-edged and a little wider than the strip, so neighbouring strips leave no seam.
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_rectangle(cr, x0, 0, x1 - x0 + 0.5, h);
        cairo_clip(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
        picture->drawInRect(cr, Rect(0, 0, b.width(), h));
        cairo_restore(cr);
    }
}

// A depth-keeping view: each child through its own 3-D placement followed by the view's, farthest first.
void drawDepthChildren(cairo_t* cr, View& view) {
    // Drawn into pictures of their own first: what the recorder would note is not where it lands.
    RenderRecorder::QuietScope quiet;
    const Transform3D toParent = placementOf(view);
    struct Face {
        ViewPtr view;
        Transform3D m;
        double depth;
    };
    std::vector<Face> faces;
    for (const auto& child : view.subviews()) {
        if (child->isHidden() || child->presentationAlpha() <= 0.001) {
            continue;
        }
        const Transform3D m = placementOf(*child).concat(toParent);
        const Rect b = child->presentationBounds();
        faces.push_back(Face{child, m, depthOf(m, b.midX(), b.midY())});
    }
    std::stable_sort(faces.begin(), faces.end(),
                     [](const Face& a, const Face& b) { return a.depth < b.depth; });
    for (const auto& face : faces) {
        drawProjectedFace(cr, *face.view, face.m);
    }
}

} // namespace depth_drawing

} // namespace ui
