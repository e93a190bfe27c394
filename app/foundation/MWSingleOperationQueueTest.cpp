/*
 * Checks the serial queue's order, threads, release and shutdown by queueing operations and
 * recording what runs as a list of events. The test thread is the main thread, so completions run
 * only while a test turns the main loop, through pumpUntil() or inside shutdown(); blocking this
 * thread instead would hold the worker in its completion. The queue, its internal thread and the
 * shutdown flag are shared by the whole process, so the fixtures put the queue and the flag back
 * after each test.
 */
#include "app/foundation/MWSingleOperationQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/RunLoop.h"
#include "platform/core/Thread.h"

namespace {

class MWSingleOperationQueueTest : public ::testing::Test {
protected:
    // Drops the shared queue with whatever has not started, so the next test's first
    // addOperation() makes a new queue with a new worker.
    void TearDown() override { MWSingleOperationQueue::destoryQueue(); }

    // Pumps the main loop until `pred` holds (bounded).
    static bool pumpUntil(const std::function<bool()>& pred) { return core::RunLoop::main()->runUntil(pred); }

    // Guards events_, which is written from the internal thread, the worker and the main thread.
    // Tests compare events_ without the lock only once the last expected write is known to be
    // over.
    std::mutex mutex_;
    std::vector<std::string> events_;
    void record(const std::string& e) {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(e);
    }
    size_t eventCount() {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_.size();
    }
};

TEST_F(MWSingleOperationQueueTest, WorkRunsInOrderOnTheInternalThreadEachAfterThePreviousCompletion) {
    std::vector<std::thread::id> workThreads;
    std::atomic<bool> completionOnMain{true};
    for (int i = 0; i < 3; ++i) {
        auto op = MWSingleOperationQueue::operationWithBlock(
            [&, i] {
                // Needs no lock: only the internal thread pushes here, and the test reads the
                // vector after the sixth event, whose recording under mutex_ comes later.
                workThreads.push_back(std::this_thread::get_id());
                record("work" + std::to_string(i));
            },
            [&, i] {
                completionOnMain = completionOnMain && core::isMainThread();
                record("done" + std::to_string(i));
            });
        MWSingleOperationQueue::addOperation(op);
    }
    // Three operations with a work and a completion event each make 6.
    ASSERT_TRUE(pumpUntil([&] { return eventCount() == 6; }));
    EXPECT_EQ(events_, (std::vector<std::string>{"work0", "done0", "work1", "done1", "work2", "done2"}));
    EXPECT_TRUE(completionOnMain);
    ASSERT_EQ(workThreads.size(), 3u);
    for (auto id : workThreads) {
        EXPECT_EQ(id, MWSingleOperationQueue::internalThreadId());
    }
    EXPECT_NE(workThreads[0], std::this_thread::get_id());
}

TEST_F(MWSingleOperationQueueTest, EmptyWorkStillCompletesAndUnqueuedOperationsNeverRun) {
    std::atomic<bool> neverRan{true};
    auto unqueued =
        MWSingleOperationQueue::operationWithBlock([&] { neverRan = false; }, [&] { neverRan = false; });
    bool completed = false;
    auto op = MWSingleOperationQueue::operationWithBlock(nullptr, [&] { completed = true; });
    MWSingleOperationQueue::addOperation(op);
    // Waits for both: the completion sets the flag on this thread, but the worker marks the
    // operation finished only after that completion has returned, so the flag alone could be seen
    // too early.
    ASSERT_TRUE(pumpUntil([&] { return completed && op->isFinished(); }));
    EXPECT_TRUE(neverRan);
    EXPECT_FALSE(unqueued->isFinished());
}

TEST_F(MWSingleOperationQueueTest, OperationAddedFromWorkRunsAfterItNotInsideIt) {
    // Set by the outer operation's completion, so the inner work can tell whether it started after
    // that completion or while the outer work was still going on.
    std::atomic<bool> outerDone{false};
    auto inner = MWSingleOperationQueue::operationWithBlock(
        [&] { record(outerDone ? "inner-after" : "inner-inside"); }, nullptr);
    auto outer = MWSingleOperationQueue::operationWithBlock(
        [&] {
            // Only appends to the pending list, although it is called on the internal thread. Run
            // in place, the inner work would record "inner-inside" before "outer".
            MWSingleOperationQueue::addOperation(inner);
            record("outer");
        },
        [&] { outerDone = true; });
    MWSingleOperationQueue::addOperation(outer);
    ASSERT_TRUE(pumpUntil([&] { return inner->isFinished(); }));
    EXPECT_EQ(events_, (std::vector<std::string>{"outer", "inner-after"}));
}

TEST_F(MWSingleOperationQueueTest, TaskRunsOnTheWorkerThreadThenSyncThenAsyncCompletionOnMain) {
    std::thread::id taskThread;
    MWSingleOperationQueue::addTask(
        [&] {
            // Written before record("task"), so the mutex taken there makes the value visible to
            // the test once it has counted the events.
            taskThread = std::this_thread::get_id();
            record("task");
        },
        [&] { record(core::isMainThread() ? "sync-main" : "sync-other"); },
        [&] { record(core::isMainThread() ? "async-main" : "async-other"); });
    // The third event is the asynchronous completion, posted only after the synchronous one has
    // returned; hence the fixed order on the main loop.
    ASSERT_TRUE(pumpUntil([&] { return eventCount() == 3; }));
    EXPECT_EQ(events_, (std::vector<std::string>{"task", "sync-main", "async-main"}));
    EXPECT_NE(taskThread, MWSingleOperationQueue::internalThreadId());
    EXPECT_NE(taskThread, std::this_thread::get_id());
}

TEST_F(MWSingleOperationQueueTest, DestroyingWhileAnOperationWaitsForTheMainLoopDoesNotDeadlock) {
    // Shared with the blocks, which may outlive this frame when an assertion ends the test early.
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        bool workDone = false;
        std::atomic<bool> completed{false};
        std::atomic<bool> secondRan{false};
        std::atomic<bool> again{false};
    };
    auto state = std::make_shared<State>();
    auto first = MWSingleOperationQueue::operationWithBlock(
        [state] {
            std::lock_guard lock(state->mutex);
            state->workDone = true;
            state->cv.notify_all();
        },
        [state] { state->completed = true; });
    auto second = MWSingleOperationQueue::operationWithBlock([state] { state->secondRan = true; }, nullptr);
    MWSingleOperationQueue::addOperation(first);
    MWSingleOperationQueue::addOperation(second);
    // Wait without pumping the main loop: a pump could run the first completion before the queue is
    // released, and the second operation would then start. Unpumped, the first operation is held in its
    // completion until the pump below.
    {
        std::unique_lock lock(state->mutex);
        ASSERT_TRUE(state->cv.wait_for(lock, std::chrono::seconds(20), [&] { return state->workDone; }));
    }
    MWSingleOperationQueue::destoryQueue(); // on the main thread: must return at once
    // The worker shares ownership of the queue's state, so the first operation still gets its
    // completion and its finished mark after the queue is gone. The worker then sees the stop flag
    // and ends without taking the second.
    ASSERT_TRUE(pumpUntil([&] { return state->completed && first->isFinished(); }));
    EXPECT_FALSE(state->secondRan);
    EXPECT_FALSE(second->isFinished());
    // A new queue serves new work.
    MWSingleOperationQueue::addOperation(
        MWSingleOperationQueue::operationWithBlock(nullptr, [state] { state->again = true; }));
    EXPECT_TRUE(pumpUntil([&] { return state->again.load(); }));
}

