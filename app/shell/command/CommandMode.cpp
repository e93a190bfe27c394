/*
 * Reads commands from a stream, one per line, carries them out on the running app and answers each
 * with "ok" or "failed: reason". run() hands a line to execute(), which chooses a branch by the
 * first word; "open" goes on to openScreen(), which builds and pushes a controller or passes the
 * work to the function for that group of screens. State lives mostly in the app's shared objects,
 * such as the player, the download manager and the tab bar. Before a reply is written, the main
 * run loop is drained and the windows are laid out, so the next command meets a settled screen.
 */
#include "app/shell/command/CommandMode.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "app/courses/MWCourse.h"
#include "app/courses/MWCoursePageRouter.h"
#include "app/courses/MWEducationController.h"
#include "app/courses/MWEducationPlayController.h"
#include "app/courses/MWEducationPlayInfoController.h"
#include "app/courses/MWNewEducationController.h"
#include "app/courses/MWTeacherInfoController.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWDataManager.h"
#include "app/foundation/MWHelper.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/library/MWCacheCleanController.h"
#include "app/library/MWCustomDetailController.h"
#include "app/library/MWCustomListChooseController.h"
#include "app/library/MWCustomListContrller.h"
#include "app/library/MWDownLoadManager.h"
#include "app/library/MWDownloadingController.h"
#include "app/library/MWLocalStoryController.h"
#include "app/library/MWMyFavoriteController.h"
#include "app/library/MWMyStoryBadgeHelper.h"
#include "app/library/MWStoryHistoryController.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/protocol/MWCompatibilityAction.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/shell/command/AccountScreens.h"
#include "app/shell/command/AgeScreens.h"
#include "app/shell/command/AlbumScreens.h"
#include "app/shell/command/CategoryScreens.h"
#include "app/shell/command/CompanionCommands.h"
#include "app/shell/command/CompanionManagerCommands.h"
#include "app/shell/command/CompanionScreenCommands.h"
#include "app/shell/command/ContestEntryCommands.h"
#include "app/shell/command/ContestJoinCommands.h"
#include "app/shell/command/ContestPageCommands.h"
#include "app/shell/command/ContestScreenCommands.h"
#include "app/shell/command/ContestScreens.h"
#include "app/shell/command/DiscoverScreens.h"
#include "app/shell/command/HomeCommands.h"
#include "app/shell/command/MessageScreens.h"
#include "app/shell/command/PlayingScreenCommands.h"
#include "app/shell/command/RadioScreens.h"
#include "app/shell/command/RecordingPageCommands.h"
#include "app/shell/command/RecordingScreens.h"
#include "app/shell/command/SettingsScreens.h"
#include "app/shell/command/ShareScreens.h"
#include "app/shell/command/UploadCommands.h"
#include "app/shell/command/VideoCommands.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "app/shell/tabbar/MWTabBarItemsView.h"
#include "platform/core/Clock.h"
#include "platform/core/JsonParse.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"
#include "platform/ui/testing/ViewDump.h"

