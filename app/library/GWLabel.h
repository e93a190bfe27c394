#pragma once
// GWLabel: makes the keyword-highlighting labels of the legacy story row (MWStoryCell). A label shows its
// text in one font and colour, and every character of the text that occurs anywhere in the keyword in the
// keyword colour: a search for "小熊" lights up each "小" and each "熊" of a name, wherever they stand, not
// only the word "小熊".
//
//     auto title = GWLabel::labelWithFrame(ui::Rect(70, 10, 165, 22), story->name().value_or(""), keyword);
//
// Characters are whole code points (a character of several UTF-8 bytes is one character) and compare
// exactly (no case folding). The keyword font is accepted but not applied: the highlighted characters
// keep the label's font. An empty keyword gives plain text.
//
// Stateless; the labels are views, so main thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/AttributedLabel.h"

class GWLabel {
public:
    GWLabel() = delete;

    // A label of the frame with the text in the font and colour, the keyword's characters in keywordColor.
    static std::shared_ptr<ui::AttributedLabel>
    labelWithFrame(ui::Rect frame, const std::string& text, const ui::Font& font, const ui::Color& color,
                   const std::string& keyword, const ui::Font& keywordFont, const ui::Color& keywordColor);
    // The row's title: bold system 17, brown, keyword red.
    static std::shared_ptr<ui::AttributedLabel> labelWithFrame(ui::Rect frame, const std::string& text,
                                                               const std::string& keyword);
    // The row's second line: bold system 12, brown, keyword red.
    static std::shared_ptr<ui::AttributedLabel>
    categoryLabelWithFrame(ui::Rect frame, const std::string& text, const std::string& keyword);

    // The byte ranges of the text's characters that occur in the keyword, neighbours joined.
    static std::vector<std::pair<size_t, size_t>> keywordRanges(const std::string& text,
                                                                const std::string& keyword);

    static ui::Color textColor() { return ui::Color(0.6, 0.4, 0.2, 1); } // brown
    static ui::Color keywordColor() { return ui::Color::redColor(); }
};
