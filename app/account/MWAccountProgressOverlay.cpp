#include "app/account/MWAccountProgressOverlay.h"

#include <memory>

#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace {
std::shared_ptr<ui::Window> overlayWindow() {
    auto windows = ui::Application::shared().windows();
    auto key = ui::Application::shared().keyWindow();
    return key ? key : (windows.empty() ? nullptr : windows.front());
}
} // namespace

void MWAccountProgressOverlay::show(const std::string& text, int tag) {
    auto window = overlayWindow();
    if (!window || window->viewWithTag(tag)) return;
    const ui::Rect bounds = window->bounds();
    auto panel = std::make_shared<ui::View>(
        ui::Rect{(bounds.size.width - 120) / 2, (bounds.size.height - 100) / 2, 120, 100});
    panel->setTag(tag);
    panel->setBackgroundColor(ui::Color::rgb(0, 0, 0, 0.7));
    auto label = std::make_shared<ui::Label>(ui::Rect{0, 60, 120, 30});
    label->setText(text);
    label->setTextColor(ui::Color::white(1.0));
    label->setTextAlignment(ui::TextAlignment::Center);
    panel->addSubview(label);
    window->addSubview(panel);
}

void MWAccountProgressOverlay::remove(int tag) {
    auto window = overlayWindow();
    while (window) {
        auto view = window->viewWithTag(tag);
        if (!view) break;
        view->removeFromSuperview();
    }
}

bool MWAccountProgressOverlay::isShown(int tag) {
    auto window = overlayWindow();
    return window && window->viewWithTag(tag);
}
