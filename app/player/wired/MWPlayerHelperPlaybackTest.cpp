// End to end through the facade: a story list handed over as a list screen does plays from the local
// content server through the playing page, the engine, the loader and the stream player on the manual
// clock; the container moves to the next story at the end of the first, and a sleep timer counting two
// stories stops the player at the end of the second.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/foundation/GWStore.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWPlayerManager.h"
#include "app/player/MWPlayingViewController.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/MWStreamingRadioController.h"
#include "app/player/alarm/MWAlarm.h"
#include "app/player/alarm/MWAlarmNotifications.h"
#include "app/player/video/ClipDeck.h"
#include "app/player/wired/PlayerTestSupport.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "app/shell/wiring/FloorHooks.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace {

class FacadePlaybackTest : public ServerCallTest {
protected:
    void SetUp() override {
        ServerCallTest::SetUp();
        installPlayerHooks(); // the playing screen, tab bar and launch volume on the start engine
        ui::Application::reset();
        GWStore::resetRegistry();
        GWStore::init();
        resetShared();
        net::Reachability::setNetworkStatus(net::ReachableViaWiFi);
        MWUserDefaults::setCurrentPlayingModeNormal(true);
        window = std::make_shared<ui::Window>();
        engine = MWIPhoneStartEngine::sharedInstance();
        engine->initUIControllers();
        window->setRootViewController(engine->tabBarController());
        window->makeKeyAndVisible();
        auto& center = core::NotificationCenter::defaultCenter();
        tokens.push_back(center.addObserver(
            kMWPlayerStartPlayingOneStoryNotification, [this](const core::Notification& n) {
                if (auto p = n.userObjectAs<std::shared_ptr<MWStoryPlayerAction>>())
                    starts.push_back((*p)->currentIndex());
            }));
        tokens.push_back(
            center.addObserver(kMWPlayingEOFNotification, [this](const core::Notification&) { ++eofs; }));
        tokens.push_back(
            MWAlarmNotifications::addObserver([this](const core::Notification&) { ++alarmFinished; }, nullptr,
                                              kMWAlarmDidFinishedNotification));
    }
    void TearDown() override {
        tokens.clear();
        MWStoryPlayerAction::clearPlayer();
        engine.reset();
        MWIPhoneStartEngine::releaseInstance();
        window.reset();
        resetShared();
        MWSingleOperationQueue::destoryQueue();
        core::RunLoop::main()->clear();
        ui::Application::reset();
        GWStore::resetRegistry();
        ServerCallTest::TearDown();
    }
    static void resetShared() { player_testing::resetSharedPlayers(); }

    // A fresh story whose addresses are the server's file for `id`.
    std::shared_ptr<MWAStory> serverStory(int64_t id) {
        auto s = std::make_shared<MWAStory>();
        s->setStoryID(id);
        s->setName("story " + std::to_string(id));
        s->setHstory(server().baseUrl() + "/audio/" + std::to_string(id) + ".mp3");
        s->setLstory(server().baseUrl() + "/audio/" + std::to_string(id) + ".mp3");
        s->setStoryUpdateTime(static_cast<int64_t>(clock_.now()));
        return s;
    }

    bool playUntil(const std::function<bool()>& pred) { return player_testing::playUntil(clock_, pred); }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<MWIPhoneStartEngine> engine;
    std::vector<core::ObserverToken> tokens;
    std::vector<uint32_t> starts;
    int eofs = 0;
    int alarmFinished = 0;
};

TEST_F(FacadePlaybackTest, AHandedOverListPlaysOnAndTheSleepTimerStopsItAfterTwoStories) {
    std::vector<std::shared_ptr<MWAStory>> list{serverStory(1001), serverStory(1002)};
    MWAlarm::sharedInstance()->startCounting(2);

    MWPlayerHelper::playStories(list, list[0], 0, nullptr);
    auto player = MWStoryPlayerAction::sharedPlayer();
    EXPECT_EQ(starts, std::vector<uint32_t>{0}) << "the tab bar started the list as the page slid in";
    ASSERT_TRUE(playUntil([&] { return player->state() == MWStoryPlayerAction::StatePlaying; }));
    EXPECT_TRUE(MWPlayerHelper::isCurrentPlaying());
    EXPECT_EQ(MWPlayerHelper::currentStoryData(), list[0]);

    // The first story ends: the timer counts it and the container plays the next one.
    ASSERT_TRUE(playUntil([&] { return eofs == 1; }));
    EXPECT_EQ(MWAlarm::sharedInstance()->remains(), 1u);
    EXPECT_EQ(starts, (std::vector<uint32_t>{0, 1}));
    ASSERT_TRUE(playUntil([&] { return player->state() == MWStoryPlayerAction::StatePlaying; }));
    EXPECT_EQ(MWPlayerHelper::currentStoryData(), list[1]);

    // The second ends: the timer runs out and the player stops; nothing further starts.
    ASSERT_TRUE(playUntil([&] { return eofs == 2; }));
    EXPECT_EQ(alarmFinished, 1);
    EXPECT_EQ(player->state(), MWStoryPlayerAction::StateStopped);
    EXPECT_EQ(starts, (std::vector<uint32_t>{0, 1}));
    EXPECT_FALSE(MWPlayerHelper::isCurrentPlaying());
}

} // namespace
