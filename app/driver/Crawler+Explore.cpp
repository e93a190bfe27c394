// A node's exploration: its candidates in seeded groups, each tried from the node, and where the tap led
// followed (a new screen recorded and queued, the way back checked).
#include <algorithm>

#include "app/account/MWAccountCommonMethod.h"
#include "app/driver/CrawlerImpl.h"
#include "app/shell/MWNewSplash40View.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "platform/ui/Button.h"
#include "platform/ui/SimpleControls.h"

namespace {

// After this many actions of one group in a row led to the same known screen, the rest is skipped.
constexpr int kCrawlGroupPatience = 3;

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

} // namespace

std::string crawlKindLabel(const CrawlAction& action) {
    if (action.kind != CrawlAction::Kind::Row) {
        return action.label;
    }
    // "row 0.4 「蓝老师」": the row's text, without its place.
    auto text = action.label.find("\xE3\x80\x8C");
    return text == std::string::npos ? std::string() : action.label.substr(text);
}

bool crawlSameLabels(const std::vector<std::string>& triedLabels, const std::string& next) {
    if (next.empty() || triedLabels.size() < static_cast<size_t>(kCrawlGroupPatience)) {
        return false;
    }
    return std::all_of(triedLabels.end() - kCrawlGroupPatience, triedLabels.end(),
                       [&next](const std::string& label) { return label == next; });
}

