/*
 * Grows a picture from a point at the view's centre and accepts a closing tap only after that
 * animation. The recognizer is attached in the completion block, so earlier taps have nothing to
 * act on. The caller adds the view to a window, then starts the animation.
 */
#include "app/account/MWFingureExpandView.h"

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Screen.h"

MWFingureExpandView::MWFingureExpandView() : ui::View(ui::Screen::main().bounds()) {
    setBackgroundColor(ui::Color::black());
    setAccessibilityLabel(kCloseLabel);
    fingureView_ = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 0, 0});
    addSubview(fingureView_);
}

std::shared_ptr<MWFingureExpandView>
MWFingureExpandView::initWithImage(const std::shared_ptr<ui::ImageView>& source) {
    auto view = std::make_shared<MWFingureExpandView>();
    // A null source is allowed and leaves the picture empty on the black view.
    if (source) view->fingureView_->setImage(source->image());
    return view;
}

void MWFingureExpandView::showFromCenterToFullScreen() {
    const ui::Rect b = bounds();
    fingureView_->setFrame(ui::Rect{b.size.width / 2, b.size.height / 2, 0, 0});
    fingureView_->setAlpha(0.1);
    // Weak, so a view dropped during the animation is not kept alive; both blocks then do nothing.
    std::weak_ptr<MWFingureExpandView> weak =
        std::static_pointer_cast<MWFingureExpandView>(shared_from_this());
    ui::View::animate(
        kOpeningSeconds,
        [weak] {
            auto self = weak.lock();
            if (!self) return;
            const ui::Rect bounds = self->bounds();
            const double side = bounds.size.width;
            // Full width, centred vertically: on 320 x 480 the square has side 320 and starts at y
            // = (480 - 320) / 2 = 80.
            self->fingureView_->setFrame(ui::Rect{0, (bounds.size.height - side) / 2, side, side});
            self->fingureView_->setAlpha(1.0);
        },
        [weak](bool) {
            auto self = weak.lock();
            // Showing again must not attach a second recognizer.
            if (!self || self->tapReady_) return;
            self->tapReady_ = true;
            auto tap = std::make_shared<ui::TapGestureRecognizer>();
            tap->addHandler([weak](ui::GestureRecognizer&) {
                if (auto view = weak.lock()) view->handleTap();
            });
            self->addGestureRecognizer(tap);
        });
}

void MWFingureExpandView::handleTap() {
    removeFromSuperview();
}
