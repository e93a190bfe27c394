#pragma once
// Test support for the stream player and the players built on it: MP3 stories made with LAME from a tone,
// a player fed from memory (as a loader feeds it), a recorder of status notifications, and a driver that
// moves a ManualClock in small steps, letting the feeding thread catch up after each one.
//
//     core::ManualClockScope clock;
//     auto pipe = std::make_shared<stream_testing::MemoryPipe>();
//     pipe->hold(stream_testing::makeStoryMp3({}));
//     pipe->start();
//     stream_testing::StreamClock driver(clock.clock(), [&] { return pipe->feederSettled(); });
//     ASSERT_TRUE(driver.advanceUntil([&] { return pipe->isStopped(); }, 30));
//
// The one rule: move the clock only through the driver while a player runs. A jump far past what the 16
// queue buffers hold lets the queue run dry before the feeding thread has had its turns.
//
// StreamServerTest is the fixture of a player that fetches its file (the story loader, the contest player)
// from a content server of its suite.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/player/stream/SoundPipe.h"
#include "platform/core/Clock.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Thread.h"
#include "platform/media/AudioFormat.h"
#include "platform/media/Mp3Encoder.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/SuiteServerTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace stream_testing {

struct Mp3Options {
    double seconds = 6;
    int bitRateKbps = 64;
    int sampleRate = 44100;
    int channels = 1;
    bool id3 = false;    // an ID3v2 tag before the first frame
    bool infoTag = true; // LAME's Xing/Info frame
    double frequency = 440;
};

// A story of a steady tone, encoded at a constant bit rate.
inline std::string makeStoryMp3(const Mp3Options& o) {
    const media::PcmBuffer tone = media::makeTone(o.sampleRate, o.channels, o.frequency, o.seconds, 0.5);
    media::Mp3EncoderSettings settings;
    settings.inSampleRate = o.sampleRate;
    settings.outSampleRate = o.sampleRate;
    settings.channels = o.channels;
    settings.bitRate = o.bitRateKbps;
    settings.writeId3 = o.id3;
    if (o.id3) {
        settings.tags.title = "A story";
        settings.tags.artist = "Teller";
        settings.tags.comment = std::string(300, 'c'); // a tag long enough to span feed chunks
    }
    settings.writeInfoTag = o.infoTag;
    auto bytes = media::Mp3Encoder::encodeAll(tone, settings);
    EXPECT_TRUE(bytes.ok()) << (bytes.ok() ? "" : bytes.error().describe());
    return bytes.ok() ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// A stream player fed from memory: hold() is what a loader does before start(), append() what it does as
// more bytes arrive.
class MemoryPipe : public SoundPipe {
public:
    // Holds `bytes` as the start of a file of `total` bytes (the whole file when total is negative).
    void hold(std::string bytes, int32_t total = -1) {
        const auto held = int32_t(bytes.size());
        setTempAudioData(std::move(bytes));
        setFileLength(total < 0 ? held : total);
    }
    void append(const std::string& more) { appendAudioData(more.data(), more.size()); }
    bool feederSettled() const { return isFeederSettled(); }
    bool threadRunning() const { return isFeedingThreadRunning(); }
    uint64_t feedTicks() const { return feedTickCount(); }
    uint64_t sliceChecks() const { return sliceCheckCount(); }
    int32_t buffersQueued() const { return queuedBufferCount(); }
    using SoundPipe::byteIndex;
    // Bounded wait for the feeding thread's end (its clean-up wakes the wait).
    bool waitForThreadEnd(std::chrono::milliseconds timeout = std::chrono::seconds(5)) const {
        return waitForFeedingThreadEnd(timeout);
    }
    using SoundPipe::failWithErrorCode;
};

// Every status notification of one player, with the state read on arrival (main thread).
class StatusRecorder {
public:
    explicit StatusRecorder(const std::shared_ptr<SoundPipe>& pipe) {
        token_ = core::NotificationCenter::defaultCenter().addObserver(
            kSPStatusChangedNotification, pipe, [this](const core::Notification& n) {
                if (!core::isMainThread()) offMain_ = true;
                // The state the notice announces (the pipe may have moved on before it arrived).
                if (n.userInfo.is_object() && n.userInfo.contains(kSPStatusChangedStateKey)) {
                    states_.push_back(n.userInfo[kSPStatusChangedStateKey].get<int32_t>());
                } else if (auto p = n.objectAs<SoundPipe>()) {
                    states_.push_back(p->state());
                }
            });
    }
    const std::vector<int32_t>& states() const { return states_; }
    bool deliveredOffMain() const { return offMain_; }
    // Whether `expected` appears in order (not necessarily adjacent) among the states recorded from the
    // `from`th on.
    bool passedThrough(const std::vector<int32_t>& expected, size_t from = 0) const {
        size_t i = 0;
        for (size_t k = from; k < states_.size(); ++k) {
            if (i < expected.size() && states_[k] == expected[i]) ++i;
        }
        return i == expected.size();
    }
    std::string describe() const {
        std::string text;
        for (int32_t s : states_)
            text += std::to_string(s) + " ";
        return text;
    }

private:
    core::ObserverToken token_;
    std::vector<int32_t> states_;
    std::atomic<bool> offMain_{false};
};

// Moves a ManualClock in small steps; after each step waits (bounded, in real time) until the feeding
// thread has caught up, then runs the main loop's due work.
class StreamClock {
public:
    StreamClock(core::ManualClock& clock, std::function<bool()> settled)
        : clock_(clock), settled_(std::move(settled)) {}

    // Waits for the feeding thread (at most a few seconds of real time), then runs the main loop.
    void settle() {
        // Settled in a few checks in a row: one check reads the queue's thread and then the feeding thread,
        // so work handed from the second to the first just between the two reads would be missed once.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (int stable = 0; stable < 3;) {
            stable = settled_() ? stable + 1 : 0;
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the feeding thread did not catch up with the clock";
                break;
            }
            std::this_thread::yield();
        }
        core::RunLoop::main()->runUntilIdle();
    }

    // Waits (at most a few seconds of real time), the clock standing still, until pred() holds, running the
    // main loop's due work meanwhile; then settles and answers pred(). For what must come without the clock.
    bool settleUntil(const std::function<bool()>& pred) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!pred() && std::chrono::steady_clock::now() < deadline) {
            core::RunLoop::main()->runUntilIdle();
            std::this_thread::yield();
        }
        settle();
        return pred();
    }

    void advance(double seconds, double step = 0.05) {
        for (double done = 0; done < seconds - 1e-9; done += step) {
            settle();
            clock_.advance(std::min(step, seconds - done));
        }
        settle();
    }

    // Advances until pred() holds or maxSeconds of clock time have passed; answers pred(). `each` runs
    // after every step (to sample progress, say).
    bool advanceUntil(const std::function<bool()>& pred, double maxSeconds, double step = 0.05,
                      const std::function<void()>& each = nullptr) {
        for (double done = 0; done <= maxSeconds; done += step) {
            settle();
            if (each) each();
            if (pred()) return true;
            clock_.advance(step);
        }
        settle();
        return pred();
    }

    // Starts `pipe` and advances (at most 5 s of clock time) until it plays, and with `pastSeconds` until it
    // has played more than that of the story; answers whether it did.
    bool startsPlaying(SoundPipe& pipe, double pastSeconds = -1) {
        pipe.start();
        return advanceUntil(
            [&] { return pipe.isPlaying() && (pastSeconds < 0 || pipe.progress() > pastSeconds); }, 5);
    }

    // Advances until `pipe` stops (at most maxSeconds of clock time) and answers whether it stopped; a stop
    // must be the file's end.
    bool playsToTheEnd(const SoundPipe& pipe, double maxSeconds) {
        if (!advanceUntil([&] { return pipe.isStopped(); }, maxSeconds)) return false;
        EXPECT_EQ(pipe.stopReason(), SoundPipe::StopReasonEOF);
        return true;
    }

