#include "app/driver/TourClaims.h"

#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"

namespace tour {

namespace {

// Whether one of the texts the view shows (its own, or those it draws itself) meets `test`.
template <typename Test> bool showsText(ui::View& view, const Test& test) {
    for (const std::string& text : ui::TestDriver::textsOf(view)) {
        if (test(text)) return true;
    }
    return false;
}

// Every view on screen, walked from the windows with the visible part of each (in screen points).
template <typename F> void forEachOnScreen(ui::View& view, const ui::Rect& visible, const F& f) {
    if (view.isHidden() || view.alpha() < 0.01) return;
    const ui::Rect frame = view.convertRect(view.bounds(), nullptr);
    const ui::Rect shown = frame.intersection(visible);
    if (shown.width() > 0 && shown.height() > 0) f(view);
    const ui::Rect inner = view.clipsToBounds() ? shown : visible;
    if (inner.width() <= 0 || inner.height() <= 0) return;
    for (const auto& sub : view.subviews())
        forEachOnScreen(*sub, inner, f);
}

bool holds(const std::string& claim) {
    if (claim.starts_with("!")) return !holds(claim.substr(1));
    bool found = false;
    const ui::Rect screen = ui::Screen::main().bounds();
    for (auto& window : ui::Application::shared().windows()) {
        window->layoutIfNeeded();
        forEachOnScreen(*window, screen, [&](ui::View& view) {
            if (found) return;
            if (claim.starts_with("@")) {
                found = view.className() == claim.substr(1);
            } else if (claim.starts_with("~")) {
                const std::string part = claim.substr(1);
                found =
                    showsText(view, [&](const std::string& t) { return t.find(part) != std::string::npos; });
            } else {
                found = !claim.empty() && showsText(view, [&](const std::string& t) { return t == claim; });
            }
        });
        if (found) break;
    }
    return found;
}

} // namespace

ClaimCheck checkClaims(const std::vector<std::string>& claims) {
    ClaimCheck check;
    for (const auto& claim : claims) {
        if (claim.starts_with("?")) {
            (holds(claim.substr(1)) ? check.knownMet : check.knownUnmet).push_back(claim.substr(1));
        } else if (!holds(claim)) {
            check.unmet.push_back(claim);
        }
    }
    return check;
}

} // namespace tour
