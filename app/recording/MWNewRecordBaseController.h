#pragma once
// MWNewRecordBaseController: the base of the pages that play one recording (the local-recording page, the
// contest entry page) and of the audio course page. It owns the page's record player (playAction) and the
// operations the player registry sends to whichever page is active: stop, pause, resume, is-playing, and
// the flag that the page was opened again from a now-playing button. The pages' screens come with the
// recording, contest and course subsystems; these operations are what other subsystems rely on.
//
// It is a list screen (MWListViewController) whose list the page fills itself: the action state is 4 once
// the view loaded, so appearing never starts the list's request. From the list screen the pages get the
// gift-eggs offer and the pausing of row and header pictures while the page is hidden.
// A page that shows rows builds its table after this class's viewDidLoad and hands it over with
// adoptTableView(), so that one table shows them.
//
// Thread contract: main thread only.
#include <cstdint>
#include <memory>

#include "app/library/MWTableViewController.h"
#include "app/recording/MWRecordPlayerAction.h"

class MWNewRecordBaseController : public MWListViewController {
public:
    MWNewRecordBaseController();

    // The list screen's view, then the action state 4 (the page fills its list itself).
    void viewDidLoad() override;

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
