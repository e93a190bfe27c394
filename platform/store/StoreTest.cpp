// The store as a whole: per-thread contexts, saves on other threads merged into the main context before
// they return, migration of an older file, unusable files moved aside, and crash consistency.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "platform/core/Clock.h"
#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "platform/store/Coordinator.h"
#include "platform/store/Store.h"
#include "platform/store/StoreTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace fs = std::filesystem;

namespace store {
namespace {

// Runs `work` on a new thread while the main loop turns; fails instead of hanging.
void runOnWorker(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
        core::RunLoop::main()->post([] {}); // wake the loop
    });
    bool finished = core::RunLoop::main()->runUntil([&] { return done.load(); }, std::chrono::seconds(20));
    if (!finished) {
        // Keep the loop turning while joining: a worker's save waits for the main thread to merge it, so
        // joining without it would turn a slow worker into a hang.
        core::RunLoop::main()->runUntil([&] { return done.load(); }, std::chrono::seconds(60));
    }
    worker.join();
    ASSERT_TRUE(finished) << "the worker did not finish";
}

std::shared_ptr<ManagedObject> fetchOne(Context& ctx, const std::string& entity, const Predicate& p) {
    FetchRequest r(entity);
    r.predicate = p;
    auto found = ctx.execute(r);
    if (!found.ok() || found.value().empty()) return nullptr;
    return found.value().back();
}

