#include "app/driver/Crawler.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>

#include "app/account/MWAccountCommonMethod.h"
#include "app/catalogue/MWAgeConfirmView.h"
#include "app/driver/AppAudit.h"
#include "app/driver/CrawlerReport.h"
#include "app/driver/CrawlerSettle.h"
#include "app/driver/CrawlerViews.h"
#include "app/foundation/MWHelper.h"
#include "app/kit/base/MWBaseViewController.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/shell/MWNewSplash40View.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "platform/core/Clock.h"
#include "platform/core/Config.h"
#include "platform/core/Files.h"
#include "platform/core/Random.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenPicture.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"

namespace {

// Sign-out and the like: tried once, at the end, so that the rest of the crawl keeps its account.
bool crawlIsDestructive(const std::string& label) {
    static const std::set<std::string> titles = {"退出登录", "注销", "退出账号", "注销账号"};
    return titles.count(label) > 0;
}

// Back and close controls by their title, or by their picture's name ("qrCancel.png", "nav_back.png").
bool crawlIsBackTitle(const std::string& label) {
    static const std::set<std::string> titles = {"返回", "关闭", "取消", "完成", "×", "X", "x"};
    if (titles.count(label) > 0) {
        return true;
    }
    if (label.size() < 4 || label.compare(label.size() - 4, 4, ".png") != 0) {
        return false;
    }
    std::string name;
    for (char c : label) {
        name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return name.find("cancel") != std::string::npos || name.find("close") != std::string::npos ||
           (name.find("back") != std::string::npos && name.find("background") == std::string::npos);
}

// After this many actions of one group in a row led to the same known screen, the rest is skipped.
constexpr int kCrawlGroupPatience = 3;
// A step that settles but takes longer than this in real time is noted in the report.
constexpr double kCrawlSlowSettle = 5;
// Returns to the start that fail this many times in a row end the crawl: the app no longer settles.
constexpr int kCrawlResetFailuresToGiveUp = 3;

uint64_t crawlMix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

uint64_t crawlHashText(const std::string& text) {
    uint64_t h = 0xCBF29CE484222325ULL;
    for (unsigned char c : text) {
        h = (h ^ c) * 0x100000001B3ULL;
    }
    return h;
}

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

std::shared_ptr<ui::Window> crawlWindow() {
    return MWHelper::window();
}

// The child controllers on screen inside `parent` (the home page's banner carousel), at any depth: they
// are reached with their parent's screen.
void crawlShownChildren(const ui::ViewController& parent, std::vector<std::string>& out) {
    for (const auto& child : parent.childViewControllers()) {
        if (!child || !child->isViewLoaded() || !child->view()->window()) {
            continue;
        }
        bool hidden = false;
        for (auto v = child->view(); v && !hidden; v = v->superview()) {
            hidden = v->isHidden();
        }
        if (hidden) {
            continue;
        }
        std::string name = controllerClassName(*child);
        if (std::find(out.begin(), out.end(), name) == out.end()) {
            out.push_back(name);
        }
        crawlShownChildren(*child, out);
    }
}

bool crawlSameDepth(const AppScreen::Depth& a, const AppScreen::Depth& b) {
    return !a.deeperThan(b) && !b.deeperThan(a);
}

} // namespace

const CrawlScreen* CrawlResult::screen(const std::string& key) const {
    for (const auto& s : screens) {
        if (s.key == key) {
            return &s;
        }
    }
    return nullptr;
}

struct Crawler::Impl {
    struct Node {
        std::string key;
        std::vector<CrawlAction> path;  // from the start
        std::vector<std::string> trail; // the screens the path passes, the start's and the node's included
    };
    enum class Outcome { Done, NotThere, Hang };
    // The actions of a group in a row that led to the same known screen (or to no other screen): a long
    // list whose rows all open the same kind of screen is left after a few, a list whose rows open
    // different screens (the home page's entries) is tried to its end.
    struct Streak {
        std::string outcome;
        int length = 0;
        void add(const std::string& led, bool found) {
            length = found || led != outcome ? (found ? 0 : 1) : length + 1;
            outcome = led;
        }
    };

