// The local library: changes made from the serial work queue, read back on the main thread, over a real
// store in a fresh app home.
#include "app/foundation/MWLocalStoryHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/foundation/CDFolder.h"
#include "app/foundation/CDStory.h"
#include "app/foundation/LocalLibraryTestSupport.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHelper.h"
#include "app/foundation/MWStatSink.h"
#include "app/foundation/MWStoreTestSupport.h"
#include "app/foundation/MWUserDefaults.h"
#include "platform/core/NotificationCenter.h"

namespace {

using Handler = MWLocalStoryHandler;

std::shared_ptr<MWAStory> story(int64_t id, bool video = false) {
    auto s = std::make_shared<MWAStory>();
    s->setStoryID(id);
    s->setName("story " + std::to_string(id));
    s->setIsVideo(video);
    s->setAlbumid(100 + id);
    s->setCategoryName("album " + std::to_string(id));
    s->setOrderby(id);
    s->setHstory("old/h" + std::to_string(id));
    return s;
}

using local_library_test::ids;
using local_library_test::storedCount;

class MWLocalStoryHandlerTest : public local_library_test::LocalLibraryTest {
protected:
    // Records the notifications of one name, with the story ids they carry.
    struct Recorder {
        explicit Recorder(const std::string& name)
            : token(core::NotificationCenter::defaultCenter().addObserver(name, [this](const auto& n) {
                  ++count;
                  if (auto s = n.template userObjectAs<std::shared_ptr<MWAStory>>())
                      storyIDs.push_back((*s)->storyID());
              })) {}
        int count = 0;
        std::vector<int64_t> storyIDs;
        core::ObserverToken token;
    };
};

TEST_F(MWLocalStoryHandlerTest, BuiltInFoldersExistOnceInTheirListOrder) {
    onWorkQueue([] { Handler::createMyLoveFolder(); }); // a second launch makes nothing new
    std::vector<int64_t> inner;
    for (const auto& f : Handler::innerTypeList())
        inner.push_back(f->innerType().value_or(0));
    EXPECT_EQ(inner, (std::vector<int64_t>{1, 2, 8, 3, 4, 9}));
    EXPECT_EQ(MWLocalStoryHelper::getMyLoveFolder()->name(), std::optional<std::string>("我喜欢的故事"));
    EXPECT_EQ(MWLocalStoryHelper::getMyLoveFolder()->keyName(), "1_4_我喜欢的故事");
    // The main thread keeps the folder it found.
    EXPECT_EQ(MWLocalStoryHelper::getMyLoveFolder(), MWLocalStoryHelper::getMyLoveFolder());

    // The downloaded-audio folder takes its current name back.
    onWorkQueue([] {
        MWLocalStoryHelper::getLocalFolder()->setName(std::string("本地故事"));
        (void)CDFolder::saveCurrentContext();
        Handler::createLocalFolder();
    });
    EXPECT_EQ(MWLocalStoryHelper::fetchBuiltInFolder(CDFolder::kInnerLocal)->name(),
              std::optional<std::string>("本地音频"));
    EXPECT_EQ(Handler::innerTypeList().size(), 6u);
}

TEST_F(MWLocalStoryHandlerTest, HistoryKeepsTheTwentyNewestAndReplayMovesToTheTop) {
    onWorkQueue([] { Handler::addStoryToMyLove(story(1)); });
    for (int64_t id = 1; id <= 21; ++id) {
        onWorkQueue([id] { Handler::addStoryToHistory(story(id)); });
        clock_.advance(1);
    }
    auto history = Handler::readStorysFromHistory();
    ASSERT_EQ(history.size(), 20u);
    EXPECT_EQ(history.front()->storyID(), 21);
    EXPECT_EQ(history.back()->storyID(), 2); // story 1, played longest ago, went
    EXPECT_FALSE(Handler::hasStoryInHistory(1));
    EXPECT_TRUE(Handler::hasStoryInMylove(1)); // still kept by the favourites
    EXPECT_EQ(storedCount(), 21u);

    onWorkQueue([] { Handler::addStoryToHistory(story(5)); }); // a replay: no drop
    history = Handler::readStorysFromHistory();
    ASSERT_EQ(history.size(), 20u);
    EXPECT_EQ(history.front()->storyID(), 5);
    EXPECT_EQ(history.back()->storyID(), 2);

    clock_.advance(1);
    onWorkQueue([] { Handler::addStoryToHistory(story(22)); });
    history = Handler::readStorysFromHistory();
    ASSERT_EQ(history.size(), 20u);
    EXPECT_EQ(history.back()->storyID(), 3);
    EXPECT_EQ(storedCount(), 21u); // story 2 was in no other folder: deleted
    EXPECT_EQ(MWLocalStoryHelper::getStoryFromDBWithStoryID(2), nullptr);
}

TEST_F(MWLocalStoryHandlerTest, BatchAdditionHeadsTheFolderInTheGivenOrderAndNotifiesPerStory) {
    Recorder started(Handler::kStartDownloadingNotification);
    onWorkQueue([] {
        auto earlier = story(7);
        earlier->setDownloadStamp(1234);
        earlier->setPlayCounts(3);
        Handler::addStoryToDownload(earlier);
    });
    clock_.advance(0.5);
    const int64_t base = core::millisSince2001(clock_.now());
    onWorkQueue([] { Handler::addStorysToDownload({story(1), story(2), story(3)}); });

    EXPECT_EQ(started.count, 3);
    EXPECT_EQ(started.storyIDs, (std::vector<int64_t>{1, 2, 3}));
    auto downloads = Handler::readStorysFromDownload();
    EXPECT_EQ(ids(downloads), (std::vector<int64_t>{1, 2, 3, 7}));
    EXPECT_EQ(downloads[0]->stamp(), base + 3);
    EXPECT_EQ(downloads[1]->stamp(), base + 2);
    EXPECT_EQ(downloads[2]->stamp(), base + 1);
    EXPECT_EQ(downloads[3]->downloadStamp(), std::optional<double>(1234));
    EXPECT_EQ(downloads[3]->playCounts(), std::optional<int64_t>(3));
    EXPECT_EQ(downloads[0]->categoryName(), std::optional<std::string>("album 1"));

    // A story added again renews its entry and heads the folder.
    clock_.advance(1);
    onWorkQueue([] { Handler::addStory(story(3), MWLocalStoryHelper::getDownloadFolder()); });
    EXPECT_EQ(ids(Handler::readStorysFromDownload()), (std::vector<int64_t>{3, 1, 2, 7}));

    Recorder favourite(Handler::kIsFavoriteNotification);
    onWorkQueue([] { Handler::addStorysToMyLove({story(2), story(9)}); });
    EXPECT_EQ(favourite.storyIDs, (std::vector<int64_t>{2, 9}));
    EXPECT_EQ(ids(Handler::readStorysFromMyLove()), (std::vector<int64_t>{2, 9}));
}

TEST_F(MWLocalStoryHandlerTest, AStoryIsStoredOnceAndGoesWithItsLastFolder) {
    onWorkQueue([] {
        Handler::addStoryToMyLove(story(4));
        Handler::addStoryToLocal(story(4));
        Handler::addStoryToLocalVideo(story(5, true));
    });
    EXPECT_EQ(storedCount(), 2u);
    auto stored = MWLocalStoryHelper::getStoryFromDBWithStoryID(4);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->foldersInfo()->size(), 2u);
    EXPECT_TRUE(Handler::hasStoryInLocal(4));
    EXPECT_TRUE(Handler::hasStoryInLocal(5));