// One long-lived thread that runs the work handed to it, in order, as the app's serial work queue does.
class LongLivedWorker {
public:
    LongLivedWorker() : thread_([this] { loop(); }) {}
    ~LongLivedWorker() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    // Runs `work` there and waits for it (bounded: false when it did not finish in time).
    bool run(std::function<void()> work) {
        auto done = std::make_shared<std::atomic<bool>>(false);
        {
            std::lock_guard lock(mutex_);
            queue_.push_back([work = std::move(work), done] {
                work();
                *done = true;
            });
        }
        wake_.notify_all();
        return core::RunLoop::main()->runUntil([&] { return done->load(); }, std::chrono::seconds(20));
    }

private:
    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            auto work = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            work();
            lock.lock();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

size_t openFileCount() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

TEST(StoreTest, EachThreadHasItsOwnContext) {
    testing_support::TempDir dir;
    auto store = Store::create((dir / "t.sqlite").string(), testing::makeLibraryModel());
    EXPECT_EQ(store->context(), store->mainContext());
    std::shared_ptr<Context> first, firstAgain, second;
    runOnWorker([&] {
        first = store->context();
        firstAgain = store->context();
    });
    runOnWorker([&] { second = store->context(); });
    EXPECT_EQ(first, firstAgain);
    EXPECT_NE(first, second);
    EXPECT_NE(first, store->mainContext());
}

// Each relaunch replaces the store with a new one (here in a new folder); a worker thread that lives on
// across relaunches used each of them. The connections go with their store, however long the thread lives.
TEST(StoreTest, ReplacedStoresCloseTheirConnectionsOnALongLivedThread) {
    LongLivedWorker worker;
    auto relaunch = [&](const fs::path& folder) {
        auto store = Store::create((folder / "lib.sqlite").string(), testing::makeLibraryModel());
        auto main = store->mainContext();
        main->insertNewObject("Story")->setValue("storyID", 1);
        ASSERT_TRUE(main->save());
        bool fetched = false;
        ASSERT_TRUE(worker.run([&] { fetched = store->context()->count(FetchRequest("Story")).ok(); }));
        EXPECT_TRUE(fetched);
        EXPECT_EQ(store->threadContextCount(), 1u);
    };
    testing_support::TempDir dir;
    relaunch(dir / "warm-up"); // first-use allocations of SQLite and the worker
    const size_t before = openFileCount();
    for (int i = 0; i < 6; ++i)
        relaunch(dir / ("launch-" + std::to_string(i)));
    EXPECT_EQ(openFileCount(), before);
}

TEST(StoreTest, AResetOrAnEndedThreadReleasesThreadContexts) {
    testing_support::TempDir dir;
    auto store = Store::create((dir / "r.sqlite").string(), testing::makeLibraryModel());
    runOnWorker([&] { EXPECT_TRUE(store->context()->count(FetchRequest("Story")).ok()); });
    EXPECT_EQ(store->threadContextCount(), 0u); // the thread ended

    LongLivedWorker worker;
    std::shared_ptr<Context> first, second;
    ASSERT_TRUE(worker.run([&] { first = store->context(); }));
    EXPECT_EQ(store->threadContextCount(), 1u);
    store->reset();
    EXPECT_EQ(store->threadContextCount(), 0u);
    ASSERT_TRUE(worker.run([&] {
        second = store->context();
        EXPECT_TRUE(second->count(FetchRequest("Story")).ok());
    }));
    EXPECT_NE(first, second); // a fresh context on the reopened file
}

#ifndef NDEBUG
TEST(StoreDeathTest, AContextIsUsedOnlyOnItsThread) {
    testing_support::TempDir dir;
    auto store = Store::create((dir / "d.sqlite").string(), testing::makeLibraryModel());
    std::shared_ptr<Context> workers;
    runOnWorker([&] { workers = store->context(); });
    EXPECT_DEATH((void)workers->count(FetchRequest("Story")), "thread check failed");
    auto main = store->mainContext();
    EXPECT_DEATH({ std::thread([&] { main->insertNewObject("Story"); }).join(); }, "thread check failed");
}
#endif

TEST(StoreTest, WorkerSaveIsMergedIntoTheMainContextBeforeItReturns) {
    testing_support::TempDir dir;
    auto store = Store::create((dir / "m.sqlite").string(), testing::makeLibraryModel());
    auto main = store->mainContext();
    auto folder = main->insertNewObject("Folder");
    folder->setValue("name", "fav");
    auto keep = main->insertNewObject("Story");
    keep->setValue("storyID", 1);
    keep->setValue("name", "old");
    auto gone = main->insertNewObject("Story");
    gone->setValue("storyID", 2);
    folder->addObject("storys", gone);
    ASSERT_TRUE(main->save());
    EXPECT_EQ(folder->count("storys"), 1u); // loaded on the main side before the worker changes it

    std::atomic<int> merges{0};
    std::vector<ObjectID> mergedInserts;
    main->setDidMergeHandler([&](const ChangeSet& changes) {
        mergedInserts.insert(mergedInserts.end(), changes.inserted.begin(), changes.inserted.end());
        ++merges;
    });
    bool mergedBeforeReturn = false;
    bool savedOk = false;
    ObjectID added, bulkAdded;
    const ObjectID keepID = keep->objectID(), goneID = gone->objectID(), folderID = folder->objectID();
    runOnWorker([&] {
        auto ctx = store->context();
        auto k = ctx->existingObjectWithID(keepID).value();
        k->setValue("name", "new");
        ctx->deleteObject(ctx->existingObjectWithID(goneID).value());
        auto n = ctx->insertNewObject("Story");
        n->setValue("storyID", 3);
        ctx->existingObjectWithID(folderID).value()->addObject("storys", n);
        added = n->objectID();
        savedOk = ctx->save().ok();
        mergedBeforeReturn = merges.load() == 1;
        // Rows written in bulk reach a merge handler as inserted objects too.
        savedOk = savedOk && ctx->insertRows("Story", {"storyID"}, {int64_t(4)}).ok();
        if (auto row = fetchOne(*ctx, "Story", Key("storyID") == 4)) bulkAdded = row->objectID();
    });
    ASSERT_TRUE(savedOk);
    EXPECT_TRUE(mergedBeforeReturn);
    EXPECT_TRUE(bulkAdded.valid());
    EXPECT_EQ(mergedInserts, (std::vector<ObjectID>{added, bulkAdded})); // a merge handler hears of new rows
    // The main thread's objects show the worker's save without fetching again.
    EXPECT_EQ(keep->string("name"), "new");
    EXPECT_TRUE(gone->isMissing());
    auto listed = folder->objects("storys");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]->objectID(), added);
    EXPECT_EQ(fetchOne(*main, "Story", Key("storyID") == 3)->objectID(), added);
}

