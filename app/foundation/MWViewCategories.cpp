/*
 * Converts colours, rectangles and points to and from text, and gives screens small helpers for
 * snapshots, child controllers and label alignment. The text readers differ in strictness: a
 * colour text is refused as a whole when a character is wrong, while rectangle and point texts go
 * through numbersIn, which skips whatever is not a number. Both label alignments take their line
 * count from alignmentPadCount and then rewrite the label's text.
 */
#include "app/foundation/MWViewCategories.h"

#include <cctype>
#include <cstdlib>
#include <vector>

#include "app/foundation/MWObjectCategories.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/testing/ViewDump.h"

std::string MWViewCategories::stringValue(const ui::Color& color) {
    // Truncates rather than rounds, so 0.5 becomes 127, written "7f". The mask keeps each
    // component to two digits even outside 0 to 1: 2.0 gives 510, written "fe".
    auto c = [](double v) { return static_cast<unsigned>(static_cast<int>(v * 255)) & 0xff; };
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%02x%02x%02x%02x", c(color.red()), c(color.green()), c(color.blue()),
                  c(color.alpha()));
    return buf;
}

ui::Color MWViewCategories::randomColor() {
    auto random = core::Random::shared();
    // The remainder is at most 254, so a component never quite reaches 1.0.
    auto component = [&] { return static_cast<double>(static_cast<uint32_t>(random->next()) % 255) / 255.0; };
    // Separate declarators are evaluated left to right, which fixes the draw order as red, green,
    // blue; as arguments of one call the order would be unspecified.
    double r = component(), g = component(), b = component();
    return ui::Color(r, g, b, 1.0);
}

std::optional<ui::Color> MWViewCategories::colorFromHexString(const std::string& text) {
    std::string hex = text;
    if (!hex.empty() && hex[0] == '#') {
        hex.erase(0, 1);
    } else if (hex.size() > 2 && hex[0] == '0' && (hex[1] == 'x' || hex[1] == 'X')) {
        hex.erase(0, 2);
    }
    if (hex.size() != 6 && hex.size() != 8) {
        return std::nullopt;
    }
    // Each character is checked first because strtoul would not report a bad one: it stops there
    // and returns what it has, or 0.
    for (char ch : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(ch))) {
            return std::nullopt;
        }
    }
    auto byte = [&](size_t i) { return std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16); };
    double alpha = hex.size() == 8 ? byte(6) / 255.0 : 1.0;
    // Red, green and blue are passed as 0 to 255 but alpha as a fraction: "#FF800080" gives 255,
    // 128, 0 and 128/255, about 0.5.
    return ui::Color::rgb(byte(0), byte(2), byte(4), alpha);
}

namespace {

std::vector<double> numbersIn(const std::string& text) {
    std::vector<double> out;
    const char* p = text.c_str();
    while (*p) {
        if (std::isdigit(static_cast<unsigned char>(*p)) || *p == '-' || *p == '+' || *p == '.') {
            char* end = nullptr;
            double v = std::strtod(p, &end);
            // A lone sign or dot starts no number, so strtod leaves end at p; the scan then moves
            // on one character instead of looping forever.
            if (end != p) {
                out.push_back(v);
                p = end;
                continue;
            }
        }
        ++p;
    }
    return out;
}

} // namespace

ui::Rect MWViewCategories::rectValue(const std::string& text) {
    auto n = numbersIn(text);
    // Resizing both fills and cuts: "{5, 6}" becomes 5, 6, 0, 0, and numbers after the fourth are
    // dropped.
    n.resize(4, 0.0);
    return ui::Rect(n[0], n[1], n[2], n[3]);
}

ui::Point MWViewCategories::pointValue(const std::string& text) {
    auto n = numbersIn(text);
    n.resize(2, 0.0);
    return {n[0], n[1]};
}

std::string MWViewCategories::stringFromRect(const ui::Rect& rect) {
    return "{{" + ui::formatNumber(rect.x()) + ", " + ui::formatNumber(rect.y()) + "}, {" +
           ui::formatNumber(rect.width()) + ", " + ui::formatNumber(rect.height()) + "}}";
}

std::string MWViewCategories::stringFromPoint(ui::Point point) {
    return "{" + ui::formatNumber(point.x) + ", " + ui::formatNumber(point.y) + "}";
}

ui::Size MWViewCategories::pixel() {
    auto& screen = ui::Screen::main();
    return {screen.bounds().width() * screen.scale(), screen.bounds().height() * screen.scale()};
}

ui::ImagePtr MWViewCategories::screenImage(ui::View& view) {
    return ui::Renderer::render(view, 1.0, ui::Color::clear());
}

void MWViewCategories::printSubviews(ui::View& view) {
    LOG_DEBUG("MWViewCategories", "\n" << ui::dumpView(view));
}

std::string MWViewCategories::printSubviewsWithIndentString(ui::View&, const std::string&) {
    return {};
}

void MWViewCategories::safeAddChildViewController(const std::shared_ptr<ui::ViewController>& parent,
                                                  const std::shared_ptr<ui::ViewController>& child) {
    if (parent && child && MWObjectCategories::floatVersion() >= 5.0f) {
        parent->addChildViewController(child);
    }
}

void MWViewCategories::safeRemoveFromParentViewController(const std::shared_ptr<ui::ViewController>& child) {
    if (child && MWObjectCategories::floatVersion() >= 5.0f) {
        child->removeFromParentViewController();
    }
}

int MWViewCategories::alignmentPadCount(const ui::Label& label) {
    if (label.numberOfLines() == 0) {
        return 0;
    }
    const ui::Font& font = label.font();
    // One line of the label's own text gives the line height; a space stands in when the text is
    // empty.
    const double lineHeight = font.sizeOfText(label.text().empty() ? " " : label.text(), 0, 1).height;
    if (lineHeight <= 0) {
        return 0;
    }
    const double available = lineHeight * label.numberOfLines();
    // Capping at the available height keeps the difference from going negative when the text needs
    // more room than the label's lines offer.
    const double textHeight =
        std::min(available, font.sizeOfText(label.text(), label.bounds().width(), label.numberOfLines(),
                                            label.lineBreakMode())
                                .height);
    // With 3 lines of height 20 and text 20 high, (60 - 20) / 20 gives 2 lines of padding. A
    // leftover smaller than a line is truncated away.
    return static_cast<int>((available - textHeight) / lineHeight);
}

void MWViewCategories::alignTop(ui::Label& label) {
    // Counted before the text changes, since the count is measured from the label's current text.
    int n = alignmentPadCount(label);
    std::string text = label.text();
    for (int i = 0; i < n; ++i) {
        text += "\n ";
    }
    label.setText(text);
}

void MWViewCategories::alignBottom(ui::Label& label) {
    int n = alignmentPadCount(label);
    std::string text = label.text();
    for (int i = 0; i < n; ++i) {
        text = " \n" + text;
    }
    label.setText(text);
}
