// A flush batch's flushes against other connections to the same file: one checkpointing at the same moment,
// and a reader that leaves a checkpoint nothing to copy.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

#include "platform/core/Files.h"
#include "platform/store/FaultVfs.h"
#include "platform/store/Store.h"
#include "platform/store/StoreTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

using store::Bytes;

namespace {

struct Fixture {
    testing_support::TempDir dir;
    std::string path = (dir / "log.sqlite").string();
    std::shared_ptr<store::Store> st = store::Store::create(path, store::testing::makeLibraryModel());
    std::shared_ptr<store::Context> ctx = st->context();
    int64_t id = 1;
    Fixture() {
        ctx->insertNewObject("Story")->setValue("storyID", int64_t{0});
        EXPECT_TRUE(ctx->save());
        EXPECT_TRUE(st->checkpoint());
    }
    // A raw connection of another party to the same file, through the store's VFS; closed with the fixture.
    sqlite3* other = nullptr;
    bool openOther(const char* sql) {
        return sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READWRITE,
                               store::detail::faultAwareVfsName()) == SQLITE_OK &&
               sqlite3_exec(other, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~Fixture() { sqlite3_close(other); }
    core::Status saveRows(int rows = 400) {
        const Bytes page(4000, 7);
        for (int i = 0; i < rows; ++i) {
            auto story = ctx->insertNewObject("Story");
            story->setValue("storyID", id++);
            story->setValue("stamps", page);
        }
        return ctx->save();
    }
};

} // namespace

// Another connection's checkpoint (here a passive one, as SQLite's automatic checkpoint after a commit
// is) holds the checkpoint lock while the batch's save wants to checkpoint: a passive checkpoint answers
// SQLITE_BUSY at once, which is no reason to fail the save once its log is flushed.
TEST(FlushBatchCheckpointTest, AnotherConnectionCheckpointingAtTheSameMomentFailsNoSave) {
    Fixture f;
    f.ctx->beginFlushBatch();
    for (int save = 0; save < 3; ++save)
        ASSERT_TRUE(f.saveRows()) << "save " << save; // the log is now past 1,000 pages
    ASSERT_TRUE(f.openOther("SELECT count(*) FROM sqlite_master"));
    core::Status during;
    bool ran = false;
    store::detail::runOnceInLogFlush([&] {
        ran = true;
        during = f.saveRows(10);
    });
    EXPECT_EQ(sqlite3_wal_checkpoint_v2(f.other, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_TRUE(ran);
    EXPECT_TRUE(during) << "a save failed because another connection was checkpointing: "
                        << (during ? "" : during.error().describe());
    EXPECT_TRUE(f.ctx->endFlushBatch());
}

// A reader on another connection that started on a fully checkpointed log makes the passive checkpoint
// copy nothing, and then it flushes nothing either (SQLite syncs the log only when it has frames to copy),
// yet answers SQLITE_OK: the batch flushes its log itself, so a flush that fails is a failed save and a
// failed batch end, not saves reported on disk.
TEST(FlushBatchCheckpointTest, ABatchFlushesItsLogWhileAReaderLeavesTheCheckpointNothingToCopy) {
    Fixture f;
    ASSERT_TRUE(f.openOther("BEGIN; SELECT count(*) FROM sqlite_master;")); // a reader
    {
        core::files::ScopedWriteFault noFlush({core::files::WriteCall::Sync, 1, EIO, true, "log.sqlite"});
        f.ctx->beginFlushBatch();
        for (int save = 0; save < 3; ++save)
            ASSERT_TRUE(f.saveRows()) << "save " << save;
        EXPECT_FALSE(f.saveRows()) << "the fourth save, past 1,000 pages of log, flushed nothing";
        const bool flushed = bool(f.ctx->endFlushBatch());
        EXPECT_FALSE(flushed) << "the batch's end reported its saves on disk";
        EXPECT_TRUE(core::files::writeFaultFired()) << "no flush was even tried";
    }
    sqlite3_exec(f.other, "COMMIT", nullptr, nullptr, nullptr);
}
