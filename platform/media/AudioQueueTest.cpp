#include "platform/media/AudioQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/media/AudioFile.h"
#include "platform/media/AudioFileStream.h"
#include "platform/media/MediaTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace media {
namespace {

bool waitFor(const std::function<bool()>& pred) {
    return core::RunLoop::main()->runUntil(pred, std::chrono::milliseconds(5000));
}

// A PCM queue on a null sink under a manual clock, with counters of what the queue reported.
class PcmQueueFixture : public ::testing::Test {
protected:
    static constexpr int kRate = 8000;

    void SetUp() override {
        sink = std::make_shared<NullSink>();
        auto made = AudioQueue::newOutput(
            StreamDescription::pcm16(kRate, 1), [this](AudioQueue&, AudioQueue::Buffer*) { ++done; }, sink);
        ASSERT_TRUE(made.ok());
        queue = *made;
        queue->setRunningListener(
            [this](AudioQueue&, bool running) { (running ? startedEvents : stoppedEvents)++; });
    }
    void TearDown() override { queue->dispose(); }

    // Fills and enqueues `count` buffers of `frames` frames of a tone.
    std::vector<AudioQueue::Buffer*> enqueueTone(int count, size_t frames, double amplitude = 0.5) {
        const PcmBuffer tone = makeTone(kRate, 1, 1000.0, double(frames) / kRate, amplitude);
        std::vector<AudioQueue::Buffer*> buffers;
        for (int i = 0; i < count; ++i) {
            auto b = queue->allocateBuffer(uint32_t(frames * 2));
            EXPECT_TRUE(b.ok());
            std::memcpy((*b)->audioData.data(), tone.samples.data(), frames * 2);
            (*b)->audioDataByteSize = uint32_t(frames * 2);
            EXPECT_TRUE(queue->enqueueBuffer(*b).ok());
            buffers.push_back(*b);
        }
        return buffers;
    }
    // Sample time; clock times near 1.5e9 s carry about 1e-3 frames of rounding.
    double now() { return queue->currentTime().valueOr(-1); }

