/*
 * Covers a window with a dimming view that carries a centred box with a spinner and a text, and
 * takes it down again. No pointer to the cover is kept: the tag is the only link between showing,
 * removing and querying, so callers must pass the same one to each. The window is looked up anew
 * on every call.
 */
#include "app/account/MWAccountProgressOverlay.h"

#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/Window.h"

namespace {

// The dark of the box: opaque, so the screen under it does not show through its text.
const ui::Color kPanelColor = ui::Color::rgb(38, 38, 38);
// The cover that dims the window around the box.
const ui::Color kCoverColor = ui::Color::rgb(0, 0, 0, 0.4);
constexpr double kSpinnerSide = 37;

// Falls back to the first window when none is key, and gives null when there are no windows, which
// the callers check.
std::shared_ptr<ui::Window> overlayWindow() {
    auto windows = ui::Application::shared().windows();
    auto key = ui::Application::shared().keyWindow();
    return key ? key : (windows.empty() ? nullptr : windows.front());
}

} // namespace

std::shared_ptr<ui::View> MWAccountProgressOverlay::makePanel(const std::string& text) {
    using Overlay = MWAccountProgressOverlay;
    auto panel = std::make_shared<ui::View>(ui::Rect{0, 0, Overlay::kPanelWidth, Overlay::kPanelHeight});
    panel->setBackgroundColor(kPanelColor);
    panel->layer().setCornerRadius(8);
    auto spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::WhiteLarge);
    // Centred across the box; vertically it spans 18 to 55, which leaves 7 points before the label
    // at 62.
    spinner->setFrame(ui::Rect{(Overlay::kPanelWidth - kSpinnerSide) / 2, 18, kSpinnerSide, kSpinnerSide});
    spinner->startAnimating();
    panel->addSubview(spinner);
    auto label = std::make_shared<ui::Label>(ui::Rect{0, 62, Overlay::kPanelWidth, 30});
    label->setText(text);
    label->setTextColor(ui::Color::white(1.0));
    label->setTextAlignment(ui::TextAlignment::Center);
    panel->addSubview(label);
    return panel;
}

void MWAccountProgressOverlay::show(const std::string& text, int tag) {
    auto window = overlayWindow();
    // While a cover with this tag is up, another call changes nothing, so the first text stays.
    if (!window || window->viewWithTag(tag)) return;
    const ui::Rect bounds = window->bounds();
    auto cover = std::make_shared<ui::View>(ui::Rect{0, 0, bounds.size.width, bounds.size.height});
    // The tag sits on the cover, not on the box, so removing the tagged view takes the box,
    // spinner and label with it.
    cover->setTag(tag);
    cover->setBackgroundColor(kCoverColor);
    auto panel = makePanel(text);
    // The box was built at the origin. The cover starts at 0,0 and has the window's size, so
    // centring by the window's bounds is right inside the cover.
    panel->setFrame(ui::Rect{(bounds.size.width - kPanelWidth) / 2, (bounds.size.height - kPanelHeight) / 2,
                             kPanelWidth, kPanelHeight});
    cover->addSubview(panel);
    window->addSubview(cover);
}

void MWAccountProgressOverlay::remove(int tag) {
    auto window = overlayWindow();
    // Each lookup yields one view, so the loop repeats until no view with the tag is left. It ends
    // only because the view found is detached every time.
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
