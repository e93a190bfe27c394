/*
 * Reads text commands line by line, runs them against the live application and writes an answer
 * for them. The loop in run() passes a line to execute(), which splits off the first word, finds
 * its table entry, has the word count checked and calls the handler. The static parsers turn
 * argument text into bounded values, and the other statics do work such as waiting, playing,
 * downloading and describing state. Waiting is done by turning the main run loop in place, so the
 * application keeps working while a command blocks. The one state kept between lines is the quit
 * flag.
 */
#include "app/driver/CommandMode.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string_view>

#include "app/driver/CommandTable.h"
#include "app/driver/OpenCommand.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/library/MWDownLoadManager.h"
#include "app/library/MWMyStoryBadgeHelper.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/protocol/MWCompatibilityAction.h"
#include "platform/core/Clock.h"
#include "platform/core/JsonParse.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScreenPicture.h"
#include "platform/ui/SdlWindowHost.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"

namespace {

// The lines of a command's output with their control characters (other than the line breaks between them)
// and any ill-formed UTF-8 written as escapes.
std::string escapeWithinLines(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // With no further line break, find() gives npos, which min() cuts to the text's size; begin
    // then passes the size and the loop ends. "a\r\nb" keeps its line break while the carriage
    // return is escaped, and a final line break is kept too.
    for (size_t begin = 0; begin < text.size();) {
        const size_t end = std::min(text.find('\n', begin), text.size());
        out += core::escapeControlCharacters(text.substr(begin, end - begin));
        if (end < text.size()) out += '\n';
        begin = end + 1;
    }
    return out;
}

core::Error argumentError(const std::string& message) {
    return core::Error{"storyapp.command", 1, message};
}

// Receives the story servant's records for the play command.
class PlayCommandListener : public MWBaseActionDelegate {
public:
    // An answer of another type leaves the list empty but still ends the wait, so fetchStories()
    // reports it as no such story.
    void onAction(const std::shared_ptr<MWBaseAction>&, const MWActionData& data) override {
        if (auto report = data.as<MWCompatibilityReport>()) {
            found = report->found;
        }
        done = true;
    }
    void onAction(const std::shared_ptr<MWBaseAction>&, const core::Error& error) override {
        // fetchStories() recognises a failure by this text being non-empty, so an error without a
        // message falls back to its description.
        failure = error.message.empty() ? error.describe() : error.message;
        done = true;
    }
    bool done = false;
    std::string failure;
    std::vector<std::shared_ptr<MWAStory>> found;
};

} // namespace

std::pair<std::string, std::string> CommandMode::splitWord(const std::string& line) {
    // Extraction skips leading blanks, and a blank line gives two empty strings. "  tab  2" gives
    // "tab" and " 2": one of the two separating spaces stays in the rest.
    std::istringstream in(line);
    std::string word;
    in >> word;
    std::string rest;
    std::getline(in, rest);
    if (!rest.empty() && rest.front() == ' ') {
        rest.erase(0, 1);
    }
    return {word, rest};
}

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
        // Tested before the range check because limit - 1 in that message would wrap for a limit
        // of 0.
        if (limit == 0) {
            return argumentError(text + " is out of range: there is none to choose");
        }
        // Checking after each digit keeps value below limit before the next multiplication, so the
        // 64-bit value cannot overflow however long the text is. With limit 4, "4294967298" is
        // refused at its first digit, while "003" passes through 0, 0 and 3.
        if (value >= limit) {
            return argumentError(text + " is out of range (0 to " + std::to_string(limit - 1) + ")");
        }
    }
    return static_cast<uint32_t>(value);
}

core::Result<double> CommandMode::parseSeconds(const std::string& text) {
    // strtod skips leading white space by itself, so " 1" would pass if it were not refused here.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) {
        return argumentError("a number of seconds is missing");
    }
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // The whole text must be consumed: "1s" stops at the "s". When nothing converts, end stays at
    // the start of the text, which is not its terminator because empty text was refused above.
    if (!end || *end != '\0') {
        return argumentError("not a number: \"" + text + "\"");
    }
    // Past double's range strtod answers infinity (refused here); below it, zero (a fine wait).
    if (!std::isfinite(value) || value < 0 || value > kMaxWaitSeconds) {
        return argumentError(text + " is out of range (0 to " + std::to_string(int(kMaxWaitSeconds)) + " s)");
    }
    return value;
}

