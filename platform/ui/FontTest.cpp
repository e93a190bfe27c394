// The system font's faces: times fit the boxes the screens give them, and Chinese text falls back to the
// Chinese face instead of drawing boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

class FontTest : public UiTest {};

// The screens' time boxes: a course row's length (35 points, bold 12), the playing screen's sleep badge
// (34 points, system 12), a course announcement's date (the 39 points between its label's start and the
// badge's right edge, bold 13). Each must show its whole text, never "00:…".
TEST_F(FontTest, TimesFitTheirBoxesWithoutAnEllipsis) {
    struct Case {
        std::string text;
        Font font;
        double box;
    };
    const std::vector<Case> cases = {
        {"00:00", Font::boldSystem(12), 35}, {"10:00", Font::boldSystem(12), 35},
        {"59:59", Font::boldSystem(12), 35}, {"09:59", Font::system(12), 34},
        {"88:88", Font::system(12), 34},     {"12-31", Font::boldSystem(13), 39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " in " + std::to_string(c.box) + " points");
        EXPECT_LE(c.font.widthOfText(c.text), c.box);
        for (double scale : {1.0, 2.0}) {
            auto label = make<Label>(Rect(0, 0, c.box, 18));
            label->setFont(c.font);
            label->setText(c.text);
            RenderRecorder recorder;
            ASSERT_TRUE(Renderer::render(*label, scale));
            ASSERT_EQ(recorder.texts().size(), 1u);
            EXPECT_FALSE(recorder.texts().front().ellipsized) << "at scale " << scale;
        }
    }
}

// Latin letters and digits come from the Latin face, Chinese characters from the Chinese one, in plain and
// bold alike, and no character of the app's usual texts is left without a face.
TEST_F(FontTest, ChineseFallsBackToTheChineseFaceAndNothingDrawsAsABox) {
    for (const Font& font : {Font::system(14), Font::boldSystem(14)}) {
        SCOPED_TRACE(font.isBold() ? "bold" : "plain");
        EXPECT_EQ(font.familiesOfText("00:00"), std::vector<std::string>{"Liberation Sans"});
        EXPECT_EQ(font.familiesOfText("星期三"), std::vector<std::string>{"WenQuanYi Micro Hei"});
        const auto mixed = font.familiesOfText("播放 : 45次");
        EXPECT_NE(std::find(mixed.begin(), mixed.end(), "Liberation Sans"), mixed.end());
        EXPECT_NE(std::find(mixed.begin(), mixed.end(), "WenQuanYi Micro Hei"), mixed.end());
        for (const std::string text :
             {"育儿小课堂第10讲：培养规律作息", "《小熊》 讲故事的人", "正在加载，请稍后…", "查看全部 >>",
              "♪ 添加背景音乐", "第3期 · 09-15"}) {
            SCOPED_TRACE(text);
            EXPECT_EQ(font.missingGlyphCount(text), 0);
        }
    }
}

// Emoji (in story names, comments and messages) come from the colour emoji face, not drawn as boxes; the
// Latin and Chinese faces keep their own characters beside them.
TEST_F(FontTest, EmojiComeFromTheColourEmojiFace) {
    if (!Font::hasFamily(Font::kEmojiFamily)) {
        GTEST_SKIP()
            << "the colour emoji face (Debian's fonts-noto-color-emoji, which scripts/setup installs) "
               "is not installed on this machine";
    }
    for (const Font& font : {Font::system(14), Font::boldSystem(14)}) {
        SCOPED_TRACE(font.isBold() ? "bold" : "plain");
        for (const std::string emoji : {"🐰", "😀", "👍", "🌙", "❤️", "👨‍👩‍👧"}) {
            SCOPED_TRACE(emoji);
            EXPECT_EQ(font.familiesOfText(emoji), std::vector<std::string>{"Noto Color Emoji"});
            EXPECT_EQ(font.missingGlyphCount(emoji), 0);
        }
        const auto mixed = font.familiesOfText("小兔子🐰 bunny");
        EXPECT_NE(std::find(mixed.begin(), mixed.end(), "WenQuanYi Micro Hei"), mixed.end());
        EXPECT_NE(std::find(mixed.begin(), mixed.end(), "Noto Color Emoji"), mixed.end());
        EXPECT_NE(std::find(mixed.begin(), mixed.end(), "Liberation Sans"), mixed.end());
        EXPECT_EQ(font.missingGlyphCount("小兔子🐰 bunny"), 0);
    }
    // Drawn in colour, not as a silhouette in the text's colour: the rabbit's pixels are not all grey.
    auto label = make<Label>(Rect(0, 0, 40, 30));
    label->setFont(Font::system(20));
    label->setText("🐰");
    auto picture = Renderer::render(*label, 2.0);
    bool coloured = false;
    for (int y = 0; y < picture->pixelHeight() && !coloured; ++y) {
        for (int x = 0; x < picture->pixelWidth() && !coloured; ++x) {
            const uint32_t p = picture->pixel(x, y);
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            coloured = std::max({r, g, b}) - std::min({r, g, b}) > 40;
        }
    }
    EXPECT_TRUE(coloured);
}

} // namespace
} // namespace ui
