// A worker's save whose hand-over to the main context is dropped by the main loop (a test fixture's
// RunLoop::clear()) returns instead of waiting for good: the thread that saved (the app's one long-lived
// work thread) stays free for the work queued after it.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/core/RunLoop.h"
#include "platform/store/Store.h"
#include "platform/store/StoreTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace store {
namespace {

TEST(StoreMergeDropTest, ASaveWhoseMergeTheMainLoopDropsReturns) {
    testing_support::TempDir dir;
    auto store = Store::create((dir / "m.sqlite").string(), testing::makeLibraryModel());
    auto main = store->mainContext();
    auto story = main->insertNewObject("Story");
    story->setValue("storyID", 1);
    ASSERT_TRUE(main->save());
    const ObjectID id = story->objectID();
    core::RunLoop::main()->runUntilIdle();
    ASSERT_EQ(core::RunLoop::main()->pendingCount(), 0u);

    // Shared with the worker: a save that never returns keeps them, and the test leaves that thread behind.
    auto saved = std::make_shared<std::promise<bool>>();
    auto result = saved->get_future();
    std::thread worker([store, saved, id] {
        auto ctx = store->context();
        auto mine = ctx->existingObjectWithID(id);
        if (!mine.ok()) {
            saved->set_value(false);
            return;
        }
        mine.value()->setValue("name", "changed"); // an update: handed to the main context to merge
        saved->set_value(ctx->save().ok());
    });
    // The loop stops at the hand-over without running it (it looks before each turn), and drops it.
    auto ready = [&result] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    const bool handedOver = core::RunLoop::main()->runUntil(
        [&] { return core::RunLoop::main()->pendingCount() > 0 || ready(); }, std::chrono::seconds(20));
    core::RunLoop::main()->clear();
    const bool returned = result.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (returned) {
        worker.join();
    } else {
        worker.detach();
    }
    ASSERT_TRUE(handedOver);
    ASSERT_TRUE(returned) << "the save still waits for a merge the main loop dropped";
    EXPECT_TRUE(result.get());
}

} // namespace
} // namespace store
