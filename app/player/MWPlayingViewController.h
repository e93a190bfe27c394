#pragma once
// MWPlayingViewController: the playing-screen container that the root tab bar hosts as a child. Its view
// covers the main screen and waits below the tab bar; the tab bar slides it up and down. Inside its content
// view it builds one sub-screen for the kind of content in play (the live radio screen, the normal or the
// companion playing screen, or the empty playing screen) and hands it the shared player.
//
// Moving the view: everything that moves the view (the tab bar's slides, the screen's own drag) goes
// through setViewFrame(), which tells the frame observer (the tab bar) about the new frame.
//
// Thread contract: main thread only.
#include <functional>
#include <memory>

#include "app/shell/base/MWBaseViewController.h"
#include "platform/ui/Label.h"

class MWStoryPlayerAction;

class MWPlayingViewController : public MWBaseViewController {
public:
    enum PlayingType : int {
        PlayingNone = 0,
        PlayingStoryList = 1,
        PlayingRecentLocal = 2,
        PlayingLiveRadio = 3
    };
    // The sub-screen in the content view.
    enum class SubScreen { None, Empty, Normal, Companion, LiveRadio };
    static constexpr int kSubScreenTag = 40401;

    MWPlayingViewController();

    void loadView() override;

    int playingType() const { return playingType_; }
    void setPlayingType(int t) { playingType_ = t; }
    const std::shared_ptr<MWStoryPlayerAction>& player() const { return player_; }

    // Replaces the sub-screen with the one for the playing type.
    void showPlayingView();
    // Removes the sub-screen.
    void hidePlayingView();
    SubScreen subScreen() const { return subScreen_; }

    // The live radio's play button while the radio plays; else the shared player's play/pause toggle.
    void onClickPlayButton();
    // The shared player moves to the next story and plays.
    void onClickNextButton();
    // Recently played local stories (when there are any) become the playlist at index 0, not played.
    void loadLocalStoriesToPlaylist();

    // Moves the view and tells the frame observer.
    void setViewFrame(const ui::Rect& frame);
    void setFrameObserver(std::function<void(const ui::Rect&)> observer) {
        frameObserver_ = std::move(observer);
    }

private:
    int playingType_ = PlayingNone;
    std::shared_ptr<MWStoryPlayerAction> player_;
    ui::ViewPtr contentView_;
    ui::ViewPtr subScreenView_;
    SubScreen subScreen_ = SubScreen::None;
    std::function<void(const ui::Rect&)> frameObserver_;
};