namespace {

// Code 1 marks a refused argument. parseJsonPayload() keeps code 2 for text that is not JSON, and
// sendEvent() tells the two apart.
core::Error argumentError(const std::string& message) {
    return core::Error{"storyapp.command", 1, message};
}

// Splits off the first word; the rest loses one separating space.
std::pair<std::string, std::string> splitWord(const std::string& line) {
    // Extraction skips leading blanks, so an empty or blank line gives two empty strings, which
    // run() and parseStoryIDs() take as nothing left.
    std::istringstream in(line);
    std::string word;
    in >> word;
    std::string rest;
    std::getline(in, rest);
    // Only one space goes, so text arguments keep the others: "type", two spaces and "hi" leaves "
    // hi" to be typed.
    if (!rest.empty() && rest.front() == ' ') {
        rest.erase(0, 1);
    }
    return {word, rest};
}

// Taps a view by its text or title, else by its tag.
CommandMode::Reply tapTarget(const std::string& target) {
    if (target.empty()) {
        return {false, "tap needs a text or a tag"};
    }
    // Text wins over tags: with "3", a view showing 3 is tapped before the view whose tag is 3 is
    // looked for.
    if (ui::TestDriver::tapText(target)) {
        return {};
    }
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an older value must be
    // reset first.
    errno = 0;
    long tag = std::strtol(target.c_str(), &end, 10);
    // The whole text must be the number, so "12a" is no tag. The range test matters where long is
    // wider than int, and the isspace test refuses leading blanks that strtol would skip. A sign
    // is accepted: "-5" looks for tag -5.
    bool isTag = end && *end == '\0' && errno == 0 && tag >= INT32_MIN && tag <= INT32_MAX &&
                 !std::isspace(static_cast<unsigned char>(target.front()));
    if (isTag) {
        auto w = MWHelper::window();
        auto v = w ? w->viewWithTag(static_cast<int>(tag)) : nullptr;
        if (v && ui::TestDriver::tap(v)) {
            return {};
        }
    }
    return {false, "nothing to tap shows \"" + target + "\""};
}

// Calls the application's own entry point for each event. Just remote, push and url read the
// argument; with the other names it is ignored.
CommandMode::Reply sendEvent(const std::string& name, const std::string& arg) {
    auto& app = ui::Application::shared();
    if (name == "resign") {
        app.resignActive();
    } else if (name == "background") {
        app.enterBackground();
    } else if (name == "foreground") {
        app.enterForeground();
    } else if (name == "active") {
        app.becomeActive();
    } else if (name == "terminate") {
        app.terminate();
    } else if (name == "memory") {
        app.receiveMemoryWarning();
    } else if (name == "remote") {
        // The limit is exclusive, so subtypes 0 to 999 pass.
        auto subtype = CommandMode::parseIndex(arg, 1000);
        if (!subtype) {
            return {false, "remote subtype: " + subtype.error().message};
        }
        if (!app.sendRemoteControlEvent({ui::kEventTypeRemoteControl, static_cast<int>(*subtype)})) {
            return {false, "remote-control events are not being received"};
        }
    } else if (name == "push") {
        // A payload that is not JSON is sent as a string, as a push with plain text would be.
        auto payload = CommandMode::parseJsonPayload(arg);
        // Only code 2, text that is not JSON, may go on as a string. A payload that is too long or
        // too deep has code 1 and is refused, since sending it as a string would get round the
        // limits.
        if (!payload && payload.error().code != 2) {
            return {false, "push payload: " + payload.error().message};
        }
        app.receiveRemoteNotification(payload ? std::move(payload).value() : core::Json(arg));
    } else if (name == "url") {
        if (!app.handleOpenURL(arg, "")) {
            return {false, "the address was not handled"};
        }
    } else {
        return {false, "unknown event \"" + name + "\""};
    }
    return {};
}

// Receives the story servant's records for the play command.
class PlayCommandListener : public MWBaseActionDelegate {
public:
    // An answer ends the wait even when it carries no report; found then stays empty and
    // fetchStories() answers "no such story".
    void onAction(const std::shared_ptr<MWBaseAction>&, const MWActionData& data) override {
        if (auto report = data.as<MWCompatibilityReport>()) {
            found = report->found;
        }
        done = true;
    }
    void onAction(const std::shared_ptr<MWBaseAction>&, const core::Error& error) override {
        // fetchStories() recognises a failure by this text not being empty, so an error without a
        // message is described instead.
        failure = error.message.empty() ? error.describe() : error.message;
        done = true;
    }
    // Set last by both callbacks, once the result or the failure is in place, because
    // fetchStories() stops waiting as soon as it is true.
    bool done = false;
    std::string failure;
    std::vector<std::shared_ptr<MWAStory>> found;
};

// A course of the course lists loaded so far (the course list screen loads them).
std::shared_ptr<MWCourse> cachedCourse(int64_t courseID) {
    // Searches what is in memory and requests nothing, so null means that no loaded list holds the
    // course, not that the course does not exist. Values that are not lists and entries that are
    // not courses are passed over.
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

// The course screens: the list of a home entry, and a course's pages once the list has loaded it.
CommandMode::Reply openCourseScreen(const std::shared_ptr<ui::NavigationController>& nav,
                                    const std::string& name, const std::string& arg) {
    // The exclusive limit makes 4294967294 the highest ID accepted.
    auto id = CommandMode::parseIndex(arg, UINT32_MAX);
    if (!id) {
        return {false, "open " + name + ": " + id.error().message};
    }
    std::shared_ptr<ui::ViewController> screen;
    if (name == "courses") {
        // This screen needs no loaded course. It is the one that loads the lists the other three
        // names search.
        screen = std::make_shared<MWNewEducationController>(*id, "课程", std::nullopt);
    } else {
        auto course = cachedCourse(*id);
        if (!course) {
            return {false,
                    "open " + name + ": no course " + arg + " in the lists loaded (open courses HOME first)"};
        }
        if (name == "course") {
            screen = MWCoursePageRouter::makePage(course);
            // The page router chooses the page type. The cast gives null for a page that is not
            // this controller, which is then pushed without the two playing flags.
            if (auto audio = std::dynamic_pointer_cast<MWEducationPlayController>(screen)) {
                audio->setIsNeedPlaying(true);
                audio->setIsfirstPlay(true);
            }
        } else if (name == "specialist") {
            auto specialist = std::make_shared<MWNewDetailController>();
            specialist->setCourse(course);
            screen = specialist;
        } else {
            // The remaining name is "coursedetail", because openScreen() passes on four names
            // only.
            auto detail = std::make_shared<MWEducationPlayInfoController>();
            detail->setCourse(course);
            screen = detail;
        }
    }
    if (!screen) {
        return {false, "open " + name + ": the course has no page"};
    }
    nav->pushViewController(screen, false);
    return {};
}

// The library screens the open command can show, each pushed on the selected tab's navigation controller
// as the My tab's entries push them.
CommandMode::Reply openScreen(const std::string& name, const std::string& arg) {
    // Tested before the name is looked at, so every open fails without a navigation controller,
    // also for the groups whose functions are not given one.
    auto nav = MWHelper::selectedNavigationController();
    if (!nav) {
        return {false, "no navigation controller on screen"};
    }
    std::shared_ptr<ui::ViewController> screen;
    if (name == "local" || name == "history") {
        // Type 0 stands for audio and 1 for video. No argument means audio, and any other word is
        // refused before a screen is made.
        int32_t type = 0;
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
        // A folder's name may be absent, so it is tested before the comparison. The loop runs to
        // the end: if two folders share the name, the later one is shown.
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
        // Blocks here while the main loop turns, so the chooser is built with its story already
        // fetched.
        auto stories = CommandMode::fetchStories({*id});
        if (!stories) {
            return {false, "open chooser: " + stories.error().message};
        }
        auto chooser = std::make_shared<MWCustomListChooseController>();
        // front() is valid because fetchStories() returns an error rather than an empty list.
        chooser->setStory(stories->front());
        screen = chooser;
    } else if (name == "downloading") {
        screen = std::make_shared<MWDownloadingController>();
    } else if (name == "cleancache") {
        screen = std::make_shared<MWCacheCleanController>();
    } else if (name == "courses" || name == "course" || name == "specialist" || name == "coursedetail") {
        // From here on, branches that return leave both the push and the failure text to the
        // called function. Branches that set screen fall through to the push at the end.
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
    // Reached only by the branches that set screen, so it is not null here.
    nav->pushViewController(screen, false);
    return {};
}

// Story ids separated by spaces, at least one.
core::Result<std::vector<uint32_t>> parseStoryIDs(const std::string& text) {
    // Takes one word per round until none is left. A single bad word refuses the whole list, so
    // nothing is played or downloaded for "12 x 14". Order and repeats are kept: "7 7" gives two
    // entries.
    std::vector<uint32_t> ids;
    std::string words = text;
    while (true) {
        auto [word, more] = splitWord(words);
        // splitWord() skips leading blanks, so extra spaces between or after the ids do not
        // produce a false empty id.
        if (word.empty()) break;
        auto id = CommandMode::parseIndex(word, UINT32_MAX);
        if (!id) {
            return id.error();
        }
        ids.push_back(*id);
        words = more;
    }
    if (ids.empty()) {
        return argumentError("story ids are missing");
    }
    return ids;
}

// This text is written by hand and not derived from the branches. A new command in execute() or
// screen in openScreen() needs its line here too, since their "unknown" replies send the user to
// help.
void printHelp(std::ostream& out) {
    out << "commands:\n"
           "  dump                 the screen as a text tree\n"
           "  tap TEXT|TAG         tap the view showing TEXT (or with view tag TAG)\n"
           "  row SECTION ROW      select a row of the first visible table\n"
           "  type TEXT            type into the first visible text field\n"
           "  back                 pop the selected tab's navigation controller\n"
           "  tab N                switch to tab N (0 to 3)\n"
           "  wait SECONDS         let the clock run (at most an hour)\n"
           "  event NAME [ARG]     resign|background|foreground|active|terminate|memory|\n"
           "                       remote SUBTYPE|push JSON|url ADDRESS\n"
           "  play STORY...        play the stories (ids) as one list, from the first\n"
           "  player               the story player's state\n"
           "  playing [page P]     the normal playing screen's page, or show page P\n"
           "                       (lyrics|playlist|picture)\n"
           "  video [url ADDRESS [TITLE]|full|controls [show|hide]|next|prev|pause|play|quit]\n"
           "                       the video player: its state, or play an address, or drive it\n"
           "  download STORY...    download the stories (ids)\n"
           "  library              the downloading and the local stories\n"
           "  suits list           the companion's installed suits and the scene catalogue\n"
           "  suits download ID    download and install scene ID; suits delete ID uninstalls it\n"
           "  companion [picker|suit N|normal]\n"
           "                       the companion playing screen: its state, the suit picker, pick\n"
           "                       background suit N, or back to the normal playing screen\n"
           "  scenes manage|close  the scene manager over the scene screen (open scenes); close it\n"
           "  open SCREEN [ARG]    local [audio|video] | history [audio|video] | favorites |\n"
           "                       lists | list NAME | chooser STORY | downloading | cleancache |\n"
           "                       courses HOME | course ID | specialist ID | coursedetail ID | teacher\n"
           "                       album ID [video] | video STORY\n"
           "                       newest [HOME] | search [TEXT] | rank [HOME] | collections [HOME] |\n"
           "                       collection ID\n"
           "                       agechooser | birthday [SECONDS]\n"
           "                       signin [submit] | signout | profile\n"
           "                       my | babyshow [USERID] | myshow\n"
           "                       photowall | bigphoto INDEX\n"
           "                       category ID [AGE]\n"
           "                       radio | radiolist | radioplaying ID\n"
           "                       companion (while a story plays)\n"
           "                       sinalogin\n"
           "                       record | recordplay NAME | recordings\n"
           "                       settings | about | feedback | reminder | apps\n"
           "                       messages | comments STORYID | web URL\n"
           "                       contests | babyshowtab | ranklist CLASSID | activities\n"
           "                       contestpopup (the open contests; a choice enters the recording shown)\n"
           "                       contest ID (a contest of the contest list) | activity ID (its detail)\n"
           "                       scenes | riddles\n"
           "  profile nickname TEXT  on the open profile form: the nickname prompt's text, confirmed\n"
           "  profile region COUNTRY PROVINCE CITY  on the open profile form: the region sheet's choice\n"
           "  share WHAT           sina STORY | tencent STORY (share a story to Weibo) |\n"
           "                       approve | send | cancel (the sign-in page and the compose form)\n"
           "  record start|pause|stop|music N|save NAME\n"
           "                       drive the recording screen and the confirm screen\n"
           "  upload NAME|list|pauseall\n"
           "                       queue a recording's upload, list the recordings with their\n"
           "                       upload state, or pause every queued upload\n"
           "  recordings rename OLD NEW|delete NAME|menu NAME|share NAME [TARGET]|type NAME TEXT\n"
           "                       rename or delete a recording as the recordings page does, open its\n"
           "                       row menu, or share it (TARGET: wechat moments qq qzone sina tencent\n"
           "                       sms qrcode; none: the share panel stays open); type opens the rename\n"
           "                       dialog, types TEXT into it, leaves it open and prints its title and\n"
           "                       whether 完成 is enabled\n"
           "  setting SWITCH on|off wifionly | video | companion | home:ID\n"
           "  link URL             open a deep link through the router (self://, webview://, ...)\n"
           "  contest list | ranks ID [hot|new|total] | mine | play ENTRYID | praise ENTRYID\n"
           "                       the contest data: the contest list, a contest's rank page, my entries,\n"
           "                       an entry's counters after a playback, a praise of an entry\n"
           "  contest tab N        on the contest page shown: tap tab N (0 hottest, 1 newest, 2 overall,\n"
           "                       3 reference recordings)\n"
           "  contest join NAME CONTESTID\n"
           "                       enter the recording NAME into a contest (upload, change or join)\n"
           "  open entry|author ENTRYID\n"
           "                       the online entry page playing an entry, or its author's page\n"
           "  entry praise | comment TEXT\n"
           "                       praise the entry on the entry page, or write a comment on it\n"
           "  png PATH             save a PNG of the screen\n"
           "  quit\n";
}

} // namespace

// Accepts decimal digits only, from 0 up to but not including limit, so a count can be passed as
// it is: with 4 tabs, "3" passes and "4" is refused. Signs, blanks and fractions are refused;
// leading zeros are harmless.
core::Result<uint32_t> CommandMode::parseIndex(const std::string& text, uint32_t limit) {
    if (text.empty()) {
        return argumentError("a number is missing");
    }
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return argumentError("not a whole number: \"" + text + "\"");
        }
        value = value * 10 + static_cast<uint64_t>(c - '0');
        // Tested after every digit, not once at the end. The value is thus below 2^32 before each
        // multiplication, and a text of any length is refused long before 64 bits could overflow.
        if (value >= limit) {
            return argumentError(text + " is out of range (0 to " + std::to_string(limit - 1) + ")");
        }
    }
    return static_cast<uint32_t>(value);
}

