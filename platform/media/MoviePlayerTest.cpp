#include "platform/media/MoviePlayer.h"

#include <gtest/gtest.h>

#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/media/AudioFormat.h"
#include "platform/media/MediaTestSupport.h"

namespace media {
namespace {

// Records the movie player notifications of one player, as "load:<state>", "playback:<state>" and
// "finish:<reason>:<error>", reading the player's state when each arrives.
// Stand-in streams: the app's reactions (MovieDecodeTest covers decoded streams).
class MovieFixture : public ::testing::Test {
protected:
    void SetUp() override { MoviePlayer::setDefaultLoading(MoviePlayer::Loading::StandIn); }
    void TearDown() override {
        MoviePlayer::setFailureForNewPlayers(std::nullopt);
        settle();
        MoviePlayer::setDefaultLoading(MoviePlayer::Loading::Decode);
    }
    static void settle() { core::RunLoop::main()->runUntilIdle(); }

    void watch(const std::shared_ptr<MoviePlayer>& player) {
        tokens.clear();
        testing::recordMovieNotices(player, heard, tokens, /*errorText=*/true);
    }

    std::vector<std::string> heard;
    std::vector<core::ObserverToken> tokens;
};

using Heard = std::vector<std::string>;

TEST_F(MovieFixture, LiveStreamPlaysStallsAndStopsWithNotificationsOnTheNextTurn) {
    auto player = MoviePlayer::create();
    EXPECT_EQ(MoviePlayer::lastCreated(), player);
    watch(player);
    player->setMovieSourceType(MovieSourceType::Streaming);
    player->setContentURL("http://radio.example.com/live/stream.m3u8");
    player->play();
    EXPECT_EQ(player->playbackState(), MoviePlaybackState::Playing); // answered at once...
    EXPECT_TRUE(player->isPreparedToPlay());
    EXPECT_TRUE(heard.empty()); // ...and told on the next turn
    settle();
    EXPECT_EQ(heard, (Heard{"playback:1", "load:3"}));
    EXPECT_EQ(player->loadState(), kMovieLoadStatePlayable | kMovieLoadStatePlaythroughOK);

    heard.clear();
    player->simulateLoadState(kMovieLoadStatePlayable | kMovieLoadStateStalled);
    player->simulateLoadState(kMovieLoadStatePlayable | kMovieLoadStateStalled); // no change, no notice
    settle();
    EXPECT_EQ(heard, Heard{"load:5"});

    heard.clear();
    player->stop();
    player->simulateLoadState(kMovieLoadStatePlayable); // nothing prepared: ignored
    settle();
    EXPECT_EQ(heard, (Heard{"playback:0", "load:0"}));
    EXPECT_EQ(player->playbackState(), MoviePlaybackState::Stopped);
    EXPECT_EQ(player->calls(), (Heard{"setMovieSourceType", "setContentURL", "play", "stop"}));

    // Another player's notifications do not reach this player's observers.
    auto other = MoviePlayer::create("http://radio.example.com/other");
    heard.clear();
    other->play();
    settle();
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(MoviePlayer::lastCreated(), other);
}

TEST_F(MovieFixture, FailingStreamsStopAndReportTheError) {
    struct Case {
        const char* name;
        std::string url;
        std::optional<core::Error> injected;
        std::string expected;
    };
    const Case cases[] = {
        {"injected", "http://radio.example.com/live", core::Error{kDomain, kErrorIo, "connection refused"},
         "finish:1:connection refused:4"},
        {"bad scheme", "rtsp://radio.example.com/live", std::nullopt,
         "finish:1:cannot play the address rtsp://radio.example.com/live:2"},
        {"no address", "", std::nullopt, "finish:1:cannot play the address :2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MoviePlayer::setFailureForNewPlayers(c.injected);
        auto player = MoviePlayer::create(c.url);
        heard.clear();
        watch(player);
        player->prepareToPlay();
        player->play();
        settle();
        EXPECT_EQ(heard, (Heard{"playback:1", "playback:0", c.expected}));
        EXPECT_EQ(player->playbackState(), MoviePlaybackState::Stopped);
        EXPECT_EQ(player->loadState(), kMovieLoadStateUnknown);
        ASSERT_TRUE(player->error().has_value());
        EXPECT_EQ(player->calls(), (Heard{"prepareToPlay", "play"}));
    }

    // A stream that fails while playing.
    MoviePlayer::setFailureForNewPlayers(std::nullopt);
    auto player = MoviePlayer::create("http://radio.example.com/live");
    watch(player);
    heard.clear();
    player->play();
    settle();
    player->simulateFailure({kDomain, kErrorIo, "network lost"});
    settle();
    EXPECT_EQ(heard, (Heard{"playback:1", "load:3", "playback:0", "load:0", "finish:1:network lost:4"}));
}

TEST_F(MovieFixture, StoppedOrDroppedPlayersTellNothingMore) {
    auto player = MoviePlayer::create("http://radio.example.com/live");
    watch(player);
    player->play();
    player->stop(); // before the stream answered: its answer is dropped
    settle();
    // Two changes told, each read when it arrives (both after the stop).
    EXPECT_EQ(heard, (Heard{"playback:0", "playback:0"}));
    EXPECT_EQ(player->loadState(), kMovieLoadStateUnknown);

    // The app drops a player right after asking it to play: nothing is posted for it afterwards.
    std::vector<std::string> any;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        kMoviePlayerPlaybackStateDidChangeNotification,
        [&](const core::Notification& n) { any.push_back(n.name); });
    auto dropped = MoviePlayer::create("http://radio.example.com/live");
    dropped->play();
    dropped.reset();
    settle();
    EXPECT_TRUE(any.empty());
    EXPECT_EQ(MoviePlayer::lastCreated(), nullptr);
}

} // namespace
} // namespace media