    onWorkQueue([] { Handler::removeStoryFromMyLove(story(4)); });
    EXPECT_FALSE(Handler::hasStoryInMylove(4));
    EXPECT_TRUE(Handler::hasStoryInLocal(4));
    stored = MWLocalStoryHelper::getStoryFromDBWithStoryID(4);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->foldersInfo()->size(), 1u);
    EXPECT_TRUE(stored->foldersInfo()->contains("1_2_本地音频"));

    onWorkQueue([] {
        Handler::removeStoryFromLocal(story(4));
        Handler::removeStoryFromLocal(story(5, true)); // a video leaves the video folder
    });
    EXPECT_FALSE(Handler::hasStoryInLocal(4));
    EXPECT_FALSE(Handler::hasStoryInLocal(5));
    EXPECT_EQ(storedCount(), 0u);
}

TEST_F(MWLocalStoryHandlerTest, UserListsAreKeptByNameAndARenameToANameInUseIsRefused) {
    onWorkQueue([] {
        auto first = Handler::addNewFolderByName("睡前");
        EXPECT_EQ(Handler::addNewFolderByName("睡前"), first); // the existing list
        Handler::addFolders({"儿歌", "儿歌", "英语"});
    });
    clock_.advance(1);
    onWorkQueue([] { Handler::addNewFolderByName("最新"); });
    std::vector<std::string> names;
    for (const auto& f : Handler::readUserDefinedFolders())
        names.push_back(f->name().value_or(""));
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names.front(), "最新");                      // newest createDate first
    EXPECT_EQ(Handler::FolderByName("本地音频"), nullptr); // built-in folders never match

    onWorkQueue([] {
        auto list = Handler::FolderByName("睡前");
        auto a = story(1);
        a->setAgeID(3);
        Handler::addStorys({a, story(2)}, list);
    });
    auto before = Handler::readStorysInFolder(Handler::FolderByName("睡前"));
    ASSERT_EQ(before.size(), 2u);

    bool refused = true, renamed = false;
    onWorkQueue([&] {
        auto list = Handler::FolderByName("睡前");
        refused = !Handler::folderModifyToName("儿歌", list);
        renamed = Handler::folderModifyToName("晚安", list);
    });
    EXPECT_TRUE(refused);
    EXPECT_TRUE(renamed);
    EXPECT_EQ(Handler::FolderByName("睡前"), nullptr);
    auto list = Handler::FolderByName("晚安");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(Handler::hasStory(1, std::string("晚安")));
    EXPECT_EQ(Handler::countInFolder(Handler::FolderByName("儿歌")), 0u); // untouched by the refusal

    auto after = Handler::readStorysInFolder(list);
    ASSERT_EQ(after.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(after[i]->storyID(), before[i]->storyID());
        EXPECT_EQ(after[i]->stamp(), before[i]->stamp());
        EXPECT_EQ(after[i]->categoryName(), before[i]->categoryName());
        EXPECT_EQ(after[i]->albumid(), before[i]->albumid());
    }
    EXPECT_EQ(after[0]->ageID(), 3u);
    auto info = MWLocalStoryHelper::getStoryFromDBWithStoryID(1)->foldersInfo().value();
    EXPECT_TRUE(info.contains("3_7_晚安"));
    EXPECT_FALSE(info.contains("3_7_睡前"));
}

