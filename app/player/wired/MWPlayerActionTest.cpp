// The simple list player: the older play-cache files it picks (and deletes) by the network, where a story
// plays from by its type, the saved-traffic record, the play-cache order, and whole plays through the real
// loader: from a downloaded file to the end and again, pause and resume, the retry while not allowed to
// play, and a loader dropped mid-fetch (against the local content server).
#include "app/player/MWPlayerAction.h"
#include "app/player/wired/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/community/Relay.h"
#include "app/community/relay/MWWeiboActivity.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWHelper.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/player/MWPlayCache.h"
#include "app/player/MWPlayerManager.h"
#include "app/player/stream/AudioModel.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "app/shell/wiring/FloorHooks.h"
#include "platform/core/AppFolders.h"
#include "platform/core/PropertyList.h"
#include "platform/core/RunLoop.h"
#include "platform/core/testing/FileTestSupport.h"
#include "platform/media/AudioSession.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Window.h"

namespace mwplayeraction_test {

namespace fs = std::filesystem;

using file_test::readFile;
using file_test::writeFile;

// Base for the plain player tests. It puts the network status, the audio session and the player
// manager back to a known state around each test, because they are process-wide and a value left
// by one test would steer the next.
class PlayerActionTest : public ServerCallTest {
protected:
    // The base set-up runs first, then both singletons are dropped so that a test's first use
    // starts from a new instance. Wi-Fi is the starting network; tests that need another status
    // set it themselves.
    void SetUp() override {
        ServerCallTest::SetUp();
        net::Reachability::setNetworkStatus(net::ReachableViaWiFi);
        media::AudioSession::destroyInstance();
        MWPlayerManager::destroySharedInstance();
        fs::create_directories(core::AppFolders::preferences());
    }
    // Order matters here: stalled answers are let go first, the run loop then turns while the
    // test's home still exists, and the base tear-down comes last because server() is used until
    // then.
    void TearDown() override {
        server().releaseStalls();
        server().clearFileFaults();
        net::Reachability::setNetworkStatus(net::ReachableViaWiFi);
        // Settings written by the test are saved when the loop turns: inside this test's home.
        core::RunLoop::main()->runUntilIdle();
        // Whatever is still queued after the idle run is dropped, so that no callback of this test
        // runs during a later one.
        core::RunLoop::main()->clear();
        MWPlayerManager::destroySharedInstance();
        media::AudioSession::destroyInstance();
        ServerCallTest::TearDown();
    }

    // A story whose addresses are the server's file 1001 ("?low" marks the low-quality address).
    std::shared_ptr<MWAStory> story(int64_t id) {
        // Both addresses lead to the same audio, so the "?low" ending is what lets a test tell
        // which quality was chosen.
        auto s = std::make_shared<MWAStory>();
        s->setStoryID(id);
        s->setName("story " + std::to_string(id));
        s->setHstory(server().baseUrl() + "/audio/1001.mp3");
        s->setLstory(server().baseUrl() + "/audio/1001.mp3?low");
        return s;
    }
    std::string serverFile() { return readFile((server().dataDir() / "audio" / "1001.mp3").string()); }
    // The downloaded copy the simple player looks for: "<id>.mp3" in the story folder.
    static std::string downloadedPath(const MWAStory& s) {
        return MWUtilityClass::fileWithPath(s.storyIDText() + ".mp3");
    }

    bool playUntil(const std::function<bool()>& pred) { return player_testing::playUntil(clock_, pred); }

