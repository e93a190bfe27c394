/*
 * Exercises core::RunLoop, core::RunLoopThread and core::Timer, mostly by advancing a manual clock
 * and then running the main loop, so that the numbers in a test decide which timers are due. Where
 * a second thread takes part, runUntil() or eventually() waits in real time for a flag or for the
 * loop's own answer. The tests share the process's one main loop, so the fixture empties it after
 * each of its cases. Callbacks capture locals by reference, hence flags and gates are declared
 * before the worker whose thread uses them.
 */
#include "platform/core/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Thread.h"
#include "platform/core/Timer.h"

namespace {

using core::ManualClockScope;
using core::RunLoop;

class RunLoopTest : public ::testing::Test {
protected:
    // Leftover callbacks refer to locals of a test body that has returned, so they must be dropped
    // before the main loop runs again. The clock scope is a member and still in place at this
    // point.
    void TearDown() override { RunLoop::main()->clear(); }
    ManualClockScope clock_;
};

TEST_F(RunLoopTest, TestMainThreadOwnsTheMainLoop) {
    EXPECT_TRUE(core::isMainThread());
    EXPECT_TRUE(RunLoop::main()->isCurrent());
    EXPECT_EQ(RunLoop::current(), RunLoop::main());
    // Holding the other loop by shared_ptr keeps it alive past its thread, so the comparison below
    // cannot meet a reused address.
    std::shared_ptr<RunLoop> seen;
    bool main = true;
    std::thread t([&] {
        seen = RunLoop::current();
        main = core::isMainThread();
    });
    // Neither local is atomic; the join is what makes them readable here.
    t.join();
    EXPECT_NE(seen, RunLoop::main());
    EXPECT_FALSE(main);
}

TEST_F(RunLoopTest, DelayedWorkFiresInDueOrderWithTiesInSchedulingOrder) {
    auto loop = RunLoop::main();
    std::vector<std::string> order;
    // Both 2.0 timers get the same due time, so only the order of scheduling separates b2 from c2,
    // while a1 overtakes b2 although it was scheduled later.
    loop->postDelayed(2.0, [&] { order.push_back("b2"); });
    loop->postDelayed(1.0, [&] { order.push_back("a1"); });
    loop->postDelayed(2.0, [&] { order.push_back("c2"); });
    loop->postDelayed(5.0, [&] { order.push_back("late"); });
    loop->post([&] { order.push_back("posted"); });

    loop->runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"posted"}));

    clock_.advance(1.999);
    loop->runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"posted", "a1"}));

    clock_.advance(0.001); // exactly due counts as due
    loop->runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"posted", "a1", "b2", "c2"}));
    // Only "late" is left: scheduled at 5.0 with 2.0 passed, it is due in 3.0.
    EXPECT_EQ(loop->pendingCount(), 1u);
    EXPECT_DOUBLE_EQ(*loop->nextDueTime(), clock_.now() + 3.0);
}

TEST_F(RunLoopTest, WorkAddedWhileRunningRunsInTheSameIdlePassButCancelledWorkNever) {
    auto loop = RunLoop::main();
    std::vector<int> order;
    // The clock moves before the loop first runs, so this timer is already due when the posted
    // task cancels it. That works because posted work goes ahead of due timers.
    RunLoop::TimerId victim = loop->postDelayed(1.0, [&] { order.push_back(99); });
    loop->post([&] {
        order.push_back(1);
        loop->post([&] { order.push_back(2); });
        // A zero delay still makes a timer, so it runs after the task posted just above and 3
        // follows 2.
        loop->postDelayed(0, [&] { order.push_back(3); });
        EXPECT_TRUE(loop->cancel(victim));
    });
    clock_.advance(1.0);
    // Counts the outer task, the inner task and the zero-delay timer; the cancelled one adds
    // nothing.
    EXPECT_EQ(loop->runUntilIdle(), 3u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(loop->cancel(victim));
}

TEST_F(RunLoopTest, PostsFromOtherThreadsAllArrive) {
    auto loop = RunLoop::main();
    std::atomic<int> count{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                loop->post([&] { ++count; });
            }
        });
    }
    // The tasks run on this thread while the others are still posting, so the loop has to wake for
    // posts that arrive during its wait. 4 threads with 100 posts give 400.
    EXPECT_TRUE(loop->runUntil([&] { return count == 400; }));
    for (auto& t : threads) {
        t.join();
    }
    // With the posters joined nothing more can arrive, so a task queued twice would push the count
    // past 400 here.
    loop->runUntilIdle();
    EXPECT_EQ(count, 400);
}

