// The keyword labels: which characters take the keyword colour, and the two ready-made label styles.
#include <gtest/gtest.h>

#include "app/library/GWLabel.h"

namespace {

// One mark per character of the text: 'k' in the keyword colour, '.' in the text colour.
std::string marks(const ui::AttributedLabel& label, const ui::Color& keywordColor) {
    std::string out;
    const std::string& text = label.text();
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        bool whole = true, none = true;
        for (size_t i = at; i < at + n; ++i) {
            (label.colorAtIndex(i) == keywordColor ? none : whole) = false;
        }
        out += whole ? 'k' : none ? '.' : '?'; // '?': a run cutting a character in two
        at += n;
    }
    return out;
}

TEST(GWLabelTest, EveryCharacterOfTheTextFoundInTheKeywordIsColoured) {
    struct Case {
        std::string text, keyword, marks;
    } cases[] = {
        {"大熊和小熊", "小熊", ".k.kk"}, // each character on its own, not the word "小熊" alone
        {"小熊过河", "熊小", "kk.."},    // the keyword's order does not matter
        {"abcab", "b", ".k..k"},
        {"ABCabc", "abc", "...kkk"}, // exact characters, no case folding
        {"熊😀熊x", "😀", ".k.."},     // a four-byte character is one character
        {"小熊过河", "", "...."},    // no keyword: plain text
        {"", "熊", ""},
    };
    const ui::Color red = ui::Color::redColor();
    for (const auto& c : cases) {
        auto label = GWLabel::labelWithFrame(ui::Rect(0, 0, 100, 20), c.text, c.keyword);
        EXPECT_EQ(label->text(), c.text);
        EXPECT_EQ(marks(*label, red), c.marks) << c.text << " / " << c.keyword;
    }
    // Neighbouring characters make one run.
    EXPECT_EQ(GWLabel::keywordRanges("大熊和小熊", "小熊"),
              (std::vector<std::pair<size_t, size_t>>{{3, 3}, {9, 6}}));
}

TEST(GWLabelTest, LabelStylesAndTheKeywordFontLeftUnapplied) {
    const ui::Color brown(0.6, 0.4, 0.2, 1);
    const ui::Rect frame(70, 25, 142, 30);
    struct Case {
        std::shared_ptr<ui::AttributedLabel> label;
        ui::Font font;
        ui::Color color, keywordColor;
    } cases[] = {
        {GWLabel::labelWithFrame(frame, "小熊", "熊"), ui::Font::boldSystem(17), brown,
         ui::Color::redColor()},
        {GWLabel::categoryLabelWithFrame(frame, "小熊", "熊"), ui::Font::boldSystem(12), brown,
         ui::Color::redColor()},
        // The keyword's own font (bold 30) is not applied: every character keeps the label's font.
        {GWLabel::labelWithFrame(frame, "小熊", ui::Font::system(14), ui::Color::black(), "熊",
                                 ui::Font::boldSystem(30), ui::Color::blueColor()),
         ui::Font::system(14), ui::Color::black(), ui::Color::blueColor()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.label->frame(), frame);
        EXPECT_EQ(c.label->font(), c.font);
        EXPECT_EQ(c.label->textColor(), c.color);
        EXPECT_EQ(c.label->colorAtIndex(0), c.color);
        EXPECT_EQ(c.label->colorAtIndex(3), c.keywordColor);
        EXPECT_EQ(c.label->colorRuns().size(), 1u);
    }
}

} // namespace
