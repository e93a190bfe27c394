// The attributed label: which colour each byte of the text takes, and that the drawn glyphs take it.
#include <gtest/gtest.h>

#include "platform/ui/AttributedLabel.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

class AttributedLabelTest : public UiTest {};

TEST_F(AttributedLabelTest, LaterRunsWinAndTheRestTakesTheTextColour) {
    auto label = make<AttributedLabel>(Rect(0, 0, 100, 20));
    label->setTextColor(Color::black());
    label->setText("abcdef");
    label->setColorRuns({{1, 3, Color::redColor()}, {3, 2, Color::blueColor()}});
    const Color expected[] = {Color::black(),     Color::redColor(),  Color::redColor(),
                              Color::blueColor(), Color::blueColor(), Color::black()};
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(label->colorAtIndex(i), expected[i]) << i;
    }
}

// Counts the pixels of a rendered picture, within a column range, that are mostly red (glyphs of a red run)
// and mostly dark (glyphs in black).
struct Inks {
    int red = 0;
    int dark = 0;
};
Inks inksIn(const Image& picture, int fromX, int toX) {
    Inks inks;
    for (int y = 0; y < picture.pixelHeight(); ++y) {
        for (int x = fromX; x < toX; ++x) {
            const uint32_t p = picture.pixel(x, y);
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (r > 180 && g < 80 && b < 80) ++inks.red;
            if (r < 80 && g < 80 && b < 80) ++inks.dark;
        }
    }
    return inks;
}

TEST_F(AttributedLabelTest, RunsAreDrawnInTheirColourAndALabelWithoutRunsAsALabel) {
    // Two words far apart: the first in the text colour, the second in a red run.
    const std::string text = "HHHH          HHHH";
    auto label = make<AttributedLabel>(Rect(0, 0, 200, 30));
    label->setFont(Font::boldSystem(17));
    label->setTextColor(Color::black());
    label->setText(text);
    label->setColorRuns({{14, 4, Color::redColor()}});
    auto picture = Renderer::render(*label);
    // Split in the middle of the gap between the words (drawn at scale 2), wherever the face's advances put
    // them.
    const Font font = Font::boldSystem(17);
    const int middle = static_cast<int>(font.widthOfText("HHHH") + font.widthOfText("HHHH          H"));
    const Inks left = inksIn(*picture, 0, middle), right = inksIn(*picture, middle, picture->pixelWidth());
    EXPECT_GT(left.dark, 50);
    EXPECT_EQ(left.red, 0);
    EXPECT_GT(right.red, 50);
    EXPECT_EQ(right.dark, 0);

    // Without runs it draws exactly as a plain label.
    label->setColorRuns({});
    auto plain = make<Label>(Rect(0, 0, 200, 30));
    plain->setFont(Font::boldSystem(17));
    plain->setTextColor(Color::black());
    plain->setText(text);
    EXPECT_TRUE(TestDriver::samePixels(*Renderer::render(*label), *Renderer::render(*plain)));
}

} // namespace
} // namespace ui