TEST(StoreTest, AWorkerSavingOnlyNewRowsDoesNotWaitForTheMainThread) {
    testing_support::TempDir dir;
    auto store = Store::create((dir / "i.sqlite").string(), testing::makeLibraryModel());
    auto main = store->mainContext();
    auto before = main->insertNewObject("Story");
    before->setValue("storyID", 1);
    ASSERT_TRUE(main->save());

    // The main loop does not turn while the worker saves: nothing there needs the new rows merged.
    std::promise<bool> saved;
    auto result = saved.get_future();
    std::thread worker([&] {
        auto ctx = store->context();
        for (int64_t id = 2; id <= 50; ++id)
            ctx->insertNewObject("Story")->setValue("storyID", id);
        const bool savedObjects = ctx->save().ok();
        const bool savedRows = ctx->insertRows("Story", {"storyID"}, {int64_t(51), int64_t(52)}).ok();
        saved.set_value(savedObjects && savedRows);
    });
    const bool returned = result.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!returned) core::RunLoop::main()->runUntil([&] { return false; }, std::chrono::seconds(20));
    worker.join();
    ASSERT_TRUE(returned) << "the worker's save waited for the main thread";
    EXPECT_TRUE(result.get());
    EXPECT_EQ(main->count(FetchRequest("Story")).value(), 52u);
    EXPECT_EQ(before->integer("storyID"), 1);
    EXPECT_EQ(fetchOne(*main, "Story", Key("storyID") == 52)->integer("storyID"), 52);
}

TEST(StoreTest, MainContextChangesWinOverAMergedSave) {
    testing_support::TempDir dir;
    auto store = Store::create((dir / "w.sqlite").string(), testing::makeLibraryModel());
    auto main = store->mainContext();
    auto s = main->insertNewObject("Story");
    s->setValue("storyID", 1);
    s->setValue("name", "a");
    ASSERT_TRUE(main->save());
    s->setValue("name", "mine"); // unsaved on the main thread
    const ObjectID id = s->objectID();
    runOnWorker([&] {
        auto ctx = store->context();
        auto t = ctx->existingObjectWithID(id).value();
        t->setValue("name", "theirs");
        t->setValue("storyID", 5);
        EXPECT_TRUE(ctx->save().ok());
    });
    EXPECT_EQ(s->string("name"), "mine");
    EXPECT_EQ(s->integer("storyID"), 5);
    ASSERT_TRUE(main->save());
    EXPECT_EQ(fetchOne(*main, "Story", Key("storyID") == 5)->string("name"), "mine");
}

// A context that keeps its objects across saves learns whether anyone else wrote since it last asked: the
// main context, another store on the same file (as another process would), a bulk insert; its own saves
// and other contexts' reads do not count.
TEST(StoreTest, AContextTellsWhetherAnotherConnectionCommittedSinceItLastAsked) {
    testing_support::TempDir dir;
    const std::string path = (dir / "v.sqlite").string();
    auto store = Store::create(path, testing::makeLibraryModel());
    auto main = store->mainContext();
    main->insertNewObject("Story")->setValue("storyID", 1);
    ASSERT_TRUE(main->save());
    LongLivedWorker worker;
    std::vector<bool> answers;
    auto ask = [&] {
        ASSERT_TRUE(worker.run([&] { answers.push_back(store->context()->changedElsewhere()); }));
    };
    ask(); // the first question: nothing to compare with
    ask();
    ASSERT_TRUE(worker.run([&] {
        auto ctx = store->context();
        fetchOne(*ctx, "Story", Key("storyID") == 1)->setValue("name", "worker");
        ASSERT_TRUE(ctx->save());
    }));
    ask(); // its own save
    ASSERT_TRUE(main->count(FetchRequest("Story")).ok());
    ask(); // a read elsewhere
    fetchOne(*main, "Story", Key("storyID") == 1)->setValue("name", "main");
    ASSERT_TRUE(main->save());
    ask();
    ask();
    ASSERT_TRUE(main->insertRows("Story", {"storyID"}, {int64_t(2)}));
    ask();
    {
        auto other = Store::create(path, testing::makeLibraryModel());
        auto ctx = other->mainContext();
        ctx->insertNewObject("Story")->setValue("storyID", 3);
        ASSERT_TRUE(ctx->save());
    }
    ask();
    EXPECT_EQ(answers, (std::vector<bool>{true, false, false, false, true, false, true, true}));
}

