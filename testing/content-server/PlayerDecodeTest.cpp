// The video player over real media: the content server's sample clips, from files and over HTTP.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "platform/core/RunLoop.h"
#include "platform/media/AudioFormat.h"
#include "platform/media/Player.h"
#include "testing/content-server/ContentServerTestSupport.h"
#include "testing/content-server/VideoFiles.h"
#include "testing/content-server/VideoServant.h"

namespace media {
namespace {

using content_server::VideoFiles;
using content_server::VideoServant;

constexpr auto kWait = std::chrono::milliseconds(10000);
constexpr double kFrame = 1.0 / VideoFiles::kFramesPerSecond;

// One server for the suite (its clips are encoded once); a manual clock for each test.
class PlayerDecodeTest : public content_server::ContentServerSuite {
protected:
    static void SetUpTestSuite() { startVideoServer(); }
    void SetUp() override {
        VideoServant::shared().reset();
        endToken = core::NotificationCenter::defaultCenter().addObserver(
            kPlayerItemDidPlayToEndTimeNotification,
            [this](const core::Notification& n) { ended.push_back(n.objectAs<PlayerItem>()); });
    }
    void TearDown() override { core::RunLoop::main()->runUntilIdle(); }

    static std::string file(const std::string& name) {
        return (server_->dataDir() / VideoFiles::relativePath(name)).string();
    }
    static std::string http(const std::string& name, const std::string& query = "") {
        return server_->baseUrl() + VideoServant::path(name) + query;
    }
    static void settle() { core::RunLoop::main()->runUntilIdle(); }
    // Waits (bounded) for the worker's answer to reach the item.
    static bool waitForStatus(const std::shared_ptr<PlayerItem>& item, ItemStatus status) {
        return core::RunLoop::main()->runUntil([&] { return item->status() == status; }, kWait);
    }
    std::shared_ptr<Player> readyPlayer(const std::string& url) {
        auto player = Player::create(PlayerItem::withUrl(url));
        EXPECT_TRUE(waitForStatus(player->currentItem(), ItemStatus::ReadyToPlay)) << url;
        return player;
    }
    // The frame the player shows at its time, once the worker has decoded it.
    static std::shared_ptr<const VideoFrame> frameNow(const std::shared_ptr<Player>& player) {
        EXPECT_TRUE(player->currentItem()->waitForFrame(player->currentTime(), kWait));
        return player->currentFrame();
    }
    // Whether the test pattern's light square of frame `n` is where the frame shows it.
    static bool squareOfFrameIsLit(const VideoFrame& f, int n) {
        const int side = f.height / 4;
        const int x = (n * 6) % (f.width - side) + side / 2;
        const int y = f.height / 2;
        const uint8_t* p = f.rgba.data() + size_t(y) * size_t(f.stride) + size_t(x) * 4;
        return p[0] > 200 && p[1] > 200 && p[2] > 200;
    }

