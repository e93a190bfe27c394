#pragma once
// Wall time for the whole process. Code asks core::Clock::shared()->now(); the program runs on the system
// clock and tests install a ManualClock that only moves when told to, so nothing ever sleeps or polls.
//
// Thread contract: now() may be called from any thread. Clock::setShared() swaps the process-wide clock
// atomically; timers already scheduled keep the due times they were given. ManualClock::set()/advance()
// may be called from any thread (normally the test's main thread); advancing wakes every run loop so
// that timers which became due can fire.
//
// Announcements: code that waits for a point in time on a thread of its own (the HTTP client's time-outs)
// registers a move observer instead of polling the clock:
//
//     auto id = core::Clock::addMoveObserver([this] { wakeMyThread(); });
//     ...   // on wake: compare deadlines with Clock::current(); sleep until the next one
//     core::Clock::removeMoveObserver(id);
//
// Observers hear every jump of the shared clock: a ManualClock that is the shared clock moving (set(),
// advance()) and the shared clock being replaced (setShared()). The system clock moves continuously and
// announces nothing, so a waiter on it computes its own time-out from the deadline.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace core {

// Seconds since 1970-01-01 00:00:00 UTC (the platform's "timeIntervalSince1970").
using TimePoint = double;

// 2001-01-01 00:00:00 UTC in seconds since 1970 (the platform's reference date).
inline constexpr double kReferenceDate1970 = 978307200.0;

inline double secondsSince2001(TimePoint t) {
    return t - kReferenceDate1970;
}
inline TimePoint fromSecondsSince2001(double s) {
    return s + kReferenceDate1970;
}
// Whole milliseconds since 2001-01-01, rounded towards negative infinity.
int64_t millisSince2001(TimePoint t);
TimePoint fromMillisSince2001(int64_t ms);
// Whole milliseconds since 1970, rounded towards negative infinity.
int64_t millisSince1970(TimePoint t);
TimePoint fromMillisSince1970(int64_t ms);
std::chrono::system_clock::time_point toSystemTime(TimePoint t);
TimePoint fromSystemTime(std::chrono::system_clock::time_point tp);

class Clock {
public:
    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    // A manual clock never moves by itself: a run loop waiting for a timer waits for advance(), not for
    // real time to pass.
    virtual bool isManual() const { return false; }

    // The process-wide clock (a SystemClock until replaced). Never null.
    static std::shared_ptr<Clock> shared();
    // Installs a clock; nullptr restores the system clock.
    static void setShared(std::shared_ptr<Clock> clock);
    // Shortcut for shared()->now().
    static TimePoint current() { return shared()->now(); }

    // Registers `observer`, called after every jump of the shared clock (see the file comment), on the
    // thread that moved the clock, with no clock lock held. It must be quick and must neither move the
    // clock nor add or remove observers. Answers the id for removeMoveObserver().
    using MoveObserver = std::function<void()>;
    static uint64_t addMoveObserver(MoveObserver observer);
    // Once this returns, the observer is not running and is never called again. Unknown ids are ignored.
    static void removeMoveObserver(uint64_t id);

protected:
    // Calls the move observers when this clock is the shared clock (ManualClock after a move).
    void announceMove() const;
};

class SystemClock : public Clock {
public:
    TimePoint now() const override;
};

class ManualClock : public Clock {
public:
    explicit ManualClock(TimePoint start = 1.5e9);
    TimePoint now() const override;
    bool isManual() const override { return true; }
    void set(TimePoint t);
    void advance(double seconds);

private:
    mutable std::mutex mutex_;
    TimePoint now_;
};

// Installs a ManualClock as the shared clock for the scope (a test, a fixture) and restores the previous
// clock when destroyed.
class ManualClockScope {
public:
    explicit ManualClockScope(TimePoint start = 1.5e9);
    ~ManualClockScope();
    ManualClockScope(const ManualClockScope&) = delete;
    ManualClockScope& operator=(const ManualClockScope&) = delete;

    ManualClock& clock() { return *clock_; }
    const std::shared_ptr<ManualClock>& shared() const { return clock_; }
    void advance(double seconds) { clock_->advance(seconds); }
    void set(TimePoint t) { clock_->set(t); }
    TimePoint now() const { return clock_->now(); }

private:
    std::shared_ptr<ManualClock> clock_;
    std::shared_ptr<Clock> previous_;
};

} // namespace core