    // Sets a player up without starting it. The index is 0, so the first story of the list is the
    // one playStory takes, and the type decides which sources playUrlPath may choose.
    std::shared_ptr<MWPlayerAction> playerFor(std::vector<std::shared_ptr<MWAStory>> list, int32_t type) {
        auto p = MWPlayerAction::create();
        p->setPlayList(std::move(list));
        p->setPlayingStoryIndex(0);
        p->setStoryType(type);
        return p;
    }
};

// ---- Choosing files and sources ----

TEST_F(PlayerActionTest, SavingPathsFollowTheNetworkAndTheFilesPresent) {
    // One bit per file, in the order of the files array below: 1 high complete, 2 high partial, 4
    // low complete, 8 low partial.
    enum { F0 = 1, F1 = 2, F2 = 4, F3 = 8 };
    struct Case {
        const char* what;
        net::NetworkStatus network;
        // A mask of the F bits, as is left, while saving and cache are plain indexes into files.
        // So saving 2 means the complete low copy, not the partial high one.
        int present;
        int saving; // -1: none
        int cache;  // -1: none
        int left;   // files still there afterwards
    };
    // Saving is where new bytes would go and cache is what can be played or continued now; a
    // complete copy gives the same file for both. Second row: with files 4 and 8 on Wi-Fi, the
    // complete low copy is deleted, the partial one stays (left 8), and saving starts at the
    // partial high path with no cache.
    const Case cases[] = {
        {"Wi-Fi, complete high", net::ReachableViaWiFi, F0 | F2, 0, 0, F0 | F2},
        {"Wi-Fi drops a complete low copy (only it)", net::ReachableViaWiFi, F2 | F3, 1, -1, F3},
        {"Wi-Fi drops a partial low copy", net::ReachableViaWiFi, F3, 1, -1, 0},
        {"Wi-Fi resumes a partial high copy", net::ReachableViaWiFi, F1 | F2, 1, 1, F1},
        {"Wi-Fi, nothing held", net::ReachableViaWiFi, 0, 1, -1, 0},
        {"mobile, complete high", net::ReachableViaWWAN, F0 | F3, 0, 0, F0 | F3},
        {"mobile, complete low", net::ReachableViaWWAN, F2 | F3, 2, 2, F2 | F3},
        {"mobile never resumes a partial copy", net::ReachableViaWWAN, F1 | F3, 3, -1, F1 | F3},
        {"offline", net::NotReachable, F0 | F1, -1, -1, F0 | F1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = story(77);
        const std::string files[] = {s->highCompleteCachePath(), s->highIncompleteCachePath(),
                                     s->lowCompleteCachePath(), s->lowIncompleteCachePath()};
        // Every case uses story 77 and so the same four paths. Each file is removed before the
        // wanted ones are written, or files of the row before would leak into this one.
        for (int i = 0; i < 4; ++i) {
            fs::remove(files[i]);
            if (c.present & (1 << i)) {
                writeFile(files[i], "held");
            }
        }
        net::Reachability::setNetworkStatus(c.network);
        // This call both chooses the paths and deletes low copies on Wi-Fi, so the network and the
        // files must be in place before it, and the files are checked again after it.
        const auto paths = MWPlayerAction::tmpSavingPath(*s);
        EXPECT_EQ(paths.savingPath,
                  c.saving < 0 ? std::nullopt : std::optional<std::string>(files[c.saving]));
        EXPECT_EQ(paths.cachePath, c.cache < 0 ? std::nullopt : std::optional<std::string>(files[c.cache]));
        for (int i = 0; i < 4; ++i) {
            // Checks the side effect of the choice: bit i of left must agree with the presence of
            // files[i]. A mobile or offline row must leave the files exactly as they were.
            EXPECT_EQ(fs::exists(files[i]), (c.left & (1 << i)) != 0) << "cache_" << i;
        }
    }
}

TEST_F(PlayerActionTest, SourceFollowsTheStoryTypeTheDownloadedFileAndTheNetwork) {
    struct Case {
        int32_t type;
        bool downloaded;
        net::NetworkStatus network;
        const char* expect; // "file", "high", "low" or "none"
    };
    // A downloaded copy wins for types 1, 3 and 4 whatever the network. Without one, type 1 takes
    // high on Wi-Fi and low otherwise, offline included, while type 3 takes high even on mobile.
    // Types 0 and 2 have no source, and for type 0 a downloaded file does not change that.
    const Case cases[] = {
        {1, true, net::ReachableViaWWAN, "file"}, {1, false, net::ReachableViaWiFi, "high"},
        {1, false, net::ReachableViaWWAN, "low"}, {1, false, net::NotReachable, "low"},
        {4, true, net::ReachableViaWiFi, "file"}, {4, false, net::ReachableViaWWAN, "low"},
        {3, true, net::ReachableViaWWAN, "file"}, {3, false, net::ReachableViaWWAN, "high"},
        {0, true, net::ReachableViaWiFi, "none"}, {2, false, net::ReachableViaWiFi, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + (c.downloaded ? " downloaded" : "") + " net " +
                     std::to_string(c.network));
        auto s = story(78);
        // All rows share story 78, so a copy written for one row has to go before the next row
        // says it is not downloaded.
        fs::remove(downloadedPath(*s));
        if (c.downloaded) {
            writeFile(downloadedPath(*s), "mp3");
        }
        net::Reachability::setNetworkStatus(c.network);
        auto player = playerFor({s}, c.type);
        const std::string e = c.expect;
        // The first arm is wrapped in an optional so that the arms share one type; "none" becomes
        // an empty optional, which playUrlPath must return rather than an empty string.
        const std::optional<std::string> expected = e == "file"   ? std::optional(downloadedPath(*s))
                                                    : e == "high" ? s->highAudioDownLoadUrl()
                                                    : e == "low"  ? s->lowAudioDownLoadUrl()
                                                                  : std::nullopt;
        EXPECT_EQ(player->playUrlPath(*s), expected);
    }
}

// ---- Records kept beside playback ----

TEST_F(PlayerActionTest, SavedTrafficAddsWithinTheMonthRestartsInANewOneAndIsCapped) {
    // The record holds one month and one total, and a record of a different month is replaced
    // rather than added to.
    const int32_t month = MWUtilityClass::getCurrentYearAndMonth();
    struct Case {
        core::Json stored;
        double add;
        double total;
    };
    // Worked rows: no record plus 1.5 gives 1.5; 2.25 plus 1.0 in the same month gives 3.25; 50.0
    // from another month is forgotten, so 1.0 remains; 1023999.5 plus 3.0 would be 1024002.5 and
    // is held at 1024000.
    const Case cases[] = {
        {nullptr, 1.5, 1.5},
        {core::Json{{"saveFlowDate", month}, {"saveFlowNum", 2.25}}, 1.0, 3.25},
        {core::Json{{"saveFlowDate", month - 1}, {"saveFlowNum", 50.0}}, 1.0, 1.0},
        {core::Json{{"saveFlowDate", month}, {"saveFlowNum", 1023999.5}}, 3.0, 1024000.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.dump());
        MWUserDefaults::setSaveFlowAndDate(c.stored);
        MWPlayerAction::addSavedFlow(c.add);
        const core::Json record = MWUserDefaults::saveFlowAndDate();
        // The fallbacks -1.0 and 0 match no expected value, so a key missing from the record shows
        // up as a failed comparison.
        EXPECT_DOUBLE_EQ(record.value("saveFlowNum", -1.0), c.total);
        EXPECT_EQ(record.value("saveFlowDate", 0), month);
    }
}

TEST_F(PlayerActionTest, PlayingMovesTheStoryToTheEndOfThePlayCacheListOnlyWhenListed) {
    // No list: none is made.
    fs::remove(MWPlayCache::cacheListPath());
    MWPlayerAction::updateCacheStoryOrder("5");
    EXPECT_FALSE(fs::exists(MWPlayCache::cacheListPath()));

    // The middle entry carries a suffix to show that other entries keep their exact text and
    // relative order when "5" moves from the front to the end.
    ASSERT_TRUE(MWPlayCache::writeCacheList(core::Json{"5", "6_save.mp4", "7"}));
    MWPlayerAction::updateCacheStoryOrder("5");
    EXPECT_EQ(MWPlayCache::readCacheList(), (core::Json{"6_save.mp4", "7", "5"}));
    // An ID that is not listed is not appended: the list stays as the call before left it.
    MWPlayerAction::updateCacheStoryOrder("8");
    EXPECT_EQ(MWPlayCache::readCacheList(), (core::Json{"6_save.mp4", "7", "5"}));
}

// ---- Whole plays ----

TEST_F(PlayerActionTest, PlaysADownloadedStoryToTheEndAndAgainOnPlay) {
    auto s = story(1001);
    // The copy holds the server's real audio, since this test has to decode it through to its end.
    writeFile(downloadedPath(*s), serverFile());
    // The played story starts in front, so its move behind "9" shows that playStory itself updates
    // the cache order.
    ASSERT_TRUE(MWPlayCache::writeCacheList(core::Json{"1001", "9"}));
    // The heard-stories list exists once the app has run; playing adds to it.
    const std::string heard = MWUtilityClass::fileWithPath("hasReadStory.plist");
    ASSERT_TRUE(core::PropertyList::write(heard, core::Json::array()));
    auto player = playerFor({s}, 1);

    // Declared before the token so that it outlives the observer, whose callback writes to it by
    // reference.
    std::vector<std::string> announced;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        kPlayStoryNotification, [&](const core::Notification& n) { announced.push_back(n.object.text()); });

    player->playStory();
    // The loader exists as soon as playStory returns, before the run loop turns. It is kept to
    // read its final state and to compare it with the loader of the second play.
    auto first = player->player();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->allowCache());
    EXPECT_FALSE(first->decryptMethod()) << "a plain story gets no decipher hook";
    EXPECT_EQ(announced, std::vector<std::string>{"1001"});
    EXPECT_EQ(MWPlayerManager::sharedInstance()->playingStoryId(), "1001");
    EXPECT_FALSE(MWUtilityClass::isNewStory("1001", 0)) << "marked as heard";
    EXPECT_EQ(MWPlayCache::readCacheList(), (core::Json{"9", "1001"}));
    auto session = media::AudioSession::sharedInstance();
    EXPECT_EQ(session->category(), media::kCategoryPlayback);
    EXPECT_TRUE(session->isActive());

