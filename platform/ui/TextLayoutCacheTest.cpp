#include "platform/ui/TextLayoutCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

// One way of showing a text; most share the text, so that a key missing any of these would hand one of
// them another's layout.
struct LabelCase {
    const char* name;
    std::string text;
    Font font;
    double width;
    int lines;
    LineBreakMode mode;
    TextAlignment alignment;
    Color color;
    double scale;
};

std::vector<LabelCase> labelCases() {
    const std::string text = "小兔子乖乖 把门开开 Open the door 123";
    const Font f = Font::system(13);
    const Color black = Color::black();
    return {
        {"plain", text, f, 300, 1, LineBreakMode::TailTruncation, TextAlignment::Left, black, 2},
        {"narrower, ellipsis", text, f, 90, 1, LineBreakMode::TailTruncation, TextAlignment::Left, black, 2},
        {"head truncation", text, f, 90, 1, LineBreakMode::HeadTruncation, TextAlignment::Left, black, 2},
        {"clipped", text, f, 90, 1, LineBreakMode::Clip, TextAlignment::Left, black, 2},
        {"two lines", text, f, 90, 2, LineBreakMode::WordWrap, TextAlignment::Left, black, 2},
        {"any lines, char wrap", text, f, 90, 0, LineBreakMode::CharWrap, TextAlignment::Left, black, 2},
        {"centred", text, f, 300, 1, LineBreakMode::TailTruncation, TextAlignment::Center, black, 2},
        {"right", text, f, 300, 1, LineBreakMode::TailTruncation, TextAlignment::Right, black, 2},
        {"bold", text, Font::boldSystem(13), 300, 1, LineBreakMode::TailTruncation, TextAlignment::Left,
         black, 2},
        {"larger", text, Font::system(17), 300, 1, LineBreakMode::TailTruncation, TextAlignment::Left, black,
         2},
        {"red", text, f, 300, 1, LineBreakMode::TailTruncation, TextAlignment::Left, Color::rgb(255, 0, 0),
         2},
        {"scale 1", text, f, 300, 1, LineBreakMode::TailTruncation, TextAlignment::Left, black, 1},
        {"scale 3", text, f, 300, 1, LineBreakMode::TailTruncation, TextAlignment::Left, black, 3},
        {"other text", "宝贝7 5岁", f, 300, 1, LineBreakMode::TailTruncation, TextAlignment::Left, black, 2},
        {"other family", text, Font("DejaVu Sans Mono, WenQuanYi Micro Hei", 13), 300, 1,
         LineBreakMode::TailTruncation, TextAlignment::Left, black, 2},
    };
}

class TextLayoutCacheTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        TextLayoutCache::clear();
    }
    void TearDown() override {
        TextLayoutCache::setTakesKnownClip(true);
        TextLayoutCache::clear();
        UiTest::TearDown();
    }

    static ImagePtr renderCase(const LabelCase& c) {
        auto holder = make<View>(Rect(0, 0, 320, 60));
        holder->setBackgroundColor(Color::whiteColor());
        auto label = make<Label>(Rect(7.5, 3, c.width, 50));
        label->setText(c.text);
        label->setFont(c.font);
        label->setNumberOfLines(c.lines);
        label->setLineBreakMode(c.mode);
        label->setTextAlignment(c.alignment);
        label->setTextColor(c.color);
        holder->addSubview(label);
        return Renderer::render(*holder, c.scale);
    }
};

TEST_F(TextLayoutCacheTest, KeptLayoutsDrawExactlyWhatFreshLayoutsDraw) {
    const auto cases = labelCases();
    std::vector<ImagePtr> fresh;
    for (const auto& c : cases) {
        TextLayoutCache::clear();
        fresh.push_back(renderCase(c));
    }
    // Every case again twice without clearing: the second round draws only kept layouts.
    TextLayoutCache::clear();
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < cases.size(); ++i) {
            EXPECT_TRUE(TestDriver::samePixels(*renderCase(cases[i]), *fresh[i]))
                << cases[i].name << ", round " << round;
        }
    }
    // Colour is not part of a layout: the red case reuses the plain one's from the first round on.
    const auto counters = TextLayoutCache::counters();
    EXPECT_EQ(counters.layoutMisses, cases.size() - 1);
    EXPECT_EQ(counters.layoutHits, cases.size() + 1);
}

