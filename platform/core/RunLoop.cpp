#include "platform/core/RunLoop.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <set>

#include "platform/core/Thread.h"
#include "platform/core/ThreadChecker.h"

namespace core {

namespace detail {
extern std::atomic<std::thread::id> gMainThreadId;
}

namespace {

// Never destroyed, like the main loop: loop threads that live for the whole process still register,
// unregister and wake one another while static objects are torn down at exit.
std::mutex& registryMutex() {
    static auto* m = new std::mutex;
    return *m;
}

std::set<RunLoop*>& registry() {
    static auto* loops = new std::set<RunLoop*>;
    return *loops;
}

thread_local std::shared_ptr<RunLoop> tCurrentLoop;

} // namespace

std::shared_ptr<RunLoop> RunLoop::main() {
    // Never destroyed: work may still be posted to it while the process exits.
    static std::shared_ptr<RunLoop>* loop = [] {
        auto* p = new std::shared_ptr<RunLoop>(std::make_shared<RunLoop>());
        (*p)->thread_ = mainThreadId();
        return p;
    }();
    return *loop;
}

std::shared_ptr<RunLoop> RunLoop::current() {
    if (isMainThread()) {
        return main();
    }
    if (!tCurrentLoop) {
        tCurrentLoop = std::make_shared<RunLoop>();
    }
    return tCurrentLoop;
}

void RunLoop::bindMainToCurrentThread() {
    detail::gMainThreadId.store(std::this_thread::get_id());
    auto loop = main();
    std::lock_guard<std::mutex> lock(loop->mutex_);
    loop->thread_ = std::this_thread::get_id();
}

void RunLoop::wakeAll() {
    std::lock_guard<std::mutex> lock(registryMutex());
    for (RunLoop* loop : registry()) {
        loop->wake();
    }
}

RunLoop::RunLoop() : thread_(std::this_thread::get_id()) {
    std::lock_guard<std::mutex> lock(registryMutex());
    registry().insert(this);
}

RunLoop::~RunLoop() {
    std::lock_guard<std::mutex> lock(registryMutex());
    registry().erase(this);
}

bool RunLoop::isCurrent() const {
    return std::this_thread::get_id() == threadId();
}

std::thread::id RunLoop::threadId() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return thread_;
}

// Every change a waiter looks for is made under the lock and bumps wakeGeneration_, so the notification
// may follow the unlock: a waiter woken then finds the lock free instead of blocking on it again.
void RunLoop::wake() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++wakeGeneration_;
    }
    cv_.notify_all();
}

void RunLoop::post(Task task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        posted_.push_back(std::move(task));
        ++wakeGeneration_;
    }
    cv_.notify_all();
}

RunLoop::TimerId RunLoop::postDelayed(double seconds, Task task) {
    if (!(seconds > 0)) {
        seconds = 0;
    }
    return postAt(Clock::current() + seconds, std::move(task));
}

RunLoop::TimerId RunLoop::postAt(TimePoint due, Task task) {
    uint64_t id = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        id = nextSeq_++;
        timers_.emplace(std::make_pair(due, id), std::move(task));
        timerDue_.emplace(id, due);
        ++wakeGeneration_;
    }
    cv_.notify_all();
    return id;
}

bool RunLoop::cancel(TimerId id) {
    Task dropped; // destroyed after the lock is released: its captures may post or cancel
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = timerDue_.find(id);
        if (it == timerDue_.end()) {
            return false;
        }
        auto t = timers_.find(std::make_pair(it->second, id));
        if (t != timers_.end()) {
            dropped = std::move(t->second);
            timers_.erase(t);
        }
        timerDue_.erase(it);
    }
    return true;
}

void RunLoop::runAtEndOfTurn(Task task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        endOfTurn_.push_back(std::move(task));
        ++wakeGeneration_;
    }
    cv_.notify_all();
}

// Counts a turn as running from the moment its work is taken off the lists (under the lock) until the work
// and the end-of-turn work after it have returned, including when they throw.
class RunLoop::TurnGuard {
public:
    explicit TurnGuard(RunLoop& loop) : loop_(loop) {}
    ~TurnGuard() {
        if (open_) {
            std::lock_guard<std::mutex> lock(loop_.mutex_);
            endLocked();
        }
    }
    TurnGuard(const TurnGuard&) = delete;
    TurnGuard& operator=(const TurnGuard&) = delete;
    // Ends the turn; the loop's lock is held.
    void endLocked() {
        --loop_.turnsRunning_;
        open_ = false;
    }

private:
    RunLoop& loop_;
    bool open_ = true;
};

void RunLoop::finishTurn(TurnGuard& turn) {
    std::vector<Task> tasks;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks.swap(endOfTurn_);
        if (tasks.empty()) {
            turn.endLocked();
            return;
        }
    }
    for (auto& task : tasks) {
        if (task) task();
    }
}

void RunLoop::checkOnLoopThread([[maybe_unused]] const char* function) const {
#ifndef NDEBUG
    if (!isCurrent()) threadCheckFailed(function, "the run loop's own thread");
#endif
}

bool RunLoop::hasReadyWorkLocked(TimePoint now) const {
    return stopRequested_ || !posted_.empty() || !endOfTurn_.empty() ||
           (!timers_.empty() && timers_.begin()->first.first <= now);
}