    core::ManualClockScope clock;
    std::vector<std::shared_ptr<PlayerItem>> ended;
    core::ObserverToken endToken;
};

TEST_F(PlayerDecodeTest, ClipsOpenFromFilesAndHttpWithTheirDurationAndPictureSize) {
    const std::string path = file("pattern-a");
    for (const std::string& url : {path, "file://" + path, http("pattern-a")}) {
        SCOPED_TRACE(url);
        auto item = PlayerItem::withUrl(url);
        std::vector<std::string> changes;
        auto token = item->observe("", [&](PlayerItem&, const std::string& key) { changes.push_back(key); });
        auto player = Player::create(item);
        EXPECT_EQ(item->status(), ItemStatus::Unknown);
        ASSERT_TRUE(waitForStatus(item, ItemStatus::ReadyToPlay));
        EXPECT_TRUE(item->isDecoded());
        ASSERT_TRUE(item->duration().isNumeric());
        EXPECT_NEAR(item->duration().value, 3.0, 0.1);
        EXPECT_EQ(item->presentationWidth(), VideoFiles::kWidth);
        EXPECT_EQ(item->presentationHeight(), VideoFiles::kHeight);
        EXPECT_TRUE(item->sourceInfo().hasAudio);
        ASSERT_FALSE(changes.empty());
        EXPECT_EQ(changes.front(), kItemKeyStatus);
    }
}

TEST_F(PlayerDecodeTest, BadInputFailsWithAClearErrorAndNeverPlays) {
    struct Case {
        std::string url;
        int64_t code;
    };
    const Case cases[] = {
        {file(VideoFiles::kBrokenName), kErrorUnsupportedFormat},
        {http(VideoFiles::kBrokenName), kErrorUnsupportedFormat},
        {file(VideoFiles::kTruncatedName), kErrorUnsupportedFormat},
        {http(VideoFiles::kTruncatedName), kErrorUnsupportedFormat},
        {file("no-such-clip"), kErrorIo},
        {http("no-such-clip"), kErrorIo},            // 404
        {"http://127.0.0.1:1/clip.mp4", kErrorIo},   // nobody listens
        {http("pattern-c", "?cut=30000"), kErrorIo}, // the server stops mid-file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto player = Player::create(PlayerItem::withUrl(c.url));
        auto item = player->currentItem();
        player->play();
        ASSERT_TRUE(waitForStatus(item, ItemStatus::Failed));
        ASSERT_TRUE(item->error().has_value());
        EXPECT_EQ(item->error()->code, c.code) << item->error()->message;
        EXPECT_FALSE(item->error()->message.empty());
        const double before = player->currentTime();
        clock.advance(5);
        settle();
        EXPECT_EQ(player->currentTime(), before) << "a failed item's time stands still";
    }
    EXPECT_TRUE(ended.empty());
}

TEST_F(PlayerDecodeTest, FramesFollowThePlayersClockAndSeeks) {
    auto player = readyPlayer(file("pattern-a"));
    auto first = frameNow(player);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, VideoFiles::kWidth);
    EXPECT_EQ(first->height, VideoFiles::kHeight);
    EXPECT_EQ(first->rgba.size(), size_t(first->stride) * size_t(first->height) + FfmpegSource::kScalerSlack);
    EXPECT_NEAR(first->time, 0, 1e-6);
    EXPECT_TRUE(squareOfFrameIsLit(*first, 0));

    player->play();
    for (double at : {0.5, 1.0, 2.0}) {
        SCOPED_TRACE(at);
        clock.advance(at - player->currentTime());
        settle();
        auto frame = frameNow(player);
        ASSERT_TRUE(frame);
        EXPECT_LE(frame->time, at + 1e-6);
        EXPECT_GT(frame->time, at - kFrame - 1e-6);
        EXPECT_TRUE(squareOfFrameIsLit(*frame, int(std::lround(frame->time / kFrame))));
    }

    // Seeks both ways: the picture is the one of the new time, decoded from the key frame before it.
    for (double target : {2.7, 0.4}) {
        SCOPED_TRACE(target);
        std::optional<bool> finished;
        player->pause();
        player->seekToTime(target, [&](bool f) { finished = f; });
        settle();
        ASSERT_EQ(finished, true);
        auto frame = frameNow(player);
        ASSERT_TRUE(frame);
        EXPECT_LE(frame->time, target + 1e-6);
        EXPECT_GT(frame->time, target - kFrame - 1e-6);
    }
}

TEST_F(PlayerDecodeTest, EndOfTheClipIsPostedOnceAtItsDuration) {
    auto player = readyPlayer(file("pattern-b"));
    auto item = player->currentItem();
    player->play();
    for (int i = 0; i < 4; ++i) {
        clock.advance(1);
        settle();
    }
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended.front(), item);
    EXPECT_NEAR(player->currentTime(), item->duration().value, 1e-6);
    EXPECT_EQ(player->rate(), 0);
    auto last = frameNow(player);
    ASSERT_TRUE(last);
    EXPECT_GT(last->time, item->duration().value - 2 * kFrame);
}

