// The store registry and the entity operations over real database files in a fresh app home.
#include "app/foundation/GWStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "app/foundation/MWFoundationTestSupport.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWStoreTestSupport.h"
#include "app/foundation/NSManagedObject+ActiveRecord.h"
#include "platform/core/RunLoop.h"

namespace fs = std::filesystem;

namespace {

// A small entity of the test's own, so that the class operations can be tried without the app's
// models. SetUp attaches this class to the entity, which is what lets the casts from ManagedObject
// below succeed.
class GWTestNote : public ActiveRecord<GWTestNote> {
public:
    static constexpr const char* kEntityName = "GWTestNote";
    std::string text() { return string("text"); }
};

class GWStoreTest : public MWFoundationTestHome {
protected:
    // The registry is static and outlives each case, and a known name keeps its first store, so it
    // is emptied before init() registers anything. The test model can follow init() because a
    // store builds its model only on first use.
    void SetUp() override {
        GWStore::resetRegistry();
        GWStore::init();
        GWStore::registerModel("GWTestModel", [](store::Model& m) {
            m.entity("GWTestNote")
                .attribute("text", store::AttributeType::String)
                .attribute("rank", store::AttributeType::Integer32)
                .objectClass<GWTestNote>();
        });
        // Without this binding GWTestNote would resolve to sharedStore(), whose model does not
        // declare the entity.
        GWStore::bindObjectClass("GWTestNote", GWStore::registerStoreWithName("GWTestModel", "GWTestModel"));
    }
    void TearDown() override {
        // The queue goes before the stores, since its blocks work in their contexts.
        MWSingleOperationQueue::destoryQueue();
        GWStore::resetRegistry();
    }

    // The note is left unsaved in the calling thread's context; the caller decides when to save.
    static std::shared_ptr<GWTestNote> note(const std::string& text, int rank) {
        auto n = GWTestNote::createNewObject();
        n->setValue("text", text);
        n->setValue("rank", rank);
        return n;
    }

    // Runs a block on the serial work queue and pumps the main loop until its completion has run.
    static void onWorkQueue(std::function<void()> block) {
        // The main loop has to run meanwhile: a save on the queue returns only after the main
        // context has merged it, so a blocked main thread would hang both. ASSERT_TRUE leaves only
        // this helper, not the test that called it.
        ASSERT_TRUE(runOnWorkQueueAndWait(std::move(block)));
    }
};

TEST_F(GWStoreTest, RegistrationResolvesEveryClassToItsStore) {
    auto zire = GWStore::storeForName("ZireModel");
    ASSERT_NE(zire, nullptr);
    for (const char* cls : {"CDMSuit", "CDMEvent", "CDMObject", "CDMItem"})
        EXPECT_EQ(GWStore::storeForObject(cls), zire);
    EXPECT_EQ(GWStore::registerStoreWithName("ZireModel", "Other"), zire); // the first store stays
    EXPECT_EQ(zire->modelFileName(), "ZireModel");

    auto local = GWStore::storeForObject("CDStory");
    EXPECT_EQ(GWStore::storeForObject("CDFolder"), local);
    EXPECT_EQ(GWStore::storeForObject("CDRecord"), local);

    auto statistics = GWStore::storeForObject("MWStatisticsRecord");
    EXPECT_EQ(statistics, GWStore::storeForName("statistics"));
    EXPECT_EQ(statistics->modelFileName(), "MWStatistics");
    // The fallback is a different object from the "statistics" store, yet both use the model
    // MWStatistics and therefore the same database path.
    auto fallback = GWStore::storeForObject("NotBound");
    EXPECT_EQ(fallback, GWStore::sharedStore());
    EXPECT_NE(fallback, statistics);
    EXPECT_EQ(fallback->databasePath(), statistics->databasePath());
    EXPECT_EQ(GWStore::storeForName("nosuch"), nullptr);
    GWStore::destory();
    // `fallback` still holds the old store alive, so the new one cannot land on the same address
    // and the comparison is reliable.
    EXPECT_NE(GWStore::sharedStore(), fallback);
}

TEST_F(GWStoreTest, EveryStoreOpensItsOwnFileInDocuments) {
    // These are registered names, not model files: "statistics" opens MWStatistics_DB.sqlite, so
    // the path below is built from modelFileName().
    const char* stores[] = {"ZireModel",        "VideRadurCacheModel", "MWBannerModel",
                            "MWStatModel",      "MWHomeAndCategoryDB", "MWZiruDaziModel",
                            "MWPhotoWallModel", "CDLocalStorys",       "statistics"};
    for (const char* name : stores) {
        auto s = GWStore::storeForName(name);
        ASSERT_NE(s, nullptr) << name;
        ASSERT_NE(s->managedObjectContext(), nullptr);
        // A non-null context is not enough, as a store that failed to open still hands out
        // contexts that work in memory.
        EXPECT_TRUE(s->managedObjectContext()->hasDatabase()) << name;
        EXPECT_TRUE(fs::exists(core::AppFolders::documents() + "/" + s->modelFileName() + "_DB.sqlite"))
            << name;
    }
    auto local = GWStore::storeForName("CDLocalStorys");
    for (const char* entity : {"CDStory", "CDFolder", "CDRecord"})
        EXPECT_TRUE(local->executeFetchRequest(store::FetchRequest(entity)).ok()) << entity;
    auto home = GWStore::storeForName("MWHomeAndCategoryDB");
    for (const char* entity : {"CDHomeData", "CDCategoryData", "CDAgeData"})
        EXPECT_TRUE(home->executeFetchRequest(store::FetchRequest(entity)).ok()) << entity;
}

TEST_F(GWStoreTest, InitTwiceRegistersOnceAndTheStoreStillOpens) {
    auto local = GWStore::storeForName("CDLocalStorys");
    GWStore::init(); // the start-up engine and tests may both call it
    EXPECT_EQ(GWStore::storeForName("CDLocalStorys"), local);
    ASSERT_NE(local->managedObjectContext(), nullptr);
    EXPECT_TRUE(local->managedObjectContext()->hasDatabase());
    for (const char* entity : {"CDStory", "CDFolder", "CDRecord"})
        EXPECT_TRUE(local->executeFetchRequest(store::FetchRequest(entity)).ok()) << entity;
}

TEST_F(GWStoreTest, ClassOperationsWorkInTheCallingThreadsContext) {
    // Inserted as 3, 1, 2, so neither insertion order nor its reverse could pass for the sorted
    // result.
    for (int rank : {3, 1, 2})
        note("n" + std::to_string(rank), rank);
    ASSERT_TRUE(GWTestNote::saveCurrentContext());

    auto sorted = GWTestNote::findAllSortByKey("rank", false).value();
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0]->text(), "n3");
    EXPECT_EQ(sorted[2]->text(), "n1");
    EXPECT_EQ(GWTestNote::findAllOnLimit(2).value().size(), 2u);
    EXPECT_EQ(GWTestNote::findAllWithError().value().size(), 3u);

    // Removes ranks 3 and 2. sorted[2] is n1, the one note the predicate spares, so the save can
    // still go through it.
    EXPECT_TRUE(GWTestNote::deleteAllMatchingPredicate(store::Key("rank") >= 2));
    ASSERT_TRUE(sorted[2]->save());
    auto left = GWTestNote::findAllWithError().value();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0], sorted[2]); // one object per row in the main context

    GWTestNote::deleteAllObjects();
    ASSERT_TRUE(GWTestNote::saveCurrentContext());
    EXPECT_TRUE(GWTestNote::findAllWithError().value().empty());
    EXPECT_TRUE(fs::exists(core::AppFolders::documents() + "/GWTestModel_DB.sqlite"));
}