// The program's way out: shutdown() serves the main loop itself, so the store work queued before quitting
// (and the follow-up it queues) finishes with its completions before anything is torn down.
class MWSingleOperationQueueShutdownTest : public MWSingleOperationQueueTest {
protected:
    void TearDown() override {
        // The flag outlives the queue: left set, it would make later tests' operations run in
        // place on the main thread instead of being queued.
        MWSingleOperationQueue::reopenAfterShutdown();
        MWSingleOperationQueueTest::TearDown();
    }
};

TEST_F(MWSingleOperationQueueShutdownTest, QueuedWorkAndItsFollowUpsFinishBeforeShutdownReturns) {
    auto followUp = MWSingleOperationQueue::operationWithBlock([&] { record("follow-up"); },
                                                               [&] { record("follow-up done"); });
    for (int i = 0; i < 3; ++i) {
        MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
            [&, i] {
                record("work" + std::to_string(i));
                // Queued while work2 is still running, so the queue is at no moment idle between
                // the two and shutdown() goes on to drain the follow-up.
                if (i == 2) MWSingleOperationQueue::addOperation(followUp);
            },
            [&, i] { record("done" + std::to_string(i)); }));
    }
    EXPECT_TRUE(MWSingleOperationQueue::shutdown(std::chrono::seconds(5)));
    EXPECT_EQ(events_, (std::vector<std::string>{"work0", "done0", "work1", "done1", "work2", "done2",
                                                 "follow-up", "follow-up done"}));
    EXPECT_TRUE(MWSingleOperationQueue::isShutDown());
}