// A label that shrinks its font to fit draws as a label given the smaller font would; the text is drawn
// shrunk only when it is too wide (first in each row: the label, then the same without shrinking, then
// with the smaller font set).
TEST_F(TextLayoutCacheTest, ALabelShrinkingItsFontDrawsWhatTheSmallerFontDraws) {
    const std::string text = "小兔子乖乖 把门开开 123";
    const Font f = Font::system(17);
    const double wide = f.widthOfText(text);
    auto draw = [&](double width, bool shrinks, const Font& font) {
        auto holder = make<View>(Rect(0, 0, 320, 40));
        holder->setBackgroundColor(Color::whiteColor());
        auto label = make<Label>(Rect(4, 5, width, 30));
        label->setText(text);
        label->setFont(font);
        label->setAdjustsFontSizeToFitWidth(shrinks);
        holder->addSubview(label);
        return Renderer::render(*holder, 2);
    };
    const double narrow = std::floor(wide * 0.6);
    const Font smaller = f.withSize(std::max(6.0, 17 * narrow / wide));
    EXPECT_TRUE(TestDriver::samePixels(*draw(narrow, true, f), *draw(narrow, false, smaller)));
    EXPECT_FALSE(TestDriver::samePixels(*draw(narrow, true, f), *draw(narrow, false, f)));
    EXPECT_TRUE(TestDriver::samePixels(*draw(wide + 10, true, f), *draw(wide + 10, false, f)));
}

// Short bold texts, as a picker wheel shows them, cut by their holder's top and foot at every whole pixel
// row of a scale 2 picture: kept coverage cut to the clip must give the glyphs' pixels wherever it is used.
// (Antialiasing can reach a pixel past a glyph's box along the text as well as across it.)
TEST_F(TextLayoutCacheTest, TextsCutAtEveryRowDrawWhatTheirGlyphsDraw) {
    const char* texts[] = {"2014年", "2010年", "3月", "3日", "12月", "小兔子乖乖 31"};
    const Font font = Font::boldSystem(17);
    auto render = [&](const char* text, double y) {
        auto holder = make<View>(Rect(0, 0, 120, 40));
        holder->setBackgroundColor(Color::rgb(72, 76, 84));
        auto wheel = make<View>(Rect(0, 5, 120, 30));
        wheel->setClipsToBounds(true);
        holder->addSubview(wheel);
        auto label = make<Label>(Rect(0, y, 120, font.lineHeight()));
        label->setText(text);
        label->setFont(font);
        label->setTextColor(Color::rgb(194, 194, 194));
        label->setTextAlignment(TextAlignment::Center);
        wheel->addSubview(label);
        return Renderer::render(*holder, 2);
    };
    for (const char* text : texts) {
        for (double y = -font.lineHeight(); y <= 30; y += 0.5) {
            TextLayoutCache::setKeepsCoverage(false);
            const ImagePtr glyphs = render(text, y);
            TextLayoutCache::setKeepsCoverage(true);
            EXPECT_TRUE(TestDriver::samePixels(*render(text, y), *glyphs)) << text << " at " << y << ", made";
            EXPECT_TRUE(TestDriver::samePixels(*render(text, y), *glyphs)) << text << " at " << y << ", kept";
        }
    }
}

