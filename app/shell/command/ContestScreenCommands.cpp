/*
 * Opens the contest list: a new controller is pushed, without animation, on the selected tab's
 * navigation stack. An argument or a missing stack gives a failed reply with its reason; a
 * default-made reply means success.
 */
#include "app/shell/command/ContestScreenCommands.h"

#include "app/contest/screens/MWMatchViewController.h"
#include "app/foundation/MWHelper.h"
#include "platform/ui/NavigationController.h"

bool isContestScreen(const std::string& name) {
    return name == "contests";
}

CommandMode::Reply openContestScreen(const std::string& name, const std::string& arg) {
    if (!arg.empty()) {
        return {false, "open " + name + ": takes no argument"};
    }
    auto nav = MWHelper::selectedNavigationController();
    if (!nav) {
        return {false, "open " + name + ": no navigation controller"};
    }
    nav->pushViewController(std::make_shared<MWMatchViewController>(), false);
    return {};
}
