#pragma once
// A button that ignores further taps for a while after one it took (the playing screens' play, next and
// previous buttons). The flag and the timer belong to the screen: a member timer never fires after the
// screen is gone, so the reset needs no other guard. Main thread only.
#include "platform/core/Timer.h"

// True when this tap is taken: the flag is set and cleared `seconds` later on the clock.
inline bool takeButtonGuard(bool& flag, core::Timer& timer, double seconds) {
    if (flag) {
        return false;
    }
    flag = true;
    timer.start(seconds, false, [&flag] { flag = false; });
    return true;
}
