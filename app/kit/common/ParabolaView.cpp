/*
 * Moves a picture along a quadratic Bézier curve while shrinking it, then takes the whole view off
 * its superview. initWithImg sets the curve's points and the picture, so it must come before
 * startRuning, whose repeating timer calls updateParabola until the clip time reaches its end.
 */
#include "app/kit/common/ParabolaView.h"

#include <algorithm>

#include "platform/ui/Screen.h"

ParabolaView::ParabolaView() : ui::View(ui::Rect(0, 0, 320, ui::Screen::main().bounds().height())) {}

std::shared_ptr<ParabolaView> ParabolaView::initWithImg(ui::ImagePtr image, ui::Size size, ui::Point start) {
    auto view = std::make_shared<ParabolaView>();
    view->startPoint_ = start;
    // This is a control point, which pulls the curve towards itself: for a start of (60, 150) it
    // is (160, 75), and the curve's middle, u = 0.5, lies at (170, 187.5).
    view->topPoint_ = ui::Point{160, start.y / 2};
    view->bottomPoint_ = ui::Point{300, 450};
    view->currentClipTime_ = 0;
    view->mc_ = ui::make<ui::ImageView>(ui::Rect(0, 0, size.width, size.height));
    view->mc_->setImage(std::move(image));
    view->mc_->setCenter(start);
    view->addSubview(view->mc_);
    return view;
}

void ParabolaView::startRuning() {
    // shared_from_this needs a shared pointer to own the view already, as initWithImg arranges.
    std::weak_ptr<ParabolaView> weak = std::static_pointer_cast<ParabolaView>(shared_from_this());
    parabolaTimer_.start(kTickInterval, true, [weak] {
        if (auto self = weak.lock()) {
            self->updateParabola();
        }
    });
}

ui::Point ParabolaView::curvePoint(double u) const {
    const ui::Point s = startPoint_, t = topPoint_, e = bottomPoint_;
    return ui::Point{s.x + 2 * u * (t.x - s.x) + u * u * (s.x - 2 * t.x + e.x),
                     s.y + 2 * u * (t.y - s.y) + u * u * (s.y - 2 * t.y + e.y)};
}

void ParabolaView::updateParabola() {
    // The step is 1 at the start and grows with the clip time (float, as the flight's counter is).
    currentClipTime_ = currentClipTime_ + 3 - 2 * (kClipEnd - currentClipTime_) / kClipEnd;
    // The last step overshoots 80 (to about 81.5 on tick 45); the clamp lands the picture on the
    // end point at exactly half size.
    double u = std::min(static_cast<double>(currentClipTime_) / kClipEnd, 1.0);
    double scale = 1 - u / 2;
    mc_->setTransform(ui::AffineTransform::scale(scale, scale));
    mc_->setCenter(curvePoint(u));
    if (currentClipTime_ >= kClipEnd) {
        parabolaTimer_.invalidate();
        // Removing may drop the last owner: keep this view alive until the tick returns.
        auto self = shared_from_this();
        removeFromSuperview();
    }
}
