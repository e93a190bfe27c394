#pragma once
// MWNewRecordBaseController: the base of the pages that play one recording (the local-recording page, the
// contest entry page). It owns the page's record player (playAction) and the operations the player
// registry sends to whichever page is active: stop, pause, resume, is-playing, and the flag that the page
// was opened again from a now-playing button. The pages' screens come with the recording and contest
// subsystems; these operations are what other subsystems rely on.
//
// Thread contract: main thread only.
#include <cstdint>
#include <memory>

#include "app/kit/base/MWBaseViewController.h"
#include "app/recording/MWRecordPlayerAction.h"

class MWNewRecordBaseController : public MWBaseViewController {
public:
    MWNewRecordBaseController();

    // The page's player; never null.
    const std::shared_ptr<MWRecordPlayerAction>& playAction() const { return playAction_; }

    // YES while the page's player plays or loads.
    virtual bool isPlaying() const;
    virtual void stopStory();
    virtual void pauseStory();
    virtual void resumeStory();

    bool bIsBackToCurrentPlayingLayer() const { return bIsBackToCurrentPlayingLayer_; }
    virtual void setBIsBackToCurrentPlayingLayer(bool v) { bIsBackToCurrentPlayingLayer_ = v; }
    int32_t playingViewType() const { return playingViewType_; }
    virtual void setPlayingViewType(int32_t v) { playingViewType_ = v; }
    bool isGoogSoundHomePage() const { return isGoogSoundHomePage_; }
    virtual void setIsGoogSoundHomePage(bool v) { isGoogSoundHomePage_ = v; }

private:
    std::shared_ptr<MWRecordPlayerAction> playAction_;
    bool bIsBackToCurrentPlayingLayer_ = false;
    int32_t playingViewType_ = 0;
    bool isGoogSoundHomePage_ = false;
};