    explicit Impl(CrawlOptions o)
        : options(std::move(o)), settler(options.settleClockSeconds, options.settleWallSeconds) {}

    CrawlOptions options;
    CrawlResult result;
    CrawlSettler settler;
    std::map<std::string, size_t> screens; // key → index in result.screens
    std::set<std::tuple<std::string, std::string, std::string>> edges;
    std::deque<Node> queue;
    std::vector<std::pair<Node, CrawlAction>> deferred;
    std::vector<std::string> prelude; // the first start's taps, described
    std::string homeKey;              // the tab root the first start landed on, where every replay starts
    // Taps on the tab bar made so far, by the account state they were made in. From any screen a tab's
    // button leads to the same tab root (every replay starts with the tabs popped) and the playing button
    // to the playing page, so each is made once per account state, not again from every screen that
    // shows the bar.
    std::set<std::pair<bool, std::string>> tabBarTaps;
    // The tab button that led to each tab's root, by the tab's index: the shortest way to a root.
    std::map<int, CrawlAction> tabButtons;
    std::string tabBarPath; // the tab bar's view path ("" when there is none)
    // The actions tried from each screen, described: the signed-in variant of a tab root does not try
    // its lists' rows again (they show the same catalogue and lead to the same screens).
    std::map<std::string, std::set<std::string>> tried;

    bool triedSignedOut(const Node& node, const CrawlAction& action) const {
        const std::string suffix = kAppScreenSignedIn;
        if (!action.inRow() || node.key.size() <= suffix.size() ||
            node.key.compare(node.key.size() - suffix.size(), suffix.size(), suffix) != 0) {
            return false;
        }
        auto base = tried.find(node.key.substr(0, node.key.size() - suffix.size()));
        return base != tried.end() && base->second.count(action.describe()) > 0;
    }
    // Alerts that asked for a text and were answered (once each); the screen whose tap brought the last
    // one, expanded again once for what the answer made (a new list's row).
    std::set<std::string> typedAlerts;
    std::string typedOn;
    std::set<std::string> reexpanded;
    // Every screen's node as first queued, by key.
    std::map<std::string, Node> nodes;
    // A tap that put another screen in the node's place, not deeper (the playing page's 普通模式 for the
    // companion screen), may have changed a lasting choice: replays of the node then arrive at the other
    // screen. By the other screen's key: the node it took the place of, and the tap found there that
    // puts the node back.
    std::map<std::string, std::string> switchedFrom;
    std::map<std::string, CrawlAction> switchBacks;
    // The pager's check holds the clock: its swipes settle without the minimum clock time.
    bool holdClock = false;
    // Alerts the last step brought, and whether the next ones are confirmed (their first button beside
    // cancel) instead of cancelled: a back control that asks first ("not saved: record again?").
    int alertsInStep = 0;
    bool confirmAlerts = false;
    int startTab = 0;
    size_t urlsSeen = 0;
    int resetFailures = 0;
    bool gaveUp = false;

    bool onTabBar(const CrawlAction& action) const {
        return !tabBarPath.empty() && !action.inRow() && action.path.rfind(tabBarPath + "/", 0) == 0;
    }

    static int selectedTab() {
        auto tabs = MWHelper::tabBarController();
        return tabs ? tabs->selectedIndex() : -1;
    }

    bool budgetLeft() const { return result.steps < options.budget && !gaveUp; }

    void log(const std::string& line) const {
        if (options.log) {
            std::cout << "crawl " << result.steps << ": " << line << "\n" << std::flush;
        }
    }

    std::vector<std::string> describe(const std::vector<CrawlAction>& path) const {
        std::vector<std::string> out = prelude;
        for (const auto& a : path) {
            out.push_back(a.describe());
        }
        return out;
    }

    void addEdge(const std::string& from, const std::string& to, const std::string& action,
                 CrawlEdge::Kind kind) {
        if (edges.insert({from, to, action}).second) {
            result.edges.push_back({from, to, action, kind});
        }
    }

