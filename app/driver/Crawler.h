#pragma once
// The crawler (storyapp --crawl DIR): from a first start against the content server, on a manual clock, it
// reaches every screen it can by taps alone and audits each one.
//
//     CrawlEnvironment environment(options.seed);  // before the launch: manual clock, time zone, random
//     app.launch();
//     return runCrawl(options);                     // explores, writes DIR/report.{json,md}, index.html
//
// Exploration is breadth first. The first start is passed as a person passes it (the welcome pages paged
// through, their done button, the birthday page's confirm button); from the tab root where it lands (the
// start) every enabled control a tap reaches and every row of the visible tables (each scrolled into view)
// with what a tap reaches inside it is tried. Candidates of one group (a table's rows, the same button in
// each row) are left once three in a row led to the same known screen; a seed orders the groups. To go on
// from a screen found earlier the crawler returns to the start as a relaunch would (alerts closed,
// presented screens dismissed, overlays removed, every tab popped to its root, the playing page lowered,
// players paused, tables scrolled to their top) and replays the taps that first reached the screen; a
// screen counts as reached only when taps brought it. A control that a list around it has scrolled out of
// sight since it was seen (a table's header, after a row further down was tapped) is scrolled back into
// view first, as a person would. The tab bar's buttons are tapped once for each account state (signed
// in or not), not again from every screen that shows the bar: from anywhere they lead to the same
// screens. A tab root that first shows by other taps (signed in on the way) is gone back to by its
// tab's button; signed in, such a root tries again only its controls outside its lists' rows. A tap that
// opens a deeper screen (pushed, presented, raised or laid over the window) is followed, the first time, by a
// tap on that screen's back or close control, which must return to where the tap was made or to a screen on
// the way there: otherwise the screen is a dead end, reported as a no-way-back finding. The welcome pages are
// left as at the first start: paged through to their done button.
//
// Every step settles before the crawler looks (CrawlerSettle.h): the clock advances in small steps and
// the main loop runs until the app is quiet (no request, no queued work, no transition or animation).
// Stories do not play: one that starts is paused at once, since its feeding thread runs in real time. A
// step that does not settle within the clock budget or the real-time bound is a hang.
//
// Pagers: every paging scroll view that scrolls sideways (outside table rows) is swiped both ways, a
// swipe left then a swipe right (right then left when it shows its last page), the clock held to what the
// swipes' own animations take (a carousel's timer does not page it in between); one that neither comes
// back to the page it showed nor goes back a page from where the swipe back found it is a no-way-back
// finding on its screen ("the pager does not come back").
//
// Ways beyond a single tap, as a person takes them:
// - a control that a tap turns into another outside lists (its title or picture changes: the record
//   button into its stop button) is tapped again at once, the clock run between ("tap twice");
// - a switch a tap turned (a switch control, or a row's button that shows its on/off state: a settings
//   row's switch) is put back by a second tap once the first one's step is done, so that a setting the
//   crawl tried (互动模式 off hides the playing screen's 互动模式 button) leaves every later path open;
// - an alert that asks for a text (a new list's name, a recording's name) is answered once with a fixed
//   text and its button beside cancel; the screen that brought it is explored once more for what the
//   answer made. An alert without buttons (saving ...) is waited for with the clock standing still;
// - a back control that asks first (an alert: "not saved, record again?") is confirmed; a screen that
//   ends a task (the after-save screen's 完成) may go on to a screen whose back returns to the path;
// - a tap that puts another screen in the node's place for good (the playing page's 普通模式 for the
//   companion screen, a lasting choice) is undone where a replay meets it: the other screen's control
//   that puts the node back is found once by trying its controls, then tapped whenever needed.
//
// - controls that show only after a change on a screen explored already are tried from there, once: a
//   pager swiped on to a page with controls of its own (the playing page's sleep-timer button shows on its
//   middle page; a replay swipes towards that page from wherever it finds the pager), or a choice that
//   closes its chooser and returns to a screen of the path with controls it did not show before;
// - a control that shows nothing but is named a close control for those who cannot see (关闭: the clear
//   area over the dimmed screen around a panel) is a way back.
//
// Skipped: links that leave the app (recorded from Application::openedURLs, nothing opens), sign-out
// (tried once at the end), text fields (a tap only focuses them) and sliders (dragged, not tapped). Alerts
// and action sheets that appear are recorded as screens of their own and closed by their cancel button.
// Toasts, alerts and sheets are looked at while they are up: each turn of a settle, with the clock standing
// still, one that is no screen of the crawl yet is recorded and audited at once (its own window's findings,
// over the screen as drawn), so a toast that goes away within the step is judged too.
//
// Determinism: a fixed seed, a manual clock, a seeded random source, requests waited for with the clock
// standing still, every wait a settle on a condition: two crawls of the same build take the same steps
// and find the same screens and findings. Main thread only, after the launch.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Dates.h"
#include "platform/ui/testing/ScreenAudit.h"

