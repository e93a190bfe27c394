// The sleep timer over real playback: the playing-screen container plays downloaded stories (tones encoded
// by LAME) through the shared story player on the manual clock, and the timer stops it after a story count
// or a time.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "app/foundation/MWAStory.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWPlayingViewController.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/PlayerTestSupport.h"
#include "app/player/alarm/MWAlarm.h"
#include "app/player/alarm/MWAlarmNotifications.h"
#include "platform/core/AppFolders.h"
#include "platform/media/MediaTestSupport.h"
#include "platform/net/Reachability.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace sleep_timer_playback_test {

using Player = MWStoryPlayerAction;

// Fixture that plays real audio files against the manual clock. SetUp clears the process-wide
// player, alarm and screen state, then records two things from notices: the index of each story
// that starts and the time the alarm finishes. The tests build stories with localStory, start them
// with play, arm the shared alarm and drive the clock with playUntil.
class SleepTimerPlaybackTest : public ui::UiTest {
protected:
    void SetUp() override {
        ui::UiTest::SetUp();
        // Downloaded files only: nothing may reach for the network.
        savedNetwork = net::Reachability::networkStatus();
        net::Reachability::setNetworkStatus(net::NotReachable);
        resetShared();
        // The index is read while the notice is delivered, so started lists the stories in playing
        // order: {0, 1} means the first and then the second story began.
        startToken = core::NotificationCenter::defaultCenter().addObserver(
            kMWPlayerStartPlayingOneStoryNotification,
            [this](const core::Notification&) { started.push_back(Player::sharedPlayer()->currentIndex()); });
        // finishedAt stays 0 until the alarm's finish notice arrives, which is why a test can wait
        // for a value above 0.
        finishedToken =
            MWAlarmNotifications::addObserver([this](const core::Notification&) { finishedAt = clock.now(); },
                                              nullptr, kMWAlarmDidFinishedNotification);
    }
    void TearDown() override {
        // Both callbacks capture this and write to the fixture, so they are dropped before the
        // player is stopped and the shared objects are torn down.
        startToken.reset();
        finishedToken.reset();
        if (pc) {
            pc->player()->stop();
        }
        pc.reset();
        resetShared();
        core::RunLoop::main()->clear();
        net::Reachability::setNetworkStatus(savedNetwork);
        ui::UiTest::TearDown();
    }
    // Runs before and after each test because the player, the alarm and the playing screen's state
    // are shared by the process, and leftovers would reach the next test.
    static void resetShared() {
        MWPlayerHelper::resetForTesting();
        Player::clearPlayer();
        MWAlarm::destorySharedInstance();
        MWPlayingViewController::resetProcessState();
    }

    // A story whose audio is a downloaded tone of `seconds`.
    static std::shared_ptr<MWAStory> localStory(int64_t id, double seconds) {
        auto story = player_testing::freshStory(id, "story " + std::to_string(id));
        const auto bytes = media::testing::encodeTone(media::makeTone(44100, 1, 440, seconds, 0.3));
        const std::filesystem::path path = story->localAudioFilePath();
        // An output stream creates the file but not its folders. The temporary stream closes at
        // the end of its statement, so the bytes are written before the story is returned.
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return story;
    }

    // The container plays the list from its first story.
    void play(std::vector<std::shared_ptr<MWAStory>> stories) {
        pc = std::make_shared<MWPlayingViewController>();
        pc->view();
        pc->playStories(stories, 0);
        pc->player()->play();
        // A failed ASSERT here returns from play only. The calling test records the failure but
        // carries on.
        ASSERT_TRUE(playUntil([&] { return pc->player()->state() == Player::StatePlaying; }));
    }

    bool playUntil(const std::function<bool()>& pred) { return player_testing::playUntil(clock, pred); }

    testing_support::TempDir dir;
    // Built from dir, so it must be declared after it. Members are destroyed in reverse order, so
    // the home scope also ends before the folder object does.
    core::AppHomeScope home{dir.str()};
    net::NetworkStatus savedNetwork = net::NotReachable;
    std::shared_ptr<MWPlayingViewController> pc;
    std::vector<uint32_t> started;
    double finishedAt = 0;
    core::ObserverToken startToken;
    core::ObserverToken finishedToken;
};

TEST_F(SleepTimerPlaybackTest, CountingTwoStoriesStopsAtTheEndOfTheSecond) {
    play({localStory(501, 1.5), localStory(502, 1.5), localStory(503, 1.5)});
    // Counting starts while story 501 is already playing, and that story counts as the first of
    // the two: remains drops to 1 when it is done, and the alarm finishes after 502.
    MWAlarm::sharedInstance()->startCounting(2);

    ASSERT_TRUE(playUntil([] { return MWAlarm::sharedInstance()->remains() == 1; }));
    EXPECT_EQ(MWAlarm::sharedInstance()->state(), MWAlarm::kStateRunning);
    ASSERT_TRUE(playUntil([&] { return started.size() == 2; })) << "the next story plays";

    ASSERT_TRUE(playUntil([] { return MWAlarm::sharedInstance()->state() == MWAlarm::kStateFinished; }));
    ASSERT_TRUE(playUntil([&] { return pc->player()->state() == Player::StateStopped; }));
    EXPECT_EQ(started, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(pc->player()->currentIndex(), 1u);
    // Nothing starts the third story afterwards.
    const double stoppedAt = clock.now();
    // Three seconds is twice the length of a story, enough for an unwanted start of 503 to show up
    // in started.
    playUntil([&] { return clock.now() > stoppedAt + 3; });
    EXPECT_EQ(started.size(), 2u);
    EXPECT_EQ(pc->player()->state(), Player::StateStopped);
}

TEST_F(SleepTimerPlaybackTest, TimingStopsTheStoryWhenTheTimeRunsOut) {
    // Each story lasts 20 seconds against a timer of 3, so the end of a story cannot be what stops
    // the player.
    play({localStory(601, 20), localStory(602, 20)});
    // Taken after play returns, because waiting for the player to start may already have moved the
    // clock.
    const double startedAt = clock.now();
    MWAlarm::sharedInstance()->startTiming(3);

    ASSERT_TRUE(playUntil([&] { return finishedAt > 0; }));
    EXPECT_NEAR(finishedAt - startedAt, 3.0, 0.1);
    ASSERT_TRUE(playUntil([&] { return pc->player()->state() == Player::StateStopped; }));
    EXPECT_EQ(started, std::vector<uint32_t>{0});
    EXPECT_EQ(pc->player()->currentIndex(), 0u);
    EXPECT_LT(pc->player()->playedTime(), 20.0) << "stopped mid-story";
}

} // namespace sleep_timer_playback_test
