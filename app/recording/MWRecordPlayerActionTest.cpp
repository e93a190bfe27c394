// The record player: a saved recording plays from its file to the end and plays again from the start; the
// page hears the simple states in order; pausing while an entry still loads defers its start to the
// resume; a stream that fails reports stop reason 3; without a stream player pausing reports stopped.
#include "app/recording/MWRecordPlayerAction.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/player/stream/AudioModel.h"
#include "app/player/stream/StreamTestSupport.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "app/recording/RecordingTestSupport.h"

namespace {

// Makes the loader's isFeederSettled() answer available to the tests under a public name.
class TestLoader : public AudioModel {
public:
    bool feederSettled() const { return isFeederSettled(); }
};

// A player whose stream players the test can wait for.
template <typename Base> class WatchedPlayer : public Base {
public:
    // No stream player, or one that is not a TestLoader, counts as settled, so a clock waiting on
    // this is not held up before the first play or after destroyStreamer().
    bool settled() const {
        auto loader = std::dynamic_pointer_cast<TestLoader>(this->player());
        return !loader || loader->feederSettled();
    }
    // Counts the stream players made, which shows whether a button press resumed the old stream or
    // began a new one.
    int made = 0;

protected:
    std::shared_ptr<AudioModel> makePlayer() override {
        ++made;
        return std::make_shared<TestLoader>();
    }
};

// Keeps the page's messages as words in order, so a test can compare a whole play with one list.
// The two recordStop() overloads are logged apart: an ending gives "stop" and then "stop:" with
// the reason.
struct PageLog : MWRecordPlayActionDelegate {
    void recordLoading() override { events.push_back("loading"); }
    void recordPlay() override { events.push_back("play"); }
    void recordPause() override { events.push_back("pause"); }
    void recordStop() override { events.push_back("stop"); }
    void recordStop(int32_t reason) override { events.push_back("stop:" + std::to_string(reason)); }
    std::vector<std::string> events;
};

class MWRecordPlayerActionTest : public RecordingTestHome {};

TEST_F(MWRecordPlayerActionTest, ASavedRecordingPlaysFromItsFileToTheEndAndAgainFromTheStart) {
    const std::string path = MWUtilityClass::fileWithPath("recorders/小红帽20140501120000.mp3");
    core::files::createFolders(MWStoryRecorder::recordsPath());
    stream_testing::Mp3Options options;
    options.seconds = 2;
    ASSERT_TRUE(core::files::writeAtomically(path, stream_testing::makeStoryMp3(options)));
    auto record = savedRecord("x");
    record->setAudioUrl("http://127.0.0.1:9/never.mp3"); // never asked: the file is there

    auto page = std::make_shared<PageLog>();
    auto player = std::make_shared<WatchedPlayer<MWRecordPlayerAction>>();
    player->setDelegate(page);
    player->setRecordData(record);
    player->setRecordUrl(path);
    // The condition asks the player afresh instead of holding one loader, because playRecord()
    // replaces the loader during this test.
    stream_testing::StreamClock driver(clock_.clock(), [&] { return player->settled(); });
    player->playRecord();
    EXPECT_EQ(media::AudioSession::sharedInstance()->category(), media::kCategoryPlayback);
    ASSERT_TRUE(
        driver.advanceUntil([&] { return player->state() == MWRecordPlayerAction::StatePlaying; }, 3));
    EXPECT_TRUE(player->isPlaying());

    player->playButtonPressed(); // pause
    ASSERT_TRUE(driver.advanceUntil([&] { return player->state() == MWRecordPlayerAction::StatePaused; }, 1));
    EXPECT_FALSE(player->isPlaying());
    player->playButtonPressed(); // resume
    ASSERT_TRUE(
        driver.advanceUntil([&] { return player->state() == MWRecordPlayerAction::StateStopped; }, 5));
    // "loading" comes from playRecord() itself and the rest from stream changes. Pausing and
    // resuming add only "pause" and "play", with no second "loading", and the end gives both stop
    // messages with reason 1, end of file.
    EXPECT_EQ(page->events, (std::vector<std::string>{"loading", "play", "pause", "play", "stop", "stop:1"}));
    EXPECT_FALSE(player->isPlaying());

    // After the end the button plays the recording again with a fresh stream player.
    player->playButtonPressed();
    // Can be checked before the clock moves, because the press runs playRecord() directly and that
    // calls makePlayer() before it returns.
    EXPECT_EQ(player->made, 2);
    ASSERT_TRUE(
        driver.advanceUntil([&] { return player->state() == MWRecordPlayerAction::StatePlaying; }, 3));
    // A fresh stream has not reached its end, while the finished one would have.
    EXPECT_LT(player->player()->progress(), 1.0);
    player->stopStory();
    // stopStory() only asks the stream to stop. The state and the messages follow from its
    // notification, which has to be delivered before the checks below.
    driver.settle();
    EXPECT_EQ(player->state(), MWRecordPlayerAction::StateStopped);
    EXPECT_EQ(page->events.back(), "stop:2");
}

TEST_F(MWRecordPlayerActionTest, WithoutAStreamPlayerPausingAndStoppingReportStopped) {
    // Both methods return early when there is no stream player and never reach shared_from_this(),
    // so a plain object on the stack is enough here.
    for (auto stop : {&MWRecordPlayerAction::pauseStory, &MWRecordPlayerAction::stopStory}) {
        MWRecordPlayerAction player;
        // Starts from playing, so the stopped state seen below can only come from the call under
        // test.
        player.setState(MWRecordPlayerAction::StatePlaying);
        (player.*stop)();
        EXPECT_EQ(player.state(), MWRecordPlayerAction::StateStopped);
        EXPECT_FALSE(player.isPlaying());
    }
}

TEST_F(MWRecordPlayerActionTest, ARecordingWithNeitherFileNorAddressEndsWithAnError) {
    auto page = std::make_shared<PageLog>();
    auto player = std::make_shared<WatchedPlayer<MWRecordPlayerAction>>();
    player->setDelegate(page);
    player->setRecordData(savedRecord("x"));
    player->setRecordUrl(MWUtilityClass::fileWithPath("recorders/none.mp3"));
    stream_testing::StreamClock driver(clock_.clock(), [&] { return player->settled(); });
    // With no file and no address configureAndStart() reports the error itself, so state() is
    // already stopped when this call returns.
    player->playRecord();
    ASSERT_TRUE(
        driver.advanceUntil([&] { return player->state() == MWRecordPlayerAction::StateStopped; }, 5));
    EXPECT_EQ(page->events.back(), "stop:3");
    // isPlaying() is cleared by a pause, a stop or a natural end, not by reason 3.
    EXPECT_TRUE(player->isPlaying()) << "a failure leaves the wish to play as it was";
}

class MWActivityRecordPlayerTest : public ServerCallTest {};

TEST_F(MWActivityRecordPlayerTest, PausedWhileLoadingItStartsOnlyAtTheResume) {
    auto page = std::make_shared<PageLog>();
    auto player = std::make_shared<WatchedPlayer<MWActivityRecordPlayerAction>>();
    player->setDelegate(page);
    // Set to true first, so that the reset made by the activity variant's configureAndStart() can
    // be seen after playRecord().
    player->setStoryHasRecorder(true);
    player->setRecordUrl(server().baseUrl() + "/audio/1003.mp3");
    stream_testing::StreamClock driver(clock_.clock(), [&] { return player->settled(); });
    player->playRecord();
    EXPECT_FALSE(player->storyHasRecorder());
    // Called while the entry is still ready or loading, so it sets the start-pause flag instead of
    // pausing the stream.
    player->pauseStory();
    EXPECT_TRUE(player->player()->startPause());
    // The entry comes from the test server, so this waits on the main run loop for the whole load.
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return player->player()->isFinishLoading(); },
                                                std::chrono::seconds(10)));
    // Gives a fully loaded stream the chance to start by mistake before the log is checked.
    driver.advance(1);
    EXPECT_EQ(std::count(page->events.begin(), page->events.end(), "play"), 0) << "loaded, but waiting";
    EXPECT_EQ(player->player()->state(), SoundPipe::StateInitialized);

    player->resumeStory();
    ASSERT_TRUE(driver.advanceUntil([&] { return player->state() == MWRecordPlayerAction::StatePlaying; }, 3))
        << ::testing::PrintToString(page->events) << " " << player->player()->state();
    // Traced: playRecord() gives the first "loading", pauseStory() the "pause", resumeStory() the
    // second "loading" and the stream the "play". Reaching the initialized state adds nothing,
    // because the start was held back at the time.
    EXPECT_EQ(page->events, (std::vector<std::string>{"loading", "pause", "loading", "play"}));
    // Released while the driver still exists; the player is declared earlier and would otherwise
    // outlive it.
    player->destroyStreamer();
}

