/*
 * Carries out the command mode's account commands on the live screens, through the app's own
 * managers and controllers, and keeps no state itself. A refusal is a Reply with false and a text
 * for the user; an empty Reply means the step was done. openAccountScreen tests the names one
 * after another and treats whatever is left as sign-in, so a caller has to ask isAccountScreen
 * first. profileFormCommand works only on a form that is already on top of the selected tab, which
 * "open profile" puts there. Only "signin submit" waits, by running the main loop.
 */
#include "app/driver/AccountScreens.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "app/account/GWSignUpManager.h"
#include "app/account/MWAccountCommonMethod.h"
#include "app/account/MWLoginUserModifyController.h"
#include "app/account/MWProfileSheet.h"
#include "app/account/MWSomebodyHomePageController.h"
#include "app/account/photowall/MWBigPhoto41View.h"
#include "app/account/photowall/MWPhotoWallHelper.h"
#include "app/account/photowall/MWPhotoWallViewController.h"
#include "app/foundation/MWHelper.h"
#include "app/recording/page/MWMyHomePageController.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

namespace {

// Null when there is no tab bar or when the selected tab is not a navigation controller, so
// callers test the result before pushing.
std::shared_ptr<ui::NavigationController> selectedNavigation() {
    auto tabs = MWHelper::tabBarController();
    return tabs ? std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController())
                : nullptr;
}

// A decimal user id from 1 to 2^32 - 1.
std::optional<uint32_t> parseUserId(const std::string& text) {
    // Ten digits are enough for 4294967295 and keep the sum below far inside 64 bits. Leading
    // zeros count towards the length: "0000000042" is 42, but eleven characters are refused.
    if (text.empty() || text.size() > 10) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        // Signs, spaces and decimal points are refused too, so no part of the text is silently
        // dropped.
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + uint64_t(c - '0');
    }
    // Checked before the narrowing below, which would otherwise turn 4294967296 into 0.
    if (value == 0 || value > UINT32_MAX) return std::nullopt;
    return uint32_t(value);
}

} // namespace

// Keep this list in step with the branches of openAccountScreen: a name accepted here without a
// branch there would start a sign-in.
bool isAccountScreen(const std::string& name) {
    return name == "signin" || name == "signout" || name == "profile" || name == "my" || name == "babyshow" ||
           name == "photowall" || name == "bigphoto" || name == "myshow";
}

