// Whole plays of the story play engine through the real loader and stream player on the manual clock: to
// the end, pause and resume, seeks, the play cache, reports of how much was heard, a loader that gives up,
// a cut connection, and each decipher algorithm.
#include "app/player/StoryPlayerTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/statistics/MWStatHelper.h"

namespace story_player_test {
namespace {

// ---- Whole plays through the loader and the stream player ----

TEST_F(StoryPlayerTest, PlaysAStoryFromTheServerToTheEnd) {
    auto s = story(1001);
    auto player = Player::sharedPlayer();
    // The wait for the cache file at the end of the test depends on this setting.
    player->setShouldSaveCacheWhenPlaying(true);
    player->setPlaylist({s}, 0, true);
    EXPECT_EQ(log->count(kMWPlayerStartPlayingOneStoryNotification), 1u);
    ASSERT_TRUE(playUntil([&] { return log->count(kMWPlayingEOFNotification) > 0; })) << why(*player);

    EXPECT_EQ(player->state(), Player::StateStopped);
    // The log notes the player's state at the moment of each notification, so short-lived states
    // are kept. The first and last are fixed; the middle is searched for playing, so that extra
    // changes on the way do no harm.
    auto states = log->states();
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(states.front(), Player::StateLoading) << "the loader starts";
    EXPECT_NE(std::find(states.begin(), states.end(), Player::StatePlaying), states.end());
    EXPECT_EQ(states.back(), Player::StateStopped);
    // names() leaves out the time notifications, so a tick of the play time cannot come between
    // the last two entries compared here.
    auto names = log->names();
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names.back(), kMWPlayingEOFNotification) << "the end of file follows the stopped state";
    EXPECT_EQ(names[names.size() - 2], kMWPlayerStateChangedNotification);
    EXPECT_EQ(log->count(kMWPlayingEOFNotification), 1u);
    EXPECT_EQ(log->count(kMWPlayerOneStoryPlayedProgressOver50PercentNotification), 1u) << "once per play";
    EXPECT_GE(log->count(kMWPlayerTimeChangedNotification), 2u);
    EXPECT_NEAR(player->duration(), 3.0, 0.2);

