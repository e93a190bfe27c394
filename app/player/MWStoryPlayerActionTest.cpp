// The story play engine: where a story's audio comes from, the re-pull of stale stories (against the local
// content server), moving through the list in each mode, which notifications each kind of instance posts,
// and whole plays through the real loader and stream player on the manual clock.
#include "app/player/MWStoryPlayerAction.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "app/foundation/GWStore.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWStoreTestSupport.h"
#include "app/player/MWStreamingRadioController.h"
#include "app/player/stream/AudioModel.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "app/protocol/wire/ConfigSceneStructures.h"
#include "app/protocol/wire/UniPacket.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/Files.h"
#include "platform/media/NowPlaying.h"
#include "platform/net/Reachability.h"
#include "platform/sdk/Analytics.h"
#include "testing/content-server/SampleData.h"

namespace {

namespace fs = std::filesystem;
using Player = MWStoryPlayerAction;

// 15 days: a story this old (or older) is asked for again before it plays.
constexpr int64_t kStaleSeconds = 1296000;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Every player notification, in order, with the instance that posted it.
struct NotificationLog {
    struct Entry {
        std::string name;
        std::shared_ptr<Player> player;
        int32_t state = -1;
    };
    NotificationLog() {
        for (const char* name :
             {kMWPlayerStateChangedNotification, kMWPlayerStartPlayingOneStoryNotification,
              kMWPlayingEOFNotification, kMWPlayerTimeChangedNotification,
              kMWPlayerPlaylistIndexChangedNotification, kMWRadioPlaylistChangedNotification,
              kMWOtherPlayerStateChangedNotification, kMWOtherPlayerStartPlayingOneStoryNotification,
              kMWOtherPlayingEOFNotification, kMWOtherPlayerTimeChangedNotification,
              kMWPlayerOneStoryPlayedProgressOver50PercentNotification}) {
            tokens.push_back(core::NotificationCenter::defaultCenter().addObserver(
                name, [this](const core::Notification& n) {
                    auto player = n.userObjectAs<std::shared_ptr<Player>>();
                    EXPECT_TRUE(n.object.empty()) << n.name << " carries no object";
                    ASSERT_TRUE(player && *player) << n.name << " names its player";
                    entries.push_back({n.name, *player, (*player)->state()});
                }));
        }
    }
    size_t count(const std::string& name) const {
        return static_cast<size_t>(
            std::count_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == name; }));
    }
    // The states announced by the state notifications (either name), in order.
    std::vector<int32_t> states() const {
        std::vector<int32_t> out;
        for (const auto& e : entries) {
            if (e.name == kMWPlayerStateChangedNotification ||
                e.name == kMWOtherPlayerStateChangedNotification) {
                out.push_back(e.state);
            }
        }
        return out;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : entries) {
            if (e.name != kMWPlayerTimeChangedNotification &&
                e.name != kMWOtherPlayerTimeChangedNotification) {
                out.push_back(e.name);
            }
        }
        return out;
    }
    void clear() { entries.clear(); }

    std::vector<Entry> entries;
    std::vector<core::ObserverToken> tokens;
};

class StoryPlayerTest : public ServerCallTest {
protected:
    void SetUp() override {
        ServerCallTest::SetUp();
        GWStore::resetRegistry();
        GWStore::init();
        Player::clearPlayer();
        Player::setRandomSource(nullptr);
        net::Reachability::setNetworkStatus(net::ReachableViaWiFi);
        sdk::TapLog::reset();
        log = std::make_unique<NotificationLog>();
    }
    void TearDown() override {
        log.reset();
        Player::clearPlayer();
        Player::setRandomSource(nullptr);
        net::Reachability::setNetworkStatus(net::ReachableViaWiFi);
        MWSingleOperationQueue::destoryQueue();
        core::RunLoop::main()->clear();
        GWStore::resetRegistry();
        ServerCallTest::TearDown();
    }

