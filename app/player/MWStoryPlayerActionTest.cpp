// The story play engine: where a story's audio comes from, and moving through the list in each mode with
// the notifications each kind of instance posts.
#include "app/player/StoryPlayerTestSupport.h"

#include <gtest/gtest.h>

#include <string>

#include "app/player/MWStoryPlayerAction.h"
#include "platform/media/NowPlaying.h"

namespace story_player_test {
namespace {

// ---- Source choice ----

TEST_F(StoryPlayerTest, SourceChoiceFollowsTheLocalFilesAndTheNetwork) {
    enum File { Plain, Enciphered, HighComplete, HighPartial, LowComplete, LowPartial };
    // None means the story plays wholly from a held file, so the url stays empty and the cache
    // path names that file. A url always comes with the partial file of the same quality: HighUrl
    // with HighPartial, LowUrl with LowPartial.
    enum Want { None, HighUrl, LowUrl };
    struct Case {
        const char* what;
        std::vector<File> files;
        net::NetworkStatus status;
        Want url;
        std::optional<File> cache; // nothing: no cache path
    };
    // A partial high file counts differently by network. On mobile it is ignored and the low url
    // is chosen; offline it keeps the high url, even with a partial low file beside it.
    const std::vector<Case> cases = {
        {"plain download wins over everything",
         {Plain, Enciphered, HighComplete},
         net::ReachableViaWiFi,
         None,
         Plain},
        {"enciphered download", {Enciphered, LowComplete}, net::NotReachable, None, Enciphered},
        {"complete high file, Wi-Fi", {HighComplete, LowComplete}, net::ReachableViaWiFi, None, HighComplete},
        {"complete high file, offline", {HighComplete}, net::NotReachable, None, HighComplete},
        {"Wi-Fi passes a complete low file over", {LowComplete}, net::ReachableViaWiFi, HighUrl, HighPartial},
        {"Wi-Fi, nothing held", {}, net::ReachableViaWiFi, HighUrl, HighPartial},
        {"mobile, complete low file", {LowComplete, HighPartial}, net::ReachableViaWWAN, None, LowComplete},
        {"mobile, partial high file", {HighPartial}, net::ReachableViaWWAN, LowUrl, LowPartial},
        {"mobile, nothing held", {}, net::ReachableViaWWAN, LowUrl, LowPartial},
        {"offline, complete low file", {LowComplete, HighPartial}, net::NotReachable, None, LowComplete},
        {"offline, partial high file resumes",
         {HighPartial, LowPartial},
         net::NotReachable,
         HighUrl,
         HighPartial},
        {"offline, partial low file", {LowPartial}, net::NotReachable, LowUrl, LowPartial},
        {"offline, nothing held", {}, net::NotReachable, LowUrl, LowPartial},
    };
    int64_t id = 500;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The ids run from 501 to 513, one per row, so a row does not reuse the story of the row
        // before it.
        auto s = story(++id);
        auto path = [&](File f) {
            switch (f) {
            case Plain:
                return s->localAudioFilePath();
            case Enciphered:
                return s->localAudioWithEncryptFilePath();
            case HighComplete:
                return s->highCompleteCachePath();
            case HighPartial:
                return s->highIncompleteCachePath();
            case LowComplete:
                return s->lowCompleteCachePath();
            case LowPartial:
                return s->lowIncompleteCachePath();
            }
            return std::string();
        };
        for (File f : c.files) {
            writeFile(path(f), "bytes");
        }
        // The state must be set before getURL, whose choice depends on it.
        net::Reachability::setNetworkStatus(c.status);
        auto player = Player::create();
        player->setPlaylist({s}, 0, false);
        // Filled beforehand so that getURL has to overwrite both strings. A version that left url
        // alone when a local file wins would fail the None rows.
        std::string url = "left over";
        std::string cachePath = "left over";
        player->getURL(url, cachePath);
        switch (c.url) {
        case None:
            EXPECT_EQ(url, "");
            break;
        case HighUrl:
            EXPECT_EQ(url, *s->highAudioDownLoadUrl());
            break;
        case LowUrl:
            EXPECT_EQ(url, *s->lowAudioDownLoadUrl());
            break;
        }
        EXPECT_EQ(cachePath, c.cache ? path(*c.cache) : std::string());
    }

