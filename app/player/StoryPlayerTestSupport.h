#pragma once
// The story play engine's test fixtures: StoryPlayerTest (the local content server, a fresh store and player,
// every player notification logged, stories whose addresses are the server's files, a bounded play on the
// manual clock) and StoryRePullTest (a server that answers the re-pull of stale stories with fresh
// addresses, or fails).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "app/foundation/GWStore.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWStoreTestSupport.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/MWStreamingRadioController.h"
#include "app/player/stream/AudioModel.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "app/protocol/wire/ConfigSceneStructures.h"
#include "app/protocol/wire/UniPacket.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/testing/FileTestSupport.h"
#include "platform/net/Reachability.h"
#include "platform/sdk/Analytics.h"
#include "testing/content-server/SampleData.h"

namespace story_player_test {

namespace fs = std::filesystem;
using Player = MWStoryPlayerAction;

// 15 days: a story this old (or older) is asked for again before it plays.
constexpr int64_t kStaleSeconds = 1296000;

using file_test::readFile;
using file_test::writeFile;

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

} // namespace story_player_test
