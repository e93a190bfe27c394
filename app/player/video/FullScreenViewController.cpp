#include "app/player/video/FullScreenViewController.h"

#include "platform/core/ThreadChecker.h"
#include "platform/ui/Color.h"
#include "platform/ui/Screen.h"

namespace {
constexpr double kQuarterTurn = 1.5707963267948966;
} // namespace

FullScreenView::FullScreenView(const ui::Rect& frame) : ui::View(frame) {
    setAutoresizesSubviews(true);
    setBackgroundColor(ui::Color::black());
}

void FullScreenViewController::loadView() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The window stays portrait: the view is laid out landscape (the screen's long side across) and turned
    // a quarter to the right about the window's centre, as a landscape-right interface is.
    const auto screen = ui::Screen::main().bounds();
    fullScreenView_ = std::make_shared<FullScreenView>(ui::Rect(0, 0, screen.size.height, screen.size.width));
    fullScreenView_->setTransform(ui::AffineTransform::rotation(kQuarterTurn));
    fullScreenView_->setCenter(ui::Point{screen.size.width / 2, screen.size.height / 2});
    setView(fullScreenView_);
}

std::shared_ptr<FullScreenView> FullScreenViewController::fullScreenView() {
    view();
    return fullScreenView_;
}

unsigned FullScreenViewController::supportedInterfaceOrientations() {
    if (allowPortraitFullscreen_) {
        return ui::OrientationMaskAll;
    }
    // Landscape with the home button on the right only (the mask bit of that orientation).
    constexpr unsigned kMaskLandscapeRight = 1u << 3;
    return kMaskLandscapeRight;
}

bool FullScreenViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return o == ui::OrientationLandscapeRight;
}
