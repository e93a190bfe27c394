#pragma once
// The jumping bars that the tab's now-playing button and the radio playing screen draw: random heights
// standing on the bottom edge of their view, redrawn by a repeating timer while animating.
//
//     timer_.invalidate();
//     melody_bars::startRedrawing(timer_, *this, kRedrawInterval);   // calls redrawViews() while alive
//
// Thread contract: main thread only.
#include <memory>
#include <vector>

#include "platform/core/Timer.h"
#include "platform/ui/View.h"

namespace melody_bars {

// A bar height from 0 up to, not including, `viewHeight` truncated to whole points, in steps of 0.01. A
// view under one point high has no such height: the answer is then 0 (never a remainder by zero).
double randomHeight(double viewHeight);

// Every bar gets a new random height, standing on the bottom edge of a view `viewHeight` high.
void redraw(const std::vector<ui::ViewPtr>& bars, double viewHeight);

// Starts `timer` repeating every `interval` seconds, calling view.redrawViews(). The timer is the view's
// member, so its callback never outlives the view; the weak pointer keeps a callback that drops the last
// owner from destroying the view under itself.
template <class MelodyView> void startRedrawing(core::Timer& timer, MelodyView& view, double interval) {
    std::weak_ptr<ui::View> weak = view.weak_from_this();
    timer.start(interval, true, [&view, weak] {
        if (auto alive = weak.lock()) {
            view.redrawViews();
        }
    });
}

} // namespace melody_bars
