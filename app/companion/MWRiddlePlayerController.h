#pragma once
// MWRiddlePlayerController: the companion character's riddle screen. The player registry (MWPlayerManager)
// creates one and reuses it; this is the least the registry needs of it: whether a riddle sounds, stop,
// pause and resume, and the flag that the screen was opened again from a now-playing button. The riddles
// and their player come with the companion subsystem.
//
// Thread contract: main thread only.
#include "app/shell/base/MWBaseViewController.h"

class MWRiddlePlayerController : public MWBaseViewController {
public:
    MWRiddlePlayerController() = default;

    // YES while a riddle plays.
    virtual bool isPlaying() const { return playing_; }
    virtual void stopStory() { playing_ = false; }
    virtual void pauseStory() { playing_ = false; }
    // Resuming needs the riddle the screen was given; the companion subsystem adds that.
    virtual void resumeStory() {}

    bool bIsBackToCurrentPlayingLayer() const { return bIsBackToCurrentPlayingLayer_; }
    virtual void setBIsBackToCurrentPlayingLayer(bool v) { bIsBackToCurrentPlayingLayer_ = v; }

protected:
    // The riddle player reports here.
    void setPlaying(bool v) { playing_ = v; }

private:
    bool playing_ = false;
    bool bIsBackToCurrentPlayingLayer_ = false;
};
