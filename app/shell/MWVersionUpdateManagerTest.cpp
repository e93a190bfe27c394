// Version migration from fixture folders of older builds, against the real local library in a temporary
// home.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/foundation/CDStory.h"
#include "app/foundation/GWStore.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/library/MWDownLoadManager.h"
#include "app/player/MWPlayerVolumemanager.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "app/shell/MWVersionUpdateManager.h"
#include "app/shell/ShellTestSupport.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"

namespace {

std::string story(const std::string& name) {
    return MWUtilityClass::fileWithPath(name);
}

void writeFile(const std::string& path, const std::string& bytes) {
    core::files::createFolders(std::filesystem::path(path).parent_path().string());
    ASSERT_TRUE(core::files::writeAtomically(path, bytes));
}

std::vector<int64_t> idsOf(const MWLocalStoryHandler::Stories& stories) {
    std::vector<int64_t> ids;
    for (const auto& s : stories) {
        ids.push_back(s->storyID());
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::shared_ptr<MWAStory> storyValue(int64_t id, int64_t encrypt) {
    auto s = std::make_shared<MWAStory>();
    s->setStoryID(id);
    s->setEncrypt(encrypt);
    return s;
}

// Every stored story record, in or out of a folder.
size_t storedRecords() {
    auto found = CDStory::executeFetchRequest(CDStory::defaultFetchRequest());
    return found ? found.value().size() : 0;
}

// The stores registered in the test's home, as the launch leaves them before it migrates; with or
// without the built-in folders.
class MigrationTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        MWIPhoneStartEngine::registerStores();
        if (withFolders_) {
            MWIPhoneStartEngine::createLibraryFolders();
        }
        core::files::createFolders(MWUtilityClass::getDaduZudodFolderPath());
    }
    bool withFolders_ = true;
};

class MigrationWithoutFoldersTest : public MigrationTest {
protected:
    MigrationWithoutFoldersTest() { withFolders_ = false; }
};

} // namespace

TEST_F(MigrationTest, FreshInstallationRunsEveryStepOnceAndRecordsTheBuild) {
    MWUserDefaults::setInteger(999, "next_req_time");
    MWUserDefaults::setForceUpdate(true);
    EXPECT_TRUE(MWVersionUpdateManager::handleWhenVersionUpdate());
    EXPECT_EQ(MWUserDefaults::integerForKey("next_req_time"), 0);
    EXPECT_FALSE(MWUserDefaults::forceUpdate());
    // Nothing old to empty: no record is written (a missing one reads as empty), and no store is made
    // only to delete nothing from it.
    for (const char* name : {"recordPlayCount.plist", "bookFile.plist", "localStoryListNew.plist"}) {
        EXPECT_FALSE(core::files::exists(story(name))) << name;
    }
    drainWorkQueue();
    for (const char* file : {"MWZiruDaziModel_DB.sqlite", "VideRadurCacheModel_DB.sqlite"}) {
        EXPECT_FALSE(core::files::exists(core::AppFolders::documents() + "/" + file)) << file;
    }
    EXPECT_TRUE(core::files::isDirectory(MWUtilityClass::getStoryCacheFolderPath()));
    EXPECT_EQ(MWUserDefaults::integerForKey("LanchTime2"), static_cast<int64_t>(kNoon));
    EXPECT_EQ(MWUserDefaults::internalVersion(), MWUtilityClass::getInternalBundleVersion());
    EXPECT_EQ(storedRecords(), 0u); // nothing old: nothing in the library

    // The same build again: nothing runs.
    MWUserDefaults::setInteger(999, "next_req_time");
    EXPECT_FALSE(MWVersionUpdateManager::handleWhenVersionUpdate());
    EXPECT_EQ(MWUserDefaults::integerForKey("next_req_time"), 999);
}

