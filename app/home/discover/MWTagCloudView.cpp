#include "app/home/discover/MWTagCloudView.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/ui/Font.h"
#include "platform/ui/Label.h"

namespace {
constexpr double kTagHeight = 36;
constexpr double kTagFontSize = 16;
constexpr double kTagPadding = 24; // 12 each side of the word
constexpr double kGap = 10;
// Deep enough that the white words read on each of them (3.8:1 or more).
const ui::Color kTagColors[] = {ui::Color::rgb(210, 96, 42), ui::Color::rgb(47, 138, 74),
                                ui::Color::rgb(42, 134, 196), ui::Color::rgb(194, 69, 106),
                                ui::Color::rgb(138, 92, 200)};
} // namespace

void MWTagCloudView::reloadData() {
    for (auto& b : buttons_)
        b->removeFromSuperview();
    buttons_.clear();
    auto source = dataSource_.lock();
    if (!source) return;
    const size_t count = std::min(source->numberOfTags(), kMaxTags);
    double x = kGap, y = kGap;
    const double width = bounds().width();
    for (size_t i = 0; i < count; ++i) {
        const std::string word = source->tagAtIndex(i);
        auto button = ui::Button::create(ui::ButtonType::Custom, ui::Rect(0, 0, 0, kTagHeight));
        button->setTitle(word);
        // Measured in the font the tag draws its word with, so that the whole word fits (a word as wide
        // as the cloud is the one that may end in "…").
        const ui::Font font = ui::Font::boldSystem(kTagFontSize);
        button->titleLabel()->setFont(font);
        ui::Label measure;
        measure.setFont(font);
        measure.setText(word);
        const double textWidth = measure.sizeThatFits(ui::Size{0, 0}).width;
        const double tagWidth = std::min(width - 2 * kGap, std::ceil(textWidth) + kTagPadding);
        if (x + tagWidth > width - kGap && x > kGap) {
            x = kGap;
            y += kTagHeight + kGap;
        }
        button->setFrame(ui::Rect(x, y, tagWidth, kTagHeight));
        button->setTitleColor(ui::Color::whiteColor());
        button->setBackgroundColor(kTagColors[i % std::size(kTagColors)]);
        button->layer().setCornerRadius(kTagHeight / 2);
        std::weak_ptr<MWTagCloudDataSource> weak = dataSource_;
        button->addHandler(ui::ControlEventTouchUpInside, [weak, i](ui::Control&) {
            if (auto s = weak.lock()) s->didSelectTagAtIndex(i);
        });
        addSubview(button);
        buttons_.push_back(button);
        x += tagWidth + kGap;
    }
}