    // No story at the index: no source at all.
    auto player = Player::create();
    // Index 3 lies past the end of a list of one. getURL has to clear both strings here too.
    player->setPlaylist({story(1)}, 3, false);
    std::string url = "x", cachePath = "y";
    player->getURL(url, cachePath);
    EXPECT_EQ(url, "");
    EXPECT_EQ(cachePath, "");
}

// Starting play builds the loader, and its settings are read back from audioModel(). Writing the
// cache needs both the player's permission and a story that is not downloaded; deciphering follows
// the story's encrypt value.
TEST_F(StoryPlayerTest, LoaderSetUpFollowsTheStory) {
    struct Case {
        const char* what;
        bool downloaded;
        int64_t encrypt;
        bool save;
        bool allowCache;
        bool decipher;
    };
    int64_t id = 700;
    for (const Case& c : {Case{"streamed, cache allowed", false, 0, true, true, false},
                          Case{"streamed, cache not allowed", false, 0, false, false, false},
                          Case{"enciphered stream", false, 1, true, true, true},
                          Case{"downloaded never writes the cache", true, 0, true, false, false}}) {
        SCOPED_TRACE(c.what);
        auto s = story(++id);
        s->setEncrypt(c.encrypt);
        if (c.downloaded) {
            // The file has to be there before setPlaylist, which starts play at once and so picks
            // the source in that call.
            writeFile(s->localAudioFilePath(), serverFile());
        }
        auto player = Player::create();
        // Also set ahead of setPlaylist, because the loader takes its cache permission when play
        // starts. In the downloaded row it is true, yet allowCache() must be false.
        player->setShouldSaveCacheWhenPlaying(c.save);
        player->setPlaylist({s}, 0, true);
        // Fatal on failure, as the next checks dereference the loader.
        ASSERT_TRUE(player->audioModel());
        EXPECT_EQ(player->errorCode(), Player::ErrorNone);
        EXPECT_EQ(player->audioModel()->allowCache(), c.allowCache);
        EXPECT_EQ(static_cast<bool>(player->audioModel()->decryptMethod()), c.decipher);
        auto nowPlaying = media::NowPlayingInfoCenter::defaultCenter()->nowPlayingInfo();
        ASSERT_TRUE(nowPlaying);
        EXPECT_EQ(nowPlaying->albumTitle, s->name()) << "the lock screen names the story";
        // Stopping must release the loader as well as change the state.
        player->stop();
        EXPECT_FALSE(player->audioModel());
        EXPECT_EQ(player->state(), Player::StateStopped);
    }
}

// Index 5 in a list of one leaves no current story. Starting still counts as a start: one
// notification, a loader and no error at that moment. Stopping then has to clean up as it does
// after an ordinary play.
TEST_F(StoryPlayerTest, NoCurrentStoryStartsALoaderWithoutASource) {
    auto player = Player::sharedPlayer();
    player->setPlaylist({story(1)}, 5, true);
    EXPECT_EQ(player->errorCode(), Player::ErrorNone);
    ASSERT_TRUE(player->audioModel());
    EXPECT_EQ(log->count(kMWPlayerStartPlayingOneStoryNotification), 1u);
    player->stop();
    EXPECT_FALSE(player->audioModel());
    EXPECT_EQ(player->state(), Player::StateStopped);
}

// ---- Moving through the list ----

TEST_F(StoryPlayerTest, NextAndPreviousInEachMode) {
    uint32_t random = 0;
    // The lambda reads the local by reference, so each row can choose the number the player draws.
    Player::setRandomSource([&] { return random; });
    struct Case {
        int32_t mode;
        size_t count;
        uint32_t index;
        uint32_t random;
        uint32_t next;
        uint32_t previous;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {Player::ModeListCycle,    3, 0, 0, 1, 2},
        {Player::ModeListCycle,    3, 2, 0, 0, 1},
        {Player::ModeSingleRepeat, 3, 2, 0, 0, 1},
        {Player::ModeSingleRepeat, 1, 0, 0, 0, 0},
        {Player::ModeListCycle,    1, 0, 0, 0, 0},
        {Player::ModeRandom,       1, 0, 7, 0, 0},
        {Player::ModeRandom,       3, 1, 4, 2, 2},          // 1 + (4 mod 3)
        {Player::ModeRandom,       3, 1, 3, 1, 1},          // a multiple of the count: the same story again
        {Player::ModeRandom,       3, 2, 0xFFFFFFFF, 2, 2}, // 2 + (2^32-1 mod 3 = 0)
        {Player::ModeListCycle,    3, 7, 0, 2, 0},          // an index past the end still wraps: (7+1) mod 3
    };
    // clang-format on
    for (const auto& c : cases) {
        // Single repeat still moves on an explicit next or previous, just like the list cycle. In
        // random mode both calls step by the drawn number modulo the count, so their results
        // match. In the 0xFFFFFFFF row a plain 32-bit sum would wrap to 1 and give index 1; the
        // expected 2 needs the remainder taken first.
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " count " + std::to_string(c.count) + " index " +
                     std::to_string(c.index));
        random = c.random;
        std::vector<std::shared_ptr<MWAStory>> list;
        for (size_t i = 0; i < c.count; ++i)
            list.push_back(story(static_cast<int64_t>(i + 1)));
        auto player = Player::sharedPlayer();
        player->setMode(c.mode);
        player->setPlaylist(list, c.index, false);
        // Setting the list posts an index change of its own, which must not enter the count below.
        log->clear();
        player->next();
        EXPECT_EQ(player->currentIndex(), c.next);
        // next() has moved the index, so it is put back for previous() to start from the row's
        // index. For index 7 of 3 that gives (7 + 3 - 1) mod 3 = 0.
        player->setCurrentIndex(c.index);
        player->previous();
        EXPECT_EQ(player->currentIndex(), c.previous);
        // One each for next, setCurrentIndex and previous. They are posted even when the index
        // keeps its value, as in the rows with a single story.
        EXPECT_EQ(log->count(kMWPlayerPlaylistIndexChangedNotification), 3u);
    }