    // A fresh story whose two addresses are the server's file for `id` (the sample stories are 1001...).
    std::shared_ptr<MWAStory> story(int64_t id, int64_t fileId = 1001) {
        auto s = std::make_shared<MWAStory>();
        s->setStoryID(id);
        s->setName("story " + std::to_string(id));
        s->setHstory(server().baseUrl() + "/audio/" + std::to_string(fileId) + ".mp3");
        s->setLstory(server().baseUrl() + "/audio/" + std::to_string(fileId) + ".mp3?low");
        s->setStoryUpdateTime(static_cast<int64_t>(clock_.now()));
        return s;
    }
    std::string serverFile(int64_t fileId = 1001) {
        return readFile((server().dataDir() / "audio" / (std::to_string(fileId) + ".mp3")).string());
    }

    // Advances the manual clock in small steps and runs the main loop until pred() holds (bounded by real
    // time; false when it did not happen).
    bool playUntil(const std::function<bool()>& pred, double step = 0.05,
                   std::chrono::milliseconds wall = std::chrono::milliseconds(10000)) {
        auto deadline = std::chrono::steady_clock::now() + wall;
        auto loop = core::RunLoop::main();
        while (std::chrono::steady_clock::now() < deadline) {
            if (loop->runUntil(pred, std::chrono::milliseconds(5))) {
                return true;
            }
            clock_.advance(step);
        }
        return pred();
    }

    // What a failed wait saw: the player, its loader and the notifications so far.
    std::string why(const Player& player) const {
        std::ostringstream out;
        out << "player state " << player.state();
        if (auto m = player.audioModel()) {
            out << ", loader state " << m->state() << " stop reason " << m->stopReason() << " error "
                << m->errorCode() << " held " << m->getTmpDataLength() << " of " << m->fileLength();
        }
        out << "; posted:";
        for (const auto& name : log->names())
            out << " " << name;
        return out.str();
    }

    std::unique_ptr<NotificationLog> log;
};

// ---- Source choice ----

TEST_F(StoryPlayerTest, SourceChoiceFollowsTheLocalFilesAndTheNetwork) {
    enum File { Plain, Enciphered, HighComplete, HighPartial, LowComplete, LowPartial };
    enum Want { None, HighUrl, LowUrl };
    struct Case {
        const char* what;
        std::vector<File> files;
        net::NetworkStatus status;
        Want url;
        std::optional<File> cache; // nothing: no cache path
    };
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
        net::Reachability::setNetworkStatus(c.status);
        auto player = Player::create();
        player->setPlaylist({s}, 0, false);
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
    player->setPlaylist({story(1)}, 3, false);
    std::string url = "x", cachePath = "y";
    player->getURL(url, cachePath);
    EXPECT_EQ(url, "");
    EXPECT_EQ(cachePath, "");
}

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
            writeFile(s->localAudioFilePath(), serverFile());
        }
        auto player = Player::create();
        player->setShouldSaveCacheWhenPlaying(c.save);
        player->setPlaylist({s}, 0, true);
        ASSERT_TRUE(player->audioModel());
        EXPECT_EQ(player->errorCode(), Player::ErrorNone);
        EXPECT_EQ(player->audioModel()->allowCache(), c.allowCache);
        EXPECT_EQ(static_cast<bool>(player->audioModel()->decryptMethod()), c.decipher);
        auto nowPlaying = media::NowPlayingInfoCenter::defaultCenter()->nowPlayingInfo();
        ASSERT_TRUE(nowPlaying);
        EXPECT_EQ(nowPlaying->albumTitle, s->name()) << "the lock screen names the story";
        player->stop();
        EXPECT_FALSE(player->audioModel());
        EXPECT_EQ(player->state(), Player::StateStopped);
    }
}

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
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " count " + std::to_string(c.count) + " index " +
                     std::to_string(c.index));
        random = c.random;
        std::vector<std::shared_ptr<MWAStory>> list;
        for (size_t i = 0; i < c.count; ++i)
            list.push_back(story(static_cast<int64_t>(i + 1)));
        auto player = Player::sharedPlayer();
        player->setMode(c.mode);
        player->setPlaylist(list, c.index, false);
        log->clear();
        player->next();
        EXPECT_EQ(player->currentIndex(), c.next);
        player->setCurrentIndex(c.index);
        player->previous();
        EXPECT_EQ(player->currentIndex(), c.previous);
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
        s->setStoryUpdateTime(static_cast<int64_t>(clock_.now()) - kStaleSeconds);
        return s;
    };
    auto shared = Player::sharedPlayer();
    EXPECT_EQ(shared->flag(), Player::FlagShared);
    shared->setPlaylist({stale(1)}, 0, true);
    shared->postRadioBar();
    EXPECT_EQ(log->names(), (std::vector<std::string>{kMWPlayerPlaylistIndexChangedNotification,
                                                      kMWPlayerStateChangedNotification,
                                                      kMWRadioPlaylistChangedNotification}));
    EXPECT_EQ(log->entries[1].player, shared);
    shared->stop();

    log->clear();
    auto other = Player::create();
    other->setFlag(Player::FlagCourseAudio);
    other->setPlaylist({stale(2)}, 0, true);
    other->postRadioBar();
    other->setCurrentIndex(0);
    EXPECT_EQ(log->names(), std::vector<std::string>{kMWOtherPlayerStateChangedNotification})
        << "no index or radio-bar notifications from another instance";
    EXPECT_EQ(log->entries[0].player, other);
    other->stop();
}

