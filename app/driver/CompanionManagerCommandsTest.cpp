// The command mode's scene screens and riddle screen after a launch against the local content server.
#include <gtest/gtest.h>

#include <mutex>

#include "app/companion/MWCompanionLaunch.h"
#include "app/companion/MWRiddlePlayerController.h"
#include "app/companion/screens/MWSceneManagerViewController.h"
#include "app/companion/screens/MWSceneUpdateViewController.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/driver/CompanionCommandTestSupport.h"
#include "app/driver/CompanionManagerCommands.h"
#include "app/player/MWPlayerManager.h"
#include "platform/core/RunLoop.h"
#include "platform/media/AudioSink.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/testing/TestDriver.h"

namespace {

class CompanionManagerCommandsTest : public companion_command_test::CompanionCommandTest {
protected:
    // The scene screen is closed here only while its view still hangs under another view, and
    // before the base class tears the shell down. A test that closed it itself, or never opened
    // it, skips the command.
    void TearDown() override {
        if (auto nav = companionSceneNavigation(); nav && nav->view()->superview()) run("scenes close\n");
        CompanionCommandTest::TearDown();
    }
};

TEST_F(CompanionManagerCommandsTest, ScenesOpenTheManagerAndCloseAgain) {
    auto lines = run("scenes manage\nopen scenes\nwait 1\nscenes manage\nwait 1\nopen scenes\n");
    ASSERT_EQ(lines.size(), 7u); // "ready", then one line a command
    EXPECT_EQ(lines[1], "failed: scenes: the scene screen is not open (open scenes)");
    EXPECT_EQ(lines[2], "ok");
    EXPECT_EQ(lines[4], "ok");
    EXPECT_EQ(lines[6], "failed: open scenes: already open");
    auto nav = companionSceneNavigation();
    ASSERT_TRUE(nav);
    // The manager is still on top, so the refused second "open scenes" did not pop it or start a
    // new screen.
    EXPECT_TRUE(std::dynamic_pointer_cast<MWSceneManagerViewController>(nav->topViewController()));
    EXPECT_EQ(run("scenes close\n"), (std::vector<std::string>{"ready", "ok"}));
    // The shared pointer taken above keeps the controller alive, so its view can still be asked
    // after the close.
    EXPECT_EQ(nav->view()->superview(), nullptr);
}

// Opened as the command mode opens it, the screen starts its first riddle by itself: the host's audio
// loads, plays, and its decoded samples reach the platform's output.
TEST_F(CompanionManagerCommandsTest, RiddlesOpenInRiddleModeAndTheFirstRiddlePlays) {
    struct Sinks {
        std::mutex lock;
        std::vector<std::shared_ptr<media::NullSink>> made;
        // Adds up the frames of all sinks made so far, since the factory may be called more than
        // once. The lock is the one the factory takes while appending, so the list cannot grow
        // during the loop.
        uint64_t written() {
            std::lock_guard guard(lock);
            uint64_t frames = 0;
            for (const auto& sink : made)
                frames += sink->framesWritten();
            return frames;
        }
    };
    auto sinks = std::make_shared<Sinks>();
    // The lambda holds its own shared pointer to the list, so a sink made late still has somewhere
    // to be recorded.
    media::setDefaultSinkFactory([sinks] {
        auto sink = std::make_shared<media::NullSink>();
        std::lock_guard guard(sinks->lock);
        sinks->made.push_back(sink);
        return sink;
    });
    // A destructor puts the default factory back even when an ASSERT leaves the test early;
    // otherwise later tests would get these sinks.
    struct RestoreSink {
        ~RestoreSink() { media::setDefaultSinkFactory(nullptr); }
    } restore;

    EXPECT_EQ(run("open riddles\n"), (std::vector<std::string>{"ready", "ok"}));
    auto manager = MWPlayerManager::sharedInstance();
    EXPECT_EQ(manager->controler_play_mode(), MWPlayerManager::PlayModeRiddle);
    auto riddles = manager->riddlePlayerIfExists();
    ASSERT_TRUE(riddles);
    EXPECT_EQ(riddles->playList().size(), 3u);
    EXPECT_EQ(riddles->photoView()->answerViews().size(), 3u);

    auto action = riddles->playerAction();
    ASSERT_TRUE(action && action->player()) << "the screen started its riddle as it showed";
    EXPECT_EQ(action->riddleData(), riddles->playList().front());
    // The playing state alone is not enough: at least one frame must also have been written to a
    // sink. Each turn moves the UI clock along, and the whole wait is limited to 20 seconds.
    EXPECT_TRUE(core::RunLoop::main()->runUntil(
        [&] {
            ui::TestDriver::advance(0.1, 0.05);
            return action->state() == MWRiddlePlayerAction::kStatePlaying && sinks->written() > 0;
        },
        std::chrono::seconds(20)))
        << "state " << action->state() << ", " << sinks->written() << " frames written";
    EXPECT_EQ(riddles->buttonType(), 1) << "the play button shows pause while the riddle sounds";

    // Once the splash has gone, a finger on an answer's name picks it: 小狗 is wrong, 蝴蝶 answers the
    // first riddle.
    advance(5);
    EXPECT_EQ(run("tap 小狗\ntap 蝴蝶\n"), (std::vector<std::string>{"ready", "ok", "ok"}));
    for (const auto& answer : riddles->photoView()->answerViews()) {
        SCOPED_TRACE(answer->answer);
        // Checks both directions: the right answer must carry the mark, and the others, including
        // the one tapped first, must not.
        EXPECT_EQ(answer->viewWithTag(MWRiddleAnswerView::kCorrectTag) != nullptr, answer->answer == "蝴蝶");
    }
    EXPECT_TRUE(riddles->photoView()->lastSoundPath().ends_with("answerRight.mp3"));
    // The wrong tap before the right one does not keep the riddle out of the stored record.
    EXPECT_EQ(MWRiddlePlayerController::readRecord(), (core::Json{{"1", {"301"}}}));

    EXPECT_EQ(run("open riddles\n"),
              (std::vector<std::string>{"ready", "failed: open riddles: already open"}));
}

} // namespace