    // The finished stream is in the play cache, byte for byte.
    ASSERT_TRUE(playUntil([&] { return fs::exists(s->highCompleteCachePath()); })) << why(*player);
    // Compared with the file on the server's disk, which catches lost, doubled or reordered bytes
    // that a check of the length or duration could miss.
    EXPECT_EQ(readFile(s->highCompleteCachePath()), serverFile());
}

TEST_F(StoryPlayerTest, PauseResumeAndDroppingAPlayingLoader) {
    auto player = Player::sharedPlayer();
    player->setPlaylist({story(1001), story(1002, 1002)}, 0, true);
    ASSERT_TRUE(playUntil([&] { return player->state() == Player::StatePlaying; })) << why(*player);

    player->pause();
    ASSERT_TRUE(playUntil([&] { return player->state() == Player::StatePaused; })) << why(*player);
    // Taken from the loader once the pause has taken effect. If sound still ran, the one-second
    // step below would move it by about 1.0, far outside the 0.05 allowed.
    double at = player->audioModel()->progress();
    clock_.advance(1.0);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_NEAR(player->audioModel()->progress(), at, 0.05) << "paused means paused";

    player->resume();
    ASSERT_TRUE(playUntil([&] { return player->state() == Player::StatePlaying; })) << why(*player);
    // The state alone could change without sound moving on, so progress has to pass the paused
    // position by 0.3 seconds as well.
    ASSERT_TRUE(playUntil([&] { return player->audioModel()->progress() > at + 0.3; })) << why(*player);

    // A new list without playing drops the playing loader: it said "paused" on its way out.
    log->clear();
    // The last argument is false, so the list is replaced and nothing starts. The player is left
    // with no loader and in the paused state, not the stopped one, and dropping the story does not
    // count as reaching its end.
    player->setPlaylist({story(1003, 1003)}, 0, false);
    EXPECT_FALSE(player->audioModel());
    EXPECT_EQ(player->state(), Player::StatePaused);
    EXPECT_EQ(log->count(kMWPlayerPlaylistIndexChangedNotification), 1u);
    EXPECT_EQ(log->count(kMWPlayingEOFNotification), 0u);
}

TEST_F(StoryPlayerTest, SeeksWithAndWithoutAnEndOfFile) {
    // A downloaded 10-second story: long enough for a seek that does not end it.
    auto s = story(900);
    // The local file has to be in place before setPlaylist. The story's addresses still point at
    // the server's three-second sample, so the duration of about 10 checked below also proves that
    // the local file is the one being played.
    fs::create_directories(fs::path(s->localAudioFilePath()).parent_path());
    ASSERT_TRUE(
        content_server::SampleData::encodeTones(s->localAudioFilePath(), 10.0, {440, 660}, "ten").ok());
    auto player = Player::sharedPlayer();
    player->setPlaylist({s}, 0, true);
    // Waits for the duration as well as the state, so that the seeks below start with the story's
    // length known.
    ASSERT_TRUE(playUntil([&] { return player->state() == Player::StatePlaying && player->duration() > 5; }))
        << why(*player);
    EXPECT_NEAR(player->duration(), 10.0, 0.3);

    // A seek stops the loader for a moment: state 0 and back, no end of file.
    log->clear();
    player->seek(3.0);
    // The played time takes the target at once, before the main loop runs. That is why the next
    // wait asks for more than 3.2: the value 3.0 alone would not show that sound is running again.
    EXPECT_DOUBLE_EQ(player->playedTime(), 3.0);
    ASSERT_TRUE(playUntil([&] {
        return player->state() == Player::StatePlaying && player->playedTime() > 3.2;
    })) << why(*player);
    EXPECT_EQ(log->count(kMWPlayingEOFNotification), 0u);

    // Past half once; back below half and past it again: still one notice for this play.
    ASSERT_TRUE(playUntil([&] { return player->playedTime() > 5.3; })) << why(*player);
    // 5.3 of 10 seconds is past the half. The log was cleared just before the first seek, so this
    // counts from there.
    EXPECT_EQ(log->count(kMWPlayerOneStoryPlayedProgressOver50PercentNotification), 1u);
    player->seek(1.0);
    // Playing below 5 seconds has to be seen first, so that the wait after it is a true second
    // crossing of the middle.
    ASSERT_TRUE(playUntil([&] {
        return player->state() == Player::StatePlaying && player->playedTime() < 5;
    })) << why(*player);
    ASSERT_TRUE(playUntil([&] { return player->playedTime() > 5.3; })) << why(*player);
    EXPECT_EQ(log->count(kMWPlayerOneStoryPlayedProgressOver50PercentNotification), 1u);

    // A seek into the last seconds ends the story, with the end-of-file notice.
    player->seek(7.0);
    ASSERT_TRUE(playUntil([&] { return log->count(kMWPlayingEOFNotification) > 0; })) << why(*player);
    EXPECT_EQ(player->state(), Player::StateStopped);
    EXPECT_EQ(log->count(kMWPlayingEOFNotification), 1u);
    EXPECT_EQ(log->count(kMWPlayerOneStoryPlayedProgressOver50PercentNotification), 1u);
}

TEST_F(StoryPlayerTest, ASecondPlayComesFromThePlayCacheWithoutNetwork) {
    // A server of its own, so that it can be stopped.
    testing_support::TempDir dir;
    auto own = std::make_unique<content_server::ContentServer>();
    ASSERT_TRUE(own->start((dir.path() / "data").string()).ok());
    auto s = story(1001);
    // Both addresses must move to the separate server. story() fills them with the fixture's
    // server, which keeps running and could otherwise feed the second play.
    s->setHstory(own->baseUrl() + "/audio/1001.mp3");
    s->setLstory(own->baseUrl() + "/audio/1001.mp3");
    auto player = Player::sharedPlayer();
    player->setShouldSaveCacheWhenPlaying(true);
    player->setPlaylist({s}, 0, true);
    ASSERT_TRUE(playUntil([&] { return log->count(kMWPlayingEOFNotification) == 1; })) << why(*player);
    // The end-of-file notice does not promise that the cache file is there yet, so it is awaited
    // on its own before the server goes away.
    ASSERT_TRUE(playUntil([&] { return fs::exists(s->highCompleteCachePath()); })) << why(*player);

    own.reset(); // the network is gone
    net::Reachability::setNetworkStatus(net::NotReachable);
    // An empty address together with a filled cache path is how getURL says that the story will be
    // read from the play cache.
    std::string url, cachePath;
    player->getURL(url, cachePath);
    EXPECT_EQ(url, "");
    EXPECT_EQ(cachePath, s->highCompleteCachePath());
    player->play();
    // The log is not cleared between the plays, so the second end of file brings the count to 2,
    // and the halfway notice below likewise has one from each play.
    ASSERT_TRUE(playUntil([&] { return log->count(kMWPlayingEOFNotification) == 2; })) << why(*player);
    EXPECT_EQ(log->count(kMWPlayerOneStoryPlayedProgressOver50PercentNotification), 2u) << "once per play";
}

TEST_F(StoryPlayerTest, LeavingAStoryReportsHowMuchWasHeard) {
    auto s = story(900);
    fs::create_directories(fs::path(s->localAudioFilePath()).parent_path());
    ASSERT_TRUE(content_server::SampleData::encodeTones(s->localAudioFilePath(), 10.0, {440}, "ten").ok());
    auto player = Player::sharedPlayer();
    // The second story gives next() somewhere to go; it is not played to any length here.
    player->setPlaylist({s, story(901)}, 0, true);
    ASSERT_TRUE(playUntil([&] { return player->playedTime() > 4.0; })) << why(*player);
    player->pause();
    ASSERT_TRUE(playUntil([&] { return player->state() == Player::StatePaused; })) << why(*player);
    // Worked out while paused, when the position stands still, and before next(), after which the
    // player speaks of the other story.
    double share = player->playedTime() / player->duration();
    player->next(); // reports the story being left, then moves
    EXPECT_EQ(player->currentIndex(), 1u);
    // The empty job is there for the wait alone: the fetch below must not run before the report
    // queued by next() has been stored.
    ASSERT_TRUE(runOnWorkQueueAndWait([] {}));
    auto store = GWStore::storeForObject("MWRecommModel");
    auto records = store->executeFetchRequest(store::FetchRequest("MWRecommModel")).value();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->integer("storyID"), 900);
    EXPECT_EQ(records[0]->integer("statType"), MWStatHelper::kStatTypeListenIntegrity);
    // The share is cut to a whole percent, not rounded: 4.05 of 10.0 seconds is 0.405 and is
    // stored as 40.
    EXPECT_EQ(records[0]->integer("dIntegrity"), MWStatHelper::integrityPercent(share));
    EXPECT_GE(records[0]->integer("dIntegrity"), 40);
}

