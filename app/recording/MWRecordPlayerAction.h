#pragma once
// MWRecordPlayerAction: the player of a record page (a recording or a contest entry). Only its play state
// and the pause and stop of the page are here so far; the loading and playing of a recording come with the
// recording pages.
//
// State: 0 stopped, 1 playing, 3 loading (the values other players compare with).
//
// Thread contract: main thread only.
#include <cstdint>

class MWRecordPlayerAction {
public:
    enum State : int32_t { StateStopped = 0, StatePlaying = 1, StateLoading = 3 };

    virtual ~MWRecordPlayerAction() = default;

    int32_t state() const { return state_; }
    // The player's own moves report through here.
    void setState(int32_t state) { state_ = state; }

    // Playing or loading → stopped; nothing otherwise.
    virtual void pauseStory();
    // Stopped whatever it did.
    virtual void stopStory();

private:
    int32_t state_ = StateStopped;
};
