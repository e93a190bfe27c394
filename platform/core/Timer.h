#pragma once
// A one-shot or repeating timer on a run loop, measured on core::Clock::shared(). Owned as a member by its
// user: destroying it (or invalidate()) cancels it, and a callback never runs after that on the timer's
// own thread.
//
// Thread contract: start, invalidate and destroy the timer on the thread of its run loop (normally the
// main thread); the callback runs there. The callback may invalidate or restart the timer, or destroy the
// timer's owner. Debug builds assert this rule in start(), fire(), invalidate() and the destructor (a
// timer that is no longer scheduled may be destroyed anywhere).
//
// A repeating timer is rescheduled at (previous due time + interval), so after a manual clock jumps by
// several intervals, runUntilIdle() fires it once per interval that passed, in order — up to
// kMaxCatchUpBeats of them: a larger gap fires it once and it goes on at its first beat after now.
#include <functional>
#include <memory>
#include <optional>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"

namespace core {

class Timer {
public:
    using Callback = std::function<void()>;

    // The most missed beats of a repeating timer fired one by one after a gap.
    static constexpr double kMaxCatchUpBeats = 10000;

    Timer() = default;
    // Starts at once on the current thread's loop.
    Timer(double interval, bool repeats, Callback callback);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // (Re)starts the timer: first fire after `interval` seconds (negative counts as 0), then every
    // `interval` seconds if repeating (a repeating interval under 1 ms is raised to 1 ms). A null loop means
    // the calling thread's loop. Starting cancels any earlier schedule.
    void start(double interval, bool repeats, Callback callback, std::shared_ptr<RunLoop> loop = nullptr);
    // Runs the callback now; a one-shot timer is then invalid, a repeating one keeps its schedule.
    void fire();
    void invalidate();
    bool isValid() const { return state_ != nullptr && state_->valid; }
    // When the timer fires next, if valid.
    std::optional<TimePoint> fireDate() const;
    double interval() const { return state_ ? state_->interval : 0; }

private:
    struct State {
        Callback callback;
        double interval = 0;
        bool repeats = false;
        bool valid = true;
        TimePoint due = 0;
        RunLoop::TimerId id = 0;
        std::weak_ptr<RunLoop> loop;
    };
    static void schedule(const std::shared_ptr<State>& state);
    static void onFire(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
};

} // namespace core
