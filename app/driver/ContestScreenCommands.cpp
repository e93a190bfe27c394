/*
 * Opens the contest list, the baby-show tab, a class's rank list or the activity zone. The
 * baby-show tab is selected on the tab bar and taken back to its root, while the others are pushed
 * without animation on the navigation controller of whichever tab is selected. Arguments are
 * checked before a screen is made, so a refused command leaves the screens as they were.
 */
#include "app/driver/ContestScreenCommands.h"

#include <charconv>

#include "app/contest/BGVCacheHelper.h"
#include "app/contest/screens/MWActivityZoneController.h"
#include "app/contest/screens/MWMatchViewController.h"
#include "app/contest/screens/MWRankListController.h"
#include "app/foundation/MWHelper.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "platform/ui/NavigationController.h"

namespace {

constexpr int kContestCommandsBabyShowTab = 2;

// A cached class is returned as the very object the cache holds, so the screen shares it instead
// of getting a copy. With no cached class of that id, a new one is made with just the id and both
// type fields set to 1.
std::shared_ptr<MWRankClassMetaData> contestCommandsRankClass(int32_t id) {
    if (auto cached = BGVCacheHelper::getRankList()) {
        for (const auto& c : cached->classList) {
            if (c && c->baseID == id) {
                return c;
            }
        }
    }
    auto c = std::make_shared<MWRankClassMetaData>();
    c->baseID = id;
    c->type = 1;
    c->ctype = 1;
    return c;
}

} // namespace

bool isContestScreen(const std::string& name) {
    return name == "contests" || name == "babyshowtab" || name == "ranklist" || name == "activities";
}

CommandMode::Reply openContestScreen(const std::string& name, const std::string& arg) {
    if (name == "babyshowtab") {
        if (!arg.empty()) {
            return {false, "open babyshowtab: takes no argument"};
        }
        auto tabs = MWHelper::tabBarController();
        if (!tabs) {
            return {false, "open babyshowtab: no tab bar"};
        }
        // The switch must come first: the selected navigation controller is then that of the new
        // tab. Asked for earlier, it would be the tab being left, and the wrong stack would be
        // popped.
        tabs->switchTab(kContestCommandsBabyShowTab);
        if (auto nav = MWHelper::selectedNavigationController()) {
            nav->popToRootViewController(false);
        }
        return {};
    }
    auto nav = MWHelper::selectedNavigationController();
    if (!nav) {
        return {false, "open " + name + ": no navigation controller"};
    }
    if (name == "ranklist") {
        int32_t id = 0;
        auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), id);
        // An empty argument, "x1", "2x", "0" and a number too large for int32 are all refused with
        // the same message.
        if (arg.empty() || ec != std::errc() || end != arg.data() + arg.size() || id <= 0) {
            return {false, "open ranklist: needs a class id (a positive number)"};
        }
        auto screen = std::make_shared<MWRankListController>();
        screen->setRankClass(contestCommandsRankClass(id));
        nav->pushViewController(screen, false);
        return {};
    }
    // This check sits below the rank list because that is the one screen here that takes an
    // argument.
    if (!arg.empty()) {
        return {false, "open " + name + ": takes no argument"};
    }
    if (name == "activities") {
        auto zone = std::make_shared<MWActivityZoneController>();
        zone->setTheTitle("活动专区");
        nav->pushViewController(zone, false);
        return {};
    }
    // Every name not handled above ends here, so callers should let isContestScreen admit the name
    // first.
    nav->pushViewController(std::make_shared<MWMatchViewController>(), false);
    return {};
}