// ---- Re-pull ----

class StoryRePullTest : public StoryPlayerTest {
protected:
    // What the server's handler shares with the test; held by the handler too, since a request of an
    // earlier test may still arrive after that test ended.
    struct Answers {
        std::mutex mutex;
        std::vector<uint32_t> asked; // the story ids asked for, in order
        std::atomic<bool> fail{false};
        std::string high, low;
    };

    void SetUp() override {
        StoryPlayerTest::SetUp();
        answers->high = server().baseUrl() + "/audio/1002.mp3";
        answers->low = server().baseUrl() + "/audio/1002.mp3?low";
        protocol().handleWup("story", "compatibility", [answers = answers](const UniPacket& packet) {
            auto request = packet.getObjectAttr<SCompatibilityReq>("req");
            if (request) {
                std::lock_guard lock(answers->mutex);
                answers->asked.insert(answers->asked.end(), request->vecStoryID.begin(),
                                      request->vecStoryID.end());
            }
            if (answers->fail) return content_server::WupReply{5, "resp", nullptr};
            auto answer = std::make_shared<SCompatibilityResp>();
            if (request) {
                for (uint32_t id : request->vecStoryID) {
                    SStoryx record;
                    record.sStory.uID = id;
                    record.sStory.strName = "fresh";
                    record.sStory.vecRes = std::vector<SRFile>{SRFile{}, SRFile{}};
                    (*record.sStory.vecRes)[0].strUrl = answers->low;
                    (*record.sStory.vecRes)[1].strUrl = answers->high;
                    answer->vecStorys.push_back(record);
                }
            }
            return content_server::WupReply{0, "resp", answer};
        });
        freshHigh = answers->high;
    }
    size_t askedFor(uint32_t id) {
        std::lock_guard lock(answers->mutex);
        return static_cast<size_t>(std::count(answers->asked.begin(), answers->asked.end(), id));
    }

    std::shared_ptr<Answers> answers = std::make_shared<Answers>();
    std::string freshHigh;
};

TEST_F(StoryRePullTest, FifteenDaysIsTheBoundary) {
    for (int64_t age : {kStaleSeconds - 1, kStaleSeconds}) {
        SCOPED_TRACE(age);
        auto s = story(10);
        s->setStoryUpdateTime(static_cast<int64_t>(clock_.now()) - age);
        auto player = Player::create();
        player->setPlaylist({s}, 0, true);
        bool stale = age >= kStaleSeconds;
        EXPECT_EQ(player->isRePulling(), stale);
        EXPECT_EQ(player->audioModel() != nullptr, !stale) << "a fresh story goes straight to its loader";
        EXPECT_EQ(player->state(), Player::StateLoading) << "re-pulling, or the loader starting";
        player->stop();
    }
}

