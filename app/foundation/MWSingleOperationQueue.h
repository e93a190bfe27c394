#pragma once
// The app's one serial queue for background work on the store and on files.
//
// Operations run one at a time, in the order added, on the queue's worker thread. The work block of an
// operation made by operationWithBlock() runs on the internal thread (one long-lived thread with a
// core::RunLoop of its own, so the store contexts it makes live for the whole run) while the worker waits;
// the completion then runs on the main run loop while the worker waits again, and only then does the next
// operation start.
//
// Thread contract: every static method may be called from any thread. The main thread must never wait
// synchronously for this queue (an operation's completion needs the main loop to run). A wait for the
// main loop ends also when the main loop drops the completion without running it (RunLoop::clear()),
// so a test's teardown never leaves the worker blocked.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class MWSingleOperationQueue {
public:
    using Block = std::function<void()>;

    // One unit of queued work. Built by the class methods; runs at most once.
    class Operation {
    public:
        bool isFinished() const { return finished_.load(); }

    private:
        friend class MWSingleOperationQueue;
        Block body_; // runs on the worker thread
        std::atomic<bool> added_{false};
        std::atomic<bool> finished_{false};
    };
    using OperationPtr = std::shared_ptr<Operation>;

    // An operation (not yet queued) that runs `block` on the internal thread, then `completion` on the main
    // loop, waiting for each. Either may be empty.
    static OperationPtr operationWithBlock(Block block, Block completion);
    // Queues the operation on the shared queue. An operation added twice runs once.
    static void addOperation(const OperationPtr& operation);
    // Queues an operation that runs `task` on the worker thread itself (not the internal thread), then
    // `syncCompletion` on the main loop (waiting for it), then schedules `asyncCompletion` on the main loop.
    static void addTask(Block task, Block syncCompletion, Block asyncCompletion);

    // The shared queue (a core::SharedSlot), created on first use (and again after destoryQueue()).
    static std::shared_ptr<MWSingleOperationQueue> sharedQueue();
    // Releases the shared queue: operations not yet started are dropped, the one running finishes. Never
    // blocks (it may be called on the main thread while an operation waits for the main loop).
    static void destoryQueue();

    // Ends the queue at exit; main thread. The work already queued (and what it queues in turn) runs to its
    // end while this call serves the main loop for its completions, for at most `limit`; what has not
    // started by then is dropped and logged, an operation still running is left to finish on its own.
    // From then on no work is queued: an operation added on the main thread runs at once in place (a save
    // asked for while the app goes down still happens), one added on another thread is dropped and logged.
    // Answers whether the queue emptied in time.
    static bool shutdown(std::chrono::milliseconds limit);
    static bool isShutDown();
    // Takes work again after shutdown() (tests).
    static void reopenAfterShutdown();

    // Runs `block` on the internal thread and waits until it returns (runs it inline when called there).
    void performBlock(const Block& block);
    void performBlockInInternalThread(const Block& block) { block(); }

    // The internal thread (for checks and tests).
    static std::thread::id internalThreadId();

    MWSingleOperationQueue();
    ~MWSingleOperationQueue();
    MWSingleOperationQueue(const MWSingleOperationQueue&) = delete;
    MWSingleOperationQueue& operator=(const MWSingleOperationQueue&) = delete;

    // Runs `block` on the main loop and waits until it has run or been dropped (inline on the main thread).
    static void runOnMainAndWait(const Block& block);

private:
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        std::deque<OperationPtr> pending;
        bool running = false; // the worker is inside an operation
        bool stopping = false;
    };
    void enqueue(const OperationPtr& operation);
    bool idle() const;
    static void workerLoop(std::shared_ptr<State> state);

    std::shared_ptr<State> state_;
};