// The records an old build kept are emptied; records that hold nothing are left as they are.
TEST_F(MigrationTest, UpgradeFrom3100EmptiesThePlayCountsAndTheBookMarks) {
    MWUserDefaults::setInternalVersion(3100);
    MWUserDefaults::setInternalVersionNum("3.1");
    const core::Json counts =
        core::Json::array({{{"date", "2014-01-01"}, {"itemlist", core::Json::array({7})}}});
    ASSERT_TRUE(MWUtilityClass::writeDataToPlistFile(counts, "recordPlayCount"));
    ASSERT_TRUE(
        MWUtilityClass::writeDataToPlistFile(core::Json{{"home", {{"plistBookShowNew", 1}}}}, "bookFile"));
    EXPECT_TRUE(MWVersionUpdateManager::handleWhenVersionUpdate());
    EXPECT_EQ(MWUtilityClass::readPlistFileWithPath("recordPlayCount", 1), core::Json::array());
    EXPECT_EQ(MWUtilityClass::readPlistFileWithPath("bookFile", 0), core::Json::object());
}

TEST_F(MigrationTest, OldestListIsConvertedIntoTheLibraryRefusingHostileNames) {
    // An old build's folder: the oldest list with a good entry, an entry of another protocol, and entries
    // whose names or ids would leave the story folder.
    core::Json oldest = core::Json::array({
        {{"protocalVersion", "2.0"},
         {"localStoryID", "11"},
         {"localStoryName", "小熊"},
         {"localStoryUrl", "http://a/l"}},
        {{"protocalVersion", "1.0"}, {"localStoryID", "12"}, {"localStoryName", "旧的"}},
        {{"protocalVersion", "2.0"}, {"localStoryID", "13"}, {"localStoryName", "../../escape"}},
        {{"protocalVersion", "2.0"}, {"localStoryID", "../14"}, {"localStoryName", "evil"}},
    });
    ASSERT_TRUE(MWUtilityClass::writeDataToPlistFile(oldest, "localStoryList"));
    writeFile(story("小熊.mp3"), "bear");
    writeFile(story("evil.mp3"), "evil");
    writeFile(dir_.str() + "/escape.mp3", "outside");
    writeFile(story("old.png"), "png");
    writeFile(story("狼来了.mp3"), "wolf");

    ASSERT_TRUE(MWVersionUpdateManager::handleWhenVersionUpdate());

    EXPECT_FALSE(core::files::exists(story("localStoryList.plist")));
    // No saved player volume: the mark that the player reads as its default.
    EXPECT_FLOAT_EQ(MWUserDefaults::userSaveVolume(), -1.0f);
    EXPECT_FLOAT_EQ(MWPlayerVolumemanager::userSaveVolume(), 0.8f);
    auto converted = MWUtilityClass::readPlistFileWithPath("localStoryListNew", 1);
    ASSERT_TRUE(converted);
    ASSERT_EQ(converted->size(), 3u); // the 1.0 entry dropped
    EXPECT_EQ((*converted)[0]["id"], "11");
    EXPECT_EQ((*converted)[0]["lstory"], "http://a/l");
    // Renamed to the id, then (a fresh installation runs the 4.3 step too) to the enciphered name: the
    // old builds enciphered and wrote no cipher field. Hostile names and ids moved nothing anywhere.
    EXPECT_EQ(core::files::readAll(story("11_1.mp3")), "bear");
    EXPECT_FALSE(core::files::exists(story("11.mp3")));
    EXPECT_EQ(core::files::readAll(story("evil.mp3")), "evil");
    EXPECT_EQ(core::files::readAll(dir_.str() + "/escape.mp3"), "outside");
    EXPECT_FALSE(core::files::exists(story("old.png")));
    EXPECT_FALSE(core::files::exists(story("狼来了.mp3")));

    // Every converted entry is in the downloaded-audio folder (the unreadable id as 0), as the player
    // will find it, and the freshness check will ask for them.
    auto local = MWLocalStoryHandler::readStorysFromLocal();
    EXPECT_EQ(idsOf(local), (std::vector<int64_t>{0, 11, 13}));
    auto bear = std::find_if(local.begin(), local.end(), [](const auto& s) { return s->storyID() == 11; });
    ASSERT_NE(bear, local.end());
    EXPECT_EQ((*bear)->name(), "小熊");
    EXPECT_EQ((*bear)->lstory(), "http://a/l");
    EXPECT_EQ((*bear)->encrypt(), 1);
    EXPECT_FALSE(MWUserDefaults::isDBUpdateToLastest());
    EXPECT_FALSE(MWLocalStoryHandler::needUpdataStorysID_4_3().empty());
}