    core::ManualClockScope clock;
    std::shared_ptr<NullSink> sink;
    std::shared_ptr<AudioQueue> queue;
    std::atomic<int> done{0};
    std::atomic<int> startedEvents{0};
    std::atomic<int> stoppedEvents{0};
};

TEST_F(PcmQueueFixture, NullSinkConsumesExactlyWhatTheManualClockAdvances) {
    enqueueTone(4, 800);                     // 0.1 s each
    EXPECT_FALSE(queue->currentTime().ok()); // not started
    ASSERT_TRUE(queue->start().ok());
    ASSERT_TRUE(waitFor([&] { return startedEvents == 1 && queue->isPlayingBuffer(); }));
    EXPECT_EQ(now(), 0.0);

    clock.advance(0.05);
    EXPECT_NEAR(now(), 400, 0.01);
    EXPECT_EQ(done, 0);

    clock.advance(0.1); // past the end of the first buffer, inside the write that holds all four
    ASSERT_TRUE(waitFor([&] { return queue->isCaughtUp(); }));
    EXPECT_TRUE(queue->isPlayingBuffer());
    EXPECT_EQ(done, 0); // handed back when the write has played
    EXPECT_NEAR(now(), 1200, 0.01);

    // Paused, the clock plays nothing.
    ASSERT_TRUE(queue->pause().ok());
    clock.advance(5.0);
    EXPECT_NEAR(now(), 1200, 0.01);
    ASSERT_TRUE(queue->start().ok());
    EXPECT_EQ(startedEvents, 1); // a resume is not a new start

    // A jump over several buffers plays all of them, and then the queue runs dry.
    clock.advance(1.0);
    ASSERT_TRUE(waitFor([&] { return done == 4; }));
    EXPECT_NEAR(now(), 3200, 0.01);
    EXPECT_EQ(sink->framesWritten(), 3200u);
    EXPECT_TRUE(queue->isRunning());

    // Stopping resets the time.
    ASSERT_TRUE(queue->stop(true).ok());
    EXPECT_EQ(stoppedEvents, 1);
    EXPECT_FALSE(queue->currentTime().ok());
}

TEST_F(PcmQueueFixture, CaughtUpOnlyOnceTheWorkTheClockMadeDueIsDone) {
    enqueueTone(3, 800); // 0.1 s each
    ASSERT_TRUE(queue->start().ok());
    ASSERT_TRUE(waitFor([&] { return queue->isCaughtUp(); }));
    EXPECT_TRUE(queue->isPlayingBuffer());
    EXPECT_EQ(sink->framesWritten(), 2400u); // what was queued went to the sink in one write
    for (int step = 1; step <= 2; ++step) {
        clock.advance(0.1); // inside the write: nothing is due
        ASSERT_TRUE(waitFor([&] { return queue->isCaughtUp(); }));
        EXPECT_EQ(done, 0);
        EXPECT_EQ(queue->queuedBufferCount(), 3u);
    }
    clock.advance(0.15); // past the write's end
    ASSERT_TRUE(waitFor([&] { return queue->isCaughtUp(); }));
    EXPECT_EQ(done, 3) << "caught up before the buffers that ended were handed back";
    EXPECT_EQ(queue->queuedBufferCount(), 0u);
    ASSERT_TRUE(queue->pause().ok());
    clock.advance(1.0);
    EXPECT_TRUE(queue->isCaughtUp()); // nothing is due while paused
}

TEST_F(PcmQueueFixture, StopAfterQueuedBuffersPlaysThemThenReportsStopped) {
    enqueueTone(2, 400);
    ASSERT_TRUE(queue->start().ok());
    ASSERT_TRUE(waitFor([&] { return queue->isPlayingBuffer(); }));
    ASSERT_TRUE(queue->stop(false).ok());
    EXPECT_TRUE(queue->isRunning());
    clock.advance(0.1);
    ASSERT_TRUE(waitFor([&] { return stoppedEvents == 1; }));
    EXPECT_EQ(done, 2);
    EXPECT_FALSE(queue->isRunning());
    EXPECT_EQ(sink->framesWritten(), 800u);
}

// A write to a clock-paced sink gathers the queued buffers up to kWriteSeconds of audio and hands them all
// back once it has played; meanwhile the time moves smoothly, the levels are those of the buffer playing,
// a pause holds the position, and a stop hands back what the write and the queue still hold.
TEST_F(PcmQueueFixture, AWriteGathersBuffersAndHandsThemBackWhenItHasPlayed) {
    static_assert(AudioQueue::kWriteSeconds == 1.0, "the buffers below are sized for a one-second write");
    queue->setMeteringEnabled(true);
    for (int i = 0; i < 5; ++i)
        enqueueTone(1, 2400, i % 2 == 0 ? 0.5 : 0.25); // 0.3 s each
    ASSERT_TRUE(queue->start().ok());
    ASSERT_TRUE(waitFor([&] { return queue->isCaughtUp() && queue->isPlayingBuffer(); }));
    EXPECT_EQ(sink->framesWritten(), 4u * 2400u) << "four buffers reach a second; the fifth waits";
    EXPECT_NEAR(queue->currentLevelMeterDB()[0].peakPower, -6.02, 0.1);

    clock.advance(0.31);
    ASSERT_TRUE(waitFor([&] { return queue->isCaughtUp(); }));
    EXPECT_EQ(done, 0);
    EXPECT_NEAR(now(), 2480, 0.01);
    EXPECT_NEAR(queue->currentLevelMeterDB()[0].peakPower, -12.04, 0.1) << "the second buffer's levels";

    clock.advance(0.14); // then a pause that the clock does not play through
    ASSERT_TRUE(queue->pause().ok());
    clock.advance(5.0);
    ASSERT_TRUE(queue->start().ok());
    EXPECT_NEAR(now(), 3600, 0.01);

    clock.advance(0.8); // past the write's end at 9600 frames: its four buffers back, the fifth written
    ASSERT_TRUE(waitFor([&] { return queue->isCaughtUp(); }));
    EXPECT_EQ(done, 4);
    EXPECT_NEAR(now(), 10000, 0.01); // the fifth began where the write ended
    EXPECT_EQ(sink->framesWritten(), 5u * 2400u);
    EXPECT_NEAR(queue->currentLevelMeterDB()[0].peakPower, -6.02, 0.1);

    ASSERT_TRUE(queue->stop(true).ok());
    EXPECT_EQ(done, 5);
    EXPECT_EQ(queue->queuedBufferCount(), 0u);
}

// A clock-paced sink that keeps every sample written to it, in order.
class KeepingSink : public AudioSink {
public:
    core::Status open(int, int) override { return {}; }
    core::Status write(const int16_t* samples, size_t frames) override {
        std::lock_guard<std::mutex> lock(mutex_);
        samples_.insert(samples_.end(), samples, samples + frames);
        return {};
    }
    bool pacedByClock() const override { return true; }
    std::vector<int16_t> samples() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return samples_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<int16_t> samples_;
};

// A write of a second and more reaches a clock-paced sink whole, every buffer's samples once and in the
// order queued, and so does the write after it.
TEST(AudioQueuePacedWriteTest, EveryBufferOfAWriteReachesTheSinkOnceAndInOrder) {
    core::ManualClockScope clock;
    auto sink = std::make_shared<KeepingSink>();
    std::atomic<int> done{0};
    auto made = AudioQueue::newOutput(
        StreamDescription::pcm16(8000, 1), [&](AudioQueue&, AudioQueue::Buffer*) { ++done; }, sink);
    ASSERT_TRUE(made.ok());
    auto queue = *made;
    std::vector<int16_t> expected;
    for (int i = 0; i < 6; ++i) {
        std::vector<int16_t> samples(2400); // 0.3 s each: four make the first write, two the second
        for (size_t j = 0; j < samples.size(); ++j)
            samples[j] = int16_t(i * 2400 + int(j));
        auto b = queue->allocateBuffer(uint32_t(samples.size() * 2));
        ASSERT_TRUE(b.ok());
        std::memcpy((*b)->audioData.data(), samples.data(), samples.size() * 2);
        (*b)->audioDataByteSize = uint32_t(samples.size() * 2);
        ASSERT_TRUE(queue->enqueueBuffer(*b).ok());
        expected.insert(expected.end(), samples.begin(), samples.end());
    }
    ASSERT_TRUE(queue->start().ok());
    ASSERT_TRUE(waitFor([&] { return queue->isCaughtUp() && queue->isPlayingBuffer(); }));
    EXPECT_EQ(sink->samples(), std::vector<int16_t>(expected.begin(), expected.begin() + 4 * 2400));
    for (int step = 0; step < 4 && done < 6; ++step) {
        clock.clock().advance(0.5);
        ASSERT_TRUE(waitFor([&] { return queue->isCaughtUp(); }));
    }
    EXPECT_EQ(done, 6);
    EXPECT_EQ(sink->samples(), expected);
    queue->dispose();
}

// start() while a draining stop is pending cancels the stop; the buffer playing goes on where it was.
TEST_F(PcmQueueFixture, StartDuringADrainKeepsTheTimeOfTheBufferPlaying) {
    enqueueTone(2, 800);
    ASSERT_TRUE(queue->start().ok());
    ASSERT_TRUE(waitFor([&] { return queue->isPlayingBuffer(); }));
    clock.advance(0.05);
    ASSERT_TRUE(queue->stop(false).ok());
    ASSERT_TRUE(queue->start().ok());
    EXPECT_NEAR(now(), 400, 0.01);
    clock.advance(0.1); // the first buffer ends at 0.1 s, the second is half played
    ASSERT_TRUE(waitFor([&] { return queue->isCaughtUp(); }));
    EXPECT_TRUE(queue->isPlayingBuffer());
    EXPECT_NEAR(now(), 1200, 0.01);
    clock.advance(0.06);
    ASSERT_TRUE(waitFor([&] { return done == 2; }));
    EXPECT_NEAR(now(), 1600, 0.01);
    EXPECT_TRUE(queue->isRunning()); // the drain was cancelled
    EXPECT_EQ(stoppedEvents, 0);
}

TEST_F(PcmQueueFixture, StopWakesAFeederBlockedOnAFullQueue) {
    for (bool started : {false, true}) {
        SCOPED_TRACE(started ? "running queue" : "queue never started");
        auto buffers = enqueueTone(3, 800);
        if (started) {
            ASSERT_TRUE(queue->start().ok());
            ASSERT_TRUE(waitFor([&] { return queue->isPlayingBuffer(); }));
        }
        std::atomic<bool> waiting{false};
        std::atomic<bool> finished{false};
        std::atomic<bool> freed{false};
        std::thread feeder([&] {
            waiting = true;
            freed = queue->waitUntilFree(buffers[0]); // the clock never moves: blocks until stop
            finished = true;
        });
        ASSERT_TRUE(waitFor([&] { return waiting.load(); }));
        const int before = done;
        ASSERT_TRUE(queue->stop(true).ok());
        // Every queued buffer was handed back before stop() returned.
        EXPECT_EQ(done - before, 3);
        EXPECT_EQ(queue->queuedBufferCount(), 0u);
        const bool woke = waitFor([&] { return finished.load(); });
        if (!woke) queue->wakeWaiters();
        feeder.join();
        EXPECT_TRUE(woke);
        EXPECT_TRUE(freed);
    }
}

TEST_F(PcmQueueFixture, PauseAndDisposeAlsoWakeWaiters) {
    auto buffers = enqueueTone(1, 800);
    ASSERT_TRUE(queue->start().ok());
    ASSERT_TRUE(waitFor([&] { return queue->isPlayingBuffer(); }));
    std::atomic<bool> finished{false};
    std::atomic<bool> freed{true};
    std::thread feeder([&] {
        freed = queue->waitUntilFree(buffers[0]);
        finished = true;
    });
    // The pause may come before the feeder starts waiting: pause again until it has returned.
    const bool woke = waitFor([&] {
        (void)queue->pause();
        return finished.load();
    });
    queue->dispose();
    feeder.join();
    EXPECT_TRUE(woke);
    EXPECT_FALSE(freed); // woken by the pause, the buffer still queued
    EXPECT_FALSE(queue->start().ok());
}

// dispose() may come from two threads at once (the owner and a callback on the queue's thread, or two
// owners): only one of them may end the queue's thread.
TEST(AudioQueueDisposeTest, ConcurrentDisposeEndsTheThreadOnce) {
    for (int round = 0; round < 50; ++round) {
        auto made = AudioQueue::newOutput(StreamDescription::pcm16(8000, 1), nullptr);
        ASSERT_TRUE(made.ok());
        std::shared_ptr<AudioQueue> queue = *made;
        std::atomic<int> ready{0};
        auto disposer = [&] {
            ++ready;
            while (ready.load() < 3) {
            }
            queue->dispose();
        };
        // Also from the queue's own thread, through its running listener.
        queue->setRunningListener([&](AudioQueue& q, bool) {
            ++ready;
            while (ready.load() < 3) {
            }
            q.dispose();
        });
        ASSERT_TRUE(queue->start().ok());
        std::thread a(disposer);
        std::thread b(disposer);
        a.join();
        b.join();
        EXPECT_FALSE(queue->isRunning());
        EXPECT_FALSE(queue->start().ok());
    }
}

TEST_F(PcmQueueFixture, MeteringMeasuresTheToneBeingPlayedAfterVolume) {
    queue->setMeteringEnabled(true);
    enqueueTone(1, 800, 0.5);
    ASSERT_TRUE(queue->start().ok());
    ASSERT_TRUE(waitFor([&] { return queue->isPlayingBuffer(); }));
    auto db = queue->currentLevelMeterDB();
    ASSERT_EQ(db.size(), 1u);
    EXPECT_NEAR(db[0].averagePower, -9.03, 0.1); // RMS of a sine: amplitude / sqrt(2)
    EXPECT_NEAR(db[0].peakPower, -6.02, 0.1);

    queue->setVolume(0.5f);
    enqueueTone(1, 800, 0.5);
    clock.advance(0.1);
    ASSERT_TRUE(waitFor([&] { return done == 1 && queue->isPlayingBuffer(); }));
    db = queue->currentLevelMeterDB();
    EXPECT_NEAR(db[0].averagePower, -15.05, 0.1);
    EXPECT_NEAR(db[0].peakPower, -12.04, 0.1);

    queue->setMeteringEnabled(false);
    EXPECT_EQ(queue->currentLevelMeter()[0].peakPower, 0.0f);
    queue->setMeteringEnabled(true);
    ASSERT_TRUE(queue->pause().ok());
    EXPECT_EQ(queue->currentLevelMeterDB()[0].averagePower, -160.0f); // nothing plays while paused
}

TEST_F(PcmQueueFixture, RefusesBuffersItDoesNotOwnOrAlreadyHolds) {
    auto buffers = enqueueTone(1, 100);
    EXPECT_FALSE(queue->enqueueBuffer(buffers[0]).ok());
    AudioQueue::Buffer stranger;
    EXPECT_FALSE(queue->enqueueBuffer(&stranger).ok());
    auto b = queue->allocateBuffer(100);
    ASSERT_TRUE(b.ok());
    (*b)->audioDataByteSize = 100;
    const PacketDescription outside{90, 0, 20};
    EXPECT_FALSE(queue->enqueueBuffer(*b, 1, &outside).ok());
    (*b)->audioDataByteSize = 101;
    EXPECT_FALSE(queue->enqueueBuffer(*b).ok());
    EXPECT_FALSE(AudioQueue::newOutput(StreamDescription{}, nullptr).ok());
    StreamDescription aac;
    aac.sampleRate = 44100;
    aac.formatId = fourCC("aac ");
    EXPECT_FALSE(AudioQueue::newOutput(aac, nullptr).ok());
}

TEST(AudioQueueMp3Test, ParsedMp3PacketsPlayIntoAWaveFileThatMatchesTheSource) {
    testing_support::TempDir dir;
    const PcmBuffer tone = makeTone(22050, 2, 440.0, 1.5, 0.4);
    Mp3EncoderSettings settings;
    settings.bitRate = 96;
    const auto mp3 = testing::encodeTone(tone, settings);

    auto sink = std::make_shared<WavFileSink>((dir / "out.wav").string());
    std::shared_ptr<AudioQueue> queue;
    std::vector<AudioQueue::Buffer*> free;
    std::mutex freeMutex;
    std::atomic<bool> stopped{false};

    std::unique_ptr<AudioFileStream> stream;
    stream = AudioFileStream::open(
        [&](StreamProperty property, uint32_t&) {
            if (property != StreamProperty::ReadyToProducePackets) return;
            auto made = AudioQueue::newOutput(
                *stream->dataFormat(),
                [&](AudioQueue&, AudioQueue::Buffer* b) {
                    std::lock_guard<std::mutex> lock(freeMutex);
                    free.push_back(b);
                },
                sink);
            ASSERT_TRUE(made.ok());
            queue = *made;
            queue->setRunningListener([&](AudioQueue&, bool running) { stopped = !running; });
            for (int i = 0; i < 4; ++i)
                free.push_back(*queue->allocateBuffer(stream->packetSizeUpperBound() * 4));
            ASSERT_TRUE(queue->start().ok());
        },
        [&](const uint8_t* data, uint32_t, uint32_t packets, const PacketDescription* descriptions) {
            for (uint32_t i = 0; i < packets; ++i) {
                AudioQueue::Buffer* b = nullptr;
                while (!b) {
                    {
                        std::lock_guard<std::mutex> lock(freeMutex);
                        if (!free.empty()) {
                            b = free.back();
                            free.pop_back();
                        }
                    }
                    if (!b) {
                        ASSERT_TRUE(waitFor([&] {
                            std::lock_guard<std::mutex> lock(freeMutex);
                            return !free.empty();
                        }));
                    }
                }
                std::memcpy(b->audioData.data(), data + descriptions[i].startOffset,
                            descriptions[i].dataByteSize);
                b->audioDataByteSize = descriptions[i].dataByteSize;
                PacketDescription d = descriptions[i];
                d.startOffset = 0;
                ASSERT_TRUE(queue->enqueueBuffer(b, 1, &d).ok());
            }
        });
    for (size_t at = 0; at < mp3.size(); at += 1000) {
        ASSERT_TRUE(stream->parseBytes(mp3.data() + at, std::min<size_t>(1000, mp3.size() - at)).ok());
    }
    ASSERT_TRUE(queue);
    ASSERT_TRUE(queue->stop(false).ok());
    ASSERT_TRUE(waitFor([&] { return stopped.load(); }));
    queue->dispose();

    auto written = readWav(sink->path());
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(written->sampleRate, 22050);
    EXPECT_EQ(written->channels, 2);
    EXPECT_NEAR(written->duration(), 1.5, 0.12);
    EXPECT_GT(testing::bestCorrelation(tone, *written), 0.97);
}

} // namespace
} // namespace media
