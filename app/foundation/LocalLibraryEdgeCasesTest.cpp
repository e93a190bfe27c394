// The library's corner cases over a real store in a fresh app home: additions to a folder that is gone,
// the lookups' answers for unknown stories, missing per-folder information and twin list names, and the
// store's contexts as threads see them.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/foundation/CDFolder.h"
#include "app/foundation/CDHomeData.h"
#include "app/foundation/CDStory.h"
#include "app/foundation/LocalLibraryTestSupport.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWLocalStoryHelper.h"
#include "app/foundation/MWStoreTestSupport.h"
#include "app/foundation/MWUserDefaults.h"
#include "platform/core/AppFolders.h"
#include "platform/core/RunLoop.h"

namespace local_library_edge_cases {

using Handler = MWLocalStoryHandler;

std::shared_ptr<MWAStory> story(int64_t id) {
    auto s = std::make_shared<MWAStory>();
    s->setStoryID(id);
    s->setName("story " + std::to_string(id));
    s->setIsVideo(false);
    s->setAlbumid(100 + id);
    s->setCategoryName("album " + std::to_string(id));
    return s;
}

using local_library_test::ids;
using local_library_test::storedCount;

using LocalLibraryEdgeCasesTest = local_library_test::LocalLibraryTest;

// A list deleted while a menu still offers it: every way of adding to it adds nothing, answers so, and
// leaves no record of a story that no folder holds.
TEST_F(LocalLibraryEdgeCasesTest, AnAdditionToAFolderThatIsGoneStoresNoRecord) {
    onWorkQueue([] { Handler::addNewFolderByName("清单"); });
    auto gone = Handler::FolderByName("清单"); // as the screen holds it, on the main thread
    ASSERT_NE(gone, nullptr);
    onWorkQueue([] { Handler::removeFolder(Handler::FolderByName("清单")); });
    ASSERT_EQ(Handler::FolderByName("清单"), nullptr);

    struct Case {
        const char* what;
        std::function<bool()> add;
    };
    const std::vector<Case> cases = {
        {"one story", [gone] { return Handler::addStory(story(1), gone); }},
        {"a batch",
         [gone] {
             return Handler::addStorys({story(2), story(3)}, gone);
         }},
        {"no folder at all", [] { return Handler::addStory(story(4), nullptr); }},
    };
    for (const auto& c : cases) {
        bool added = true;
        onWorkQueue([&] { added = c.add(); });
        EXPECT_FALSE(added) << c.what;
        EXPECT_EQ(storedCount(), 0u) << c.what << ": a record in no folder was stored";
    }

    // With the built-in folders missing (a library rebuilt empty, before the launch made them again).
    onWorkQueue([] {
        for (const auto& folder : Handler::innerTypeList())
            folder->deleteSelf();
        (void)CDFolder::saveCurrentContext();
    });
    bool added = true;
    onWorkQueue([&] {
        added = Handler::addStoryToHistory(story(5));
        added = Handler::addStoryToMyLove(story(6)) || added;
        added = Handler::moveStorysFromDownloadToLocal({story(7)}) || added;
    });
    EXPECT_FALSE(added);
    EXPECT_EQ(storedCount(), 0u);
}

TEST_F(LocalLibraryEdgeCasesTest, LookupsOfUnknownStoriesMissingInformationAndTwinListNames) {
    // An unknown id: a new record, in no folder, that nothing saved.
    bool newAndUnsaved = false;
    onWorkQueue([&] {
        auto made = MWLocalStoryHelper::getStoryFromDB(*story(50));
        newAndUnsaved = made && made->isInserted() && made->count("folders") == 0 &&
                        MWLocalStoryHelper::getStoryFromDBWithStoryID(50) == made;
        CDStory::contextForCurrentThread()->reset(); // leave nothing pending for the next save here
    });
    EXPECT_TRUE(newAndUnsaved);
    EXPECT_EQ(MWLocalStoryHelper::getStoryFromDBWithStoryID(50), nullptr);

    // A story whose per-folder information is missing lists with stamp 0, after the others.
    onWorkQueue([] {
        auto list = Handler::addNewFolderByName("睡前");
        Handler::addStory(story(1), list);
    });
    clock_.advance(5);
    onWorkQueue([] {
        Handler::addStory(story(2), Handler::FolderByName("睡前"));
        auto stored = MWLocalStoryHelper::getStoryFromDBWithStoryID(2);
        stored->setValue("foldersTimeStamp", store::Value());
        (void)CDStory::saveCurrentContext();
    });
    auto listed = Handler::readStorysInFolder(Handler::FolderByName("睡前"));
    EXPECT_EQ(ids(listed), (std::vector<int64_t>{1, 2}));
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1]->stamp(), 0);

    // A folder renamed by hand keeps its key until the key is computed again.
    auto list = Handler::FolderByName("睡前");
    EXPECT_EQ(list->keyName(), "3_7_睡前");
    list->setName(std::string("晚安"));
    EXPECT_EQ(list->keyName(), "3_7_睡前");
    list->refreshKeyName();
    EXPECT_EQ(list->keyName(), "3_7_晚安");
    list->setName(std::string("睡前")); // nothing of this reaches the file

    // Two lists of one name (written by an older version): the first one fetched answers.
    store::ObjectID first;
    onWorkQueue([&] {
        for (int i = 0; i < 2; ++i) {
            auto twin = CDFolder::createNewObject();
            twin->setName(std::string("同名"));
            twin->setFolderType(CDFolder::kTypeUserList);
            twin->setInnerType(CDFolder::kInnerUserList);
            if (i == 0) {
                (void)CDFolder::saveCurrentContext();
                first = MWLocalStoryHelper::getFolderByName("同名")->objectID();
            }
        }
        (void)CDFolder::saveCurrentContext();
    });
    ASSERT_TRUE(first.valid());
    EXPECT_EQ(MWLocalStoryHelper::getFolderByName("同名")->objectID(), first);
    EXPECT_TRUE(MWLocalStoryHelper::hasFolder("同名"));
}