    // The finish flag belongs to the player, while the stop reason belongs to the loader. End of
    // file as the reason tells a natural end from a stop asked for by the user.
    ASSERT_TRUE(playUntil([&] { return player->isFinishPlaying(); }));
    EXPECT_EQ(first->state(), SoundPipe::StateStopped);
    EXPECT_EQ(first->stopReason(), SoundPipe::StopReasonEOF);

    // After the end the button plays the story again, with a new loader.
    player->playButtonPressed();
    ASSERT_TRUE(player->player());
    EXPECT_NE(player->player(), first);
    // Starting again clears the finish flag at once and announces the story a second time, so the
    // replay goes through the same steps as a first play.
    EXPECT_FALSE(player->isFinishPlaying());
    EXPECT_EQ(announced.size(), 2u);
    // The predicate asks the player for its loader on each check, because the variable first still
    // refers to the finished one.
    ASSERT_TRUE(playUntil([&] { return player->player()->state() == SoundPipe::StatePlaying; }));
    player->destroyStreamer();
    EXPECT_FALSE(player->player());
}

TEST_F(PlayerActionTest, LoaderSetUpFollowsTheStoryTypeAndCipher) {
    struct Case {
        int32_t type;
        int64_t encrypt;
        bool allowCache;
        bool decipher;
    };
    // Caching follows the type: on for 1, off for 3 and 4. The decipher hook follows the encrypt
    // value: none for 0, present for 1 and 2. The last two rows show that the two settings are
    // independent.
    for (const Case& c : {Case{1, 0, true, false}, Case{3, 0, false, false}, Case{4, 1, false, true},
                          Case{1, 2, true, true}}) {
        SCOPED_TRACE(c.type);
        auto s = story(1001);
        s->setEncrypt(c.encrypt);
        // With a downloaded copy all three types have a source, so each row gets a loader. The
        // bytes are plain even in the rows with a cipher, which is enough because only the set-up
        // is checked before the loader is destroyed.
        writeFile(downloadedPath(*s), serverFile());
        auto player = playerFor({s}, c.type);
        player->playStory();
        ASSERT_TRUE(player->player());
        EXPECT_EQ(player->player()->allowCache(), c.allowCache);
        EXPECT_EQ(static_cast<bool>(player->player()->decryptMethod()), c.decipher);
        player->destroyStreamer();
    }
}

