#include "app/kit/common/MWMessageComposeController.h"

#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace {

const ui::Color kBarColor = ui::Color::rgb(247, 247, 247);
const ui::Color kLineColor = ui::Color::rgb(200, 199, 204);
const ui::Color kDimTextColor = ui::Color::rgb(110, 110, 110);

std::shared_ptr<ui::Window> composeWindow() {
    if (auto key = ui::Application::shared().keyWindow()) return key;
    auto windows = ui::Application::shared().windows();
    return windows.empty() ? nullptr : windows.front();
}

// The controller that a new modal screen is presented from: the last one presented over the window's root.
std::shared_ptr<ui::ViewController> topController() {
    auto window = composeWindow();
    auto top = window ? window->rootViewController() : nullptr;
    while (top) {
        auto presented = top->presentedViewController();
        if (!presented) break;
        top = presented;
    }
    return top;
}

std::string recipientsText(const std::vector<std::string>& recipients) {
    std::string text;
    for (const auto& r : recipients)
        text += (text.empty() ? "" : "、") + r;
    return text;
}

} // namespace

MWMessageComposeController::MWMessageComposeController(std::shared_ptr<sdk::MessageComposer> composer)
    : composer_(std::move(composer)) {}

void MWMessageComposeController::showCannotSendAlert() {
    const char* title = sdk::MessageComposer::isAvailable() ? kSmsUnavailableTitle : kSmsUnsupportedTitle;
    auto alert =
        std::make_shared<ui::AlertView>(title, "", std::weak_ptr<ui::AlertViewDelegate>{}, "我知道了");
    alert->show();
}

void MWMessageComposeController::install() {
    auto& screen = sdk::MessageComposer::screen();
    screen.canShow = [] { return topController() != nullptr; };
    screen.show = [](const std::shared_ptr<sdk::MessageComposer>& composer) {
        if (auto top = topController())
            top->presentViewController(std::make_shared<MWMessageComposeController>(composer), true);
    };
    screen.hide = [](const std::shared_ptr<sdk::MessageComposer>& composer) {
        if (auto shown = showing(*composer)) shown->dismissViewController(true);
    };
}

std::shared_ptr<MWMessageComposeController>
MWMessageComposeController::showing(const sdk::MessageComposer& composer) {
    auto window = composeWindow();
    for (auto c = window ? window->rootViewController() : nullptr; c; c = c->presentedViewController()) {
        auto compose = std::dynamic_pointer_cast<MWMessageComposeController>(c);
        if (compose && compose->composer().get() == &composer) return compose;
    }
    return nullptr;
}

void MWMessageComposeController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(ui::Color::whiteColor());
    const double width = root->bounds().size.width;
    const double height = root->bounds().size.height;
    std::weak_ptr<MWMessageComposeController> weak =
        std::static_pointer_cast<MWMessageComposeController>(shared_from_this());

    auto bar = std::make_shared<ui::View>(ui::Rect{0, 0, width, kBarHeight});
    bar->setBackgroundColor(kBarColor);
    root->addSubview(bar);
    auto title = std::make_shared<ui::Label>(ui::Rect{80, 20, width - 160, 44});
    title->setText(kTitle);
    title->setFont(ui::Font::boldSystem(17));
    title->setTextAlignment(ui::TextAlignment::Center);
    bar->addSubview(title);
    cancelButton_ = ui::Button::create(ui::ButtonType::System, ui::Rect{4, 20, 64, 44});
    cancelButton_->setTitle("取消");
    cancelButton_->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->cancel();
    });
    bar->addSubview(cancelButton_);
    sendButton_ = ui::Button::create(ui::ButtonType::System, ui::Rect{width - 68, 20, 64, 44});
    sendButton_->setTitle("发送");
    sendButton_->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->send();
    });
    bar->addSubview(sendButton_);

    auto recipientsTitle = std::make_shared<ui::Label>(ui::Rect{10, kBarHeight, 64, kRecipientsHeight});
    recipientsTitle->setText(kRecipientsTitle);
    recipientsTitle->setTextColor(kDimTextColor);
    root->addSubview(recipientsTitle);
    recipientsLabel_ = std::make_shared<ui::Label>(ui::Rect{76, kBarHeight, width - 86, kRecipientsHeight});
    recipientsLabel_->setText(recipientsText(composer_->recipients()));
    root->addSubview(recipientsLabel_);
    const double lineTop = kBarHeight + kRecipientsHeight;
    auto line = std::make_shared<ui::View>(ui::Rect{0, lineTop, width, 1});
    line->setBackgroundColor(kLineColor);
    root->addSubview(line);

    bodyView_ = std::make_shared<ui::TextView>(ui::Rect{0, lineTop + 1, width, height - lineTop - 1});
    bodyView_->setFont(ui::Font::system(16));
    bodyView_->setText(composer_->body());
    root->addSubview(bodyView_);
}

void MWMessageComposeController::send() {
    if (bodyView_) composer_->setBody(bodyView_->text());
    composer_->finish(sdk::MessageComposeResult::Sent);
}

void MWMessageComposeController::cancel() {
    composer_->finish(sdk::MessageComposeResult::Cancelled);
}
