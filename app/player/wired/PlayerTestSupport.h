#pragma once
// The player's test helpers (app/player/PlayerTestSupport.h) for tests that also stand on the root's tab
// bar: its process-wide state is reset with the players.
#include "app/player/PlayerTestSupport.h"
#include "app/shell/tabbar/MWTabBarController.h"

namespace player_testing {

// Forgets every process-wide player object (resetFloorPlayers()) and the tab bar's slide guards.
inline void resetSharedPlayers() {
    resetFloorPlayers();
    MWTabBarController::resetProcessState();
}

} // namespace player_testing