// Kept coverage against glyphs drawn one by one: every label case at several origins, in a see-through
// colour with a shadow, inside a half-transparent group and cut by a clipping holder.
TEST_F(TextLayoutCacheTest, KeptCoverageDrawsExactlyWhatGlyphsDraw) {
    struct Setting {
        const char* name;
        Point origin;
        bool translucent;
        bool group;
        bool cut; // the holder clips through the text
        double height = 50;
        // The kept coverage is laid through a clip of whole pixels (the holder's, or the label's box) that
        // cuts the glyphs; at the right, and through a box between pixels, they are drawn one by one.
        bool cutsCoverage = false;
    };
    const std::vector<Setting> settings = {
        {"whole points", {7, 3}, false, false, false},
        {"half points", {7.5, 3.5}, false, false, false},
        {"quarter points", {7.25, 2.75}, false, false, false},
        {"off the binary grid", {7.3, 3.1}, false, false, false},
        // The box's edges between pixels, the glyphs' origin on the grid.
        {"box between pixels", {7.3125, 3.140625}, false, false, false},
        {"box between pixels, see-through with shadow", {7.3125, 3.140625}, true, false, false},
        {"box between pixels, cut by the holder", {-3.1875, 3.140625}, false, false, true, 50, true},
        {"see-through with shadow", {7.5, 3}, true, false, false},
        {"in a half-transparent group", {7.5, 3}, false, true, false},
        {"cut by the holder", {15, -22}, false, false, true, 50, true},
        {"cut by the holder lower", {15, -25.5}, false, false, true, 50, true},
        {"cut by the holder at the foot", {15, 31}, false, false, true, 50, true},
        {"cut by the holder at the foot, see-through with shadow", {15, 31.5}, true, false, true, 50, true},
        {"cut by the holder at the left", {-3, 3}, false, false, true, 50, true},
        {"cut by the holder at the right", {290, 3}, false, false, true},
        {"wholly outside the holder", {7.5, -58}, false, false, true},
        {"box cutting the text", {7, 3}, false, false, false, 8, true},
        {"box cutting the text, see-through with shadow", {7.5, 3}, true, false, false, 8, true},
        {"box cutting the text, cut by the holder", {15, -1}, false, false, true, 8, true},
        {"box between pixels cutting the text", {7.3125, 3.140625}, false, false, false, 8},
    };
    auto render = [](const LabelCase& c, const Setting& s) {
        auto holder = make<View>(Rect(0, 0, 320, 60));
        holder->setBackgroundColor(Color::rgb(240, 230, 200));
        auto inner = make<View>(Rect(0, 0, 320, 60));
        inner->setClipsToBounds(s.cut);
        if (s.group) {
            inner->setAlpha(0.5);
        }
        auto label = make<Label>(Rect(s.origin.x, s.origin.y, c.width, s.height));
        label->setText(c.text);
        label->setFont(c.font);
        label->setNumberOfLines(c.lines);
        label->setLineBreakMode(c.mode);
        label->setTextAlignment(c.alignment);
        label->setTextColor(s.translucent ? c.color.withAlpha(0.6) : c.color);
        if (s.translucent) {
            label->setShadowColor(Color(0.1, 0.2, 0.9, 0.35));
            label->setShadowOffset(Size{1, 1});
        }
        inner->addSubview(label);
        holder->addSubview(inner);
        return Renderer::render(*holder, c.scale);
    };
    auto cases = labelCases();
    // A bold row title of the plain list: cut through by a clip, its glyphs are bounded otherwise than a
    // mask.
    cases.push_back({"row title", "小兔子乖乖 31", Font::boldSystem(17), 295, 1,
                     LineBreakMode::TailTruncation, TextAlignment::Left, Color::black(), 2});
    std::vector<uint64_t> cuts(settings.size());
    for (const auto& c : cases) {
        for (size_t i = 0; i < settings.size(); ++i) {
            const Setting& s = settings[i];
            TextLayoutCache::setKeepsCoverage(false);
            const ImagePtr glyphs = render(c, s);
            TextLayoutCache::setKeepsCoverage(true);
            // The first time makes the coverage, the second draws what was kept.
            EXPECT_TRUE(TestDriver::samePixels(*render(c, s), *glyphs))
                << c.name << ", " << s.name << ", made";
            const uint64_t before = TextLayoutCache::counters().coverageCuts;
            EXPECT_TRUE(TestDriver::samePixels(*render(c, s), *glyphs))
                << c.name << ", " << s.name << ", kept";
            cuts[i] += TextLayoutCache::counters().coverageCuts - before;
        }
    }
    for (size_t i = 0; i < settings.size(); ++i) {
        EXPECT_EQ(cuts[i] > 0, settings[i].cutsCoverage) << settings[i].name << ": " << cuts[i];
    }
    const auto counters = TextLayoutCache::counters();
    EXPECT_GT(counters.coverageHits, labelCases().size() * 4);
    EXPECT_GT(counters.coverageBytes, 0u);
    TextLayoutCache::clear();
    EXPECT_EQ(TextLayoutCache::counters().coverageBytes, 0u);
}

