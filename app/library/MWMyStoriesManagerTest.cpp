#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <thread>

#include "app/foundation/CDFolder.h"
#include "app/foundation/GWStore.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWLocalStoryHelper.h"
#include "app/foundation/MWStoreTestSupport.h"
#include "app/library/CustomListTestSupport.h"
#include "app/library/MWMyStoriesManager.h"
#include "app/library/MWMyStoryBadgeHelper.h"
#include "platform/core/Files.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"

namespace {

using namespace custom_list_test;
using Handler = MWLocalStoryHandler;
using Stories = MWMyStoriesManager::Stories;
using Check = MWMyStoriesManager::ListNameCheck;

// Counts the notifications of one name and keeps the story each carried.
struct Heard {
    explicit Heard(const std::string& name)
        : token(core::NotificationCenter::defaultCenter().addObserver(
              name, [this](const core::Notification& n) {
                  if (auto story = n.userObjectAs<std::shared_ptr<MWAStory>>())
                      stories.push_back((*story)->storyID());
                  ++count;
              })) {}
    int count = 0;
    std::vector<int64_t> stories;
    core::ObserverToken token;
};

// A library in a temporary home with the built-in folders, a fresh manager, and no alert or toast yet.
class MyStoriesManagerTest : public MWStoreTestHome {
protected:
    void SetUp() override {
        MWStoreTestHome::SetUp();
        ui::Application::reset();
        createBuiltInFolders();
        MWMyStoriesManager::destroyInstance();
        manager = MWMyStoriesManager::sharedInstance();
    }
    void TearDown() override {
        drainQueue();
        manager.reset();
        MWMyStoriesManager::destroyInstance();
        ui::Application::reset();
        MWStoreTestHome::TearDown();
    }

    // Waits (bounded) until every change queued so far and what it posted to the main loop has run.
    void drainQueue() { drainQueuedChanges(); }

    // Stories put straight into a folder (one stamp each, the first newest), bypassing the limits.
    void fill(const std::shared_ptr<CDFolder>& folder, int64_t first, int count) {
        onWorkQueue([&] { ASSERT_TRUE(Handler::addStorys(makeStories(first, count), folder)); });
    }
    std::shared_ptr<CDFolder> makeList(const std::string& name, int64_t first = 0, int count = 0) {
        std::shared_ptr<CDFolder> folder;
        onWorkQueue([&] { ASSERT_TRUE(Handler::addNewFolderByName(name)); });
        folder = Handler::FolderByName(name);
        if (count > 0) fill(folder, first, count);
        return folder;
    }
    Stories listStories(const std::string& name) {
        return Handler::readStorysInFolder(Handler::FolderByName(name));
    }

    std::vector<std::string> alertTitles() const {
        std::vector<std::string> titles;
        for (const auto& alert : ui::Application::shared().visibleAlerts())
            titles.push_back(alert->title());
        return titles;
    }
    const std::vector<std::string>& toasts() const { return ui::Application::shared().toastHistory(); }

    // Makes every write of a stored story fail from now on (another connection adds triggers), as a full
    // disk or a damaged file would; mendStore() takes them away.
    void breakStore() {
        execOnStore(
            "CREATE TRIGGER fail_insert BEFORE INSERT ON ZCDStory BEGIN SELECT RAISE(ABORT, 'injected'); END;"
            "CREATE TRIGGER fail_update BEFORE UPDATE ON ZCDStory BEGIN SELECT RAISE(ABORT, 'injected'); "
            "END;");
    }
    void mendStore() { execOnStore("DROP TRIGGER fail_insert; DROP TRIGGER fail_update;"); }
    static void execOnStore(const std::string& sql) { execOnStoreOf("CDStory", sql); }

