// The stream player fed from memory: whole stories to the end (with and without ID3 and Info frames), short
// files, data running out and resuming, pauses, seeks, stops at every stage, errors, bad input, duration,
// and the interruption registry. Time is a ManualClock; the clock-paced sink plays as much as it moves.
#include "app/player/stream/SoundPipe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/player/MWPlayerVolumemanager.h"
#include "app/player/stream/StreamTestSupport.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Clock.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/media/AudioQueue.h"
#include "platform/media/AudioSession.h"
#include "platform/media/AudioSink.h"
#include "platform/media/Mp3Decoder.h"
#include "platform/ui/Application.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

using stream_testing::MemoryPipe;
using stream_testing::Mp3Options;
using stream_testing::StatusRecorder;
using stream_testing::StreamClock;

class SoundPipeTest : public ::testing::Test {
protected:
    SoundPipeTest() : home_(dir_.str()) {}

    void SetUp() override {
        media::AudioSession::destroyInstance();
        media::SystemVolume::destroyInstance();
        MWPlayerVolumemanager::resetRamp();
    }

    void TearDown() override {
        for (auto& pipe : pipes_)
            pipe->stop();
        for (auto& pipe : pipes_)
            waitForThreadEnd(pipe);
        pipes_.clear();
        core::RunLoop::main()->runUntilIdle();
        core::RunLoop::main()->clear();
        MWPlayerVolumemanager::resetRamp();
        MWIPhoneStartEngine::releaseInstance();
        media::AudioSession::destroyInstance();
        media::SystemVolume::destroyInstance();
    }

    struct Player {
        std::shared_ptr<MemoryPipe> pipe;
        std::shared_ptr<media::NullSink> sink;
    };

    Player makePlayer(std::string bytes, int32_t total = -1) {
        Player p{std::make_shared<MemoryPipe>(), std::make_shared<media::NullSink>()};
        p.pipe->hold(std::move(bytes), total);
        p.pipe->setAudioSink(p.sink);
        pipes_.push_back(p.pipe);
        return p;
    }

    StreamClock driver() {
        return StreamClock(clock_.clock(), [this] {
            for (auto& pipe : pipes_) {
                if (!pipe->feederSettled()) return false;
            }
            return true;
        });
    }

    static void waitForThreadEnd(const std::shared_ptr<MemoryPipe>& pipe) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (pipe->threadRunning() && std::chrono::steady_clock::now() < deadline) {
            core::RunLoop::main()->runUntilIdle();
            std::this_thread::yield();
        }
        EXPECT_FALSE(pipe->threadRunning()) << "the feeding thread did not end";
        core::RunLoop::main()->runUntilIdle();
    }

    testing_support::TempDir dir_;
    core::AppHomeScope home_;
    core::ManualClockScope clock_;
    std::vector<std::shared_ptr<MemoryPipe>> pipes_;
};

// A thread just started has its loop before its feed tick is scheduled; meanwhile it must not look
// caught up with the clock, or a driver would move the clock on before the thread had any turn. Once it
// looks settled, a step of the clock brings its first ticks. Several starts, as the window is short.
TEST_F(SoundPipeTest, AStartingThreadLooksBusyUntilItsFeedTickIsScheduled) {
    const std::string story = stream_testing::makeStoryMp3({2, 64, 44100, 1, false, true});
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        auto player = makePlayer(story);
        auto& pipe = player.pipe;
        auto clock = driver();
        pipe->start();
        clock.advance(0.05);
        EXPECT_GT(pipe->feedTicks(), 0u) << "the clock moved on before the thread scheduled its tick";
        pipe->stop();
        waitForThreadEnd(pipe);
        pipes_.clear();
    }
}