// Labels take the clip the renderer follows (clipping views upright on whole pixels) instead of copying
// Cairo's, and draw what they draw with Cairo's copy; other clips are not followed.
TEST_F(TextLayoutCacheTest, LabelsInClipsFollowedByTheRendererDrawWhatCairosClipGives) {
    struct Scene {
        const char* name;
        Rect clipper; // a clipping view in the holder (320 x 80)
        Rect inner;   // a clipping view in it, when not empty
        Point label;  // the label's origin in the innermost clipping view
        double scale;
        double radius; // the clipper's corners
        bool rotated;  // the clipper turned a little
        bool taken;    // the labels' clip comes from the renderer
    };
    const std::vector<Scene> scenes = {
        {"clip well round the text", {10, 10, 300, 60}, {}, {7, 8}, 2, 0, false, true},
        {"clip well round the text, scale 1", {10, 10, 300, 60}, {}, {7, 8}, 1, 0, false, true},
        {"text wholly past the clip", {10, 10, 300, 60}, {}, {7, 70}, 2, 0, false, true},
        {"text wholly past the clip, scale 1", {10, 10, 300, 60}, {}, {-200, 8}, 1, 0, false, true},
        {"clip cutting the text", {10, 10, 300, 20}, {}, {7, 8}, 2, 0, false, true},
        {"clip cutting the text, scale 1", {10, 10, 60, 60}, {}, {7, 8}, 1, 0, false, true},
        {"clip past the window", {200, 10, 300, 60}, {}, {7, 8}, 2, 0, false, true},
        {"clips within clips", {10, 10, 300, 60}, {20, 5, 100, 50}, {3, 4}, 2, 0, false, true},
        {"clips within clips cutting the text",
         {10, 10, 300, 60},
         {20, 5, 40, 50},
         {3, 4},
         2,
         0,
         false,
         true},
        {"clips that do not meet", {10, 10, 100, 60}, {150, 5, 100, 50}, {3, 4}, 2, 0, false, false},
        {"clip between points, on whole pixels at scale 2",
         {10.5, 10.5, 300, 60},
         {},
         {7, 8},
         2,
         0,
         false,
         true},
        {"clip between pixels", {10.25, 10.25, 300, 60}, {}, {7, 8}, 2, 0, false, false},
        {"clip between pixels, scale 1", {10.5, 10.5, 300, 60}, {}, {7, 8}, 1, 0, false, false},
        {"round-cornered clip", {10, 10, 300, 60}, {}, {7, 8}, 2, 12, false, false},
        {"round-cornered clip round a square one",
         {10, 10, 300, 60},
         {20, 5, 100, 50},
         {3, 4},
         2,
         12,
         false,
         false},
        {"turned clip", {10, 10, 300, 60}, {}, {7, 8}, 2, 0, true, false},
    };
    auto render = [](const Scene& s) {
        auto holder = make<View>(Rect(0, 0, 320, 80));
        holder->setBackgroundColor(Color::rgb(240, 230, 200));
        auto clipper = make<View>(s.clipper);
        clipper->setClipsToBounds(true);
        clipper->layer().setCornerRadius(s.radius);
        clipper->setBackgroundColor(Color::rgb(250, 250, 250));
        if (s.rotated) {
            clipper->setTransform(AffineTransform::rotation(0.05));
        }
        holder->addSubview(clipper);
        ViewPtr parent = clipper;
        if (!s.inner.isEmpty()) {
            auto inner = make<View>(s.inner);
            inner->setClipsToBounds(true);
            clipper->addSubview(inner);
            parent = inner;
        }
        for (int i = 0; i < 2; ++i) {
            auto label = make<Label>(Rect(s.label.x + 120 * i, s.label.y, 110, 30));
            label->setText(i == 0 ? "小兔子乖乖 31" : "Story time");
            label->setFont(Font::system(15));
            label->setTextColor(Color::rgb(40, 40, 40));
            parent->addSubview(label);
        }
        return Renderer::render(*holder, s.scale);
    };
    for (const auto& s : scenes) {
        TextLayoutCache::setTakesKnownClip(false);
        const ImagePtr copied = render(s);
        TextLayoutCache::setTakesKnownClip(true);
        const uint64_t before = TextLayoutCache::counters().knownClipsTaken;
        EXPECT_TRUE(TestDriver::samePixels(*render(s), *copied)) << s.name;
        const uint64_t taken = TextLayoutCache::counters().knownClipsTaken - before;
        EXPECT_EQ(taken > 0, s.taken) << s.name << ": " << taken;
    }
    // Nothing stays armed or followed once drawing is over.
    EXPECT_FALSE(TextLayoutCache::knownClip().armed);
    EXPECT_EQ(TextLayoutCache::knownClip().cr, nullptr);
}

