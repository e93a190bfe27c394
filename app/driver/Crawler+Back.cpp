// The way back from a screen a tap opened deeper: its back or close control tapped, and a screen without
// one judged a dead end unless the tab bar leaves it.
#include <algorithm>

#include "app/driver/CrawlerImpl.h"
#include "app/kit/base/MWBaseViewController.h"
#include "app/shell/MWNewSplash40View.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/testing/TestDriver.h"

namespace {

bool crawlIsBackdrop(const ui::View& view) {
    if (dynamic_cast<const ui::Control*>(&view) || dynamic_cast<const ui::ImageView*>(&view)) {
        return false;
    }
    for (auto v = view.superview(); v; v = v->superview()) {
        if (std::dynamic_pointer_cast<ui::ScrollView>(v)) {
            return false;
        }
    }
    return true;
}

// A back control that faded (the video player's, full screen: its controls fade on a timer) inside a view
// that takes taps and shows it again (the player's view): the step that taps it shows it first.
ui::ViewPtr crawlFadedBack(const ui::Window& window) {
    for (const auto& view : ui::TestDriver::allViews(false)) {
        if (!std::dynamic_pointer_cast<ui::Control>(view) || view->window().get() != &window ||
            ui::TestDriver::isVisible(*view) ||
            !(crawlIsBackTitle(crawler::shownText(*view)) || crawlIsBackTitle(view->accessibilityLabel()))) {
            continue;
        }
        bool hidden = false;
        bool faded = false;
        ui::ViewPtr holder;
        for (auto v = view; v; v = v->superview()) {
            hidden = hidden || v->isHidden();
            faded = faded || v->alpha() < 0.01;
            if (!holder && v != view && crawler::isTapTarget(*v)) {
                holder = v;
            }
        }
        if (!hidden && faded && holder && crawler::reachablePoint(*holder)) {
            return view;
        }
    }
    return nullptr;
}

} // namespace

std::optional<CrawlAction> Crawler::Impl::findBack(const AppScreen& screen) {
    auto window = crawlWindow();
    if (!window) {
        return std::nullopt;
    }
    auto tapOn = [](const ui::ViewPtr& view) -> std::optional<CrawlAction> {
        if (!view || !crawler::tapReaches(*view)) {
            return std::nullopt;
        }
        CrawlAction a;
        a.path = crawler::viewPath(*view);
        a.label = crawler::shownText(*view);
        return a;
    };
    if (screen.controller) {
        if (auto nav = screen.controller->navigationController(); nav && !nav->isNavigationBarHidden()) {
            if (auto back = tapOn(nav->navigationBar()->backButton())) {
                return back;
            }
        }
        if (auto base = std::dynamic_pointer_cast<MWBaseViewController>(screen.controller)) {
            if (auto back = tapOn(base->leftItemButton())) {
                return back;
            }
        }
    }
    auto all = crawler::candidates(window);
    // A control titled as a back control before a view that only shows one inside it (the video player's
    // view takes taps to show its controls; its text is its back button's picture).
    std::optional<CrawlAction> titled;
    for (const auto& c : all) {
        if (c.action.kind != CrawlAction::Kind::Tap || !crawlIsBackTitle(c.action.label)) {
            continue;
        }
        if (std::dynamic_pointer_cast<ui::Control>(crawler::locate(window, c.action))) {
            return c.action;
        }
        if (!titled) {
            titled = c.action;
        }
    }
    if (titled) {
        return titled;
    }
    // A control named a close control for those who cannot see: one that shows nothing (the clear area
    // over the dimmed screen around a panel, named 关闭) or only a picture (the full-screen player's
    // 退出全屏).
    for (const auto& c : all) {
        if (c.action.kind != CrawlAction::Kind::Tap) {
            continue;
        }
        if (auto view = crawler::locate(window, c.action);
            view && crawlIsBackTitle(view->accessibilityLabel())) {
            return c.action;
        }
    }
    if (auto faded = crawlFadedBack(*window)) {
        CrawlAction back;
        back.path = crawler::viewPath(*faded);
        back.label = crawler::shownText(*faded);
        return back;
    }
    std::optional<CrawlAction> backdrop;
    for (const auto& c : all) {
        if (c.action.kind != CrawlAction::Kind::Tap) {
            continue;
        }
        auto view = crawler::locate(window, c.action);
        if (!view) {
            continue;
        }
        ui::Point p = crawler::screenPoint(*view, c.action.x, c.action.y);
        if (std::dynamic_pointer_cast<ui::Control>(view) && p.x < 80 && p.y < 70) {
            return c.action;
        }
        // A dimmed backdrop behind a panel closes it when tapped outside the panel: a plain view that
        // covers a good part of the window, not a picture and not in a scrolling list.
        ui::Rect r = view->convertRect(view->bounds(), nullptr);
        if (!backdrop && crawlIsBackdrop(*view) &&
            r.width() * r.height() >= 0.3 * window->bounds().width() * window->bounds().height()) {
            backdrop = c.action;
        }
    }
    return backdrop;
}

