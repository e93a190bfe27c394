#include "platform/ui/Window.h"

#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

namespace ui {

Window::Window(Rect frame) : View(frame.isEmpty() ? Screen::main().bounds() : frame) {}

Window::~Window() = default;

void Window::setRootViewController(const std::shared_ptr<ViewController>& controller) {
    if (controller == root_) {
        return;
    }
    auto old = root_;
    bool visible = isVisible();
    if (visible && old) {
        old->beginAppearanceTransition(false, false);
    }
    root_ = controller;
    if (controller) {
        auto v = controller->view();
        v->setFrame(bounds());
        addSubview(v);
        if (visible) {
            controller->beginAppearanceTransition(true, false);
        }
    }
    if (old && old->isViewLoaded() && old->view()->superview().get() == this) {
        old->view()->removeFromSuperview();
    }
    if (visible && old) {
        old->endAppearanceTransition();
    }
    if (visible && controller) {
        controller->endAppearanceTransition();
    }
}

void Window::makeKeyAndVisible() {
    auto self = std::static_pointer_cast<Window>(shared_from_this());
    Application::shared().addWindow(self);
    makeKeyWindow();
    setHidden(false);
    if (!visible_) {
        visible_ = true;
        if (root_ && root_->appearState() == AppearState::Disappeared) {
            root_->beginAppearanceTransition(true, false);
            root_->endAppearanceTransition();
        }
    }
}

void Window::makeKeyWindow() {
    Application::shared().setKeyWindow(std::static_pointer_cast<Window>(shared_from_this()));
}

bool Window::isKeyWindow() const {
    return Application::shared().keyWindow().get() == this;
}

std::shared_ptr<ViewController> Window::topmostPresentedController() const {
    auto c = root_;
    while (c && c->presentedViewController()) {
        c = c->presentedViewController();
    }
    return c;
}

} // namespace ui
