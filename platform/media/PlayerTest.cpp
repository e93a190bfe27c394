#include "platform/media/Player.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/RunLoop.h"
#include "platform/media/AudioFormat.h"
#include "testing/support/TempDirTestSupport.h"

namespace media {
namespace {

// Clock times near 1.5e9 s carry a little rounding.
constexpr double kNear = 1e-5;

// The time model, with stand-in media: nothing is decoded (PlayerDecodeTest covers decoding).
class PlayerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        PlayerItem::setDefaultLoading(PlayerItem::Loading::StandIn);
        endToken = core::NotificationCenter::defaultCenter().addObserver(
            kPlayerItemDidPlayToEndTimeNotification,
            [this](const core::Notification& n) { ended.push_back(n.objectAs<PlayerItem>()); });
    }
    void TearDown() override {
        core::RunLoop::main()->runUntilIdle();
        PlayerItem::setDefaultLoading(PlayerItem::Loading::Decode);
    }

    static void settle() { core::RunLoop::main()->runUntilIdle(); }
    // Moves the clock one second at a time, letting the timers due in each second fire.
    void advance(double seconds) {
        for (double left = seconds; left > 1e-9; left -= 1) {
            clock.advance(std::min(1.0, left));
            settle();
        }
    }
    // A stand-in video file, with its duration in the sidecar when given.
    std::string video(const std::string& name, std::optional<std::string> sidecar = std::nullopt) {
        const std::string path = (dir / name).string();
        std::ofstream(path) << "not really an mp4";
        if (sidecar) std::ofstream(path + PlayerItem::kDurationSidecarSuffix) << *sidecar;
        return path;
    }
    // A local item of `seconds`, ready, as the current item of a new player.
    std::shared_ptr<Player> readyPlayer(double seconds, const std::string& name = "v.mp4") {
        auto item = PlayerItem::withUrl(video(name));
        item->setStandInDuration(seconds);
        auto player = Player::create(item);
        settle();
        EXPECT_EQ(item->status(), ItemStatus::ReadyToPlay);
        return player;
    }

    core::ManualClockScope clock;
    testing_support::TempDir dir;
    std::vector<std::shared_ptr<PlayerItem>> ended;
    core::ObserverToken endToken;
};

TEST_F(PlayerFixture, LocalItemsResolveTheirAddressDurationAndFailures) {
    const std::string withSidecar = video("with sidecar.mp4", " 12.5\n");
    const std::string bareFile = video("bare.mp4");
    const std::string badSidecar = video("bad.mp4", "12s");
    struct Case {
        std::string url;
        std::optional<double> standIn;
        ItemStatus status;
        Time duration;
        int64_t errorCode;
    };
    const Case cases[] = {
        {withSidecar, std::nullopt, ItemStatus::ReadyToPlay, Time::seconds(12.5), 0},
        {"file://" + dir.str() + "/with%20sidecar.mp4", std::nullopt, ItemStatus::ReadyToPlay,
         Time::seconds(12.5), 0},
        {withSidecar, 3.0, ItemStatus::ReadyToPlay, Time::seconds(3), 0}, // the test's duration wins
        {bareFile, std::nullopt, ItemStatus::ReadyToPlay, Time::invalid(), 0},
        {badSidecar, std::nullopt, ItemStatus::ReadyToPlay, Time::invalid(), 0},
        {dir.str() + "/missing.mp4", std::nullopt, ItemStatus::Failed, Time::invalid(), kErrorIo},
        {dir.str(), std::nullopt, ItemStatus::Failed, Time::invalid(), kErrorIo}, // a folder
        {"rtsp://example.com/v.mp4", std::nullopt, ItemStatus::Failed, Time::invalid(),
         kErrorUnsupportedFormat},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto item = PlayerItem::withUrl(c.url);
        if (c.standIn) item->setStandInDuration(*c.standIn);
        std::vector<std::string> changes;
        auto token = item->observe("", [&](PlayerItem&, const std::string& key) { changes.push_back(key); });
        auto player = Player::create(item);
        EXPECT_EQ(item->status(), ItemStatus::Unknown); // loading answers on the next turn
        settle();
        EXPECT_EQ(item->status(), c.status);
        EXPECT_EQ(item->duration(), c.duration);
        ASSERT_FALSE(changes.empty());
        EXPECT_EQ(changes.front(), kItemKeyStatus);
        if (c.status == ItemStatus::Failed) {
            ASSERT_TRUE(item->error().has_value());
            EXPECT_EQ(item->error()->code, c.errorCode);
            player->play();
            advance(2);
            EXPECT_EQ(player->currentTime(), 0);
            EXPECT_TRUE(item->loadedTimeRanges().empty());
        } else if (c.duration.isNumeric()) {
            EXPECT_EQ(item->loadedTimeRanges(), (std::vector<TimeRange>{{0, c.duration.value}}));
        }
    }
    EXPECT_TRUE(ended.empty());
}

