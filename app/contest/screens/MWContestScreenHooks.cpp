#include "app/contest/screens/MWContestScreenHooks.h"

MWContestScreenHooks& MWContestScreenHooks::shared() {
    // Set at start-up and read for the whole run: never destroyed.
    static auto* hooks = new MWContestScreenHooks();
    return *hooks;
}
