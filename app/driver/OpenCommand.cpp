/*
 * Carries out the open command in three steps: note what already covers the tabs, open the screen,
 * then check that the new screen can be seen. openScreen builds the library screens itself, leaves
 * the course screens to openCourseScreen and passes other names to the feature files, whose
 * replies it returns unchanged. openCommand compares the state before and after to find what was
 * shown, and takes it back when an older alert, sheet or presented screen still covers it. A
 * course's own pages rely on the lists already held by MWDataManager.
 */
#include "app/driver/OpenCommand.h"

#include <algorithm>
#include <optional>
#include <typeinfo>
#include <vector>

#include "app/courses/MWCoursePageRouter.h"
#include "app/courses/MWEducationController.h"
#include "app/courses/MWEducationPlayController.h"
#include "app/courses/MWEducationPlayInfoController.h"
#include "app/courses/MWNewEducationController.h"
#include "app/courses/MWTeacherInfoController.h"
#include "app/driver/AccountScreens.h"
#include "app/driver/AgeScreens.h"
#include "app/driver/AlbumScreens.h"
#include "app/driver/CategoryScreens.h"
#include "app/driver/CompanionManagerCommands.h"
#include "app/driver/CompanionScreenCommands.h"
#include "app/driver/ContestEntryCommands.h"
#include "app/driver/ContestJoinCommands.h"
#include "app/driver/ContestPageCommands.h"
#include "app/driver/ContestScreenCommands.h"
#include "app/driver/DiscoverScreens.h"
#include "app/driver/MessageScreens.h"
#include "app/driver/RadioScreens.h"
#include "app/driver/RecordingPageCommands.h"
#include "app/driver/RecordingScreens.h"
#include "app/driver/SettingsScreens.h"
#include "app/driver/ShareScreens.h"
#include "app/driver/VideoCommands.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWDataManager.h"
#include "app/foundation/MWHelper.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/library/MWCacheCleanController.h"
#include "app/library/MWCustomDetailController.h"
#include "app/library/MWCustomListChooseController.h"
#include "app/library/MWCustomListContrller.h"
#include "app/library/MWDownloadingController.h"
#include "app/library/MWLocalStoryController.h"
#include "app/library/MWMyFavoriteController.h"
#include "app/library/MWStoryHistoryController.h"
#include "app/protocol/transport/MWCourse.h"
#include "app/protocol/transport/MWListInfo.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

// The course screens: the list of a home entry, and a course's pages once the list has loaded it.
CommandMode::Reply openCourseScreen(const std::shared_ptr<ui::NavigationController>& nav,
                                    const std::string& name, const std::string& arg) {
    // The number is a home entry's id for "courses" and a course's id for the other names.
    auto id = CommandMode::parseIndex(arg, UINT32_MAX);
    if (!id) {
        return {false, "open " + name + ": " + id.error().message};
    }
    std::shared_ptr<ui::ViewController> screen;
    if (name == "courses") {
        screen = std::make_shared<MWNewEducationController>(*id, "课程", std::nullopt);
    } else {
        // This looks only through lists already in memory and fetches nothing, so a course whose
        // list was never opened is refused with a hint.
        auto course = loadedCourse(*id);
        if (!course) {
            return {false,
                    "open " + name + ": no course " + arg + " in the lists loaded (open courses HOME first)"};
        }
        if (name == "course") {
            screen = MWCoursePageRouter::makePage(course);
            // The router picks the page by the course, so the playing flags are set only when it
            // chose the audio page, and before the push shows it.
            if (auto audio = std::dynamic_pointer_cast<MWEducationPlayController>(screen)) {
                audio->setIsNeedPlaying(true);
                audio->setIsfirstPlay(true);
            }
        } else if (name == "specialist") {
            auto specialist = std::make_shared<MWNewDetailController>();
            specialist->setCourse(course);
            screen = specialist;
        } else {
            auto detail = std::make_shared<MWEducationPlayInfoController>();
            detail->setCourse(course);
            screen = detail;
        }
    }
    // The other branches use make_shared, so this catches makePage returning null. The cast above
    // copes with that too, since casting a null pointer gives null.
    if (!screen) {
        return {false, "open " + name + ": the course has no page"};
    }
    nav->pushViewController(screen, false);
    return {};
}