TEST_F(PlayerActionTest, PlayButtonPausesAPlayingStoryAndStartsItAgain) {
    auto s = story(1001);
    writeFile(downloadedPath(*s), serverFile());
    auto player = playerFor({s}, 1);
    player->playStory();
    auto loader = player->player();
    // The playing state comes only after the loader has worked for a while, so the test waits for
    // it; the button's effect depends on the state it finds.
    ASSERT_TRUE(playUntil([&] { return loader->state() == SoundPipe::StatePlaying; }));

    player->playButtonPressed();
    ASSERT_TRUE(playUntil([&] { return loader->state() == SoundPipe::StatePaused; }));
    // The reason is checked as well as the state, since the pause must be recorded as the user's
    // own.
    EXPECT_EQ(loader->pauseReason(), SoundPipe::PauseReasonUser);

    player->playButtonPressed();
    ASSERT_TRUE(playUntil([&] { return loader->state() == SoundPipe::StatePlaying; }));
    EXPECT_EQ(player->player(), loader) << "the same loader resumes";
    player->destroyStreamer();
}

TEST_F(PlayerActionTest, WhileNotAllowedToPlayItTriesAgainEverySecond) {
    auto s = story(1001);
    writeFile(downloadedPath(*s), serverFile());
    auto player = playerFor({s}, 1);
    // Must come before playStory, which then waits and retries instead of making a loader.
    player->setIsRightPlay(false);
    player->playStory();
    clock_.advance(1.0);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_FALSE(player->player()) << "still not allowed";

    player->setIsRightPlay(true);
    // Timeline from playStory: the try at 1.0 s is refused, permission comes right after it,
    // nothing happens at 1.9 s, and the try at 2.0 s makes the loader. Granting permission does
    // not start playback by itself.
    clock_.advance(0.9);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_FALSE(player->player()) << "the next try is a whole second after the last";
    clock_.advance(0.1);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_TRUE(player->player());
    player->destroyStreamer();
}