private:
    core::ManualClock& clock_;
    std::function<bool()> settled_;
};

// One content server for the suite (Suite is the test class: it serves the generated samples, byte ranges
// too); each test has its own home (the play cache), a manual clock (retry pauses follow it).
template <typename Suite> class StreamServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { content_server::startSuiteServer(root, server); }
    static void TearDownTestSuite() { content_server::stopSuiteServer(root, server); }

    StreamServerTest() : home_(dir_.str()) {}

    static std::string readFile(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static std::filesystem::path data() { return root->path() / "data"; }
    // A sample story's MP3 as the server sends it.
    static std::string mp3(int id) { return readFile(data() / ("audio/" + std::to_string(id) + ".mp3")); }

    static bool waitFor(const std::function<bool()>& pred) {
        return core::RunLoop::main()->runUntil(pred, std::chrono::milliseconds(5000));
    }
    // Until the player has its whole file or gave up.
    template <class Player> static bool waitLoaded(const std::shared_ptr<Player>& player) {
        return waitFor(
            [&] { return player->isFinishLoading() || player->state() == SoundPipe::StateStopped; });
    }
    // Moves the clock past a retry pause and runs what came due.
    void fireRetry(double seconds) {
        clock_.advance(seconds);
        core::RunLoop::main()->runUntilIdle();
    }

    core::ManualClockScope clock_;
    testing_support::TempDir dir_;
    core::AppHomeScope home_;

    static inline testing_support::TempDir* root = nullptr;
    static inline content_server::ContentServer* server = nullptr;
};

} // namespace stream_testing
