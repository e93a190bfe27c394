/*
 * Turns one random draw per bar into a new frame, keeping the bar's x and width.
 */
#include "app/player/MWMelodyBars.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/Random.h"

namespace melody_bars {

double randomHeight(double viewHeight) {
    // Whole points of height, times 100: the number of 0.01 steps below the height.
    const double height = std::trunc(viewHeight);
    // The negated test also catches NaN, which would fail a plain "height < 1".
    if (!(height >= 1)) {
        return 0;
    }
    const uint64_t steps = static_cast<uint64_t>(std::min(height, 4294967295.0)) * 100u;
    const auto r = static_cast<uint32_t>(core::Random::shared()->next());
    // A view 30.7 high gives 3000 steps, so the result runs from 0 to 29.99.
    return static_cast<double>(r % steps) / 100;
}

void redraw(const std::vector<ui::ViewPtr>& bars, double viewHeight) {
    for (const auto& bar : bars) {
        const double h = randomHeight(viewHeight);
        const ui::Rect f = bar->frame();
        bar->setFrame(ui::Rect(f.origin.x, viewHeight - h, f.size.width, h));
    }
}

} // namespace melody_bars