TEST_F(PlayerActionTest, NoStoryAtTheIndexOrNoSourcePlaysNothing) {
    auto s = story(79);
    auto outside = playerFor({s}, 1);
    // The list holds one story, so index 3 is past its end; playStory must return without a loader
    // rather than read there.
    outside->setPlayingStoryIndex(3);
    outside->playStory();
    EXPECT_FALSE(outside->player());

    // Here the story exists but type 0 gives no source. The manager must not name a playing story
    // after either attempt.
    auto noSource = playerFor({s}, 0);
    noSource->playStory();
    EXPECT_FALSE(noSource->player());
    EXPECT_FALSE(MWPlayerManager::sharedInstance()->playingStoryId());
}

// A loader dropped mid-fetch keeps its bytes in the play cache only when the fetch continued a held prefix
// (a ranged answer); a fresh fetch is not cached half-way. Either way its bytes count as saved traffic.
TEST_F(PlayerActionTest, DroppingALoaderMidFetchCachesARangedFetchAndCountsItsBytes) {
    const std::string file = serverFile();
    // The longest case reaches 3000 held plus 4000 fetched, 7000 bytes, so a file above 8000
    // cannot be complete when the loader is dropped.
    ASSERT_GT(file.size(), 8000u);
    for (bool held : {true, false}) {
        SCOPED_TRACE(held ? "resumed from a held prefix" : "fresh fetch");
        // Both rounds use story 1001. Its cached and downloaded copies, the cache list and the
        // traffic record are cleared, so the later checks see just what this round produced.
        auto s = story(1001);
        fs::remove(s->highIncompleteCachePath());
        fs::remove(s->highCompleteCachePath());
        fs::remove(downloadedPath(*s));
        fs::remove(MWPlayCache::cacheListPath());
        MWUserDefaults::deleteKey("SaveFlowAndDateNum");
        const size_t prefix = held ? 3000 : 0;
        if (held) {
            // The prefix is cut from the real file, so that the cached result can be compared byte
            // for byte with the file's own beginning.
            writeFile(s->highIncompleteCachePath(), file.substr(0, prefix));
        }
        content_server::FileFault stall;
        stall.mode = content_server::FileFault::Mode::Stall;
        // The server sends 4000 bytes of its answer and then holds back the rest, which keeps the
        // fetch unfinished for as long as the test needs.
        stall.bytes = 4000;
        server().setFileFault("/audio/1001.mp3", stall);

        auto player = playerFor({s, story(1002)}, 1);
        player->playStory();
        auto loader = player->player();
        ASSERT_TRUE(loader);
        // The loader's data includes the held prefix: the wait ends at 7000 bytes when resuming
        // and at 4000 for a fresh fetch.
        ASSERT_TRUE(playUntil([&] { return loader->cacheData().size() >= prefix + 4000; }));
        EXPECT_FALSE(loader->isFinishLoading());
        // Read before the drop, because this is the amount the traffic record is compared with
        // afterwards.
        const uint32_t heldBytes = loader->getTmpDataLength();

        // The next story drops the stalled loader.
        player->setPlayingStoryIndex(1);
        // Replacing the loader does the saving and counting before playStory returns, so the
        // checks below need no turn of the run loop. Story 1002 has the same stalled address, but
        // its own loader is destroyed only after the traffic has been checked.
        player->playStory();
        EXPECT_NE(player->player(), loader);
        if (held) {
            // The prefix and the newly fetched part must join without gap or overlap: bytes 0 to
            // 6999 of the file. The cache list gains the story's ID at the same time.
            EXPECT_EQ(readFile(s->highIncompleteCachePath()), file.substr(0, prefix + 4000));
            EXPECT_EQ(MWPlayCache::readCacheList(), core::Json{"1001"});
        } else {
            EXPECT_FALSE(fs::exists(s->highIncompleteCachePath()));
        }
        // Traffic is recorded in units of 1048576 bytes, so 524288 bytes would add 0.5.
        EXPECT_DOUBLE_EQ(MWUserDefaults::saveFlowAndDate().value("saveFlowNum", -1.0), heldBytes / 1048576.0);
        // The loader goes before the stall is released, so the held-back bytes do not reach a
        // loader that is still in use.
        player->destroyStreamer();
        server().releaseStalls();
        server().clearFileFaults();
    }
}

