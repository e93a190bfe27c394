// The cache-clean screen over a temporary home: the figures it shows, what a cleaning deletes and keeps
// (downloaded stories, banners, video keys, the playing story's files), and cancelling.
#include "app/library/MWCacheCleanController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/player/MWPlayCache.h"
#include "app/player/MWPlayerManager.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/video/ClipDeck.h"
#include "platform/core/AppFolders.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Alert.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

namespace fs = std::filesystem;
using ui::TestDriver;

// Creates the parent folders, so a test need not wait for the app to make them. The stream is a
// temporary, closed at the end of the statement, so the file has its full size before the next
// line runs.
void writeFile(const std::string& path, size_t size) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

bool exists(const std::string& path) {
    return fs::exists(path);
}

// Each test works in its own temporary home: it writes cache files, calls show(), and where needed
// runs a whole cleaning with cleanAndWait().
class MWCacheCleanControllerTest : public ui::UiTest {
protected:
    void TearDown() override {
        // The players are shared by the whole process: a story or video left in them would be
        // spared by the next test's cleaning.
        MWStoryPlayerAction::sharedPlayer()->clearPlaylist();
        MWPlayerManager::sharedInstance()->setPlayingStoryId(std::nullopt);
        ClipDeck::destroyForTesting();
        screen.reset();
        ui::UiTest::TearDown();
    }

    // Files written before this call are in the figures, because viewWillAppear() reads them; a
    // later change needs updateLabelContent().
    void show() {
        screen = std::make_shared<MWCacheCleanController>();
        window->setRootViewController(ui::NavigationController::create(screen));
        window->makeKeyAndVisible();
        advance(0.5);
    }
    std::vector<std::string> labels() const {
        return {screen->saveFlowLabel()->text(), screen->totalSizeLabel()->text(),
                screen->audioCountLabel()->text(), screen->videoCountLabel()->text()};
    }
    // False when a button is not found or the cleaning takes longer than ten seconds. The waiting
    // alert has to be examined before the run loop is turned, since the completion takes it down.
    bool cleanAndWait() {
        if (!TestDriver::tapButton(MWCacheCleanController::kCleanButtonTitle)) return false;
        if (!TestDriver::clickAlertButton("确定")) return false;
        EXPECT_TRUE(screen->waitingView() && screen->waitingView()->isVisible());
        EXPECT_EQ(ui::Application::shared().topAlert()->title(), "删除中");
        expectSpinnerInside(*ui::Application::shared().topAlert());
        // cleanCacheOver() runs on this same loop, so once the condition is seen to hold, the
        // alert is gone and the labels are already refreshed.
        return core::RunLoop::main()->runUntil([&] { return !screen->isCleaning(); },
                                               std::chrono::seconds(10));
    }

    // The waiting alert's spinner turns inside the alert's visible face, not below its edge.
    static void expectSpinnerInside(const ui::AlertView& alert) {
        std::vector<std::shared_ptr<ui::ActivityIndicatorView>> spinners;
        for (const auto& v : alert.subviews())
            if (auto s = std::dynamic_pointer_cast<ui::ActivityIndicatorView>(v)) spinners.push_back(s);
        // ASSERT leaves only this helper, not the calling test; it is needed because spinners[0]
        // is read next.
        ASSERT_EQ(spinners.size(), 1u);
        const ui::Rect spinner = spinners[0]->frame();
        EXPECT_TRUE(spinners[0]->isAnimating());
        EXPECT_TRUE(TestDriver::isVisible(*spinners[0]));
        EXPECT_EQ(spinner.size, (ui::Size{37, 37}));
        EXPECT_TRUE(alert.bounds().contains(spinner)) << spinner.y() << " in " << alert.bounds().height();
        // showWaitingView() sets y to 0, so this holds only if the alert has moved the spinner
        // down.
        EXPECT_GE(spinner.y(), 40) << "under the title";
    }

    // These helpers ask the app for its folders, so they point into the temporary home only while
    // appHome exists.
    static std::string cache(const std::string& name) {
        return MWUtilityClass::fileWithCacheFolderPath(name);
    }
    static std::string video(const std::string& name) {
        return MWUtilityClass::getVideoCacheFolderPath() + "/" + name;
    }
    static std::string image(const std::string& name) {
        return MWUtilityClass::getImageCacheFolderPath() + "/" + name;
    }
    static std::string lyric(const std::string& name) {
        return core::AppFolders::caches() + "/lrcTempDic/" + name;
    }

    // The order of these members matters: appHome is built from homeDir's path, and on destruction
    // it ends before the directory it points to is removed.
    testing_support::TempDir homeDir;
    core::AppHomeScope appHome{homeDir.str()};
    std::shared_ptr<MWCacheCleanController> screen;
};