// Each branch checks its argument and what it needs on screen before it changes anything. Pushes
// are animated and not waited for, so the Reply can come before the transition ends.
CommandMode::Reply openAccountScreen(const std::string& name, const std::string& arg) {
    if (name == "signout") {
        // Needs no signed-in user and ignores the argument, so the command reports success either
        // way.
        GWSignUpManager::logOutTencent();
        return {};
    }
    if (name == "my") {
        if (!arg.empty()) return {false, "open my: unknown argument \"" + arg + "\""};
        auto tabs = MWHelper::tabBarController();
        // Index 3 is the fourth tab, hence at least four controllers.
        if (!tabs || tabs->viewControllers().size() < 4) return {false, "open my: no tab bar on screen"};
        tabs->setSelectedIndex(3);
        return {};
    }
    if (name == "photowall") {
        if (!arg.empty()) return {false, "open photowall: unknown argument \"" + arg + "\""};
        if (!MWAccountCommonMethod::isLogin()) return {false, "open photowall: not signed in"};
        auto navigation = selectedNavigation();
        if (!navigation) return {false, "open photowall: no navigation on screen"};
        navigation->pushViewController(std::make_shared<MWPhotoWallViewController>(), true);
        return {};
    }
    if (name == "bigphoto") {
        // The argument is a position counted from 0 in this list, not a photo id; the id is looked
        // up from it further down.
        const auto photos = MWPhotoWallHelper::getAllPhotoData();
        size_t index = 0;
        // stoul throws for text without a number and for one too large, and both end in the same
        // refusal. It stops quietly at trailing text, so "3x" is caught by comparing the
        // characters used, 1, with the length, 2.
        try {
            size_t used = 0;
            const unsigned long parsed = std::stoul(arg, &used);
            if (used != arg.size()) throw std::invalid_argument(arg);
            index = size_t(parsed);
        } catch (const std::exception&) {
            return {false, "open bigphoto: \"" + arg + "\" is no photo position"};
        }
        // Also refuses every position on an empty wall, and "-1", which stoul turns into the
        // largest unsigned long.
        if (index >= photos.size())
            return {false, "open bigphoto: the wall holds " + std::to_string(photos.size()) + " photos"};
        if (!MWBigPhoto41View::showWithPhotoID(photos[index].photoID))
            return {false, "open bigphoto: nothing to show"};
        return {};
    }
    // Both names share this branch: "myshow" takes no argument, so it runs on as "babyshow"
    // without one.
    if (name == "babyshow" || name == "myshow") {
        uint32_t user = 0;
        if (name == "myshow" && !arg.empty()) return {false, "open myshow: unknown argument \"" + arg + "\""};
        if (arg.empty()) {
            if (!MWAccountCommonMethod::isLogin()) return {false, "open babyshow: not signed in"};
            // A missing record becomes an empty text, which parseUserId refuses like any malformed
            // id.
            const auto own = parseUserId(MWAccountCommonMethod::tencentGarrowUser().value_or(""));
            if (!own) return {false, "open babyshow: the login record has no user id"};
            user = *own;
        } else {
            const auto parsed = parseUserId(arg);
            if (!parsed) return {false, "open babyshow: \"" + arg + "\" is no user id"};
            user = *parsed;
        }
        auto navigation = selectedNavigation();
        if (!navigation) return {false, "open babyshow: no navigation on screen"};
        // The signed-in user's own page is "我的宝贝秀", whichever way it is asked for.
        const auto own = parseUserId(MWAccountCommonMethod::tencentGarrowUser().value_or(""));
        // Ids are compared as numbers, so for user 42 both "42" and "042" open the own page. The
        // stored id counts only while the user is signed in; otherwise the page for other users is
        // pushed.
        if (MWAccountCommonMethod::isLogin() && own && *own == user) {
            navigation->pushViewController(MWMyHomePageController::initWithUserId(user), true);
        } else {
            navigation->pushViewController(MWSomebodyHomePageController::initWithUserId(user), true);
        }
        return {};
    }
    if (name == "profile") {
        if (!arg.empty()) return {false, "open profile: unknown argument \"" + arg + "\""};
        if (!MWAccountCommonMethod::isLogin()) return {false, "open profile: not signed in"};
        auto tabs = MWHelper::tabBarController();
        auto navigation =
            tabs ? std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController())
                 : nullptr;
        if (!navigation) return {false, "open profile: no navigation on screen"};
        // Lands on the same navigation stack that profileFormCommand searches, so profile commands
        // can follow as long as the form stays on top.
        navigation->pushViewController(MWLoginUserModifyController::initWithBackButton(true, true), true);
        return {};
    }
    // Reached by "signin". Without an argument the command ends once the page exists; only
    // "submit" goes on to wait.
    if (!arg.empty() && arg != "submit") return {false, "open signin: unknown argument \"" + arg + "\""};
    GWSIgnUpItem item;
    item.setPlatform(1);
    GWSignUpManager::signWithItem(item);
    auto manager = GWSignUpManager::sharedInstance();
    if (!manager->page()) return {false, "open signin: no screen to show the page over"};
    if (arg.empty()) return {};
    const auto limit = std::chrono::milliseconds(15000);
    auto page = manager->page();
    // Running the loop lets the page load while this call waits. The title is tested as well
    // because a page that has not begun to load may also read as not loading. This wait and the
    // next have 15 seconds each, so the command can take about 30.
    if (!core::RunLoop::main()->runUntil([&] { return !page->isLoading() && !page->pageTitle().empty(); },
                                         limit)) {
        return {false, "open signin: the authorisation page did not load"};
    }
    if (!page->submitForm()) return {false, "open signin: the page has no form"};
    // Ends on either outcome, a login or an alert, so a refused sign-in is reported at once
    // instead of after the full limit.
    const bool settled = core::RunLoop::main()->runUntil(
        [] { return MWAccountCommonMethod::isLogin() || ui::Application::shared().topAlert() != nullptr; },
        limit);
    if (!settled) return {false, "open signin: no answer from the server"};
    // The wait also ends on an alert, so the login is asked again to tell success from failure.
    if (!MWAccountCommonMethod::isLogin()) return {false, "open signin: the sign-in failed"};
    return {};
}

