/*
 * Holds the command mode's vocabulary as one constant table and answers questions about it. Each
 * row joins a name, its usage and help texts, its argument limits and a handler that passes the
 * argument text, the output stream or the mode to the function doing the work. findCommand picks a
 * row by binary search, which depends on the name order checked at compile time. It neither counts
 * arguments nor runs anything, so its caller applies refuseArgumentCount and the handler itself.
 * The help screen and the Markdown list are laid out from the same rows, so a changed row changes
 * both.
 */
#include "app/driver/CommandTable.h"

#include <algorithm>
#include <ostream>
#include <sstream>
#include <utility>
#include <vector>

#include "app/driver/AccountScreens.h"
#include "app/driver/BasicCommands.h"
#include "app/driver/CatalogueCommand.h"
#include "app/driver/CompanionCommands.h"
#include "app/driver/CompanionManagerCommands.h"
#include "app/driver/CompanionScreenCommands.h"
#include "app/driver/ContestEntryCommands.h"
#include "app/driver/ContestJoinCommands.h"
#include "app/driver/ContestPageCommands.h"
#include "app/driver/ContestScreens.h"
#include "app/driver/HomeCommands.h"
#include "app/driver/OpenCommand.h"
#include "app/driver/PlayingScreenCommands.h"
#include "app/driver/PointCommands.h"
#include "app/driver/RecordedCommand.h"
#include "app/driver/RecordingPageCommands.h"
#include "app/driver/RecordingScreens.h"
#include "app/driver/SettingsScreens.h"
#include "app/driver/ShareScreens.h"
#include "app/driver/UploadCommands.h"
#include "app/driver/VideoCommands.h"
#include "platform/net/Reachability.h"

