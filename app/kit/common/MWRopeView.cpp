/*
 * Keeps one picture as tall as its view: construction, layout passes and size changes all go
 * through placeRope(), which works out the frame from the current bounds.
 */
#include "app/kit/common/MWRopeView.h"

MWRopeView::MWRopeView(const ui::Rect& frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::clear());
    ropeView_ = ui::make<ui::ImageView>();
    ropeView_->setImageNamed(kRopeImage);
    addSubview(ropeView_);
    placeRope();
}

void MWRopeView::placeRope() {
    ropeView_->setFrame(ui::Rect(0, 10, 320, bounds().height()));
}

void MWRopeView::layoutSubviews() {
    ui::View::layoutSubviews();
    placeRope();
}

void MWRopeView::boundsSizeDidChange(ui::Size oldSize) {
    ui::View::boundsSizeDidChange(oldSize);
    placeRope();
}
