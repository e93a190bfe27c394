#include "app/foundation/MWSingleOperationQueue.h"

#include <chrono>

#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedSlot.h"
#include "platform/core/Thread.h"

namespace {

// The internal thread lives for the whole process: contexts made on it stay valid, and nothing ever waits
// to join it.
core::RunLoopThread& internalThread() {
    static core::RunLoopThread* thread = new core::RunLoopThread("MWSingleOpQueue");
    return *thread;
}

// Dropping the queue never blocks: operations not yet started are dropped, the one running finishes.
core::SharedSlot<MWSingleOperationQueue>& singleOperationQueueSlot() {
    static auto* slot = new core::SharedSlot<MWSingleOperationQueue>({.make = [] {
        internalThread();
        return std::make_shared<MWSingleOperationQueue>();
    }});
    return *slot;
}

// Set by shutdown(): no operation is queued any more.
std::atomic<bool> gShutDown{false};

// Signals a waiter when destroyed, whether the task holding it ran or was dropped.
struct DoneSignal {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;

    void signal() {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        cv.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [&] { return done; });
    }
    bool isDone() {
        std::lock_guard<std::mutex> lock(mutex);
        return done;
    }
};

struct SignalOnDestroy {
    std::shared_ptr<DoneSignal> signal;
    explicit SignalOnDestroy(std::shared_ptr<DoneSignal> s) : signal(std::move(s)) {}
    ~SignalOnDestroy() { signal->signal(); }
};

// Posts `block` to `loop` and waits until it has run or the loop dropped it.
void runOnLoopAndWait(const std::shared_ptr<core::RunLoop>& loop,
                      const MWSingleOperationQueue::Block& block) {
    auto done = std::make_shared<DoneSignal>();
    auto guard = std::make_shared<SignalOnDestroy>(done);
    loop->post([block = MWSingleOperationQueue::Block(block), guard]() mutable {
        block();
        // What the block captured goes before the waiter moves on: a caller that waits for the queue (a
        // later operation, a drain) never finds it still held on this loop's thread.
        block = nullptr;
        guard.reset();
    });
    guard.reset(); // the posted task now holds the only reference
    if (gShutDown && core::isMainThread() && loop != core::RunLoop::main()) {
        // After the shutdown the main thread runs operations itself, while an operation that outlived the
        // shutdown's limit may still be running on the internal thread and waiting for the main thread (a
        // store save merging into the main context): the main loop keeps turning while it waits.
        while (!done->isDone()) {
            core::RunLoop::main()->runUntil([&] { return done->isDone(); }, std::chrono::milliseconds(50));
        }
        return;
    }
    done->wait();
}

void performOnInternalThread(const MWSingleOperationQueue::Block& block) {
    auto loop = internalThread().loop();
    if (loop->isCurrent()) {
        block();
        return;
    }
    runOnLoopAndWait(loop, block);
}

} // namespace

MWSingleOperationQueue::MWSingleOperationQueue() : state_(std::make_shared<State>()) {
    // The worker holds the state, not the queue: releasing the queue never waits for it.
    std::thread(workerLoop, state_).detach();
}

MWSingleOperationQueue::~MWSingleOperationQueue() {
    std::deque<OperationPtr> dropped;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->stopping = true;
        dropped.swap(state_->pending);
    }
    state_->cv.notify_all();
    if (!dropped.empty()) {
        LOG_WARN("queue", "serial queue released with " << dropped.size() << " operations not started");
    }
}

void MWSingleOperationQueue::workerLoop(std::shared_ptr<State> state) {
    for (;;) {
        OperationPtr op;
        {
            std::unique_lock<std::mutex> lock(state->mutex);
            state->cv.wait(lock, [&] { return state->stopping || !state->pending.empty(); });
            if (state->stopping) {
                return;
            }
            op = std::move(state->pending.front());
            state->pending.pop_front();
            state->running = true;
        }
        if (op->body_) {
            op->body_();
        }
        op->body_ = nullptr; // release what the blocks captured on this thread
        op->finished_ = true;
        op.reset();
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->running = false;
        }
        state->cv.notify_all();
    }
}

bool MWSingleOperationQueue::idle() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->pending.empty() && !state_->running;
}

bool MWSingleOperationQueue::shutdown(std::chrono::milliseconds limit) {
    bool drained = true;
    if (auto queue = singleOperationQueueSlot().peek()) {
        // The worker waits for the main loop for each completion: the loop runs here while it drains.
        // Work that the queued work adds meanwhile (a follow-up save) is queued and drained too.
        drained = core::RunLoop::main()->runUntil([&] { return queue->idle(); }, limit);
        if (!drained) {
            LOG_WARN("queue", "serial queue still busy after " << limit.count() << " ms at exit");
        }
    }
    gShutDown = true;
    destoryQueue();
    return drained;
}

bool MWSingleOperationQueue::isShutDown() {
    return gShutDown.load();
}

void MWSingleOperationQueue::reopenAfterShutdown() {
    gShutDown = false;
}

void MWSingleOperationQueue::enqueue(const OperationPtr& operation) {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->pending.push_back(operation);
    }
    state_->cv.notify_all();
}

std::shared_ptr<MWSingleOperationQueue> MWSingleOperationQueue::sharedQueue() {
    return singleOperationQueueSlot().get();
}

void MWSingleOperationQueue::destoryQueue() {
    singleOperationQueueSlot().reset();
}

std::thread::id MWSingleOperationQueue::internalThreadId() {
    return internalThread().loop()->threadId();
}

void MWSingleOperationQueue::performBlock(const Block& block) {
    performOnInternalThread([this, &block] { performBlockInInternalThread(block); });
}

void MWSingleOperationQueue::runOnMainAndWait(const Block& block) {
    if (core::isMainThread()) {
        block();
        return;
    }
    runOnLoopAndWait(core::RunLoop::main(), block);
}

MWSingleOperationQueue::OperationPtr MWSingleOperationQueue::operationWithBlock(Block block,
                                                                                Block completion) {
    auto op = std::make_shared<Operation>();
    op->body_ = [block = std::move(block), completion = std::move(completion)] {
        if (block) {
            performOnInternalThread(block);
        }
        if (completion) {
            runOnMainAndWait(completion);
        }
    };
    return op;
}

void MWSingleOperationQueue::addOperation(const OperationPtr& operation) {
    if (!operation || operation->added_.exchange(true)) {
        return;
    }
    if (gShutDown) {
        if (!core::isMainThread()) {
            LOG_WARN("queue", "operation dropped: the serial queue has shut down");
            return;
        }
        if (operation->body_) {
            operation->body_();
        }
        operation->body_ = nullptr;
        operation->finished_ = true;
        return;
    }
    sharedQueue()->enqueue(operation);
}

void MWSingleOperationQueue::addTask(Block task, Block syncCompletion, Block asyncCompletion) {
    auto op = std::make_shared<Operation>();
    op->body_ = [task = std::move(task), syncCompletion = std::move(syncCompletion),
                 asyncCompletion = std::move(asyncCompletion)] {
        if (task) {
            task();
        }
        if (syncCompletion) {
            runOnMainAndWait(syncCompletion);
        }
        if (asyncCompletion) {
            core::RunLoop::main()->post(asyncCompletion);
        }
    };
    addOperation(op);
}