TEST(StoreTest, MigrationAddsEntitiesAttributesAndRelationships) {
    testing_support::TempDir dir;
    const std::string path = (dir / "old.sqlite").string();
    {
        auto v1 = std::make_shared<Model>("Lib");
        v1->entity("Story")
            .attribute("storyID", AttributeType::Integer64)
            .attribute("name", AttributeType::String);
        auto store = Store::create(path, v1);
        auto s = store->mainContext()->insertNewObject("Story");
        s->setValue("storyID", 42);
        s->setValue("name", "kept");
        ASSERT_TRUE(store->mainContext()->save());
        store->reset();
    }
    auto v2 = std::make_shared<Model>("Lib");
    v2->entity("Story")
        .attribute("storyID", AttributeType::Integer64)
        .attribute("name", AttributeType::String)
        .attribute("lrcVer", AttributeType::Integer32, 3)
        .attribute("lrcaddress", AttributeType::String)
        .toOne("note", "Note", "story");
    v2->entity("Note").attribute("text", AttributeType::String).toOne("story", "Story", "note");
    auto store = Store::create(path, v2);
    ASSERT_TRUE(store->open());
    auto ctx = store->mainContext();
    auto s = fetchOne(*ctx, "Story", Key("storyID") == 42);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->string("name"), "kept");
    EXPECT_EQ(s->integer("lrcVer"), 3); // the new attribute's default filled in
    EXPECT_TRUE(s->value("lrcaddress").isNull());
    auto note = ctx->insertNewObject("Note");
    note->setValue("text", "hello");
    s->setObject("note", note);
    s->setValue("lrcaddress", "x.lrc");
    ASSERT_TRUE(ctx->save());
    auto fresh = fetchOne(*ctx, "Story", Key("note") == note->objectID());
    EXPECT_EQ(fresh, s);
    // A second id from the migrated file does not collide with the row already there.
    EXPECT_GT(ctx->insertNewObject("Story")->objectID().key, s->objectID().key);
}

TEST(StoreTest, AnUnusableFileIsMovedAsideNotDeleted) {
    testing_support::TempDir dir;
    core::ManualClockScope clock(1.5e9); // 2017-07-14 02:40:00 UTC
    const std::string path = (dir / "CDLocalStorys_DB.sqlite").string();
    const std::string garbage(5000, 'x');
    std::ofstream(path) << garbage;

    auto store = Store::create(path, testing::makeLibraryModel());
    ASSERT_TRUE(store->open());
    auto ctx = store->mainContext();
    EXPECT_EQ(ctx->count(FetchRequest("Story")).value(), 0u);
    ctx->insertNewObject("Story")->setValue("storyID", 1);
    ASSERT_TRUE(ctx->save());

    const std::string aside = path + ".corrupt-20170714-024000";
    ASSERT_TRUE(fs::exists(aside));
    std::ifstream in(aside);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, garbage);
}