TEST_F(StoryRePullTest, AnAnswerRefreshesTheAddressesAndPlays) {
    auto s = story(11);
    s->setStoryUpdateTime(static_cast<int64_t>(clock_.now()) - kStaleSeconds);
    std::string oldHigh = *s->highAudioDownLoadUrl();
    auto player = Player::sharedPlayer();
    player->setPlaylist({s}, 0, true);
    ASSERT_TRUE(player->isRePulling());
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
    player->playPause();
    EXPECT_FALSE(player->isRePulling());
    EXPECT_EQ(player->state(), Player::StateStopped);
    // The answer that may still arrive changes nothing.
    core::RunLoop::main()->runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_FALSE(player->audioModel());
    EXPECT_EQ(player->state(), Player::StateStopped);
}

// ---- Statistics ----

TEST_F(StoryPlayerTest, IntegrityPercentIsAWholeNumberFrom0To100) {
    struct Case {
        double share;
        int64_t percent;
    };
    for (const Case& c : {Case{-0.5, 0}, Case{0, 0}, Case{0.4999, 49}, Case{0.5, 50}, Case{1.0, 100},
                          Case{1.7, 100}, Case{std::nan(""), 0}}) {
        EXPECT_EQ(MWStatHelper::integrityPercent(c.share), c.percent) << c.share;
    }
}

// The first SDK's timed-event calls of the engine's three events, as "operation event [label]".
std::vector<std::string> playTimeCalls() {
    core::RunLoop::main()->runUntilIdle(); // the SDK calls run on the main run loop
    std::vector<std::string> out;
    for (const auto& call : sdk::TapLog::log().calls()) {
        if (!call.args.is_object() || !call.args.contains("event")) continue;
        const std::string event = call.args["event"].get<std::string>();
        if (event != kMWTimeStatNormalAudioPlayedTime && event != kMWTimeStatNormalRadioPlayedTime &&
            event != kMWStatAudioPlayTotalTimes) {
            continue;
        }
        std::string line = call.name + " " + event;
        if (call.args.contains("label")) line += " " + call.args["label"].get<std::string>();
        out.push_back(line);
    }
    return out;
}