    bool settle(const std::string& where, const std::string& action, const std::vector<std::string>& path) {
        auto settled = settler.settle(holdClock ? 0 : CrawlSettler::kMinimum);
        result.clockSeconds += settled.clockSeconds;
        if (settled.settled && settled.wallSeconds > kCrawlSlowSettle) {
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%.1f s", settled.wallSeconds);
            result.notes.push_back("slow step (" + std::string(seconds) + ", last busy with " + settled.busy +
                                   ") after " + action + " on " + where);
            log(result.notes.back());
        }
        if (!settled.settled) {
            result.hangs.push_back({where, action, settled.busy, path});
            log("hang after " + action + " on " + where + ": still busy with " + settled.busy);
        }
        return settled.settled;
    }

    // A new screen: audited, its picture written, listed.
    // An alert's or sheet's own findings are those of its window: the screen behind it is covered on
    // purpose (its controls unreachable, its back button too).
    CrawlScreen& record(const AppScreen& screen, std::vector<std::string> path, ui::View* alert = nullptr) {
        CrawlScreen s;
        s.key = screen.key;
        s.className = screen.className;
        s.title = screen.title;
        s.controllerClasses = screen.controllerClasses;
        if (screen.controller) {
            crawlShownChildren(*screen.controller, s.controllerClasses);
        }
        s.path = std::move(path);
        s.step = result.steps;
        s.alert = alert != nullptr;
        auto audit = ui::ScreenAudit(appAuditOptions()).run();
        s.findings = std::move(audit.findings);
        if (auto window = alert ? alert->window() : nullptr) {
            s.findings = ui::ScreenAudit(appAuditOptions()).runOn(*window).findings;
        }
        int index = static_cast<int>(result.screens.size());
        if (options.writePictures && audit.frame) {
            s.picture = crawlPictureName(index, s.key);
            // What the window shows (a full-screen video upright); the findings stay in screen points.
            if (auto written = ui::pictureAsShown(audit.frame)->writePng(options.outDir + "/" + s.picture);
                !written) {
                result.notes.push_back("picture of " + s.key + " not written: " + written.error().message);
                s.picture.clear();
            }
        }
        log("new screen " + s.key + " (" + std::to_string(s.findings.size()) + " findings)");
        screens[s.key] = result.screens.size();
        result.screens.push_back(std::move(s));
        return result.screens.back();
    }

    CrawlScreen& screenRecord(const std::string& key) { return result.screens[screens.at(key)]; }

