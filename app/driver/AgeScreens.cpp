/*
 * Opens either age screen by its exact name, checking that its host (tab bar or window) exists
 * before showing anything, so a refused command leaves the display unchanged and returns the
 * reason.
 */
#include "app/driver/AgeScreens.h"

#include "app/catalogue/MWAgeConfirmView.h"
#include "app/catalogue/MWAgeSelectViewController.h"
#include "app/foundation/MWHelper.h"
#include "app/kit/common/MWShareNavigationController.h"
#include "app/shell/tabbar/MWTabBarController.h"

bool isAgeScreen(const std::string& name) {
    return name == "agechooser" || name == "birthday";
}

CommandMode::Reply openAgeScreen(const std::string& name, const std::string& arg) {
    if (name == "agechooser") {
        auto tabs = MWHelper::tabBarController();
        if (!tabs) return {false, "open agechooser: no tab bar on screen"};
        // Refused before the chooser is built, so a second "open agechooser" cannot stack on the
        // first.
        if (tabs->presentedViewController()) return {false, "open agechooser: a screen is already presented"};
        tabs->presentViewController(
            MWShareNavigationController::create(std::make_shared<MWAgeSelectViewController>()), false);
        return {};
    }
    if (name == "birthday") {
        uint32_t seconds = 0;
        // parseIndex refuses empty text, so a missing argument skips it and seconds stays 0: "open
        // birthday" and "open birthday 0" act alike.
        if (!arg.empty()) {
            auto parsed = CommandMode::parseIndex(arg, UINT32_MAX);
            if (!parsed) return {false, "open birthday: " + parsed.error().message};
            seconds = *parsed;
        }
        if (!MWHelper::window()) return {false, "open birthday: no window"};
        MWAgeConfirmView::show(static_cast<double>(seconds));
        return {};
    }
    return {false, "open: unknown screen \"" + name + "\""};
}
