// The command mode's video commands: playing an address full screen, the state line, driving the player
// (full screen, controls, pause and play, next, quit), and the refusals (no video on, a bad address, an
// audio story).
#include "app/driver/VideoCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/driver/CommandServerTestSupport.h"
#include "app/player/video/ClipDeck.h"
#include "app/player/wired/PlayerTestSupport.h"
#include "app/shell/ShellTestSupport.h"
#include "platform/ui/Image.h"
#include "platform/ui/testing/TestDriver.h"
#include "testing/content-server/ContentServer.h"

namespace {

class VideoCommandsTest : public CommandServerTest {
protected:
    void TearDown() override {
        ShellTest::TearDown();
        player_testing::resetSharedPlayers();
    }
    // A local video of `seconds` that the clock-paced player can play.
    std::string localVideo(double seconds) {
        auto path = root_->path() / "clip.mp4";
        std::ofstream(path) << "frames";
        std::ofstream(path.string() + media::PlayerItem::kDurationSidecarSuffix) << seconds;
        return "file://" + path.string();
    }
};

TEST_F(VideoCommandsTest, AnAddressPlaysFullScreenAndTheCommandsDriveThePlayer) {
    EXPECT_EQ(run("video")[1], "video: none");
    const std::string url = localVideo(20);
    auto lines = run("video url " + url + " 小视频");
    ASSERT_EQ(lines.back(), "ok");
    core::RunLoop::main()->runUntilIdle();
    auto deck = ClipDeck::shared();
    ASSERT_TRUE(deck);
    EXPECT_TRUE(deck->isPlaying());
    EXPECT_EQ(run("video")[1], "video 0 \"小视频\" playing 00:00/00:20 fullscreen controls-shown entry 1/1");

    struct Step {
        const char* command;
        bool playing;
        bool fullScreen;
    };
    for (const Step& step : {Step{"video pause", false, true}, Step{"video play", true, true},
                             Step{"video full", true, false}, Step{"video full", true, true}}) {
        EXPECT_EQ(run(step.command).back(), "ok") << step.command;
        core::RunLoop::main()->runUntilIdle();
        EXPECT_EQ(deck->isPlaying(), step.playing) << step.command;
        EXPECT_EQ(deck->isFullScreen(), step.fullScreen) << step.command;
    }
    EXPECT_EQ(run("video next").back(), "ok");
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(deck->playingStoryIndex(), 0) << "a one-video list wraps to itself";
    EXPECT_TRUE(deck->isPlaying());

    EXPECT_EQ(run("video quit").back(), "ok");
    EXPECT_TRUE(deck->videoHasQuit());
    EXPECT_EQ(run("video pause").back(), "failed: video pause: no video is on");
}

TEST_F(VideoCommandsTest, ThePngOfAFullScreenVideoIsUprightAndWideAsTheWindowShowsIt) {
    // Full screen, the video lays itself out on its side over the portrait screen; the desktop window
    // shows it upright in a wide window, and so does the saved picture. Off full screen both are portrait.
    launchLater(); // the app's window, which the video is presented over
    ASSERT_EQ(run("video url " + localVideo(20) + " 小视频").back(), "ok");
    core::RunLoop::main()->runUntilIdle();
    ASSERT_TRUE(ClipDeck::shared() && ClipDeck::shared()->isFullScreen());
    struct Step {
        const char* command; // before the picture
        int width, height;   // of the picture, in pixels
    };
    for (const Step& step :
         {Step{nullptr, 960, 640}, Step{"video full", 640, 960}, Step{"video full", 960, 640}}) {
        SCOPED_TRACE(step.command ? step.command : "full screen");
        if (step.command) {
            ASSERT_EQ(run(step.command).back(), "ok");
            ui::TestDriver::advance(1.0); // the full screen's presentation or dismissal ends
        }
        const std::string path = (root_->path() / "shot.png").string();
        ASSERT_EQ(run("png " + path).back(), "ok");
        auto picture = ui::Image::fromFile(path);
        ASSERT_TRUE(picture.ok()) << picture.error().message;
        EXPECT_EQ((*picture)->pixelWidth(), step.width);
        EXPECT_EQ((*picture)->pixelHeight(), step.height);
    }
}

TEST_F(VideoCommandsTest, BadAddressesAndAudioStoriesAreRefused) {
    launchLater();
    struct Case {
        const char* command;
        const char* reply;
    };
    for (const Case& c :
         {Case{"video url ftp://host/a.mp4", "failed: video url: an http, https or file address is needed"},
          Case{"video url", "failed: video url: an http, https or file address is needed"},
          Case{"video next", "failed: video next: no video is on"},
          Case{"video spin", "failed: video spin: no video is on"},
          Case{"open video 1001", "failed: story 1001 has no video"},
          Case{"open video x", "failed: open video: "}}) {
        const auto reply = run(c.command).back();
        EXPECT_EQ(reply.rfind(c.reply, 0), 0u) << c.command << " -> " << reply;
    }
    EXPECT_FALSE(ClipDeck::shared());
}

} // namespace