core::Result<double> CommandMode::parseSeconds(const std::string& text) {
    // strtod would skip leading blanks, so they are refused here.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) {
        return argumentError("a number of seconds is missing");
    }
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // The number must reach the end of the text: "1.5" passes, "1.5s" does not. Exponents work as
    // well, so "1e2" is 100 seconds.
    if (!end || *end != '\0') {
        return argumentError("not a number: \"" + text + "\"");
    }
    // Past double's range strtod answers infinity (refused here); below it, zero (a fine wait).
    if (!std::isfinite(value) || value < 0 || value > kMaxWaitSeconds) {
        return argumentError(text + " is out of range (0 to " + std::to_string(int(kMaxWaitSeconds)) + " s)");
    }
    return value;
}

// The error code tells the caller what went wrong: 1 for a payload beyond the size or depth limit,
// 2 for text that does not parse. sendEvent() depends on this difference.
core::Result<core::Json> CommandMode::parseJsonPayload(const std::string& text) {
    // The size is tested before parsing, so an oversized text costs no parsing work.
    if (text.size() > kMaxJsonBytes) {
        return core::Error{"storyapp.command", 1, "longer than " + std::to_string(kMaxJsonBytes) + " bytes"};
    }
    auto parsed = core::parseJson(text, kMaxJsonDepth);
    if (!parsed) {
        return core::Error{"storyapp.command", parsed.error().code == core::kJsonTooDeep ? 1 : 2,
                           parsed.error().message};
    }
    return std::move(*parsed);
}