TEST_F(PlayerDecodeTest, AThrottledDownloadGrowsItsLoadedRangeAndThePlayerWaitsForIt) {
    // The clip in about a second of real time: the download is still growing when the clock jumps ahead.
    auto player = readyPlayer(http("pattern-c", "?bps=150000"));
    auto item = player->currentItem();
    const double duration = item->duration().value;
    player->play();
    clock.advance(duration + 1);
    settle();
    auto loaded = item->loadedTimeRanges();
    const double loadedEnd = loaded.empty() ? 0 : loaded.back().end();
    if (loadedEnd < duration) {
        const double now = player->currentTime();
        EXPECT_LE(now, loadedEnd + 1e-6) << "the time never passes what was read";
        // More may have arrived after the time stopped at the old end: then the player runs again (the
        // buffer is no longer empty) but the clock has not moved on. Either way the two agree.
        EXPECT_EQ(item->playbackBufferEmpty(), now >= loadedEnd - 1e-6) << now << " of " << loadedEnd;
        EXPECT_TRUE(ended.empty());
    }
    // As more arrives, the time goes on to the end.
    ASSERT_TRUE(core::RunLoop::main()->runUntil(
        [&] {
            clock.advance(0.5);
            return !ended.empty();
        },
        std::chrono::milliseconds(20000)));
    EXPECT_NEAR(player->currentTime(), duration, 1e-6);
    ASSERT_FALSE(item->loadedTimeRanges().empty());
    EXPECT_NEAR(item->loadedTimeRanges().back().end(), duration, 1e-6);
    EXPECT_FALSE(item->error().has_value());
}

TEST_F(PlayerDecodeTest, ItemsDroppedWhileTheyDecodeEndTheirWorkers) {
    // Each item is let go at a different point of its work: opening, filling its queues, idle.
    auto player = Player::create();
    for (int i = 0; i < 12; ++i) {
        auto item = PlayerItem::withUrl(i % 2 ? file("pattern-b") : http("pattern-b"));
        player->replaceCurrentItem(item);
        if (i % 3 == 1) {
            EXPECT_TRUE(waitForStatus(item, ItemStatus::ReadyToPlay));
        } else if (i % 3 == 2) {
            settle(); // a file starts decoding on the next turn
            EXPECT_TRUE(item->waitForFrame(0.5, kWait));
        }
    }
    player->replaceCurrentItem(nullptr);
    settle();
    EXPECT_EQ(player->currentTime(), 0);
}

TEST_F(PlayerDecodeTest, SoundGoesToTheAudioSinkAsTheTimePasses) {
    auto sink = std::make_shared<NullSink>();
    auto player = readyPlayer(file("pattern-a"));
    auto item = player->currentItem();
    player->setAudioSink(sink);
    player->play();
    // Each turn writes the sound up to kAudioInterval + kAudioLead past the time (whole codec frames): a
    // device still has kAudioLead to play when the next turn comes.
    constexpr double kAhead = Player::kAudioInterval + Player::kAudioLead;
    for (double t = Player::kAudioInterval; t <= 1.0 + 1e-9; t += Player::kAudioInterval) {
        SCOPED_TRACE(t);
        ASSERT_TRUE(item->waitForAudio(t + kAhead, kWait));
        clock.advance(Player::kAudioInterval);
        settle();
        EXPECT_GE(sink->framesWritten() + 1, uint64_t((t + kAhead) * VideoFiles::kSampleRate));
        EXPECT_LE(sink->framesWritten(), uint64_t((t + kAhead) * VideoFiles::kSampleRate) + 1024);
    }
    EXPECT_EQ(sink->sampleRate(), VideoFiles::kSampleRate);
    EXPECT_EQ(sink->channels(), 1);
    // One second played, plus the little written ahead and a codec frame of rounding.
    EXPECT_GE(sink->framesWritten(), uint64_t(VideoFiles::kSampleRate));
    EXPECT_LE(sink->framesWritten(),
              uint64_t(VideoFiles::kSampleRate * (1 + 3 * Player::kAudioInterval)) + 1024);

    // Paused, nothing more is written.
    player->pause();
    const uint64_t atPause = sink->framesWritten();
    clock.advance(1);
    settle();
    EXPECT_EQ(sink->framesWritten(), atPause);
}

