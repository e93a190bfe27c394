#include "app/contest/MWGVMatchPlayer.h"
#include "app/contest/MWGVMatchPlayerManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/player/stream/StreamTestSupport.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Clock.h"
#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "platform/net/Reachability.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/SuiteServerTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

namespace fs = std::filesystem;
using content_server::ContentServer;
using content_server::FileFault;

// One content server for the suite (it serves the sample tones with byte ranges); each test has its own
// home (the cache folder), a manual clock (retry pauses follow it) and starts on Wi-Fi.
class MWGVMatchPlayerTest : public stream_testing::StreamServerTest<MWGVMatchPlayerTest> {
protected:
    MWGVMatchPlayerTest() { net::Reachability::setNetworkStatus(net::ReachableViaWiFi); }
    ~MWGVMatchPlayerTest() override {
        for (auto& player : players_)
            player->stop();
        server->clearFileFaults();
        core::RunLoop::main()->runUntilIdle();
        core::RunLoop::main()->clear();
        net::Reachability::setNetworkStatus(net::ReachableViaWiFi);
    }

    static std::string path(int id) { return "/audio/" + std::to_string(id) + ".mp3"; }
    static MWNetAudioData contest(int contestId, int file) {
        return {server->baseUrl() + path(file), contestId, MWNetAudioData::kTypeContest};
    }

    std::shared_ptr<MWGVMatchPlayer> play(const MWNetAudioData& audio) {
        auto player = std::make_shared<MWGVMatchPlayer>();
        players_.push_back(player);
        player->setAudioWith(audio);
        return player;
    }
    // The pause before the player's own next attempt (other timers, such as the sound's, do not count).
    double waitForRetry(const std::shared_ptr<MWGVMatchPlayer>& player) {
        if (!waitFor([&] { return player->retryDate().has_value(); })) return -1;
        return *player->retryDate() - clock_.now();
    }
    std::vector<std::shared_ptr<MWGVMatchPlayer>> players_;
};

// The cache file names by type and network, and which of them are completed after a whole fetch.
TEST_F(MWGVMatchPlayerTest, CacheFileNamesAndCompletionFollowTypeAndNetwork) {
    struct Case {
        int type;
        net::NetworkStatus network;
        std::string incomplete; // empty: no cache file
        bool completed;
    };
    const std::vector<Case> cases = {
        {MWNetAudioData::kTypeContest, net::ReachableViaWiFi, "matchAudio_7.mp3", true},
        {MWNetAudioData::kTypeContest, net::ReachableViaWWAN, "matchAudio_7.mp3", true},
        {MWNetAudioData::kTypeReference, net::ReachableViaWiFi, "hotAudio_7.mp3", true},
        {MWNetAudioData::kTypeReference, net::ReachableViaWWAN, "hotAudio_low_7.mp3", true},
        {MWNetAudioData::kTypeReference, net::NotReachable, "", false},
        {5, net::ReachableViaWiFi, "", false},
    };
    const std::string whole = mp3(1001);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.incomplete + " type " + std::to_string(c.type) + " network " +
                     std::to_string(c.network));
        net::Reachability::setNetworkStatus(c.network);
        MWNetAudioData audio{server->baseUrl() + path(1001), 7, c.type};
        const std::string saving = MWGVMatchPlayer::audioSavePath(audio, c.network);
        EXPECT_EQ(fs::path(saving).filename().string(), c.incomplete);
        auto player = play(audio);
        ASSERT_TRUE(waitLoaded(player));
        EXPECT_TRUE(player->isFinishLoading());
        EXPECT_EQ(player->cacheDataLength(), whole.size());
        if (c.incomplete.empty()) continue;
        const std::string complete = MWGVMatchPlayer::completePath(audio, c.network);
        EXPECT_EQ(fs::exists(complete), c.completed);
        EXPECT_EQ(fs::exists(saving), !c.completed);
        EXPECT_TRUE(readFile(c.completed ? complete : saving) == whole);
        EXPECT_EQ(MWGVMatchPlayer::isMatchAudioCacheComplete(audio, c.network), c.completed);
        fs::remove_all(fs::path(saving).parent_path());
    }
}