// The library screens the open command can show, each pushed on the selected tab's navigation controller
// as the My tab's entries push them.
CommandMode::Reply openScreen(const std::string& name, const std::string& arg) {
    // Needed whatever the name is: without a navigation controller on the selected tab, even the
    // screens of the feature files are not tried.
    auto nav = MWHelper::selectedNavigationController();
    if (!nav) {
        return {false, "no navigation controller on screen"};
    }
    std::shared_ptr<ui::ViewController> screen;
    if (name == "local" || name == "history") {
        int32_t type = 0;
        // No argument means audio, type 0; "video" means type 1; a word other than these two is
        // refused before a controller is built.
        if (arg == "video") {
            type = 1;
        } else if (!arg.empty() && arg != "audio") {
            return {false, "open " + name + ": audio or video"};
        }
        std::shared_ptr<MWPersonalSubViewController> sub;
        if (name == "local") {
            sub = std::make_shared<MWLocalStoryController>();
        } else {
            sub = std::make_shared<MWStoryHistoryController>();
        }
        sub->setLocalType(type);
        screen = sub;
    } else if (name == "favorites") {
        screen = MWMyFavoriteController::create();
    } else if (name == "lists") {
        screen = std::make_shared<MWCustomListContrller>();
    } else if (name == "list") {
        std::shared_ptr<CDFolder> folder;
        // The loop runs on after a match, so when several lists share a name the last one read is
        // opened. A folder may have no name, hence the test before the comparison.
        for (const auto& f : MWLocalStoryHandler::readUserDefinedFolders()) {
            if (f && f->name() && *f->name() == arg) {
                folder = f;
            }
        }
        if (!folder) {
            return {false, "open list: no list is named \"" + arg + "\""};
        }
        auto detail = std::make_shared<MWCustomDetailController>();
        detail->setAlbumName(arg);
        detail->setFolder(folder);
        screen = detail;
    } else if (name == "chooser") {
        auto id = CommandMode::parseIndex(arg, UINT32_MAX);
        if (!id) {
            return {false, "open chooser: " + id.error().message};
        }
        // Only one id is asked for, so the chooser takes the first story of the result. A failed
        // fetch ends the command before a chooser exists.
        auto stories = CommandMode::fetchStories({*id});
        if (!stories) {
            return {false, "open chooser: " + stories.error().message};
        }
        auto chooser = std::make_shared<MWCustomListChooseController>();
        chooser->setStory(stories->front());
        screen = chooser;
    } else if (name == "downloading") {
        screen = std::make_shared<MWDownloadingController>();
    } else if (name == "cleancache") {
        screen = std::make_shared<MWCacheCleanController>();
    } else if (name == "courses" || name == "course" || name == "specialist" || name == "coursedetail") {
        // From here the delegated names return their own reply. Falling through instead would
        // reach the push at the end with a null screen. Names are tried in order, so one known to
        // two feature files goes to the earlier.
        return openCourseScreen(nav, name, arg);
    } else if (name == "album") {
        return openAlbumScreen(nav, name, arg);
    } else if (name == "video") {
        return openVideoCommand(arg);
    } else if (isDiscoverScreen(name)) {
        return openDiscoverScreen(nav, name, arg);
    } else if (name == "category") {
        return openCategoryScreen(nav, name, arg);
    } else if (isAgeScreen(name)) {
        return openAgeScreen(name, arg);
    } else if (isRadioScreen(name)) {
        return openRadioScreen(name, arg);
    } else if (isCompanionScreen(name)) {
        return openCompanionScreen(name, arg);
    } else if (isAccountScreen(name)) {
        return openAccountScreen(name, arg);
    } else if (isShareScreen(name)) {
        return openShareScreen(name, arg);
    } else if (isRecordingScreen(name)) {
        return openRecordingScreen(name, arg);
    } else if (isSettingsScreen(name)) {
        return openSettingsScreen(name, arg);
    } else if (isMessageScreen(name)) {
        return openMessageScreen(name, arg);
    } else if (isRecordingPageScreen(name)) {
        return openRecordingPageScreen(arg);
    } else if (isContestScreen(name)) {
        return openContestScreen(name, arg);
    } else if (isContestJoinScreen(name)) {
        return openContestJoinScreen(name, arg);
    } else if (isContestEntryScreen(name)) {
        return openContestEntryScreen(name, arg);
    } else if (isContestPageScreen(name)) {
        return openContestPageScreen(name, arg);
    } else if (isCompanionManagerScreen(name)) {
        return openCompanionManagerScreen(name, arg);
    } else if (name == "teacher") {
        auto teacher = std::make_shared<MWTeacherInfoController>();
        teacher->setHidesBottomBarWhenPushed(true);
        screen = teacher;
    } else {
        return {false, "open: unknown screen \"" + name + "\" (help lists them)"};
    }
    nav->pushViewController(screen, false);
    return {};
}

} // namespace

// A course of the course lists loaded so far (the course list screen loads them).
std::shared_ptr<MWCourse> loadedCourse(int64_t courseID) {
    // Values that are not an MWListInfo and entries that are not an MWCourse are skipped. The
    // first match ends the search, so for a course held in several lists the container's order
    // decides which object is returned.
    for (const auto& [key, value] : MWDataManager::shareInstance()->chosenDicInfo()) {
        auto list = value.as<MWListInfo>();
        if (!list) continue;
        for (const auto& entry : list->result()) {
            auto course = entry.as<MWCourse>();
            if (course && course->courseID() == courseID) {
                return course;
            }
        }
    }
    return nullptr;
}

