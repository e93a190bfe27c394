// Pagers swiped both ways, the clock held to the swipes' own animations: one that does not come back is
// a no-way-back finding on its screen.
#include <cmath>
#include <cstdio>

#include "app/driver/CrawlerImpl.h"
#include "platform/ui/ScrollView.h"

std::optional<double> Crawler::Impl::pagerOffset(const CrawlAction& action) {
    auto window = crawlWindow();
    auto scroll = window ? std::dynamic_pointer_cast<ui::ScrollView>(crawler::findByPath(window, action.path))
                         : nullptr;
    return scroll ? std::optional<double>(scroll->contentOffset().x) : std::nullopt;
}

bool Crawler::Impl::swipeBothWays(const Node& node, const CrawlAction& action,
                                  const std::vector<std::string>& path, Streak& streak) {
    holdClock = true;
    bool at = swipeBothWaysHeld(node, action, path, streak);
    holdClock = false;
    return at;
}

bool Crawler::Impl::swipeBothWaysHeld(const Node& node, const CrawlAction& action,
                                      const std::vector<std::string>& path, Streak& streak) {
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
    if (!node.onlyNew) {
        // The page the swipe brought may show controls of its own (the playing page's timer button shows
        // on its middle page only).
        auto reached = node.path;
        reached.push_back(first);
        reached.back().pageTo = *moved;
        auto trail = node.trail;
        trail.push_back(node.key);
        exploreChanged(node.key, node.key + " " + first.describe(), reached, trail);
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
