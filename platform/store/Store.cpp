#include "platform/store/Store.h"

#include <atomic>
#include <chrono>
#include <future>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Thread.h"

namespace store {

namespace {

std::atomic<uint64_t> nextSerial{1};

} // namespace

// The stores in which the calling thread has a context. When the thread ends, each store still alive drops
// that context (closing its connection on this, its own thread).
struct ThreadStores {
    std::vector<std::pair<uint64_t, std::weak_ptr<Store>>> stores;

    ~ThreadStores() {
        const auto self = std::this_thread::get_id();
        for (auto& [serial, weak] : stores)
            if (auto store = weak.lock()) store->forgetThread(self);
    }
    void note(uint64_t serial, const std::shared_ptr<Store>& store) {
        for (const auto& entry : stores)
            if (entry.first == serial) return;
        std::erase_if(stores, [](const auto& entry) { return entry.second.expired(); });
        stores.emplace_back(serial, store);
    }
    static ThreadStores& current() {
        thread_local ThreadStores mine;
        return mine;
    }
};

std::shared_ptr<Store> Store::create(std::string path, std::shared_ptr<Model> model) {
    return std::shared_ptr<Store>(new Store(std::move(path), std::move(model)));
}

Store::Store(std::string path, std::shared_ptr<Model> model)
    : serial_(nextSerial.fetch_add(1)), path_(std::move(path)), model_(std::move(model)) {}

Store::~Store() = default;

std::shared_ptr<Coordinator> Store::coordinatorLocked(core::Error& error) {
    if (!openTried_) {
        openTried_ = true;
        auto c = Coordinator::open(path_, model_);
        if (c) {
            coordinator_ = c.value();
        } else {
            openError_ = c.error();
        }
    }
    error = openError_;
    return coordinator_;
}

core::Status Store::open() {
    std::lock_guard lock(mutex_);
    core::Error error;
    if (coordinatorLocked(error)) return {};
    return error;
}

OpenReport Store::openReport() const {
    std::lock_guard lock(mutex_);
    return coordinator_ ? coordinator_->report() : OpenReport{};
}

core::Status Store::checkpoint() {
    std::shared_ptr<Coordinator> coordinator;
    {
        std::lock_guard lock(mutex_);
        coordinator = coordinator_;
    }
    return coordinator ? coordinator->checkpoint() : core::Status{};
}

std::shared_ptr<Context> Store::makeContext(bool main) {
    core::Error error;
    std::shared_ptr<Coordinator> coordinator;
    {
        std::lock_guard lock(mutex_);
        coordinator = coordinatorLocked(error);
    }
    auto context = Context::create(coordinator, model_, path_, error);
    if (main && !core::isMainThread()) context->detachFromThread(); // made here for the main thread
    if (!main) {
        std::weak_ptr<Store> weak = weak_from_this();
        // Merging new rows changes nothing in the main context (its fetches read them from the file); only
        // a merge handler there sees them. Without one, a save of inserts only needs no trip to the main
        // thread at all.
        context->setDidSaveHandler(
            [weak](const ChangeSet& changes) {
                if (auto self = weak.lock()) self->mergeIntoMain(changes);
            },
            [weak] {
                auto self = weak.lock();
                auto main = self ? self->mainContextIfCreated() : nullptr;
                return main && main->listensForMerges();
            });
    }
    return context;
}

std::shared_ptr<Context> Store::mainContext() {
    {
        std::lock_guard lock(mutex_);
        if (main_) return main_;
    }
    auto context = makeContext(true);
    std::lock_guard lock(mutex_);
    if (!main_) main_ = context;
    return main_;
}

std::shared_ptr<Context> Store::mainContextIfCreated() const {
    std::lock_guard lock(mutex_);
    return main_;
}

std::shared_ptr<Context> Store::context() {
    if (core::isMainThread()) return mainContext();
    const auto self = std::this_thread::get_id();
    for (;;) {
        uint64_t generation;
        {
            std::lock_guard lock(mutex_);
            auto it = threadContexts_.find(self);
            if (it != threadContexts_.end()) return it->second;
            generation = generation_;
        }
        auto made = makeContext(false);
        std::shared_ptr<Context> answer;
        {
            std::lock_guard lock(mutex_);
            // A reset while the context was made: it belongs to the dropped coordinator, make another.
            if (generation != generation_) continue;
            auto& slot = threadContexts_[self];
            if (!slot) slot = std::move(made);
            answer = slot;
        }
        ThreadStores::current().note(serial_, shared_from_this());
        return answer;
    }
}

size_t Store::threadContextCount() const {
    std::lock_guard lock(mutex_);
    return threadContexts_.size();
}

void Store::forgetThread(std::thread::id thread) {
    std::shared_ptr<Context> dropped;
    std::lock_guard lock(mutex_);
    auto it = threadContexts_.find(thread);
    if (it == threadContexts_.end()) return;
    dropped = std::move(it->second);
    threadContexts_.erase(it);
    // `dropped` goes after the lock is released (declared before the guard).
}

void Store::reset() {
    std::shared_ptr<Context> oldMain;
    std::shared_ptr<Coordinator> oldCoordinator;
    std::unordered_map<std::thread::id, std::shared_ptr<Context>> oldThreads;
    {
        std::lock_guard lock(mutex_);
        oldMain = std::move(main_);
        oldCoordinator = std::move(coordinator_);
        oldThreads.swap(threadContexts_);
        openTried_ = false;
        openError_ = {};
        ++generation_;
    }
    if (!oldMain) return;
    if (core::isMainThread()) {
        oldMain->reset();
    } else {
        // The main context's objects belong to the main thread: detach them there.
        core::RunLoop::main()->post([oldMain] { oldMain->reset(); });
    }
}

void Store::mergeIntoMain(const ChangeSet& changes) {
    auto main = mainContextIfCreated();
    if (!main) return; // nothing on the main thread holds objects of this store yet
    if (core::isMainThread()) {
        main->mergeChanges(changes);
        return;
    }
    // Only the task holds the promise: a task the main loop drops unrun (RunLoop::clear(), a test's end)
    // breaks it, and this thread goes on instead of waiting for good for a merge nobody will run.
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    // The change set is borrowed, not copied (a bulk save lists thousands of ids): this thread waits below
    // until the merge has run or been dropped, so `changes` outlives the task.
    const ChangeSet* borrowed = &changes;
    core::RunLoop::main()->post([main, borrowed, done = std::move(done)] {
        main->mergeChanges(*borrowed);
        done->set_value();
    });
    // The contract is to return only once merged; a main loop that stops turning would hang this thread,
    // so say so in the log rather than return early with the main context stale.
    while (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        LOG_WARN("store",
                 "a save of " << model_->name() << " is still waiting for the main thread to merge it");
}

} // namespace store
