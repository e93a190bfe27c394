/*
 * Opens contest and activity pages by id and taps the tabs of a contest page. An activity page is
 * built from the id alone, while a contest must first be found in the cached contest list, because
 * its page is given the whole match object. The tab command works on whatever is on top of the
 * selected navigation controller, so a contest page has to be there already. Failures come back as
 * a false reply with the reason, and an empty reply means success.
 */
#include "app/driver/ContestPageCommands.h"

#include <charconv>
#include <cstdint>
#include <optional>

#include "app/contest/BGVCacheHelper.h"
#include "app/contest/page/MWActivityDetailViewController.h"
#include "app/contest/page/MWMatchRankController.h"
#include "app/foundation/MWHelper.h"
#include "platform/ui/NavigationController.h"

namespace {

// A whole positive number that fits an int32, or nothing.
std::optional<int32_t> contestPagePositiveId(const std::string& text) {
    int32_t id = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    // The whole text must be the number: "12a" stops at the "a", so end falls short, "99999999999"
    // reports out of range, and "-5" parses but fails the last test.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || id <= 0) return std::nullopt;
    return id;
}

} // namespace

// These names must stay in step with openContestPageScreen, which treats any name but "activity"
// as a contest.
bool isContestPageScreen(const std::string& name) {
    return name == "contest" || name == "activity";
}

CommandMode::Reply openContestPageScreen(const std::string& name, const std::string& arg) {
    auto id = contestPagePositiveId(arg);
    if (!id) return {false, "open " + name + ": needs an id (a positive number)"};
    auto nav = MWHelper::selectedNavigationController();
    if (!nav) return {false, "open " + name + ": no navigation controller"};
    if (name == "activity") {
        nav->pushViewController(
            MWOneActivityWholeDetailViewController::initWithActiviyId(static_cast<uint32_t>(*id)), false);
        return {};
    }
    // A missing list and an unknown id both leave match null and get the same refusal. Null items
    // are skipped, and if an id occurs twice the later one wins.
    std::shared_ptr<MWMatchData> match;
    if (auto list = BGVCacheHelper::getMatchList()) {
        for (const auto& m : list->matchList) {
            if (m && m->ID == *id) match = m;
        }
    }
    if (!match) return {false, "open contest: no contest " + arg + " in the contest list"};
    auto page = std::make_shared<MWMatchRankController>();
    page->setBusinessData(match);
    nav->pushViewController(page, false);
    return {};
}

CommandMode::Reply contestTabCommand(const std::string& arg) {
    auto nav = MWHelper::selectedNavigationController();
    // Only the top screen counts: a contest page covered by another pushed screen is refused.
    auto page = nav ? std::dynamic_pointer_cast<MWMatchRankController>(nav->topViewController()) : nullptr;
    if (!page) return {false, "contest tab: no contest page is shown"};
    if (!page->tabView()) return {false, "contest tab: the contest is over (its page has no tabs)"};
    int tab = -1;
    auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), tab);
    // The fourth tab exists only with a reference view, so 3 is accepted with one and refused
    // without, and the message names the same limit.
    const int last = page->referenceView() ? 3 : 2;
    if (arg.empty() || ec != std::errc() || end != arg.data() + arg.size() || tab < 0 || tab > last)
        return {false, "contest tab: needs a tab from 0 to " + std::to_string(last)};
    page->tabView()->onClickTab(tab);
    // The page slides in; its pages are told when it is there, so the command waits that long, as a person
    // watching it would.
    CommandMode::pump(MWGVContentView::kPageSlideDuration);
    return {};
}