// No files, no key list and no traffic record: each figure must still come out as a zero, not as
// an empty text or an error.
TEST_F(MWCacheCleanControllerTest, EmptyCachesShowZeroes) {
    show();
    EXPECT_TRUE(TestDriver::findView("本地缓存信息"));
    EXPECT_EQ(labels(), (std::vector<std::string>{"本月为您节省流量：0.0M", "本地缓存数据：0.0M", "音频：0个",
                                                  "视频：0个"}));
    EXPECT_TRUE(TestDriver::findView("音频：0个"));
}

TEST_F(MWCacheCleanControllerTest, SavedTrafficCountsOnlyThisMonth) {
    const int32_t thisMonth = MWUtilityClass::getCurrentYearAndMonth();
    // Year and month form one number, so January needs a larger step: 202501 - 89 = 202412, while
    // 202507 - 1 = 202506.
    const int32_t otherMonth = thisMonth % 100 == 1 ? thisMonth - 89 : thisMonth - 1;
    struct Case {
        core::Json record;
        std::string shown;
    };
    // 1536 passes the 1024 limit and turns into 1.5G, while 1023 stays in megabytes. The last
    // three must read as zero for different reasons: another month, a date that is no number, and
    // a record that is no object.
    const Case cases[] = {
        {{{"saveFlowDate", thisMonth}, {"saveFlowNum", 1536.0}}, "本月为您节省流量：1.5G"},
        {{{"saveFlowDate", thisMonth}, {"saveFlowNum", 1023.0}}, "本月为您节省流量：1023.0M"},
        {{{"saveFlowDate", otherMonth}, {"saveFlowNum", 300.0}}, "本月为您节省流量：0.0M"},
        {{{"saveFlowDate", "soon"}, {"saveFlowNum", 300.0}}, "本月为您节省流量：0.0M"},
        {core::Json(), "本月为您节省流量：0.0M"},
    };
    show();
    for (const auto& c : cases) {
        MWUserDefaults::setSaveFlowAndDate(c.record);
        screen->updateLabelContent();
        EXPECT_EQ(screen->saveFlowLabel()->text(), c.shown) << c.record.dump();
    }
}

// The total is 1 + 0.5 + 0.5 + 1 + 0 = 3.0M, with the 4 MB banner left out. Audio is 2 for the
// keys "11" and "12", although 11 has two files and 12 has none. Video is 2 because the empty file
// counts and the folder does not.
TEST_F(MWCacheCleanControllerTest, FiguresCountAudioKeysVideoFilesAndSizes) {
    writeFile(cache("cache_0_11.mp3"), 1024 * 1024);
    writeFile(cache("cache_2_11.mp3"), 512 * 1024);
    writeFile(image("21.png_storyIcon"), 512 * 1024);
    writeFile(image("home_banner"), 4 * 1024 * 1024); // banners do not count
    writeFile(video("55_save.mp4"), 1024 * 1024);
    writeFile(video("56_save.mp4"), 0);
    fs::create_directories(video("folder.mp4")); // a folder is no video
    ASSERT_TRUE(MWPlayCache::writeCacheList(core::Json::array({"11", "55_save.mp4", "12", "56_save.mp4"})));
    show();
    EXPECT_EQ(labels(), (std::vector<std::string>{"本月为您节省流量：0.0M", "本地缓存数据：3.0M", "音频：2个",
                                                  "视频：2个"}));
}