// The Weibo shares reach the sharing kit through the hooks as the composition root sets them: the item the
// kit's sharer receives, and the campaign pop-up after a share of a Weibo with a campaign running.
class PlayerActionWeiboTest : public PlayerActionTest {
protected:
    // The window must be key before a campaign pop-up is asked for, since the tests look for the
    // pop-up among that window's subviews.
    void SetUp() override {
        PlayerActionTest::SetUp();
        ui::Application::reset();
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        for (const char* id : {MWPlayerAction::kSinaSharer, MWPlayerAction::kTencentSharer}) {
            // Copied into a string and captured by value, because the callback runs long after
            // this loop has ended.
            const std::string sharerId = id;
            Relay::registerSharer(sharerId, [this, sharerId](const RelayItem& item) {
                shared.push_back({sharerId, item});
            });
        }
        installPlayerHooks(); // the root's wiring of the two hooks onto the kit
    }
    // The registered callbacks capture this fixture, so both are replaced with null before it is
    // destroyed. The hooks are static to the player class and would otherwise stay set for later
    // tests.
    void TearDown() override {
        MWPlayerAction::weiboSharer() = nullptr;
        MWPlayerAction::weiboCampaignShower() = nullptr;
        Relay::registerSharer(MWPlayerAction::kSinaSharer, nullptr);
        Relay::registerSharer(MWPlayerAction::kTencentSharer, nullptr);
        window.reset();
        ui::Application::reset();
        PlayerActionTest::TearDown();
    }
    // Looks at the window's direct subviews only and returns them in subview order; a pop-up
    // nested inside another view would not be counted.
    std::vector<std::shared_ptr<MWWeiboActivityAlert>> alerts() const {
        std::vector<std::shared_ptr<MWWeiboActivityAlert>> out;
        for (const auto& v : window->subviews())
            if (auto a = std::dynamic_pointer_cast<MWWeiboActivityAlert>(v)) out.push_back(a);
        return out;
    }

    std::shared_ptr<ui::Window> window;
    // Sharer ID and item of each share, in the order they arrived.
    std::vector<std::pair<std::string, RelayItem>> shared;
};

