// Back to the start as a relaunch would put the app, and on to a node again by the taps that first
// reached it; a lasting choice a later tap made is undone on the way.
#include <algorithm>
#include <cmath>

#include "app/driver/CrawlerImpl.h"
#include "app/player/MWPlayerHelper.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/testing/TestDriver.h"

namespace {

// Returns to the start that fail this many times in a row end the crawl: the app no longer settles.
constexpr int kCrawlResetFailuresToGiveUp = 3;

} // namespace

bool Crawler::Impl::returnHome() {
    // Twice at most: what the first round closes may bring up what it had covered (a playing page
    // under a panel), and a slide still guarded against repeats refuses the first request.
    ++result.replays;
    bool home = returnHomeOnce() || returnHomeOnce();
    resetFailures = home ? 0 : resetFailures + 1;
    if (resetFailures >= kCrawlResetFailuresToGiveUp) {
        gaveUp = true;
        result.notes.push_back("gave up: the app did not return to " + homeKey + " " +
                               std::to_string(kCrawlResetFailuresToGiveUp) + " times in a row");
    }
    return home;
}

bool Crawler::Impl::returnHomeOnce() {
    auto& app = ui::Application::shared();
    for (int i = 0; i < 5 && app.topAlert(); ++i) {
        auto alert = app.topAlert();
        alert->dismissWithClickedButtonIndex(std::max(alert->cancelButtonIndex(), 0), false);
    }
    for (int i = 0; i < 5 && !app.visibleActionSheets().empty(); ++i) {
        auto sheet = app.visibleActionSheets().back();
        sheet->dismissWithClickedButtonIndex(std::max(sheet->cancelButtonIndex(), 0), false);
    }
    auto window = crawlWindow();
    if (!window) {
        return false;
    }
    auto root = window->rootViewController();
    for (int i = 0; i < 5 && root && root->presentedViewController(); ++i) {
        root->dismissViewController(false);
    }
    for (int i = 0; i < 5; ++i) {
        auto overlay = currentAppScreen().overlay;
        if (!overlay) {
            break;
        }
        overlay->removeFromSuperview();
    }
    MWPlayerHelper::pauseAllPlayer();
    // The streaming crawl's story plays on through the return, as it does through a relaunch's
    // background audio.
    keepPhaseUp("the return to the start");
    // The companion's scene screen hides the playing page's back button while it shows; a relaunch
    // shows it again.
    MWPlayerHelper::setBackButtonHidden(false);
    auto tabs = MWHelper::tabBarController();
    if (tabs) {
        if (currentAppScreen().depth.playingRaised) {
            tabs->hidePlayingView();
        }
        for (const auto& c : tabs->viewControllers()) {
            if (auto nav = std::dynamic_pointer_cast<ui::NavigationController>(c)) {
                nav->popToRootViewController(false);
            }
        }
        tabs->setSelectedIndex(startTab);
    }
    for (const auto& table : ui::TestDriver::findAll<ui::TableView>(window)) {
        table->setContentOffset({table->contentOffset().x, -table->contentInset().top});
    }
    bool settled = settle("return to the start", "return to the start", prelude);
    std::string at = currentAppScreen().key;
    if (settled && at != homeKey) {
        log("the return to the start arrived at " + at);
    }
    return settled && at == homeKey;
}

bool Crawler::Impl::goTo(const Node& node) {
    if (!returnHome()) {
        return false;
    }
    std::vector<std::string> done = prelude;
    std::string at = homeKey;
    for (size_t i = 0; i < node.path.size(); ++i) {
        auto action = node.path[i];
        if (action.kind == CrawlAction::Kind::Page && action.pageTo >= 0) {
            // Towards the page the path needs, from the page the pager shows now.
            if (auto x = pagerOffset(action); x && std::abs(*x - action.pageTo) < 1) {
                done.push_back(action.describe());
                continue;
            } else if (x) {
                action.backward = *x > action.pageTo;
            }
        }
        if (auto outcome = step(action, at, done); outcome != Outcome::Done) {
            log("replay of " + node.key + ": " + action.describe() + " on " + at +
                (outcome == Outcome::Hang ? " did not settle" : " was not there to tap"));
            break;
        }
        done.push_back(action.describe());
        at = currentAppScreen().key;
        // The screen the path passes here was put in another's place for good since (a lasting
        // choice made by a later tap): it is put back.
        if (i + 1 < node.trail.size() && at != node.trail[i + 1]) {
            Node passed{node.trail[i + 1],
                        {node.path.begin(), node.path.begin() + static_cast<long>(i) + 1},
                        {node.trail.begin(), node.trail.begin() + static_cast<long>(i) + 2}};
            if (auto from = switchedFrom.find(at);
                from != switchedFrom.end() && from->second == passed.key && switchBack(passed, at)) {
                at = currentAppScreen().key;
            }
        }
    }
    std::string now = currentAppScreen().key;
    if (now != node.key) {
        result.divergences.push_back("replay of " + node.key + " arrived at " + now);
        log("replay of " + node.key + " arrived at " + now);
        return false;
    }
    return true;
}

bool Crawler::Impl::switchBack(const Node& node, const std::string& other) {
    if (auto known = switchBacks.find(other); known != switchBacks.end()) {
        // The same control, found by what it shows when its place changed (a button more or less
        // beside it).
        CrawlAction tap = known->second;
        bool shown = false;
        for (const auto& c : crawler::candidates(crawlWindow())) {
            if (c.action.kind == CrawlAction::Kind::Tap && c.action.label == tap.label &&
                (!tap.label.empty() || c.action.path == tap.path)) {
                tap = c.action;
                shown = true;
                break;
            }
        }
        if (!shown) {
            log("could not switch back from " + other + " to " + node.key + ": no " + tap.describe());
            return false;
        }
        bool back =
            step(tap, other, describe(node.path)) == Outcome::Done && currentAppScreen().key == node.key;
        if (!back) {
            log("could not switch back from " + other + " to " + node.key + " by " + tap.describe() +
                ": at " + currentAppScreen().key);
        }
        return back;
    }
    constexpr int kTries = 16;
    std::vector<CrawlAction> tries;
    for (const auto& c : crawler::candidates(crawlWindow())) {
        if (c.action.kind == CrawlAction::Kind::Tap && !c.action.inRow() && !onTabBar(c.action) &&
            !crawlIsBackTitle(c.action.label) && !crawlIsDestructive(c.action.label) &&
            static_cast<int>(tries.size()) < kTries) {
            tries.push_back(c.action);
        }
    }
    auto path = describe(node.path);
    for (size_t i = 0; i < tries.size() && budgetLeft(); ++i) {
        if (i > 0) {
            // Back at the other screen by the node's own taps (the choice still stands).
            if (!returnHome()) {
                return false;
            }
            std::string at = homeKey;
            for (const auto& action : node.path) {
                if (step(action, at, path) != Outcome::Done) {
                    return false;
                }
                at = currentAppScreen().key;
            }
            if (at != other) {
                return at == node.key;
            }
        }
        if (step(tries[i], other, path) == Outcome::Done && currentAppScreen().key == node.key) {
            log("switched back from " + other + " to " + node.key + " by " + tries[i].describe());
            switchBacks.emplace(other, tries[i]);
            addEdge(other, node.key, tries[i].describe(), CrawlEdge::Kind::Tap);
            return true;
        }
    }
    return false;
}
