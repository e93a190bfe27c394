#pragma once
// What the start-up engine installs for the account at launch: the logout manager's observers, the shell's
// logout handler (userLogout: delete the server-only recordings, reset every upload state, then pause the
// upload queue), the age page's hand-off of a signed-in child's new birthday, and the link router's maker of
// another user's baby-show page.
//
// Thread contract: main thread.
#include <vector>

#include "platform/core/NotificationCenter.h"

class MWAccountStartup {
public:
    MWAccountStartup() = delete;

    // Adds the launch-time observations to `observers` (the engine's; they end with it).
    static void installAtLaunch(std::vector<core::ObserverToken>& observers);
    // The shell's logout handler.
    static void userLogout();
};