// The waits of tests and benchmarks, on the source itself: a reader far ahead of the decoder (more frames
// than the queue holds), past the end, and readers of frames and of sound on two threads at once, each
// answered with what it waits for.
TEST_F(PlayerDecodeTest, SourceWaitsAreAnsweredFarAheadPastTheEndAndSideBySide) {
    for (const std::string& url : {file("pattern-a"), http("pattern-a")}) {
        SCOPED_TRACE(url);
        {
            auto source = FfmpegSource::start(url, {});
            ASSERT_TRUE(source->waitForFrame(2.5, kWait));
            auto frame = source->frameAt(2.5);
            ASSERT_TRUE(frame);
            EXPECT_LE(frame->time, 2.5 + 1e-6);
            EXPECT_GT(frame->time, 2.5 - kFrame - 1e-6);
            EXPECT_TRUE(squareOfFrameIsLit(*frame, int(std::lround(frame->time / kFrame))));
            // Past the end the last frame covers the time.
            ASSERT_TRUE(source->waitForFrame(60, kWait));
            auto last = source->frameAt(60);
            ASSERT_TRUE(last);
            EXPECT_GT(last->time, 3.0 - 2 * kFrame);
        }
        {
            // Past the end of the sound, with a queue of pictures nobody takes (the video is not done):
            // no more sound will come, and the wait says so at once.
            auto source = FfmpegSource::start(url, {});
            source->setAudioEnabled(true);
            EXPECT_TRUE(source->waitForAudio(60, kWait));
        }

        auto source = FfmpegSource::start(url, {});
        source->setAudioEnabled(true);
        constexpr double kSoundStep = 0.1;
        std::atomic<double> soundUnanswered{-1};
        std::atomic<size_t> soundFrames{0};
        std::thread soundReader([&] {
            std::vector<int16_t> samples;
            for (double t = kSoundStep; t <= 2.9 + 1e-9; t += kSoundStep) {
                if (!source->waitForAudio(t, kWait)) {
                    soundUnanswered = t;
                    return;
                }
                soundFrames += source->takeAudio(t - kSoundStep, t, samples);
            }
        });
        int frames = 0;
        for (int n = 0; n * kFrame < 2.9; ++n) {
            const double t = n * kFrame;
            if (!source->waitForFrame(t, kWait)) {
                ADD_FAILURE() << "no answer for the frame at " << t;
                break;
            }
            auto frame = source->frameAt(t);
            ASSERT_TRUE(frame);
            EXPECT_NEAR(frame->time, t, 1e-6);
            EXPECT_TRUE(squareOfFrameIsLit(*frame, n)) << n;
            ++frames;
        }
        soundReader.join();
        EXPECT_EQ(frames, 44);
        EXPECT_EQ(soundUnanswered.load(), -1);
        // Every chunk that starts before 2.9 s, taken once: 2.9 s of sound and at most a codec frame more.
        EXPECT_GE(soundFrames.load(), size_t(2.9 * VideoFiles::kSampleRate));
        EXPECT_LE(soundFrames.load(), size_t(2.9 * VideoFiles::kSampleRate) + 1024);
    }
}

