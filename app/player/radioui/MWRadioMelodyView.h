#pragma once
// MWRadioMelodyView: the equaliser bars of the radio playing screen. Ten bars in light grey stand on the
// bottom edge, one in every other nineteenth of the width; while animating each takes a new random height
// every 0.25 s.
//
//     auto melody = ui::make<MWRadioMelodyView>(ui::Rect(103, 20, 105, 50));
//     melody->startAnimating();      // bars jump on the main run loop's clock
//     melody->stopAnimating();       // bars keep their last heights
//
// The redraw timer is a member: it stops with the view. Thread contract: main thread only.
#include <memory>
#include <vector>

#include "platform/core/Timer.h"
#include "platform/ui/View.h"

class MWRadioMelodyView : public ui::View {
public:
    static constexpr int kBarCount = 10;
    static constexpr double kRedrawInterval = 0.25;

    explicit MWRadioMelodyView(ui::Rect frame);
    ~MWRadioMelodyView() override;

    // Starting again restarts the timer.
    void startAnimating();
    // The timer is released; the bars keep their heights.
    void stopAnimating();
    bool isAnimating() const { return isAnimating_; }

    // A bar height from 0 up to, not including, the view's height truncated to whole points, in steps of
    // 0.01. A view under one point high has no such height: the answer is then 0 (never a remainder by
    // zero).
    double random() const;
    // Every bar gets a new random height, standing on the bottom edge.
    void redrawViews();

    bool isTimerValid() const { return timer_.isValid(); }
    // The bars, left to right.
    const std::vector<ui::ViewPtr>& views() const { return views_; }
    void setViews(std::vector<ui::ViewPtr> views) { views_ = std::move(views); }

private:
    bool isAnimating_ = false;
    core::Timer timer_;
    std::vector<ui::ViewPtr> views_;
};