// The leaf pages of one table in tree order (their page numbers), read with SQLite's page statistics.
std::vector<int64_t> leafPages(const std::string& path, const std::string& table) {
    std::vector<int64_t> pages;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE name = ? AND pagetype = 'leaf' ORDER BY path",
                           -1, &st, nullptr);
        sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW)
            pages.push_back(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return pages;
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Two pages of the stories' table are overwritten with garbage: the last one (so the file is found damaged
// when it opens) and one in the middle. Everything else is salvaged into the new store, consistent.
TEST(StoreTest, ADamagedFileIsMovedAsideAndWhatStillReadsIsSalvaged) {
    testing_support::TempDir dir;
    core::ManualClockScope clock(1.5e9);
    const std::string path = (dir / "lib.sqlite").string();
    constexpr int kStories = 3000;
    {
        auto store = Store::create(path, testing::makeLibraryModel());
        auto ctx = store->mainContext();
        auto folder = ctx->insertNewObject("Folder");
        folder->setValue("name", "downloads");
        for (int i = 1; i <= kStories; ++i) {
            auto s = ctx->insertNewObject("Story");
            s->setValue("storyID", i);
            s->setValue("name", "story " + std::to_string(i) + std::string(60, '.'));
            folder->addObject("storys", s);
        }
        auto page = ctx->insertNewObject("Page");
        page->setObject("owner", ctx->insertNewObject("Owner"));
        ASSERT_TRUE(ctx->save());
        store->reset();
    }
    const auto leaves = leafPages(path, "ZStory");
    ASSERT_GT(leaves.size(), 10u);
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        const std::string garbage(4096, '\x5a');
        for (int64_t page : {leaves[leaves.size() / 2], leaves.back()}) {
            file.seekp((page - 1) * 4096);
            file.write(garbage.data(), std::streamsize(garbage.size()));
        }
    }
    const std::string damaged = fileBytes(path);

    auto store = Store::create(path, testing::makeLibraryModel());
    ASSERT_TRUE(store->open());
    const std::string aside = path + ".corrupt-20170714-024000";
    EXPECT_EQ(fileBytes(aside), damaged); // kept as it was

    auto ctx = store->mainContext();
    auto stories = ctx->execute(FetchRequest("Story")).value();
    // Two leaves of about 40 rows each are lost, nothing else.
    EXPECT_LT(stories.size(), size_t(kStories));
    EXPECT_GT(stories.size(), size_t(kStories - 200));
    std::set<int64_t> ids;
    for (const auto& s : stories) {
        ids.insert(s->integer("storyID"));
        EXPECT_EQ(s->string("name"), "story " + std::to_string(s->integer("storyID")) + std::string(60, '.'));
    }
    EXPECT_EQ(ids.size(), stories.size());
    EXPECT_TRUE(ids.count(1) && ids.count(kStories / 4) &&
                ids.count(kStories * 3 / 4)); // both sides of the middle
    // The folder holds exactly the stories that survived; the other tables came over whole.
    auto folder = fetchOne(*ctx, "Folder", Key("name") == "downloads");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->objects("storys").size(), stories.size());
    auto pages = ctx->execute(FetchRequest("Page")).value();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0]->object("owner"), nullptr);
    // New rows get keys above every salvaged one.
    auto added = ctx->insertNewObject("Story");
    added->setValue("storyID", kStories + 1);
    folder->addObject("storys", added);
    ASSERT_TRUE(ctx->save());
    EXPECT_EQ(ctx->count(FetchRequest("Story")).value(), stories.size() + 1);
}

// A new file is made without flushes while its schema goes in and stays so while it is only read; the
// first write, through any connection, makes it durable first: from then on the main file alone (its WAL
// lost) says WAL and holds the schema, and every connection handed out, the one that made the file
// included, flushes each commit. A file opened again is durable from the start.
TEST(StoreTest, ANewFileIsMadeDurableByItsFirstWriteAndEveryConnectionThenFlushesItsCommits) {
    testing_support::TempDir dir;
    const std::string path = (dir / "new.sqlite").string();
    auto tables = [](const std::string& file) {
        int64_t n = -1;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'", -1, &st,
                               nullptr);
            if (sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return n;
    };
    auto synchronous = [](Database& db) {
        auto st = db.prepare("PRAGMA synchronous");
        const int64_t level = st && st->step() == SQLITE_ROW ? st->columnInteger(0) : -1;
        if (st) st->reset();
        return level;
    };
    auto expectMainFileComplete = [&] {
        const std::string copy = (dir / "main-file-only.sqlite").string();
        fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
        const std::string header = fileBytes(copy).substr(0, 20);
        ASSERT_EQ(header.size(), 20u);
        EXPECT_EQ(header[18], 2) << "the header of the main file says WAL";
        EXPECT_EQ(header[19], 2);
        EXPECT_GT(tables(copy), 0) << "the schema is in the main file";
    };
    for (const char* round : {"new file", "opened again"}) {
        SCOPED_TRACE(round);
        const bool fresh = std::string(round) == "new file";
        auto coordinator = Coordinator::open(path, testing::makeLibraryModel());
        ASSERT_TRUE(coordinator);
        auto made = coordinator.value()->connect();  // the connection that opened the file
        auto other = coordinator.value()->connect(); // a connection of its own
        ASSERT_TRUE(made && other);
        EXPECT_EQ(coordinator.value()->durable(), !fresh);
        EXPECT_EQ(synchronous(*made.value()), fresh ? 0 : 2) << "no flush while the new file is set up";
        EXPECT_EQ(synchronous(*other.value()), 2);
        // The other connection writes first: it makes the file durable for both.
        ASSERT_TRUE(coordinator.value()->prepareToWrite(*other.value()));
        EXPECT_TRUE(coordinator.value()->durable());
        expectMainFileComplete();
        ASSERT_TRUE(coordinator.value()->prepareToWrite(*made.value()));
        EXPECT_EQ(synchronous(*made.value()), 2) << "the connection that made the file now flushes too";
    }
}