TEST_F(GWStoreTest, WorkQueueSavesReachTheMainContextAndResetTheirOwn) {
    auto held = note("main", 1);
    ASSERT_TRUE(held->save());
    // The note is saved first so that the queue's context can find its row, and only the id
    // crosses to the other thread.
    const store::ObjectID heldID = held->objectID();

    bool detachedAfterSave = false;
    bool refetched = false;
    // Each early return leaves the flags false, so a step that fails inside the block shows up in
    // the checks after it.
    onWorkQueue([&] {
        auto found = GWTestNote::contextForCurrentThread()->existingObjectWithID(heldID);
        if (!found) return;
        auto mine = std::dynamic_pointer_cast<GWTestNote>(found.value());
        if (!mine) return;
        mine->setValue("rank", 5);
        note("from the queue", 9);
        if (!GWTestNote::saveCurrentContext()) return;
        // Off the main thread a save resets the context: objects from before must be fetched again.
        detachedAfterSave = mine->managedObjectContext() == nullptr;
        // `mine` is detached but still knows its id, which is enough to fetch a new object for the
        // same row.
        auto again = std::dynamic_pointer_cast<GWTestNote>(mine->objectInCurrentThreadContext());
        refetched = again && again != mine && again->integer("rank") == 5;
    });
    EXPECT_TRUE(detachedAfterSave);
    EXPECT_TRUE(refetched);
    // `held` was created with rank 1 and is not fetched again here, so the 5 can only have come
    // through the merge.
    EXPECT_EQ(held->integer("rank"), 5); // merged into the object the main thread holds
    EXPECT_EQ(GWTestNote::findAllWithError().value().size(), 2u);

    // deleteSelf off the main thread deletes by id in the queue's context.
    onWorkQueue([&] {
        auto mine = GWTestNote::contextForCurrentThread()->existingObjectWithID(heldID);
        if (!mine) return;
        std::dynamic_pointer_cast<GWTestNote>(mine.value())->deleteSelf();
        (void)GWTestNote::saveCurrentContext();
    });
    EXPECT_TRUE(held->isMissing());
    EXPECT_EQ(held->objectInCurrentThreadContext(), nullptr);
    // Two notes less the deleted one leaves "from the queue".
    EXPECT_EQ(GWTestNote::findAllWithError().value().size(), 1u);
}

TEST_F(GWStoreTest, AnUnreadableLibraryIsMovedAsideAndReplaced) {
    const std::string path = core::AppFolders::documents() + "/CDLocalStorys_DB.sqlite";
    GWStore::resetRegistry();
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // any store opens it.
    std::ofstream(path) << "not a database";
    GWStore::init();
    auto local = GWStore::storeForObject("CDStory");
    auto story = local->insertNewObjectForEntityForName("CDStory");
    story->setValue("storyID", 12);
    ASSERT_TRUE(local->saveContext());
    bool movedAside = false;
    // rfind with position 0 tests for a prefix; whatever follows "corrupt-" is left open.
    for (const auto& entry : fs::directory_iterator(core::AppFolders::documents()))
        if (entry.path().filename().string().rfind("CDLocalStorys_DB.sqlite.corrupt-", 0) == 0)
            movedAside = true;
    EXPECT_TRUE(movedAside);
    // Dropping the context and the store makes the fetch reopen the replacement file, so finding
    // the one story proves it was written to disk and not just held in memory.
    local->resetPersistentStore();
    EXPECT_EQ(local->executeFetchRequest(store::FetchRequest("CDStory")).value().size(), 1u);
}

} // namespace
