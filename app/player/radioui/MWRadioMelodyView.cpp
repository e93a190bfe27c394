#include "app/player/radioui/MWRadioMelodyView.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/Random.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Color.h"

MWRadioMelodyView::MWRadioMelodyView(ui::Rect frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::clear());
    const double width = bounds().width() / 19;
    const double height = bounds().height();
    for (int i = 0; i < 2 * kBarCount; i += 2) {
        const double h = random();
        auto bar = ui::make<ui::View>(ui::Rect(width * i, height - h, width, h));
        bar->setBackgroundColor(ui::Color::rgb(222, 222, 222));
        addSubview(bar);
        views_.push_back(std::move(bar));
    }
}

MWRadioMelodyView::~MWRadioMelodyView() {
    isAnimating_ = false;
    timer_.invalidate();
}

double MWRadioMelodyView::random() const {
    const double height = std::trunc(bounds().height());
    if (!(height >= 1)) {
        return 0;
    }
    const uint64_t steps = static_cast<uint64_t>(std::min(height, 4294967295.0)) * 100u;
    const auto r = static_cast<uint32_t>(core::Random::shared()->next());
    return static_cast<double>(r % steps) / 100;
}

void MWRadioMelodyView::startAnimating() {
    STORYAPP_DCHECK_MAIN_THREAD();
    isAnimating_ = true;
    timer_.invalidate();
    std::weak_ptr<ui::View> weak = weak_from_this();
    // The timer is a member, so its callback never outlives the view; the weak pointer keeps a callback
    // that drops the last owner from destroying the view under itself.
    timer_.start(kRedrawInterval, true, [this, weak] {
        if (auto self = weak.lock()) {
            redrawViews();
        }
    });
}

void MWRadioMelodyView::stopAnimating() {
    STORYAPP_DCHECK_MAIN_THREAD();
    isAnimating_ = false;
    timer_.invalidate();
}

void MWRadioMelodyView::redrawViews() {
    STORYAPP_DCHECK_MAIN_THREAD();
    const double height = bounds().height();
    for (const auto& bar : views_) {
        const double h = random();
        const ui::Rect f = bar->frame();
        bar->setFrame(ui::Rect(f.origin.x, height - h, f.size.width, h));
    }
}
