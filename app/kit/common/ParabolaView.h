#pragma once
// ParabolaView: the picture that flies from a list row to the library tab after "download". The view
// covers the screen; its picture starts centred at the start point and follows a quadratic curve through
// (160, start y / 2) to (300, 450), shrinking to half its size. A 0.01 s timer on the main run loop moves
// it; the step grows from 1 (of 80) as it goes, so the flight takes 45 ticks, after which the view
// removes itself.
//
// Ownership: the caller adds the view to a superview (normally the window), which holds it for the
// flight; the timer holds it only weakly, so a view dropped early simply stops. Main thread only.
#include <memory>

#include "platform/core/Timer.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

class ParabolaView : public ui::View {
public:
    static constexpr float kClipEnd = 80;
    static constexpr double kTickInterval = 0.01;

    // The view over (0, 0, 320, screen height) with the picture of `size` centred at `start`.
    static std::shared_ptr<ParabolaView> initWithImg(ui::ImagePtr image, ui::Size size, ui::Point start);

    ParabolaView();

    // Starts the flight timer.
    void startRuning();
    // One timer tick: advances the clip time, moves and scales the picture, ends the flight at 80.
    void updateParabola();

    const std::shared_ptr<ui::ImageView>& mc() const { return mc_; }
    float currentClipTime() const { return currentClipTime_; }
    bool isRunning() const { return parabolaTimer_.isValid(); }
    ui::Point startPoint() const { return startPoint_; }
    ui::Point topPoint() const { return topPoint_; }
    ui::Point bottomPoint() const { return bottomPoint_; }

    // The point of the curve at parameter u (0..1): S + 2u (T - S) + u^2 (S - 2T + E).
    ui::Point curvePoint(double u) const;

private:
    std::shared_ptr<ui::ImageView> mc_;
    core::Timer parabolaTimer_;
    float currentClipTime_ = 0;
    ui::Point startPoint_;
    ui::Point topPoint_;
    ui::Point bottomPoint_;
};
