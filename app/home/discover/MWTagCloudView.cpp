#include "app/home/discover/MWTagCloudView.h"

#include <algorithm>
#include <iterator>

#include "platform/ui/Font.h"
#include "platform/ui/Label.h"

namespace {
constexpr double kTagHeight = 36;
constexpr double kGap = 10;
const ui::Color kTagColors[] = {ui::Color::rgb(255, 149, 91), ui::Color::rgb(99, 190, 122),
                                ui::Color::rgb(85, 176, 248), ui::Color::rgb(237, 109, 133),
                                ui::Color::rgb(166, 124, 222)};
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
