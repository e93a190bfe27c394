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

struct ThreadContext {
    uint64_t generation = 0;
    std::shared_ptr<Context> context;
};

// The calling thread's contexts, by store serial; released when the thread ends.
std::unordered_map<uint64_t, ThreadContext>& threadContexts() {
    thread_local std::unordered_map<uint64_t, ThreadContext> contexts;
    return contexts;
}

} // namespace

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

std::shared_ptr<Context> Store::makeContext(bool main) {
    core::Error error;
    std::shared_ptr<Coordinator> coordinator;
    {
        std::lock_guard lock(mutex_);
        coordinator = coordinatorLocked(error);
    }
    auto context = Context::create(coordinator, model_, path_, error);
    if (!main) {
        std::weak_ptr<Store> weak = weak_from_this();
        context->setDidSaveHandler([weak](const ChangeSet& changes) {
            if (auto self = weak.lock()) self->mergeIntoMain(changes);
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
    uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        generation = generation_;
    }
    auto& slot = threadContexts()[serial_];
    if (!slot.context || slot.generation != generation) {
        slot.context = makeContext(false);
        slot.generation = generation;
    }
    return slot.context;
}

void Store::reset() {
    std::shared_ptr<Context> oldMain;
    std::shared_ptr<Coordinator> oldCoordinator;
    {
        std::lock_guard lock(mutex_);
        oldMain = std::move(main_);
        oldCoordinator = std::move(coordinator_);
        openTried_ = false;
        openError_ = {};
        ++generation_;
    }
    if (oldMain) oldMain->reset();
    // The calling thread's own context goes now; other threads replace theirs on next use.
    threadContexts().erase(serial_);
}

void Store::mergeIntoMain(const ChangeSet& changes) {
    auto main = mainContextIfCreated();
    if (!main) return; // nothing on the main thread holds objects of this store yet
    if (core::isMainThread()) {
        main->mergeChanges(changes);
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    core::RunLoop::main()->post([main, changes, done] {
        main->mergeChanges(changes);
        done->set_value();
    });
    // The contract is to return only once merged; a main loop that stops turning would hang this thread,
    // so say so in the log rather than return early with the main context stale.
    while (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        LOG_WARN("store",
                 "a save of " << model_->name() << " is still waiting for the main thread to merge it");
}

} // namespace store