TEST_F(MWLocalStoryHandlerTest, EmptyingAListWhileVideoIsOffKeepsItsVideos) {
    onWorkQueue([] {
        auto list = Handler::addNewFolderByName("混合");
        Handler::addStorys({story(1), story(2), story(3, true)}, list);
        Handler::addStoryToMyLove(story(2));
    });
    auto list = Handler::FolderByName("混合");
    EXPECT_EQ(Handler::countInFolder(list), 3u);
    MWUserDefaults::setBool(false, "videoEnable");
    EXPECT_EQ(Handler::countInFolder(list), 2u);

    // The statistics sit above this floor: the records go through the sink (the root points it at the
    // statistics' queue; the wiring test proves that).
    const auto installed = MWStatSink::slots().indRecomm;
    std::vector<std::pair<int64_t, int32_t>> records;
    MWStatSink::slots().indRecomm = [&records](int64_t storyID, int32_t statType) {
        records.emplace_back(storyID, statType); // on the work queue, read after it finished
    };
    Recorder noMore(Handler::kNoMoreLocalNotification);
    onWorkQueue([] { Handler::removeAllStoryFromFolder(Handler::FolderByName("混合")); });
    MWStatSink::slots().indRecomm = installed;
    EXPECT_EQ(noMore.count, 1);
    MWUserDefaults::setBool(true, "videoEnable");
    EXPECT_EQ(ids(Handler::readStorysInFolder(list)), (std::vector<int64_t>{3}));
    EXPECT_EQ(MWLocalStoryHelper::getStoryFromDBWithStoryID(1), nullptr); // in no other folder
    EXPECT_NE(MWLocalStoryHelper::getStoryFromDBWithStoryID(2), nullptr); // still a favourite
    EXPECT_TRUE(Handler::hasStoryInMylove(2));

    std::sort(records.begin(), records.end());
    EXPECT_EQ(records, (std::vector<std::pair<int64_t, int32_t>>{{1, 7}, {2, 7}})) << "the two audio stories";

    // Removing the list takes the hidden video with it: no story is left in no folder.
    MWUserDefaults::setBool(false, "videoEnable");
    onWorkQueue([] { Handler::removeFolder(Handler::FolderByName("混合")); });
    EXPECT_EQ(noMore.count, 2);
    EXPECT_EQ(Handler::FolderByName("混合"), nullptr);
    EXPECT_EQ(MWLocalStoryHelper::getStoryFromDBWithStoryID(3), nullptr);
    EXPECT_EQ(storedCount(), 1u);
}