TEST_F(MWCacheCleanControllerTest, CleaningEmptiesTheCachesButSparesWhatIsKeptAndWhatPlays) {
    // Story 11 has two cached qualities; 99 is the one the story player holds; 55 is a cached video.
    for (const char* name : {"cache_0_11.mp3", "cache_2_11.mp3", "cache_1_12.mp3", "cache_0_99.mp3"})
        writeFile(cache(name), 1000);
    writeFile(cache("stray.mp3"), 10);
    // Each key stands for one case: 11 and 12 lose their files and go, 99 is spared, "55_save.mp4"
    // is a video key, and 13 never had a file. Four of the five are audio keys, hence the figure
    // before the cleaning.
    ASSERT_TRUE(MWPlayCache::writeCacheList(core::Json::array({"11", "12", "99", "55_save.mp4", "13"})));
    writeFile(video("55_save.mp4"), 1000);
    writeFile(image("11.png_storyIcon"), 1000);
    writeFile(image("7_banner"), 1000);
    writeFile(lyric("11_V2.lrc"), 10);
    writeFile(lyric("99_V2.lrc"), 10);
    writeFile(lyric("notes.txt"), 10);
    // Has the same story id as the cleaned cache files, which shows that a cleaning goes by folder
    // and leaves a downloaded copy alone.
    const std::string downloaded = MWUtilityClass::fileWithPath("11_0.mp3");
    writeFile(downloaded, 1000);

    // Makes 99 the story that sparedNow() finds as the current one; its cache file and its lyric
    // must both survive.
    auto playing = std::make_shared<MWAStory>();
    playing->setStoryID(99);
    MWStoryPlayerAction::sharedPlayer()->setPlaylist({playing}, 0, false);

    show();
    EXPECT_EQ(screen->audioCountLabel()->text(), "音频：4个");
    ASSERT_TRUE(cleanAndWait());

    for (const char* gone : {"cache_0_11.mp3", "cache_2_11.mp3", "cache_1_12.mp3", "stray.mp3"})
        EXPECT_FALSE(exists(cache(gone))) << gone;
    EXPECT_FALSE(exists(video("55_save.mp4")));
    EXPECT_FALSE(exists(image("11.png_storyIcon")));
    EXPECT_FALSE(exists(lyric("11_V2.lrc")));
    // Kept: the playing story's files, banners, other files of the lyrics folder, downloaded stories.
    EXPECT_TRUE(exists(cache("cache_0_99.mp3")));
    EXPECT_TRUE(exists(lyric("99_V2.lrc")));
    EXPECT_TRUE(exists(image("7_banner")));
    EXPECT_TRUE(exists(lyric("notes.txt")));
    EXPECT_TRUE(exists(downloaded));
    // Keys go with their deleted files; video keys, keys without a file and the spared story's stay.
    EXPECT_EQ(MWPlayCache::readCacheList(), core::Json::array({"99", "55_save.mp4", "13"}));

    EXPECT_FALSE(screen->waitingView());
    EXPECT_TRUE(ui::Application::shared().visibleAlerts().empty());
    // About 1000 bytes are left, which is 0.001 MB and shows as 0.0M. Audio is 2 for the keys 99
    // and 13; video is 0 although its key is still in the list.
    EXPECT_EQ(labels(), (std::vector<std::string>{"本月为您节省流量：0.0M", "本地缓存数据：0.0M", "音频：2个",
                                                  "视频：0个"}));
}

// Covers the two sources the playlist test leaves out: the id in MWPlayerManager and the deck's
// request. Video 56 is the counter-example: it lies in the same folder, is not playing, and must
// go.
TEST_F(MWCacheCleanControllerTest, ThePlayingVideoAndTheOlderPlayersStoryAreSpared) {
    writeFile(cache("cache_0_42.mp3"), 100);
    writeFile(video("55_save.mp4"), 100);
    writeFile(video("56_save.mp4"), 100);
    MWPlayerManager::sharedInstance()->setPlayingStoryId("42");
    // The video's item is not decoded: it stays loading while the test plays it.
    media::PlayerItem::setDefaultLoading(media::PlayerItem::Loading::StandIn);
    ClipDeck::videoPlayerWithContainingViewController(nullptr, nullptr, false)
        ->playVideoWithTitle("video", "http://127.0.0.1/55.mp4", "55", std::nullopt, true, true);
    // sparedNow() takes the deck's request only while isPlaying() holds, so the video has to be
    // started, not just loaded.
    ClipDeck::shared()->playVideo();
    // The loading mode is a static setting, so it is put back at once for the items that later
    // tests create.
    media::PlayerItem::setDefaultLoading(media::PlayerItem::Loading::Decode);
    show();
    ASSERT_TRUE(cleanAndWait());
    EXPECT_TRUE(exists(cache("cache_0_42.mp3")));
    EXPECT_TRUE(exists(video("55_save.mp4")));
    EXPECT_FALSE(exists(video("56_save.mp4")));
}

TEST_F(MWCacheCleanControllerTest, CancellingChangesNothingAndNoListIsWrittenWithoutOne) {
    writeFile(cache("cache_0_11.mp3"), 100);
    show();
    ASSERT_TRUE(TestDriver::tapButton(MWCacheCleanController::kCleanButtonTitle));
    EXPECT_EQ(ui::Application::shared().topAlert()->title(), "确定要清除缓存吗？");
    ASSERT_TRUE(TestDriver::clickAlertButton("取消"));
    // "取消" is not index 1, so the flag must not have been raised, or the button would stay dead
    // for the second half of this test.
    EXPECT_FALSE(screen->isCleaning());
    EXPECT_TRUE(exists(cache("cache_0_11.mp3")));

    ASSERT_TRUE(cleanAndWait());
    EXPECT_FALSE(exists(cache("cache_0_11.mp3")));
    // The deleted file had an id, but there was no list to take its key from, and the cleaning
    // must not leave an empty one behind.
    EXPECT_FALSE(exists(MWPlayCache::cacheListPath()));
}

} // namespace