core::Result<core::Json> CommandMode::parseJsonPayload(const std::string& text) {
    if (text.size() > kMaxJsonBytes) {
        return core::Error{"storyapp.command", 1, "longer than " + std::to_string(kMaxJsonBytes) + " bytes"};
    }
    auto parsed = core::parseJson(text, kMaxJsonDepth);
    if (!parsed) {
        // Code 1 means a limit was exceeded, in size or in depth; code 2 means the text is not
        // valid JSON.
        return core::Error{"storyapp.command", parsed.error().code == core::kJsonTooDeep ? 1 : 2,
                           parsed.error().message};
    }
    return std::move(*parsed);
}

void CommandMode::layoutAll() {
    for (auto& w : ui::Application::shared().windows()) {
        w->layoutIfNeeded();
    }
    // Driven through a window: the keyboard follows the field being edited, as at each of its own turns.
    if (auto* host = ui::TestDriver::windowHost()) host->updateTextInput();
}

void CommandMode::pump(double seconds) {
    seconds = std::clamp(seconds, 0.0, kMaxWaitSeconds);
    auto until = core::Clock::current() + seconds;
    // The wait ends when the clock reaches the target; the bound is a second stop in case it does
    // not. The extra 50 ms keeps the bound from cutting in first: 1.5 s gives 1550 ms.
    auto bound = std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000) + 50);
    core::RunLoop::main()->runUntil([until] { return core::Clock::current() >= until; }, bound);
    layoutAll();
}

bool CommandMode::waitFor(const std::function<bool()>& predicate, double maxSeconds) {
    maxSeconds = std::clamp(maxSeconds, 0.0, kMaxWaitSeconds);
    bool ok = core::RunLoop::main()->runUntil(
        predicate, std::chrono::milliseconds(static_cast<int64_t>(maxSeconds * 1000)));
    // Layout runs after a timeout as well, so the caller finds the windows laid out whatever the
    // result.
    layoutAll();
    return ok;
}

std::string CommandMode::describePlayer() {
    static const char* const kStates[] = {"stopped", "playing", "loading", "paused"};
    auto player = MWStoryPlayerAction::sharedPlayer();
    std::ostringstream text;
    // The state indexes the table of names, so a number outside 0 to 3 must be caught before the
    // lookup.
    int32_t state = player->state();
    text << "player: " << (state >= 0 && state <= 3 ? kStates[state] : "unknown");
    if (auto story = player->currentStory()) {
        text << ", story " << story->storyID() << " \""
             << core::escapeControlCharacters(story->name().value_or("")) << "\"";
    }
    text << ", index " << player->currentIndex() << " of " << player->playlist().size();
    char times[64];
    std::snprintf(times, sizeof times, ", %.1f of %.1f s", player->playedTime(), player->duration());
    text << times;
    return text.str();
}

core::Result<std::vector<std::shared_ptr<MWAStory>>>
CommandMode::fetchStories(const std::vector<uint32_t>& ids, double maxSeconds) {
    std::vector<int64_t> storyIDs(ids.begin(), ids.end());
    auto listener = std::make_shared<PlayCommandListener>();
    auto action = std::make_shared<MWCompatibilityAction>(storyIDs);
    // The listener is attached before the start so that no answer can arrive without a receiver.
    action->setActionDelegate(listener);
    action->start();
    if (!waitFor([&] { return listener->done; }, maxSeconds)) {
        // After a timeout the listener is detached before the cancel, so nothing the action still
        // reports reaches it.
        action->setActionDelegate({});
        action->cancel();
        return argumentError("the story servant did not answer");
    }
    if (!listener->failure.empty()) {
        return argumentError("the story servant failed: " + listener->failure);
    }
    // The servant answers in its own order; the list keeps the order asked.
    std::vector<std::shared_ptr<MWAStory>> list;
    // Asking for 1002, 777, 1001 when the servant found 1001 and 1002 gives 1002, 1001. An id
    // asked twice is listed twice, since the search starts afresh for every id.
    for (uint32_t id : ids) {
        for (const auto& story : listener->found) {
            if (story && story->storyID() == static_cast<int64_t>(id)) {
                list.push_back(story);
                break;
            }
        }
    }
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
    // Tested after the fetch, which may take seconds, so that the answer holds at the moment of
    // the hand-over.
    if (MWPlayerHelper::isPlayGuardRaised()) {
        return {false, "a list was handed over less than 2 s ago"};
    }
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
    // Tested once, before the loop changes any story or badge, so a refusal leaves nothing half
    // queued.
    if (engine->showDownloadAlert()) {
        return {false, "too little free space to download"};
    }
    for (const auto& story : *list) {
        if (engine->isInMyStoryList(story)) {
            continue;
        }
        story->setBIsInLocal(true);
        engine->addNewDownLoadTask(story);
        // The badges rise just for stories newly queued here; a video counts in both the general
        // and the video badge.
        MWMyStoryBadgeHelper::addDownloadingBadgeCounts(1);
        if (story->isVideoItem()) {
            MWMyStoryBadgeHelper::addDownloadingVideoBadgeCounts(1);
        }
    }
    layoutAll();
    return {};
}