bool RunLoop::runOnce() {
    checkOnLoopThread(__func__);
    Task task;
    bool ranTask = true;
    TurnGuard turn(*this);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Running before any work leaves the lists: from outside, the loop never looks caught up while
        // work it has taken is still to run.
        ++turnsRunning_;
        if (!posted_.empty()) {
            task = std::move(posted_.front());
            posted_.pop_front();
        } else if (!timers_.empty() && timers_.begin()->first.first <= Clock::current()) {
            auto it = timers_.begin();
            task = std::move(it->second);
            timerDue_.erase(it->first.second);
            timers_.erase(it);
        } else if (endOfTurn_.empty()) {
            turn.endLocked();
            return false;
        } else {
            // No turn is running: the end-of-turn work is due now, but it is not a turn of its own.
            ranTask = false;
        }
    }
    if (task) {
        task();
    }
    finishTurn(turn);
    return ranTask;
}

size_t RunLoop::runUntilIdle() {
    checkOnLoopThread(__func__);
    size_t count = 0;
    for (;;) {
        if (runOnce()) {
            ++count;
            continue;
        }
        // End-of-turn work that ran last may have posted more.
        std::lock_guard<std::mutex> lock(mutex_);
        if (posted_.empty() && endOfTurn_.empty() &&
            (timers_.empty() || timers_.begin()->first.first > Clock::current())) {
            return count;
        }
    }
}

void RunLoop::waitForWork(std::unique_lock<std::mutex>& lock,
                          std::optional<std::chrono::steady_clock::time_point> deadline) {
    auto clock = Clock::shared();
    TimePoint now = clock->now();
    if (hasReadyWorkLocked(now)) {
        return;
    }
    uint64_t generation = wakeGeneration_;
    auto woken = [&] { return wakeGeneration_ != generation || stopRequested_; };
    std::optional<std::chrono::steady_clock::time_point> until = deadline;
    if (!timers_.empty() && !clock->isManual()) {
        double wait = timers_.begin()->first.first - now;
        // Cap a single wait so that a wall-clock jump is noticed within a minute.
        wait = std::min(std::max(wait, 0.0), 60.0);
        auto timerAt = std::chrono::steady_clock::now() +
                       std::chrono::microseconds(static_cast<int64_t>(std::ceil(wait * 1e6)));
        if (!until || timerAt < *until) {
            until = timerAt;
        }
    }
    if (until) {
        cv_.wait_until(lock, *until, woken);
    } else {
        cv_.wait(lock, woken);
    }
}

void RunLoop::run() {
    checkOnLoopThread(__func__);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopRequested_) {
                stopRequested_ = false;
                return;
            }
        }
        if (runOnce()) {
            continue;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        waitForWork(lock, std::nullopt);
    }
}

void RunLoop::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopRequested_ = true;
        ++wakeGeneration_;
    }
    cv_.notify_all();
}

bool RunLoop::runUntil(const std::function<bool()>& pred, std::chrono::milliseconds maxWallTime) {
    checkOnLoopThread(__func__);
    auto deadline = std::chrono::steady_clock::now() + maxWallTime;
    for (;;) {
        if (pred()) {
            return true;
        }
        if (runOnce()) {
            continue;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return pred();
        }
        std::unique_lock<std::mutex> lock(mutex_);
        // A pending stop() is meant for run(); do not let it make this wait spin.
        bool stopPending = stopRequested_;
        stopRequested_ = false;
        // Wake at least every 10 ms: the predicate may watch state that another thread changes without
        // posting anything here.
        waitForWork(lock,
                    std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(10)));
        stopRequested_ = stopRequested_ || stopPending;
    }
}

size_t RunLoop::clear() {
    std::deque<Task> posted;
    std::map<std::pair<TimePoint, uint64_t>, Task> timers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        posted.swap(posted_);
        timers.swap(timers_);
        timerDue_.clear();
    }
    // Destroyed here, with no lock held: captures may post or cancel.
    return posted.size() + timers.size();
}

bool RunLoop::isCaughtUp() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return turnsRunning_ == 0 && posted_.empty() && endOfTurn_.empty() &&
           (timers_.empty() || timers_.begin()->first.first > Clock::current());
}

size_t RunLoop::pendingCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return posted_.size() + timers_.size() + endOfTurn_.size();
}

std::optional<TimePoint> RunLoop::nextDueTime() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (timers_.empty()) {
        return std::nullopt;
    }
    return timers_.begin()->first.first;
}

RunLoopThread::RunLoopThread(std::string name) : loop_(std::make_shared<RunLoop>()) {
    std::promise<void> started;
    auto ready = started.get_future();
    thread_ = std::thread([this, name, &started] {
        if (!name.empty()) {
            pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
        }
        {
            std::lock_guard<std::mutex> lock(loop_->mutex_);
            loop_->thread_ = std::this_thread::get_id();
        }
        tCurrentLoop = loop_;
        started.set_value();
        loop_->run();
        tCurrentLoop.reset();
    });
    ready.wait();
}

RunLoopThread::~RunLoopThread() {
    stopAndJoin();
}

void RunLoopThread::stopAndJoin() {
    if (thread_.joinable()) {
        loop_->stop();
        thread_.join();
        loop_->clear();
    }
}

} // namespace core
