// A flush batch's flushes against other connections to the same file: one checkpointing at the same moment,
// and a reader that leaves a checkpoint nothing to copy.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/core/Files.h"
#include "platform/store/FaultVfs.h"
#include "platform/store/Store.h"
#include "platform/store/StoreTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace fs = std::filesystem;
using store::Bytes;

namespace {

// A VFS over the default one that runs a hook (once) when a connection syncs its WAL.
struct ShimFile {
    sqlite3_file base;
    sqlite3_file* real;
    bool wal;
};
sqlite3_vfs* gReal = nullptr;
sqlite3_vfs gShim;
sqlite3_io_methods gMethods;
std::function<void()> gOnWalSync;

sqlite3_file* R(sqlite3_file* f) {
    return reinterpret_cast<ShimFile*>(f)->real;
}
int xClose(sqlite3_file* f) {
    return R(f)->pMethods->xClose(R(f));
}
int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    return R(f)->pMethods->xRead(R(f), b, n, o);
}
int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    return R(f)->pMethods->xWrite(R(f), b, n, o);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 s) {
    return R(f)->pMethods->xTruncate(R(f), s);
}
int xSync(sqlite3_file* f, int flags) {
    if (reinterpret_cast<ShimFile*>(f)->wal && gOnWalSync) {
        auto hook = std::move(gOnWalSync);
        gOnWalSync = nullptr;
        hook(); // while this connection's checkpoint holds the checkpoint lock
    }
    return R(f)->pMethods->xSync(R(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* s) {
    return R(f)->pMethods->xFileSize(R(f), s);
}
int xLock(sqlite3_file* f, int l) {
    return R(f)->pMethods->xLock(R(f), l);
}
int xUnlock(sqlite3_file* f, int l) {
    return R(f)->pMethods->xUnlock(R(f), l);
}
int xCheckReservedLock(sqlite3_file* f, int* o) {
    return R(f)->pMethods->xCheckReservedLock(R(f), o);
}
int xFileControl(sqlite3_file* f, int op, void* a) {
    return R(f)->pMethods->xFileControl(R(f), op, a);
}
int xSectorSize(sqlite3_file* f) {
    return R(f)->pMethods->xSectorSize(R(f));
}
int xDeviceCharacteristics(sqlite3_file* f) {
    return R(f)->pMethods->xDeviceCharacteristics(R(f));
}
int xShmMap(sqlite3_file* f, int i, int s, int e, void volatile** p) {
    return R(f)->pMethods->xShmMap(R(f), i, s, e, p);
}
int xShmLock(sqlite3_file* f, int o, int n, int fl) {
    return R(f)->pMethods->xShmLock(R(f), o, n, fl);
}
void xShmBarrier(sqlite3_file* f) {
    R(f)->pMethods->xShmBarrier(R(f));
}
int xShmUnmap(sqlite3_file* f, int d) {
    return R(f)->pMethods->xShmUnmap(R(f), d);
}
int xFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
    return R(f)->pMethods->xFetch(R(f), o, n, p);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p) {
    return R(f)->pMethods->xUnfetch(R(f), o, p);
}

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out) {
    auto* s = reinterpret_cast<ShimFile*>(file);
    s->real = reinterpret_cast<sqlite3_file*>(s + 1);
    s->wal = (flags & SQLITE_OPEN_WAL) != 0;
    int rc = gReal->xOpen(gReal, name, s->real, flags, out);
    s->base.pMethods = s->real->pMethods ? &gMethods : nullptr;
    return rc;
}

void registerShim() {
    if (gReal) return;
    gReal = sqlite3_vfs_find(nullptr);
    gShim = *gReal;
    gShim.zName = "flush-batch-shim";
    gShim.szOsFile = int(sizeof(ShimFile)) + gReal->szOsFile;
    gShim.xOpen = xOpen;
    gShim.pNext = nullptr;
    gMethods = sqlite3_io_methods{3,
                                  xClose,
                                  xRead,
                                  xWrite,
                                  xTruncate,
                                  xSync,
                                  xFileSize,
                                  xLock,
                                  xUnlock,
                                  xCheckReservedLock,
                                  xFileControl,
                                  xSectorSize,
                                  xDeviceCharacteristics,
                                  xShmMap,
                                  xShmLock,
                                  xShmBarrier,
                                  xShmUnmap,
                                  xFetch,
                                  xUnfetch};
    sqlite3_vfs_register(&gShim, 0);
}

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
    registerShim();
    Fixture f;
    f.ctx->beginFlushBatch();
    for (int save = 0; save < 3; ++save)
        ASSERT_TRUE(f.saveRows()) << "save " << save; // the log is now past 1,000 pages
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(f.path.c_str(), &other, SQLITE_OPEN_READWRITE, "flush-batch-shim"), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr),
              SQLITE_OK);
    core::Status during;
    bool ran = false;
    gOnWalSync = [&] {
        ran = true;
        during = f.saveRows(10);
    };
    EXPECT_EQ(sqlite3_wal_checkpoint_v2(other, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_TRUE(ran);
    EXPECT_TRUE(during) << "a save failed because another connection was checkpointing: "
                        << (during ? "" : during.error().describe());
    sqlite3_close(other);
    EXPECT_TRUE(f.ctx->endFlushBatch());
}

// A reader on another connection that started on a fully checkpointed log makes the passive checkpoint
// copy nothing, and then it flushes nothing either (SQLite syncs the log only when it has frames to copy),
// yet answers SQLITE_OK: the batch flushes its log itself, so a flush that fails is a failed save and a
// failed batch end, not saves reported on disk.
TEST(FlushBatchCheckpointTest, ABatchFlushesItsLogWhileAReaderLeavesTheCheckpointNothingToCopy) {
    Fixture f;
    sqlite3* reader = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2(f.path.c_str(), &reader, SQLITE_OPEN_READWRITE, store::detail::faultAwareVfsName()),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr),
              SQLITE_OK);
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
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
}
