#include "platform/core/Timer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/ThreadChecker.h"

namespace core {

namespace {

// The thread rule of the header, asserted in debug builds: a timer is driven on its loop's thread.
void checkOnLoopThread([[maybe_unused]] const std::shared_ptr<RunLoop>& loop,
                       [[maybe_unused]] const char* function) {
#ifndef NDEBUG
    if (loop && !loop->isCurrent()) threadCheckFailed(function, "the thread of the timer's run loop");
#endif
}

} // namespace

Timer::Timer(double interval, bool repeats, Callback callback) {
    start(interval, repeats, std::move(callback));
}

Timer::~Timer() {
    invalidate();
}

void Timer::start(double interval, bool repeats, Callback callback, std::shared_ptr<RunLoop> loop) {
    if (!loop) loop = RunLoop::current();
    checkOnLoopThread(loop, "Timer::start");
    invalidate();
    auto state = std::make_shared<State>();
    state->callback = std::move(callback);
    state->interval = interval > 0 ? interval : 0;
    state->repeats = repeats;
    if (repeats) {
        state->interval = std::max(state->interval, 0.001);
    }
    state->loop = loop;
    state->due = Clock::current() + state->interval;
    state_ = state;
    schedule(state);
}

void Timer::schedule(const std::shared_ptr<State>& state) {
    auto loop = state->loop.lock();
    if (!loop) {
        state->valid = false;
        return;
    }
    std::weak_ptr<State> weak = state;
    state->id = loop->postAt(state->due, [weak] {
        if (auto s = weak.lock()) {
            onFire(s);
        }
    });
}

void Timer::onFire(const std::shared_ptr<State>& state) {
    if (!state->valid) {
        return;
    }
    state->id = 0;
    if (state->repeats) {
        state->due += state->interval;
        // Beats missed by a short gap are caught up one by one (a countdown keeps its count); past
        // kMaxCatchUpBeats (a clock that jumped years, a machine that slept) the missed ones are skipped and
        // the timer goes on at its first beat after now: a 50 ms timer would otherwise fire billions of times
        // before the loop could do anything else.
        const TimePoint now = Clock::current();
        if (state->due <= now) {
            const double missed = std::floor((now - state->due) / state->interval) + 1;
            if (missed > kMaxCatchUpBeats) {
                state->due += missed * state->interval;
            }
        }
        schedule(state);
    } else {
        state->valid = false;
    }
    // A copy: the callback may invalidate or restart the timer, which replaces the stored one.
    Callback callback = state->callback;
    if (callback) {
        callback();
    }
}

void Timer::fire() {
    auto state = state_;
    if (!state || !state->valid) {
        return;
    }
    checkOnLoopThread(state->loop.lock(), "Timer::fire");
    if (!state->repeats) {
        invalidate();
    }
    Callback callback = state->callback;
    if (callback) {
        callback();
    }
}

void Timer::invalidate() {
    auto state = std::move(state_);
    state_.reset();
    if (!state) {
        return;
    }
    // Only a timer that is still scheduled races with its loop; one that has fired may go anywhere.
    if (state->valid) checkOnLoopThread(state->loop.lock(), "Timer::invalidate");
    state->valid = false;
    if (state->id != 0) {
        if (auto loop = state->loop.lock()) {
            loop->cancel(state->id);
        }
        state->id = 0;
    }
}

std::optional<TimePoint> Timer::fireDate() const {
    if (!isValid()) {
        return std::nullopt;
    }
    return state_->due;
}

} // namespace core
