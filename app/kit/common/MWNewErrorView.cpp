#include "app/kit/common/MWNewErrorView.h"

#include "app/kit/common/MWCommonViewStyle.h"
#include "app/protocol/transport/MWBaseService.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"

namespace {
constexpr double kBlockHeight = 200;
constexpr int64_t kConnectionFailure = -4; // service error: the connection failed
constexpr int64_t kNoSuchInformation = -7; // service error: the server's return code 5
} // namespace

std::string MWNewErrorView::messageForError(const std::optional<core::Error>& error) {
    if (error && error->domain == kMWServiceErrorDomain) {
        if (error->code == kConnectionFailure) {
            return "当前无网络\n请点击屏幕刷新\n  或者去听听本地故事吧！";
        }
        if (error->code == kNoSuchInformation) {
            return "抱歉\n没有相关信息\n\n";
        }
    }
    return "网络信息读取失败\n请点击屏幕重试\n  或者去听听本地故事吧！";
}

MWNewErrorView::MWNewErrorView(const std::optional<core::Error>& error)
    : ui::View(ui::Screen::main().bounds()) {
    aboveView_ = ui::make<ui::View>(ui::Rect(0, 150, 320, kBlockHeight));
    imageView_ = ui::make<ui::ImageView>(ui::Rect(85, 0, 149, 97));
    imageView_->setImageNamed(mw_common::kDefaultNormalImage);
    aboveView_->addSubview(imageView_);

    label_ = ui::make<ui::TextView>(ui::Rect(3, 102, 320, 100));
    label_->setEditable(false);
    label_->setUserInteractionEnabled(false); // taps go through to the view's retry recogniser
    label_->setTextAlignment(ui::TextAlignment::Center);
    label_->setBackgroundColor(ui::Color::clear());
    label_->setFont(mw_common::stateTextFont());
    label_->setTextColor(mw_common::stateTextColor());
    label_->setText(messageForError(error));
    aboveView_->addSubview(label_);
    addSubview(aboveView_);
}

std::shared_ptr<MWNewErrorView> MWNewErrorView::create(const std::optional<core::Error>& error,
                                                       std::function<void()> action) {
    auto view = std::make_shared<MWNewErrorView>(error);
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    if (action) {
        tap->addHandler([action = std::move(action)](ui::GestureRecognizer&) { action(); });
    }
    view->addGestureRecognizer(tap);
    return view;
}

void MWNewErrorView::setFrame(const ui::Rect& frame) {
    ui::View::setFrame(frame);
    centreAboveView();
}

void MWNewErrorView::boundsSizeDidChange(ui::Size oldSize) {
    ui::View::boundsSizeDidChange(oldSize);
    centreAboveView();
}

void MWNewErrorView::centreAboveView() {
    if (!aboveView_) {
        return;
    }
    ui::Rect f = aboveView_->frame();
    f.origin.y = (bounds().height() - kBlockHeight) / 2;
    aboveView_->setFrame(f);
}