// First play of contest 12: asked from byte 0, written and completed; the next play asks nothing.
// Stopped part-way, the partial file is kept and a new player (a restart) resumes it with a range.
TEST_F(MWGVMatchPlayerTest, RangeResumeAcrossARestartAndCompleteFileWithoutRequest) {
    const std::string whole = mp3(1002);
    const auto audio = contest(12, 1002);
    server->setFileFault(path(1002), {FileFault::Mode::CutAfter, 7001});
    auto first = play(audio);
    ASSERT_TRUE(waitFor([&] { return first->cacheDataLength() == 7001; }));
    ASSERT_GT(waitForRetry(first), 0);
    first->stop();
    const std::string partial = MWGVMatchPlayer::incompletePath(audio, net::ReachableViaWiFi);
    EXPECT_EQ(readFile(partial), whole.substr(0, 7001));
    fireRetry(60);
    EXPECT_EQ(server->filesRequested(path(1002)), (std::vector<std::string>{"bytes=0-"}))
        << "a stopped player asked again";

    auto second = play(audio);
    ASSERT_TRUE(waitLoaded(second));
    EXPECT_EQ(server->filesRequested(path(1002)), (std::vector<std::string>{"bytes=0-", "bytes=7001-"}));
    EXPECT_EQ(second->fileLength(), static_cast<int32_t>(whole.size()));
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_TRUE(readFile(MWGVMatchPlayer::completePath(audio, net::ReachableViaWiFi)) == whole);

    auto third = play(audio);
    EXPECT_TRUE(third->isFinishLoading());
    EXPECT_FALSE(third->isFetching());
    EXPECT_EQ(third->cacheDataLength(), whole.size());
    EXPECT_EQ(server->filesRequested(path(1002)).size(), 2u);
}

