#pragma once
// The program's command mode: one command a line from standard input, one reply a line on standard output.
//
//     CommandMode mode;
//     return mode.run(std::cin, std::cout);   // "ready", then for each command its output and "ok" or
//                                             // "failed: <reason>"
//
// The commands are one table (CommandTable.h): the dispatcher looks a line's first word up there and checks
// the number of words after it; the handlers check the values. Every argument is checked before anything
// acts on it: numbers are whole words in range (never wrapped, never thrown through), times are finite and
// bounded, JSON payloads are bounded in size and nesting (deep nesting would otherwise be copied recursively
// until the stack overflows). A bad command answers "failed: …" and the mode goes on with the next line.
//
// The commands drive the application through ui::TestDriver, which only creates touch events; the
// application's windows dispatch them. Main thread only (the thread the main run loop is bound to).
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Json.h"

class MWAStory;

class CommandMode {
public:
    // Limits on arguments, public so that tests can name them.
    static constexpr double kMaxWaitSeconds = 3600;
    static constexpr size_t kMaxJsonDepth = 64;
    static constexpr size_t kMaxJsonBytes = 1 << 20;

    // Argument parsing, without side effects.
    // A whole decimal number in [0, limit): no sign, no spaces, no exponent, no wrap-around.
    static core::Result<uint32_t> parseIndex(const std::string& text, uint32_t limit);
    // Seconds in [0, kMaxWaitSeconds]; rejects nan, infinities and numbers out of double's range.
    static core::Result<double> parseSeconds(const std::string& text);
    // A JSON value nested at most kMaxJsonDepth deep and at most kMaxJsonBytes long. The depth is checked
    // while parsing, before a document is built.
    static core::Result<core::Json> parseJsonPayload(const std::string& text);
    // Splits off the first word; the rest loses one separating space and nothing else.
    static std::pair<std::string, std::string> splitWord(const std::string& line);

    struct Reply {
        bool ok = true;
        std::string reason; // why it failed
    };
    // Runs one command line; what the command prints (dump, help) goes to `out`.
    Reply execute(const std::string& line, std::ostream& out);
    bool quitRequested() const { return quit_; }
    // The quit command's: run() stops before the next line.
    void requestQuit() { quit_ = true; }

    // The loop over `in` until end of input or quit.
    int run(std::istream& in, std::ostream& out);

    // Shared with the program's tour.
    static void layoutAll();
    // Runs the main loop for `seconds` of clock time.
    static void pump(double seconds);
    static bool waitFor(const std::function<bool()>& predicate, double maxSeconds);
    static core::Status savePng(const std::string& path);
    // Fetches the stories' records from the story servant and hands them to the player facade as one
    // list that plays from the first (ids the servant does not know are left out).
    static Reply playStories(const std::vector<uint32_t>& ids, double maxSeconds = 10);
    // The stories' records from the story servant, in the order asked (ids it does not know are left out;
    // none found is an error).
    static core::Result<std::vector<std::shared_ptr<MWAStory>>> fetchStories(const std::vector<uint32_t>& ids,
                                                                             double maxSeconds = 10);
    // Queues the stories in the download engine as a story menu's download does.
    static Reply downloadStories(const std::vector<uint32_t>& ids, double maxSeconds = 10);
    // Whether a course list loaded so far holds the course (the open command's course pages need it).
    static bool isCourseLoaded(int64_t courseID);
    // Two lines: the download engine's list with each story's state, and the local stories.
    static std::string describeLibrary();
    // One line: the shared story player's state, story, index and time.
    static std::string describePlayer();

private:
    bool quit_ = false;
};