bool CommandMode::isCourseLoaded(int64_t courseID) {
    return loadedCourse(courseID) != nullptr;
}

std::string CommandMode::describeLibrary() {
    static const char* const kStates[] = {"?", "downloading", "waiting", "paused", "failed", "finished"};
    std::ostringstream text;
    auto engine = MWDownLoadManager::sharedInstance();
    auto downloading = engine->downLoadingStorys();
    text << "downloading:";
    for (const auto& story : downloading) {
        // Slot 0 and numbers outside the table both print "?".
        int32_t state = story->state();
        text << " " << story->storyID() << " (" << (state >= 0 && state <= 5 ? kStates[state] : "?") << ")";
    }
    text << (downloading.empty() ? " none" : "");
    if (engine->isThrottledForStreaming()) {
        text << ", slowed to " << MWDownLoadManager::kStreamingBandwidthLimit
             << " bytes/s while a story streams";
    }
    text << "\nlocal:";
    auto local = MWLocalStoryHandler::readStorysFromLocal();
    for (const auto& story : local) {
        text << " " << story->storyID();
    }
    text << (local.empty() ? " none" : "");
    return text.str();
}

core::Status CommandMode::savePng(const std::string& path) {
    // Pending layout is settled first, or the picture could show views at their old places.
    layoutAll();
    // As the window shows the screen: a full-screen video upright in a wide picture.
    return ui::pictureAsShown(ui::Renderer::renderScreen())->writePng(path);
}

CommandMode::Reply CommandMode::execute(const std::string& line, std::ostream& out) {
    auto [name, args] = splitWord(line);
    const CommandSpec* command = findCommand(name);
    if (!command) {
        return {false, "unknown command \"" + name + "\" (help lists them)"};
    }
    // The count is checked before the handler runs, so a refused line has no effect. The handler
    // receives this object, through which it can request the quit.
    if (auto refused = command->refuseArgumentCount(args)) {
        return {false, *refused};
    }
    return command->handler(*this, args, out);
}

int CommandMode::run(std::istream& in, std::ostream& out) {
    std::string line;
    out << "ready\n" << std::flush;
    // The flag is tested before reading, so a line after the quit stays unread in the input.
    while (!quit_ && std::getline(in, line)) {
        // Blank lines get no answer at all, so a reader pairing answers with lines must not count
        // them.
        if (splitWord(line).first.empty()) {
            continue;
        }
        // Output is collected first so that it can be escaped as a whole. No line break is added
        // after it: a handler that prints must end with one, or the answer would join its last
        // line.
        std::ostringstream shown;
        Reply reply = execute(line, shown);
        // Each command escapes the outside texts it prints; this is the net under them: whatever a line
        // holds, no carriage return or terminal escape reaches the reader, and the output is UTF-8.
        out << escapeWithinLines(shown.str());
        // A command that quits gets its output flushed but no "ok" or "failed" line; the end of
        // the output is the answer.
        if (quit_) {
            out << std::flush;
            break;
        }
        // Work already due on the main loop runs before the answer is written, so a reader who
        // sees "ok" can send the next command against a settled, laid-out screen.
        core::RunLoop::main()->runUntilIdle();
        layoutAll();
        // The reason is escaped whole, line breaks included, which keeps the answer on one line.
        out << (reply.ok ? std::string("ok") : "failed: " + core::escapeControlCharacters(reply.reason))
            << "\n"
            << std::flush;
    }
    // Failed commands do not change the exit value; they show in the answers alone.
    return 0;
}