TEST_F(StoryRePullTest, PlayTimeIsReportedUnderTheEventOfTheInstancesKind) {
    // Loading (a stale story's re-pull) and then a stop: every state change ends the running period, a
    // loading or playing state opens a new one; the story-list radio's carries its listener count.
    const std::string audio = kMWTimeStatNormalAudioPlayedTime;
    const std::string radio = kMWTimeStatNormalRadioPlayedTime;
    struct Case {
        int32_t flag;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {Player::FlagShared, {"endEvent " + audio, "beginEvent " + audio, "endEvent " + audio}},
        {Player::FlagCourseAudio, {"endEvent " + audio, "beginEvent " + audio, "endEvent " + audio}},
        {Player::FlagStoryRadio,
         {"endEvent " + radio + " 37", "beginEvent " + radio + " 37", "endEvent " + radio}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        auto s = story(20);
        s->setStoryUpdateTime(static_cast<int64_t>(clock_.now()) - kStaleSeconds);
        auto player = Player::create();
        player->setFlag(c.flag);
        player->setRadioListenCount(37);
        sdk::TapLog::reset();
        player->setPlaylist({s}, 0, true);
        ASSERT_EQ(player->state(), Player::StateLoading);
        player->stop();
        EXPECT_EQ(playTimeCalls(), c.calls);
    }

    // A whole play of a radio story: the total listening time runs while the loader plays and is closed
    // at the end, the radio's play time is closed last, and nothing goes to the audio play time.
    auto s = story(21);
    fs::create_directories(fs::path(s->localAudioFilePath()).parent_path());
    ASSERT_TRUE(content_server::SampleData::encodeTones(s->localAudioFilePath(), 2.0, {440}, "two").ok());
    auto player = Player::create();
    player->setFlag(Player::FlagStoryRadio);
    player->setRadioListenCount(5);
    sdk::TapLog::reset();
    player->setPlaylist({s}, 0, true);
    ASSERT_TRUE(playUntil([&] { return log->count(kMWOtherPlayingEOFNotification) > 0; })) << why(*player);
    const auto calls = playTimeCalls();
    ASSERT_FALSE(calls.empty());
    const std::string total = kMWStatAudioPlayTotalTimes;
    const auto firstTotalBegin = std::find(calls.begin(), calls.end(), "beginEvent " + total);
    ASSERT_NE(firstTotalBegin, calls.end()) << "playing opens the total listening time";
    EXPECT_NE(std::find(calls.begin(), firstTotalBegin, "beginEvent " + radio + " 5"), firstTotalBegin)
        << "loading already counts as radio play time";
    EXPECT_EQ(calls.back(), "endEvent " + radio);
    const auto lastTotal = std::find_if(calls.rbegin(), calls.rend(), [&](const std::string& line) {
        return line.find(total) != std::string::npos;
    });
    EXPECT_EQ(*lastTotal, "endEvent " + total) << "the end of the story closes the total listening time";
    for (const auto& line : calls) {
        EXPECT_EQ(line.find(audio), std::string::npos) << line;
        if (line.rfind("beginEvent " + radio, 0) == 0) EXPECT_EQ(line, "beginEvent " + radio + " 5");
    }
}

// ---- Whole plays through the loader and the stream player ----

TEST_F(StoryPlayerTest, PlaysAStoryFromTheServerToTheEnd) {
    auto s = story(1001);
    auto player = Player::sharedPlayer();
    player->setShouldSaveCacheWhenPlaying(true);
    player->setPlaylist({s}, 0, true);
    EXPECT_EQ(log->count(kMWPlayerStartPlayingOneStoryNotification), 1u);
    ASSERT_TRUE(playUntil([&] { return log->count(kMWPlayingEOFNotification) > 0; })) << why(*player);

    EXPECT_EQ(player->state(), Player::StateStopped);
    auto states = log->states();
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(states.front(), Player::StateLoading) << "the loader starts";
    EXPECT_NE(std::find(states.begin(), states.end(), Player::StatePlaying), states.end());
    EXPECT_EQ(states.back(), Player::StateStopped);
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
    EXPECT_EQ(readFile(s->highCompleteCachePath()), serverFile());
}

TEST_F(StoryPlayerTest, PauseResumeAndDroppingAPlayingLoader) {
    auto player = Player::sharedPlayer();
    player->setPlaylist({story(1001), story(1002, 1002)}, 0, true);
    ASSERT_TRUE(playUntil([&] { return player->state() == Player::StatePlaying; })) << why(*player);

    player->pause();
    ASSERT_TRUE(playUntil([&] { return player->state() == Player::StatePaused; })) << why(*player);
    double at = player->audioModel()->progress();
    clock_.advance(1.0);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_NEAR(player->audioModel()->progress(), at, 0.05) << "paused means paused";

    player->resume();
    ASSERT_TRUE(playUntil([&] { return player->state() == Player::StatePlaying; })) << why(*player);
    ASSERT_TRUE(playUntil([&] { return player->audioModel()->progress() > at + 0.3; })) << why(*player);

    // A new list without playing drops the playing loader: it said "paused" on its way out.
    log->clear();
    player->setPlaylist({story(1003, 1003)}, 0, false);
    EXPECT_FALSE(player->audioModel());
    EXPECT_EQ(player->state(), Player::StatePaused);
    EXPECT_EQ(log->count(kMWPlayerPlaylistIndexChangedNotification), 1u);
    EXPECT_EQ(log->count(kMWPlayingEOFNotification), 0u);
}

TEST_F(StoryPlayerTest, SeeksWithAndWithoutAnEndOfFile) {
    // A downloaded 10-second story: long enough for a seek that does not end it.
    auto s = story(900);
    fs::create_directories(fs::path(s->localAudioFilePath()).parent_path());
    ASSERT_TRUE(
        content_server::SampleData::encodeTones(s->localAudioFilePath(), 10.0, {440, 660}, "ten").ok());
    auto player = Player::sharedPlayer();
    player->setPlaylist({s}, 0, true);
    ASSERT_TRUE(playUntil([&] { return player->state() == Player::StatePlaying && player->duration() > 5; }))
        << why(*player);
    EXPECT_NEAR(player->duration(), 10.0, 0.3);

    // A seek stops the loader for a moment: state 0 and back, no end of file.
    log->clear();
    player->seek(3.0);
    EXPECT_DOUBLE_EQ(player->playedTime(), 3.0);
    ASSERT_TRUE(playUntil([&] {
        return player->state() == Player::StatePlaying && player->playedTime() > 3.2;
    })) << why(*player);
    EXPECT_EQ(log->count(kMWPlayingEOFNotification), 0u);

    // Past half once; back below half and past it again: still one notice for this play.
    ASSERT_TRUE(playUntil([&] { return player->playedTime() > 5.3; })) << why(*player);
    EXPECT_EQ(log->count(kMWPlayerOneStoryPlayedProgressOver50PercentNotification), 1u);
    player->seek(1.0);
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
    s->setHstory(own->baseUrl() + "/audio/1001.mp3");
    s->setLstory(own->baseUrl() + "/audio/1001.mp3");
    auto player = Player::sharedPlayer();
    player->setShouldSaveCacheWhenPlaying(true);
    player->setPlaylist({s}, 0, true);
    ASSERT_TRUE(playUntil([&] { return log->count(kMWPlayingEOFNotification) == 1; })) << why(*player);
    ASSERT_TRUE(playUntil([&] { return fs::exists(s->highCompleteCachePath()); })) << why(*player);

    own.reset(); // the network is gone
    net::Reachability::setNetworkStatus(net::NotReachable);
    std::string url, cachePath;
    player->getURL(url, cachePath);
    EXPECT_EQ(url, "");
    EXPECT_EQ(cachePath, s->highCompleteCachePath());
    player->play();
    ASSERT_TRUE(playUntil([&] { return log->count(kMWPlayingEOFNotification) == 2; })) << why(*player);
    EXPECT_EQ(log->count(kMWPlayerOneStoryPlayedProgressOver50PercentNotification), 2u) << "once per play";
}

TEST_F(StoryPlayerTest, LeavingAStoryReportsHowMuchWasHeard) {
    auto s = story(900);
    fs::create_directories(fs::path(s->localAudioFilePath()).parent_path());
    ASSERT_TRUE(content_server::SampleData::encodeTones(s->localAudioFilePath(), 10.0, {440}, "ten").ok());
    auto player = Player::sharedPlayer();
    player->setPlaylist({s, story(901)}, 0, true);
    ASSERT_TRUE(playUntil([&] { return player->playedTime() > 4.0; })) << why(*player);
    player->pause();
    ASSERT_TRUE(playUntil([&] { return player->state() == Player::StatePaused; })) << why(*player);
    double share = player->playedTime() / player->duration();
    player->next(); // reports the story being left, then moves
    EXPECT_EQ(player->currentIndex(), 1u);
    ASSERT_TRUE(runOnWorkQueueAndWait([] {}));
    auto store = GWStore::storeForObject("MWRecommModel");
    auto records = store->executeFetchRequest(store::FetchRequest("MWRecommModel")).value();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->integer("storyID"), 900);
    EXPECT_EQ(records[0]->integer("statType"), MWStatHelper::kStatTypeListenIntegrity);
    EXPECT_EQ(records[0]->integer("dIntegrity"), MWStatHelper::integrityPercent(share));
    EXPECT_GE(records[0]->integer("dIntegrity"), 40);
}