TEST_F(RunLoopTest, RunUntilGivesUpAfterItsWallTimeBound) {
    auto loop = RunLoop::main();
    bool ran = false;
    loop->postDelayed(10.0, [&] { ran = true; }); // never due: the manual clock does not move
    // The 30 ms are real time, whereas the timer needs 10 seconds of the manual clock.
    EXPECT_FALSE(loop->runUntil([&] { return ran; }, std::chrono::milliseconds(30)));
    EXPECT_FALSE(ran);
}

TEST_F(RunLoopTest, RunUntilWakesWhenAnotherThreadAdvancesTheClock) {
    auto loop = RunLoop::main();
    // A plain bool is enough: the timer callback and the predicate both run on this thread, and
    // the other thread only moves the clock.
    bool ran = false;
    loop->postDelayed(10.0, [&] { ran = true; });
    std::thread t([&] { clock_.advance(10.0); });
    EXPECT_TRUE(loop->runUntil([&] { return ran; }));
    t.join();
}

TEST_F(RunLoopTest, LoopThreadRunsPostedWorkOnItsOwnThreadAndStopsOnDestruction) {
    std::thread::id workerId;
    std::atomic<bool> done{false};
    std::thread::id loopThread;
    {
        // Leaving this block stops the worker and joins its thread, so the ids are compared after
        // it has ended.
        core::RunLoopThread worker("test-worker");
        loopThread = worker.loop()->threadId();
        worker.loop()->post([&] {
            workerId = std::this_thread::get_id();
            EXPECT_EQ(RunLoop::current(), worker.loop());
            // Setting the flag through the main loop also wakes the runUntil() below, which a
            // store from the worker alone would not do.
            RunLoop::main()->post([&] { done = true; });
        });
        EXPECT_TRUE(RunLoop::main()->runUntil([&] { return done.load(); }));
    }
    EXPECT_EQ(workerId, loopThread);
    EXPECT_NE(workerId, std::this_thread::get_id());
}

TEST_F(RunLoopTest, LoopThreadFiresTimersWhenTheManualClockAdvances) {
    std::atomic<bool> fired{false}; // before the worker, which may still run the timer until it stops
    core::RunLoopThread worker;
    worker.loop()->postDelayed(5.0, [&] {
        fired = true;
        // The empty task only wakes the main loop, so that it looks at the flag without waiting
        // for its periodic re-check.
        RunLoop::main()->post([] {});
    });
    clock_.advance(5.0);
    EXPECT_TRUE(RunLoop::main()->runUntil([&] { return fired.load(); }));
}

TEST(RunLoopSystemClockTest, LoopThreadWakesForItsNextTimerOnTheSystemClock) {
    std::atomic<bool> fired{false}; // before the worker, which may still run the timer until it stops
    core::RunLoopThread worker;
    // No manual clock is installed in this suite, so the worker must time its own wait of 0.01 s.
    // Nothing is posted to the main loop; its periodic re-check of the predicate sees the flag.
    worker.loop()->postDelayed(0.01, [&] { fired = true; });
    EXPECT_TRUE(RunLoop::main()->runUntil([&] { return fired.load(); }));
}

TEST(RunLoopSystemClockTest, StopBeforeRunReturnsAtOnce) {
    RunLoop loop;
    loop.stop();
    loop.run(); // would hang if the stop were lost
    SUCCEED();
}