TEST_F(MWLocalStoryHandlerTest, BatchRemovalFromTheDownloadedFolderFollowsTheFirstStory) {
    onWorkQueue([] {
        Handler::addStorysToLocal({story(1), story(2), story(3)});
        Handler::addStoryToLocalVideo(story(4, true));
        Handler::addStoryToHistory(story(2));
    });
    onWorkQueue([] { Handler::removeStorysFromLocal({story(1), story(2), story(4, true)}); });
    EXPECT_EQ(ids(Handler::readStorysFromLocal()), (std::vector<int64_t>{3}));
    EXPECT_TRUE(Handler::hasStoryInLocal(4)); // the audio folder was chosen
    EXPECT_TRUE(Handler::hasStoryInHistory(2));
    EXPECT_EQ(MWLocalStoryHelper::getStoryFromDBWithStoryID(1), nullptr);
}

TEST_F(MWLocalStoryHandlerTest, ConversionAndRefreshGiveUnknownAgesTheirContext) {
    // Records written before the per-folder entries held bare stamps.
    onWorkQueue([] {
        Handler::addStoryToLocal(story(1));
        Handler::addStoryToMyLove(story(1));
    });
    clock_.advance(1);
    onWorkQueue([] { Handler::addStoryToLocal(story(2)); });
    clock_.advance(1);
    onWorkQueue([] {
        auto kept = story(3);
        kept->setAgeID(5);
        Handler::addStoryToLocal(kept);
        for (int64_t id : {1, 2}) {
            auto stored = MWLocalStoryHelper::getStoryFromDBWithStoryID(id);
            core::Json old = core::Json::object();
            const core::Json info = stored->foldersInfo().value();
            for (const auto& [key, entry] : info.items())
                old[key] = entry["stamp"];
            stored->setFoldersInfo(old);
        }
        (void)CDStory::saveCurrentContext();
        Handler::modifyLocalStorys_4_3();
        Handler::modifyLocalStorys_4_3(); // converting twice changes nothing more
    });
    auto local = Handler::readStorysFromLocal();
    ASSERT_EQ(local.size(), 3u);
    const int64_t stampOf1 = local[2]->stamp();
    EXPECT_GT(stampOf1, 0);
    EXPECT_EQ(local[2]->categoryName(), std::optional<std::string>("album 1"));

    auto unknown = Handler::needUpdataStorysID_4_3();
    std::sort(unknown.begin(), unknown.end());
    EXPECT_EQ(unknown, (std::vector<int64_t>{1, 1, 2})); // story 1 twice: two folders

    // A story kept in no folder (no entries) and one not kept at all come first: both are skipped.
    onWorkQueue([] { Handler::modifyLocalStory(story(8)); });
    ASSERT_NE(MWLocalStoryHelper::getStoryFromDBWithStoryID(8), nullptr);
    clock_.advance(100);
    onWorkQueue([] {
        auto fresh = story(1);
        fresh->setHstory("http://new/h1.mp3");
        fresh->setCategoryName("new album");
        fresh->setAlbumid(77);
        fresh->setEncrypt(0);
        auto freshKept = story(3);
        freshKept->setHstory("http://new/h3.mp3");
        freshKept->setCategoryName("other album");
        Handler::updateStorys_4_3({story(8), story(9), fresh, freshKept});
        Handler::updateUnfoundStorys_4_3({2});
    });
    EXPECT_EQ(MWLocalStoryHelper::getStoryFromDBWithStoryID(9), nullptr); // no orphan made
    EXPECT_TRUE(Handler::needUpdataStorysID_4_3().empty());

    local = Handler::readStorysFromLocal();
    ASSERT_EQ(local.size(), 3u);
    auto one = local[2];
    EXPECT_EQ(one->storyID(), 1);
    EXPECT_EQ(one->stamp(), stampOf1); // the entry keeps its stamp
    EXPECT_EQ(one->ageID(), 99u);
    EXPECT_EQ(one->categoryName(), std::optional<std::string>("new album"));
    EXPECT_EQ(one->albumid(), std::optional<int64_t>(77));
    EXPECT_EQ(one->hstory(), std::optional<std::string>("http://new/h1.mp3"));
    EXPECT_EQ(one->encrypt(), std::optional<int64_t>(0));
    EXPECT_EQ(one->storyUpdateTime(), std::optional<int64_t>(static_cast<int64_t>(clock_.now())));
    auto three = local[0];
    EXPECT_EQ(three->ageID(), 5u); // a known age keeps its context
    EXPECT_EQ(three->categoryName(), std::optional<std::string>("album 3"));
    EXPECT_EQ(three->hstory(), std::optional<std::string>("http://new/h3.mp3"));
    EXPECT_EQ(local[1]->ageID(), 99u); // unknown to the server
    EXPECT_EQ(local[1]->categoryName(), std::optional<std::string>("album 2"));
}