    std::shared_ptr<MWMyStoriesManager> manager;
    const std::string listLimit = "自定义列表中故事的上限为300个";
    const std::string listsLimit = "自定义列表的上限为100个！添加失败！";
    const std::string favoritesLimit = "我喜欢列表的上限为100个";
};

// ---- Favourites ----

TEST_F(MyStoriesManagerTest, FavouritesStopAtOneHundredAndTellTheScreensAfterTheSave) {
    fill(MWLocalStoryHelper::getMyLoveFolder(), 5000, 99);
    Heard favorite(MWMyStoriesManager::kIsFavoriteNotification);
    Heard notFavorite(MWMyStoriesManager::kIsNotFavoriteNotification);
    Heard refresh(MWMyStoriesManager::kRefreshFavoriteNotification);

    EXPECT_TRUE(manager->addStoryFavorite(makeStory(1)));
    EXPECT_EQ(favorite.count, 0); // only once the store holds it
    drainQueue();
    EXPECT_TRUE(Handler::hasStoryInMylove(1));
    EXPECT_EQ(favorite.stories, std::vector<int64_t>{1});
    EXPECT_EQ(refresh.count, 1);
    EXPECT_EQ(manager->getNewAddedFavoriteStory(), std::vector<int64_t>{1});

    // At 100 the call is refused at once and nothing is queued.
    EXPECT_FALSE(manager->addStoryFavorite(makeStory(2)));
    EXPECT_EQ(alertTitles(), std::vector<std::string>{favoritesLimit});
    drainQueue();
    EXPECT_FALSE(Handler::hasStoryInMylove(2));
    EXPECT_EQ(favorite.count, 1);

    EXPECT_TRUE(manager->removeFavorite(makeStory(1)));
    drainQueue();
    EXPECT_FALSE(Handler::hasStoryInMylove(1));
    EXPECT_EQ(notFavorite.stories, std::vector<int64_t>{1});
    EXPECT_EQ(refresh.count, 2);
    EXPECT_TRUE(manager->getNewAddedFavoriteStory().empty());
}

// Two additions accepted by the check on the main thread while the favourites hold 99: the second finds
// them full when it runs.
TEST_F(MyStoriesManagerTest, FavouritesLimitIsCheckedAgainWhenTheChangeRuns) {
    fill(MWLocalStoryHelper::getMyLoveFolder(), 5000, 99);
    Heard favorite(MWMyStoriesManager::kIsFavoriteNotification);
    WorkQueueGate gate;
    EXPECT_TRUE(manager->addStoryFavorite(makeStory(1)));
    EXPECT_TRUE(manager->addStoryFavorite(makeStory(2)));
    gate.open();
    drainQueue();
    EXPECT_EQ(Handler::readStorysFromMyLove().size(), 100u);
    EXPECT_FALSE(Handler::hasStoryInMylove(2));
    EXPECT_EQ(favorite.stories, std::vector<int64_t>{1});
    EXPECT_EQ(alertTitles(), std::vector<std::string>{favoritesLimit});
    EXPECT_EQ(manager->getNewAddedFavoriteStory(), std::vector<int64_t>{1});
}

// ---- Results of store writes ----

TEST_F(MyStoriesManagerTest, AFailedSaveShowsNoSuccess) {
    auto list = makeList("睡前");
    Heard favorite(MWMyStoriesManager::kIsFavoriteNotification);
    breakStore();

    EXPECT_TRUE(manager->addStoryFavorite(makeStory(1)));
    manager->addStoryArrayToCustomFolder("睡前", makeStories(10, 3));
    manager->addStoryToCustomFolder(list, makeStory(20));
    manager->addAblumFolderToCustomList("专辑", makeStories(30, 3));
    drainQueue();
    EXPECT_EQ(favorite.count, 0);
    EXPECT_EQ(toasts(), std::vector<std::string>{"保存失败"}) << "told once, no success";
    EXPECT_TRUE(manager->getNewAddedFavoriteStory().empty());
    EXPECT_TRUE(manager->getNewAddedCustomLists().empty());
    EXPECT_TRUE(listStories("睡前").empty());

    // Once the store writes again, the same calls succeed and say so.
    mendStore();
    manager->addStoryArrayToCustomFolder("睡前", makeStories(10, 3));
    drainQueue();
    EXPECT_EQ(idsOf(listStories("睡前")), (std::vector<int64_t>{10, 11, 12}));
    EXPECT_EQ(toasts(), (std::vector<std::string>{"保存失败", "已经添加到自定义列表:《睡前》"}));
}

// A library save the disk cannot take (its store write or the flush of its file fails): the change is not
// kept, the user is told once (the store's disk-full toast when a write found no room, else "保存失败"), the
// store still reads, and the same change saves once the disk works again.
TEST_F(MyStoriesManagerTest, ASaveTheDiskCannotTakeIsToldAndSavesWhenThereIsRoom) {
    const std::string database = GWStore::storeForObject("CDStory")->databasePath();
    const std::string full = GWStore::kDiskFullMessage;
    struct Case {
        const char* what;
        core::files::WriteCall call;
        int error;
        std::string told;
    };
    const Case cases[] = {
        {"a write, no room", core::files::WriteCall::Write, ENOSPC, full},
        // A flush that fails says nothing sure about room (the store reads it as an I/O error).
        {"the flush, no room", core::files::WriteCall::Sync, ENOSPC, "保存失败"},
        {"the flush, an I/O error", core::files::WriteCall::Sync, EIO, "保存失败"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        manager->removeFavorite(makeStory(1));
        drainQueue();
        ui::Application::reset();
        Heard favorite(MWMyStoriesManager::kIsFavoriteNotification);
        {
            core::files::ScopedWriteFault fault({.call = c.call, .error = c.error, .pathContains = database});
            EXPECT_TRUE(manager->addStoryFavorite(makeStory(1)));
            drainQueue();
            ASSERT_TRUE(core::files::writeFaultFired()) << "the save never reached the file";
        }
        EXPECT_EQ(favorite.count, 0);
        EXPECT_EQ(toasts(), std::vector<std::string>{c.told});
        EXPECT_TRUE(Handler::readStorysFromMyLove().empty()) << "nothing half saved";

        ASSERT_TRUE(manager->addStoryFavorite(makeStory(1)));
        drainQueue();
        EXPECT_EQ(favorite.count, 1);
        EXPECT_EQ(idsOf(Handler::readStorysFromMyLove()), std::vector<int64_t>{1});
    }
}

// ---- User lists: the 300 cap ----

TEST_F(MyStoriesManagerTest, ChooserAddsUpToTheCapInTheGivenOrder) {
    makeList("睡前", 1000, 280);
    clock_.advance(1);
    // 50 stories, 10 of them already in the list: the first 20 new ones go in, then the limit alert.
    Stories picked = makeStories(1000, 10);
    for (auto& s : makeStories(1, 40))
        picked.push_back(s);
    manager->addStoryArrayToCustomFolder("睡前", picked);
    drainQueue();
    auto stored = listStories("睡前");
    ASSERT_EQ(stored.size(), 300u);
    const auto ids = idsOf(stored);
    EXPECT_EQ(std::vector<int64_t>(ids.begin(), ids.begin() + 20), idRange(1, 20));
    EXPECT_EQ(alertTitles(), std::vector<std::string>{listLimit});
    EXPECT_TRUE(toasts().empty());

    // Full: refused at once; nothing new: the toast.
    manager->addStoryArrayToCustomFolder("睡前", makeStories(500, 1));
    EXPECT_EQ(alertTitles().size(), 2u);
    makeList("午后", 1, 2);
    manager->addStoryArrayToCustomFolder("午后", makeStories(1, 2));
    EXPECT_EQ(toasts(), std::vector<std::string>{"已经存在自定义列表中"});
}

// Changes accepted by the check on the main thread while the list had room, run one after the other.
TEST_F(MyStoriesManagerTest, ListCapIsCheckedAgainWhenTheChangeRuns) {
    auto list = makeList("睡前", 1000, 290);
    manager->addStoryArrayToCustomFolder("睡前", makeStories(1, 8));
    manager->addStoryArrayToCustomFolder("睡前", makeStories(100, 8));
    drainQueue();
    EXPECT_EQ(listStories("睡前").size(), 300u);
    EXPECT_TRUE(Handler::hasStory(100, list));
    EXPECT_FALSE(Handler::hasStory(102, list));
    EXPECT_EQ(alertTitles(), std::vector<std::string>{listLimit});
    EXPECT_EQ(toasts(), std::vector<std::string>{"已经添加到自定义列表:《睡前》"});

    auto other = makeList("午后", 2000, 299);
    manager->addStoryToCustomFolder(other, makeStory(1));
    manager->addStoryToCustomFolder(other, makeStory(2));
    drainQueue();
    EXPECT_EQ(listStories("午后").size(), 300u);
    EXPECT_TRUE(Handler::hasStory(1, other));
    EXPECT_FALSE(Handler::hasStory(2, other));
    EXPECT_EQ(alertTitles().size(), 2u);
    EXPECT_EQ(toasts().back(), "已经添加到:《午后》");
    EXPECT_EQ(manager->getNewAddedCustomLists(), std::vector<std::string>{"午后"});
}

TEST_F(MyStoriesManagerTest, OneStoryToAListIsToldWhenThereAlready) {
    auto list = makeList("睡前", 1, 1);
    manager->addStoryToCustomFolder(list, makeStory(1));
    EXPECT_EQ(toasts(), std::vector<std::string>{"该故事已经存在自定义列表中"});
    manager->addStoryToCustomFolder(list, makeStory(2));
    manager->addStoryToCustomFolder(list, makeStory(3));
    drainQueue();
    EXPECT_EQ(idsOf(listStories("睡前")).size(), 3u);
    // The name is marked once however often the list grows.
    EXPECT_EQ(manager->getNewAddedCustomLists(), std::vector<std::string>{"睡前"});
}

// A whole album into a list that does not exist yet: the list is made and filled up to the cap.
TEST_F(MyStoriesManagerTest, WholeAlbumIntoANewListKeepsTheCap) {
    manager->addAblumFolderToCustomList("格林童话", makeStories(1, 350));
    drainQueue();
    auto stored = listStories("格林童话");
    ASSERT_EQ(stored.size(), 300u);
    EXPECT_EQ(idsOf(stored), idRange(1, 300)); // album order, the first 300
    EXPECT_EQ(alertTitles(), std::vector<std::string>{listLimit});
    EXPECT_TRUE(toasts().empty());
    EXPECT_EQ(manager->getNewAddedCustomLists(), std::vector<std::string>{"格林童话"});

    // Again: the list is full.
    manager->addAblumFolderToCustomList("格林童话", makeStories(1, 350));
    EXPECT_EQ(alertTitles().size(), 2u);
}

// Long selections: the operation fills the room in order even when an earlier queued change took some of
// the picked stories meanwhile.
TEST_F(MyStoriesManagerTest, LongSelectionsFillTheRoomInOrder) {
    makeList("睡前");
    WorkQueueGate gate;
    manager->addStoryArrayToCustomFolder("睡前", makeStories(1, 290));
    manager->addStoryArrayToCustomFolder("睡前", makeStories(1, 1000)); // checked while the list was empty
    manager->addAblumFolderToCustomList("童谣", makeStories(5000, 1000));
    gate.open();
    drainQueue();
    auto ids = idsOf(listStories("睡前"));
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, idRange(1, 300)); // the second selection's first ten new ones
    EXPECT_EQ(idsOf(listStories("童谣")), idRange(5000, 300));
    EXPECT_EQ(alertTitles(), (std::vector<std::string>{listLimit, listLimit}));
}

TEST_F(MyStoriesManagerTest, WholeAlbumTwiceIsToldTheSecondTime) {
    manager->addAblumFolderToCustomList("伊索寓言", makeStories(1, 5));
    drainQueue();
    EXPECT_EQ(idsOf(listStories("伊索寓言")), idRange(1, 5));
    // Queued twice before either ran: the second finds the list made and the stories in it.
    WorkQueueGate gate;
    manager->addAblumFolderToCustomList("唐诗", makeStories(1, 3));
    manager->addAblumFolderToCustomList("唐诗", makeStories(1, 3));
    gate.open();
    drainQueue();
    manager->addAblumFolderToCustomList("伊索寓言", makeStories(1, 5));
    EXPECT_EQ(toasts(),
              (std::vector<std::string>{"已经添加到自定义列表:《伊索寓言》", "已经添加到自定义列表:《唐诗》",
                                        "已经存在自定义列表中", "已经存在自定义列表中"}));
    EXPECT_EQ(Handler::readUserDefinedFolders().size(), 2u);
    EXPECT_TRUE(alertTitles().empty());
}

// ---- User lists: count, names, deletion ----

TEST_F(MyStoriesManagerTest, ListCountStopsAtOneHundredAlsoForQueuedCreations) {
    onWorkQueue([] {
        std::vector<std::string> names;
        for (int i = 0; i < 99; ++i)
            names.push_back("列表" + std::to_string(i));
        Handler::addFolders(names);
    });
    int done = 0;
    // All three are checked before any runs (a creation that ran first would make the later checks refuse).
    WorkQueueGate gate;
    EXPECT_TRUE(manager->creatNewFolderToCustomList("甲", [&] { ++done; }));
    EXPECT_TRUE(manager->creatNewFolderToCustomList("乙", [&] { ++done; }));
    manager->addAblumFolderToCustomList("丙", makeStories(1, 2)); // passes the check: 99 lists so far
    gate.open();
    drainQueue();
    EXPECT_EQ(Handler::readUserDefinedFolders().size(), 100u);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(Handler::FolderByName("乙"));
    EXPECT_FALSE(Handler::FolderByName("丙"));
    EXPECT_EQ(alertTitles(), (std::vector<std::string>{listsLimit, listsLimit}));

    EXPECT_FALSE(manager->creatNewFolderToCustomList("丁", [&] { ++done; }));
    manager->addAblumFolderToCustomList("戊", makeStories(1, 2));
    drainQueue();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(alertTitles().size(), 4u);
}

TEST_F(MyStoriesManagerTest, ListNamesAreTrimmedAndCheckedAsTheNameFieldCounts) {
    makeList("睡前");
    const std::string twenty = "一二三四五六七八九十一二三四五六七八九十";
    const std::string emoji = "\xF0\x9F\x98\x80"; // two UTF-16 units
    struct Case {
        std::string name;
        Check expected;
    } cases[] = {
        {"", Check::empty},
        {" \t ", Check::empty},
        {twenty, Check::valid},
        {" " + twenty + "\t", Check::valid},
        {twenty + "一", Check::tooLong},
        {"一二三四五六七八九十一二三四五六七八九" + emoji, Check::tooLong},
        {"一二三四五六七八" + emoji, Check::valid},
        {"睡前", Check::repeated},
        {"  睡前\t", Check::repeated},
        {"睡 前", Check::valid},
    };
    for (const auto& c : cases)
        EXPECT_EQ(manager->checkListName(c.name), c.expected) << "[" << c.name << "]";

    EXPECT_EQ(MWMyStoriesManager::clipListName(twenty + "一"), twenty);
    EXPECT_EQ(MWMyStoriesManager::clipListName("一二三四五六七八九十一二三四五六七八九" + emoji),
              "一二三四五六七八九十一二三四五六七八九"); // the pair is not cut in half
    EXPECT_EQ(manager->listNameTitle(" 睡前 ", true), "故事列表名称已经存在！");
    EXPECT_EQ(manager->listNameTitle("午后", true), "新建故事列表");
    EXPECT_EQ(manager->listNameTitle("午后", false), "修改列表名称");

    // Empty and too long are refused; a name is stored trimmed.
    int done = 0;
    EXPECT_FALSE(manager->creatNewFolderToCustomList(" \t", [&] { ++done; }));
    EXPECT_FALSE(manager->creatNewFolderToCustomList(twenty + "一", [&] { ++done; }));
    EXPECT_TRUE(manager->creatNewFolderToCustomList("  午后 ", [&] { ++done; }));
    drainQueue();
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(Handler::FolderByName("午后"));
    EXPECT_TRUE(manager->hasRepeatName("\t午后"));

    auto list = Handler::FolderByName("午后");
    EXPECT_FALSE(manager->renameCustomFolderName("", list, [&] { ++done; }));
    EXPECT_TRUE(manager->renameCustomFolderName(" 晚安 ", list, [&] { ++done; }));
    drainQueue();
    EXPECT_EQ(done, 2);
    EXPECT_TRUE(Handler::FolderByName("晚安"));
    EXPECT_FALSE(Handler::FolderByName("午后"));
}

TEST_F(MyStoriesManagerTest, DeletingAListKeepsStoriesHeldElsewhere) {
    auto list = makeList("睡前", 1, 3);
    onWorkQueue([] { ASSERT_TRUE(Handler::addStoryToMyLove(makeStory(1))); });
    manager->addNewCustomLists("睡前");
    manager->removeStoryFromCustomFolder(makeStory(3), "没有这个列表"); // ignored
    manager->removeStoryFromCustomFolder(makeStory(3), "睡前");
    drainQueue();
    EXPECT_EQ(idsOf(listStories("睡前")), (std::vector<int64_t>{1, 2}));
    EXPECT_FALSE(MWLocalStoryHelper::getStoryFromDBWithStoryID(3));

    manager->deleteCustomFolder(list);
    drainQueue();
    EXPECT_FALSE(Handler::FolderByName("睡前"));
    EXPECT_TRUE(Handler::hasStoryInMylove(1));
    EXPECT_FALSE(MWLocalStoryHelper::getStoryFromDBWithStoryID(2));
    EXPECT_TRUE(manager->getNewAddedCustomLists().empty());
}

// A rename changes no story: a list marked new keeps its mark under its new name (and an unmarked one stays
// unmarked), so deleting it takes the mark away and a later list of the old name is not marked.
TEST_F(MyStoriesManagerTest, ARenamedListKeepsItsNewMarkUnderItsNewName) {
    auto marked = makeList("睡前");
    auto unmarked = makeList("午后");
    manager->addNewCustomLists("其他");
    manager->addStoryToCustomFolder(marked, makeStory(1));
    drainQueue();
    ASSERT_EQ(manager->getNewAddedCustomLists(), (std::vector<std::string>{"其他", "睡前"}));

    int done = 0;
    EXPECT_TRUE(manager->renameCustomFolderName("晚安", marked, [&] { ++done; }));
    EXPECT_TRUE(manager->renameCustomFolderName("清晨", unmarked, [&] { ++done; }));
    drainQueue();
    EXPECT_EQ(done, 2);
    EXPECT_EQ(manager->getNewAddedCustomLists(), (std::vector<std::string>{"其他", "晚安"}));

    manager->deleteCustomFolder(Handler::FolderByName("晚安"));
    drainQueue();
    EXPECT_EQ(manager->getNewAddedCustomLists(), std::vector<std::string>{"其他"});
    makeList("睡前");
    EXPECT_EQ(manager->getNewAddedCustomLists(), std::vector<std::string>{"其他"});
}

// A name left marked without a list of its own (its list went while the mark stayed) is not doubled by a
// list renamed to it, before or after the renamed list's own mark: each name is marked at most once.
TEST_F(MyStoriesManagerTest, ARenameOntoAMarkedNameLeavesTheNameMarkedOnce) {
    struct Case {
        std::vector<std::string> marks; // in the mark file before the rename
        std::vector<std::string> after;
    };
    for (const Case& c : {Case{{"晚安", "睡前"}, {"晚安"}}, Case{{"睡前", "晚安"}, {"晚安"}},
                          Case{{"其他", "晚安", "睡前"}, {"其他", "晚安"}}}) {
        SCOPED_TRACE(c.marks.front());
        auto list = makeList("睡前");
        drainQueue();
        MWMyStoryBadgeHelper::resetNewCustomLists();
        for (const auto& name : c.marks)
            manager->addNewCustomLists(name);
        ASSERT_EQ(manager->getNewAddedCustomLists(), c.marks);
        EXPECT_TRUE(manager->renameCustomFolderName("晚安", list, {}));
        drainQueue();
        EXPECT_EQ(manager->getNewAddedCustomLists(), c.after);
        manager->deleteCustomFolder(Handler::FolderByName("晚安"));
        drainQueue();
    }
}

// ---- Histories ----

TEST_F(MyStoriesManagerTest, HistoriesKeepTheNewestTwenty) {
    Heard updated(MWMyStoriesManager::kUpdateListObjectsNotification);
    for (int i = 1; i <= 20; ++i) {
        clock_.advance(1);
        manager->addVideoHistory(makeStory(i, true));
        manager->addPlayHistory(makeStory(100 + i));
        drainQueue();
    }
    // Five more new videos queued back to back: each trim is decided as its change runs, on the history
    // the earlier ones left.
    clock_.advance(1);
    for (int i = 21; i <= 25; ++i)
        manager->addVideoHistory(makeStory(i, true));
    manager->addPlayHistory(makeStory(121));
    drainQueue();
    auto videos = idsOf(Handler::readStorysFromVideoHistory());
    ASSERT_EQ(videos.size(), 20u);
    EXPECT_EQ(videos.back(), 6);
    auto played = idsOf(Handler::readStorysFromHistory());
    ASSERT_EQ(played.size(), 20u);
    EXPECT_EQ(played.front(), 121);
    EXPECT_EQ(played.back(), 102);
    EXPECT_EQ(updated.count, 46);

    // A video already in the full history only moves to the top.
    clock_.advance(1);
    manager->addVideoHistory(makeStory(6, true));
    drainQueue();
    videos = idsOf(Handler::readStorysFromVideoHistory());
    EXPECT_EQ(videos.size(), 20u);
    EXPECT_EQ(videos.front(), 6);
    EXPECT_EQ(videos.back(), 7);

    EXPECT_TRUE(manager->removeHistory(makeStory(121)));
    EXPECT_TRUE(manager->removeVideoHistory(makeStory(6, true)));
    drainQueue();
    EXPECT_FALSE(Handler::hasStoryInHistory(121));
    EXPECT_FALSE(Handler::hasStoryInVideoHistory(6));
}

// ---- Counters ----

TEST_F(MyStoriesManagerTest, CountersStartFromTheStoreAndNeverGoBelowZero) {
    fill(MWLocalStoryHelper::getLocalFolder(), 1, 3);
    fill(MWLocalStoryHelper::getLocalVideoFolder(), 10, 2);
    MWMyStoriesManager::destroyInstance();
    manager = MWMyStoriesManager::sharedInstance();
    EXPECT_EQ(manager->recordCount(), 0);
    EXPECT_EQ(manager->audioCount(), 3);
    EXPECT_EQ(manager->videoCount(), 2);

    manager->decreaseCount(MWMyStoriesManager::kCountRecords);
    manager->increaseCount(7); // unknown kind: ignored
    manager->increaseCount(MWMyStoriesManager::kCountVideo);
    EXPECT_EQ(manager->recordCount(), 0);
    EXPECT_EQ(manager->videoCount(), 3);
}

// The download engine moves the counters from the work queue while the main thread may move them too.
TEST_F(MyStoriesManagerTest, CountersKeepEveryStepFromTwoThreads) {
    constexpr int kSteps = 4000;
    auto run = [&](auto step) {
        std::latch start(2); // both threads step at the same time
        auto steps = [&] {
            start.arrive_and_wait();
            for (int i = 0; i < kSteps; ++i)
                step();
        };
        std::thread other(steps);
        steps();
        other.join();
        core::RunLoop::main()->runUntilIdle();
    };
    run([&] { manager->increaseCount(MWMyStoriesManager::kCountAudio); });
    EXPECT_EQ(manager->audioCount(), 2 * kSteps);
    run([&] { manager->decreaseCount(MWMyStoriesManager::kCountAudio); });
    EXPECT_EQ(manager->audioCount(), 0);
    // More decreases than the counter holds never take it below zero.
    run([&] { manager->increaseCount(MWMyStoriesManager::kCountRecords); });
    run([&] { manager->decreaseCount(MWMyStoriesManager::kCountRecords); });
    run([&] { manager->decreaseCount(MWMyStoriesManager::kCountRecords); });
    EXPECT_EQ(manager->recordCount(), 0);
}

} // namespace
