#include "app/foundation/NetworkAlertView.h"

#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"

namespace {
constexpr double kWidth = 200;
constexpr double kHeight = 160;
} // namespace

NetworkAlertView::NetworkAlertView(ui::Rect frame) : ui::View(frame) {}

std::shared_ptr<NetworkAlertView> NetworkAlertView::create(const std::string& title) {
    const ui::Rect screen = ui::Screen::main().bounds();
    // Halves of the integer screen size, so the banner sits on whole points.
    const double x = static_cast<int>(screen.size.width) / 2 - kWidth / 2;
    const double y = static_cast<int>(screen.size.height) / 2 - kHeight / 2;
    auto view = std::make_shared<NetworkAlertView>(ui::Rect(x, y, kWidth, kHeight));
    view->setAlpha(0.7);
    view->setUserInteractionEnabled(false);

    auto background = std::make_shared<ui::ImageView>(ui::Rect(0, 0, kWidth, kHeight));
    if (auto image = ui::Image::named("network_view_bg.png")) {
        background->setImage(image->stretchable(10, 10));
    } else {
        background->setImageNamed("network_view_bg.png"); // drawn as a labelled placeholder
    }
    view->addSubview(background);

    auto label = std::make_shared<ui::Label>();
    label->setFont(ui::Font::named("Arial", 18));
    label->setText(title);
    const ui::Size size = label->sizeThatFits(ui::Size{0, 0});
    label->setFrame(
        ui::Rect(kWidth / 2 - size.width / 2, kHeight / 2 - size.height / 2, size.width, size.height));
    label->setBackgroundColor(ui::Color::clear());
    label->setTextColor(ui::Color::whiteColor());
    label->setTextAlignment(ui::TextAlignment::Center);
    view->addSubview(label);
    view->setMessagelbl(label);
    return view;
}

void NetworkAlertView::setMessage(const std::string& message) {
    if (auto label = messagelbl()) {
        label->setText(message);
    }
}

void NetworkAlertView::autoDismissWithDelay(int seconds) {
    std::weak_ptr<NetworkAlertView> weak = std::static_pointer_cast<NetworkAlertView>(shared_from_this());
    dismissTimer_.start(seconds, false, [weak] {
        if (auto self = weak.lock()) {
            self->dismiss();
        }
    });
}

void NetworkAlertView::dismiss() {
    cancel();
    removeFromSuperview();
}

void NetworkAlertView::cancel() {
    dismissTimer_.invalidate();
}