TEST_F(MWRecordPlayerActionTest, DestroyingAPausedStreamStopsItWithoutPlayingItAgain) {
    const std::string path = MWUtilityClass::fileWithPath("recorders/小红帽20140501120000.mp3");
    core::files::createFolders(MWStoryRecorder::recordsPath());
    stream_testing::Mp3Options options;
    options.seconds = 2;
    ASSERT_TRUE(core::files::writeAtomically(path, stream_testing::makeStoryMp3(options)));
    auto page = std::make_shared<PageLog>();
    auto player = std::make_shared<WatchedPlayer<MWRecordPlayerAction>>();
    player->setDelegate(page);
    // No record is set, so the address is empty and the file alone has to carry the play.
    player->setRecordUrl(path);
    stream_testing::StreamClock driver(clock_.clock(), [&] { return player->settled(); });
    player->playRecord();
    ASSERT_TRUE(
        driver.advanceUntil([&] { return player->state() == MWRecordPlayerAction::StatePlaying; }, 3));
    player->playButtonPressed(); // pause
    ASSERT_TRUE(driver.advanceUntil([&] { return player->state() == MWRecordPlayerAction::StatePaused; }, 1));
    // A reference of the test's own: destroyStreamer() gives up the player's, and the stream's
    // state is still read afterwards.
    auto stream = player->player();
    ASSERT_TRUE(stream);
    ASSERT_EQ(stream->state(), SoundPipe::StatePaused);

    // Every state the stream passes through from here on, and every category asked of the session.
    std::vector<int32_t> states;
    // The player's own observer is dropped by destroyStreamer(), so the page's log would show
    // nothing of the stop. This separate one still hears it.
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        kSPStatusChangedNotification, [&](const core::Notification&) { states.push_back(stream->state()); },
        static_cast<const void*>(static_cast<const SoundPipe*>(stream.get())));
    auto session = media::AudioSession::sharedInstance();
    // Taken after the play began, since playRecord() itself sets the playback category; only what
    // destroyStreamer() adds would show.
    const size_t categoriesBefore = session->categoryHistory().size();
    player->destroyStreamer();
    // Delivers the changes still waiting on the main loop, so that the list of states is complete
    // before it is checked.
    core::RunLoop::main()->runUntilIdle();
    EXPECT_FALSE(player->player());
    EXPECT_EQ(stream->state(), SoundPipe::StateStopped);
    EXPECT_EQ(std::count(states.begin(), states.end(), SoundPipe::StatePlaying), 0)
        << ::testing::PrintToString(states);
    EXPECT_EQ(session->categoryHistory().size(), categoriesBefore) << "the session is left alone";
}

} // namespace