namespace {

// The screen presented over everything, frontmost (presentations hang off the window's root).
std::shared_ptr<ui::ViewController> frontPresented() {
    auto w = ui::Application::shared().keyWindow();
    std::shared_ptr<ui::ViewController> front;
    // Follows the chain of presentations to its end: if the root presents one screen and that one
    // presents a second, front is the first, then the second, which is returned. With no window,
    // no root or nothing presented, the result is null.
    for (auto c = w && w->rootViewController() ? w->rootViewController()->presentedViewController() : nullptr;
         c; c = c->presentedViewController()) {
        front = c;
    }
    return front;
}

// Walks the same chain but compares each link, so a screen still counts when another one is
// presented on top of it. A null screen never matches.
bool isPresented(const std::shared_ptr<ui::ViewController>& screen) {
    auto w = ui::Application::shared().keyWindow();
    for (auto c = w && w->rootViewController() ? w->rootViewController()->presentedViewController() : nullptr;
         c; c = c->presentedViewController()) {
        if (c == screen) return true;
    }
    return false;
}

// What lies over the selected tab's screens when a command starts: alerts and sheets, and the screen
// presented over everything. A screen opened under any of them is not seen, whatever the command did.
struct Overlays {
    // Shared pointers keep what was noted alive during the command, so a closed alert's address
    // can't be reused by a new one and the later comparisons by pointer hold.
    std::vector<std::shared_ptr<ui::AlertView>> alerts;
    std::vector<std::shared_ptr<ui::ActionSheet>> sheets;
    std::shared_ptr<ui::ViewController> front;
    std::shared_ptr<ui::ViewController> top; // the selected tab's top screen

    static Overlays now() {
        Overlays o;
        const auto& app = ui::Application::shared();
        o.alerts = app.visibleAlerts();
        o.sheets = app.visibleActionSheets();
        o.front = frontPresented();
        auto nav = MWHelper::selectedNavigationController();
        o.top = nav ? nav->topViewController() : nullptr;
        return o;
    }

    // What of these is still on screen over `opened` (null: nothing new showed), or nothing.
    std::optional<std::string> coverOf(const std::shared_ptr<ui::ViewController>& opened) const {
        // Alerts are looked at first, then sheets, then the presented screen, and the first hit is
        // the one named; after it is closed, a second try may name another. An old alert or sheet
        // counts even against a screen the command presented, while an old presented screen counts
        // only against one it did not present.
        const auto& app = ui::Application::shared();
        for (const auto& alert : app.visibleAlerts()) {
            // An alert the command itself raised is not in the saved list and is passed over. With
            // one saved alert and one new one visible, the saved one is reported.
            if (std::find(alerts.begin(), alerts.end(), alert) == alerts.end()) continue;
            return "the alert \"" + (alert->title().empty() ? alert->message() : alert->title()) + "\"";
        }
        for (const auto& sheet : app.visibleActionSheets()) {
            if (std::find(sheets.begin(), sheets.end(), sheet) != sheets.end())
                return "the action sheet \"" + sheet->title() + "\"";
        }
        // A screen the command presented lies over what was presented before; one on its way out (its
        // dismissal still sliding) covers nothing.
        if (front && isPresented(front) && front->isOnScreen() &&
            !(opened && isPresented(opened) && opened != front)) {
            // typeid reads the object behind the reference, so the message names the screen's
            // actual class and not the base ViewController.
            const ui::ViewController& shown = *front;
            return "the screen " + ui::classNameOf(typeid(shown)) + " presented over the tabs";
        }
        return std::nullopt;
    }
};

} // namespace

CommandMode::Reply openCommand(const std::string& args) {
    // For "history video" the name is "history" and the argument "video".
    auto [name, arg] = CommandMode::splitWord(args);
    // This must come before openScreen: afterwards, old overlays could not be told from those the
    // command brought up.
    const Overlays before = Overlays::now();
    auto reply = openScreen(name, arg);
    if (!reply.ok) return reply;
    // The screen the command showed: one it presented, else one it pushed on the selected tab.
    auto nav = MWHelper::selectedNavigationController();
    // A new presented screen is preferred to a new top screen, as it lies over the tabs. The flag
    // records which of the two it was, because they are taken back in different ways.
    std::shared_ptr<ui::ViewController> opened;
    bool pushed = false;
    if (auto front = frontPresented(); front && front != before.front) {
        opened = front;
    } else if (auto top = nav ? nav->topViewController() : nullptr; top && top != before.top) {
        opened = top;
        pushed = true;
    }
    // A command that shows no screen of its own (signing out, a setting) has nothing to hide.
    if (!opened) return reply;
    auto cover = before.coverOf(opened);
    if (!cover) return reply;
    // A person could not have opened it with that on top: the command takes its screen back and fails.
    if (pushed && nav && nav->topViewController() == opened) {
        // Each way back runs only while the screen is still the top or front one, so it can't
        // close a different screen by mistake.
        nav->popViewController(false);
    } else if (opened && !pushed && frontPresented() == opened) {
        opened->dismissViewController(false);
    }
    // The command fails although openScreen succeeded. With an old alert titled "Hello" up, "open
    // history" answers: open history: the screen would show under the alert "Hello" (close it
    // first).
    return {false, "open " + name + ": the screen would show under " + *cover + " (close it first)"};
}
