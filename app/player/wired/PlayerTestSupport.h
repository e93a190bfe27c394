#pragma once
// The player's test helpers (app/player/PlayerTestSupport.h) for tests that also stand on the root's tab
// bar: its process-wide state is reset with the players.
#include <memory>

#include "app/player/PlayerTestSupport.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "app/shell/wiring/FloorHooks.h"
#include "platform/core/AppFolders.h"
#include "platform/net/Reachability.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace player_testing {

// Forgets every process-wide player object (resetFloorPlayers()) and the tab bar's slide guards.
inline void resetSharedPlayers() {
    resetFloorPlayers();
    MWTabBarController::resetProcessState();
}

// A player screen test offline, in a home of its own, with the player's hooks installed as at launch and
// every shared player fresh. Without network a story without files has no source, so play() only records
// error 1: that is how a case sees that a play was asked for. startTabBar() shows the start engine's tab
// bar. The end lets the slides and the play guard run out (3 s), lets go of the case's screens
// (releaseScreens()), then of the tab bar, the engine and the players.
class OfflinePlayerScreenTest : public ui::UiTest {
protected:
    void SetUp() override {
        ui::UiTest::SetUp();
        installPlayerHooks(); // the playing screen, tab bar and launch volume on the start engine
        resetSharedPlayers();
        savedNetwork = net::Reachability::networkStatus();
        net::Reachability::setNetworkStatus(net::NotReachable);
    }
    void TearDown() override {
        advance(3);
        releaseScreens();
        tabs.reset();
        engine.reset();
        MWIPhoneStartEngine::releaseInstance();
        resetSharedPlayers();
        net::Reachability::setNetworkStatus(savedNetwork);
        ui::UiTest::TearDown();
    }
    // The screens a case holds besides the tab bar's.
    virtual void releaseScreens() {}

    void startTabBar() {
        engine = MWIPhoneStartEngine::sharedInstance();
        engine->initUIControllers();
        tabs = engine->tabBarController();
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
    }

    net::NetworkStatus savedNetwork = net::NotReachable;
    testing_support::TempDir homeDir;
    core::AppHomeScope appHome{homeDir.str()};
    std::shared_ptr<MWIPhoneStartEngine> engine;
    std::shared_ptr<MWTabBarController> tabs;
};

} // namespace player_testing