// Covers every window, not just the key one. The callers run it after a change or a turn of the
// run loop, so that dumps, pictures and later taps use current positions.
void CommandMode::layoutAll() {
    for (auto& w : ui::Application::shared().windows()) {
        w->layoutIfNeeded();
    }
}

// Lets the app run for a span of time, with no condition to end it early; waitFor() is the one
// that stops on a condition.
void CommandMode::pump(double seconds) {
    // The clamp also keeps the conversion to milliseconds in range for callers that did not go
    // through parseSeconds().
    seconds = std::clamp(seconds, 0.0, kMaxWaitSeconds);
    auto until = core::Clock::current() + seconds;
    // Two limits work together: the predicate watches core::Clock, and this bound ends the loop
    // should that clock not get there. The extra 50 ms let the predicate end the wait first: 1.5 s
    // gives a bound of 1550 ms.
    auto bound = std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000) + 50);
    core::RunLoop::main()->runUntil([until] { return core::Clock::current() >= until; }, bound);
    layoutAll();
}

// Turns the main run loop until the predicate holds or the time is up, and returns which of the
// two it was. The layout follows in both cases, so the screen is current even after a timeout.
bool CommandMode::waitFor(const std::function<bool()>& predicate, double maxSeconds) {
    maxSeconds = std::clamp(maxSeconds, 0.0, kMaxWaitSeconds);
    bool ok = core::RunLoop::main()->runUntil(
        predicate, std::chrono::milliseconds(static_cast<int64_t>(maxSeconds * 1000)));
    layoutAll();
    return ok;
}