// Holds work on a loop's thread until opened.
class Gate {
public:
    void open() {
        {
            // Changing the flag under the mutex keeps a waiter from missing it between testing the
            // flag and going to sleep.
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        cv_.notify_all();
    }
    bool isOpen() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return open_;
    }
    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate lets a gate opened beforehand pass at once and ignores spurious wakeups.
        cv_.wait(lock, [this] { return open_; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

// Bounded wait (real time) for another thread's state.
bool eventually(const std::function<bool()>& pred) {
    // Unlike runUntil(), this runs no work of the calling thread's loop; it only polls, so the
    // other thread must get there by itself.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!pred()) {
        // Asks once more after the deadline, in case this thread was held up while the state
        // changed.
        if (std::chrono::steady_clock::now() > deadline) return pred();
        std::this_thread::yield();
    }
    return true;
}

// A loop that has taken work is busy until the work (and the end-of-turn work after it) has returned, even
// when its lists show nothing due: a repeating timer's next fire is scheduled before its callback runs, and
// a nested run waits with nothing to do. Each work blocks on a gate while the loop is asked from outside.
TEST_F(RunLoopTest, ALoopIsNotCaughtUpWhileWorkItHasTakenRuns) {
    using Schedule = std::function<void(RunLoop&, const RunLoop::Task&)>;
    core::ManualClock& clock = clock_.clock();
    // Schedules first and advances second: the due time is now + 1.0, so the advance makes it
    // exactly due.
    const auto dueTimer = [&](RunLoop& loop, const RunLoop::Task& body) {
        loop.postDelayed(1.0, body);
        EXPECT_TRUE(loop.isCaughtUp()) << "a timer not yet due";
        clock.advance(1.0);
    };
    struct Case {
        const char* name;
        Schedule schedule;
        bool nested = false; // the work waits in a nested run of the loop instead of blocking
    };
    std::optional<core::Timer> repeating; // started and invalidated on the worker's thread
    const Case cases[] = {
        {"posted task", [](RunLoop& loop, const RunLoop::Task& body) { loop.post(body); }},
        {"due timer", dueTimer},
        {"end-of-turn work run on its own",
         [](RunLoop& loop, const RunLoop::Task& body) { loop.runAtEndOfTurn(body); }},
        {"end-of-turn work after a timer",
         [&](RunLoop& loop, const RunLoop::Task& body) {
             // The timer's callback only queues the body, which therefore blocks after the
             // callback has returned but before the timer's turn is over.
             dueTimer(loop, [&loop, body] { loop.runAtEndOfTurn(body); });
         }},
        {"repeating timer",
         [&](RunLoop& loop, const RunLoop::Task& body) {
             // Posted so that the timer is started on the worker's thread, with that thread's
             // loop.
             loop.post([&repeating, body] {
                 repeating.emplace();
                 repeating->start(
                     1.0, true,
                     [&repeating, body] {
                         body();
                         repeating->invalidate();
                     },
                     RunLoop::current());
             });
             // The start must have run before the clock moves. A timer started after the advance
             // would count its 1.0 from the later time and never come due.
             ASSERT_TRUE(eventually([&] { return loop.isCaughtUp(); })) << "the timer was not started";
             clock.advance(1.0);
         }},
        {"posted task in a nested run", [](RunLoop& loop, const RunLoop::Task& body) { loop.post(body); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the worker, the gate and the flag are destroyed only after its thread
        // has been joined.
        Gate gate;
        std::atomic<bool> entered{false};
        core::RunLoopThread worker("caught-up");
        RunLoop& loop = *worker.loop();
        const RunLoop::Task body = [&, nested = c.nested] {
            entered = true;
            if (nested) {
                // The 60 s bound exceeds the 5 s of eventually(), so the nested run does not give
                // up while the checks are going on. Opening the gate does not wake the loop; the
                // predicate's re-check notices it.
                loop.runUntil([&] { return gate.isOpen(); }, std::chrono::seconds(60));
            } else {
                gate.wait();
            }
        };
        c.schedule(loop, body);
        ASSERT_TRUE(eventually([&] { return entered.load(); })) << "the work never ran";
        // Shows that the lists alone would make the loop look idle, so the false answer below can
        // only come from the running turn.
        const auto next = loop.nextDueTime();
        EXPECT_TRUE(!next || *next > clock_.now()) << "nothing is due while the work runs";
        EXPECT_FALSE(loop.isCaughtUp());
        gate.open();
        EXPECT_TRUE(eventually([&] { return loop.isCaughtUp(); })) << "still busy once the work returned";
        // Joining first ensures that the worker is done with the repeating timer before this
        // thread destroys it. In the other cases the optional is empty and the reset does nothing.
        worker.stopAndJoin();
        repeating.reset();
    }
}

// ---- Timer ----

TEST_F(RunLoopTest, OneShotTimerFiresOnceAndDestructionCancels) {
    int fired = 0;
    {
        core::Timer timer;
        timer.start(2.0, false, [&] { ++fired; });
        EXPECT_TRUE(timer.isValid());
        EXPECT_DOUBLE_EQ(*timer.fireDate(), clock_.now() + 2.0);
        clock_.advance(2.0);
        RunLoop::main()->runUntilIdle();
        EXPECT_EQ(fired, 1);
        EXPECT_FALSE(timer.isValid());
        // A timer that has fired can be started again. This one goes out of scope 1.0 before it is
        // due, so the later advance must not raise the count.
        timer.start(1.0, false, [&] { ++fired; });
    }
    clock_.advance(5.0);
    RunLoop::main()->runUntilIdle();
    EXPECT_EQ(fired, 1);
}

TEST_F(RunLoopTest, RepeatingTimerFiresOncePerIntervalUntilInvalidatedFromItsCallback) {
    core::Timer timer;
    std::vector<double> at;
    timer.start(1.0, true, [&] {
        at.push_back(clock_.now());
        if (at.size() == 5) {
            timer.invalidate();
        }
    });
    // Equals the start time, since the manual clock has not moved since start().
    double t0 = clock_.now();
    clock_.advance(0.5);
    RunLoop::main()->runUntilIdle();
    EXPECT_TRUE(at.empty());
    clock_.advance(2.5); // t0 + 3: three intervals passed
    RunLoop::main()->runUntilIdle();
    EXPECT_EQ(at.size(), 3u);
    EXPECT_DOUBLE_EQ(*timer.fireDate(), t0 + 4.0);
    // The clock is now at t0 + 13, so beats 4 to 13 are due, but the fifth fire invalidates the
    // timer and the rest must not run.
    clock_.advance(10.0);
    RunLoop::main()->runUntilIdle();
    EXPECT_EQ(at.size(), 5u);
    EXPECT_FALSE(timer.isValid());
    EXPECT_EQ(RunLoop::main()->pendingCount(), 0u);
}

// A clock that jumps years ahead (a test's server time, a machine waking) with a fast repeating timer
// running: the loop fires it once and goes on at its beat, instead of once for every 50 ms of the gap; a gap
// of up to the catch-up limit is still fired beat by beat.
TEST_F(RunLoopTest, AClockJumpOfYearsFiresARepeatingTimerOnce) {
    core::Timer timer;
    int fires = 0;
    timer.start(0.05, true, [&] { ++fires; });
    const double t0 = clock_.now();
    // About 7.5 billion beats of 0.05 s are missed. The extra 0.01 puts the clock between two
    // beats, so the next one is strictly ahead and at most 0.05 away.
    clock_.advance(12.0 * 365 * 24 * 3600 + 0.01);
    RunLoop::main()->runUntilIdle();
    EXPECT_EQ(fires, 1);
    ASSERT_TRUE(timer.fireDate());
    EXPECT_GT(*timer.fireDate(), clock_.now());
    EXPECT_LE(*timer.fireDate(), clock_.now() + 0.05);
    EXPECT_GT(*timer.fireDate(), t0);

    fires = 0;
    timer.start(1.0, true, [&] { ++fires; });
    // Beats 1 to 10000 are due; the half second stays short of beat 10001.
    clock_.advance(10000.5); // exactly the limit of missed beats
    RunLoop::main()->runUntilIdle();
    EXPECT_EQ(fires, 10000);
}

TEST_F(RunLoopTest, TimerCallbackMayDestroyItsOwner) {
    struct Owner {
        core::Timer timer;
    };
    auto owner = std::make_unique<Owner>();
    int fired = 0;
    owner->timer.start(1.0, true, [&] {
        ++fired;
        // Destroys the Timer in the middle of its own callback, so nothing that runs afterwards
        // may need it. Three beats are due at 3.0, yet only the first is delivered.
        owner.reset();
    });
    clock_.advance(3.0);
    RunLoop::main()->runUntilIdle();
    EXPECT_EQ(fired, 1);
}

TEST_F(RunLoopTest, RestartReplacesTheSchedule) {
    core::Timer timer;
    std::vector<int> fired;
    timer.start(1.0, false, [&] { fired.push_back(1); });
    timer.start(3.0, false, [&] { fired.push_back(2); });
    // Past the first schedule's 1.0 but short of the second's 3.0, so a fire here would mean that
    // the old schedule survived.
    clock_.advance(2.0);
    RunLoop::main()->runUntilIdle();
    EXPECT_TRUE(fired.empty());
    clock_.advance(1.0);
    RunLoop::main()->runUntilIdle();
    EXPECT_EQ(fired, (std::vector<int>{2}));
}

} // namespace