// Opening a new file and reading it cost no flush (as the first screen of a first launch reads its caches);
// the first save flushes, and when that flush fails the save fails rather than report rows that a power
// loss would take. A file that was only read is made durable as its store goes.
TEST(StoreTest, ANewStoreThatIsOnlyReadFlushesNothingUntilItsFirstSave) {
    testing_support::TempDir dir;
    const std::string path = (dir / "read.sqlite").string();
    {
        core::files::ScopedWriteFault noFlush({core::files::WriteCall::Sync, 1, EIO, true, "read.sqlite"});
        auto store = Store::create(path, testing::makeLibraryModel());
        auto ctx = store->context();
        auto found = ctx->execute(FetchRequest("Story"));
        ASSERT_TRUE(found);
        EXPECT_TRUE(found.value().empty());
        EXPECT_FALSE(core::files::writeFaultFired()) << "opening and reading a new file flushed it";
        auto story = ctx->insertNewObject("Story");
        story->setValue("storyID", int64_t{1});
        EXPECT_FALSE(ctx->save()) << "a save whose flush failed reported success";
        EXPECT_TRUE(core::files::writeFaultFired());
        store->reset();
    }
    {
        auto coordinator = Coordinator::open(path, testing::makeLibraryModel());
        ASSERT_TRUE(coordinator);
        EXPECT_TRUE(coordinator.value()->durable()) << "a file already on disk";
    }
    const std::string other = (dir / "only-read.sqlite").string();
    auto coordinator = Coordinator::open(other, testing::makeLibraryModel());
    ASSERT_TRUE(coordinator);
    auto db = coordinator.value()->connect();
    ASSERT_TRUE(db);
    EXPECT_FALSE(coordinator.value()->durable());
    core::files::ScopedWriteFault closing({core::files::WriteCall::Sync, 1, EIO, true, "only-read.sqlite"});
    db.value().reset();
    coordinator.value().reset();
    EXPECT_TRUE(core::files::writeFaultFired())
        << "a new file that was only read was not flushed as it closed";
}

// Saves inside a flush batch are written at once (another connection reads them) and flushed together as
// the batch ends, on a new file as on one already durable; a batch that wrote nothing flushes nothing, and
// a flush that fails is the batch's answer.
TEST(StoreTest, SavesInAFlushBatchAreFlushedTogetherAsItEnds) {
    testing_support::TempDir dir;
    for (const char* round : {"new file", "durable file"}) {
        SCOPED_TRACE(round);
        const std::string path = (dir / "batch.sqlite").string();
        if (std::string(round) == "durable file") {
            auto store = Store::create(path, testing::makeLibraryModel());
            auto ctx = store->context();
            ctx->insertNewObject("Story")->setValue("storyID", int64_t{100});
            ASSERT_TRUE(ctx->save());
            store->reset();
        }
        core::files::ScopedWriteFault noFlush({core::files::WriteCall::Sync, 1, EIO, true, "batch.sqlite"});
        auto store = Store::create(path, testing::makeLibraryModel());
        auto ctx = store->context();
        ctx->beginFlushBatch();
        ctx->beginFlushBatch(); // nested: the outer end flushes
        for (int64_t id = 1; id <= 3; ++id) {
            ctx->insertNewObject("Story")->setValue("storyID", id);
            ASSERT_TRUE(ctx->save()) << "save " << id << " flushed inside the batch";
        }
        EXPECT_TRUE(ctx->endFlushBatch());
        EXPECT_FALSE(core::files::writeFaultFired());
        auto reader = Database::open(path);
        ASSERT_TRUE(reader);
        auto count = reader.value()->prepare("SELECT count(*) FROM " + Coordinator::quote("ZStory"));
        if (count && count->step() == SQLITE_ROW) EXPECT_GE(count->columnInteger(0), 3);
        EXPECT_FALSE(ctx->endFlushBatch()) << "the flush failed, and the batch said so";
        EXPECT_TRUE(core::files::writeFaultFired());
        store->reset();
    }
    const std::string idle = (dir / "idle.sqlite").string();
    {
        auto store = Store::create(idle, testing::makeLibraryModel());
        ASSERT_TRUE(store->context()->execute(FetchRequest("Story")));
    }
    core::files::ScopedWriteFault noFlush({core::files::WriteCall::Sync, 1, EIO, true, "idle.sqlite"});
    auto store = Store::create(idle, testing::makeLibraryModel());
    auto ctx = store->context();
    ctx->beginFlushBatch();
    ASSERT_TRUE(ctx->execute(FetchRequest("Story")));
    EXPECT_TRUE(ctx->endFlushBatch());
    EXPECT_FALSE(core::files::writeFaultFired()) << "a batch that wrote nothing flushed";
}

