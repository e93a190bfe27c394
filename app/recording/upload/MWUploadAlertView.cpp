#include "app/recording/upload/MWUploadAlertView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "app/kit/common/MWProgressIndicator.h"
#include "app/recording/upload/MWUploadManager.h"
#include "platform/core/RunLoop.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Font.h"

namespace {

// The alert with room for the bar and the percentage between its title and its button: the message is kept
// blank lines high (the plain alert lays out nothing else), and the two are laid over that blank space, so
// neither covers "取消" nor leaves the alert's box.
class UploadProgressAlert : public ui::AlertView {
public:
    static constexpr const char* kRoom = "\n\n";
    static constexpr double kBarHeight = 20;
    static constexpr double kLabelHeight = 18;

    UploadProgressAlert(std::shared_ptr<ui::View> bar, std::shared_ptr<ui::Label> label)
        : ui::AlertView("上传中", kRoom, std::weak_ptr<ui::AlertViewDelegate>{}, "取消"),
          bar_(std::move(bar)), label_(std::move(label)) {
        addSubview(bar_);
        addSubview(label_);
    }

    void layoutSubviews() override {
        ui::AlertView::layoutSubviews();
        // The blank message's box: from under the title to 12 points above the button.
        const double bottom = buttons().empty() ? bounds().height() : buttons().front()->frame().y() - 12;
        const double top = bottom - std::max(messageHeight(), kBarHeight + kLabelHeight + 2);
        const double width = bounds().width() - 40;
        bar_->setFrame(ui::Rect(20, top + 1, width, kBarHeight));
        label_->setFrame(ui::Rect(20, top + 1 + kBarHeight + 2, width, kLabelHeight));
    }

    // The blank message is room, not text: the dump shows the title alone (one line a view).
    void describe(std::ostream& out) const override { out << " title=\"" << title() << "\""; }

private:
    double messageHeight() const {
        for (const auto& view : subviews()) {
            auto text = std::dynamic_pointer_cast<ui::Label>(view);
            if (text && text != label_ && text->text() == kRoom) return text->frame().height();
        }
        return 0;
    }

    std::shared_ptr<ui::View> bar_;
    std::shared_ptr<ui::Label> label_;
};

} // namespace

std::shared_ptr<MWUploadAlertView> MWUploadAlertView::create(const ui::Rect& frame) {
    auto view = std::make_shared<MWUploadAlertView>(frame);
    view->present();
    return view;
}

MWUploadAlertView::MWUploadAlertView(const ui::Rect& frame) : ui::View(frame) {}

MWUploadAlertView::~MWUploadAlertView() {
    progressToken_.reset();
    if (alert_) {
        alert_->setClickHandler({});
        if (showing_) alert_->dismissWithClickedButtonIndex(0, false);
    }
}

void MWUploadAlertView::present() {
    STORYAPP_DCHECK_MAIN_THREAD();
    setUserInteractionEnabled(false); // the alert takes the touches; this view only marks the page
    indicator_ = std::make_shared<MWProgressIndicator>(ui::Rect(20, 50, 230, 20));
    indicator_->setTag(kProgressTag);
    label_ = std::make_shared<ui::Label>(ui::Rect(20, 72, 230, 18));
    label_->setTag(kLabelTag);
    label_->setFont(ui::Font::boldSystem(14));
    label_->setTextAlignment(ui::TextAlignment::Center);
    label_->setText("0%");
    alert_ = std::make_shared<UploadProgressAlert>(indicator_, label_);
    std::weak_ptr<MWUploadAlertView> weak = std::static_pointer_cast<MWUploadAlertView>(shared_from_this());
    alert_->setClickHandler([weak](ui::AlertView&, int) {
        if (auto self = weak.lock()) self->cancelPressed();
    });
    progressToken_ = core::NotificationCenter::defaultCenter().addObserver(
        kUploadProgressFromRequest, [weak](const core::Notification& n) {
            const float progress = n.userInfo.is_object() && n.userInfo.contains("newProgress") &&
                                           n.userInfo["newProgress"].is_number()
                                       ? n.userInfo["newProgress"].get<float>()
                                       : 0.0f;
            auto apply = [weak, progress] {
                if (auto self = weak.lock()) self->updateProgress(progress);
            };
            if (core::RunLoop::main()->isCurrent()) {
                apply();
            } else {
                core::RunLoop::main()->post(apply);
            }
        });
    showing_ = true;
    alert_->show();
}

const std::string& MWUploadAlertView::progressText() const {
    return label_->text();
}

void MWUploadAlertView::updateProgress(float progress) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!showing_ || !std::isfinite(progress)) return;
    progress_ = progress;
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", static_cast<int>(std::clamp(progress, 0.0f, 1.0f) * 100.0f));
    label_->setText(text);
    indicator_->setProgress(std::clamp(progress, 0.0f, 1.0f));
    if (progress >= 1.0f && !followsHost_) finish();
}

void MWUploadAlertView::followHost() {
    followsHost_ = true;
    progressToken_.reset();
}

void MWUploadAlertView::finish() {
    if (!showing_) return;
    auto self = shared_from_this(); // the delegate may drop its last reference
    if (auto d = delegate_.lock()) d->uploadAlertFinish();
    removeAlert();
}

void MWUploadAlertView::cancelPressed() {
    auto self = shared_from_this();
    if (progress_ < 1.0f || followsHost_) {
        if (auto d = delegate_.lock()) d->uploadAlertCancelClick();
    }
    removeAlert();
}

void MWUploadAlertView::removeAlert() {
    if (!showing_) return;
    showing_ = false;
    progressToken_.reset();
    // The click handler is running when the button was pressed; the alert dismisses itself after it.
    alert_->dismissWithClickedButtonIndex(0, true);
    removeFromSuperview();
}