TEST_F(StoryPlayerTest, AnotherInstancePlaysUnderTheOtherNames) {
    auto s = story(902);
    fs::create_directories(fs::path(s->localAudioFilePath()).parent_path());
    ASSERT_TRUE(content_server::SampleData::encodeTones(s->localAudioFilePath(), 3.0, {440}, "three").ok());
    auto player = Player::create();
    player->setFlag(Player::FlagCourseItems);
    player->setPlaylist({s}, 0, true);
    ASSERT_TRUE(playUntil([&] { return log->count(kMWOtherPlayingEOFNotification) > 0; })) << why(*player);
    EXPECT_EQ(log->count(kMWOtherPlayerStartPlayingOneStoryNotification), 1u);
    EXPECT_GE(log->count(kMWOtherPlayerTimeChangedNotification), 2u);
    EXPECT_EQ(log->count(kMWPlayerOneStoryPlayedProgressOver50PercentNotification), 1u) << "one name for all";
    for (const auto& e : log->entries) {
        EXPECT_EQ(e.player, player) << e.name;
        EXPECT_TRUE(e.name.rfind("MWOther", 0) == 0 ||
                    e.name == kMWPlayerOneStoryPlayedProgressOver50PercentNotification)
            << e.name;
    }
}

TEST_F(StoryPlayerTest, ALoaderThatGivesUpStopsWithoutAnEndOfFile) {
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
    ASSERT_TRUE(playUntil([&] { return player->state() == Player::StateStopped; })) << why(*player);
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
    clock_.advance(1.0);
    core::RunLoop::main()->runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(player->state(), Player::StateLoading);
    player->pause();
    ASSERT_TRUE(playUntil([&] { return player->state() == Player::StateStopped; })) << why(*player);
    EXPECT_EQ(log->count(kMWPlayingEOFNotification), 0u);
    server().releaseStalls();
    server().clearFileFaults();
}

