// The library at a launch after the process was killed and the store's log lost: the launch opens the store
// (cleanly, without the commits the log held), adds back exactly the stories and recordings whose files the
// home holds, and tells the user how many came back once the first screen is up; the launch after adds and
// tells nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/foundation/CDRecord.h"
#include "app/foundation/GWStore.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/shell/ShellTestSupport.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"

namespace fs = std::filesystem;

namespace {

std::shared_ptr<MWAStory> libraryStory(int64_t id, bool video = false) {
    auto s = std::make_shared<MWAStory>();
    s->setStoryID(id);
    s->setName("故事" + std::to_string(id));
    s->setIsVideo(video);
    return s;
}

void writeMediaFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// What finished downloads leave: the story's file, then its move into the library.
void finishDownloads(const std::vector<int64_t>& ids) {
    MWLocalStoryHandler::Stories stories;
    for (int64_t id : ids) {
        const bool video = id % 4 == 0;
        writeMediaFile(MWUtilityClass::fileWithPath(std::to_string(id) + (video ? ".mp4" : "_0.mp3")),
                       std::string(800, video ? '\x44' : '\x33'));
        stories.push_back(libraryStory(id, video));
    }
    MWLocalStoryHandler::addStorysToDownload(stories);
    MWLocalStoryHandler::moveStorysFromDownloadToLocal(stories);
}

// What the recording's confirm screen saves.
void saveLibraryRecording(const std::string& display, const std::string& stamp) {
    const std::string mp3 = display + stamp + ".mp3";
    const std::string path = MWUtilityClass::fileWithPath("recorders/" + mp3);
    writeMediaFile(path, std::string(800, '\x55'));
    auto record = CDRecord::createNewObject();
    ASSERT_TRUE(record->setDisplay_name(display));
    ASSERT_TRUE(record->setAudio_fileName(mp3));
    record->setAudio_path(path);
    record->setHasConvertMp3(true);
    ASSERT_TRUE(CDRecord::saveCurrentContext());
}

std::set<int64_t> libraryIDs() {
    std::set<int64_t> ids;
    for (const auto& s : MWLocalStoryHandler::readStorysFromLocal())
        ids.insert(s->storyID());
    for (const auto& s : MWLocalStoryHandler::readStorysFromLocalVideo())
        ids.insert(s->storyID());
    return ids;
}

std::vector<std::string> storeAlertMessages() {
    std::vector<std::string> out;
    for (const auto& alert : ui::Application::shared().visibleAlerts())
        out.push_back(alert->message());
    return out;
}

using LibraryLossLaunchTest = ShellTest;

TEST_F(LibraryLossLaunchTest, ALaunchAfterAKillThatLostTheLogAddsBackWhatItLackedAndTellsTheUser) {
    const std::string library = core::AppFolders::documents() + "/CDLocalStorys_DB.sqlite";
    launchLater();
    ASSERT_TRUE(runOnWorkQueueAndWait([] {
        finishDownloads({501, 502, 503, 504, 505, 506});
        saveLibraryRecording("小熊的歌", "20140501120000");
    }));
    // The app went to the background (its log copied into the file), came back, and went on.
    ui::Application::shared().enterBackground();
    drainWorkQueue();
    ui::Application::shared().enterForeground();
    ASSERT_TRUE(runOnWorkQueueAndWait([] {
        finishDownloads({507, 508});
        saveLibraryRecording("月亮船", "20140502120000");
    }));
    ASSERT_EQ(libraryIDs().size(), 8u);
    // Killed now, its log then lost: the file alone is what the next launch opens.
    const std::string killed = *core::files::readAll(library);
    TearDown();
    ASSERT_TRUE(core::files::writeAtomically(library, killed));
    core::files::remove(library + "-wal");
    core::files::remove(library + "-shm");

    SetUp();
    launchLater();
    EXPECT_EQ(libraryIDs(), (std::set<int64_t>{501, 502, 503, 504, 505, 506, 507, 508}));
    EXPECT_EQ(MWLocalStoryHandler::readStorysFromLocalVideo().size(), 2u);
    std::set<std::string> recordings;
    for (const auto& record : CDRecord::getOrderedByCreateTime())
        recordings.insert(record->display_name().value_or(""));
    EXPECT_EQ(recordings, (std::set<std::string>{"小熊的歌", "月亮船"}));
    EXPECT_EQ(CDRecord::count(), 2u);
    EXPECT_EQ(storeAlertMessages(),
              std::vector<std::string>{"本地资料库缺少部分内容，已从本地文件找回2个故事和1段录音"});
    auto shown = ui::Application::shared().topAlert();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->title(), "提示");
    EXPECT_EQ(shown->buttonTitleAtIndex(0), "确定");
    shown->clickButtonAtIndex(0);

    // The next launch finds nothing missing and says nothing.
    TearDown();
    SetUp();
    launchLater();
    EXPECT_EQ(libraryIDs().size(), 8u);
    EXPECT_EQ(CDRecord::count(), 2u);
    EXPECT_TRUE(storeAlertMessages().empty());
}

} // namespace