std::vector<std::vector<crawler::Candidate>> Crawler::Impl::orderedGroups(const Node& node) {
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

void Crawler::Impl::expand(const Node& node) {
    if (!goTo(node)) {
        return;
    }
    auto groups = orderedGroups(node);
    auto path = describe(node.path);
    bool atNode = true;
    if (!node.onlyNew) {
        for (const auto& group : groups) {
            for (const auto& c : group) {
                offered[node.key].insert(c.action.describe());
            }
        }
    }
    for (const auto& group : groups) {
        Streak streak;
        // The labels of the group's actions tried, in order, and the labels whose rows are left: rows that
        // all show the same text (the course list's cards, each with its teacher's name) are left after a
        // few, but a row showing another text is another kind of row (another teacher's video courses),
        // tried with a patience of its own.
        std::vector<std::string> triedLabels;
        std::set<std::string> leftLabels;
        for (size_t i = 0; i < group.size(); ++i) {
            const auto& action = group[i].action;
            const std::string kind = crawlKindLabel(action);
            if (leftLabels.count(kind) > 0) {
                continue;
            }
            if (streak.length >= kCrawlGroupPatience) {
                const std::string why = " (" + std::to_string(kCrawlGroupPatience) + " in a row led to " +
                                        (streak.outcome.empty() ? "no other screen" : streak.outcome) + ")";
                if (crawlSameLabels(triedLabels, kind)) {
                    auto more = std::count_if(
                        group.begin() + static_cast<std::ptrdiff_t>(i), group.end(),
                        [&](const crawler::Candidate& c) { return crawlKindLabel(c.action) == kind; });
                    result.skipped.push_back(node.key + ": " + std::to_string(more) + " more like " +
                                             action.describe() + why);
                    leftLabels.insert(kind);
                    streak = {};
                    continue;
                }
                result.skipped.push_back(node.key + ": " + std::to_string(group.size() - i) + " more like " +
                                         action.describe() + why);
                break;
            }
            if (crawlIsDestructive(action.label)) {
                deferred.push_back({node, action});
                continue;
            }
            if (node.onlyNew) {
                if (!newControl(action, offered[node.key])) {
                    continue;
                }
                offered[node.key].insert(action.describe()); // not new again to a later change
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
            triedLabels.push_back(kind);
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

bool Crawler::Impl::tryAction(const Node& node, const CrawlAction& action,
                              const std::vector<std::string>& path, Streak& streak, bool bothWays) {
    if (bothWays && action.kind == CrawlAction::Kind::Page) {
        return swipeBothWays(node, action, path, streak);
    }
    AppScreen before = currentAppScreen();
    return stepAndFollow(node, action, path, streak, before, result.screens.size(), false);
}

bool Crawler::Impl::isToggle(const CrawlAction& action) const {
    if (action.kind != CrawlAction::Kind::Tap || action.twice || action.inRow() || action.label.empty() ||
        onTabBar(action)) {
        return false;
    }
    auto window = crawlWindow();
    auto view = window ? crawler::findByPath(window, action.path) : nullptr;
    return view && crawler::tapReaches(*view) && crawler::shownText(*view) != action.label;
}

std::optional<Crawler::Impl::SwitchLook> Crawler::Impl::switchLook(const CrawlAction& action) {
    if (action.kind != CrawlAction::Kind::Tap) {
        return std::nullopt;
    }
    auto window = crawlWindow();
    auto view = window ? crawler::locate(window, action) : nullptr;
    if (auto onOff = std::dynamic_pointer_cast<ui::Switch>(view)) {
        return SwitchLook{onOff->isOn(), onOff->isOn() ? "on" : "off"};
    }
    // Outside lists a button whose picture a tap changes is tapped twice already (isToggle).
    if (auto button = std::dynamic_pointer_cast<ui::Button>(view); button && action.inRow()) {
        return SwitchLook{button->isSelected(), button->currentImageName()};
    }
    return std::nullopt;
}

bool Crawler::Impl::putBack(const Node& node, const CrawlAction& action, const std::vector<std::string>& path,
                            const SwitchLook& before) {
    auto now = switchLook(action);
    if (!now || now->on == before.on || now->picture == before.picture) {
        return true; // not a switch, or the tap did not turn it
    }
    CrawlAction again = action;
    if (auto view = crawler::locate(crawlWindow(), action)) {
        again.label = crawler::shownText(*view);
    }
    log("put back " + again.describe() + " on " + node.key);
    if (step(again, node.key, path) != Outcome::Done) {
        return currentAppScreen().key == node.key;
    }
    auto back = switchLook(action);
    if (!back || back->on != before.on) {
        result.notes.push_back(node.key + ": " + action.describe() + " could not be put back");
    }
    return currentAppScreen().key == node.key;
}

bool Crawler::Impl::stepAndFollow(const Node& node, const CrawlAction& action,
                                  const std::vector<std::string>& path, Streak& streak,
                                  const AppScreen& before, size_t screensBefore, bool secondTapOnly) {
    auto look = secondTapOnly ? std::nullopt : switchLook(action);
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
        return !look || putBack(node, action, path, *look);
    }
    return followed(node, action, streak, before, after);
}

bool Crawler::Impl::newControl(const CrawlAction& action, const std::set<std::string>& triedThere) const {
    return action.kind == CrawlAction::Kind::Tap && !action.inRow() && !onTabBar(action) &&
           !crawlIsBackTitle(action.label) && !crawlIsDestructive(action.label) &&
           triedThere.count(action.describe()) == 0;
}

void Crawler::Impl::exploreChanged(const std::string& key, const std::string& once,
                                   const std::vector<CrawlAction>& reached,
                                   const std::vector<std::string>& trail) {
    auto known = offered.find(key);
    if (known == offered.end() || changed.count(once)) {
        return;
    }
    for (const auto& c : crawler::candidates(crawlWindow())) {
        if (newControl(c.action, known->second)) {
            changed.insert(once);
            log(key + " shows " + c.action.describe() + " after " + reached.back().describe());
            queue.push_back({key, reached, trail, true});
            return;
        }
    }
}

bool Crawler::Impl::followed(const Node& node, const CrawlAction& action, Streak& streak,
                             const AppScreen& before, const AppScreen& after) {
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
    } else if (!atRoot && before.depth.deeperThan(after.depth) &&
               std::find(node.trail.begin(), node.trail.end(), after.key) != node.trail.end()) {
        exploreChanged(after.key, after.key + " " + action.describe(), reached, trail);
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