TEST_F(PlayerActionWeiboTest, BothWeibosShareTheStoryWithItsPictureOrAddress) {
    auto s = story(77);
    s->setName("月亮船");
    auto p = playerFor({s}, 1);
    // With an address set and no picture held, the item carries the address and is still shared as
    // an image.
    p->setShareImageUrl("http://img.example.com/77.png");
    ASSERT_TRUE(p->clickSinaItem());
    ASSERT_TRUE(p->clickTencentItem());
    ASSERT_EQ(shared.size(), 2u);
    EXPECT_EQ(shared[0].first, "RelaySina");
    EXPECT_EQ(shared[1].first, "RelayTencent");
    for (const auto& [sharer, item] : shared) {
        EXPECT_NE(item.text.find("月亮船"), std::string::npos) << sharer << ": the text names the story";
        EXPECT_EQ(item.URL, "http://img.example.com/77.png") << sharer;
        EXPECT_EQ(item.shareType, RelayItem::kImage) << sharer;
    }

    // A picture held wins over the address.
    shared.clear();
    // An 8 by 8 picture whose draw callback paints nothing: only its identity matters, as the item
    // must carry the very picture the player holds.
    p->setSharePicImage(ui::Image::draw(ui::Size{8, 8}, 2, [](cairo_t*) {}));
    ASSERT_TRUE(p->clickSinaItem());
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0].second.image, p->sharePicImage());

    // No story, or no sharer of that name: nothing is shared.
    shared.clear();
    p->setPlayingStoryIndex(3);
    EXPECT_FALSE(p->clickSinaItem());
    // The index is put back first, so that the next refusal can come only from the missing Tencent
    // sharer.
    p->setPlayingStoryIndex(0);
    Relay::registerSharer(MWPlayerAction::kTencentSharer, nullptr);
    EXPECT_FALSE(p->clickTencentItem());
    // The Sina sharer is still registered here, so this covers the hook itself being empty: the
    // click must report false instead of calling it.
    MWPlayerAction::weiboSharer() = nullptr;
    EXPECT_FALSE(p->clickSinaItem());
    EXPECT_TRUE(shared.empty());
}

TEST_F(PlayerActionWeiboTest, AFinishedShareShowsTheCampaignRunningForThatWeibo) {
    // The campaign runs from 10 seconds before to 10 seconds after the current clock value, so it
    // is running when the shares are posted below.
    const int64_t now = static_cast<int64_t>(core::Clock::current());
    fs::create_directories(fs::path(MWUtilityClass::fileWithPath("weiboInfo.plist")).parent_path());
    ASSERT_TRUE(core::PropertyList::write(MWUtilityClass::fileWithPath("weiboInfo.plist"),
                                          core::Json::array({{{"type", 22},
                                                              {"start_time", now - 10},
                                                              {"end_time", now + 10},
                                                              {"describe_msg", "分享得好礼"},
                                                              {"download_url", "http://a.example.com"}}}))
                    .ok());
    // The player is never started: it listens for finished shares from its creation on.
    auto p = playerFor({story(5)}, 1);
    // Stands in for the kit's report of a finished share. The Weibo is named by its display text
    // under "weiboType", and the notification has no object.
    auto post = [](const std::string& type) {
        core::NotificationCenter::defaultCenter().post(kMWPlayerActionWeiboShareSuccessNotification, {},
                                                       core::Json{{"weiboType", type}});
    };
    // Posted first, while no pop-up exists, so an empty window proves that this Weibo does not
    // match the campaign of type 22. The next post, for Sina Weibo, does.
    post("腾讯微博");
    EXPECT_TRUE(alerts().empty()) << "no campaign runs for Tencent Weibo";
    post("新浪微博");
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0]->activityStr(), "http://a.example.com");

    p.reset();
    post("新浪微博");
    // The count stays at 1, not 0, because the first pop-up is still in the window; a second one
    // would mean that the destroyed player's observer had still answered.
    EXPECT_EQ(alerts().size(), 1u) << "a player that is gone shows nothing";
}

} // namespace mwplayeraction_test
