#pragma once
// Settling after a step, on the manual clock: the clock advances in small steps and the main loop runs
// what became due, until at least kMinimum clock-seconds have passed and the app has been quiet for half a
// clock-second in a row:
// - no HTTP request is active (net::HttpClient::shared().activeCount()); while one is, the main loop waits
//   for it in real time with the clock standing still (up to kHttpPatience in all per settle), so that a
//   reply is not overtaken by its own time-out and the clock-driven work meanwhile (animations, timers,
//   random picks) is the same however fast the server is. The bandwidth limit that playback sets (a
//   trickle measured on the clock) is lifted for the crawl: under it no transfer would finish with the
//   clock standing still, and how far one got would depend on the machine's speed;
// - the shared story player is not loading. Stories do not play in the crawl: one that starts is paused
//   at once (MWPlayerHelper::pause), since a story player's feeding thread runs in real time and falls
//   behind a clock that jumps ahead, so that whether it plays or starves would depend on the machine.
//   With keepStoryPlaying (the streaming crawl) the shared story player plays on instead (other players
//   are still paused): after each move of the clock its feeding thread is waited for, in real time with
//   the clock standing still, until it has caught up (SoundPipe::isFeederSettled: the output has played
//   what the clock allows, the feed ticks that are due have run, or the feeder waits for a buffer that
//   only the clock frees), and only then is the app looked at. How far the story got, and what the app
//   shows of it, then depend on the clock alone; a story that plays counts as quiet;
// - the serial work queue (MWSingleOperationQueue) has run everything queued so far (a marker operation
//   is queued once the rest is quiet and waited for);
// - no navigation controller is in a push or pop, interaction events are not ignored;
// - no view runs a block animation or a finite keyed animation. An animation still running 3 clock-seconds
//   after everything else went quiet is taken for an endless one (a spinner, the playing button's bars)
//   and no longer waited for.
// A step that is not quiet within the clock budget or the real-time bound did not settle: the caller
// reports a hang, with what was still busy.
//
// Main thread only; needs a core::ManualClock as the shared clock.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace core {
class ManualClock;
}

class CrawlSettler {
public:
    static constexpr double kStep = 0.05;          // clock-seconds per advance
    static constexpr double kQuiet = 0.5;          // longer than a push (0.35) or a presentation (0.4)
    static constexpr double kEndlessAnimation = 3; // clock-seconds of animation alone before giving up on it
    static constexpr double kHttpPatience = 10; // real seconds a request is waited for with the clock still
    // Every step lets this much clock time pass: the guards against double taps (the player's 2 s) and
    // the toasts (2 s) are over before the next tap, whichever way the step went.
    static constexpr double kMinimum = 2.5;

    CrawlSettler(double clockBudget, double wallBudget);

    struct Result {
        bool settled = false;
        double clockSeconds = 0; // how far the clock moved
        std::string busy;        // what was still busy when it gave up, else what was busy last
        double wallSeconds = 0;  // real time it took
    };
    // `minimum`: the clock time that passes at least. A pager's check settles its swipes with none (the
    // clock held to what the swipe's own animation takes): a carousel that pages on by itself on a timer
    // is then swiped, not paged by its timer in between.
    Result settle(double minimum = kMinimum);

    // What keeps the app from being quiet now, or "" (the work queue is not asked).
    static std::string busyNow(bool withAnimations);

    // Called with the clock standing still after each turn of the main loop while settling (what became
    // due has run and the windows are laid out): a toast that comes and goes within a step is looked at
    // here, before the clock moves on. Empty: none.
    void setWatch(std::function<void()> watch) { watch_ = std::move(watch); }

    // The streaming crawl: the shared story player is not paused, and its feeding thread is waited for
    // before each move of the clock (see above).
    void setKeepStoryPlaying(bool keep) { keepStoryPlaying_ = keep; }
    bool keepsStoryPlaying() const { return keepStoryPlaying_; }
    // Whether the shared story player's feeding thread has caught up with the clock (true when it has
    // none). Main thread.
    static bool storyFeederSettled();

private:
    bool drainWorkQueue(std::chrono::steady_clock::time_point deadline);
    void advance();

    bool waitForStoryFeeder(std::chrono::steady_clock::time_point deadline);

    std::function<void()> watch_;
    bool keepStoryPlaying_ = false;
    std::shared_ptr<core::ManualClock> clock_;
    double clockBudget_;
    double wallBudget_;
};
