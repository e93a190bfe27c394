/*
 * Turns rectangle text into numbers by scanning for anything that reads as a number, ignoring
 * braces and commas, and prints a rectangle back with up to ten significant digits for each value.
 */
#include "app/companion/MWRectString.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace mwrect {

ui::Rect rectFromString(std::string_view text) {
    double values[4] = {0, 0, 0, 0};
    int found = 0;
    std::string copy(text); // strtod needs a terminated buffer
    const char* p = copy.c_str();
    const char* end = p + copy.size();
    while (p < end && found < 4) {
        const bool starts =
            std::isdigit(static_cast<unsigned char>(*p)) || *p == '-' || *p == '+' || *p == '.';
        if (!starts) {
            ++p;
            continue;
        }
        char* next = nullptr;
        const double v = std::strtod(p, &next);
        // A lone sign or dot is not a number; moving on one character keeps the loop from
        // stalling.
        if (next == p) {
            ++p;
            continue;
        }
        // An overflowing number such as 1e999 still fills its slot, as 0, so the numbers after it
        // keep their places.
        values[found++] = std::isfinite(v) ? v : 0;
        p = next;
    }
    return ui::Rect(values[0], values[1], values[2], values[3]);
}

std::string stringFromRect(const ui::Rect& r) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "{{%.10g, %.10g}, {%.10g, %.10g}}", r.x(), r.y(), r.width(), r.height());
    return buf;
}

} // namespace mwrect