    // An empty list: nothing moves and nothing is posted.
    auto player = Player::sharedPlayer();
    player->setPlaylist({}, 0, false);
    log->clear();
    player->next();
    player->previous();
    EXPECT_EQ(player->currentIndex(), 0u);
    EXPECT_TRUE(log->entries.empty());
}

TEST_F(StoryPlayerTest, SharedAndOtherInstancesPostTheirOwnNames) {
    // A stale story goes to state 2 at once (the re-pull), which both kinds announce.
    protocol().handleWup("story", "compatibility", [](const UniPacket&) {
        return content_server::WupReply{5, "resp", nullptr};
    });
    auto stale = [&](int64_t id) {
        auto s = story(id);
        // Dated kStaleSeconds before the test clock's time, which makes the story old enough for
        // the re-pull.
        s->setStoryUpdateTime(static_cast<int64_t>(clock_.now()) - kStaleSeconds);
        return s;
    };
    auto shared = Player::sharedPlayer();
    EXPECT_EQ(shared->flag(), Player::FlagShared);
    shared->setPlaylist({stale(1)}, 0, true);
    shared->postRadioBar();
    // The whole list is compared, so order matters and an extra notification fails too. The first
    // two come from setPlaylist, the last from postRadioBar.
    EXPECT_EQ(log->names(), (std::vector<std::string>{kMWPlayerPlaylistIndexChangedNotification,
                                                      kMWPlayerStateChangedNotification,
                                                      kMWRadioPlaylistChangedNotification}));
    EXPECT_EQ(log->entries[1].player, shared);
    // Stopped before the log is cleared, so nothing this stop posts is taken for the other
    // instance's.
    shared->stop();

    log->clear();
    auto other = Player::create();
    other->setFlag(Player::FlagCourseAudio);
    other->setPlaylist({stale(2)}, 0, true);
    other->postRadioBar();
    // On the shared player even an unchanged index posts a notification; here the call must add
    // nothing.
    other->setCurrentIndex(0);
    EXPECT_EQ(log->names(), std::vector<std::string>{kMWOtherPlayerStateChangedNotification})
        << "no index or radio-bar notifications from another instance";
    EXPECT_EQ(log->entries[0].player, other);
    other->stop();
}

} // namespace
} // namespace story_player_test
