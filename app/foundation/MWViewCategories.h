#pragma once
// Small view-tree helpers the screens share: colour texts and random colours, rectangle and point texts,
// formatted addresses, the screen in pixels, view snapshots, child controllers, and top or bottom
// alignment of label text. Main thread only (they touch views, the screen and text measuring), except
// the pure text and colour conversions, which any thread may call.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

class MWViewCategories {
public:
    MWViewCategories() = delete;

    // ---- Colours ----
    // "0x%02x%02x%02x%02x" of red, green, blue and alpha each times 255, truncated.
    static std::string stringValue(const ui::Color& color);
    // Opaque; each of red, green and blue is (a random 32-bit number modulo 255) / 255, from
    // core::Random::shared().
    static ui::Color randomColor();
    // "#RRGGBB", "RRGGBB", "0xRRGGBB", with optional alpha "AA" after; nothing for other texts.
    static std::optional<ui::Color> colorFromHexString(const std::string& text);

    // ---- Rectangles and points in text ----
    // The platform's text forms "{{x, y}, {w, h}}" and "{x, y}": the numbers are read in order, missing
    // ones count as 0 (as the platform's lenient reader does).
    static ui::Rect rectValue(const std::string& text);
    static ui::Point pointValue(const std::string& text);
    static std::string stringFromRect(const ui::Rect& rect);
    static std::string stringFromPoint(ui::Point point);

    // ---- Addresses ----
    // The address of the formatted text (printf format); nothing when formatting fails or the result is
    // empty.
    template <typename... Args>
    static std::optional<std::string> URLWithStringFormat(const char* format, Args... args) {
        int n = std::snprintf(nullptr, 0, format, args...);
        if (n <= 0) {
            return std::nullopt;
        }
        std::string out(static_cast<size_t>(n) + 1, '\0');
        std::snprintf(out.data(), out.size(), format, args...);
        out.resize(static_cast<size_t>(n));
        return out;
    }

    // ---- Screen and views ----
    // The main screen's size in pixels (points times the scale).
    static ui::Size pixel();
    // The view drawn into a picture of its bounds size at scale 1 on a clear background.
    static ui::ImagePtr screenImage(ui::View& view);
    // Debugging aids: print the tree to the log; the second answers an empty text and prints nothing.
    static void printSubviews(ui::View& view);
    static std::string printSubviewsWithIndentString(ui::View& view, const std::string& indent);

    // ---- Child controllers (the system is always 5.0 or later here) ----
    static void safeAddChildViewController(const std::shared_ptr<ui::ViewController>& parent,
                                           const std::shared_ptr<ui::ViewController>& child);
    static void safeRemoveFromParentViewController(const std::shared_ptr<ui::ViewController>& child);

    // ---- Label text alignment ----
    // Pads the text with empty lines so that it sits at the top ("\n " appended) or the bottom (" \n"
    // put before) of a multi-line label: n = (lines x line height - text height) / line height times.
    // A label of 0 lines is left alone.
    static void alignTop(ui::Label& label);
    static void alignBottom(ui::Label& label);
    // The n above.
    static int alignmentPadCount(const ui::Label& label);
};