TEST_F(PlayerFixture, TimeFollowsTheClockAndPauseKeepsIt) {
    auto player = readyPlayer(10);
    advance(2);
    EXPECT_EQ(player->currentTime(), 0); // not playing yet
    player->play();
    EXPECT_EQ(player->rate(), 1);
    advance(2.5);
    EXPECT_NEAR(player->currentTime(), 2.5, kNear);
    player->pause();
    EXPECT_EQ(player->rate(), 0);
    advance(4);
    EXPECT_NEAR(player->currentTime(), 2.5, kNear);
    player->setRate(2);
    advance(1);
    EXPECT_NEAR(player->currentTime(), 4.5, kNear);
    player->setRate(-1); // no playing backwards: a pause
    advance(1);
    EXPECT_NEAR(player->currentTime(), 4.5, kNear);
    EXPECT_TRUE(ended.empty());
}

TEST_F(PlayerFixture, PeriodicObserverTicksOnlyWhileTimeMovesUntilRemoved) {
    auto player = readyPlayer(100);
    std::vector<double> ticks;
    auto token = player->addPeriodicTimeObserver(1, [&](double t) { ticks.push_back(t); });
    ASSERT_NE(token, 0u);
    advance(2); // paused: no ticks
    EXPECT_TRUE(ticks.empty());
    player->play();
    advance(3);
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_NEAR(ticks[0], 1, kNear);
    EXPECT_NEAR(ticks[2], 3, kNear);
    player->pause();
    advance(3);
    EXPECT_EQ(ticks.size(), 3u);

    // A second observer that removes itself from its own tick.
    Player::TimeObserverToken selfRemoving = 0;
    int selfTicks = 0;
    selfRemoving = player->addPeriodicTimeObserver(0.5, [&](double) {
        ++selfTicks;
        player->removeTimeObserver(selfRemoving);
    });
    player->play();
    advance(2);
    EXPECT_EQ(selfTicks, 1);
    EXPECT_EQ(ticks.size(), 5u);
    EXPECT_EQ(player->timeObserverCount(), 1u);
    player->removeTimeObserver(token);
    advance(2);
    EXPECT_EQ(ticks.size(), 5u);
    EXPECT_EQ(player->timeObserverCount(), 0u);
}

// The ticks fall on the item's own whole seconds: an observer added 0.4 s into the item (a time label set up
// while the picture already moves) ticks at 1 s and 2 s of the item, so that a clock made from them reads
// "00:01" one second in, not 1.4 s in.
TEST_F(PlayerFixture, TicksFallOnTheItemsWholeMultiplesOfTheInterval) {
    auto player = readyPlayer(100);
    player->play();
    clock.advance(0.4);
    settle();
    std::vector<double> ticks;
    auto token = player->addPeriodicTimeObserver(1, [&](double t) { ticks.push_back(t); });
    for (int step = 0; step < 50; ++step) { // to 2.9 s of the item
        clock.advance(0.05);
        settle();
    }
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_NEAR(ticks[0], 1, 0.06); // within the step the clock moves by
    EXPECT_NEAR(ticks[1], 2, 0.06);
    player->removeTimeObserver(token);
}

