// The movie player over real streams: an endless MP3 stream, the content server's clips, bad addresses.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Thread.h"
#include "platform/media/AudioFormat.h"
#include "platform/media/MediaTestSupport.h"
#include "platform/media/MoviePlayer.h"
#include "platform/net/LoopbackServer.h"
#include "testing/content-server/ContentServerTestSupport.h"
#include "testing/content-server/LiveRadioStream.h"
#include "testing/content-server/VideoFiles.h"
#include "testing/content-server/VideoServant.h"

namespace media {
namespace {

using content_server::VideoFiles;
using content_server::VideoServant;

constexpr auto kStreamWait = std::chrono::milliseconds(10000);

// An endless MP3 stream (a tone, its frames sent over and over without a length) and the content server's
// clips, for the whole suite.
class MovieDecodeTest : public content_server::ContentServerSuite {
protected:
    static void SetUpTestSuite() {
        Mp3EncoderSettings settings;
        settings.inSampleRate = 44100;
        settings.channels = 1;
        settings.bitRate = 64;
        settings.writeInfoTag = false; // a stream has no frame count
        auto mp3 = testing::encodeTone(makeTone(44100, 1, 440, 1.0, 0.5), settings);
        loop = new std::string(mp3.begin(), mp3.end());
        live = new net::LoopbackServer();
        live->http().Get("/live.mp3", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("audio/mpeg", [](size_t, httplib::DataSink& sink) {
                // Ends when the player hangs up (the write fails) or the server stops.
                return sink.write(loop->data(), loop->size());
            });
        });
        ASSERT_TRUE(live->start().ok());
        startVideoServer();
    }
    static void TearDownTestSuite() {
        delete live;
        live = nullptr;
        ContentServerSuite::TearDownTestSuite();
        delete loop;
        loop = nullptr;
    }
    void TearDown() override { core::RunLoop::main()->runUntilIdle(); }

    static void settle() { core::RunLoop::main()->runUntilIdle(); }
    static std::string http(const std::string& name, const std::string& query = "") {
        return server_->baseUrl() + VideoServant::path(name) + query;
    }
    static std::string liveUrl() { return live->baseUrl() + "/live.mp3"; }

    // Records the player's notices as "load:<state>", "playback:<state>", "finish:<reason>:<error code>".
    void watch(const std::shared_ptr<MoviePlayer>& player) {
        testing::recordMovieNotices(player, heard, tokens);
    }
    bool heardOne(const std::string& notice) const {
        return std::find(heard.begin(), heard.end(), notice) != heard.end();
    }

    static inline std::string* loop = nullptr;
    static inline net::LoopbackServer* live = nullptr;
    core::ManualClockScope clock;
    std::vector<std::string> heard;
    std::vector<core::ObserverToken> tokens;
};

const std::string kPlayable =
    "load:" + std::to_string(kMovieLoadStatePlayable | kMovieLoadStatePlaythroughOK);
const std::string kStalled = "load:" + std::to_string(kMovieLoadStatePlayable | kMovieLoadStateStalled);

// A null sink that notes whether any write came on the main thread.
class ThreadNotingSink : public NullSink {
public:
    core::Status write(const int16_t* samples, size_t frames) override {
        if (core::isMainThread()) writtenOnMain = true;
        return NullSink::write(samples, frames);
    }
    std::atomic<bool> writtenOnMain{false};
};

TEST_F(MovieDecodeTest, AnEndlessMp3StreamPlaysOnTheClockIntoTheSinkOffTheMainThread) {
    auto sink = std::make_shared<ThreadNotingSink>();
    auto player = MoviePlayer::create(liveUrl());
    watch(player);
    player->setAudioSink(sink);
    player->setMovieSourceType(MovieSourceType::Streaming);
    player->play();
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return heardOne(kPlayable); }, kStreamWait));
    EXPECT_EQ(player->loadState(), kMovieLoadStatePlayable | kMovieLoadStatePlaythroughOK);
    EXPECT_TRUE(player->sourceInfo().hasAudio);
    EXPECT_FALSE(player->sourceInfo().hasVideo);

    // What the worker reads is not posted to the main thread piece by piece: reading 2.5 s of the
    // stream (some hundred packets) leaves at most the one notice the player asked for.
    ASSERT_TRUE(player->waitUntilLoaded(2.5, kStreamWait));
    EXPECT_LE(core::RunLoop::main()->runUntilIdle(), 1u);
    // The decoder has sound ready before the clock moves (it decodes a second ahead of where it is read).
    ASSERT_TRUE(player->waitUntilAudioDecoded(0.5, kStreamWait));
    for (int i = 1; i <= 40; ++i) {
        clock.advance(0.05);
        settle();
        // Each of the feeding thread's turns (every 0.1 s on the clock's 0.05-s steps) is taken in turn.
        ASSERT_TRUE(player->waitUntilAudioFed(0.05 * i - 0.075, kStreamWait)) << i;
    }
    EXPECT_NEAR(player->currentPlaybackTime(), 2.0, 1e-5); // clock times near 1.5e9 s round a little
    EXPECT_EQ(player->playbackState(), MoviePlaybackState::Playing);
    EXPECT_EQ(player->loadState(), kMovieLoadStatePlayable | kMovieLoadStatePlaythroughOK);
    // The feeding thread has written the sound up to the time (within one of its turns).
    ASSERT_TRUE(player->waitUntilAudioFed(2.0 - MovieAudioFeeder::kInterval, kStreamWait));
    EXPECT_EQ(sink->sampleRate(), 44100);
    // (How much depends on how far the decoder got while the clock jumped: nothing sounds twice.)
    EXPECT_GT(sink->framesWritten(), 0u);
    EXPECT_LE(double(sink->framesWritten()), 2.3 * 44100);
    EXPECT_FALSE(sink->writtenOnMain) << "the sound is written on the feeding thread";
    EXPECT_FALSE(heardOne(kStalled));

    // Paused, the time and the sound stand still.
    player->pause();
    settle();
    const uint64_t written = sink->framesWritten();
    clock.advance(1.0);
    settle();
    EXPECT_NEAR(player->currentPlaybackTime(), 2.0, 1e-5);
    player->play();
    settle();
    clock.advance(0.5);
    settle();
    ASSERT_TRUE(player->waitUntilAudioFed(2.5 - MovieAudioFeeder::kInterval, kStreamWait));
    EXPECT_LE(double(sink->framesWritten() - written), 0.8 * 44100) << "no sound was made up for the pause";

    // Stopping unloads the stream; a second play() opens it again.
    player->stop();
    settle();
    EXPECT_EQ(player->loadState(), kMovieLoadStateUnknown);
    EXPECT_EQ(player->currentPlaybackTime(), 0);
    heard.clear();
    player->play();
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return heardOne(kPlayable); }, kStreamWait));
}

