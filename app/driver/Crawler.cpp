// The crawl's run: the first start, the breadth-first exploration from the start, and the record of the
// screens, edges and hangs found (the other concerns are in Crawler+*.cpp).
#include "app/driver/Crawler.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "app/catalogue/MWAgeConfirmView.h"
#include "app/driver/AppAudit.h"
#include "app/driver/CrawlerImpl.h"
#include "app/driver/CrawlerInput.h"
#include "app/driver/CrawlerReport.h"
#include "app/shell/MWNewSplash40View.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScreenPicture.h"
#include "platform/ui/testing/ScreenAudit.h"

namespace {

// A step that settles but takes longer than this in real time is noted in the report.
constexpr double kCrawlSlowSettle = 5;

// The child controllers on screen inside `parent` (the home page's banner carousel), at any depth: they
// are reached with their parent's screen.
void crawlShownChildren(const ui::ViewController& parent, std::vector<std::string>& out) {
    for (const auto& child : parent.childViewControllers()) {
        // A skipped child is not descended into, so its own children are left out as well. The
        // loaded check comes first so that view() is asked only of a child that has one.
        if (!child || !child->isViewLoaded() || !child->view()->window()) {
            continue;
        }
        bool hidden = false;
        // A view's own flag says nothing of its ancestors, so the walk goes up until something
        // hidden or the top is met.
        for (auto v = child->view(); v && !hidden; v = v->superview()) {
            hidden = v->isHidden();
        }
        if (hidden) {
            continue;
        }
        std::string name = controllerClassName(*child);
        // Three carousel pages of one class give one name, yet each page's children are still
        // visited.
        if (std::find(out.begin(), out.end(), name) == out.end()) {
            out.push_back(name);
        }
        crawlShownChildren(*child, out);
    }
}

} // namespace

// The pointer goes into the screens vector: adding a screen may invalidate it. An unknown key
// gives nullptr.
const CrawlScreen* CrawlResult::screen(const std::string& key) const {
    for (const auto& s : screens) {
        if (s.key == key) {
            return &s;
        }
    }
    return nullptr;
}

void Crawler::Impl::log(const std::string& line) const {
    if (options.log) {
        std::cout << "crawl " << result.steps << ": " << line << "\n" << std::flush;
    }
}

std::vector<std::string> Crawler::Impl::describe(const std::vector<CrawlAction>& path) const {
    // The first start's taps come first, so a path reads from the launch: two of them and a node
    // path of three give five lines.
    std::vector<std::string> out = prelude;
    for (const auto& a : path) {
        out.push_back(a.describe());
    }
    return out;
}

void Crawler::Impl::addEdge(const std::string& from, const std::string& to, const std::string& action,
                            CrawlEdge::Kind kind) {
    // The kind is not part of what makes an edge distinct: the same from, to and action met again
    // keeps the kind it was first added with.
    if (edges.insert({from, to, action}).second) {
        result.edges.push_back({from, to, action, kind});
    }
}