std::string CommandMode::describePlayer() {
    static const char* const kStates[] = {"stopped", "playing", "loading", "paused"};
    auto player = MWStoryPlayerAction::sharedPlayer();
    std::ostringstream text;
    // The state is an index into kStates, so it is tested against 0 to 3 first; any other value
    // reads as "unknown".
    int32_t state = player->state();
    text << "player: " << (state >= 0 && state <= 3 ? kStates[state] : "unknown");
    if (auto story = player->currentStory()) {
        text << ", story " << story->storyID() << " \"" << story->name().value_or("") << "\"";
    }
    text << ", index " << player->currentIndex() << " of " << player->playlist().size();
    char times[64];
    // snprintf cuts the text at the buffer's size, so very large times cannot write past it.
    std::snprintf(times, sizeof times, ", %.1f of %.1f s", player->playedTime(), player->duration());
    text << times;
    return text.str();
}

// Turns an asynchronous request into a blocking call by running the main loop until the listener
// is done; other work of the app goes on meanwhile. A successful result holds at least one story,
// but may be shorter than the ids: asking for 5 6 7 when 6 is unknown gives 5 and 7.
core::Result<std::vector<std::shared_ptr<MWAStory>>>
CommandMode::fetchStories(const std::vector<uint32_t>& ids, double maxSeconds) {
    std::vector<int64_t> storyIDs(ids.begin(), ids.end());
    // This local pointer keeps the listener alive for the whole wait, as the predicate reads it.
    auto listener = std::make_shared<PlayCommandListener>();
    auto action = std::make_shared<MWCompatibilityAction>(storyIDs);
    // Set before start(), so that no answer can come while nobody listens.
    action->setActionDelegate(listener);
    action->start();
    if (!waitFor([&] { return listener->done; }, maxSeconds)) {
        // Detached before the cancel, so that neither the cancel nor a late answer reports to a
        // listener whose wait is over.
        action->setActionDelegate({});
        action->cancel();
        return argumentError("the story servant did not answer");
    }
    if (!listener->failure.empty()) {
        return argumentError("the story servant failed: " + listener->failure);
    }
    // The servant answers in its own order; the list keeps the order asked.
    std::vector<std::shared_ptr<MWAStory>> list;
    // Walking the ids in the outer loop gives the order asked. The break takes one match per id,
    // and an id given twice puts the same story object in the list twice.
    for (uint32_t id : ids) {
        for (const auto& story : listener->found) {
            if (story && story->storyID() == static_cast<int64_t>(id)) {
                list.push_back(story);
                break;
            }
        }
    }
    // Missing stories are dropped silently as long as one was found; only an empty list is a
    // failure.
    if (list.empty()) {
        return argumentError("no such story");
    }
    return list;
}