namespace {

// Upper limit for rows whose argument is free text, a list or a subcommand with its own words.
// Together with a minimum of 0 it switches the count check off, so such a handler has to judge its
// argument text itself, the empty text included.
constexpr int kAnyWords = CommandSpec::kAnyCount;

// contest join NAME CONTESTID | tab N | the contest data.
CommandMode::Reply contestFamily(const std::string& args, std::ostream& out) {
    // The space belongs to the match, so 5 characters are cut and "join 小白兔 7" hands on "小白兔 7". A
    // bare "join" does not match and goes to contestCommand with the other words.
    if (args.rfind("join ", 0) == 0) return contestJoinCommand(args.substr(5), out);
    // A bare "tab" is caught too and passed on as an empty text, so contestTabCommand gives the
    // answer for a missing number. "tab 2" passes "2", while a word that merely begins with tab,
    // such as "table", falls through to contestCommand.
    if (args.rfind("tab ", 0) == 0 || args == "tab")
        return contestTabCommand(args == "tab" ? "" : args.substr(4));
    // Everything else goes on whole, subcommand word included, because contestCommand tells its
    // subcommands apart itself.
    return contestCommand(args, out);
}

// clang-format off
constexpr CommandSpec kCommands[] = {
    {"back", "", 0, 0, "",
     "pop the selected tab's navigation controller",
     [](CommandMode&, const std::string&, std::ostream&) { return backCommand(); }},
    {"catalogue", "", 0, 0, "",
     "the sample ids of the server the app points at (categories by age, albums, a few stories, courses, "
     "contests), for open category ID, open album ID and play ID",
     [](CommandMode&, const std::string&, std::ostream& out) { return catalogueCommand(out); }},
    {"companion", "[picker|suit N|normal]", 0, kAnyWords, "",
     "the companion playing screen: its state, the suit picker, pick background suit N, or back to the "
     "normal playing screen",
     [](CommandMode&, const std::string& args, std::ostream& out) { return companionCommand(args, out); }},
    {"contest", "list | ranks ID [hot|new|total] | mine | play ENTRYID | praise ENTRYID | tab N | "
     "join NAME CONTESTID", 0, kAnyWords, "",
     "the contest data: the contest list, a contest's rank page, my entries, an entry's counters after a "
     "playback, a praise of an entry; tab N: on the contest page shown, tap tab N (0 hottest, 1 newest, "
     "2 overall, 3 the reference recordings) and wait while its page slides in; join: enter the recording NAME into a contest (upload, change "
     "or join)",
     [](CommandMode&, const std::string& args, std::ostream& out) { return contestFamily(args, out); }},
    {"download", "STORY...", 1, kAnyWords, "download: story ids are missing",
     "fetch the stories' records (ids of the server's catalogue) and queue them in the download engine, as "
     "a story menu's download does",
     [](CommandMode&, const std::string& args, std::ostream&) { return downloadCommand(args); }},
    {"drag", "X1 Y1 X2 Y2", 4, 4, "drag needs two points: X1 Y1 X2 Y2",
     "a finger down at X1 Y1, moved in a dozen steps over a quarter of a second to X2 Y2 and lifted (points "
     "from the top left); the window routes it to the recognisers and views under the finger",
     [](CommandMode&, const std::string& args, std::ostream&) { return dragCommand(args); }},
    {"dump", "[--top]", 0, 1, "",
     "the screen as a text tree, then the story player's line; --top: the screen on top only",
     [](CommandMode&, const std::string& args, std::ostream& out) { return dumpCommand(args, out); }},
    {"entry", "praise | comment TEXT", 0, kAnyWords, "",
     "on the entry page (open entry ENTRYID): praise the entry, or write a comment on it",
     [](CommandMode&, const std::string& args, std::ostream& out) { return entryCommand(args, out); }},
    {"event", "NAME [ARG]", 0, kAnyWords, "",
     "an application event: resign, background, foreground, active, terminate (the app terminates and the "
     "command mode ends, as quit), memory, remote SUBTYPE (100 play ... 105 previous), push JSON (an "
     "object), pushes on|off (the user's push switches in the system settings; the app reads them at its "
     "next activation) or url ADDRESS",
     [](CommandMode& mode, const std::string& args, std::ostream&) { return eventCommand(mode, args); }},
    {"exit", "", 0, 0, "",
     "the same as quit",
     [](CommandMode& mode, const std::string&, std::ostream&) {
         // The handler asks the mode to quit and then still returns a successful reply, so the
         // command is answered like the others. Keep it the same as the quit row below, since the
         // help text promises that.
         mode.requestQuit();
         return CommandMode::Reply{};
     }},
    {"help", "", 0, 0, "",
     "this list",
     [](CommandMode&, const std::string&, std::ostream& out) {
         // Output goes to the stream before the reply is returned, so the list stands above the
         // command's answer.
         printCommandHelp(out);
         return CommandMode::Reply{};
     }},
    {"key", "backspace|return", 1, 1, "key needs backspace or return",
     "press a key of the keyboard on the field being edited (in the dialog in front, if any): backspace "
     "deletes the last character, return presses the field's return key",
     [](CommandMode&, const std::string& args, std::ostream&) { return keyCommand(args); }},
    {"library", "", 0, 0, "",
     "the downloading stories with their state, and the local stories",
     [](CommandMode&, const std::string&, std::ostream& out) {
         // The line break ends the description, so the answer that follows starts on a line of its
         // own. Readers that look for a line holding just "ok" depend on this.
         out << CommandMode::describeLibrary() << "\n";
         return CommandMode::Reply{};
     }},
    {"link", "URL", 1, kAnyWords, "link: the address is missing",
     "open a deep link through the router (self://..., webview://...); a malformed link is refused",
     [](CommandMode&, const std::string& args, std::ostream&) { return routeDeepLink(args); }},
    {"network", "wifi|mobile|none", 1, 1, "network needs wifi, mobile or none",
     "the network the app sees from now on, as the system would report a change (banner, downloads, alerts)",
     [](CommandMode&, const std::string& args, std::ostream&) {
         // The argument is compared as a whole and by case: "wifi" matches, "WiFi" does not. The
         // first match sets the status and returns at once, so leaving the loop means that no word
         // fitted.
         static const std::pair<const char*, net::NetworkStatus> kKinds[] = {
             {"wifi", net::ReachableViaWiFi}, {"mobile", net::ReachableViaWWAN}, {"none", net::NotReachable}};
         for (const auto& [word, status] : kKinds) {
             if (args == word) {
                 net::Reachability::setNetworkStatus(status);
                 return CommandMode::Reply{};
             }
         }
         // The count check lets any single word through, so an unknown one such as "lte" is
         // refused here, with the network status left as it was.
         return CommandMode::Reply{false, "network: wifi, mobile or none"};
     }},
    {"open", "SCREEN [ARG]", 0, kAnyWords, "",
     "push a screen on the selected tab (or present it): local [audio|video], history [audio|video], "
     "favorites, lists, list NAME, chooser STORY, downloading, cleancache; courses HOME (the course list of "
     "a home entry) and, once it has loaded them, course ID, specialist ID, coursedetail ID; teacher; album "
     "ID [video]; category ID [AGE]; newest [HOME], search [TEXT], rank [HOME], collections [HOME], "
     "collection ID; agechooser (over the tab bar), birthday [SECONDS]; video STORY (play a video story); "
     "radio (the live radio from the home entry), radiolist, radioplaying ID (a story-list radio's playing "
     "screen); signin [submit] (the sign-in page, or a whole sign-in through the server), signout, profile; "
     "my, babyshow [USERID], myshow (the own baby-show page), photowall, bigphoto INDEX; sinalogin; record, "
     "recordplay NAME, recordings; settings, about, feedback, reminder, apps; messages, comments STORYID, "
     "web URL; contests, babyshowtab, ranklist CLASSID, activities, contest ID (a contest of the contest "
     "list), activity ID (its detail), contestpopup (the open contests over the local record page; a choice "
     "enters the recording shown), entry ENTRYID (the online entry page playing an entry), author ENTRYID "
     "(its author's page); companion (while a story plays), scenes, riddles",
     [](CommandMode&, const std::string& args, std::ostream&) { return openCommand(args); }},
    {"play", "STORY...", 1, kAnyWords, "play: story ids are missing",
     "fetch the stories' records (ids of the server's catalogue) and play them as one list, from the first",
     [](CommandMode&, const std::string& args, std::ostream&) { return playCommand(args); }},
    {"player", "", 0, 0, "",
     "the story player's state, story, index and time (also the last line of dump)",
     [](CommandMode&, const std::string&, std::ostream& out) {
         // One line break closes the player's line. The escaping test counts the lines exactly for
         // this command (ready, ok, ok, the player's line, ok), so an extra or a missing break
         // would fail it.
         out << CommandMode::describePlayer() << "\n";
         return CommandMode::Reply{};
     }},
    {"playing", "[page lyrics|playlist|picture|close]", 0, kAnyWords, "",
     "the normal playing screen's page (and page count), or turn it to a page, or close the screen with its "
     "close button",
     [](CommandMode&, const std::string& args, std::ostream& out) {
         return playingScreenCommand(args, out);
     }},
    {"png", "PATH", 1, kAnyWords, "png needs a path",
     "save a PNG of the screen",
     [](CommandMode&, const std::string& args, std::ostream&) { return pngCommand(args); }},
    {"profile", "nickname TEXT | region COUNTRY PROVINCE CITY", 0, kAnyWords, "",
     "on the open profile form: the nickname prompt's text, confirmed, or the region sheet's choice",
     [](CommandMode&, const std::string& args, std::ostream&) { return profileFormCommand(args); }},
    {"quit", "", 0, 0, "",
     "end the command mode",
     [](CommandMode& mode, const std::string&, std::ostream&) {
         mode.requestQuit();
         return CommandMode::Reply{};
     }},
    {"record", "start|pause|stop|music N|save NAME", 0, kAnyWords, "",
     "drive the recording screen (open record) and the confirm screen",
     [](CommandMode&, const std::string& args, std::ostream&) { return recordCommand(args); }},
    {"recorded", "", 0, 0, "",
     "the recordings as stored, newest first: converted (with the length of the MP3, or why it cannot be "
     "read), converting, or not converted",
     [](CommandMode&, const std::string&, std::ostream& out) { return recordedCommand(out); }},
    {"recordings", "rename OLD NEW|delete NAME|menu NAME|share NAME [TARGET]|type NAME TEXT",
     0, kAnyWords, "",
     "rename or delete a recording as the recordings page does, open its row menu, or share it (TARGET: "
     "wechat moments qq qzone sina tencent sms qrcode; without TARGET the share panel stays open); type "
     "opens the rename dialog, types TEXT into it, leaves it open and prints its title and whether 完成 is "
     "enabled",
     [](CommandMode&, const std::string& args, std::ostream& out) { return recordingsCommand(args, out); }},
    {"row", "SECTION ROW", 2, 2, "",
     "select a row of the first visible table (of the screen presented on top, if any)",
     [](CommandMode&, const std::string& args, std::ostream&) { return rowCommand(args); }},
    {"scenes", "manage|close", 0, kAnyWords, "",
     "the scene manager over the scene screen (open scenes), or close it",
     [](CommandMode&, const std::string& args, std::ostream& out) { return scenesCommand(args, out); }},
    {"setting", "SWITCH on|off", 2, 2, "setting needs a switch and on or off",
     "switch wifionly | video | companion | home:ID; on the settings list shown its switch is tapped",
     [](CommandMode&, const std::string& args, std::ostream&) { return changeSetting(args); }},
    {"share", "sina STORY | tencent STORY | approve | send | cancel", 0, kAnyWords, "",
     "share a story to Weibo, then drive its sign-in page (approve) and its compose form (send, cancel)",
     [](CommandMode&, const std::string& args, std::ostream& out) { return shareCommand(args, out); }},
    {"suits", "list | download ID | delete ID", 0, kAnyWords, "",
     "the companion's installed suits and the scene catalogue; install or remove a suit",
     [](CommandMode&, const std::string& args, std::ostream& out) { return suitsCommand(args, out); }},
    {"swipe", "left|right|up|down [TEXT|TAG]", 1, kAnyWords, "swipe needs a direction",
     "a finger stroke across the view showing TEXT (or with view tag TAG), else across the screen's "
     "middle: a pager turns a page, a list scrolls",
     [](CommandMode&, const std::string& args, std::ostream&) { return swipeCommand(args); }},
    {"tab", "[N]", 0, 1, "",
     "tap tab N's button on the tab bar (0 home, 1 category, 2 baby show, 3 my page; 0 when none is "
     "given); refused while a view covers it; with the tab bar hidden under a pushed screen, the button's "
     "own handler runs, unless a screen, alert or sheet lies over the tabs",
     [](CommandMode&, const std::string& args, std::ostream&) { return tabCommand(args); }},
    {"tap", "TEXT|TAG|X Y", 1, kAnyWords, "tap needs a text or a tag",
     "tap the view showing TEXT (or with view tag TAG), or tap the screen at the point X Y (two numbers, "
     "in points from the top left): the window hit-tests it as a finger's touch",
     [](CommandMode&, const std::string& args, std::ostream&) {
         // The point test comes first, so a text that isPointPair accepts is never looked up as a
         // view's text or tag.
         return isPointPair(args) ? pointTapCommand(args) : tapCommand(args);
     }},
    {"type", "TEXT", 0, kAnyWords, "",
     "type as the keyboard does into the field being edited in the window in front (a dialog's field "
     "while a dialog is up); with none, its first visible text field (or editable text view) is focused "
     "first",
     [](CommandMode&, const std::string& args, std::ostream&) { return typeCommand(args); }},
    {"upload", "NAME|list|pauseall", 1, kAnyWords, "upload needs a recording's name, list or pauseall",
     "queue a recording's upload, list the recordings with their upload state, or pause every queued upload",
     [](CommandMode&, const std::string& args, std::ostream& out) { return uploadCommand(args, out); }},
    {"video", "[url ADDRESS [TITLE]|full|controls [show|hide]|next|prev|pause|play|quit]", 0, kAnyWords, "",
     "the video player: its state, or play an address, or drive it",
     [](CommandMode&, const std::string& args, std::ostream& out) { return videoCommand(args, out); }},
    {"wait", "[SECONDS]", 0, 1, "",
     "let the clock run (0 to 3600 s; 1 s when none is given)",
     [](CommandMode&, const std::string& args, std::ostream&) { return waitCommand(args); }},
    {"welcome", "done", 1, 1, "welcome: done",
     "the welcome pages of a first start: swipe to the last page and tap its done button",
     [](CommandMode&, const std::string& args, std::ostream&) { return welcomeCommand(args); }},
};
// clang-format on

constexpr bool commandsSortedByName() {
    // Compares each row with the one before it, starting at the second. The comparison is strict,
    // so two rows with the same name fail as well as two in the wrong order. A name that begins
    // another sorts before it: play, player, playing.
    for (size_t i = 1; i < std::size(kCommands); ++i) {
        if (!(kCommands[i - 1].name < kCommands[i].name)) return false;
    }
    return true;
}
// findCommand's binary search could miss rows in an unsorted table, so a new row put in the wrong
// place stops the build instead of making a command unreachable.
static_assert(commandsSortedByName(), "the command table is sorted by name, each name once");

// Help and README layout: the command and its arguments, then the help from this column on (on the next
// line when the command leaves less than two spaces before it), wrapped at kCommandHelpWidth.
constexpr size_t kCommandHelpColumn = 22;
// Counts the whole line, help column included, which leaves 106 - 22 = 84 columns for the help
// words. The two spaces that printCommandHelp puts in front come on top of it.
constexpr size_t kCommandHelpWidth = 106;

// Counts characters instead of bytes, so that padding and wrapping stay right for help texts with
// Chinese in them: 完成 is six bytes long and counts as 2. A size() in its place would wrap such
// lines too early.
size_t commandTextWidth(std::string_view text) {
    // UTF-8: continuation bytes take no column of their own.
    return static_cast<size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The lines of the command list, without indent.
std::vector<std::string> commandListLines() {
    // Builds the list in table order, each command giving one or more lines. The words are laid
    // out again here, so where the string literals break in the table has no effect on the result.
    std::vector<std::string> lines;
    for (const auto& command : kCommands) {
        std::string head(command.name);
        if (!command.usage.empty()) head += " " + std::string(command.usage);
        std::string line;
        // A head of up to 20 columns shares its line with the help. "key backspace|return" is
        // exactly 20 wide and gets two spaces, while "setting SWITCH on|off" is 21 and takes a
        // line of its own.
        if (commandTextWidth(head) + 2 <= kCommandHelpColumn) {
            line = head + std::string(kCommandHelpColumn - commandTextWidth(head), ' ');
        } else {
            // The head is stored unwrapped, so a long usage can pass kCommandHelpWidth: contest's
            // head is 108 columns wide.
            lines.push_back(head);
            line = std::string(kCommandHelpColumn, ' ');
        }
        std::istringstream words{std::string(command.help)};
        bool first = true;
        for (std::string word; words >> word;) {
            if (!first && commandTextWidth(line) + 1 + commandTextWidth(word) > kCommandHelpWidth) {
                lines.push_back(line);
                line = std::string(kCommandHelpColumn, ' ');
                // The new line already ends at the help column, so its first word must go on
                // without a space or it would stand one column too far right.
                first = true;
            }
            line += (first ? "" : " ") + word;
            first = false;
        }
        // The loop stores a line only when the next word does not fit, so the last one, often the
        // only one, is stored here.
        lines.push_back(line);
    }
    return lines;
}

} // namespace

// Returns the refusal text, or nothing when the number of words is within the row's limits. Words
// are split at white space, so a name or path with a space counts as several, and a row that
// accepts such texts needs kAnyWords as its maximum. What the words say is left to the handler.
std::optional<std::string> CommandSpec::refuseArgumentCount(const std::string& args) const {
    // With neither limit set there is nothing to count.
    if (minArgs == 0 && maxArgs == kAnyCount) return std::nullopt;
    std::istringstream in(args);
    int count = 0;
    // Stops at one word over the maximum, which is enough to refuse: "tab 1 2 3" is counted to 2
    // against a limit of 1. The limit is compared as a plain number here and below, so kAnyCount
    // has to be greater than any real word count.
    for (std::string word; in >> word && count <= maxArgs;) {
        ++count;
    }
    const std::string own(name);
    if (count < minArgs) {
        // A row's own message wins, and the usage text fills in when it has none: "row 1" gives
        // "row: needs SECTION ROW", while "drag 1 2" gives the text written in drag's row.
        return missing.empty() ? own + ": needs " + std::string(usage) : std::string(missing);
    }
    if (count > maxArgs) {
        // A maximum of 0 gets its own wording, so "back x" reads "back: takes no argument" and not
        // "at most 0 arguments".
        if (maxArgs == 0) return own + ": takes no argument";
        return own + ": takes at most " + std::to_string(maxArgs) +
               (maxArgs == 1 ? " argument" : " arguments");
    }
    return std::nullopt;
}

// The span refers to the constant table itself, so it and the rows behind it stay valid for the
// whole run. Rows come in name order.
std::span<const CommandSpec> commandTable() {
    return kCommands;
}

// Returns the row with exactly this name, or null. Short forms are not accepted, and the pointer
// leads into the constant table, so the caller does not own it.
const CommandSpec* findCommand(std::string_view name) {
    const auto* it =
        std::lower_bound(std::begin(kCommands), std::end(kCommands), name,
                         [](const CommandSpec& command, std::string_view n) { return command.name < n; });
    // lower_bound gives the first row not less than the name, which may be a neighbour: "rec"
    // lands on record and is turned down by the comparison. A name after the last row gives the
    // end, so that is tested before the row is read.
    return it != std::end(kCommands) && it->name == name ? it : nullptr;
}

void printCommandHelp(std::ostream& out) {
    out << "commands:\n";
    for (const auto& line : commandListLines()) {
        out << "  " << line << "\n";
    }
}

// The same lines as the help screen, without its heading and indent. The code fence keeps the runs
// of spaces and the line breaks, which Markdown would otherwise fold together, losing the columns.
std::string commandListMarkdown() {
    std::string text = "```\n";
    for (const auto& line : commandListLines()) {
        text += line + "\n";
    }
    return text + "```\n";
}