bool Crawler::Impl::settle(const std::string& where, const std::string& action,
                           const std::vector<std::string>& path) {
    // The watch holds references to this call's arguments, so it must be taken off once the settle
    // ends; left on, it would read strings that may be gone.
    settler.setWatch([this, &where, &action, &path] { watchTransients(where, action, path); });
    // While swipeBothWays holds the clock the minimum is 0, so the step takes no extra clock time
    // in which a carousel's timer could page.
    auto settled = settler.settle(holdClock ? 0 : CrawlSettler::kMinimum);
    settler.setWatch(nullptr);
    result.clockSeconds += settled.clockSeconds;
    // Real time counts here, not the crawl's clock. A step that did not settle is left to the hang
    // below and gets no slow note.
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

// Adds a screen without asking whether its key is known, so callers check first where it may be.
// The reference returned points into result.screens and lasts only until another screen is added,
// which a mere settle can do through watchTransients.
CrawlScreen& Crawler::Impl::record(const AppScreen& screen, std::vector<std::string> path, ui::View* alert) {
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
    // A transient's findings are those of its own window, judged over the screen as it is drawn.
    auto audit =
        alert ? ui::ScreenAudit(appAuditOptions()).runFor(*alert) : ui::ScreenAudit(appAuditOptions()).run();
    s.findings = std::move(audit.findings);
    // The audit has run by now, so its findings and frame show the screen before the typing and
    // dragging change it.
    if (options.window) {
        // Through the window, each field typed into and each slider and wheel dragged (a dialog's own).
        auto root = alert ? alert->window() : crawlWindow();
        const auto trials = crawler::tryInputs(root);
        for (const auto& trial : trials) {
            result.notes.push_back("on " + s.key + ", " + trial.what + " (" + trial.viewPath + ")" +
                                   (trial.taken ? ": taken" : ": not taken, " + trial.why));
            log(result.notes.back());
        }
        for (auto& finding : crawler::inputFindings(trials))
            s.findings.push_back(std::move(finding));
    }
    int index = static_cast<int>(result.screens.size());
    if (options.writePictures && audit.frame) {
        s.picture = crawlPictureName(index, s.key);
        // What the window shows (a full-screen video upright); the findings stay in screen points.
        if (auto written = ui::pictureAsShown(audit.frame)->writePng(options.outDir + "/" + s.picture);
            !written) {
            result.notes.push_back("picture of " + s.key + " not written: " + written.error().message);
            // An empty name tells that there is no picture; the crawl goes on without it.
            s.picture.clear();
        }
    }
    log("new screen " + s.key + " (" + std::to_string(s.findings.size()) + " findings)");
    if (options.phase != CrawlPhase::Plain) {
        // The path's last entry is the step that brought the screen; an empty path means the
        // launch itself did.
        const std::string reachedBy = s.path.empty() ? "launch" : s.path.back();
        if (!alert) {
            lookForErrorViews(s.key, reachedBy, s.path);
        } else if (CrawlerBackground::isErrorText(s.title) &&
                   errorViewsSeen.insert({s.key, s.title}).second) {
            // A toast or an alert that tells of a failed request.
            result.errorViews.push_back({s.key, s.title, s.className, reachedBy, s.path});
            log("error view " + s.key);
        }
    }
    // The index is taken before the push: with four screens recorded the new one maps to 4, the
    // place it then gets. The move comes last because the lines above still read s.
    screens[s.key] = result.screens.size();
    result.screens.push_back(std::move(s));
    return result.screens.back();
}

void Crawler::Impl::watchTransients(const std::string& where, const std::string& action,
                                    const std::vector<std::string>& path) {
    for (const AppTransient& t : currentTransients()) {
        // An alert or sheet with buttons stays until it is answered: closeAlerts records it then.
        auto* alert = dynamic_cast<ui::AlertView*>(t.view.get());
        auto* sheet = dynamic_cast<ui::ActionSheet*>(t.view.get());
        // This runs on each turn of a settle, so the lookup keeps a toast that stays up for many
        // turns from being recorded again. A toast known from another screen gets no second edge
        // either.
        if (screens.count(t.key) || (alert && alert->numberOfButtons() > 0) ||
            (sheet && sheet->numberOfButtons() > 0)) {
            continue;
        }
        AppScreen screen;
        screen.key = t.key;
        screen.className = t.className;
        screen.title = t.title;
        // The path given ends before the step being settled, so that step is added to make the
        // toast's own path.
        auto shown = path;
        shown.push_back(action);
        record(screen, shown, t.view.get());
        addEdge(where, t.key, action, CrawlEdge::Kind::Alert);
    }
}

CrawlAction Crawler::Impl::pageThroughWelcome(MWNewSplash40View& welcome, const std::string& where,
                                              std::vector<std::string>& taps) {
    CrawlAction page;
    page.kind = CrawlAction::Kind::Page;
    page.path = crawler::viewPath(*welcome.scrollView());
    // Swipes only until a tap reaches the done button, and at most once per page, so a button that
    // never comes into reach cannot loop for ever. If it is reachable from the last of four pages,
    // three swipes are made.
    for (unsigned i = 0;
         i < welcome.totalPageCount() && welcome.doneButton() && !crawler::tapReaches(*welcome.doneButton());
         ++i) {
        if (step(page, where, taps) != Outcome::Done) {
            break;
        }
        // Added only after the step succeeded; firstStart passes its prelude here, so these swipes
        // begin every path described later.
        taps.push_back(page.describe());
    }
    CrawlAction done;
    // Without a button the path is empty, and the caller finds out from the outcome of its step.
    done.path = welcome.doneButton() ? crawler::viewPath(*welcome.doneButton()) : "";
    done.label = "done";
    return done;
}

bool Crawler::Impl::startPhase() {
    if (options.phase == CrawlPhase::Plain) {
        return true;
    }
    // An empty answer means the work started. Otherwise the reason is kept for the report and
    // firstStart fails, so nothing is explored as if the phase were running.
    if (auto why = background.start(); !why.empty()) {
        result.phaseError = why;
        log(std::string("the ") + crawlPhaseName(options.phase) + " phase did not start: " + why);
        return false;
    }
    log(std::string("the ") + crawlPhaseName(options.phase) + " phase's work started");
    return settle("launch", std::string("start the ") + crawlPhaseName(options.phase) + " phase", {});
}

void Crawler::Impl::keepPhaseUp(const std::string& where) {
    // keepUp answers true when it had to start the work again, and just those times are counted.
    if (options.phase != CrawlPhase::Plain && background.keepUp()) {
        ++result.phaseRestarts;
        log(std::string("the ") + crawlPhaseName(options.phase) + " phase's work started again on " + where);
    }
}

void Crawler::Impl::lookForErrorViews(const std::string& where, const std::string& action,
                                      const std::vector<std::string>& path) {
    if (options.phase == CrawlPhase::Plain) {
        return;
    }
    for (auto& error : CrawlerBackground::errorViews()) {
        // Screen and text together make an error view distinct: the same message on two screens
        // counts twice, but on one screen once, however many steps show it. record fills the same
        // set for alerts and toasts.
        if (!errorViewsSeen.insert({where, error.text}).second) {
            continue;
        }
        result.errorViews.push_back({where, error.text, error.viewPath, action, path});
        log("error view on " + where + " after " + action + ": " + error.text);
    }
}

bool Crawler::Impl::firstStart() {
    // The launch settles before the phase's work starts, and that work settles before any screen
    // is looked at.
    if (!settle("launch", "launch", {}) || !startPhase()) {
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
        // The screen is read afresh after each step, since the birthday page may lie behind the
        // welcome pages or not come at all; either check is passed over when its overlay is
        // absent.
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
    // Whatever shows now is the start that returnHome must arrive at, so the key is taken only
    // once the first-start pages are passed.
    homeKey = screen.key;
    if (auto tabs = MWHelper::tabBarController()) {
        // A negative index, with no tab selected, becomes the first tab, as returnHomeOnce selects
        // this one.
        startTab = std::max(tabs->selectedIndex(), 0);
        if (tabs->tabBar()) {
            tabBarPath = crawler::viewPath(*tabs->tabBar());
        }
    }
    if (!screens.count(homeKey)) {
        record(screen, prelude);
    }
    // returnHomeOnce removes overlays, so a start that still has one on top would be no place to
    // come back to.
    return MWHelper::tabBarController() != nullptr && !screen.overlay;
}

CrawlResult Crawler::Impl::run() {
    auto started = std::chrono::steady_clock::now();
    std::filesystem::create_directories(options.outDir);
    result.phase = options.phase;
    result.seed = options.seed;
    result.budget = options.budget;
    // A starting mark: addresses opened during the launch lie below it.
    urlsSeen = ui::Application::shared().openedURLs().size();
    if (firstStart()) {
        result.firstStart = prelude;
        // A trail has one entry more than its path, the start itself: goTo compares trail[i + 1]
        // with the screen that path[i] led to. Two taps make a trail of three.
        queue.push_back({homeKey, {}, {homeKey}});
        nodes.emplace(homeKey, queue.back());
        while (!queue.empty() && budgetLeft()) {
            // Moved out before pop_front destroys its slot. Nodes found meanwhile join the back,
            // behind those already waiting, which makes the search breadth first.
            Node node = std::move(queue.front());
            queue.pop_front();
            expand(node);
        }
        // Nodes still waiting mean that budgetLeft ended the loop.
        if (!queue.empty()) {
            result.budgetExhausted = true;
        }
        // Put off until the exploration is over, since an action such as signing out would change
        // what the other nodes show. Each starts from a fresh replay of its node, and one whose
        // node is not reached is passed over.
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
    if (options.phase != CrawlPhase::Plain) {
        result.notes.push_back("at the end of the " + std::string(crawlPhaseName(options.phase)) +
                               " phase: " + CrawlerBackground::describe());
    }
    result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The result is a member, so it is moved out to spare a copy; the crawler is spent afterwards
    // and serves one run.
    return std::move(result);
}

Crawler::Crawler(CrawlOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// Defined here, where Impl is complete, as the unique_ptr needs it to delete the object.
Crawler::~Crawler() = default;

CrawlResult Crawler::run() {
    return impl_->run();
}
