// A full disk under the store, at every write and sync of a save (through the database, its WAL and its
// journal): the save answers an error, the file stays readable with what the last good save wrote, the
// changes stay pending, and the same save succeeds once there is room again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "platform/store/Context.h"
#include "platform/store/Database.h"
#include "platform/store/Store.h"
#include "platform/store/StoreTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace store {
namespace {

using core::files::WriteCall;

// What a fresh launch reads from the file: the story names, sorted, or "unreadable".
std::string namesOnDisk(const std::string& path) {
    auto fresh = Store::create(path, testing::makeLibraryModel());
    auto request = FetchRequest("Story");
    auto rows = fresh->mainContext()->execute(request);
    if (!rows.ok()) return "unreadable: " + rows.error().describe();
    std::vector<std::string> names;
    for (const auto& o : rows.value())
        names.push_back(o->string("name"));
    std::sort(names.begin(), names.end());
    std::string out;
    for (const auto& n : names)
        out += n + ";";
    fresh->reset();
    return out;
}

bool intact(const std::string& path) {
    auto db = Database::open(path);
    if (!db.ok()) return false;
    auto st = (*db)->prepare("PRAGMA integrity_check");
    return st && st->step() == SQLITE_ROW && st->column(0).toString() == "ok";
}

TEST(StoreDiskFullTest, AFailedSaveAtEveryWriteAndSyncKeepsTheStoreReadableAndRetriesWhole) {
    struct Change {
        const char* name;
        void (*apply)(Context&);
        const char* after;
    };
    const Change changes[] = {
        {"insert",
         [](Context& c) {
             for (int i = 0; i < 40; ++i) { // more than a page of rows
                 auto o = c.insertNewObject("Story");
                 o->setValue("name", Value("new" + std::to_string(100 + i) + std::string(200, 'x')));
             }
         },
         nullptr},
        {"update and delete",
         [](Context& c) {
             auto rows = c.execute(FetchRequest("Story")).value();
             for (const auto& o : rows) {
                 if (o->string("name") == "a") o->setValue("name", Value(std::string("a2")));
                 if (o->string("name") == "b") c.deleteObject(o);
             }
         },
         "a2;"},
    };
    for (const auto& change : changes) {
        for (WriteCall call : {WriteCall::Write, WriteCall::Sync}) {
            for (int nth = 1;; ++nth) {
                SCOPED_TRACE(std::string(change.name) + (call == WriteCall::Write ? " write " : " sync ") +
                             std::to_string(nth));
                testing_support::TempDir dir;
                const std::string path = (dir / "s.sqlite").string();
                auto store = Store::create(path, testing::makeLibraryModel());
                auto ctx = store->mainContext();
                for (const char* name : {"a", "b"})
                    ctx->insertNewObject("Story")->setValue("name", Value(std::string(name)));
                ASSERT_TRUE(ctx->save().ok());
                const std::string before = namesOnDisk(path);
                ASSERT_EQ(before, "a;b;");

                change.apply(*ctx);
                core::Status saved;
                bool fired = false;
                {
                    core::files::ScopedWriteFault full({.call = call, .nth = nth});
                    saved = ctx->save();
                    fired = core::files::writeFaultFired();
                }
                if (fired) {
                    EXPECT_FALSE(saved.ok()) << "a failed write must fail the save";
                    // A later launch reads the last good save, whole.
                    EXPECT_EQ(namesOnDisk(path), before);
                    EXPECT_TRUE(intact(path));
                    ASSERT_TRUE(ctx->save().ok()) << "room again: the pending changes are written";
                } else {
                    ASSERT_TRUE(saved.ok());
                }
                const std::string now = namesOnDisk(path);
                if (change.after) {
                    EXPECT_EQ(now, change.after);
                } else {
                    EXPECT_EQ(std::count(now.begin(), now.end(), ';'), 42) << now;
                }
                EXPECT_TRUE(intact(path));
                store->reset();
                if (!fired) {
                    EXPECT_GT(nth, 1) << "no save reached the disk through the file layer";
                    break;
                }
                ASSERT_LT(nth, 200) << "the walk never ended";
            }
        }
    }
}

} // namespace
} // namespace store