// Inside a flush batch, whose commits go unflushed, no page is copied into the main file before the log has
// been flushed: once the log is past the automatic checkpoint's length, the next save checkpoints first,
// flushed, and fails when the flush does (with nothing copied). Without the fault the main file takes the
// pages inside the batch, and SQLite's automatic checkpoints run again after it.
TEST(StoreTest, AFlushBatchCheckpointsOnlyWhatItHasFlushed) {
    testing_support::TempDir dir;
    const std::string path = (dir / "log.sqlite").string();
    auto store = Store::create(path, testing::makeLibraryModel());
    auto ctx = store->context();
    ctx->insertNewObject("Story")->setValue("storyID", int64_t{0});
    ASSERT_TRUE(ctx->save()); // the file is made and durable
    ASSERT_TRUE(store->checkpoint());
    const auto mainFileSize = [&] { return fs::file_size(path); };
    // Saves of 400 rows of a page each: three take the log past the 1,000 pages of a checkpoint.
    const Bytes page(4000, 7);
    int64_t id = 1;
    const auto saveRows = [&] {
        for (int i = 0; i < 400; ++i) {
            auto story = ctx->insertNewObject("Story");
            story->setValue("storyID", id++);
            story->setValue("stamps", page);
        }
        return ctx->save();
    };
    const auto before = mainFileSize();
    {
        core::files::ScopedWriteFault noFlush({core::files::WriteCall::Sync, 1, EIO, true, "log.sqlite"});
        ctx->beginFlushBatch();
        for (int save = 0; save < 3; ++save)
            ASSERT_TRUE(saveRows()) << "save " << save;
        EXPECT_FALSE(core::files::writeFaultFired());
        EXPECT_FALSE(saveRows()) << "the fourth save checkpointed without flushing the log";
        EXPECT_TRUE(core::files::writeFaultFired());
        EXPECT_EQ(mainFileSize(), before) << "pages were copied into the main file unflushed";
        EXPECT_FALSE(ctx->endFlushBatch());
    }
    ctx->beginFlushBatch();
    ASSERT_TRUE(ctx->save()); // the fourth save's rows again
    for (int save = 0; save < 3; ++save)
        ASSERT_TRUE(saveRows());
    EXPECT_GE(mainFileSize(), before + 1200 * 4000) << "no checkpoint inside the batch";
    ASSERT_TRUE(ctx->endFlushBatch());
    const auto afterBatch = mainFileSize();
    for (int save = 0; save < 3; ++save)
        ASSERT_TRUE(saveRows());
    EXPECT_GE(mainFileSize(), afterBatch + 800 * 4000) << "no automatic checkpoint after the batch";
}

TEST(StoreTest, AFileThatCannotBeOpenedGivesErrorsNotCrashes) {
    testing_support::TempDir dir;
    const fs::path path = dir / "busy.sqlite";
    fs::create_directories(path / "inside"); // a folder where the file should be: not ours to move
    auto store = Store::create(path.string(), testing::makeLibraryModel());
    EXPECT_FALSE(store->open().ok());
    auto ctx = store->context();
    auto s = ctx->insertNewObject("Story");
    ASSERT_NE(s, nullptr);
    s->setValue("storyID", 1);
    EXPECT_FALSE(ctx->execute(FetchRequest("Story")).ok());
    EXPECT_FALSE(ctx->save().ok());
    EXPECT_TRUE(fs::is_directory(path / "inside"));
}