CommandMode::Reply CommandMode::playStories(const std::vector<uint32_t>& ids, double maxSeconds) {
    auto list = fetchStories(ids, maxSeconds);
    if (!list) {
        return {false, list.error().message};
    }
    // Tested after the fetch, right before the list is handed over, so the time spent waiting for
    // the servant counts towards the 2 s.
    if (MWPlayerHelper::isPlayGuardRaised()) {
        return {false, "a list was handed over less than 2 s ago"};
    }
    // Index 0 starts with the first story found, which is not the first id asked if that one is
    // unknown.
    MWPlayerHelper::playStories(*list, 0);
    layoutAll();
    return {};
}

CommandMode::Reply CommandMode::downloadStories(const std::vector<uint32_t>& ids, double maxSeconds) {
    auto list = fetchStories(ids, maxSeconds);
    if (!list) {
        return {false, list.error().message};
    }
    // As a story menu's "下载" does: the disk guard first, stories already kept are left alone.
    auto engine = MWDownLoadManager::sharedInstance();
    // One refusal covers the whole list: it comes before the loop, so nothing has been queued or
    // counted.
    if (engine->showDownloadAlert()) {
        return {false, "too little free space to download"};
    }
    for (const auto& story : *list) {
        // A story already kept is no failure, so the reply is "ok" even when every story is
        // skipped.
        if (engine->isInMyStoryList(story)) {
            continue;
        }
        // Set before the story is queued, so the download manager receives it already marked.
        story->setBIsInLocal(true);
        engine->addNewDownLoadTask(story);
        // Counted only for stories really added. A video raises both counts: two audio stories and
        // one video add 3 here and 1 to the video count.
        MWMyStoryBadgeHelper::addDownloadingBadgeCounts(1);
        if (story->isVideoItem()) {
            MWMyStoryBadgeHelper::addDownloadingVideoBadgeCounts(1);
        }
    }
    layoutAll();
    return {};
}

// Uses the same lookup as the course screens, so true means that "open course", "open specialist"
// and "open coursedetail" will find this course.
bool CommandMode::isCourseLoaded(int64_t courseID) {
    return cachedCourse(courseID) != nullptr;
}

// Gives two lines, the second without a newline, for example "downloading: 12 (paused)" and
// "local: none".
std::string CommandMode::describeLibrary() {
    static const char* const kStates[] = {"?", "downloading", "waiting", "paused", "failed", "finished"};
    std::ostringstream text;
    auto downloading = MWDownLoadManager::sharedInstance()->downLoadingStorys();
    text << "downloading:";
    for (const auto& story : downloading) {
        // States 1 to 5 have names; 0 and values outside the table print "?", so the index stays
        // within kStates.
        int32_t state = story->state();
        text << " " << story->storyID() << " (" << (state >= 0 && state <= 5 ? kStates[state] : "?") << ")";
    }
    text << (downloading.empty() ? " none" : "") << "\nlocal:";
    auto local = MWLocalStoryHandler::readStorysFromLocal();
    for (const auto& story : local) {
        text << " " << story->storyID();
    }
    text << (local.empty() ? " none" : "");
    return text.str();
}