TEST_F(MWLocalStoryHandlerTest, AStoryReadFromItsRecordKeepsEveryStoredField) {
    auto original = story(42);
    original->setDomain("cdn.example");
    original->setTimeLength("03:20");
    original->setSpeakerName("narrator");
    original->setUpdateTime(1400000000);
    original->setSpic("s");
    original->setBpic("b");
    original->setLstory("l");
    original->setPicversion(12);
    original->setEncrypt(1);
    original->setLrcVer(2);
    original->setLrcaddress("lrc");
    original->setAgeID(4);
    original->setAgeBegin(3);
    original->setAgeEnd(6);
    original->setStoryUpdateTime(1398000000);
    original->setDownloadStamp(1398900000);
    original->setPlayCounts(8);
    original->setIsUpdate(1);
    onWorkQueue([original] {
        Handler::modifyLocalStory(original);
        Handler::addStoryToLocal(original);
    });
    auto read = Handler::readStorysFromLocal();
    ASSERT_EQ(read.size(), 1u);
    const auto& copy = *read[0];
    EXPECT_EQ(copy.toDictionary(), original->toDictionary());
    EXPECT_EQ(copy.isVideo(), original->isVideo());
    EXPECT_EQ(copy.updateTime(), original->updateTime());
    EXPECT_EQ(copy.ageBegin(), original->ageBegin());
    EXPECT_EQ(copy.ageEnd(), original->ageEnd());
    EXPECT_EQ(copy.storyUpdateTime(), original->storyUpdateTime());
    EXPECT_EQ(copy.ageID(), 4u);
    EXPECT_EQ(copy.stamp(), core::millisSince2001(clock_.now()));

    // The direct conversion carries the record's transient per-folder values.
    auto stored = MWLocalStoryHelper::getStoryFromDBWithStoryID(42);
    stored->setStamp(99);
    stored->setAgeID(7);
    auto direct = MWAStory::initWithCDStory(*stored);
    EXPECT_EQ(direct->stamp(), 99);
    EXPECT_EQ(direct->ageID(), 7u);
    EXPECT_EQ(direct->picversion(), std::optional<int64_t>(12));
}

