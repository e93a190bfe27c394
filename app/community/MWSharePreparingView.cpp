#include "app/community/MWSharePreparingView.h"

#include <algorithm>
#include <cmath>

#include "platform/core/SharedSlot.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Application.h"
#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace {

// Made with the main screen's bounds; taken off the screen when it leaves the slot.
core::SharedSlot<MWSharePreparingView>& preparingViewSlot() {
    static auto* slot = new core::SharedSlot<MWSharePreparingView>(
        {.make = [] { return std::make_shared<MWSharePreparingView>(ui::Screen::main().bounds()); },
         .retire = [](const std::shared_ptr<MWSharePreparingView>& panel) { panel->removeFromSuperview(); }});
    return *slot;
}

} // namespace

std::shared_ptr<MWSharePreparingView> MWSharePreparingView::sharedInstance() {
    STORYAPP_DCHECK_MAIN_THREAD();
    return preparingViewSlot().get();
}

void MWSharePreparingView::destroyInstance() {
    STORYAPP_DCHECK_MAIN_THREAD();
    preparingViewSlot().reset();
}

MWSharePreparingView::MWSharePreparingView(ui::Rect frame) : ui::View(frame) {
    auto dim = std::make_shared<ui::View>(bounds());
    dim->setBackgroundColor(ui::Color::black());
    dim->setAlpha(0.8);
    addSubview(dim);

    uploadProgress_ = std::make_shared<ui::ProgressView>(ui::Rect(90, 195, 142, 13));
    uploadProgress_->setProgress(0);
    addSubview(uploadProgress_);

    waitLabel_ = std::make_shared<ui::Label>(ui::Rect(0, 220, 320, 15));
    waitLabel_->setBackgroundColor(ui::Color::clear());
    waitLabel_->setTextColor(ui::Color::whiteColor());
    waitLabel_->setTextAlignment(ui::TextAlignment::Center);
    waitLabel_->setFont(ui::Font::boldSystem(15));
    waitLabel_->setText(kWaitText);
    addSubview(waitLabel_);

    cancelButton_ = ui::Button::create(ui::ButtonType::Custom,
                                       ui::Rect(frame.width() / 2 - 37, frame.height() / 2 + 40, 74, 28));
    cancelButton_->layer().setCornerRadius(6);
    cancelButton_->setClipsToBounds(true);
    cancelButton_->setExclusiveTouch(true);
    cancelButton_->setTitle("取  消");
    cancelButton_->titleLabel()->setFont(ui::Font::boldSystem(15));
    cancelButton_->setBackgroundColor(ui::Color::rgb(118, 114, 113));
    // A child of this view: it goes with it.
    cancelButton_->addHandler(ui::ControlEventTouchUpInside, [this](ui::Control&) { cancelPressed(); });
    addSubview(cancelButton_);
}

void MWSharePreparingView::showView() {
    STORYAPP_DCHECK_MAIN_THREAD();
    uploadProgress_->setProgress(0);
    waitLabel_->setText(kWaitText);
    if (auto window = ui::Application::shared().keyWindow()) {
        window->addSubview(shared_from_this());
    }
}

void MWSharePreparingView::setUploadProgress(double progress) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // An upload reports what it knows; a NaN or out-of-range fraction must not reach the bar.
    const double p = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
    uploadProgress_->setProgress(static_cast<float>(p));
}

void MWSharePreparingView::showFail() {
    STORYAPP_DCHECK_MAIN_THREAD();
    waitLabel_->setText(kFailText);
}

void MWSharePreparingView::hideView() {
    STORYAPP_DCHECK_MAIN_THREAD();
    removeFromSuperview();
}

void MWSharePreparingView::cancelPressed() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (auto d = delegate_.lock()) {
        d->cancelDidClick();
    }
}