    // Alerts and action sheets the last tap brought: recorded, then closed by their cancel button.
    bool closeAlerts(const std::string& from, const std::string& action,
                     const std::vector<std::string>& path) {
        auto& app = ui::Application::shared();
        for (int round = 0; round < 5; ++round) {
            std::shared_ptr<ui::AlertView> alert = app.topAlert();
            std::shared_ptr<ui::ActionSheet> sheet =
                app.visibleActionSheets().empty() ? nullptr : app.visibleActionSheets().back();
            if (!alert && !sheet) {
                return true;
            }
            // An alert without buttons tells of work under way (the saving of a recording, converted on
            // a thread of its own in real time): it is waited for with the clock standing still, as a
            // request is, and what comes after it is settled.
            if (alert && alert->numberOfButtons() == 0) {
                std::weak_ptr<ui::AlertView> weak = alert;
                core::RunLoop::main()->runUntil(
                    [weak] {
                        auto shown = weak.lock();
                        return !shown || !shown->isVisible();
                    },
                    std::chrono::milliseconds(static_cast<int64_t>(options.settleWallSeconds * 1000)));
                if (!alert->isVisible()) {
                    if (!settle(from, action, path)) {
                        return false;
                    }
                    continue;
                }
            }
            std::string name = alert
                                   ? (alert->title().empty() ? alert->message() : alert->title())
                                   : (sheet->title().empty() ? sheet->buttonTitleAtIndex(0) : sheet->title());
            AppScreen screen;
            screen.key = std::string(alert ? "Alert:" : "ActionSheet:") + name;
            screen.className = alert ? "AlertView" : "ActionSheet";
            screen.title = name;
            int count = alert ? alert->numberOfButtons() : sheet->numberOfButtons();
            int cancel = alert ? alert->cancelButtonIndex() : sheet->cancelButtonIndex();
            if (!screens.count(screen.key)) {
                auto shown = path;
                shown.push_back(action);
                record(screen, shown, alert ? static_cast<ui::View*>(alert.get()) : sheet.get());
                if (cancel < 0) {
                    result.notes.push_back(screen.key + ": no cancel button, closed by its " +
                                           (count == 1 ? "only" : "first") + " button");
                }
            }
            addEdge(from, screen.key, action, CrawlEdge::Kind::Alert);
            ++alertsInStep;
            // An alert that asks for a text is answered once, as a person fills it in and confirms it;
            // what that made (a new custom list) is explored with the screen that brought the alert.
            if (alert && typedAlerts.insert(screen.key).second) {
                ++result.steps;
                if (auto title = crawler::answerTextAlert(alert)) {
                    std::string typed = "type \xE3\x80\x8C" + std::string(crawler::kTypedText) +
                                        "\xE3\x80\x8D and click \"" + *title + "\"";
                    log(typed + " on " + screen.key);
                    typedOn = from;
                    if (!settle(screen.key, typed, path)) {
                        return false;
                    }
                    continue;
                }
                --result.steps;
            }
            cancel = std::max(cancel, 0);
            if (confirmAlerts && count > 1) {
                cancel = cancel == 0 ? 1 : 0;
            }
            std::string title = alert ? alert->buttonTitleAtIndex(cancel) : sheet->buttonTitleAtIndex(cancel);
            ++result.steps;
            bool clicked = alert ? ui::TestDriver::clickAlertButton(title)
                                 : ui::TestDriver::clickActionSheetButton(title);
            if (!clicked || count == 0) {
                // Nothing to click: as a relaunch would, it goes away.
                if (alert) {
                    alert->dismissWithClickedButtonIndex(cancel, false);
                } else {
                    sheet->dismissWithClickedButtonIndex(cancel, false);
                }
            }
            if (!settle(screen.key, "close by \"" + title + "\"", path)) {
                return false;
            }
        }
        return true;
    }

    // One tap of the crawl, settled, its alerts closed.
    // `secondTapOnly`: of a tap made twice, the first was made already.
    Outcome step(const CrawlAction& action, const std::string& from, const std::vector<std::string>& path,
                 bool secondTapOnly = false) {
        auto window = crawlWindow();
        if (!window || !crawler::locate(window, action)) {
            return Outcome::NotThere;
        }
        ++result.steps;
        alertsInStep = 0;
        if (!crawler::perform(window, action)) {
            return Outcome::NotThere;
        }
        if (action.twice && !secondTapOnly) {
            if (!settle(from, action.describe(), path) || !closeAlerts(from, action.describe(), path)) {
                return Outcome::Hang;
            }
            window = crawlWindow();
            ++result.steps;
            if (!window || !crawler::perform(window, action)) {
                return Outcome::NotThere;
            }
        }
        if (!settle(from, action.describe(), path) || !closeAlerts(from, action.describe(), path)) {
            return Outcome::Hang;
        }
        const auto& opened = ui::Application::shared().openedURLs();
        for (; urlsSeen < opened.size(); ++urlsSeen) {
            auto& links = result.externalLinks;
            if (std::find(links.begin(), links.end(), opened[urlsSeen]) == links.end()) {
                links.push_back(opened[urlsSeen]);
            }
            addEdge(from, "external:" + opened[urlsSeen], action.describe(), CrawlEdge::Kind::External);
        }
        return Outcome::Done;
    }

