// The two download switches of the settings lists over the real download engine and the local content
// server: turning "仅Wifi网络下载故事" on pauses every download even on Wi-Fi, turning "视频播放" off pauses
// the video downloads only, and turning either back resumes nothing.
#include <gtest/gtest.h>

#include "app/library/wired/LibraryScreenTestSupport.h"
#include "app/settings/MWSettingViewController.h"
#include "testing/content-server/ContentServer.h"

namespace library_screen_test {
namespace {

using content_server::FileFault;
using Engine = MWDownLoadManager;

class SettingsDownloadSwitchesTest : public LibraryScreenTest {
protected:
    void TearDown() override {
        server().releaseStalls();
        engine->pauseAll();
        core::RunLoop::main()->runUntilIdle();
        MWUserDefaults::setBool(false, "DownloadWifiOnly");
        MWUserDefaults::setBool(true, "videoEnable");
        LibraryScreenTest::TearDown();
    }

    // A story on the server whose audio reply stops part way until released.
    Story stalled(int64_t id, bool video = false) {
        auto s = serveStory(id, download_test::patternBytes(300000, static_cast<uint32_t>(id)));
        FileFault fault;
        fault.mode = FileFault::Mode::Stall;
        fault.bytes = 100000;
        server().setFileFault(audioPath(id), fault);
        s->setIsVideo(video);
        return s;
    }
    // Taps the switch of the row with that title on a settings list shown now.
    bool tapSwitch(int group, const std::string& title) {
        auto list = std::make_shared<MWSettingViewController>(group);
        push(list);
        const auto& rows = list->dataSource();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i]->text() != title) continue;
            auto cell = std::dynamic_pointer_cast<MWSettingCell>(
                list->tableView()->cellForRowAtIndexPath({0, static_cast<int>(i)}));
            return cell && TestDriver::tap(cell->theSwitch());
        }
        return false;
    }
    std::vector<int32_t> states(const Stories& stories) const {
        std::vector<int32_t> out;
        for (const auto& s : stories)
            out.push_back(s->state());
        return out;
    }
};

TEST_F(SettingsDownloadSwitchesTest, DownloadSwitchesPauseTheEngineAndTurningBackResumesNothing) {
    const auto audio = stalled(9201);
    const auto video = stalled(9202, true);
    const auto other = stalled(9203);
    const Stories all = {audio, video, other};
    for (const auto& s : all)
        engine->addNewDownLoadTask(s);
    ASSERT_TRUE(waitUntil([&] { return audio->state() == Engine::kStateDownloading; }));
    ASSERT_TRUE(drainWorkQueue());
    const auto before = states(all);
    ASSERT_EQ(before[0], Engine::kStateDownloading);

    // Video off: the video download pauses, the others go on as they were.
    ASSERT_TRUE(tapSwitch(1, "视频播放"));
    EXPECT_FALSE(MWUserDefaults::boolForKey("videoEnable"));
    EXPECT_EQ(states(all), (std::vector<int32_t>{before[0], Engine::kStatePaused, before[2]}));
    // Video on again: stored, and the paused video stays paused.
    ASSERT_TRUE(tapSwitch(1, "视频播放"));
    EXPECT_TRUE(MWUserDefaults::boolForKey("videoEnable"));
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_EQ(video->state(), Engine::kStatePaused);

    // Wi-Fi only on, while on Wi-Fi: every download pauses and nothing stays queued.
    ASSERT_TRUE(tapSwitch(0, "仅Wifi网络下载故事"));
    EXPECT_TRUE(MWUserDefaults::boolForKey("DownloadWifiOnly"));
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_EQ(states(all), std::vector<int32_t>(3, Engine::kStatePaused));
    for (const auto& s : all)
        EXPECT_FALSE(engine->hasQueuedRequests(s->storyID())) << s->storyID();
    // Off again: stored, and nothing resumes.
    ASSERT_TRUE(tapSwitch(0, "仅Wifi网络下载故事"));
    EXPECT_FALSE(MWUserDefaults::boolForKey("DownloadWifiOnly"));
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_EQ(states(all), std::vector<int32_t>(3, Engine::kStatePaused));
    for (const auto& s : all)
        EXPECT_FALSE(engine->hasQueuedRequests(s->storyID())) << s->storyID();
}

} // namespace
} // namespace library_screen_test