// An observer whose ticks cost more than its interval (a progress bar ticking every few milliseconds on a
// busy loop) skips the ticks it missed: a one-second observer beside it still ticks at its second, not only
// once the busy one has worked off its backlog.
TEST_F(PlayerFixture, LateTicksAreSkippedSoThatAnotherObserverKeepsItsTime) {
    auto player = readyPlayer(100);
    int busyTicks = 0;
    auto busy = player->addPeriodicTimeObserver(0.01, [&](double) {
        if (++busyTicks <= 300) clock.advance(0.02); // each tick costs two of its intervals
    });
    std::vector<double> seconds;
    auto clockTicks = player->addPeriodicTimeObserver(1, [&](double t) { seconds.push_back(t); });
    player->play();
    for (int step = 0; step < 100 && seconds.empty(); ++step) {
        clock.advance(0.01);
        settle();
    }
    ASSERT_GE(seconds.size(), 1u);
    EXPECT_NEAR(seconds[0], 1, 0.1) << "the one-second tick waited for the busy observer's backlog";
    player->removeTimeObserver(busy);
    player->removeTimeObserver(clockTicks);
}

TEST_F(PlayerFixture, EndOfItemIsPostedOnceForTheCurrentItemOnly) {
    auto player = readyPlayer(5, "a.mp4");
    auto first = player->currentItem();
    player->play();
    advance(3);
    auto second = PlayerItem::withUrl(video("b.mp4", "3"));
    player->replaceCurrentItem(second);
    EXPECT_EQ(player->currentTime(), 0);
    EXPECT_EQ(player->rate(), 1); // the rate is kept
    advance(2);                   // the first item's end passes: nothing for it
    EXPECT_TRUE(ended.empty());
    advance(2); // the second is ready one turn after it was set, so it ends after 3 s of its own
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0], second);
    EXPECT_NEAR(player->currentTime(), 3, kNear);
    EXPECT_EQ(player->rate(), 0); // paused at the end
    advance(5);
    EXPECT_EQ(ended.size(), 1u);

    // Emptying the player stops everything; the first item, no longer current, never ends.
    player->replaceCurrentItem(first);
    player->play();
    player->replaceCurrentItem(nullptr);
    advance(10);
    EXPECT_EQ(ended.size(), 1u);
    EXPECT_EQ(player->currentTime(), 0);
}

TEST_F(PlayerFixture, SeekMovesAtOnceAndCompletesOnTheNextTurn) {
    auto player = readyPlayer(10);
    std::vector<double> ticks;
    auto token = player->addPeriodicTimeObserver(1, [&](double t) { ticks.push_back(t); });
    std::vector<std::pair<int, bool>> completions;
    player->seekToTime(4, [&](bool f) { completions.push_back({1, f}); });
    player->seekToTime(6, [&](bool f) { completions.push_back({2, f}); }); // the first is cut short
    EXPECT_NEAR(player->currentTime(), 6, kNear);
    EXPECT_EQ(completions, (std::vector<std::pair<int, bool>>{{1, false}}));
    settle();
    EXPECT_EQ(completions, (std::vector<std::pair<int, bool>>{{1, false}, {2, true}}));
    ASSERT_EQ(ticks.size(), 1u); // observers learn the new time
    EXPECT_NEAR(ticks[0], 6, kNear);

    // Targets outside the item are kept within it.
    player->seekToTime(-3);
    EXPECT_EQ(player->currentTime(), 0);
    player->seekToTime(99);
    EXPECT_NEAR(player->currentTime(), 10, kNear);
    settle();
    EXPECT_TRUE(ended.empty()); // paused at the end: no end

    // Seeking near the end while playing reaches it.
    player->play();
    player->seekToTime(9);
    advance(1);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_NEAR(player->currentTime(), 10, kNear);

    // Before the item is ready a seek does not happen.
    auto waiting = Player::create(PlayerItem::withUrl("http://127.0.0.1:9/v.mp4"));
    bool finished = true;
    waiting->seekToTime(3, [&](bool f) { finished = f; });
    settle();
    EXPECT_FALSE(finished);
    EXPECT_EQ(waiting->currentTime(), 0);
    player->removeTimeObserver(token);
}

