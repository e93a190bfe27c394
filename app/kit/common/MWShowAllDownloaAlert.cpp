#include "app/kit/common/MWShowAllDownloaAlert.h"

#include <string>

#include "platform/core/SharedSlot.h"

namespace {
// The height a bar-style progress view draws.
constexpr double kBarHeight = 3;

core::SharedSlot<MWShowAllDownloaAlert>& showAllDownloadAlertSlot() {
    static auto* slot = new core::SharedSlot<MWShowAllDownloaAlert>();
    return *slot;
}
} // namespace

std::shared_ptr<MWShowAllDownloaAlert> MWShowAllDownloaAlert::sharedInstance() {
    return showAllDownloadAlertSlot().get();
}

void MWShowAllDownloaAlert::destroySharedInstance() {
    showAllDownloadAlertSlot().reset();
}

MWShowAllDownloaAlert::~MWShowAllDownloaAlert() = default;

void MWShowAllDownloaAlert::showAlert() {
    removeAlertView();

    progressView_ = ui::make<ui::ProgressView>(ui::Rect(30, 50, 225, 90), ui::ProgressViewStyle::Bar);
    percentLabel_ = ui::make<ui::Label>(ui::Rect(220, 12, 40, 30));
    percentLabel_->setBackgroundColor(ui::Color::clear());
    percentLabel_->setFont(ui::Font::boldSystem(12));
    percentLabel_->setTextColor(ui::Color::whiteColor());
    percentLabel_->setTextAlignment(ui::TextAlignment::Left);

    auto alert =
        std::make_shared<ui::AlertView>("正在下载", "", std::weak_ptr<ui::AlertViewDelegate>(), "取消");
    std::weak_ptr<MWShowAllDownloaAlert> weak = shared_from_this();
    alert->setClickHandler([weak](ui::AlertView&, int) {
        if (auto self = weak.lock()) {
            if (auto d = self->delegate()) {
                d->cancelAllDownloadRequest();
            }
        }
    });
    // The bar is the alert's extra view: the alert sets it under its title with the buttons below it. A
    // progress view is as high as its bar whatever height it is given; kept at the 90 points asked, its
    // empty part would lie over "取消" and take the taps meant for it.
    progressView_->setFrame(ui::Rect(30, 40, 225, kBarHeight));
    alert->setContentView(progressView_);
    percentLabel_->setTextColor(ui::Color::black());
    percentLabel_->setFrame(ui::Rect(220, 15, 40, 30));
    alert->addSubview(percentLabel_);
    progressAlert_7_0_ = alert;
    alert->show();
}

void MWShowAllDownloaAlert::setDownloadProgress(float progress) {
    if (!progressView_ || !percentLabel_) {
        return;
    }
    progressView_->setProgress(progress);
    int percent = static_cast<int>(progress * 100);
    percentLabel_->setText(std::to_string(percent) + "%");
    if (progress == 1.0f && progressAlert_7_0_) {
        progressAlert_7_0_->dismissWithClickedButtonIndex(0, true);
    }
}

void MWShowAllDownloaAlert::removeAlertView() {
    if (progressAlert_7_0_ && progressAlert_7_0_->isVisible()) {
        progressAlert_7_0_->dismissWithClickedButtonIndex(progressAlert_7_0_->cancelButtonIndex(), false);
    }
}