TEST_F(TextLayoutCacheTest, KeptMeasurementsAnswerWhatFreshMeasuringAnswers) {
    struct Measure {
        std::string text;
        Font font;
        double width;
        int lines;
        LineBreakMode mode;
    };
    const std::string text = "小兔子乖乖 把门开开 Open the door, the wolf is outside 123";
    const std::vector<Measure> cases = {
        {text, Font::system(13), 0, 1, LineBreakMode::TailTruncation},
        {text, Font::system(13), 80, 1, LineBreakMode::TailTruncation},
        {text, Font::system(13), 80, 2, LineBreakMode::WordWrap},
        {text, Font::system(13), 80, 0, LineBreakMode::WordWrap},
        {text, Font::system(13), 80, 0, LineBreakMode::CharWrap},
        {text, Font::system(13), 80, 1, LineBreakMode::Clip},
        {text, Font::boldSystem(13), 80, 0, LineBreakMode::WordWrap},
        {text, Font::system(19), 80, 0, LineBreakMode::WordWrap},
        {"7岁", Font::system(11), 33, 1, LineBreakMode::TailTruncation},
    };
    std::vector<Size> fresh;
    for (const auto& c : cases) {
        TextLayoutCache::clear();
        fresh.push_back(c.font.sizeOfText(c.text, c.width, c.lines, c.mode));
    }
    TextLayoutCache::clear();
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < cases.size(); ++i) {
            EXPECT_EQ(cases[i].font.sizeOfText(cases[i].text, cases[i].width, cases[i].lines, cases[i].mode),
                      fresh[i])
                << "case " << i << ", round " << round;
        }
    }
    EXPECT_EQ(TextLayoutCache::counters().measureHits, cases.size());
    // The cases do differ, so a key that left something out could not have passed.
    EXPECT_NE(fresh[0], fresh[1]);
    EXPECT_NE(fresh[1], fresh[2]);
    EXPECT_NE(fresh[3], fresh[6]);
}

TEST_F(TextLayoutCacheTest, TablesStayWithinTheirCapacityAndRemeasureWhatTheyForgot) {
    const Font font = Font::system(12);
    const Size first = font.sizeOfText("entry 0");
    for (size_t i = 1; i < TextLayoutCache::kMeasureCapacity + 10; ++i) {
        font.sizeOfText("entry " + std::to_string(i));
    }
    auto counters = TextLayoutCache::counters();
    EXPECT_EQ(counters.measured, TextLayoutCache::kMeasureCapacity);
    EXPECT_EQ(counters.measureHits, 0u);

    // The oldest entry was dropped: measuring it again is a miss that answers the same size.
    EXPECT_EQ(font.sizeOfText("entry 0"), first);
    EXPECT_EQ(TextLayoutCache::counters().measureMisses, counters.measureMisses + 1);
    // A recent one is still held.
    font.sizeOfText("entry " + std::to_string(TextLayoutCache::kMeasureCapacity + 5));
    EXPECT_EQ(TextLayoutCache::counters().measureHits, 1u);
}

TEST_F(TextLayoutCacheTest, AnEntryAskedForSinceItCameInOutlivesOlderOnes) {
    const Font font = Font::system(12);
    const size_t capacity = TextLayoutCache::kMeasureCapacity;
    auto text = [](size_t i) { return "entry " + std::to_string(i); };
    for (size_t i = 0; i < capacity; ++i) {
        font.sizeOfText(text(i));
    }
    font.sizeOfText(text(0));        // asked for again: kept past its turn
    font.sizeOfText(text(capacity)); // one more: the oldest not asked for goes, entry 1
    const auto before = TextLayoutCache::counters();
    for (size_t i = 2; i <= capacity; ++i) {
        font.sizeOfText(text(i));
    }
    font.sizeOfText(text(0));
    auto after = TextLayoutCache::counters();
    EXPECT_EQ(after.measureHits - before.measureHits, capacity);
    EXPECT_EQ(after.measureMisses, before.measureMisses);
    font.sizeOfText(text(1));
    EXPECT_EQ(TextLayoutCache::counters().measureMisses, before.measureMisses + 1);
    EXPECT_EQ(TextLayoutCache::counters().measured, capacity);
}

} // namespace
} // namespace ui