    // Back to the tab root where the first start landed, as a relaunch would put the app.
    bool returnHome() {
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

    bool returnHomeOnce() {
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

    // Returns home and replays the taps that first reached the node.
    bool goTo(const Node& node) {
        if (!returnHome()) {
            return false;
        }
        std::vector<std::string> done = prelude;
        std::string at = homeKey;
        for (size_t i = 0; i < node.path.size(); ++i) {
            const auto& action = node.path[i];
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

    // The replay of `node` arrived at `other`, which an earlier tap on the node put in its place for good
    // (a lasting choice): the tap on `other` that puts the node back, found the first time by trying its
    // controls outside lists (neither back controls nor the tab bar), each from a fresh replay. Answers
    // whether the node is back.
    bool switchBack(const Node& node, const std::string& other) {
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

    // The screen's way back: the navigation bar's back button, the screen's left bar button, a control
    // titled as a back or close control, a control in the navigation bar's left end, else a backdrop
    // behind a panel (tapped where the panel leaves it showing).
    std::optional<CrawlAction> findBack(const AppScreen& screen) {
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
        for (const auto& c : all) {
            if (c.action.kind == CrawlAction::Kind::Tap && crawlIsBackTitle(c.action.label)) {
                return c.action;
            }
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

    void deadEnd(CrawlScreen& screen, const std::string& why, const std::string& viewPath) {
        screen.back = why;
        ui::AuditFinding finding;
        finding.rule = ui::AuditRule::NoWayBack;
        finding.viewPath = viewPath.empty() ? "*" : viewPath;
        finding.reason = "crawler: " + why;
        screen.findings.push_back(finding);
        log("dead end " + screen.key + ": " + why);
    }

    // Whether the tab bar shows and a tap reaches it: its buttons leave any screen.
    static bool tabBarReachable() {
        auto tabs = MWHelper::tabBarController();
        return tabs && tabs->tabBar() && crawler::tapReaches(*tabs->tabBar());
    }

    // A screen without a back or close control: a dead end unless the tab bar leaves it.
    void judgeWayOut(CrawlScreen& screen) {
        if (tabBarReachable()) {
            screen.back = "ok, by the tab bar";
            return;
        }
        deadEnd(screen, "no back, close or cancel control and no tab bar", "");
    }

    // After a tap opened `after` deeper than `before` (on `node`): taps its back control. Answers whether
    // that returned to the node. `judge`: the first time, a failure makes the screen a dead end.
    bool goBack(const Node& node, const AppScreen& before, const AppScreen& after, bool judge,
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
        bool earlier =
            !returned && std::find(node.trail.begin(), node.trail.end(), now.key) != node.trail.end();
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

    // The node's candidates in groups, the groups in an order fixed by the seed and the screen.
    std::vector<std::vector<crawler::Candidate>> orderedGroups(const Node& node) {
        std::vector<std::vector<crawler::Candidate>> groups;
        std::map<std::string, size_t> byName;
        for (auto& c : crawler::candidates(crawlWindow())) {
            auto [it, added] = byName.emplace(c.group, groups.size());
            if (added) {
                groups.emplace_back();
            }
            groups[it->second].push_back(std::move(c));
        }
        uint64_t state = options.seed ^ crawlHashText(node.key);
        for (size_t i = groups.size(); i > 1; --i) {
            state = crawlMix(state);
            std::swap(groups[i - 1], groups[state % i]);
        }
        return groups;
    }

    void expand(const Node& node) {
        if (!goTo(node)) {
            return;
        }
        auto path = describe(node.path);
        bool atNode = true;
        for (const auto& group : orderedGroups(node)) {
            Streak streak;
            for (size_t i = 0; i < group.size(); ++i) {
                const auto& action = group[i].action;
                if (streak.length >= kCrawlGroupPatience) {
                    result.skipped.push_back(
                        node.key + ": " + std::to_string(group.size() - i) + " more like " +
                        action.describe() + " (" + std::to_string(kCrawlGroupPatience) + " in a row led to " +
                        (streak.outcome.empty() ? "no other screen" : streak.outcome) + ")");
                    break;
                }
                if (crawlIsDestructive(action.label)) {
                    deferred.push_back({node, action});
                    continue;
                }
                std::pair<bool, std::string> tabTap{MWAccountCommonMethod::isLogin(), action.path};
                if ((onTabBar(action) && !tabBarTaps.insert(tabTap).second) || triedSignedOut(node, action)) {
                    continue;
                }
                tried[node.key].insert(action.describe());
                if (!budgetLeft()) {
                    result.budgetExhausted = true;
                    return;
                }
                if (!atNode && !goTo(node)) {
                    return;
                }
                atNode = tryAction(node, action, path, streak);
                if (!typedOn.empty()) {
                    if (typedOn == node.key && reexpanded.insert(node.key).second) {
                        queue.push_back(node);
                    }
                    typedOn.clear();
                }
            }
        }
    }

    // The pager's horizontal offset now, or nothing when it is not there.
    static std::optional<double> pagerOffset(const CrawlAction& action) {
        auto window = crawlWindow();
        auto scroll =
            window ? std::dynamic_pointer_cast<ui::ScrollView>(crawler::findByPath(window, action.path))
                   : nullptr;
        return scroll ? std::optional<double>(scroll->contentOffset().x) : std::nullopt;
    }

    // A pager swiped both ways from the node: left then right, or right then left when a swipe left does
    // not move it (its last page). A pager that does not come back to where it was is a finding on the
    // node's screen. A swipe that leaves the screen is followed as any tap is. Answers whether the app is
    // still at the node.
    bool swipeBothWays(const Node& node, const CrawlAction& action, const std::vector<std::string>& path,
                       Streak& streak) {
        holdClock = true;
        bool at = swipeBothWaysHeld(node, action, path, streak);
        holdClock = false;
        return at;
    }

    bool swipeBothWaysHeld(const Node& node, const CrawlAction& action, const std::vector<std::string>& path,
                           Streak& streak) {
        auto start = pagerOffset(action);
        CrawlAction back = action;
        back.backward = true;
        if (!tryAction(node, action, path, streak, false)) {
            return false;
        }
        auto moved = pagerOffset(action);
        if (!start || !moved) {
            return true;
        }
        CrawlAction first = action;
        if (std::abs(*moved - *start) < 1) {
            // Nothing to the right: the check runs the other way round.
            std::swap(first, back);
            if (!tryAction(node, first, path, streak, false)) {
                return false;
            }
            moved = pagerOffset(action);
            if (!moved || std::abs(*moved - *start) < 1) {
                return true; // it does not page at all: nothing to come back from
            }
        }
        auto beforeBack = moved;
        if (!tryAction(node, back, path, streak, false)) {
            return false;
        }
        auto end = pagerOffset(action);
        auto window = crawlWindow();
        auto pager = window ? crawler::findByPath(window, action.path) : nullptr;
        double width = pager ? pager->bounds().width() : 0;
        if (end && !crawler::pagerCameBack(*start, *beforeBack, *end, width, back.backward)) {
            char where[96];
            std::snprintf(where, sizeof where, "at x %.0f, not %.0f where it was", *end, *start);
            ui::AuditFinding finding;
            finding.rule = ui::AuditRule::NoWayBack;
            finding.viewPath = action.path;
            finding.reason = "crawler: the pager does not come back: " + first.describe() + " then " +
                             back.describe() + " left it " + where;
            screenRecord(node.key).findings.push_back(finding);
            log("pager without a way back on " + node.key + ": " + finding.reason);
        }
        return true;
    }

    // One candidate from the node. Answers whether the app is still (or again) at the node; `streak`
    // follows what the candidates of one group led to. A pager is swiped both ways (`bothWays`).
    bool tryAction(const Node& node, const CrawlAction& action, const std::vector<std::string>& path,
                   Streak& streak, bool bothWays = true) {
        if (bothWays && action.kind == CrawlAction::Kind::Page) {
            return swipeBothWays(node, action, path, streak);
        }
        AppScreen before = currentAppScreen();
        return stepAndFollow(node, action, path, streak, before, result.screens.size(), false);
    }

    // Whether a tap outside lists left its control showing something else than when it was offered.
    bool isToggle(const CrawlAction& action) const {
        if (action.kind != CrawlAction::Kind::Tap || action.twice || action.inRow() || action.label.empty() ||
            onTabBar(action)) {
            return false;
        }
        auto window = crawlWindow();
        auto view = window ? crawler::findByPath(window, action.path) : nullptr;
        return view && crawler::tapReaches(*view) && crawler::shownText(*view) != action.label;
    }

    // The action's step, and where it led followed. `secondTapOnly`: the first tap of a tap made twice
    // was made already (it left the screen as it was).
    bool stepAndFollow(const Node& node, const CrawlAction& action, const std::vector<std::string>& path,
                       Streak& streak, const AppScreen& before, size_t screensBefore, bool secondTapOnly) {
        switch (step(action, node.key, path, secondTapOnly)) {
        case Outcome::NotThere:
            result.skipped.push_back(node.key + ": " + action.describe() + " (no longer there to tap)");
            return currentAppScreen().key == node.key;
        case Outcome::Hang:
            streak = {};
            return false;
        case Outcome::Done:
            break;
        }
        AppScreen after = currentAppScreen();
        bool atRoot = crawlSameDepth(after.depth, AppScreen::Depth{});
        if (atRoot && onTabBar(action)) {
            tabButtons.emplace(selectedTab(), action);
        }
        if (after.key == node.key && crawlSameDepth(after.depth, before.depth)) {
            // A control that the tap turned into another (its title or picture changed: the record button
            // into its stop button) is tapped again at once, as a person ends what the first tap began.
            if (!secondTapOnly && isToggle(action)) {
                CrawlAction again = action;
                again.twice = true;
                return stepAndFollow(node, again, path, streak, before, screensBefore, true);
            }
            streak.add("", result.screens.size() > screensBefore);
            return true;
        }
        return followed(node, action, streak, before, after);
    }

    // After a tap on the node led to `after`: the edge, the new screen, and the way back.
    bool followed(const Node& node, const CrawlAction& action, Streak& streak, const AppScreen& before,
                  const AppScreen& after) {
        bool atRoot = crawlSameDepth(after.depth, AppScreen::Depth{});
        addEdge(node.key, after.key, action.describe(), CrawlEdge::Kind::Tap);
        bool isNew = screens.count(after.key) == 0;
        auto reached = node.path;
        reached.push_back(action);
        auto trail = node.trail;
        trail.push_back(after.key);
        if (auto button = tabButtons.find(selectedTab()); atRoot && button != tabButtons.end()) {
            // A tab root that shows something new (signed in by the taps on the way) is gone back to by
            // its tab's button: the taps that led to it may lead elsewhere once they have had their effect.
            reached = {button->second};
            trail = {homeKey, after.key};
        }
        streak.add(after.key, isNew);
        if (isNew) {
            record(after, describe(reached));
            queue.push_back({after.key, reached, trail});
            nodes.emplace(after.key, queue.back());
        }
        if (after.depth.deeperThan(before.depth)) {
            bool judge = isNew || screenRecord(after.key).back.empty();
            return goBack(node, before, after, judge, describe(reached));
        }
        // A screen that took the place of the one tapped on (not deeper, and not a tab root): it needs a
        // way out all the same.
        if (isNew && !atRoot && !std::dynamic_pointer_cast<MWNewSplash40View>(after.overlay) &&
            !findBack(after)) {
            judgeWayOut(screenRecord(after.key));
        }
        if (!atRoot && crawlSameDepth(after.depth, before.depth) && !switchedFrom.count(after.key)) {
            switchedFrom[after.key] = node.key;
        }
        return false;
    }

    // The welcome pages (at the first start, and the about page's feature tour) close only by the done
    // button of their last page: they are paged on until it shows. Each page turn is a step, added to
    // `taps`; answers the done button's tap.
    CrawlAction pageThroughWelcome(MWNewSplash40View& welcome, const std::string& where,
                                   std::vector<std::string>& taps) {
        CrawlAction page;
        page.kind = CrawlAction::Kind::Page;
        page.path = crawler::viewPath(*welcome.scrollView());
        for (unsigned i = 0; i < welcome.totalPageCount() && welcome.doneButton() &&
                             !crawler::tapReaches(*welcome.doneButton());
             ++i) {
            if (step(page, where, taps) != Outcome::Done) {
                break;
            }
            taps.push_back(page.describe());
        }
        CrawlAction done;
        done.path = welcome.doneButton() ? crawler::viewPath(*welcome.doneButton()) : "";
        done.label = "done";
        return done;
    }

    // The first start as a person passes it: the welcome pages paged through and closed, the birthday
    // page confirmed. Answers whether a tab root came.
    bool firstStart() {
        if (!settle("launch", "launch", {})) {
            return false;
        }
        AppScreen screen = currentAppScreen();
        if (auto welcome = std::dynamic_pointer_cast<MWNewSplash40View>(screen.overlay)) {
            record(screen, {"launch"});
            CrawlAction done = pageThroughWelcome(*welcome, screen.key, prelude);
            if (step(done, screen.key, prelude) != Outcome::Done) {
                result.notes.push_back("the welcome pages' done button could not be tapped");
                return false;
            }
            prelude.push_back(done.describe());
            AppScreen next = currentAppScreen();
            addEdge(screen.key, next.key, done.describe(), CrawlEdge::Kind::Tap);
            screen = next;
        }
        if (auto age = std::dynamic_pointer_cast<MWAgeConfirmView>(screen.overlay)) {
            if (!screens.count(screen.key)) {
                record(screen, prelude);
            }
            auto confirm = age->viewWithTag(MWAgeConfirmView::kConfirmButtonTag);
            CrawlAction tap;
            tap.path = confirm ? crawler::viewPath(*confirm) : "";
            tap.label = confirm ? crawler::shownText(*confirm) : "";
            if (step(tap, screen.key, prelude) != Outcome::Done) {
                result.notes.push_back("the birthday page's confirm button could not be tapped");
                return false;
            }
            prelude.push_back(tap.describe());
            AppScreen next = currentAppScreen();
            addEdge(screen.key, next.key, tap.describe(), CrawlEdge::Kind::Tap);
            screen = next;
        }
        homeKey = screen.key;
        if (auto tabs = MWHelper::tabBarController()) {
            startTab = std::max(tabs->selectedIndex(), 0);
            if (tabs->tabBar()) {
                tabBarPath = crawler::viewPath(*tabs->tabBar());
            }
        }
        if (!screens.count(homeKey)) {
            record(screen, prelude);
        }
        return MWHelper::tabBarController() != nullptr && !screen.overlay;
    }

    CrawlResult run() {
        auto started = std::chrono::steady_clock::now();
        std::filesystem::create_directories(options.outDir);
        result.seed = options.seed;
        result.budget = options.budget;
        urlsSeen = ui::Application::shared().openedURLs().size();
        if (firstStart()) {
            result.firstStart = prelude;
            queue.push_back({homeKey, {}, {homeKey}});
            nodes.emplace(homeKey, queue.back());
            while (!queue.empty() && budgetLeft()) {
                Node node = std::move(queue.front());
                queue.pop_front();
                expand(node);
            }
            if (!queue.empty()) {
                result.budgetExhausted = true;
            }
            for (const auto& [node, action] : deferred) {
                if (gaveUp || !goTo(node)) {
                    continue;
                }
                Streak ignored;
                tryAction(node, action, describe(node.path), ignored);
            }
        } else {
            result.notes.push_back("the first start did not reach the tab bar: " + currentAppScreen().key);
        }
        result.wallSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        return std::move(result);
    }
};

Crawler::Crawler(CrawlOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

Crawler::~Crawler() = default;

CrawlResult Crawler::run() {
    return impl_->run();
}
