// The story play engine's re-pull of stale stories against the local content server: the boundary, a fresh
// answer, a failed one, and a pause while it runs.
#include "app/player/StoryPlayerTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

namespace story_player_test {
namespace {

// ---- Re-pull ----

TEST_F(StoryRePullTest, FifteenDaysIsTheBoundary) {
    // The two ages sit either side of the limit: 1295999 seconds is still fresh and 1296000 is
    // already stale, so "at least" is the rule and not "more than".
    for (int64_t age : {kStaleSeconds - 1, kStaleSeconds}) {
        SCOPED_TRACE(age);
        auto s = story(10);
        s->setStoryUpdateTime(static_cast<int64_t>(clock_.now()) - age);
        auto player = Player::create();
        player->setPlaylist({s}, 0, true);
        bool stale = age >= kStaleSeconds;
        // These checks read the player straight after setPlaylist, before the main loop runs, so
        // they show what the call itself decided. A stale story has no loader yet, because its
        // addresses may still be replaced.
        EXPECT_EQ(player->isRePulling(), stale);
        EXPECT_EQ(player->audioModel() != nullptr, !stale) << "a fresh story goes straight to its loader";
        EXPECT_EQ(player->state(), Player::StateLoading) << "re-pulling, or the loader starting";
        player->stop();
    }
}

TEST_F(StoryRePullTest, AnAnswerRefreshesTheAddressesAndPlays) {
    auto s = story(11);
    s->setStoryUpdateTime(static_cast<int64_t>(clock_.now()) - kStaleSeconds);
    // Copied before the play starts, since the answer overwrites the story's addresses. Reading it
    // here also derives the address once from the old hstory, so a kept result would show up
    // below.
    std::string oldHigh = *s->highAudioDownLoadUrl();
    auto player = Player::sharedPlayer();
    player->setPlaylist({s}, 0, true);
    ASSERT_TRUE(player->isRePulling());
    // This wait runs on real time and leaves the manual clock alone, which is why the update time
    // can be compared exactly with now() below.
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return player->audioModel() != nullptr; },
                                                std::chrono::seconds(10)));
    EXPECT_FALSE(player->isRePulling());
    EXPECT_EQ(s->hstory(), freshHigh);
    EXPECT_EQ(*s->highAudioDownLoadUrl(), freshHigh) << "the derived address is computed again";
    EXPECT_NE(oldHigh, freshHigh);
    EXPECT_EQ(s->storyUpdateTime(), static_cast<int64_t>(clock_.now()));
    std::string url, cachePath;
    player->getURL(url, cachePath);
    EXPECT_EQ(url, freshHigh);
    EXPECT_EQ(log->count(kMWPlayerStartPlayingOneStoryNotification), 1u);
    EXPECT_EQ(askedFor(11), 1u);
}

TEST_F(StoryRePullTest, AFailedRePullGoesOnWithTheStorysAddresses) {
    // Set before the play, because the handler looks at it when the request arrives. It notes the
    // id first and fails afterwards, so askedFor() counts failed requests too.
    answers->fail = true;
    auto s = story(12);
    s->setStoryUpdateTime(static_cast<int64_t>(clock_.now()) - kStaleSeconds);
    std::string oldHigh = *s->highAudioDownLoadUrl();
    auto player = Player::sharedPlayer();
    player->setPlaylist({s}, 0, true);
    EXPECT_EQ(player->state(), Player::StateLoading);
    // Before the mend the player stayed in state 2 with no loader until the user acted.
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return player->audioModel() != nullptr; },
                                                std::chrono::seconds(10)));
    EXPECT_FALSE(player->isRePulling());
    EXPECT_EQ(s->hstory(), server().baseUrl() + "/audio/1001.mp3");
    // A failure stamps the story as well: its age drops from 1296000 to 0 and it counts as fresh.
    EXPECT_EQ(s->storyUpdateTime(), static_cast<int64_t>(clock_.now()));
    std::string url, cachePath;
    player->getURL(url, cachePath);
    EXPECT_EQ(url, oldHigh);
    EXPECT_EQ(log->count(kMWPlayerStartPlayingOneStoryNotification), 1u);
    EXPECT_EQ(askedFor(12), 1u) << "the next play does not ask again";
}

TEST_F(StoryRePullTest, PauseKeepsTheRePullAndPlayPauseCancelsIt) {
    auto s = story(13);
    s->setStoryUpdateTime(static_cast<int64_t>(clock_.now()) - kStaleSeconds);
    auto player = Player::sharedPlayer();
    player->setPlaylist({s}, 0, true);
    player->pause();
    EXPECT_TRUE(player->isRePulling());
    EXPECT_EQ(player->state(), Player::StateLoading);
    // Unlike pause(), this gives the play up, and the state changes within the call, with no turn
    // of the main loop.
    player->playPause();
    EXPECT_FALSE(player->isRePulling());
    EXPECT_EQ(player->state(), Player::StateStopped);
    // The answer that may still arrive changes nothing.
    core::RunLoop::main()->runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_FALSE(player->audioModel());
    EXPECT_EQ(player->state(), Player::StateStopped);
}

} // namespace
} // namespace story_player_test
