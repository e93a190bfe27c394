#include "platform/core/Clock.h"

#include <atomic>
#include <cmath>
#include <map>

#include "platform/core/RunLoop.h"

namespace core {

namespace {

// The shared clock and its lock are never destroyed: threads that live for the whole process (the serial
// work queue, stream feeders) may still read the clock while static objects are torn down at exit.
std::mutex& sharedMutex() {
    static auto* m = new std::mutex;
    return *m;
}

std::shared_ptr<Clock>& sharedSlot() {
    static auto* clock = new std::shared_ptr<Clock>(std::make_shared<SystemClock>());
    return *clock;
}

// The move observers. Calls run under callMutex so that removeMoveObserver() can promise that the observer
// is not running once it returns; like the shared clock, the registry lives for the whole process.
struct MoveObservers {
    std::mutex callMutex;
    std::mutex listMutex;
    std::map<uint64_t, Clock::MoveObserver> observers;
    uint64_t nextId = 1;
};

MoveObservers& moveObservers() {
    static auto* observers = new MoveObservers;
    return *observers;
}

void callMoveObservers() {
    auto& registry = moveObservers();
    std::lock_guard<std::mutex> calling(registry.callMutex);
    std::map<uint64_t, Clock::MoveObserver> observers;
    {
        std::lock_guard<std::mutex> lock(registry.listMutex);
        observers = registry.observers;
    }
    for (auto& [id, observer] : observers) {
        observer();
    }
}

} // namespace

int64_t millisSince2001(TimePoint t) {
    return static_cast<int64_t>(std::floor(secondsSince2001(t) * 1000.0));
}

TimePoint fromMillisSince2001(int64_t ms) {
    return fromSecondsSince2001(static_cast<double>(ms) / 1000.0);
}

int64_t millisSince1970(TimePoint t) {
    return static_cast<int64_t>(std::floor(t * 1000.0));
}

TimePoint fromMillisSince1970(int64_t ms) {
    return static_cast<double>(ms) / 1000.0;
}

std::chrono::system_clock::time_point toSystemTime(TimePoint t) {
    auto micros = static_cast<int64_t>(std::llround(t * 1e6));
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::microseconds(micros)));
}

TimePoint fromSystemTime(std::chrono::system_clock::time_point tp) {
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(tp.time_since_epoch()).count();
    return static_cast<double>(micros) / 1e6;
}

std::shared_ptr<Clock> Clock::shared() {
    std::lock_guard<std::mutex> lock(sharedMutex());
    return sharedSlot();
}

void Clock::setShared(std::shared_ptr<Clock> clock) {
    {
        std::lock_guard<std::mutex> lock(sharedMutex());
        sharedSlot() = clock ? std::move(clock) : std::make_shared<SystemClock>();
    }
    // Loops waiting on the old clock re-evaluate their next due time.
    RunLoop::wakeAll();
    callMoveObservers();
}

uint64_t Clock::addMoveObserver(MoveObserver observer) {
    auto& registry = moveObservers();
    std::lock_guard<std::mutex> lock(registry.listMutex);
    uint64_t id = registry.nextId++;
    registry.observers.emplace(id, std::move(observer));
    return id;
}

void Clock::removeMoveObserver(uint64_t id) {
    auto& registry = moveObservers();
    std::lock_guard<std::mutex> calling(registry.callMutex);
    std::lock_guard<std::mutex> lock(registry.listMutex);
    registry.observers.erase(id);
}

void Clock::announceMove() const {
    bool isShared;
    {
        std::lock_guard<std::mutex> lock(sharedMutex());
        isShared = sharedSlot().get() == this;
    }
    if (isShared) {
        callMoveObservers();
    }
}

TimePoint SystemClock::now() const {
    return fromSystemTime(std::chrono::system_clock::now());
}

ManualClock::ManualClock(TimePoint start) : now_(start) {}

TimePoint ManualClock::now() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
}

void ManualClock::set(TimePoint t) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        now_ = t;
    }
    RunLoop::wakeAll();
    announceMove();
}

void ManualClock::advance(double seconds) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        now_ += seconds;
    }
    RunLoop::wakeAll();
    announceMove();
}

ManualClockScope::ManualClockScope(TimePoint start)
    : clock_(std::make_shared<ManualClock>(start)), previous_(Clock::shared()) {
    Clock::setShared(clock_);
}

ManualClockScope::~ManualClockScope() {
    Clock::setShared(previous_);
}

} // namespace core
