#pragma once
// A store: one database file with its model, opened on first use, and one context per thread.
//
// - context() answers the calling thread's context: the main context on the main thread, else a context
//   that belongs to the calling thread. The store owns every context (and so every SQLite connection) it
//   made: a context goes when its thread ends, when the store is reset, or with the store itself, so
//   replacing a store leaves no connection open on a long-lived worker thread. A caller that still holds
//   a context keeps it (and its connection) alive until it lets go.
// - A save in any context but the main one hands its change set to the main run loop and returns only
//   after the main context has merged it (when the main context exists). So after a worker's save returns,
//   the main thread sees the change; the main thread itself never waits for another thread, and must not
//   wait synchronously for a thread that may be saving. A save that only inserts rows skips the hand-over
//   unless the main context has a did-merge handler: new rows need no merging (fetches read them). A
//   hand-over that the main loop drops without running it (RunLoop::clear()) lets the save return unmerged.
// - A file that cannot be opened is moved aside and replaced by an empty store (see Coordinator); when even
//   that fails, contexts work in memory and answer errors to fetches and saves.
//
// Thread contract: every method may be called from any thread; mainContext() is meant for the main thread.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "platform/store/Context.h"
#include "platform/store/Coordinator.h"
#include "platform/store/Model.h"

namespace store {

class Store : public std::enable_shared_from_this<Store> {
public:
    static std::shared_ptr<Store> create(std::string path, std::shared_ptr<Model> model);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const std::string& path() const { return path_; }
    const std::shared_ptr<Model>& model() const { return model_; }

    // The calling thread's context.
    std::shared_ptr<Context> context();
    // The main thread's context, created on first call.
    std::shared_ptr<Context> mainContext();
    std::shared_ptr<Context> mainContextIfCreated() const;
    // Opens the file if needed; answers whether it is usable.
    core::Status open();
    // What opening the file found (Coordinator::report); empty before open() and when it failed.
    OpenReport openReport() const;
    // Copies what the write-ahead log holds into the file and empties the log (Coordinator::checkpoint).
    // Nothing for a store that is not open.
    core::Status checkpoint();
    // Drops the main context, every thread's context and the coordinator; the connections close as soon
    // as no caller holds their context any more. The main context's objects are detached at once on the
    // main thread, else on the main run loop's next turn (they belong to the main thread). The file is
    // opened again on next use.
    void reset();
    // How many thread contexts (besides the main one) the store holds now.
    size_t threadContextCount() const;

private:
    Store(std::string path, std::shared_ptr<Model> model);
    std::shared_ptr<Context> makeContext(bool main);
    std::shared_ptr<Coordinator> coordinatorLocked(core::Error& error);
    void mergeIntoMain(const ChangeSet& changes);
    // Called when a thread that has a context of this store ends.
    void forgetThread(std::thread::id thread);
    friend struct ThreadStores;

    const uint64_t serial_;
    std::string path_;
    std::shared_ptr<Model> model_;
    mutable std::mutex mutex_;
    uint64_t generation_ = 1;
    std::shared_ptr<Coordinator> coordinator_;
    bool openTried_ = false;
    core::Error openError_;
    std::shared_ptr<Context> main_;
    std::unordered_map<std::thread::id, std::shared_ptr<Context>> threadContexts_;
};

} // namespace store
