// Version migration from fixture folders of older builds.
#include <gtest/gtest.h>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/shell/MWVersionUpdateManager.h"
#include "app/shell/ShellTestSupport.h"
#include "platform/core/Files.h"

namespace {

std::string story(const std::string& name) {
    return MWUtilityClass::fileWithPath(name);
}

void writeFile(const std::string& path, const std::string& bytes) {
    core::files::createFolders(std::filesystem::path(path).parent_path().string());
    ASSERT_TRUE(core::files::writeAtomically(path, bytes));
}

class MigrationTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        core::files::createFolders(MWUtilityClass::getDaduZudodFolderPath());
        MWVersionUpdateManager::setLibrary({
            [this](const std::shared_ptr<MWAStory>& s) { local.push_back(s); },
            [this](const std::shared_ptr<MWAStory>& s) { downloads.push_back(s); },
            [this] { return stored; },
            [] {},
        });
    }
    void TearDown() override {
        MWVersionUpdateManager::setLibrary({});
        ShellTest::TearDown();
    }
    std::vector<std::shared_ptr<MWAStory>> local, downloads, stored;
};

} // namespace

TEST_F(MigrationTest, FreshInstallationRunsEveryStepOnceAndRecordsTheBuild) {
    MWUserDefaults::setInteger(999, "next_req_time");
    MWUserDefaults::setForceUpdate(true);
    EXPECT_TRUE(MWVersionUpdateManager::handleWhenVersionUpdate());
    EXPECT_EQ(MWUserDefaults::integerForKey("next_req_time"), 0);
    EXPECT_FALSE(MWUserDefaults::forceUpdate());
    EXPECT_TRUE(core::files::exists(story("recordPlayCount.plist")));
    EXPECT_TRUE(core::files::isDirectory(MWUtilityClass::getStoryCacheFolderPath()));
    EXPECT_EQ(MWUserDefaults::integerForKey("LanchTime2"), static_cast<int64_t>(kNoon));
    EXPECT_EQ(MWUserDefaults::internalVersion(), MWUtilityClass::getInternalBundleVersion());

    // The same build again: nothing runs.
    MWUserDefaults::setInteger(999, "next_req_time");
    EXPECT_FALSE(MWVersionUpdateManager::handleWhenVersionUpdate());
    EXPECT_EQ(MWUserDefaults::integerForKey("next_req_time"), 999);
}

TEST_F(MigrationTest, OldestListIsConvertedAndStoriesRenamedRefusingHostileNames) {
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
    auto converted = MWUtilityClass::readPlistFileWithPath("localStoryListNew", 1);
    ASSERT_TRUE(converted);
    ASSERT_EQ(converted->size(), 3u); // the 1.0 entry dropped
    EXPECT_EQ((*converted)[0]["id"], "11");
    EXPECT_EQ((*converted)[0]["lstory"], "http://a/l");
    // Renamed to the id; hostile names and ids moved nothing anywhere.
    EXPECT_EQ(core::files::readAll(story("11.mp3")), "bear");
    EXPECT_EQ(core::files::readAll(story("evil.mp3")), "evil");
    EXPECT_EQ(core::files::readAll(dir_.str() + "/escape.mp3"), "outside");
    EXPECT_FALSE(core::files::exists(story("old.png")));
    EXPECT_FALSE(core::files::exists(story("狼来了.mp3")));
    // Every entry went to the library.
    ASSERT_EQ(local.size(), 3u);
    EXPECT_EQ(local[0]->storyID(), 11);
    EXPECT_EQ(local[0]->encrypt(), 1); // no cipher field: the old builds enciphered
}

TEST_F(MigrationTest, UpgradeFrom4200RenamesStoredStoriesByCipherFlag) {
    MWUserDefaults::setInternalVersion(4200);
    MWUserDefaults::setInternalVersionNum("4.3");
    auto plain = std::make_shared<MWAStory>();
    plain->setStoryID(21);
    plain->setEncrypt(0);
    auto ciphered = std::make_shared<MWAStory>();
    ciphered->setStoryID(22);
    ciphered->setEncrypt(1);
    stored = {plain, ciphered};
    writeFile(story("21.mp3"), "plain");
    writeFile(story("22.mp3"), "ciphered");
    writeFile(story("22_1.mp3"), "already there");
    ASSERT_TRUE(MWUtilityClass::writeDataToPlistFile(core::Json::array({{{"id", 1}}}), "localStoryListNew"));

    ASSERT_TRUE(MWVersionUpdateManager::handleWhenVersionUpdate());
    EXPECT_EQ(core::files::readAll(story("21_0.mp3")), "plain");
    // A move never replaces a file: both stay.
    EXPECT_EQ(core::files::readAll(story("22.mp3")), "ciphered");
    EXPECT_EQ(core::files::readAll(story("22_1.mp3")), "already there");
    // From 4200 the list conversion (before 3600) does not run.
    EXPECT_TRUE(local.empty());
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
    EXPECT_NE(MWUserDefaults::internalVersion(), MWUtilityClass::getInternalBundleVersion());

    // The obstacle gone, the next start completes it.
    std::filesystem::remove_all(story("localStoryListNew.plist"));
    EXPECT_TRUE(MWVersionUpdateManager::handleWhenVersionUpdate());
    EXPECT_EQ(core::files::readAll(story("31.mp3")), "moon");
    ASSERT_EQ(local.size(), 1u);
    EXPECT_EQ(local[0]->name(), "月亮");
}