TEST(StoreTest, AnInvalidModelFailsToOpen) {
    testing_support::TempDir dir;
    auto badName = std::make_shared<Model>("Bad");
    badName->entity("Story").attribute("name; DROP TABLE x", AttributeType::String);
    auto badInverse = std::make_shared<Model>("Bad");
    badInverse->entity("A").toMany("bs", "B", "a");
    badInverse->entity("B").toOne("a", "A", "other");
    for (const auto& model : {badName, badInverse}) {
        auto store = Store::create((dir / "bad.sqlite").string(), model);
        EXPECT_FALSE(store->open().ok());
        EXPECT_FALSE(store->context()->execute(FetchRequest("Story")).ok());
    }
}

// A child process saves in a loop and reports each finished save; it is killed at a random moment. The
// reopened file must hold every reported save and no half of any save.
TEST(StoreTest, KilledWriterLeavesAConsistentFile) {
    testing_support::TempDir dir;
    const std::string path = (dir / "crash.sqlite").string();
    auto model = [] {
        auto m = std::make_shared<Model>("Crash");
        m->entity("Batch")
            .attribute("seq", AttributeType::Integer64)
            .toMany("items", "Item", "batch", DeleteRule::Cascade);
        m->entity("Item").attribute("seq", AttributeType::Integer64).toOne("batch", "Batch", "items");
        m->entity("Counter").attribute("total", AttributeType::Integer64);
        return m;
    };
    std::random_device device;
    const unsigned seed = device();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    int64_t confirmed = 0;
    for (int round = 0; round < 4; ++round) {
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const int64_t stopAfter = confirmed + 1 + int64_t(random() % 25);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            auto store = Store::create(path, model());
            auto ctx = store->mainContext();
            FetchRequest counters("Counter");
            auto found = ctx->execute(counters);
            if (!found.ok()) _exit(3);
            auto counter = found.value().empty() ? ctx->insertNewObject("Counter") : found.value()[0];
            for (int64_t seq = counter->integer("total") + 1; seq < confirmed + 100000; ++seq) {
                auto batch = ctx->insertNewObject("Batch");
                batch->setValue("seq", seq);
                for (int i = 0; i < 20; ++i) {
                    auto item = ctx->insertNewObject("Item");
                    item->setValue("seq", seq);
                    item->setObject("batch", batch);
                }
                counter->setValue("total", seq);
                if (!ctx->save().ok()) _exit(2);
                if (write(pipeFds[1], &seq, sizeof seq) != sizeof seq) _exit(4);
            }
            _exit(0);
        }
        close(pipeFds[1]);
        int64_t last = confirmed;
        while (last < stopAfter) {
            // Bounded: a writer that stops making progress fails the round instead of hanging the test.
            pollfd ready{pipeFds[0], POLLIN, 0};
            if (poll(&ready, 1, 60000) != 1) break;
            int64_t seq = 0;
            if (read(pipeFds[0], &seq, sizeof seq) != sizeof seq) break;
            last = seq;
        }
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(pipeFds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with status " << status;
        ASSERT_GE(last, stopAfter);

        auto store = Store::create(path, model());
        auto ctx = store->mainContext();
        auto counters = ctx->execute(FetchRequest("Counter")).value();
        ASSERT_EQ(counters.size(), 1u);
        const int64_t total = counters[0]->integer("total");
        EXPECT_GE(total, last); // every finished save is there (one more may have committed unreported)
        EXPECT_EQ(ctx->count(FetchRequest("Batch")).value(), size_t(total));
        EXPECT_EQ(ctx->count(FetchRequest("Item")).value(), size_t(total) * 20);
        FetchRequest newest("Batch");
        newest.predicate = Key("seq") == total;
        auto batches = ctx->execute(newest).value();
        ASSERT_EQ(batches.size(), 1u);
        EXPECT_EQ(batches[0]->count("items"), 20u);
        confirmed = total;
        store->reset();
    }
}

} // namespace
} // namespace store