TEST_F(MigrationTest, UpgradeFrom3400MovesBothOldListsIntoTheirFoldersOnce) {
    MWUserDefaults::setInternalVersion(3400);
    MWUserDefaults::setInternalVersionNum("3.4");
    core::Json later = core::Json::array({
        {{"id", 41}, {"name", "小兔"}, {"encryType", 0}, {"bpic", core::Json::array({"http://p/41.png"})}},
        {{"id", "42"}, {"name", "小狗"}},
        "not an entry",
    });
    core::Json downloading = core::Json::array({{{"id", 43}, {"name", "小猫"}, {"downloadStamp", 7}}});
    ASSERT_TRUE(MWUtilityClass::writeDataToPlistFile(later, "localStoryListNew"));
    ASSERT_TRUE(MWUtilityClass::writeDataToPlistFile(downloading, "downLoadList"));
    writeFile(story("小兔.mp3"), "rabbit");
    writeFile(story("小狗.mp3"), "dog");
    writeFile(MWUtilityClass::getImageCacheFolderPath() + "/41_storyIcon", "icon");

    ASSERT_TRUE(MWVersionUpdateManager::handleWhenVersionUpdate());
    drainWorkQueue();

    auto local = MWLocalStoryHandler::readStorysFromLocal();
    EXPECT_EQ(idsOf(local), (std::vector<int64_t>{41, 42}));
    // The old download list joined the downloads, and every download of the older build is then dropped.
    EXPECT_TRUE(MWLocalStoryHandler::readStorysFromDownload().empty());
    auto rabbit = std::find_if(local.begin(), local.end(), [](const auto& s) { return s->storyID() == 41; });
    ASSERT_NE(rabbit, local.end());
    EXPECT_EQ((*rabbit)->bpic(), "http://p/41.png");
    // Old name -> id -> the name by cipher flag; the picture was copied next to it.
    EXPECT_EQ(core::files::readAll(story("41_0.mp3")), "rabbit");
    EXPECT_EQ(core::files::readAll(story("42_1.mp3")), "dog");
    EXPECT_EQ(core::files::readAll(story("41_storyIcon")), "icon");
    // The old lists stay (nothing reads them any more), and a second start adds nothing.
    EXPECT_TRUE(core::files::exists(story("downLoadList.plist")));
    const size_t records = storedRecords();
    EXPECT_EQ(records, 2u);
    EXPECT_FALSE(MWVersionUpdateManager::handleWhenVersionUpdate());
    drainWorkQueue();
    EXPECT_EQ(storedRecords(), records);
}

TEST_F(MigrationTest, UpgradeFrom4200RenamesStoredStoriesByCipherFlagAndAsksForFreshness) {
    MWUserDefaults::setInternalVersion(4200);
    MWUserDefaults::setInternalVersionNum("4.3");
    MWUserDefaults::setIsUpdateToLastest(true);
    MWLocalStoryHandler::addStoryToLocal(storyValue(21, 0));
    MWLocalStoryHandler::addStoryToLocal(storyValue(22, 1));
    writeFile(story("21.mp3"), "plain");
    writeFile(story("22.mp3"), "ciphered");
    writeFile(story("22_1.mp3"), "already there");
    ASSERT_TRUE(MWUtilityClass::writeDataToPlistFile(core::Json::array({{{"id", 1}}}), "localStoryListNew"));
    // A download the older version had queued.
    auto queued = std::make_shared<MWAStory>(*storyValue(23, 0));
    MWDownLoadManager::sharedInstance()->setDownLoadingStorys({queued});

    ASSERT_TRUE(MWVersionUpdateManager::handleWhenVersionUpdate());
    drainWorkQueue();
    EXPECT_TRUE(MWDownLoadManager::sharedInstance()->downLoadingStorys().empty())
        << "the older version's downloads are dropped";
    MWDownLoadManager::destorySharedInstance();
    EXPECT_EQ(core::files::readAll(story("21_0.mp3")), "plain");
    // A move never replaces a file: both stay.
    EXPECT_EQ(core::files::readAll(story("22.mp3")), "ciphered");
    EXPECT_EQ(core::files::readAll(story("22_1.mp3")), "already there");
    // From 4200 the list conversion (before 3600) does not run.
    EXPECT_EQ(idsOf(MWLocalStoryHandler::readStorysFromLocal()), (std::vector<int64_t>{21, 22}));
    // The stored stories' information was converted and the freshness check is due again.
    EXPECT_FALSE(MWUserDefaults::isDBUpdateToLastest());
    auto due = MWLocalStoryHandler::needUpdataStorysID_4_3();
    std::sort(due.begin(), due.end());
    EXPECT_EQ(due, (std::vector<int64_t>{21, 22}));
}

