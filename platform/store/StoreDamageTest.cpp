// A damaged file is found when the store opens, not by a later fetch that only fails; what the opening
// found is told to the owner of the store; a checkpoint leaves the file holding every commit by itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sqlite3.h>

#include "platform/store/Context.h"
#include "platform/store/Store.h"
#include "platform/store/StoreTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace store {
namespace {

namespace fs = std::filesystem;

std::shared_ptr<Model> checkedModel() {
    auto model = testing::makeLibraryModel();
    model->setCheckedOnOpen(true);
    return model;
}

// A file of `count` stories (several pages of them), closed: everything moved from the log into the file.
void writeStories(const std::string& path, int count) {
    auto store = Store::create(path, testing::makeLibraryModel());
    auto context = store->mainContext();
    for (int i = 1; i <= count; ++i) {
        auto o = context->insertNewObject("Story");
        o->setValue("storyID", Value(int64_t(i)));
        o->setValue("name", Value("story" + std::to_string(i) + std::string(300, 'x')));
    }
    ASSERT_TRUE(context->save());
    store->reset();
}

size_t storyCount(Store& store) {
    auto rows = store.mainContext()->execute(FetchRequest("Story"));
    return rows.ok() ? rows.value().size() : 0;
}

void overwrite(const std::string& path, uint64_t offset, const std::string& bytes) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(offset));
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

TEST(StoreDamageTest, AFileWhosePagesDoNotAllReadIsSetAsideAndWhatReadsIsKept) {
    testing_support::TempDir dir;
    const std::string path = (dir / "Library.sqlite").string();
    writeStories(path, 200);
    const uint64_t size = fs::file_size(path);
    ASSERT_GT(size, 20u * 4096);
    // A page in the middle of the stories' table turns to noise: the schema and the table's last page
    // (all that opening and migrating read) are whole.
    overwrite(path, (size / 4096 / 2) * 4096, std::string(4096, '\x5a'));

    auto store = Store::create(path, checkedModel());
    ASSERT_TRUE(store->open());
    const OpenReport report = store->openReport();
    EXPECT_TRUE(report.damaged());
    EXPECT_FALSE(report.movedAside.empty());
    EXPECT_TRUE(fs::exists(report.movedAside));
    // Rows on the other pages are read back; the file in place passes the check.
    const size_t kept = storyCount(*store);
    EXPECT_GT(kept, 150u);
    EXPECT_LT(kept, 200u);
    EXPECT_EQ(report.salvage.rows, kept);
    store->reset();
}

// Flipped bits in a row's header make its values read shifted, one column's value in the next: a number
// then reads from a text column, which SQLite never stores. Such a row is left behind by the salvage (the
// owner rebuilds it from its own files), not kept with its values in the wrong columns.
TEST(StoreDamageTest, ARowReadingANumberFromATextColumnIsLeftBehind) {
    testing_support::TempDir dir;
    const std::string path = (dir / "Library.sqlite").string();
    writeStories(path, 200);
    {
        // Row 150's name becomes the number 3.25 (declared without a type for the write, as a damaged
        // row's header makes it read), and the table is declared as it was again.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        const char* sql = "PRAGMA writable_schema = ON;"
                          "UPDATE sqlite_master SET sql = replace(sql, '\"name\" TEXT', '\"name\" BLOB') "
                          "WHERE name = 'ZStory';";
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        sql = "UPDATE ZStory SET name = 3.25 WHERE Z_PK = 150;"
              "PRAGMA writable_schema = ON;"
              "UPDATE sqlite_master SET sql = replace(sql, '\"name\" BLOB', '\"name\" TEXT') "
              "WHERE name = 'ZStory';";
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // A page in the middle turns to noise as well, so that the file is set aside and salvaged.
    const uint64_t size = fs::file_size(path);
    overwrite(path, (size / 4096 / 2) * 4096, std::string(4096, '\x5a'));

    auto store = Store::create(path, checkedModel());
    ASSERT_TRUE(store->open());
    const OpenReport report = store->openReport();
    ASSERT_TRUE(report.damaged());
    auto rows = store->mainContext()->execute(FetchRequest("Story"));
    ASSERT_TRUE(rows.ok());
    bool sawNeighbour = false, sawDamaged = false;
    for (const auto& o : rows.value()) {
        const auto id = o->value("storyID").toInteger();
        sawNeighbour = sawNeighbour || id == 151;
        sawDamaged = sawDamaged || id == 150;
        if (id == 151) EXPECT_EQ(o->value("name").toString().substr(0, 8), "story151");
    }
    EXPECT_TRUE(sawNeighbour) << rows.value().size() << " rows";
    EXPECT_FALSE(sawDamaged) << "the row whose name read as a number was copied";
    EXPECT_EQ(report.salvage.rows, rows.value().size());
    store->reset();
}

TEST(StoreDamageTest, OpeningTellsWhetherAStoreWasLost) {
    struct Case {
        const char* name;
        void (*prepare)(const std::string& path);
        bool damaged;
    };
    const Case cases[] = {
        {"no file (a first launch)", [](const std::string&) {}, false},
        {"an empty file where a store was", [](const std::string& path) { std::ofstream(path).flush(); },
         true},
        {"a file cut to its header",
         [](const std::string& path) {
             writeStories(path, 50);
             fs::resize_file(path, 100);
         },
         true},
        {"a file cut inside its last page (its last rows would read empty)",
         [](const std::string& path) {
             writeStories(path, 50);
             fs::resize_file(path, fs::file_size(path) - 144);
         },
         true},
        {"a header naming another text encoding (every text would read as noise)",
         [](const std::string& path) {
             writeStories(path, 50);
             overwrite(path, 56, std::string("\0\0\0\x02", 4));
         },
         true},
        {"a whole file", [](const std::string& path) { writeStories(path, 50); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        const std::string path = (dir / "Library.sqlite").string();
        c.prepare(path);
        auto store = Store::create(path, checkedModel());
        ASSERT_TRUE(store->open());
        EXPECT_EQ(store->openReport().damaged(), c.damaged);
        store->reset();
    }
}

TEST(StoreDamageTest, ACheckpointLeavesEveryCommitInTheFileAlone) {
    testing_support::TempDir dir;
    const std::string path = (dir / "Library.sqlite").string();
    auto store = Store::create(path, testing::makeLibraryModel());
    auto context = store->mainContext();
    for (int i = 1; i <= 30; ++i)
        context->insertNewObject("Story")->setValue("storyID", Value(int64_t(i)));
    ASSERT_TRUE(context->save());
    ASSERT_GT(fs::file_size(path + "-wal"), 0u); // the commits are in the log, the connection still open
    ASSERT_TRUE(store->checkpoint());
    EXPECT_EQ(fs::file_size(path + "-wal"), 0u);
    // The log lost now (as a copy of the folder without it would be) loses nothing.
    testing_support::TempDir copy;
    fs::copy_file(path, copy / "Library.sqlite");
    auto reopened = Store::create((copy / "Library.sqlite").string(), testing::makeLibraryModel());
    EXPECT_EQ(storyCount(*reopened), 30u);
    reopened->reset();
    store->reset();
}

} // namespace
} // namespace store
