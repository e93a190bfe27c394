// The store as a whole: per-thread contexts, saves on other threads merged into the main context before
// they return, migration of an older file, unusable files moved aside, and crash consistency.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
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
    main->setDidMergeHandler([&](const ChangeSet&) { ++merges; });
    bool mergedBeforeReturn = false;
    bool savedOk = false;
    ObjectID added;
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
    });
    ASSERT_TRUE(savedOk);
    EXPECT_TRUE(mergedBeforeReturn);
    // The main thread's objects show the worker's save without fetching again.
    EXPECT_EQ(keep->string("name"), "new");
    EXPECT_TRUE(gone->isMissing());
    auto listed = folder->objects("storys");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]->objectID(), added);
    EXPECT_EQ(fetchOne(*main, "Story", Key("storyID") == 3)->objectID(), added);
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
