// MWEmptyPlayingViewController: the playing page with nothing to play.
#include "app/player/MWEmptyPlayingViewController.h"

#include "platform/core/ThreadChecker.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"

namespace {

// The face keeps the proportions of its picture (447 × 291) at a width that leaves the page its margins.
constexpr double kFaceWidth = 224;
constexpr double kFaceHeight = 146;
constexpr double kTextHeight = 24;
constexpr double kTextGap = 12;

} // namespace

void MWEmptyPlayingViewController::loadView() {
    setView(ui::make<ui::View>(ui::Screen::main().bounds()));
}

void MWEmptyPlayingViewController::viewDidLoad() {
    STORYAPP_DCHECK_MAIN_THREAD();
    MWBaseViewController::viewDidLoad();
    const ui::Rect page = view()->bounds();
    view()->setBackgroundColor(ui::Color::rgb(247, 245, 241));
    view()->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);

    // Face and text as one block, a little above the middle (the back button holds the top corner).
    const double top = (page.height() - kFaceHeight - kTextGap - kTextHeight) / 2 - 20;
    faceView_ =
        ui::make<ui::ImageView>(ui::Rect((page.width() - kFaceWidth) / 2, top, kFaceWidth, kFaceHeight));
    faceView_->setImageNamed(kFacePicture);
    faceView_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin |
                                   ui::AutoresizingFlexibleTopMargin | ui::AutoresizingFlexibleBottomMargin);
    view()->addSubview(faceView_);

    textLabel_ =
        ui::make<ui::Label>(ui::Rect(0, faceView_->frame().maxY() + kTextGap, page.width(), kTextHeight));
    textLabel_->setBackgroundColor(ui::Color::clear());
    textLabel_->setTextAlignment(ui::TextAlignment::Center);
    textLabel_->setFont(ui::Font::boldSystem(16));
    textLabel_->setTextColor(ui::Color::rgb(93, 93, 93));
    textLabel_->setText(kNoStoryText);
    textLabel_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin |
                                    ui::AutoresizingFlexibleBottomMargin);
    view()->addSubview(textLabel_);
}