void Crawler::Impl::deadEnd(CrawlScreen& screen, const std::string& why, const std::string& viewPath) {
    screen.back = why;
    ui::AuditFinding finding;
    finding.rule = ui::AuditRule::NoWayBack;
    finding.viewPath = viewPath.empty() ? "*" : viewPath;
    finding.reason = "crawler: " + why;
    screen.findings.push_back(finding);
    log("dead end " + screen.key + ": " + why);
}

bool Crawler::Impl::tabBarReachable() {
    auto tabs = MWHelper::tabBarController();
    return tabs && tabs->tabBar() && crawler::tapReaches(*tabs->tabBar());
}

void Crawler::Impl::judgeWayOut(CrawlScreen& screen) {
    if (tabBarReachable()) {
        screen.back = "ok, by the tab bar";
        return;
    }
    deadEnd(screen, "no back, close or cancel control and no tab bar", "");
}

bool Crawler::Impl::goBack(const Node& node, const AppScreen& before, const AppScreen& after, bool judge,
                           const std::vector<std::string>& path) {
    std::optional<CrawlAction> back;
    if (auto welcome = std::dynamic_pointer_cast<MWNewSplash40View>(after.overlay)) {
        auto taps = path;
        back = pageThroughWelcome(*welcome, after.key, taps);
    } else {
        back = findBack(after);
    }
    if (!back) {
        if (judge) {
            judgeWayOut(screenRecord(after.key));
        }
        return false;
    }
    if (step(*back, after.key, path) != Outcome::Done) {
        return false;
    }
    AppScreen now = currentAppScreen();
    if (now.key == after.key && alertsInStep > 0) {
        // The back control asked first and the crawler cancelled: it is tapped again and confirmed.
        confirmAlerts = true;
        auto outcome = step(*back, after.key, path);
        confirmAlerts = false;
        if (outcome != Outcome::Done) {
            return false;
        }
        now = currentAppScreen();
    }
    bool returned = now.key == node.key && crawlSameDepth(now.depth, before.depth);
    // A panel or menu that closes as it opens a screen (the story menu) cannot be returned to: landing
    // on a screen the path passed is a way back too.
    bool earlier = !returned && std::find(node.trail.begin(), node.trail.end(), now.key) != node.trail.end();
    // A screen that ends a task goes on to where its result is (the after-save screen's 完成 to the
    // recordings page): a way out too when that screen's own back control returns to a screen the
    // path passed.
    std::string through;
    if (!returned && !earlier && now.key != after.key && now.depth.deeperThan(after.depth)) {
        if (auto onward = findBack(now); onward && step(*onward, now.key, path) == Outcome::Done) {
            AppScreen then = currentAppScreen();
            // On the path, or a tab root (where the path began, its key maybe signed in since).
            if (std::find(node.trail.begin(), node.trail.end(), then.key) != node.trail.end() ||
                crawlSameDepth(then.depth, AppScreen::Depth{})) {
                addEdge(after.key, now.key, back->describe(), CrawlEdge::Kind::Tap);
                addEdge(now.key, then.key, onward->describe(), CrawlEdge::Kind::Back);
                through = now.key;
                // It shows what the task made (the new recording): explored once more, by the way it
                // was first reached.
                if (auto first = nodes.find(through);
                    first != nodes.end() && reexpanded.insert(through).second) {
                    queue.push_back(first->second);
                }
                returned = then.key == node.key && crawlSameDepth(then.depth, before.depth);
                now = then;
            }
        }
    }
    if (returned || earlier || !through.empty()) {
        if (through.empty()) {
            addEdge(after.key, now.key, back->describe(), CrawlEdge::Kind::Back);
        }
        if (judge) {
            screenRecord(after.key).back = !through.empty() ? "ok, through " + through + " to " + now.key
                                           : returned       ? "ok"
                                                            : "ok, to " + now.key;
        }
    } else if (judge) {
        deadEnd(screenRecord(after.key), back->describe() + " led to " + now.key, back->path);
    }
    return returned;
}
