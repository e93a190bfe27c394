/*
 * Shows a loading picture with three dots that appear one after another. The constructor lays out
 * the pictures, create starts a repeating timer, and each tick calls loading, which derives the
 * visible dots from count_. hidden stops the ticks and then tells the delegate; it does not take
 * the view off the screen.
 */
#include "app/kit/common/MWLoadingView.h"

#include "platform/ui/Image.h"

namespace {
// A picture's size at 0.75, or `fallback` when the bundle lacks it (so the placeholder still shows).
ui::Size scaledSize(const char* name, ui::Size fallback) {
    auto image = ui::Image::named(name);
    // The fallback is scaled too: {100, 60} becomes 75 x 45.
    ui::Size s = image ? image->size() : fallback;
    return {s.width * 0.75, s.height * 0.75};
}
} // namespace

MWLoadingView::MWLoadingView(const ui::Rect& frame) : ui::View(frame) {
    double w = frame.width(), h = frame.height();
    loadingbackView_ = ui::make<ui::View>(ui::Rect(w / 2 - 50, h / 2 - 45, 150, 83.25));
    loadingbackView_->setBackgroundColor(ui::Color::clear());
    addSubview(loadingbackView_);

    ui::Size loadingSize = scaledSize("loading.png", {100, 60});
    auto loadingImage = ui::make<ui::ImageView>(ui::Rect(0, 0, loadingSize.width, loadingSize.height));
    loadingImage->setImageNamed("loading.png");
    loadingbackView_->addSubview(loadingImage);

    ui::Size pointSize = scaledSize("point.png", {8, 8});
    double backWidth = loadingbackView_->bounds().width();
    double backHeight = loadingbackView_->bounds().height();
    // The block is 150 x 83.25, so the dots start at x 82.5, 97.5 and 112.5, all at y 60.75.
    double x = backWidth / 2 + 7.5;
    double y = backHeight - 22.5;
    // Looping over the members' addresses lets one body fill all three pointers.
    for (auto* slot : {&firstPoint_, &secondPoint_, &thirdPoint_}) {
        *slot = ui::make<ui::ImageView>(ui::Rect(x, y, pointSize.width, pointSize.height));
        (*slot)->setImageNamed("point.png");
        loadingbackView_->addSubview(*slot);
        x += 15;
    }
}

std::shared_ptr<MWLoadingView> MWLoadingView::create(const ui::Rect& frame) {
    auto view = std::make_shared<MWLoadingView>(frame);
    // Started only once make_shared has returned, since startAnimation uses shared_from_this,
    // which needs an owning shared_ptr.
    view->startAnimation();
    return view;
}

void MWLoadingView::startAnimation() {
    // A second call while running leaves the timer and the dot cycle untouched; a start after a
    // stop begins again from count 0.
    if (timer_.isValid()) {
        return;
    }
    count_ = 0;
    std::weak_ptr<MWLoadingView> weak = std::static_pointer_cast<MWLoadingView>(shared_from_this());
    // The weak pointer keeps the repeating timer from holding the view alive.
    timer_.start(kTickInterval, true, [weak] {
        if (auto self = weak.lock()) {
            self->loading();
        }
    });
}

void MWLoadingView::stopAnimation() {
    timer_.invalidate();
}

void MWLoadingView::hidden() {
    stopAnimation();
    if (auto d = delegate()) {
        d->loadingHidden();
    }
}

void MWLoadingView::loading() {
    ++count_;
    int shown = 0; // dots shown, by count modulo 4: 1 -> none, 2 -> one, 3 -> two, 0 -> three
    switch (count_ % 4) {
    case 1:
        shown = 0;
        break;
    case 2:
        shown = 1;
        break;
    case 3:
        shown = 2;
        break;
    default:
        shown = 3;
        break;
    }
    // Dot n is visible when shown is at least n: shown 2 hides just the third. Ticks 1 to 5 thus
    // show 0, 1, 2, 3 and again 0 dots.
    firstPoint_->setHidden(shown < 1);
    secondPoint_->setHidden(shown < 2);
    thirdPoint_->setHidden(shown < 3);
}
