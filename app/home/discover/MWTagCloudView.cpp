#include "app/home/discover/MWTagCloudView.h"

#include <algorithm>
#include <iterator>

#include "platform/ui/Font.h"
#include "platform/ui/Label.h"

namespace {
constexpr double kTagHeight = 36;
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
        ui::Label measure;
        measure.setFont(ui::Font::system(16));
        measure.setText(word);
        const double tagWidth = std::min(width - 2 * kGap, measure.sizeThatFits(ui::Size{0, 0}).width + 24);
        if (x + tagWidth > width - kGap && x > kGap) {
            x = kGap;
            y += kTagHeight + kGap;
        }
        auto button = ui::Button::create(ui::ButtonType::Custom, ui::Rect(x, y, tagWidth, kTagHeight));
        button->setTitle(word);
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
