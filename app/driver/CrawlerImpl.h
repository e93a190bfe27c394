#pragma once
// The crawler's state and steps (Crawler::Impl), shared by the crawler's own files (Crawler.cpp and
// Crawler+*.cpp, one concern each); nothing else includes it.
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/driver/AppAudit.h"
#include "app/driver/Crawler.h"
#include "app/driver/CrawlerBackground.h"
#include "app/driver/CrawlerSettle.h"
#include "app/driver/CrawlerViews.h"
#include "app/foundation/MWHelper.h"
#include "platform/ui/Window.h"

class MWNewSplash40View;

// Sign-out and the like: tried once, at the end, so that the rest of the crawl keeps its account.
inline bool crawlIsDestructive(const std::string& label) {
    static const std::set<std::string> titles = {"退出登录", "注销", "退出账号", "注销账号"};
    return titles.count(label) > 0;
}

// Back and close controls by their title, or by their picture's name ("qrCancel.png", "nav_back.png").
inline bool crawlIsBackTitle(const std::string& label) {
    static const std::set<std::string> titles = {"返回", "关闭", "取消", "完成", "退出全屏", "×", "X", "x"};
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

// Whether the last actions of a group tried (as many as its patience) all showed the next one's label (not
// empty): rows of one kind, whose rest is left while rows with other labels are still tried.
bool crawlSameLabels(const std::vector<std::string>& triedLabels, const std::string& next);
// What tells an action's kind among a group's: a row's shown text (not its place), else its label.
std::string crawlKindLabel(const CrawlAction& action);

inline std::shared_ptr<ui::Window> crawlWindow() {
    return MWHelper::window();
}

inline bool crawlSameDepth(const AppScreen::Depth& a, const AppScreen::Depth& b) {
    return !a.deeperThan(b) && !b.deeperThan(a);
}

struct Crawler::Impl {
    struct Node {
        std::string key;
        std::vector<CrawlAction> path;  // from the start
        std::vector<std::string> trail; // the screens the path passes, the start's and the node's included
        // A screen a choice changed (exploreChanged): only the controls it did not offer before are tried.
        bool onlyNew = false;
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
        : options(std::move(o)), settler(options.settleClockSeconds, options.settleWallSeconds),
          background(options.phase) {
        settler.setKeepStoryPlaying(options.phase == CrawlPhase::Streaming);
    }

    CrawlOptions options;
    CrawlResult result;
    CrawlSettler settler;
    // The phase's work behind the crawl (a story streaming, downloads), kept going before each step.
    CrawlerBackground background;
    std::set<std::pair<std::string, std::string>> errorViewsSeen; // screen key, text
    std::map<std::string, size_t> screens;                        // key → index in result.screens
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
    // The taps each screen offered when it was explored, described; the changes already queued once
    // more (exploreChanged).
    std::map<std::string, std::set<std::string>> offered;
    std::set<std::string> changed;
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
    CrawlScreen& screenRecord(const std::string& key) { return result.screens[screens.at(key)]; }

    // Crawler.cpp: the run, the first start, the record of what was found
    void log(const std::string& line) const;
    std::vector<std::string> describe(const std::vector<CrawlAction>& path) const;
    void addEdge(const std::string& from, const std::string& to, const std::string& action,
                 CrawlEdge::Kind kind);
    bool settle(const std::string& where, const std::string& action, const std::vector<std::string>& path);
    // The phase's work started before the first screen (settled after), and started again before a step
    // when it ended (the restart is part of the step).
    bool startPhase();
    void keepPhaseUp(const std::string& where);
    // Streaming and downloading phases: the error views the screen shows now, each recorded once per
    // screen and text, with the step that left them.
    void lookForErrorViews(const std::string& where, const std::string& action,
                           const std::vector<std::string>& path);
    // While a step settles: each toast, alert or action sheet up that no screen of the crawl is yet is
    // recorded (audited while it is up, with the clock standing still), reached from `where` by `action`.
    void watchTransients(const std::string& where, const std::string& action,
                         const std::vector<std::string>& path);
    // A new screen: audited, its picture written, listed.
    // A transient's (an alert's, a sheet's, a toast's) own findings are those of its window: the screen
    // behind it is covered on purpose (its controls unreachable, its back button too).
    CrawlScreen& record(const AppScreen& screen, std::vector<std::string> path, ui::View* alert = nullptr);
    // The welcome pages (at the first start, and the about page's feature tour) close only by the done
    // button of their last page: they are paged on until it shows. Each page turn is a step, added to
    // `taps`; answers the done button's tap.
    CrawlAction pageThroughWelcome(MWNewSplash40View& welcome, const std::string& where,
                                   std::vector<std::string>& taps);
    // The first start as a person passes it: the welcome pages paged through and closed, the birthday
    // page confirmed. Answers whether a tab root came.
    bool firstStart();
    CrawlResult run();

    // Crawler+Alerts.cpp: a step and the alerts it brings
    // Alerts and action sheets the last tap brought: recorded, then closed by their cancel button.
    bool closeAlerts(const std::string& from, const std::string& action,
                     const std::vector<std::string>& path);
    // One tap of the crawl, settled, its alerts closed.
    // `secondTapOnly`: of a tap made twice, the first was made already.
    Outcome step(const CrawlAction& action, const std::string& from, const std::vector<std::string>& path,
                 bool secondTapOnly = false);
    // A control outside lists that faded away since it was offered (the video player's controls hide on a
    // timer) inside a view that takes taps (the player's view shows them again on a tap): that view is
    // tapped where a tap reaches it, as a person taps the video, settled with the clock held to what its
    // own animations take (the controls' timer does not hide them again in between). Answers Done when the
    // control shows again, NotThere when no such view is there or the tap did not show it, Hang (reported
    // as any step's) when the tap did not settle.
    Outcome showAgainByHolder(const ui::ViewPtr& control, const std::string& from,
                              const std::vector<std::string>& path);

    // Crawler+Replay.cpp: back to the start and on to a node again
    // Back to the tab root where the first start landed, as a relaunch would put the app.
    bool returnHome();
    bool returnHomeOnce();
    // Returns home and replays the taps that first reached the node.
    bool goTo(const Node& node);
    // The replay of `node` arrived at `other`, which an earlier tap on the node put in its place for good
    // (a lasting choice): the tap on `other` that puts the node back, found the first time by trying its
    // controls outside lists (neither back controls nor the tab bar), each from a fresh replay. Answers
    // whether the node is back.
    bool switchBack(const Node& node, const std::string& other);

    // Crawler+Back.cpp: the way back from a screen a tap opened
    // The screen's way back: the navigation bar's back button, the screen's left bar button, a control
    // titled as a back or close control, a control in the navigation bar's left end, else a backdrop
    // behind a panel (tapped where the panel leaves it showing).
    std::optional<CrawlAction> findBack(const AppScreen& screen);
    void deadEnd(CrawlScreen& screen, const std::string& why, const std::string& viewPath);
    // Whether the tab bar shows and a tap reaches it: its buttons leave any screen.
    static bool tabBarReachable();
    // A screen without a back or close control: a dead end unless the tab bar leaves it.
    void judgeWayOut(CrawlScreen& screen);
    // After a tap opened `after` deeper than `before` (on `node`): taps its back control. Answers whether
    // that returned to the node. `judge`: the first time, a failure makes the screen a dead end.
    bool goBack(const Node& node, const AppScreen& before, const AppScreen& after, bool judge,
                const std::vector<std::string>& path);

    // Crawler+Explore.cpp: a node's candidates tried and where they led
    // The node's candidates in groups, the groups in an order fixed by the seed and the screen.
    std::vector<std::vector<crawler::Candidate>> orderedGroups(const Node& node);
    void expand(const Node& node);
    // One candidate from the node. Answers whether the app is still (or again) at the node; `streak`
    // follows what the candidates of one group led to. A pager is swiped both ways (`bothWays`).
    bool tryAction(const Node& node, const CrawlAction& action, const std::vector<std::string>& path,
                   Streak& streak, bool bothWays = true);
    // Whether a tap outside lists left its control showing something else than when it was offered.
    bool isToggle(const CrawlAction& action) const;
    // What a control shows of an on/off state: a switch's position, or a row's button's selected state
    // with the picture that shows it (a settings row's on/off picture); nothing for other controls.
    struct SwitchLook {
        bool on = false;
        std::string picture;
    };
    std::optional<SwitchLook> switchLook(const CrawlAction& action);
    // A switch that a tap on the node turned (`before`: how it showed before the tap) is tapped again once
    // the tap's step is done (settled, its alerts recorded): a setting the crawl tried is put back, so that
    // what it hides or shows elsewhere (the playing screen's 互动模式) stays as at the first start for every
    // later replay. Answers whether the app is still at the node.
    bool putBack(const Node& node, const CrawlAction& action, const std::vector<std::string>& path,
                 const SwitchLook& before);
    // The action's step, and where it led followed. `secondTapOnly`: the first tap of a tap made twice
    // was made already (it left the screen as it was).
    bool stepAndFollow(const Node& node, const CrawlAction& action, const std::vector<std::string>& path,
                       Streak& streak, const AppScreen& before, size_t screensBefore, bool secondTapOnly);
    // Whether a tap outside lists is one that a screen whose offered taps were `before` did not offer
    // (neither a back control nor the tab bar).
    bool newControl(const CrawlAction& action, const std::set<std::string>& before) const;
    // Controls that show only after a change on an explored screen are tried from there: a choice that
    // closes its chooser and returns to a screen of the path (a radio chosen in the radio list plays on
    // the live radio's screen), or a pager swiped on to a page with controls of its own (the playing
    // page's sleep-timer button on its middle page). When the screen `key`, as `reached` leaves it, offers
    // taps that its first exploration was not offered, it is queued once more by that way, to try only
    // those. Once for each `once` (each choice, each pager's swipe).
    void exploreChanged(const std::string& key, const std::string& once,
                        const std::vector<CrawlAction>& reached, const std::vector<std::string>& trail);
    // After a tap on the node led to `after`: the edge, the new screen, and the way back.
    bool followed(const Node& node, const CrawlAction& action, Streak& streak, const AppScreen& before,
                  const AppScreen& after);

    // Crawler+Pagers.cpp: pagers swiped both ways
    // The pager's horizontal offset now, or nothing when it is not there.
    static std::optional<double> pagerOffset(const CrawlAction& action);
    // A pager swiped both ways from the node: left then right, or right then left when a swipe left does
    // not move it (its last page). A pager that does not come back to where it was is a finding on the
    // node's screen. A swipe that leaves the screen is followed as any tap is. Answers whether the app is
    // still at the node.
    bool swipeBothWays(const Node& node, const CrawlAction& action, const std::vector<std::string>& path,
                       Streak& streak);
    bool swipeBothWaysHeld(const Node& node, const CrawlAction& action, const std::vector<std::string>& path,
                           Streak& streak);
};
