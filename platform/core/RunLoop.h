#pragma once
// Run loops: a queue of work and timers that one thread runs.
//
// - RunLoop::main() is the main thread's loop: everything visible, every delegate callback and every
//   notification that screens observe runs there. RunLoop::current() is the calling thread's loop, made on
//   demand (on the main thread it is main()).
// - post() and postDelayed()/cancel() may be called from any thread. run(), stop()'s effect, runOnce(),
//   runUntilIdle() and runUntil() must be called on the loop's own thread (stop() itself from any thread).
// - Delays are measured on core::Clock::shared(). With a ManualClock, advance() + runUntilIdle() fires what
//   became due, in due-time order (ties in scheduling order). A loop blocked in run() or runUntil() wakes
//   for posts, for its next timer (system clock) and whenever a manual clock is advanced.
// - Posted work runs before due timers; work posted while the loop is running runs in the same
//   runUntilIdle(). No lock is held while work runs, so work may post, cancel, and run nested loops.
// - A turn is one posted task or one timer. Work given to runAtEndOfTurn() runs on the loop's thread right
//   after the turn that is running ends (or, when none is running, as a turn of its own as soon as the
//   loop runs): it is how state changed by many calls in one turn is saved once, before the loop moves on.
// - Debug builds assert the thread rules above.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Clock.h"

namespace core {

class RunLoop : public std::enable_shared_from_this<RunLoop> {
public:
    using Task = std::function<void()>;
    using TimerId = uint64_t; // 0 is never a valid id

    // The main thread's loop. Lives for the whole process.
    static std::shared_ptr<RunLoop> main();
    // The calling thread's loop, created on first use; on the main thread, main().
    static std::shared_ptr<RunLoop> current();
    // Makes the calling thread the main thread (call once, early: the program's main and the test main).
    static void bindMainToCurrentThread();
    // Wakes every loop that is waiting (used when the clock changes).
    static void wakeAll();

    RunLoop();
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Whether the calling thread is this loop's thread.
    bool isCurrent() const;
    std::thread::id threadId() const;

    void post(Task task);
    // Runs task once `seconds` have passed on the clock (negative counts as 0). Answers an id for cancel().
    TimerId postDelayed(double seconds, Task task);
    // Same with an absolute due time on the clock.
    TimerId postAt(TimePoint due, Task task);
    // Cancels a delayed task that has not started; answers whether it was still pending.
    bool cancel(TimerId id);
    // Runs task once, on this loop's thread, when the current turn ends (see above). Any thread; wakes the
    // loop. End-of-turn work added by end-of-turn work runs after the next turn.
    void runAtEndOfTurn(Task task);

    // Runs until stop(). A stop() requested before run() makes it return at once.
    void run();
    void stop();
    // Runs one posted task, else the earliest due timer, then the end-of-turn work; with neither, only the
    // end-of-turn work. Answers whether a task or timer ran.
    bool runOnce();
    // Runs every posted task, every due timer and all end-of-turn work, including what is added meanwhile.
    // Answers how many tasks and timers ran.
    size_t runUntilIdle();
    // Runs work until pred() is true or maxWallTime of real time has passed, waiting for work in between.
    // Answers whether pred() became true. For tests waiting on other threads: bounded, never hangs; the
    // predicate is re-checked after every task and at least every 10 ms.
    bool runUntil(const std::function<bool()>& pred,
                  std::chrono::milliseconds maxWallTime = std::chrono::milliseconds(5000));

    // Drops every posted task and pending timer without running them (test fixtures use it so that work
    // left by one test never runs in the next). Answers how many were dropped. End-of-turn work is kept:
    // it saves state that callers were told is kept.
    size_t clear();

    // Whether the loop has caught up with the clock: nothing posted, no end-of-turn work, no timer due (due
    // time at or before the clock's now) and no turn running. A turn runs from the moment its task or
    // timer is taken off the lists until it and the end-of-turn work after it have returned (a nested run
    // counts for the turn it is in; end-of-turn work run on its own counts likewise), so a loop that has
    // taken a due timer and not yet entered its callback is not caught up. Any thread; for tests and
    // drivers that move a manual clock.
    bool isCaughtUp() const;
    // Number of posted tasks, pending timers and end-of-turn work.
    size_t pendingCount() const;
    // Due time of the earliest pending timer, if any.
    std::optional<TimePoint> nextDueTime() const;

private:
    friend class RunLoopThread;
    void wake();
    // Waits (lock held via `lock`) until there is work, stop, or the real-time deadline.
    void waitForWork(std::unique_lock<std::mutex>& lock,
                     std::optional<std::chrono::steady_clock::time_point> deadline);
    bool hasReadyWorkLocked(TimePoint now) const;
    class TurnGuard;
    // Runs the end-of-turn work queued so far, then ends the turn.
    void finishTurn(TurnGuard& turn);
    void checkOnLoopThread(const char* function) const;

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Task> posted_;
    std::vector<Task> endOfTurn_;
    std::map<std::pair<TimePoint, uint64_t>, Task> timers_;
    std::unordered_map<uint64_t, TimePoint> timerDue_;
    uint64_t nextSeq_ = 1;
    uint64_t wakeGeneration_ = 0;
    int turnsRunning_ = 0; // turns taken and not yet finished (more than one in nested runs)
    bool stopRequested_ = false;
    std::thread::id thread_;
};

// A thread that runs a loop of its own until destroyed (stop, then join).
// Construct and destroy on one thread; loop() may be used from any thread.
class RunLoopThread {
public:
    explicit RunLoopThread(std::string name = {});
    ~RunLoopThread();
    RunLoopThread(const RunLoopThread&) = delete;
    RunLoopThread& operator=(const RunLoopThread&) = delete;

    const std::shared_ptr<RunLoop>& loop() const { return loop_; }
    // Stops the loop and joins the thread (idempotent). Work still posted is dropped.
    void stopAndJoin();

private:
    std::shared_ptr<RunLoop> loop_;
    std::thread thread_;
};

} // namespace core