TEST_F(StoryPlayerTest, AnotherInstancePlaysUnderTheOtherNames) {
    auto s = story(902);
    fs::create_directories(fs::path(s->localAudioFilePath()).parent_path());
    ASSERT_TRUE(content_server::SampleData::encodeTones(s->localAudioFilePath(), 3.0, {440}, "three").ok());
    auto player = Player::create();
    // The flag is set before the list, so that the notifications of the start already go out under
    // the other names.
    player->setFlag(Player::FlagCourseItems);
    player->setPlaylist({s}, 0, true);
    ASSERT_TRUE(playUntil([&] { return log->count(kMWOtherPlayingEOFNotification) > 0; })) << why(*player);
    EXPECT_EQ(log->count(kMWOtherPlayerStartPlayingOneStoryNotification), 1u);
    EXPECT_GE(log->count(kMWOtherPlayerTimeChangedNotification), 2u);
    EXPECT_EQ(log->count(kMWPlayerOneStoryPlayedProgressOver50PercentNotification), 1u) << "one name for all";
    // Goes through the whole log, so a single notification posted under a shared player's name, or
    // for another instance, fails the test. rfind with position 0 is a test for the prefix.
    for (const auto& e : log->entries) {
        EXPECT_EQ(e.player, player) << e.name;
        EXPECT_TRUE(e.name.rfind("MWOther", 0) == 0 ||
                    e.name == kMWPlayerOneStoryPlayedProgressOver50PercentNotification)
            << e.name;
    }
}

TEST_F(StoryPlayerTest, ALoaderThatGivesUpStopsWithoutAnEndOfFile) {
    // The fault has to outlast the loader's retries: one good reply would let the story play and
    // there would be no failure to see.
    content_server::FileFault broken;
    broken.mode = content_server::FileFault::Mode::ErrorPage;
    broken.status = 404;
    broken.times = -1;
    server().setFileFault("/audio/1002.mp3", broken);
    auto player = Player::sharedPlayer();
    player->setPlaylist({story(1002, 1002)}, 0, true);
    EXPECT_EQ(player->state(), Player::StateLoading);
    // The loader's retries back off on the clock; seconds at a time bring it to its last attempt.
    ASSERT_TRUE(playUntil([&] { return player->audioModel()->state() == SoundPipe::StateStopped; }, 1.0))
        << why(*player);
    // The loader's stop and the player's are awaited separately, since the player may follow only
    // after another turn of the main loop.
    ASSERT_TRUE(playUntil([&] { return player->state() == Player::StateStopped; })) << why(*player);
    // The player still holds its loader after the stop, so the reason can be read from it.
    EXPECT_EQ(player->audioModel()->stopReason(), SoundPipe::StopReasonError);
    EXPECT_EQ(log->count(kMWPlayingEOFNotification), 0u) << "a failure is no end of the story";
    server().clearFileFaults();
}