// An introduction fetched whole on mobile data takes its complete name, so its next play asks nothing.
// A whole file left under its incomplete name (as an earlier version left it on mobile data) is answered
// 416 at its resume: it plays at once and is completed, with no retry. Held bytes longer than the server's
// file are dropped and the file is asked for from its start.
TEST_F(MWGVMatchPlayerTest, AWholeFileIsCompletedOnMobileDataAndA416ToItsResumeIsNoRetryLoop) {
    net::Reachability::setNetworkStatus(net::ReachableViaWWAN);
    const std::string whole = mp3(1002);
    const std::string size = std::to_string(whole.size());
    const auto fresh = contest(60, 1002);
    auto first = play(fresh);
    ASSERT_TRUE(waitLoaded(first));
    EXPECT_TRUE(readFile(MWGVMatchPlayer::completePath(fresh, net::ReachableViaWWAN)) == whole);
    auto again = play(fresh);
    EXPECT_TRUE(again->isFinishLoading());
    EXPECT_EQ(server->filesRequested(path(1002)), std::vector<std::string>{"bytes=0-"}) << "no request again";

    struct Case {
        const char* what;
        int contestId;
        std::string held;
        std::vector<std::string> asked;
    };
    const std::vector<Case> cases = {
        {"whole under the incomplete name", 61, whole, {"bytes=" + size + "-"}},
        {"longer than the server's file",
         62,
         whole + std::string(100, 'x'),
         {"bytes=" + std::to_string(whole.size() + 100) + "-", "bytes=0-"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto audio = contest(c.contestId, 1002);
        const std::string partial = MWGVMatchPlayer::incompletePath(audio, net::ReachableViaWWAN);
        core::files::createFolders(fs::path(partial).parent_path().string());
        ASSERT_TRUE(core::files::writeAtomically(partial, c.held).ok());
        const size_t before = server->filesRequested(path(1002)).size();
        auto player = play(audio);
        ASSERT_TRUE(waitLoaded(player));
        EXPECT_TRUE(player->isFinishLoading());
        EXPECT_FALSE(player->retryDate()) << "no retry is scheduled";
        EXPECT_EQ(player->fileLength(), static_cast<int32_t>(whole.size()));
        ASSERT_TRUE(waitFor([&] { return player->state() != SoundPipe::StateInitialized; }));
        EXPECT_NE(player->state(), SoundPipe::StateStopped) << "it plays";
        auto asked = server->filesRequested(path(1002));
        asked.erase(asked.begin(), asked.begin() + static_cast<long>(before));
        EXPECT_EQ(asked, c.asked);
        EXPECT_FALSE(fs::exists(partial));
        EXPECT_TRUE(readFile(MWGVMatchPlayer::completePath(audio, net::ReachableViaWWAN)) == whole);
        auto later = play(audio);
        EXPECT_TRUE(later->isFinishLoading());
        EXPECT_EQ(server->filesRequested(path(1002)).size(), before + c.asked.size());
    }
}

// A resumed fetch takes only a continuation or the whole file: an error page or a short body is never
// kept, and the player asks again from what it holds.
TEST_F(MWGVMatchPlayerTest, ResumedFetchRefusesErrorPagesAndShortBodies) {
    struct Case {
        std::string name;
        FileFault fault;
        bool retried;
        std::string secondRange;
    };
    const std::vector<Case> cases = {
        {"200 whole file", {FileFault::Mode::IgnoreRange}, false, ""},
        {"500 error page", {FileFault::Mode::ErrorPage, 0, 500}, true, "bytes=4000-"},
        {"short body", {FileFault::Mode::CutAfter, 3000}, true, "bytes=7000-"},
    };
    const std::string whole = mp3(1001);
    int id = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server->clearFileFaults();
        const auto audio = contest(++id, 1001);
        const std::string partial = MWGVMatchPlayer::incompletePath(audio, net::ReachableViaWiFi);
        core::files::createFolders(fs::path(partial).parent_path().string());
        ASSERT_TRUE(core::files::writeAtomically(partial, whole.substr(0, 4000)).ok());
        server->setFileFault(path(1001), c.fault);
        const size_t before = server->filesRequested(path(1001)).size();
        auto player = play(audio);
        if (c.retried) {
            const double pause = waitForRetry(player);
            EXPECT_DOUBLE_EQ(pause, 2.0);
            EXPECT_TRUE(whole.compare(0, player->cacheDataLength(), whole, 0, player->cacheDataLength()) == 0)
                << "foreign bytes were appended";
            EXPECT_FALSE(player->isFinishLoading());
            fireRetry(pause);
        }
        ASSERT_TRUE(waitLoaded(player));
        EXPECT_TRUE(player->isFinishLoading());
        EXPECT_TRUE(readFile(MWGVMatchPlayer::completePath(audio, net::ReachableViaWiFi)) == whole);
        auto asked = server->filesRequested(path(1001));
        asked.erase(asked.begin(), asked.begin() + static_cast<long>(before));
        EXPECT_EQ(asked.front(), "bytes=4000-");
        if (c.retried) {
            ASSERT_EQ(asked.size(), 2u);
            EXPECT_EQ(asked[1], c.secondRange);
        } else {
            EXPECT_EQ(asked.size(), 1u);
        }
    }
}

// Failures in a row pause longer each time, up to a cap, and end the player with an error.
TEST_F(MWGVMatchPlayerTest, RetriesBackOffAndGiveUp) {
    server->setFileFault(path(1003), {.mode = FileFault::Mode::ErrorPage, .status = 503, .times = -1});
    auto player = play(contest(30, 1003));
    std::vector<double> pauses;
    for (int i = 0; i < MWGVMatchPlayer::kMaxRetryAttempts; ++i) {
        const double pause = waitForRetry(player);
        ASSERT_GT(pause, 0) << "attempt " << i;
        pauses.push_back(pause);
        fireRetry(pause);
    }
    EXPECT_EQ(pauses, (std::vector<double>{2, 4, 8, 16, 30, 30}));
    ASSERT_TRUE(waitFor([&] { return player->state() == SoundPipe::StateStopped; }));
    EXPECT_EQ(player->stopReason(), SoundPipe::StopReasonError);
    EXPECT_EQ(player->errorCode(), SoundPipe::NetworkConnectionFailed);
    const auto asked = server->filesRequested(path(1003)).size();
    EXPECT_EQ(asked, static_cast<size_t>(MWGVMatchPlayer::kMaxRetryAttempts + 1));
    fireRetry(300);
    EXPECT_EQ(server->filesRequested(path(1003)).size(), asked);
}

// An address from outside that is not a network address is never read as a file; internal callers play
// their own files through playLocalFile.
TEST_F(MWGVMatchPlayerTest, OnlyInternalCallersPlayLocalFiles) {
    const std::string local = (fs::path(dir_.str()) / "own.mp3").string();
    ASSERT_TRUE(core::files::writeAtomically(local, mp3(1001)).ok());
    auto refused = play({local, 40, MWNetAudioData::kTypeContest});
    ASSERT_TRUE(waitFor([&] { return refused->state() == SoundPipe::StateStopped; }));
    EXPECT_EQ(refused->stopReason(), SoundPipe::StopReasonError);
    EXPECT_EQ(refused->cacheDataLength(), 0u);
    EXPECT_EQ(refused->tempAudioDataLength(), 0u);

    auto player = std::make_shared<MWGVMatchPlayer>();
    players_.push_back(player);
    player->playLocalFile(local);
    EXPECT_TRUE(player->isFinishLoading());
    EXPECT_EQ(player->fileLength(), static_cast<int32_t>(mp3(1001).size()));
    EXPECT_NE(player->state(), SoundPipe::StateStopped);
}

class RowRecorder : public MatchPlayerManagerDelegate {
public:
    void playerWaitingWithIndex(int32_t index) override {
        events.push_back("waiting " + std::to_string(index));
    }
    void playerPlayingWithIndex(int32_t index) override {
        events.push_back("playing " + std::to_string(index));
    }
    void playerStoppedWithIndex(int32_t index) override {
        events.push_back("stopped " + std::to_string(index));
    }
    std::vector<std::string> events;
};

// A tap on another row while the first still loads: the first player stops and keeps its partial file,
// the new row waits; every tap pauses the story players first.
TEST_F(MWGVMatchPlayerTest, ManagerPlaysOneRowAtATime) {
    auto manager = std::make_shared<MWGVMatchPlayerManager>();
    auto rows = std::make_shared<RowRecorder>();
    int storyPauses = 0;
    manager->setPauseStoryPlayers([&] { ++storyPauses; });
    manager->setPlayerDelegate(rows);
    EXPECT_EQ(manager->playerState(), MWGVMatchPlayerManager::Stopped);
    EXPECT_EQ(manager->playerIndex(), -1);

    server->setFileFault(path(1001), {FileFault::Mode::Stall, 5000});
    const auto first = contest(50, 1001);
    manager->setAudioData(first);
    manager->checkPlayWithIndex(0);
    EXPECT_EQ(manager->playerState(), MWGVMatchPlayerManager::Waiting);
    auto firstPlayer = manager->matchPlayer();
    ASSERT_TRUE(firstPlayer);
    ASSERT_TRUE(waitFor([&] { return firstPlayer->cacheDataLength() == 5000; }));

    manager->setAudioData(contest(51, 1002));
    manager->checkPlayWithIndex(1);
    EXPECT_EQ(manager->playerIndex(), 1);
    EXPECT_EQ(manager->playerState(), MWGVMatchPlayerManager::Waiting);
    EXPECT_NE(manager->matchPlayer(), firstPlayer);
    EXPECT_TRUE(firstPlayer->isStopped());
    EXPECT_EQ(readFile(MWGVMatchPlayer::incompletePath(first, net::ReachableViaWiFi)).size(), 5000u);
    EXPECT_EQ(storyPauses, 2);
    ASSERT_GE(rows->events.size(), 2u);
    EXPECT_EQ(rows->events.front(), "waiting 0");
    EXPECT_EQ(rows->events.back(), "waiting 1");

    manager->dealWithStop();
    EXPECT_FALSE(manager->matchPlayer());
    EXPECT_EQ(manager->playerState(), MWGVMatchPlayerManager::Stopped);
    server->releaseStalls();
}

} // namespace
