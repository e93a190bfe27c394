#include "app/library/GWLabel.h"

#include <algorithm>
#include <set>
#include <string_view>

namespace {

// The byte length of the UTF-8 character starting at `at` (1 for a stray byte, cut at the end).
size_t keywordCharacterLength(std::string_view text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = 1;
    if (lead >= 0xF0) {
        length = 4;
    } else if (lead >= 0xE0) {
        length = 3;
    } else if (lead >= 0xC0) {
        length = 2;
    }
    return std::min(length, text.size() - at);
}

std::set<std::string_view> keywordCharactersOf(std::string_view text) {
    std::set<std::string_view> out;
    for (size_t at = 0; at < text.size();) {
        const size_t n = keywordCharacterLength(text, at);
        out.insert(text.substr(at, n));
        at += n;
    }
    return out;
}

} // namespace

std::vector<std::pair<size_t, size_t>> GWLabel::keywordRanges(const std::string& text,
                                                              const std::string& keyword) {
    std::vector<std::pair<size_t, size_t>> ranges;
    if (keyword.empty()) {
        return ranges;
    }
    const std::set<std::string_view> wanted = keywordCharactersOf(keyword);
    const std::string_view all(text);
    for (size_t at = 0; at < all.size();) {
        const size_t n = keywordCharacterLength(all, at);
        if (wanted.count(all.substr(at, n)) > 0) {
            if (!ranges.empty() && ranges.back().first + ranges.back().second == at) {
                ranges.back().second += n;
            } else {
                ranges.emplace_back(at, n);
            }
        }
        at += n;
    }
    return ranges;
}

std::shared_ptr<ui::AttributedLabel> GWLabel::labelWithFrame(ui::Rect frame, const std::string& text,
                                                             const ui::Font& font, const ui::Color& color,
                                                             const std::string& keyword,
                                                             const ui::Font& keywordFont,
                                                             const ui::Color& keywordColor) {
    (void)keywordFont; // the highlighted characters keep the label's font
    auto label = ui::make<ui::AttributedLabel>(frame);
    label->setBackgroundColor(ui::Color::clear());
    label->setFont(font);
    label->setTextColor(color);
    label->setText(text);
    std::vector<ui::ColorRun> runs;
    for (const auto& [location, length] : keywordRanges(text, keyword)) {
        runs.push_back(ui::ColorRun{location, length, keywordColor});
    }
    label->setColorRuns(std::move(runs));
    return label;
}

std::shared_ptr<ui::AttributedLabel> GWLabel::labelWithFrame(ui::Rect frame, const std::string& text,
                                                             const std::string& keyword) {
    const ui::Font font = ui::Font::boldSystem(17);
    return labelWithFrame(frame, text, font, textColor(), keyword, font, keywordColor());
}

std::shared_ptr<ui::AttributedLabel> GWLabel::categoryLabelWithFrame(ui::Rect frame, const std::string& text,
                                                                     const std::string& keyword) {
    const ui::Font font = ui::Font::boldSystem(12);
    return labelWithFrame(frame, text, font, textColor(), keyword, font, keywordColor());
}