TEST_F(MWSingleOperationQueueShutdownTest, AfterShutdownMainThreadWorkRunsInPlaceOtherThreadsWorkIsDropped) {
    EXPECT_TRUE(MWSingleOperationQueue::shutdown(std::chrono::seconds(5)));
    auto onMain = MWSingleOperationQueue::operationWithBlock([&] { record("main work"); },
                                                             [&] { record("main done"); });
    MWSingleOperationQueue::addOperation(onMain);
    // No pump is needed: addOperation() returns only after the work has run on the internal thread
    // and the completion inline on this one.
    EXPECT_TRUE(onMain->isFinished());
    EXPECT_EQ(events_, (std::vector<std::string>{"main work", "main done"}));

    auto fromThread = MWSingleOperationQueue::operationWithBlock([&] { record("thread work"); }, nullptr);
    std::thread([&] { MWSingleOperationQueue::addOperation(fromThread); }).join();
    // Gives anything wrongly posted to the main loop its chance to run, so the count of 2 below
    // covers the main thread's two events alone.
    core::RunLoop::main()->runUntilIdle();
    EXPECT_FALSE(fromThread->isFinished());
    EXPECT_EQ(eventCount(), 2u);
}

// Work that outlived the shutdown may still wait on the internal thread for the main thread (a store save
// merging into the main context) while the main thread runs an operation of its own, which goes through the
// internal thread: the main thread keeps its loop turning meanwhile instead of both waiting for ever.
TEST_F(MWSingleOperationQueueShutdownTest,
       AMainThreadOperationAfterShutdownLetsWorkWaitingForTheMainThreadEnd) {
    EXPECT_TRUE(MWSingleOperationQueue::shutdown(std::chrono::seconds(5)));
    std::atomic<bool> waitingForMain{false};
    std::thread other([&] {
        // Goes straight to performBlock(), which does not look at the shutdown flag, and so stands
        // in for work still on the internal thread.
        MWSingleOperationQueue::sharedQueue()->performBlock([&] {
            waitingForMain = true;
            MWSingleOperationQueue::runOnMainAndWait([&] { record("merged on main"); });
        });
    });
    // The internal thread must be taken before the main thread adds its operation, so that "main
    // work" lines up behind the block that needs the main loop.
    while (!waitingForMain)
        std::this_thread::yield();
    auto onMain = MWSingleOperationQueue::operationWithBlock([&] { record("main work"); }, nullptr);
    MWSingleOperationQueue::addOperation(onMain);
    // Joined only after addOperation() has served the main loop. Joined earlier, this thread would
    // wait for the other one while that waits for "merged on main".
    other.join();
    EXPECT_TRUE(onMain->isFinished());
    EXPECT_EQ(events_, (std::vector<std::string>{"merged on main", "main work"}));
}

TEST_F(MWSingleOperationQueueShutdownTest, ShutdownGivesUpAtItsLimitAndDropsWhatHasNotStarted) {
    struct Gate {
        std::mutex mutex;
        std::condition_variable cv;
        bool open = false;
    };
    // Shared with the block, which is still waiting on the gate when shutdown() gives up.
    auto gate = std::make_shared<Gate>();
    auto stuck = MWSingleOperationQueue::operationWithBlock(
        [gate] {
            std::unique_lock<std::mutex> lock(gate->mutex);
            gate->cv.wait(lock, [&] { return gate->open; });
        },
        nullptr);
    auto behind = MWSingleOperationQueue::operationWithBlock([&] { record("behind"); }, nullptr);
    MWSingleOperationQueue::addOperation(stuck);
    MWSingleOperationQueue::addOperation(behind);
    // The gate stays closed for the whole 50 ms, so the queue never gets idle. The call answers
    // false and releases the queue, which drops the operation behind.
    EXPECT_FALSE(MWSingleOperationQueue::shutdown(std::chrono::milliseconds(50)));
    {
        std::lock_guard<std::mutex> lock(gate->mutex);
        gate->open = true;
    }
    gate->cv.notify_all();
    // Opening the gate lets the worker mark the running operation finished; it then finds the stop
    // flag and takes nothing more.
    ASSERT_TRUE(pumpUntil([&] { return stuck->isFinished(); }))
        << "the running operation finishes on its own";
    core::RunLoop::main()->runUntilIdle();
    EXPECT_FALSE(behind->isFinished());
    EXPECT_EQ(eventCount(), 0u);
}

} // namespace