// Each thread works in a context of its own; a save off the main thread returns once the main context has
// merged it, and resets the saving context even when there was nothing to save.
TEST_F(LocalLibraryEdgeCasesTest, ThreadsHaveTheirOwnContextsAndTheirSavesReachTheMainContext) {
    auto store = GWStore::storeForName("MWHomeAndCategoryDB");
    ASSERT_NE(store, nullptr);
    std::atomic<int> finished{0};
    std::atomic<bool> sawOwnContext[2] = {false, false};
    std::atomic<bool> sawOwnRowAfterSave[2] = {false, false};
    std::shared_ptr<store::Context> contexts[2];
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            auto context = store->managedObjectContext();
            contexts[t] = context;
            sawOwnContext[t] = context && context == store->managedObjectContext();
            auto entry = CDHomeData::createNewObject();
            entry->setHomeID(10 + t);
            (void)CDHomeData::saveCurrentContext();
            // The save has returned: the main context has merged it (checked on main below).
            sawOwnRowAfterSave[t] = entry->managedObjectContext() == nullptr; // reset after the save
            ++finished;
        });
    }
    // The savers wait for the main loop's merges.
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return finished == 2; }, std::chrono::seconds(20)));
    for (auto& t : threads)
        t.join();
    EXPECT_TRUE(sawOwnContext[0] && sawOwnContext[1]);
    EXPECT_NE(contexts[0], contexts[1]);
    EXPECT_NE(contexts[0], store->managedObjectContext());
    EXPECT_TRUE(sawOwnRowAfterSave[0] && sawOwnRowAfterSave[1]);
    EXPECT_EQ(CDHomeData::findAllWithError().value().size(), 2u);

    // Nothing to save: off the main thread the context is reset all the same.
    bool detached = false;
    std::shared_ptr<store::Context> first, second;
    onWorkQueue([&] {
        auto held = CDHomeData::findAllWithError().value();
        if (held.empty()) return;
        first = CDHomeData::contextForCurrentThread();
        EXPECT_FALSE(first->hasChanges());
        EXPECT_TRUE(GWStore::saveContext(first));
        detached = held.front()->managedObjectContext() == nullptr;
    });
    onWorkQueue([&] { second = CDHomeData::contextForCurrentThread(); });
    EXPECT_TRUE(detached);
    EXPECT_EQ(first, second) << "the queue's blocks share one long-lived context per store";
}

TEST_F(LocalLibraryEdgeCasesTest, AnUnreadableCacheStoreIsReplacedByAnEmptyOne) {
    const std::string path = core::AppFolders::documents() + "/MWHomeAndCategoryDB_DB.sqlite";
    GWStore::resetRegistry();
    std::ofstream(path) << "not a database at all, not even close";
    GWStore::init();
    auto found = CDHomeData::findAllWithError();
    ASSERT_TRUE(found.ok());
    EXPECT_TRUE(found.value().empty());
    auto entry = CDHomeData::createNewObject();
    entry->setHomeID(3);
    ASSERT_TRUE(CDHomeData::saveCurrentContext());
    GWStore::storeForName("MWHomeAndCategoryDB")->resetPersistentStore();
    EXPECT_EQ(CDHomeData::findAllWithError().value().size(), 1u);
}

} // namespace local_library_edge_cases
