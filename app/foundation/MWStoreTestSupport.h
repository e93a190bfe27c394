#pragma once
// Test support for the store-backed classes: a fresh app home with the app's stores registered, a bounded
// way to run a block on the serial work queue (the main loop is pumped until its completion ran), and SQL run
// on a store's file behind the app's back.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "app/foundation/GWStore.h"
#include "app/foundation/MWFoundationTestSupport.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "platform/core/RunLoop.h"

// Runs the block on the serial work queue, then pumps the main loop until the operation's completion has
// run (bounded: false when it did not). The completion's state is shared, not borrowed from the caller's
// frame, so that a completion still running after a failed wait touches nothing gone.
[[nodiscard]] inline bool runOnWorkQueueAndWait(std::function<void()> block) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    MWSingleOperationQueue::addOperation(
        MWSingleOperationQueue::operationWithBlock(std::move(block), [done] { *done = true; }));
    return core::RunLoop::main()->runUntil([&] { return done->load(); }, std::chrono::seconds(20));
}

// Waits (bounded) until the serial work queue has run everything queued so far and its completions, then
// runs the main loop's due work (what they posted); false when the queue did not finish in time.
[[nodiscard]] inline bool drainWorkQueueAndLoop() {
    const bool drained = runOnWorkQueueAndWait([] {});
    core::RunLoop::main()->runUntilIdle();
    return drained;
}

// Runs `sql` on the file of the store that holds `entity` through a connection of its own, as another
// program would (a trigger that makes every insert fail breaks the store under the app; dropping it mends
// it).
inline void execOnStoreOf(const std::string& entity, const std::string& sql) {
    const std::string path = GWStore::storeForObject(entity)->databasePath();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// Holds the serial work queue while it lives: changes queued meanwhile are all checked on the main thread
// before the first of them runs (and saves what a later check would otherwise already see).
class WorkQueueGate {
public:
    WorkQueueGate() {
        MWSingleOperationQueue::addOperation(
            MWSingleOperationQueue::operationWithBlock([opened = opened_] { opened.wait(); }, {}));
    }
    ~WorkQueueGate() { open(); }
    WorkQueueGate(const WorkQueueGate&) = delete;
    WorkQueueGate& operator=(const WorkQueueGate&) = delete;
    void open() {
        if (!done_) {
            done_ = true;
            gate_.set_value();
        }
    }

private:
    std::promise<void> gate_;
    std::shared_future<void> opened_ = gate_.get_future().share();
    bool done_ = false;
};

class MWStoreTestHome : public MWFoundationTestHome {
protected:
    void SetUp() override {
        GWStore::resetRegistry();
        GWStore::init();
    }
    void TearDown() override {
        // Work a case left queued ends here, while the main loop still merges its saves: released with the
        // queue, a save still waiting for its merge would hold the store into the next case.
        (void)drainWorkQueueAndLoop();
        MWSingleOperationQueue::destoryQueue();
        core::RunLoop::main()->clear();
        GWStore::resetRegistry();
    }

    // Runs the block on the serial work queue and pumps the main loop until its completion has run; what
    // the block posted to the main loop before returning has run too.
    static void onWorkQueue(std::function<void()> block) {
        ASSERT_TRUE(runOnWorkQueueAndWait(std::move(block)));
        core::RunLoop::main()->runUntilIdle();
    }
};
