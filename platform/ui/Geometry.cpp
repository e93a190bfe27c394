/*
 * Implements the arithmetic on rectangles, affine transforms and 4x4 layer transforms, and prints
 * geometry as short text. Containment, intersection and rounding work from the minimum and maximum
 * edges, so a rectangle with negative width still covers its area there, while union treats it as
 * empty. Both transform kinds multiply row vectors, so concat applies the left operand first and
 * translation sits in the last row.
 */
#include "platform/ui/Geometry.h"

#include <algorithm>
#include <cstdio>

namespace ui {

// Far edges are inclusive, unlike the point test: a rectangle contains itself although its bottom
// right corner point lies outside it.
bool Rect::contains(const Rect& r) const {
    return r.minX() >= minX() && r.maxX() <= maxX() && r.minY() >= minY() && r.maxY() <= maxY();
}

bool Rect::intersects(const Rect& r) const {
    return !intersection(r).isEmpty();
}

Rect Rect::intersection(const Rect& r) const {
    double x0 = std::max(minX(), r.minX());
    double y0 = std::max(minY(), r.minY());
    double x1 = std::min(maxX(), r.maxX());
    double y1 = std::min(maxY(), r.maxY());
    // Touching edges share no area: (0,0,10,10) and (10,0,5,5) give x0 = x1 = 10, hence the zero
    // rectangle, and intersects answers false.
    if (x1 <= x0 || y1 <= y0) {
        return {};
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::unionWith(const Rect& r) const {
    // An empty side must not count: joining a default rectangle with (10,10,5,5) would otherwise
    // stretch the result to the origin, (0,0,15,15).
    if (isEmpty()) {
        return r;
    }
    if (r.isEmpty()) {
        return *this;
    }
    double x0 = std::min(minX(), r.minX());
    double y0 = std::min(minY(), r.minY());
    double x1 = std::max(maxX(), r.maxX());
    double y1 = std::max(maxY(), r.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::insetBy(double dx, double dy) const {
    // Opposite edges both move, hence twice the inset. Negative insets grow the rectangle; nothing
    // clamps, so width 10 with dx 6 becomes -2, which isEmpty reports.
    return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy};
}

// Rounds outward so no part is lost: x from 0.5 to 1.5 becomes 0 to 2, width 2 rather than 1.
Rect Rect::integral() const {
    double x0 = std::floor(minX());
    double y0 = std::floor(minY());
    double x1 = std::ceil(maxX());
    double y1 = std::ceil(maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

AffineTransform AffineTransform::rotation(double radians) {
    double s = std::sin(radians);
    double c = std::cos(radians);
    return {c, s, -s, c, 0, 0};
}

AffineTransform AffineTransform::concat(const AffineTransform& t) const {
    // This translation passes through t's linear part before t's own is added, so order matters:
    // moving by 10 then scaling by 2 gives tx 20, the reverse gives 10.
    return {a * t.a + b * t.c, a * t.b + b * t.d,          c * t.a + d * t.c,
            c * t.b + d * t.d, tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
}

AffineTransform AffineTransform::inverted() const {
    double det = a * d - b * c;
    // A determinant this near zero means the plane collapses, so dividing would blow up. The limit
    // is absolute: a uniform scale of 1e-7 also yields identity.
    if (std::fabs(det) < 1e-12) {
        return {};
    }
    AffineTransform r;
    r.a = d / det;
    r.b = -b / det;
    r.c = -c / det;
    r.d = a / det;
    // Needs the inverted linear part set above. Scale 2 with tx 10 gives r.a = 0.5 and tx = -5,
    // taking 20 back to 5.
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    return r;
}

Rect boundingRectOfCorners(Point topLeft, Point topRight, Point bottomLeft, Point bottomRight) {
    const Point corners[] = {topLeft, topRight, bottomLeft, bottomRight};
    // Starting from a real corner rather than zero keeps the box from reaching to the origin.
    double x0 = topLeft.x, x1 = topLeft.x, y0 = topLeft.y, y1 = topLeft.y;
    for (const Point& q : corners) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect AffineTransform::apply(const Rect& r) const {
    return boundingRectOfCarriedCorners(r, [this](Point p) { return apply(p); });
}

// Exact comparison without tolerance, so a rotation by 2 * kPi need not equal identity.
bool Transform3D::operator==(const Transform3D& o) const {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            if (m[i][j] != o.m[i][j]) {
                return false;
            }
        }
    }
    return true;
}

Transform3D Transform3D::translation(double x, double y, double z) {
    Transform3D t;
    t.m[3][0] = x;
    t.m[3][1] = y;
    t.m[3][2] = z;
    return t;
}

Transform3D Transform3D::scale(double sx, double sy, double sz) {
    Transform3D t;
    t.m[0][0] = sx;
    t.m[1][1] = sy;
    t.m[2][2] = sz;
    return t;
}

Transform3D Transform3D::rotation(double radians, double x, double y, double z) {
    double len = std::sqrt(x * x + y * y + z * z);
    Transform3D t;
    // A zero axis has no direction and would divide by zero; the result is identity.
    if (len == 0) {
        return t;
    }
    x /= len;
    y /= len;
    z /= len;
    double c = std::cos(radians), s = std::sin(radians), k = 1 - c;
    // Rotation about a unit axis. For (0,0,1) the upper left block becomes c, s, -s, c, matching
    // AffineTransform::rotation.
    t.m[0][0] = x * x * k + c;
    t.m[0][1] = x * y * k + z * s;
    t.m[0][2] = x * z * k - y * s;
    t.m[1][0] = y * x * k - z * s;
    t.m[1][1] = y * y * k + c;
    t.m[1][2] = y * z * k + x * s;
    t.m[2][0] = x * z * k + y * s;
    t.m[2][1] = y * z * k - x * s;
    t.m[2][2] = z * z * k + c;
    return t;
}

// Fills the same six cells that affine() reads, so the round trip is exact; z stays untouched.
Transform3D Transform3D::fromAffine(const AffineTransform& a) {
    Transform3D t;
    t.m[0][0] = a.a;
    t.m[0][1] = a.b;
    t.m[1][0] = a.c;
    t.m[1][1] = a.d;
    t.m[3][0] = a.tx;
    t.m[3][1] = a.ty;
    return t;
}

Transform3D Transform3D::concat(const Transform3D& t) const {
    Transform3D r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) {
                s += m[i][k] * t.m[k][j];
            }
            r.m[i][j] = s;
        }
    }
    return r;
}

std::string formatNumber(double v) {
    // Keeps tiny negatives such as -0.004 from printing as a signed zero.
    if (std::fabs(v) < 0.005) {
        v = 0;
    }
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    // Trailing zeros go first, then a bare point: 2.50 becomes "2.5" and 100.00 becomes "100". The
    // point stops the loop before whole digits.
    while (!s.empty() && s.back() == '0') {
        s.pop_back();
    }
    if (!s.empty() && s.back() == '.') {
        s.pop_back();
    }
    return s == "-0" ? "0" : s;
}

std::string toString(Point p) {
    return "(" + formatNumber(p.x) + "," + formatNumber(p.y) + ")";
}

std::string toString(const Rect& r) {
    return "(" + formatNumber(r.x()) + "," + formatNumber(r.y()) + "," + formatNumber(r.width()) + "," +
           formatNumber(r.height()) + ")";
}

} // namespace ui