// Lays out first, so the picture does not show positions from before the last change.
core::Status CommandMode::savePng(const std::string& path) {
    layoutAll();
    return ui::Renderer::writeScreenPng(path);
}

// Compares the first word with each command in turn. Data goes straight to out, while the outcome
// travels back in the Reply, which run() prints afterwards; a branch must therefore not write "ok"
// or "failed" itself.
CommandMode::Reply CommandMode::execute(const std::string& line, std::ostream& out) {
    auto [cmd, rest] = splitWord(line);
    if (cmd == "quit" || cmd == "exit") {
        // Only raises the flag; run() sees it after this call and leaves without a reply.
        quit_ = true;
        return {};
    }
    if (cmd == "help") {
        printHelp(out);
        return {};
    }
    if (cmd == "dump") {
        // Laid out before the tree is printed, since the dump reads the views as they stand.
        layoutAll();
        out << ui::dumpScreen() << describePlayer() << "\n";
        return {};
    }
    if (cmd == "player") {
        out << describePlayer() << "\n";
        return {};
    }
    if (cmd == "playing") {
        return playingScreenCommand(rest, out);
    }
    if (cmd == "video") {
        return videoCommand(rest, out);
    }
    if (cmd == "share") {
        return shareCommand(rest, out);
    }
    if (cmd == "play") {
        // The ids are checked in full before any request starts.
        auto ids = parseStoryIDs(rest);
        if (!ids) {
            return {false, "play: " + ids.error().message};
        }
        return playStories(*ids);
    }
    if (cmd == "download") {
        auto ids = parseStoryIDs(rest);
        if (!ids) {
            return {false, "download: " + ids.error().message};
        }
        return downloadStories(*ids);
    }
    if (cmd == "open") {
        auto [name, arg] = splitWord(rest);
        return openScreen(name, arg);
    }
    if (cmd == "setting") {
        return changeSetting(rest);
    }
    if (cmd == "link") {
        return routeDeepLink(rest);
    } else if (cmd == "record") {
        return recordCommand(rest);
    }
    if (cmd == "contest") {
        // These two are taken out before the general contest command sees them. The space in the
        // prefix keeps longer words apart, and substr drops "join " (5 characters) or "tab " (4).
        // A bare "tab" passes an empty argument on.
        if (rest.rfind("join ", 0) == 0) return contestJoinCommand(rest.substr(5), out);
        if (rest.rfind("tab ", 0) == 0 || rest == "tab")
            return contestTabCommand(rest == "tab" ? "" : rest.substr(4));
        return contestCommand(rest, out);
    } else if (cmd == "profile") {
        return profileFormCommand(rest);
    }
    if (cmd == "entry") {
        return entryCommand(rest, out);
    }
    if (cmd == "suits") {
        return suitsCommand(rest, out);
    } else if (cmd == "scenes") {
        return scenesCommand(rest, out);
    }
    if (cmd == "companion") {
        return companionCommand(rest, out);
    }
    if (cmd == "library") {
        out << describeLibrary() << "\n";
        return {};
    }
    if (cmd == "tap") {
        return tapTarget(rest);
    }
    if (cmd == "row") {
        // In "row 0 3", the section is 0 and the row is 3. Both are checked as text against the
        // table's own counts further down.
        auto [sectionText, rowText] = splitWord(rest);
        ui::TableView* table = nullptr;
        std::shared_ptr<ui::TableView> shown;
        // A screen presented over the others (a chooser over a tab) owns the row: look there first, so that
        // a visible table of the screen below is not taken for it.
        ui::ViewPtr scope;
        if (auto w = ui::Application::shared().keyWindow(); w && w->rootViewController()) {
            auto front = w->rootViewController();
            // Follows the chain of presented controllers to the frontmost one, as a presented
            // screen may present another. With nothing presented, scope stays null and the search
            // is not tied to one screen.
            while (auto presented = front->presentedViewController()) {
                front = presented;
            }
            if (front != w->rootViewController()) scope = front->view();
        }
        // The first visible table in search order is used, and hidden ones are passed over.
        for (auto& t : ui::TestDriver::findAll<ui::TableView>(scope)) {
            if (ui::TestDriver::isVisible(*t)) {
                shown = t;
                break;
            }
        }
        // The shared pointer keeps the table alive; this raw one merely shortens the calls below.
        table = shown.get();
        if (!table) {
            return {false, "no table on screen"};
        }
        // A negative count is raised to 0 before the cast, which would otherwise turn it into a
        // huge limit and let any number through.
        auto section = parseIndex(sectionText, static_cast<uint32_t>(std::max(0, table->numberOfSections())));
        if (!section) {
            return {false, "section: " + section.error().message};
        }
        // The table is asked for its rows only after the section has passed, so it never gets a
        // section it does not have.
        int rows = table->numberOfRowsInSection(static_cast<int>(*section));
        auto row = parseIndex(rowText, static_cast<uint32_t>(std::max(0, rows)));
        if (!row) {
            return {false, "row: " + row.error().message};
        }
        if (!ui::TestDriver::selectRow(shown,
                                       ui::IndexPath{static_cast<int>(*section), static_cast<int>(*row)})) {
            return {false, "the row could not be selected"};
        }
        return {};
    }
    if (cmd == "type") {
        for (auto& f : ui::TestDriver::findAll<ui::TextField>()) {
            if (ui::TestDriver::isVisible(*f)) {
                // The first visible field decides: if it refuses the text, no other field is
                // tried.
                return ui::TestDriver::typeText(f, rest) ? Reply{} : Reply{false, "the field takes no text"};
            }
        }
        return {false, "no text field on screen"};
    }
    if (cmd == "back") {
        auto nav = MWHelper::selectedNavigationController();
        // A null result from the pop means that no screen was removed, and it is reported like a
        // missing navigation controller.
        if (!nav || nav->popViewController(true) == nullptr) {
            return {false, "nothing to go back from"};
        }
        return {};
    }
    if (cmd == "tab") {
        auto tabs = MWHelper::tabBarController();
        if (!tabs || !tabs->itemsView()) {
            return {false, "no tab bar"};
        }
        // The limit comes from the tab bar's own items, so it follows the number of tabs. Without
        // an argument the first tab is chosen.
        auto count = static_cast<uint32_t>(tabs->itemsView()->tabItems().size());
        auto index = parseIndex(rest.empty() ? "0" : rest, count);
        if (!index) {
            return {false, "tab: " + index.error().message};
        }
        tabs->switchTab(*index);
        return {};
    }
    if (cmd == "wait") {
        // A bare "wait" runs the clock for one second.
        auto seconds = parseSeconds(rest.empty() ? "1" : rest);
        if (!seconds) {
            return {false, "wait: " + seconds.error().message};
        }
        pump(*seconds);
        return {};
    }
    if (cmd == "event") {
        auto [name, arg] = splitWord(rest);
        return sendEvent(name, arg);
    }
    if (cmd == "upload") {
        return uploadCommand(rest, out);
    }
    if (cmd == "recordings") {
        return recordingsCommand(rest, out);
    }
    if (cmd == "png") {
        if (rest.empty()) {
            return {false, "png needs a path"};
        }
        auto status = savePng(rest);
        return status ? Reply{} : Reply{false, status.error().message};
    }
    return {false, "unknown command \"" + cmd + "\" (help lists them)"};
}

// Greets with "ready" once, then answers in the order the lines come, until quit or the end of the
// input. The return value is 0 even when commands failed; the caller learns of failures from the
// reply lines.
int CommandMode::run(std::istream& in, std::ostream& out) {
    std::string line;
    // Flushed here and after each reply, so a program reading through a pipe gets the line at once
    // instead of waiting on a full buffer.
    out << "ready\n" << std::flush;
    while (!quit_ && std::getline(in, line)) {
        // Blank lines get no reply, so whoever matches replies to commands must not count them.
        if (splitWord(line).first.empty()) {
            continue;
        }
        Reply reply = execute(line, out);
        // Leaves before the run loop and the reply, so quit is the one command without an answer.
        if (quit_) {
            break;
        }
        // Work the command has queued on the main loop runs before the reply, and the layout comes
        // after it to take in its changes. An answer that arrives later from a server is not
        // waited for; use "wait" for that.
        core::RunLoop::main()->runUntilIdle();
        layoutAll();
        // Written after the command's own output, so the reply line closes it.
        out << (reply.ok ? std::string("ok") : "failed: " + reply.reason) << "\n" << std::flush;
    }
    return 0;
}