TEST_F(PlayerFixture, RemoteItemPlaysWhatIsLoadedAndStallsAtItsEnd) {
    auto item = PlayerItem::withUrl("http://127.0.0.1:9/clip_save.mp4");
    std::vector<std::string> changes;
    auto token = item->observe("", [&](PlayerItem&, const std::string& key) { changes.push_back(key); });
    auto player = Player::create(item);
    player->play();
    advance(2);
    EXPECT_EQ(item->status(), ItemStatus::Unknown); // nothing comes until the server reports
    EXPECT_EQ(player->currentTime(), 0);

    item->deliverLoaded(3); // before ready: kept, reported with readiness
    item->deliverReady(Time::seconds(10));
    EXPECT_EQ(item->loadedTimeRanges(), (std::vector<TimeRange>{{0, 3}}));
    EXPECT_TRUE(item->playbackLikelyToKeepUp());
    advance(5);
    EXPECT_NEAR(player->currentTime(), 3, kNear);
    EXPECT_TRUE(item->playbackBufferEmpty());
    EXPECT_FALSE(item->playbackLikelyToKeepUp());
    EXPECT_TRUE(ended.empty()); // a stall is not the end

    changes.clear();
    item->deliverLoaded(20); // more than the duration: kept within it
    EXPECT_EQ(item->loadedTimeRanges(), (std::vector<TimeRange>{{0, 10}}));
    EXPECT_FALSE(item->playbackBufferEmpty());
    EXPECT_TRUE(item->playbackLikelyToKeepUp());
    EXPECT_EQ(changes, (std::vector<std::string>{kItemKeyLoadedTimeRanges, kItemKeyPlaybackBufferEmpty,
                                                 kItemKeyPlaybackLikelyToKeepUp}));
    advance(7);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0], item);
    EXPECT_FALSE(item->playbackBufferEmpty());
}

TEST_F(PlayerFixture, AFailingRemoteItemReportsFailedAndStopsTheTime) {
    auto item = PlayerItem::withUrl("https://127.0.0.1:9/v.mp4");
    auto player = Player::create(item);
    item->deliverReady(Time::seconds(30));
    item->deliverLoaded(30);
    player->play();
    advance(2);
    std::vector<std::string> changes;
    auto token = item->observe(kItemKeyStatus, [&](PlayerItem& i, const std::string& key) {
        EXPECT_EQ(i.status(), ItemStatus::Failed);
        changes.push_back(key);
    });
    item->deliverFailure({kDomain, kErrorIo, "connection lost"});
    item->deliverFailure({kDomain, kErrorIo, "again"}); // reported once
    item->deliverReady(Time::seconds(30));              // too late
    EXPECT_EQ(changes, std::vector<std::string>{kItemKeyStatus});
    EXPECT_EQ(item->status(), ItemStatus::Failed);
    EXPECT_EQ(item->error()->message, "connection lost");
    const double at = player->currentTime();
    EXPECT_NEAR(at, 2, kNear);
    advance(40);
    EXPECT_NEAR(player->currentTime(), at, kNear);
    EXPECT_TRUE(ended.empty());
    EXPECT_EQ(player->status(), PlayerStatus::ReadyToPlay);

    // An indefinite (live) item never ends.
    auto live = PlayerItem::withUrl("http://127.0.0.1:9/live");
    player->replaceCurrentItem(live);
    live->deliverReady(Time::indefinite());
    live->deliverLoaded(100);
    EXPECT_TRUE(std::isinf(live->duration().toSeconds()));
    player->play();
    advance(5);
    EXPECT_NEAR(player->currentTime(), 5, kNear);
    EXPECT_TRUE(ended.empty());
}

} // namespace
} // namespace media