TEST_F(MigrationTest, MigrationThatFailsPartWayRunsAgainWithoutLosingStories) {
    core::Json oldest =
        core::Json::array({{{"protocalVersion", "2.0"}, {"localStoryID", "31"}, {"localStoryName", "月亮"}}});
    ASSERT_TRUE(MWUtilityClass::writeDataToPlistFile(oldest, "localStoryList"));
    writeFile(story("月亮.mp3"), "moon");
    // The converted list cannot be written: a folder stands where the file goes.
    core::files::createFolders(story("localStoryListNew.plist"));

    EXPECT_FALSE(MWVersionUpdateManager::handleWhenVersionUpdate());
    EXPECT_TRUE(core::files::exists(story("localStoryList.plist"))); // the old list is kept
    EXPECT_EQ(core::files::readAll(story("月亮.mp3")), "moon");
    EXPECT_NE(MWUserDefaults::internalVersion(), MWUtilityClass::getInternalBundleVersion());

    // The obstacle gone, the next start completes it.
    std::filesystem::remove_all(story("localStoryListNew.plist"));
    EXPECT_TRUE(MWVersionUpdateManager::handleWhenVersionUpdate());
    EXPECT_EQ(core::files::readAll(story("31_1.mp3")), "moon");
    auto local = MWLocalStoryHandler::readStorysFromLocal();
    ASSERT_EQ(idsOf(local), (std::vector<int64_t>{31}));
    EXPECT_EQ(local[0]->name(), "月亮");
}

TEST_F(MigrationWithoutFoldersTest, StoriesWithoutTheirFolderWaitForALaterStartAndLeaveNoRecords) {
    MWUserDefaults::setInternalVersion(3500);
    MWUserDefaults::setInternalVersionNum("3.5");
    ASSERT_TRUE(MWUtilityClass::writeDataToPlistFile(core::Json::array({{{"id", 51}, {"name", "a"}}}),
                                                     "localStoryListNew"));
    ASSERT_TRUE(MWUtilityClass::writeDataToPlistFile(core::Json::array({{{"id", 52}, {"name", "b"}}}),
                                                     "downLoadList"));

    EXPECT_FALSE(MWVersionUpdateManager::handleWhenVersionUpdate());
    EXPECT_EQ(storedRecords(), 0u) << "no story stored outside every folder";
    EXPECT_EQ(MWUserDefaults::internalVersion(), 3500);
    // What that start queued runs before the next one: its drop of the older downloads makes the download
    // engine, which then lists nothing (the next start stores the old list behind its back).
    drainWorkQueue();

    MWIPhoneStartEngine::createLibraryFolders();
    EXPECT_TRUE(MWVersionUpdateManager::handleWhenVersionUpdate());
    // Several rounds: work queued by the queued work (the engine's folder writes, the main-thread
    // bookkeeping it hands back) must not bring a dropped download back.
    for (int round = 0; round < 4; ++round) {
        drainWorkQueue();
    }
    EXPECT_EQ(idsOf(MWLocalStoryHandler::readStorysFromLocal()), (std::vector<int64_t>{51}));
    // The old download list joined the downloads, and every download of the older build is then dropped.
    EXPECT_TRUE(MWLocalStoryHandler::readStorysFromDownload().empty());
}