// The first word of the text chooses the edit and the rest is its value. An unknown or missing
// word gets the usage line at the end.
CommandMode::Reply profileFormCommand(const std::string& rest) {
    auto navigation = selectedNavigation();
    auto form = navigation
                    ? std::dynamic_pointer_cast<MWLoginUserModifyController>(navigation->topViewController())
                    : nullptr;
    if (!form) return {false, "profile: the profile form is not on screen (open profile)"};
    std::istringstream words(rest);
    std::string what;
    words >> what;
    if (what == "nickname") {
        std::string text;
        // Takes the rest of the line, so a nickname keeps its inner spaces and loses only those in
        // front. With nothing after "nickname" the text stays empty and is refused below.
        std::getline(words >> std::ws, text);
        form->showNicknamePrompt();
        auto alert = form->nicknameAlert();
        auto field = alert ? alert->textFieldAtIndex(0) : nullptr;
        if (!field) return {false, "profile nickname: no prompt"};
        // Emptied first, so the new text replaces whatever the prompt already shows instead of
        // being added to it.
        field->setText("");
        field->insertText(text);
        // Asks the form the question that governs its confirm button. On a refusal the prompt is
        // cancelled, so it does not stay open in the way of the next command.
        if (!form->alertViewShouldEnableFirstOtherButton(*alert)) {
            alert->clickButtonAtIndex(alert->cancelButtonIndex());
            return {false, "profile nickname: \"确定\" is disabled for an empty text"};
        }
        alert->clickButtonAtIndex(alert->firstOtherButtonIndex());
        // Compares with the form's own conversion of the input, not the raw text, so a nickname
        // the form tidied up still counts as accepted.
        if (form->userInfo().userName.value_or("") != MWLoginUserModifyController::nicknameFromInput(text))
            return {false, "profile nickname: \"" + text + "\" was refused"};
        return {};
    }
    if (what == "region") {
        std::string country, province, city;
        words >> country >> province >> city;
        // Testing the last name is enough: the words are read in order, so any missing one leaves
        // city empty. Names are split at spaces and words after the third are ignored.
        if (city.empty()) return {false, "profile region: COUNTRY PROVINCE CITY"};
        form->showRegionSheet();
        auto sheet = form->currentActionSheet();
        auto picker = sheet ? std::dynamic_pointer_cast<MWRegionPickerView>(sheet->content()) : nullptr;
        if (!picker) return {false, "profile region: no region sheet"};
        // Pick column by column, as a person would.
        const std::string names[] = {country, province, city};
        // Goes from country to city, and reads a column's rows only after the column before it was
        // picked, since they can depend on that choice.
        for (int component = 0; component < 3; ++component) {
            int found = -1;
            for (int row = 0; row < picker->numberOfRowsInComponent(component); ++row) {
                // The title must match exactly; if it occurs twice, the later row wins.
                if (picker->titleForRow(row, component) == names[component]) found = row;
            }
            if (found < 0) {
                // Cancels instead of saving a partial choice: a wrong province, for example, is
                // noticed after the country has already been picked.
                picker->btnCancelClick();
                return {false, "profile region: no \"" + names[component] + "\" in that column"};
            }
            picker->didSelectRow(found, component);
        }
        // Reached only when all three columns had a match.
        picker->btnSaveClick();
        return {};
    }
    return {false, "profile: nickname TEXT | region COUNTRY PROVINCE CITY"};
}
