#pragma once
// Colours: RGBA with components 0..1, or a pattern of a picture. Plain values; any thread.
#include <memory>
#include <string>

namespace ui {

class Image;

class Color {
public:
    Color() = default; // clear
    Color(double r, double g, double b, double a = 1.0) : r_(r), g_(g), b_(b), a_(a) {}

    // From 0-255 components, as the screens give them: Color::rgb(185, 185, 181).
    static Color rgb(double r255, double g255, double b255, double alpha = 1.0) {
        return {r255 / 255.0, g255 / 255.0, b255 / 255.0, alpha};
    }
    static Color white(double w, double alpha = 1.0) { return {w, w, w, alpha}; }
    // A colour that tiles a picture (the platform's colorWithPatternImage:).
    static Color pattern(std::shared_ptr<const Image> image);

    static Color clear() { return {0, 0, 0, 0}; }
    static Color black() { return {0, 0, 0, 1}; }
    static Color whiteColor() { return {1, 1, 1, 1}; }
    static Color gray() { return {0.5, 0.5, 0.5, 1}; }
    static Color lightGray() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
    static Color darkGray() { return {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}; }
    static Color redColor() { return {1, 0, 0, 1}; }
    static Color greenColor() { return {0, 1, 0, 1}; }
    static Color blueColor() { return {0, 0, 1, 1}; }
    static Color yellow() { return {1, 1, 0, 1}; }
    static Color orange() { return {1, 0.5, 0, 1}; }

    double red() const { return r_; }
    double green() const { return g_; }
    double blue() const { return b_; }
    double alpha() const { return a_; }
    const std::shared_ptr<const Image>& patternImage() const { return pattern_; }
    bool isClear() const { return a_ <= 0 && !pattern_; }

    Color withAlpha(double alpha) const {
        Color c = *this;
        c.a_ = alpha;
        return c;
    }
    // Linear mix towards `to` (t in 0..1), for animations.
    Color mix(const Color& to, double t) const;

    bool operator==(const Color& o) const {
        return r_ == o.r_ && g_ == o.g_ && b_ == o.b_ && a_ == o.a_ && pattern_ == o.pattern_;
    }
    // "#RRGGBB" or "#RRGGBBAA" when not opaque; "pattern" for a picture pattern.
    std::string hex() const;

private:
    double r_ = 0, g_ = 0, b_ = 0, a_ = 0;
    std::shared_ptr<const Image> pattern_;
};

} // namespace ui