// A worker's save reaches the main context only when the main loop merges it, while the main thread may ask
// in between: a story moved from the downloading folder into the library in that save is in exactly one of
// them all along, whichever folder's contents a screen has loaded on the main thread.
TEST_F(MWLocalStoryHandlerTest, AStoryMovedByAWorkerIsInOneFolderBeforeAndAfterTheMainThreadMerges) {
    onWorkQueue([] { Handler::addStorysToDownload({story(1)}); });
    ASSERT_TRUE(Handler::hasStoryInDownload(1));
    ASSERT_FALSE(Handler::hasStoryInLocal(1));
    // The folders' contents as the main thread's screens load them.
    EXPECT_EQ(MWLocalStoryHelper::getDownloadFolder()->count("storys"), 1u);
    EXPECT_EQ(MWLocalStoryHelper::getLocalFolder()->count("storys"), 0u);

    auto main = core::RunLoop::main();
    const size_t before = main->pendingCount();
    auto done = std::make_shared<std::atomic<bool>>(false);
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
        [] { EXPECT_TRUE(Handler::moveStorysFromDownloadToLocal({story(1)})); }, [done] { *done = true; }));
    // The main loop stands still: the worker saves, posts the merge and waits for it.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (main->pendingCount() == before && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(main->pendingCount(), before) << "the save posted no merge";
    EXPECT_FALSE(Handler::hasStoryInDownload(1));
    EXPECT_TRUE(Handler::hasStoryInLocal(1));

    ASSERT_TRUE(main->runUntil([&] { return done->load(); }, std::chrono::seconds(20)));
    EXPECT_FALSE(Handler::hasStoryInDownload(1));
    EXPECT_TRUE(Handler::hasStoryInLocal(1));
    EXPECT_EQ(ids(Handler::readStorysFromLocal()), (std::vector<int64_t>{1}));
}

// A story stored with no age (fetched by its id for a download or a play, no age list behind it) leaves the
// library due for the start-up freshness check even when it was marked up to date; a known age keeps the
// mark. The check then finds the entry.
TEST_F(MWLocalStoryHandlerTest, AnEntryOfUnknownAgeLeavesTheLibraryDueForTheFreshnessCheck) {
    MWUserDefaults::setIsUpdateToLastest(true);
    onWorkQueue([] {
        auto known = story(3);
        known->setAgeID(5);
        Handler::addStoryToLocal(known);
    });
    EXPECT_TRUE(MWUserDefaults::isDBUpdateToLastest()) << "a known age keeps the mark";
    onWorkQueue([] { Handler::addStoryToLocal(story(4)); });
    EXPECT_FALSE(MWUserDefaults::isDBUpdateToLastest());
    EXPECT_EQ(Handler::needUpdataStorysID_4_3(), std::vector<int64_t>{4});
}

} // namespace