TEST_F(StoryPlayerTest, PauseWhileLoadingStopsTheLoader) {
    // The server holds the reply back: the story stays loading until the user acts.
    content_server::FileFault stall;
    stall.mode = content_server::FileFault::Mode::Stall;
    server().setFileFault("/audio/1003.mp3", stall);
    auto player = Player::sharedPlayer();
    player->setPlaylist({story(1003, 1003)}, 0, true);
    EXPECT_EQ(player->state(), Player::StateLoading);
    // Moves the manual clock by a second and gives the real network 50 milliseconds, to show that
    // neither takes the story out of loading by itself.
    clock_.advance(1.0);
    core::RunLoop::main()->runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(player->state(), Player::StateLoading);
    player->pause();
    // With no sound to hold, a pause during loading ends in the stopped state, not the paused one.
    // This differs from a pause during a re-pull, which leaves the player loading.
    ASSERT_TRUE(playUntil([&] { return player->state() == Player::StateStopped; })) << why(*player);
    EXPECT_EQ(log->count(kMWPlayingEOFNotification), 0u);
    // The held reply is let go before the fault is removed, so that the server does not carry it
    // into the next test.
    server().releaseStalls();
    server().clearFileFaults();
}

TEST_F(StoryPlayerTest, ACutConnectionResumesByteExact) {
    auto s = story(1001);
    server().clearFileFaults();
    content_server::FileFault cut;
    cut.mode = content_server::FileFault::Mode::CutAfter;
    // The first reply delivers bytes 0 to 4999, so the next request has to begin at offset 5000,
    // as checked below.
    cut.bytes = 5000;
    server().setFileFault("/audio/1001.mp3", cut);
    auto player = Player::sharedPlayer();
    player->setShouldSaveCacheWhenPlaying(true);
    player->setPlaylist({s}, 0, true);
    ASSERT_TRUE(playUntil([&] { return log->count(kMWPlayingEOFNotification) > 0; })) << why(*player);
    ASSERT_TRUE(playUntil([&] { return fs::exists(s->highCompleteCachePath()); })) << why(*player);
    // A wrong offset after the cut would leave a gap or a repeated stretch at the seam, and the
    // comparison of the whole file would show it.
    EXPECT_EQ(readFile(s->highCompleteCachePath()), serverFile());
    auto asked = server().filesRequested("/audio/1001.mp3");
    ASSERT_GE(asked.size(), 2u);
    // The entries are the ranges asked for, in order; the empty one is the first request, which
    // wants the whole file.
    EXPECT_EQ(asked[0], "");
    EXPECT_EQ(asked[1], "bytes=5000-") << "the fetch goes on where the cut left it";
    EXPECT_EQ(log->count(kMWPlayingEOFNotification), 1u);
    server().clearFileFaults();
}

TEST_F(StoryPlayerTest, EachDecipherAlgorithmPlays) {
    using Kind = content_server::SampleData::SealedKind;
    struct Case {
        const char* what;
        Kind kind;
        bool downloaded;
    };
    // Raised before each use, so the cases run as stories 1101 to 1105 and none of them plays the
    // story of an earlier one.
    int64_t id = 1100;
    for (const Case& c :
         {Case{"algorithm 0", Kind::Algorithm0, false}, Case{"algorithm 2", Kind::Algorithm2, false},
          Case{"algorithm 3", Kind::Algorithm3, false}, Case{"headerless", Kind::Headerless, false},
          Case{"downloaded, algorithm 3", Kind::Algorithm3, true}}) {
        SCOPED_TRACE(c.what);
        std::string relative = content_server::SampleData::sealedPath(1001, c.kind);
        std::string sealed = readFile((server().dataDir() / relative).string());
        // An empty read would make the comparison with the cache below meaningless, so it stops
        // the test here.
        ASSERT_FALSE(sealed.empty());
        auto s = story(++id);
        s->setHstory(server().baseUrl() + "/" + relative);
        s->setLstory(server().baseUrl() + "/" + relative);
        s->setEncrypt(c.downloaded ? 0 : 1); // a downloaded "_1" file is deciphered whatever the record says
        if (c.downloaded) {
            writeFile(s->localAudioWithEncryptFilePath(), sealed);
        }
        // The cases share one log and one player. Without this, the end of file of the case before
        // would satisfy the next wait at once.
        log->clear();
        auto player = Player::sharedPlayer();
        player->setShouldSaveCacheWhenPlaying(true);
        player->setPlaylist({s}, 0, true);
        ASSERT_TRUE(playUntil([&] { return log->count(kMWPlayingEOFNotification) > 0; })) << why(*player);
        EXPECT_NEAR(player->duration(), 3.0, 0.2) << "the header is not counted as audio";
        EXPECT_EQ(log->count(kMWPlayerOneStoryPlayedProgressOver50PercentNotification), 1u);
        if (!c.downloaded) {
            ASSERT_TRUE(playUntil([&] { return fs::exists(s->highCompleteCachePath()); })) << why(*player);
            EXPECT_EQ(readFile(s->highCompleteCachePath()), sealed) << "the cache keeps the file as received";
        } else {
            // Saving to the cache is switched on in this case too, so the absence of the file
            // comes from the story being local and not from the setting.
            EXPECT_FALSE(fs::exists(s->highCompleteCachePath())) << "a downloaded story writes no cache";
        }
    }
}

} // namespace
} // namespace story_player_test
