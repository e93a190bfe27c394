/*
 * Builds pattern colours, blends two colours and writes one as text; each returns a new value and
 * leaves its inputs unchanged.
 */
#include "platform/ui/Color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ui {

Color Color::pattern(std::shared_ptr<const Image> image) {
    Color c(0, 0, 0, 1);
    c.pattern_ = std::move(image);
    return c;
}

Color Color::mix(const Color& to, double t) const {
    t = std::clamp(t, 0.0, 1.0);
    Color c(r_ + (to.r_ - r_) * t, g_ + (to.g_ - g_) * t, b_ + (to.b_ - b_) * t, a_ + (to.a_ - a_) * t);
    // Two pictures are not blended: the starting pattern, or none, stays until t reaches 1.
    c.pattern_ = t < 1 ? pattern_ : to.pattern_;
    return c;
}

std::string Color::hex() const {
    if (pattern_) {
        return "pattern";
    }
    // Clamps, then rounds to nearest: 0.5 gives 127.5, so 128, printed as 80.
    auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    char buf[16];
    if (a_ >= 1) {
        std::snprintf(buf, sizeof buf, "#%02X%02X%02X", byte(r_), byte(g_), byte(b_));
    } else {
        std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", byte(r_), byte(g_), byte(b_), byte(a_));
    }
    return buf;
}

} // namespace ui