TEST_F(SoundPipeTest, PlaysAWholeStoryToTheEndWhateverItsFrames) {
    struct Case {
        const char* name;
        Mp3Options options;
    };
    const Case cases[] = {
        {"mono 64 kbps with an Info frame", {6, 64, 44100, 1, false, true}},
        {"ID3v2 tag and Xing/Info frame", {6, 64, 44100, 1, true, true}},
        {"no Info frame", {6, 64, 44100, 1, false, false}},
        {"stereo 128 kbps", {5, 128, 44100, 2, false, true}},
        {"MPEG-2 22.05 kHz 32 kbps", {6, 32, 22050, 1, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto player = makePlayer(stream_testing::makeStoryMp3(c.options));
        auto& pipe = player.pipe;
        StatusRecorder recorder(pipe);
        auto clock = driver();
        pipe->start();
        double maxProgress = 0;
        double durationWhilePlaying = 0;
        ASSERT_TRUE(clock.advanceUntil([&] { return pipe->isStopped(); }, c.options.seconds + 5, 0.05,
                                       [&] {
                                           if (pipe->isPlaying()) {
                                               maxProgress = std::max(maxProgress, pipe->progress());
                                               durationWhilePlaying = pipe->duration();
                                           }
                                       }))
            << "state " << pipe->state() << " fill " << pipe->bufferFillPercentage() << " byte "
            << pipe->byteIndex() << " frames " << player.sink->framesWritten() << " progress "
            << pipe->progress();
        EXPECT_EQ(pipe->stopReason(), SoundPipe::StopReasonEOF);
        EXPECT_EQ(pipe->errorCode(), SoundPipe::NoError);
        // One notification per change (1, 2, 4, 5, 7, 8), each delivered on the main thread and naming the
        // state it announces (the pipe may have moved on by the time it arrives).
        EXPECT_EQ(recorder.states().size(), 6u) << recorder.describe();
        EXPECT_TRUE(recorder.passedThrough({1, 2, 5, 8})) << recorder.describe();
        EXPECT_FALSE(recorder.deliveredOffMain());
        EXPECT_NEAR(durationWhilePlaying, c.options.seconds, 0.15);
        EXPECT_GE(maxProgress, c.options.seconds - 0.4);
        EXPECT_LE(maxProgress, durationWhilePlaying + 0.3);
        // The whole story was rendered, its tail included.
        EXPECT_GE(double(player.sink->framesWritten()), (c.options.seconds - 0.3) * c.options.sampleRate);
        waitForThreadEnd(pipe);
        EXPECT_EQ(pipe->tempAudioDataLength(), 0u) << "the held bytes are released when the thread ends";
        pipe->stop();
        pipes_.clear();
    }
}

// A short recording (isRecordAudio) starts through the end-of-file flush (state 3) as soon as all of it is
// read; any other short file starts once the feed reaches its end.
TEST_F(SoundPipeTest, AFileTooShortToFillFifteenBuffersStartsOnceWhollyRead) {
    for (bool recording : {false, true})
        for (double seconds : {0.2, 0.6, 1.2}) {
            SCOPED_TRACE(std::string(recording ? "recording " : "story ") + std::to_string(seconds));
            auto player = makePlayer(stream_testing::makeStoryMp3({seconds}));
            auto& pipe = player.pipe;
            pipe->setIsRecordAudio(recording);
            StatusRecorder recorder(pipe);
            auto clock = driver();
            pipe->start();
            ASSERT_TRUE(clock.advanceUntil([&] { return pipe->isStopped(); }, seconds + 3))
                << recorder.describe();
            EXPECT_EQ(pipe->stopReason(), SoundPipe::StopReasonEOF);
            EXPECT_TRUE(recorder.passedThrough({2, 5, 8})) << recorder.describe();
            EXPECT_EQ(recorder.passedThrough({2, 3, 4, 5, 8}), recording) << recorder.describe();
            EXPECT_GE(double(player.sink->framesWritten()), 0.8 * seconds * 44100);
            waitForThreadEnd(pipe);
            pipes_.clear();
        }
}

TEST_F(SoundPipeTest, DurationFollowsTheLengthAndIsNeverNegative) {
    struct Case {
        int32_t fileLength;
        bool lowStory;
        double expected;
    };
    const Case cases[] = {
        {0, false, 0.0}, {0, true, 0.0}, {8000, false, 1.0}, {8000, true, 2.0}, {64000, false, 8.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileLength);
        auto pipe = std::make_shared<MemoryPipe>();
        pipe->setFileLength(c.fileLength);
        pipe->setIsLowStory(c.lowStory);
        EXPECT_EQ(pipe->calculatedBitRate(), 0.0); // nothing parsed: the default rate applies
        EXPECT_DOUBLE_EQ(pipe->duration(), c.expected);
    }
}

TEST_F(SoundPipeTest, DurationIsNeverNegativeWhenTheLengthIsBelowTheDataOffset) {
    // An ID3 tag puts the first frame (the data offset) well into the file.
    auto player = makePlayer(stream_testing::makeStoryMp3({3, 64, 44100, 1, true, true}));
    auto& pipe = player.pipe;
    auto clock = driver();
    ASSERT_TRUE(clock.startsPlaying(*pipe));
    EXPECT_NEAR(pipe->duration(), 3.0, 0.15);
    for (int32_t length : {0, 100}) {
        SCOPED_TRACE(length);
        pipe->setFileLength(length);
        EXPECT_EQ(pipe->duration(), 0.0);
    }
}

TEST_F(SoundPipeTest, HeldDataRunningOutPausesAndResumesFromTheSameByte) {
    const std::string whole = stream_testing::makeStoryMp3({8});
    const std::string first = whole.substr(0, whole.size() * 4 / 10);
    auto player = makePlayer(first, int32_t(whole.size()));
    auto& pipe = player.pipe;
    auto clock = driver();
    pipe->start();
    ASSERT_TRUE(clock.advanceUntil([&] { return pipe->isPaused(); }, 10)) << "state " << pipe->state();
    EXPECT_EQ(pipe->pauseReason(), SoundPipe::PauseReasonNoData);
    EXPECT_EQ(pipe->byteIndex(), int32_t(first.size()));
    EXPECT_FALSE(pipe->shouldResumeAfterAppend());

    // Nothing arrives: the player waits where it is.
    clock.advance(2);
    EXPECT_TRUE(pipe->isPaused());
    EXPECT_EQ(pipe->byteIndex(), int32_t(first.size()));

    pipe->append(whole.substr(first.size()));
    EXPECT_TRUE(pipe->shouldResumeAfterAppend());
    pipe->start();
    EXPECT_TRUE(pipe->isPlaying());
    ASSERT_TRUE(clock.playsToTheEnd(*pipe, 12));
    // Neither a gap nor a repeat where the data ran out.
    EXPECT_GE(double(player.sink->framesWritten()), (8 - 0.3) * 44100);
    EXPECT_LE(double(player.sink->framesWritten()), (8 + 0.3) * 44100);
}

TEST_F(SoundPipeTest, PausingWhileStarvedMakesItAUserPause) {
    const std::string whole = stream_testing::makeStoryMp3({8});
    auto player = makePlayer(whole.substr(0, whole.size() / 2), int32_t(whole.size()));
    auto& pipe = player.pipe;
    auto clock = driver();
    pipe->start();
    ASSERT_TRUE(clock.advanceUntil([&] { return pipe->isPaused(); }, 10));
    ASSERT_EQ(pipe->pauseReason(), SoundPipe::PauseReasonNoData);

    pipe->pause();
    EXPECT_TRUE(pipe->isPaused());
    EXPECT_EQ(pipe->pauseReason(), SoundPipe::PauseReasonUser);
    pipe->append(whole.substr(whole.size() / 2));
    EXPECT_FALSE(pipe->shouldResumeAfterAppend()) << "a user pause is not resumed by arriving data";

    pipe->pause(); // the toggle resumes a user pause
    EXPECT_TRUE(pipe->isPlaying());
}

TEST_F(SoundPipeTest, UserPauseHoldsThePositionAndResumes) {
    auto player = makePlayer(stream_testing::makeStoryMp3({10}));
    auto& pipe = player.pipe;
    auto clock = driver();
    ASSERT_TRUE(clock.startsPlaying(*pipe, 1.0));

    pipe->pause();
    EXPECT_TRUE(pipe->isPaused());
    EXPECT_EQ(pipe->pauseReason(), SoundPipe::PauseReasonUser);
    const double held = pipe->progress();
    clock.advance(2);
    EXPECT_TRUE(pipe->isPaused());
    EXPECT_NEAR(pipe->progress(), held, 1e-6);

    pipe->pause();
    EXPECT_TRUE(pipe->isPlaying());
    clock.advance(1);
    EXPECT_GT(pipe->progress(), held + 0.8);

    pipe->pause();
    pipe->start(); // start() resumes a paused player too
    EXPECT_TRUE(pipe->isPlaying());
    ASSERT_TRUE(clock.playsToTheEnd(*pipe, 12));
}

// The feed tick runs only while it has something to do: with every buffer queued or the held bytes used up,
// it rests (no tick for seconds of clock, where polling would make a hundred a second)
// until the event that gives it work again, after which the story plays to its end.
TEST_F(SoundPipeTest, TheFeedTickRestsUntilThereIsSomethingToFeed) {
    const std::string whole = stream_testing::makeStoryMp3({8});
    struct Case {
        const char* name;
        size_t held; // bytes held at the start (of the whole story)
        std::function<bool(MemoryPipe&)> idle;
        std::function<void(MemoryPipe&)> wake;
    };
    const Case cases[] = {
        {"every buffer queued, paused by the user", whole.size(),
         [](MemoryPipe& p) { return p.isPlaying() && p.progress() > 0.5; },
         [](MemoryPipe& p) {
             p.pause();
             ASSERT_TRUE(p.isPaused());
         }},
        {"the held bytes used up", whole.size() / 2,
         [](MemoryPipe& p) { return p.isPaused() && p.pauseReason() == SoundPipe::PauseReasonNoData; },
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto player = makePlayer(whole.substr(0, c.held), int32_t(whole.size()));
        auto& pipe = player.pipe;
        auto clock = driver();
        pipe->start();
        ASSERT_TRUE(clock.advanceUntil([&] { return c.idle(*pipe); }, 10)) << "state " << pipe->state();
        if (c.wake) c.wake(*pipe);
        clock.advance(0.1); // the tick that finds nothing to do
        const uint64_t ticks = pipe->feedTicks();
        clock.advance(2.0);
        EXPECT_LE(pipe->feedTicks(), ticks + 1) << "the feed tick kept running with nothing to feed";

        // What gives it work again.
        if (c.held < whole.size()) {
            pipe->append(whole.substr(c.held));
            pipe->start();
        } else {
            pipe->pause(); // resumes
        }
        ASSERT_TRUE(clock.playsToTheEnd(*pipe, 12));
        EXPECT_GT(pipe->feedTicks(), ticks + 1);
        waitForThreadEnd(pipe);
        pipes_.clear();
    }
}

TEST_F(SoundPipeTest, SeekStopsForAMomentAndPlaysOnFromTheTarget) {
    auto player = makePlayer(stream_testing::makeStoryMp3({20}));
    auto& pipe = player.pipe;
    StatusRecorder recorder(pipe);
    auto clock = driver();
    ASSERT_TRUE(clock.startsPlaying(*pipe, 1.0));

    const size_t before = recorder.states().size();
    pipe->seekToTime(12.0);
    ASSERT_TRUE(clock.advanceUntil(
        [&] { return pipe->stopReason() == SoundPipe::StopReasonTemporary && pipe->isPlaying(); }, 3));
    EXPECT_GE(recorder.states().size(), before + 4) << "7, 8, 4 and 5 again: " << recorder.describe();
    EXPECT_NEAR(pipe->progress(), 12.0, 0.6);

    ASSERT_TRUE(clock.playsToTheEnd(*pipe, 12));
}

TEST_F(SoundPipeTest, ASeekNearTheEndEndsTheStory) {
    for (double fromEnd : {3.0, 0.05, -5.0}) {
        SCOPED_TRACE(fromEnd);
        auto player = makePlayer(stream_testing::makeStoryMp3({10}));
        auto& pipe = player.pipe;
        auto clock = driver();
        ASSERT_TRUE(clock.startsPlaying(*pipe, 0.5));
        pipe->seekToTime(pipe->duration() - fromEnd);
        ASSERT_TRUE(clock.playsToTheEnd(*pipe, 1.0));
        EXPECT_EQ(pipe->errorCode(), SoundPipe::NoError);
        waitForThreadEnd(pipe);
        pipes_.clear();
    }
}

TEST_F(SoundPipeTest, StopBeforeTheThreadRanLeavesStoppedThenIdle) {
    auto player = makePlayer(stream_testing::makeStoryMp3({2}));
    auto& pipe = player.pipe;
    {
        // Holding the object lock keeps the new thread from its first step.
        std::lock_guard<std::recursive_mutex> hold(pipe->objectLock());
        pipe->start();
        EXPECT_EQ(pipe->state(), SoundPipe::StateStartingFileThread);
        pipe->stop();
        EXPECT_EQ(pipe->state(), SoundPipe::StateStopped);
        EXPECT_EQ(pipe->stopReason(), SoundPipe::StopReasonUser);
    }
    waitForThreadEnd(pipe);
    EXPECT_EQ(pipe->state(), SoundPipe::StateInitialized);
    EXPECT_EQ(pipe->errorCode(), SoundPipe::NoError);
}

TEST_F(SoundPipeTest, StopEndsTheThreadWhileTheQueueIsFull) {
    auto player = makePlayer(stream_testing::makeStoryMp3({30}));
    auto& pipe = player.pipe;
    auto clock = driver();
    ASSERT_TRUE(clock.startsPlaying(*pipe));
    // The clock stands still: the queue holds what the start filled, and the feeder rests until it has
    // played half of it.
    clock.settle();
    ASSERT_GE(pipe->bufferFillPercentage(), 1.0);

    pipe->stop();
    EXPECT_EQ(pipe->state(), SoundPipe::StateStopped);
    EXPECT_EQ(pipe->stopReason(), SoundPipe::StopReasonUser);
    EXPECT_EQ(pipe->tempAudioDataLength(), 0u) << "stop returned before the feeding thread had cleaned up";
    EXPECT_EQ(pipe->errorCode(), SoundPipe::NoError);
}

// While a story plays, the feeding thread refills the queue once half of it has played, several buffers in
// one tick, instead of waking for every buffer played; and the queue never runs dry meanwhile.
TEST_F(SoundPipeTest, WhilePlayingTheFeederRefillsInFewTicks) {
    auto player = makePlayer(stream_testing::makeStoryMp3({30}));
    auto& pipe = player.pipe;
    auto clock = driver();
    ASSERT_TRUE(clock.startsPlaying(*pipe));
    const uint64_t ticks = pipe->feedTicks();
    const double progress = pipe->progress();
    const double seconds = 6.0;
    clock.advance(seconds);
    ASSERT_TRUE(pipe->isPlaying()) << "state " << pipe->state();
    EXPECT_NEAR(pipe->progress() - progress, seconds, 0.06);
    // A buffer holds at most 2048 bytes: at least this many buffers were played and handed back.
    const double buffersPlayed = seconds * pipe->calculatedBitRate() / 8.0 / SoundPipe::kAQDefaultBufSize;
    ASSERT_GT(buffersPlayed, 20.0);
    EXPECT_LE(double(pipe->feedTicks() - ticks), buffersPlayed / 2) << "the feeder woke for every buffer";
}

// A refill fills every buffer: packets that find the queue full wait, and go first at the next refill; and
// every frame of the story is rendered once, in a story whose packets waited so many times. (How often the
// feeder wakes is left to the playback benchmark: the queue's thread starts a write with whatever the feeder
// has queued by then, so how many buffers a write takes, and with it the count of refills in a stretch,
// depends on how the two threads meet.)
TEST_F(SoundPipeTest, ARefillFillsEveryBufferAndLosesNoFrame) {
    const std::string story = stream_testing::makeStoryMp3({24});
    auto decoded = media::Mp3Decoder::decodeAll(reinterpret_cast<const uint8_t*>(story.data()), story.size());
    ASSERT_TRUE(decoded.ok());
    auto player = makePlayer(story);
    auto& pipe = player.pipe;
    auto clock = driver();
    ASSERT_TRUE(clock.startsPlaying(*pipe, 1.0));
    const double seconds = 12.0;
    int32_t mostQueued = 0;
    ASSERT_FALSE(clock.advanceUntil([&] { return !pipe->isPlaying(); }, seconds, 0.05,
                                    [&] { mostQueued = std::max(mostQueued, pipe->buffersQueued()); }));
    EXPECT_EQ(mostQueued, SoundPipe::kNumAQBufs) << "no refill filled every buffer";
    ASSERT_TRUE(clock.playsToTheEnd(*pipe, 16));
    EXPECT_EQ(player.sink->framesWritten(), decoded->samples.size());
}

// The slice check (seeks, the end of the file, an empty queue) rests while a story plays with buffers
// queued, and is back in time for what gives it work: the file's end, a seek, the queue running dry.
TEST_F(SoundPipeTest, WhilePlayingTheSliceCheckRestsUntilItHasSomethingToCheck) {
    auto player = makePlayer(stream_testing::makeStoryMp3({30}));
    auto& pipe = player.pipe;
    auto clock = driver();
    ASSERT_TRUE(clock.startsPlaying(*pipe, 1.0));
    uint64_t checks = pipe->sliceChecks();
    clock.advance(6.0);
    ASSERT_TRUE(pipe->isPlaying()) << "state " << pipe->state();
    EXPECT_LE(pipe->sliceChecks(), checks + 1) << "a check every 0.25 s with nothing to check";

    pipe->seekToTime(20.0);
    ASSERT_TRUE(clock.advanceUntil(
        [&] { return pipe->stopReason() == SoundPipe::StopReasonTemporary && pipe->isPlaying(); }, 1.0));
    EXPECT_NEAR(pipe->progress(), 20.0, 0.6);
    checks = pipe->sliceChecks();
    ASSERT_TRUE(clock.playsToTheEnd(*pipe, 12));
    EXPECT_GT(pipe->sliceChecks(), checks) << "the end of the file was found by the slice check";
}

// Once the whole file is read, the slice check wakes only when the story can have ended: not every 0.25 s
// while the queue plays its last seconds, yet at the first beat at which the position is within 0.1 s of the
// duration, as a check on every beat would; a user pause meanwhile and the resume keep that.
TEST_F(SoundPipeTest, NearTheEndTheSliceCheckWakesOnlyWhenTheStoryCanEnd) {
    for (bool pauseNearTheEnd : {false, true}) {
        SCOPED_TRACE(pauseNearTheEnd ? "paused and resumed near the end" : "played through");
        // 32 kbps at 22.05 kHz: a buffer holds about half a second, so seconds of the story are still queued
        // once the whole file is read.
        auto player = makePlayer(stream_testing::makeStoryMp3({20, 32, 22050}));
        auto& pipe = player.pipe;
        auto clock = driver();
        ASSERT_TRUE(clock.startsPlaying(*pipe));
        ASSERT_TRUE(clock.advanceUntil([&] { return pipe->byteIndex() >= pipe->fileLength(); }, 20));
        ASSERT_TRUE(pipe->isPlaying());
        const double duration = pipe->duration();
        ASSERT_GT(duration - pipe->progress(), 2.5)
            << "the queue holds seconds of the story once all is read";
        const uint64_t checks = pipe->sliceChecks();
        if (pauseNearTheEnd) {
            clock.advance(1.0);
            pipe->pause();
            ASSERT_TRUE(pipe->isPaused());
            clock.advance(2.0);
            EXPECT_FALSE(pipe->isStopped()) << "a paused story does not end";
            pipe->pause();
            ASSERT_TRUE(pipe->isPlaying());
        }
        double lastPlaying = 0;
        ASSERT_TRUE(clock.advanceUntil([&] { return pipe->isStopped(); }, 8, 0.05,
                                       [&] {
                                           if (pipe->isPlaying()) lastPlaying = pipe->progress();
                                       }));
        EXPECT_EQ(pipe->stopReason(), SoundPipe::StopReasonEOF);
        // The check on every beat ends the story within a beat (0.25 s) of the position reaching its mark.
        EXPECT_GE(lastPlaying, duration - 0.1 - 0.25 - 0.05);
        EXPECT_LT(lastPlaying, duration - 0.1 + 0.25) << "ended a beat late";
        // A check every 0.25 s over the last seconds came to a dozen and more.
        EXPECT_LE(pipe->sliceChecks() - checks, pauseNearTheEnd ? 7u : 5u);
        pipe->stop();
        waitForThreadEnd(pipe);
        pipes_.clear();
    }
}

// An output that takes samples as fast as they come (a file) empties the queue at once: the feeder refills
// it at once too, so the whole file is read while the clock stands still, not a refill per clock move.
TEST_F(SoundPipeTest, AnOutputTakingSamplesAtOnceIsFedWithoutWaitingForTheClock) {
    const std::string story = stream_testing::makeStoryMp3({20});
    auto pipe = std::make_shared<MemoryPipe>();
    auto sink = std::make_shared<media::NullSink>(false);
    pipe->hold(story);
    pipe->setAudioSink(sink);
    pipes_.push_back(pipe);
    auto clock = driver();
    ASSERT_TRUE(clock.startsPlaying(*pipe));
    // The clock stands still from here.
    EXPECT_TRUE(clock.settleUntil([&] { return pipe->byteIndex() == int32_t(story.size()); }))
        << "the feeder waited for the clock to refill: byte " << pipe->byteIndex() << " of " << story.size();
    EXPECT_TRUE(clock.settleUntil([&] { return double(sink->framesWritten()) >= 19.5 * 44100; }))
        << "not all of the story was played: " << sink->framesWritten() << " frames";
    ASSERT_TRUE(clock.playsToTheEnd(*pipe, 1.0));
}

TEST_F(SoundPipeTest, StopInEveryStageEndsStoppedByTheUser) {
    const std::string whole = stream_testing::makeStoryMp3({8});
    struct Case {
        const char* name;
        std::function<bool(SoundPipe&)> reached;
        size_t held;
    };
    const Case cases[] = {
        {"waiting for data", [](SoundPipe& p) { return p.state() == SoundPipe::StateWaitingForData; }, 100},
        {"playing", [](SoundPipe& p) { return p.isPlaying(); }, whole.size()},
        {"paused", [](SoundPipe& p) { return p.isPaused(); }, whole.size() / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto player = makePlayer(whole.substr(0, c.held), int32_t(whole.size()));
        auto& pipe = player.pipe;
        auto clock = driver();
        pipe->start();
        ASSERT_TRUE(clock.advanceUntil([&] { return c.reached(*pipe); }, 10));
        pipe->stop();
        EXPECT_EQ(pipe->state(), SoundPipe::StateStopped);
        EXPECT_EQ(pipe->stopReason(), SoundPipe::StopReasonUser);
        waitForThreadEnd(pipe);
        EXPECT_EQ(pipe->state(), SoundPipe::StateStopped);
        pipes_.clear();
    }
}

TEST_F(SoundPipeTest, StopBetweenASeeksStopAndRestartEndsTheThread) {
    auto player = makePlayer(stream_testing::makeStoryMp3({20}));
    auto& pipe = player.pipe;
    auto clock = driver();
    ASSERT_TRUE(clock.startsPlaying(*pipe, 1.0));
    pipe->seekToTime(10.0);
    // The seek stops the queue (state 8, stop reason 4) and refills it before starting again.
    ASSERT_TRUE(clock.advanceUntil(
        [&] { return pipe->isStopped() && pipe->stopReason() == SoundPipe::StopReasonTemporary; }, 1, 0.01));

    pipe->stop();
    EXPECT_EQ(pipe->state(), SoundPipe::StateStopped);
    EXPECT_EQ(pipe->stopReason(), SoundPipe::StopReasonUser);
    EXPECT_FALSE(pipe->threadRunning()) << "stop returned with the feeding thread still running";
}

TEST_F(SoundPipeTest, OnlyTheFirstErrorCounts) {
    auto player = makePlayer(stream_testing::makeStoryMp3({8}));
    auto& pipe = player.pipe;
    int alerts = 0;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        kSPPresentAlertWithTitleNotification, pipe, [&](const core::Notification& n) {
            ++alerts;
            EXPECT_EQ(n.userInfo.value("title", ""), "File Error");
        });
    auto clock = driver();
    ASSERT_TRUE(clock.startsPlaying(*pipe));

    pipe->failWithErrorCode(SoundPipe::AudioQueueStartFailed);
    EXPECT_TRUE(pipe->isFinishing());
    // The error ends the feeding thread, which needs no clock to clean up: wait for that end itself.
    ASSERT_TRUE(pipe->waitForThreadEnd());
    core::RunLoop::main()->runUntilIdle();
    EXPECT_TRUE(pipe->isStopped());
    EXPECT_EQ(pipe->stopReason(), SoundPipe::StopReasonError);

    pipe->failWithErrorCode(SoundPipe::FileStreamParseBytesFailed);
    EXPECT_EQ(pipe->errorCode(), SoundPipe::AudioQueueStartFailed);
    EXPECT_EQ(pipe->state(), SoundPipe::StateStopped);
    EXPECT_EQ(pipe->stopReason(), SoundPipe::StopReasonError);
    EXPECT_EQ(alerts, 1);
}

TEST_F(SoundPipeTest, BadInputEndsWithoutHangingOrCrashing) {
    const std::string story = stream_testing::makeStoryMp3({6});
    std::string garbage;
    while (garbage.size() < 40000)
        garbage += "this is not an mp3 file at all; ";
    struct Case {
        const char* name;
        std::string bytes;
        int32_t errorCode;
        int32_t stopReason;
    };
    const Case cases[] = {
        {"garbage", garbage, SoundPipe::AudioDataNotFound, SoundPipe::StopReasonError},
        {"zero length", "", SoundPipe::AudioDataNotFound, SoundPipe::StopReasonError},
        {"truncated mid-frame", story.substr(0, story.size() * 7 / 10 + 77), SoundPipe::NoError,
         SoundPipe::StopReasonEOF},
        {"garbage after the audio", story + garbage.substr(0, 4000), SoundPipe::NoError,
         SoundPipe::StopReasonEOF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto player = makePlayer(c.bytes);
        auto& pipe = player.pipe;
        auto clock = driver();
        pipe->start();
        ASSERT_TRUE(clock.advanceUntil([&] { return pipe->isStopped(); }, 12)) << "state " << pipe->state();
        EXPECT_EQ(pipe->errorCode(), c.errorCode);
        EXPECT_EQ(pipe->stopReason(), c.stopReason);
        waitForThreadEnd(pipe);
        pipes_.clear();
    }
}

TEST_F(SoundPipeTest, InterruptionsReachThePlayerStartedLastEvenAfterAnEarlierOneEnds) {
    auto first = makePlayer(stream_testing::makeStoryMp3({8})).pipe;
    auto second = makePlayer(stream_testing::makeStoryMp3({8, 64, 44100, 1, false, true, 660})).pipe;
    auto clock = driver();
    first->start();
    ASSERT_TRUE(clock.advanceUntil([&] { return first->isPlaying(); }, 5));
    second->start();
    ASSERT_TRUE(clock.advanceUntil([&] { return second->isPlaying(); }, 5));

    first->stop(); // its clean-up must leave the later player's entry alone
    EXPECT_TRUE(first->isStopped());

    auto session = media::AudioSession::sharedInstance();
    session->beginInterruption();
    EXPECT_TRUE(second->isPaused());
    EXPECT_EQ(second->pauseReason(), SoundPipe::PauseReasonUser);
    session->endInterruption();
    EXPECT_TRUE(second->isPlaying());

    // A player the user paused is not the interruption's to resume.
    second->pause();
    ASSERT_TRUE(second->isPaused());
    session->beginInterruption();
    session->endInterruption();
    EXPECT_TRUE(second->isPaused());
    EXPECT_EQ(second->pauseReason(), SoundPipe::PauseReasonUser);
}

// The background task: one held from the queue's start to the end of the feeding thread, renewed on resume,
// never two at once, and an expired one is no longer held.
TEST_F(SoundPipeTest, PlayingHoldsOneBackgroundTaskUntilTheThreadEnds) {
    using ui::Application;
    Application::reset();
    auto player = makePlayer(stream_testing::makeStoryMp3({8}));
    auto& pipe = player.pipe;
    auto clock = driver();
    EXPECT_EQ(pipe->bgTaskId(), Application::kInvalidBackgroundTask);
    ASSERT_TRUE(clock.startsPlaying(*pipe));
    const uint32_t first = pipe->bgTaskId();
    EXPECT_TRUE(Application::isBackgroundTaskRunning(first));
    EXPECT_EQ(Application::runningBackgroundTaskCount(), 1u) << "the start and the running report hold one";

    pipe->pause();
    EXPECT_EQ(pipe->bgTaskId(), first) << "a pause keeps the task";
    pipe->pause(); // resumes
    ASSERT_TRUE(pipe->isPlaying());
    const uint32_t renewed = pipe->bgTaskId();
    EXPECT_NE(renewed, first);
    EXPECT_FALSE(Application::isBackgroundTaskRunning(first)) << "the earlier task is ended";
    EXPECT_EQ(Application::runningBackgroundTaskCount(), 1u);

    Application::expireBackgroundTasks();
    EXPECT_EQ(pipe->bgTaskId(), Application::kInvalidBackgroundTask) << "an expired task is let go";
    pipe->pause();
    pipe->pause();
    EXPECT_EQ(pipe->bgTaskId(), Application::kInvalidBackgroundTask) << "a resume renews only a task held";
    EXPECT_TRUE(pipe->isPlaying());

    // A second playback to its end: the task ends with the feeding thread.
    auto second = makePlayer(stream_testing::makeStoryMp3({3}));
    second.pipe->start();
    ASSERT_TRUE(clock.advanceUntil([&] { return second.pipe->isPlaying(); }, 5));
    const uint32_t held = second.pipe->bgTaskId();
    EXPECT_TRUE(Application::isBackgroundTaskRunning(held));
    ASSERT_TRUE(clock.advanceUntil([&] { return second.pipe->isStopped(); }, 6));
    ASSERT_TRUE(second.pipe->waitForThreadEnd());
    EXPECT_FALSE(Application::isBackgroundTaskRunning(held));
    EXPECT_EQ(second.pipe->bgTaskId(), Application::kInvalidBackgroundTask);
    pipe->stop();
    ASSERT_TRUE(pipe->waitForThreadEnd());
    EXPECT_EQ(Application::runningBackgroundTaskCount(), 0u);
}

TEST_F(SoundPipeTest, MetadataIsPostedOnTheMainThreadFromAnyThread) {
    auto player = makePlayer(stream_testing::makeStoryMp3({1}));
    auto& pipe = player.pipe;
    std::vector<std::string> seen;
    bool offMain = false;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        kSPUpdateMetadataNotification, pipe, [&](const core::Notification& n) {
            if (!core::isMainThread()) offMain = true;
            seen.push_back(n.userInfo.value("metadata", ""));
        });
    pipe->updateMetaData("StreamTitle='一';");
    std::thread([&] { pipe->updateMetaData("StreamTitle='二';"); }).join();
    EXPECT_EQ(seen, std::vector<std::string>{"StreamTitle='一';"}) << "another thread's post waits for main";
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::string>{"StreamTitle='一';", "StreamTitle='二';"}));
    EXPECT_FALSE(offMain);
}

// Level metering reads the tone being played (amplitude 0.5, about -6 dB) on each of the stream's
// channels, whether it was switched on before the queue existed or while playing (from the next write to
// the output, at most kWriteSeconds later); it reads 0 while off and for a channel the stream does not have.
TEST_F(SoundPipeTest, LevelMeteringReadsThePlayingChannelsOnlyWhileOn) {
    struct Case {
        int channels;
        bool onBeforeStart;
    };
    for (const Case& c : {Case{2, true}, Case{1, false}}) {
        SCOPED_TRACE(c.channels);
        auto player = makePlayer(stream_testing::makeStoryMp3({6, 64, 44100, c.channels}));
        auto& pipe = player.pipe;
        auto clock = driver();
        pipe->setMeteringEnabled(c.onBeforeStart);
        ASSERT_TRUE(clock.startsPlaying(*pipe, 1.0));
        ASSERT_EQ(pipe->numberOfChannels(), static_cast<uint32_t>(c.channels));
        if (!c.onBeforeStart) {
            EXPECT_EQ(pipe->peakPowerForChannel(0), 0.0f) << "off";
            pipe->setMeteringEnabled(true);
            clock.advance(media::AudioQueue::kWriteSeconds + 0.2);
        }
        EXPECT_TRUE(pipe->isMeteringEnabled());
        for (int ch = 0; ch < c.channels; ++ch) {
            EXPECT_NEAR(pipe->peakPowerForChannel(static_cast<uint32_t>(ch)), -6.0, 1.5) << ch;
            const float average = pipe->averagePowerForChannel(static_cast<uint32_t>(ch));
            EXPECT_LT(average, pipe->peakPowerForChannel(static_cast<uint32_t>(ch))) << ch;
            EXPECT_GT(average, -20.0f) << ch;
        }
        EXPECT_EQ(pipe->peakPowerForChannel(static_cast<uint32_t>(c.channels)), 0.0f) << "no such channel";
        EXPECT_EQ(pipe->averagePowerForChannel(static_cast<uint32_t>(c.channels)), 0.0f);
        pipe->setMeteringEnabled(false);
        EXPECT_EQ(pipe->peakPowerForChannel(0), 0.0f) << "off again";
        pipe->stop();
        waitForThreadEnd(pipe);
        pipes_.clear();
    }
}

TEST_F(SoundPipeTest, ErrorTextsAndTypeHints) {
    EXPECT_EQ(SoundPipe::stringForErrorCode(0), "No error.");
    EXPECT_EQ(SoundPipe::stringForErrorCode(14), "Audio queue dispose failed.");
    EXPECT_EQ(SoundPipe::stringForErrorCode(21), "Audio packets are larger than kAQDefaultBufSize.");
    EXPECT_EQ(SoundPipe::stringForErrorCode(19), "Audio playback failed");
    EXPECT_EQ(SoundPipe::hintForFileExtension("wav"), media::FileType::WAVE);
    EXPECT_EQ(SoundPipe::hintForFileExtension("ogg"), media::FileType::MP3);
    EXPECT_EQ(SoundPipe::hintForMIMEType("audio/aacp"), media::FileType::AAC_ADTS);
    EXPECT_EQ(SoundPipe::hintForMIMEType("text/html"), media::FileType::MP3);
}

} // namespace