TEST_F(StoryPlayerTest, ACutConnectionResumesByteExact) {
    auto s = story(1001);
    server().clearFileFaults();
    content_server::FileFault cut;
    cut.mode = content_server::FileFault::Mode::CutAfter;
    cut.bytes = 5000;
    server().setFileFault("/audio/1001.mp3", cut);
    auto player = Player::sharedPlayer();
    player->setShouldSaveCacheWhenPlaying(true);
    player->setPlaylist({s}, 0, true);
    ASSERT_TRUE(playUntil([&] { return log->count(kMWPlayingEOFNotification) > 0; })) << why(*player);
    ASSERT_TRUE(playUntil([&] { return fs::exists(s->highCompleteCachePath()); })) << why(*player);
    EXPECT_EQ(readFile(s->highCompleteCachePath()), serverFile());
    auto asked = server().filesRequested("/audio/1001.mp3");
    ASSERT_GE(asked.size(), 2u);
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
    int64_t id = 1100;
    for (const Case& c :
         {Case{"algorithm 0", Kind::Algorithm0, false}, Case{"algorithm 2", Kind::Algorithm2, false},
          Case{"algorithm 3", Kind::Algorithm3, false}, Case{"headerless", Kind::Headerless, false},
          Case{"downloaded, algorithm 3", Kind::Algorithm3, true}}) {
        SCOPED_TRACE(c.what);
        std::string relative = content_server::SampleData::sealedPath(1001, c.kind);
        std::string sealed = readFile((server().dataDir() / relative).string());
        ASSERT_FALSE(sealed.empty());
        auto s = story(++id);
        s->setHstory(server().baseUrl() + "/" + relative);
        s->setLstory(server().baseUrl() + "/" + relative);
        s->setEncrypt(c.downloaded ? 0 : 1); // a downloaded "_1" file is deciphered whatever the record says
        if (c.downloaded) {
            writeFile(s->localAudioWithEncryptFilePath(), sealed);
        }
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
            EXPECT_FALSE(fs::exists(s->highCompleteCachePath())) << "a downloaded story writes no cache";
        }
    }
}

} // namespace