// The content server's live playlist: the player follows it to its segments and plays them, heard through
// the program's default sink (the speakers on the desktop) when the app sets none, as the live radio does.
TEST_F(MovieDecodeTest, ALivePlaylistPlaysItsSegmentsThroughTheDefaultSink) {
    auto sink = std::make_shared<NullSink>();
    setDefaultSinkFactory([sink] { return sink; });
    struct Restore {
        ~Restore() { setDefaultSinkFactory(nullptr); }
    } restore;
    auto player = MoviePlayer::create(server_->baseUrl() + content_server::LiveRadioStream::kPlaylistPath);
    watch(player);
    player->setMovieSourceType(MovieSourceType::Streaming);
    player->play();
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return heardOne(kPlayable); }, kStreamWait));
    EXPECT_TRUE(player->sourceInfo().hasAudio);
    ASSERT_TRUE(player->waitUntilLoaded(1.5, kStreamWait));
    ASSERT_TRUE(player->waitUntilAudioDecoded(0.5, kStreamWait));
    for (int i = 0; i < 20; ++i) {
        clock.advance(0.05);
        settle();
    }
    EXPECT_EQ(player->playbackState(), MoviePlaybackState::Playing);
    EXPECT_GT(player->currentPlaybackTime(), 0.5);
    ASSERT_TRUE(player->waitUntilAudioFed(0.5, kStreamWait));
    EXPECT_EQ(sink->sampleRate(), 22050);
    EXPECT_GT(sink->framesWritten(), 0u);
    player->stop();
    settle();
}

TEST_F(MovieDecodeTest, AddressesThatAreNotStreamsFinishWithAnError) {
    struct Case {
        std::string url;
        int64_t code;
    };
    const Case cases[] = {
        {http(VideoFiles::kBrokenName), kErrorUnsupportedFormat},
        {http("no-such-clip"), kErrorIo},
        {"http://127.0.0.1:1/live.mp3", kErrorIo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        heard.clear();
        auto player = MoviePlayer::create(c.url);
        watch(player);
        player->play();
        const std::string finish =
            "finish:" + std::to_string(int(MovieFinishReason::PlaybackError)) + ":" + std::to_string(c.code);
        ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return heardOne(finish); }, kStreamWait));
        EXPECT_EQ(player->playbackState(), MoviePlaybackState::Stopped);
        EXPECT_EQ(player->loadState(), kMovieLoadStateUnknown);
        ASSERT_TRUE(player->error().has_value());
        EXPECT_FALSE(heardOne(kPlayable));
    }
}

TEST_F(MovieDecodeTest, AStreamThatRunsDryStallsThenEndsWhenItsLastPartIsPlayed) {
    auto player = MoviePlayer::create(http("pattern-c", "?bps=150000"));
    watch(player);
    player->play();
    ASSERT_TRUE(core::RunLoop::main()->runUntil(
        [&] { return heardOne(kPlayable) && player->playableDuration() > 0; }, kStreamWait));
    // The clock runs far ahead of the download: the time stops at what was read, and the stream stalls
    // (unless the whole clip arrived meanwhile).
    clock.advance(30);
    settle();
    const double read = player->playableDuration();
    EXPECT_LE(player->currentPlaybackTime(), read + 1e-5);
    if (read < 3.5) {
        EXPECT_TRUE(heardOne(kStalled)) << "read " << read << " time " << player->currentPlaybackTime()
                                        << " heard " << ::testing::PrintToString(heard);
    }
    const std::string ended = "finish:" + std::to_string(int(MovieFinishReason::PlaybackEnded)) + ":none";
    ASSERT_TRUE(core::RunLoop::main()->runUntil(
        [&] {
            clock.advance(0.5);
            return heardOne(ended);
        },
        std::chrono::milliseconds(20000)));
    EXPECT_EQ(player->playbackState(), MoviePlaybackState::Stopped);
    EXPECT_FALSE(player->error().has_value());
}

} // namespace
} // namespace media