namespace core {
class Clock;
class ManualClock;
class Random;
} // namespace core

// What runs behind the crawl (--phase): nothing (plain); a story streaming from the server throughout
// (streaming: an album's spoken stories one after another, started before the first screen, started again
// before a step whenever nothing plays, never paused by a settle); or a queue of several stories
// downloading (downloading: queued before the first screen, queued again before a step once it has ended).
// In the two last phases a screen that shows an error view (a server request failed while the server is
// up) is a finding of its own kind (CrawlErrorView).
enum class CrawlPhase { Plain, Streaming, Downloading };

// "plain", "streaming", "downloading".
const char* crawlPhaseName(CrawlPhase phase);
std::optional<CrawlPhase> crawlPhaseFromName(const std::string& name);
// The known list's section the phase's crawl is judged by and rewrites: "# crawl", "# crawl-streaming",
// "# crawl-downloading"; the plain crawl through the window (CrawlOptions::window): "# crawl-window".
std::string crawlKnownSection(CrawlPhase phase, bool window = false);

struct CrawlOptions {
    std::string outDir; // where the report and the pictures go (made when missing)
    CrawlPhase phase = CrawlPhase::Plain;
    int budget = 300;        // taps, replays and back taps included
    uint64_t seed = 1;       // orders each screen's actions
    std::string allowedList; // --audit-lists ALLOWED KNOWN: judge the findings
    std::string knownList;
    std::string writeKnown; // --write-known FILE: rewrite FILE's "# crawl" section with the findings
    double settleClockSeconds = 60;
    double settleWallSeconds = 60;
    bool writePictures = true; // the benchmark leaves the pictures out
    bool log = true;           // a line per step on standard output
    // Through the desktop window (--window): the taps, strokes and typing are the window's mouse and
    // keyboard events (TestDriver::setWindowHost, set by the program), and on each new screen every text
    // field is typed into and every slider and picker wheel dragged (CrawlerInput.h).
    bool window = false;
};

// One tap of the crawl, as it can be found again after a relaunch.
struct CrawlAction {
    enum class Kind { Tap, Row, Page };
    Kind kind = Kind::Tap;
    // Tap: the view's path from its window (class names, "[i]" among same-class siblings); for a view
    // inside a table row, and for Row, the table's path. Page: the paging scroll view's path.
    std::string path;
    int section = -1; // Row, or the row whose cell holds the view
    int row = -1;
    std::string inner; // Tap inside a row: the path from the cell to the view ("" for the cell itself)
    std::string label; // what the view shows, for people ("设置", "row 0.3 「故事名」")
    // Tap: where in the view the finger lands, as fractions of its bounds: the centre, or the first point
    // of a few that a tap reaches when something covers the centre (the dimmed backdrop of a panel).
    double x = 0.5;
    double y = 0.5;
    // Page: a swipe right, back to the page before (a person's swipe left, on to the next page, otherwise).
    bool backward = false;
    // Tap: a control that a tap turned into another (the record button into its stop button) is tapped
    // twice, the step settled between the taps.
    bool twice = false;
    // Page, in a replay: the horizontal offset the swipe is to bring the pager to (a page with controls of
    // its own), swiped towards it from wherever the replay finds the pager, not at all when it is there
    // already; below 0 when the swipe is made as it is.
    double pageTo = -1;
    std::string describe() const;
    bool inRow() const { return section >= 0; }
};