// Picture buffers are reused once let go: a picture a reader still holds keeps its pixels while the
// source decodes and hands out many later frames (more than its queue and its spare buffers). A phone's
// 640×360 pictures lie side by side on large pages.
TEST_F(PlayerDecodeTest, PicturesHeldByAReaderKeepTheirPixelsWhileLaterFramesAreDecoded) {
    const std::string large = (server_->dataDir() / "held-640x360.mp4").string();
    ASSERT_TRUE(VideoFiles::encode(large, {"held", 3.0, 440, 640, 360}).ok());
    for (const std::string& url : {file("pattern-a"), http("pattern-a"), large}) {
        SCOPED_TRACE(url);
        auto source = FfmpegSource::start(url, {});
        struct Held {
            std::shared_ptr<const VideoFrame> frame;
            std::vector<uint8_t> pixels;
        };
        std::vector<Held> held;
        for (int n = 0; n * kFrame < 2.9; ++n) {
            const double t = n * kFrame;
            ASSERT_TRUE(source->waitForFrame(t, kWait)) << t;
            auto frame = source->frameAt(t);
            ASSERT_TRUE(frame);
            ASSERT_NEAR(frame->time, t, 1e-6);
            EXPECT_TRUE(squareOfFrameIsLit(*frame, n)) << n;
            if (n == 0 || n == 5 || n == 30)
                held.push_back({frame, {frame->rgba.begin(), frame->rgba.end()}});
        }
        ASSERT_EQ(held.size(), 3u);
        for (const auto& h : held) {
            const int n = int(std::lround(h.frame->time / kFrame));
            SCOPED_TRACE(n);
            EXPECT_TRUE(
                std::equal(h.frame->rgba.begin(), h.frame->rgba.end(), h.pixels.begin(), h.pixels.end()));
            EXPECT_TRUE(squareOfFrameIsLit(*h.frame, n));
        }
    }
}

// A picture whose rows are not a multiple of the scaler's store width (162 pixels: 648 bytes) is decoded
// whole, into a buffer that keeps room after its last row for the scaler's whole-group stores (without it,
// the release build's heap was overwritten past the picture and the program aborted in the tour).
TEST_F(PlayerDecodeTest, APictureOfAnOddRowWidthKeepsRoomForTheScalersLastStores) {
    const std::string odd = (server_->dataDir() / "odd-162x120.mp4").string();
    ASSERT_TRUE(VideoFiles::encode(odd, {"odd", 1.0, 440, 162, 120}).ok());
    auto source = FfmpegSource::start(odd, {});
    ASSERT_TRUE(source->waitForFrame(0, kWait));
    auto frame = source->frameAt(0);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 162);
    EXPECT_EQ(frame->stride, 162 * 4);
    EXPECT_GE(frame->rgba.size(), size_t(frame->stride) * size_t(frame->height) + FfmpegSource::kScalerSlack);
    EXPECT_TRUE(squareOfFrameIsLit(*frame, 0));
}

// Sound buffers are reused from chunk to chunk: the samples are the same however the reader takes them,
// a little at a time (each chunk's buffer going back to the worker at once) or in large pieces.
TEST_F(PlayerDecodeTest, SoundIsTheSameTakenInSmallOrLargeSteps) {
    auto soundIn = [](double step) {
        auto source = FfmpegSource::start(file("pattern-a"), {});
        source->setAudioEnabled(true);
        std::vector<int16_t> samples;
        for (double t = step; t <= 2.9 + 1e-9; t += step) {
            if (!source->waitForAudio(t, kWait)) {
                ADD_FAILURE() << "no sound up to " << t << " in steps of " << step;
                break;
            }
            source->takeAudio(t - step, t, samples);
        }
        return samples;
    };
    const std::vector<int16_t> small = soundIn(0.02);
    const std::vector<int16_t> large = soundIn(0.7);
    ASSERT_GE(small.size(), size_t(2.8 * VideoFiles::kSampleRate));
    ASSERT_GE(large.size(), size_t(2.1 * VideoFiles::kSampleRate));
    const size_t common = std::min(small.size(), large.size());
    EXPECT_TRUE(std::equal(small.begin(), small.begin() + ptrdiff_t(common), large.begin()));
    // Not silence: the clip's tone is there.
    EXPECT_GT(*std::max_element(small.begin(), small.end()), 1000);
}

} // namespace
} // namespace media