struct CrawlScreen {
    std::string key;
    std::string className;
    std::string title;
    std::vector<std::string> controllerClasses;
    std::vector<std::string> path; // the taps that first reached it, described, from the launch
    int step = 0;                  // the step that reached it
    bool alert = false;            // a transient: an alert, an action sheet or a toast
    std::string picture;           // file name in the report folder ("" when not written)
    std::vector<ui::AuditFinding> findings;
    // The way back, checked when a tap first opened it deeper: "" not checked, "ok", or why not.
    std::string back;
};

struct CrawlEdge {
    enum class Kind { Tap, Back, Alert, External };
    std::string from;
    std::string to;
    std::string action;
    Kind kind = Kind::Tap;
};

struct CrawlHang {
    std::string screen; // where the step was made
    std::string action;
    std::string waitingFor; // what was still busy
    std::vector<std::string> path;
};

// An error view met in the streaming or downloading phase: a view that tells of a failed server request
// ("网络信息读取失败", the app's network-error view), on a screen as a step left it.
struct CrawlErrorView {
    std::string screen;
    std::string text;     // what it shows (its text, or the error view's message)
    std::string viewPath; // from its window
    std::string action;   // the step after which it showed
    std::vector<std::string> path;
};

struct CrawlResult {
    CrawlPhase phase = CrawlPhase::Plain;
    uint64_t seed = 0;
    int budget = 0;
    int steps = 0;   // every tap made, replays included
    int replays = 0; // returns to the start followed by a replay
    double wallSeconds = 0;
    double clockSeconds = 0;
    std::vector<std::string> firstStart; // the taps of the first start, which begin every screen's path
    std::vector<CrawlScreen> screens;    // in the order reached
    std::vector<CrawlEdge> edges;        // distinct
    std::vector<CrawlHang> hangs;
    std::vector<CrawlErrorView> errorViews; // streaming and downloading phases: one per screen and text
    // What the phase did to keep its work going: stories started again, download queues queued again.
    int phaseRestarts = 0;
    std::string phaseError; // why the phase's work did not start ("" when it did, or for the plain crawl)
    std::vector<std::string> externalLinks; // addresses the app asked to open
    std::vector<std::string> skipped;       // actions left out, with why
    std::vector<std::string> divergences;   // replays that did not arrive where they did before
    std::vector<std::string> notes;         // anything else a reader should know (alerts without cancel)
    bool budgetExhausted = false;

    const CrawlScreen* screen(const std::string& key) const;
};

// What the crawl needs installed before the launch, for the run: a manual clock at a fixed moment, the time
// zone of the sample data and a seeded random source. When the story host is a loopback address (the
// content server), the Weibo services and the reachability probe are pointed there too, so that the crawl
// never leaves the machine (an answer from outside would differ from run to run). Made after the hosts are
// configured; restores the clock and the random source when destroyed.
class CrawlEnvironment {
public:
    explicit CrawlEnvironment(uint64_t seed);
    ~CrawlEnvironment();
    CrawlEnvironment(const CrawlEnvironment&) = delete;
    CrawlEnvironment& operator=(const CrawlEnvironment&) = delete;

    static constexpr double kStart = 1398916800.0; // 2014-05-01 12:00 in Shanghai

private:
    std::shared_ptr<core::ManualClock> clock_;
    std::shared_ptr<core::Clock> previousClock_;
    std::shared_ptr<core::Random> previousRandom_;
    core::TimeZoneScope zone_;
};

class Crawler {
public:
    explicit Crawler(CrawlOptions options);
    ~Crawler();
    Crawler(const Crawler&) = delete;
    Crawler& operator=(const Crawler&) = delete;

    // Explores as the file comment says and answers what it found. Needs a CrawlEnvironment and a launched
    // application.
    CrawlResult run();

    // The crawler's state and steps: declared in CrawlerImpl.h, for the crawler's own files and its tests.
    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The program's --crawl: runs the crawler, writes the report into options.outDir, and answers the exit
// status: 0, or 1 when judged with lists and something is unexpected (the report says what), or 2 when the
// lists or the report cannot be read or written.
int runCrawl(const CrawlOptions& options);
