#pragma once
// MWPlayingViewController: the full-screen playing page. The root tab bar creates one at start-up, keeps
// its view parked below the tab bar and slides it up and down; inside its content view one child screen
// at a time shows what plays (the normal or the companion playing screen, the live radio screen, or the
// empty screen), and the container hands it the shared story player.
//
//     auto pc = tabBar->playingController();
//     pc->playStories(list, 2);        // the list becomes the shared player's playlist (not played yet)
//     tabBar->showPlayingView();       // builds the child, starts the player (type 1), slides up
//
// The container is where a story list becomes the shared player's playlist; it also takes the remote
// controls (ignored while MWPlayerHelper::isOtherPlayerWorking()), moves on at the end of a story (the
// sleep timer's story count, single-story repeat, or next) and records every started story in the play
// history.
//
// Moving the view: everything that moves the view (the tab bar's slides, the pull-down gesture) goes
// through setViewFrame(), which updates the mask and tells the frame observer (the tab bar).
//
// Thread contract: main thread only. Lives for the whole run.
#include <functional>
#include <memory>
#include <vector>

#include "app/kit/base/MWBaseViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"

class MWAStory;
class MWStoryPlayerAction;

namespace ui {
struct Event;
}

inline constexpr const char* kMWPlayingViewShouldShowZiruDaziNotification =
    "MWPlayingViewShouldShowZiruDaziNotification";
inline constexpr const char* kMWPlayingViewShouldShowNormalNotification =
    "MWPlayingViewShouldShowNormalNotification";

// What every child screen of the playing page follows.
class MWPlayingControllerProtocol {
public:
    virtual ~MWPlayingControllerProtocol() = default;
    virtual std::shared_ptr<MWStoryPlayerAction> player() const = 0;
    // The container hands the shared story player to the child.
    virtual void setPlayer(std::shared_ptr<MWStoryPlayerAction> player) = 0;
    // Called before the child is dropped.
    virtual void cancel() = 0;
};

class MWPlayingViewController : public MWBaseViewController {
public:
    enum PlayingType : int {
        PlayingNone = 0,
        PlayingStoryList = 1,
        PlayingRecentLocal = 2,
        PlayingLiveRadio = 3
    };
    // The kind of the child screen in the content view.
    enum class SubScreen { None, Empty, Normal, Companion, LiveRadio };
    static constexpr int kSubScreenTag = 40401;

    // Takes the shared story player (which keeps streamed audio in the play cache); playing type 0.
    MWPlayingViewController();
    ~MWPlayingViewController() override;

    void loadView() override;
    void viewDidLoad() override;

    int playingType() const { return playingType_; }
    // Tests and the tab bar's own tests only; the operations below set it otherwise.
    void setPlayingType(int t) { playingType_ = t; }
    const std::shared_ptr<MWStoryPlayerAction>& player() const { return player_; }

    // The child screen now shown, or null.
    const std::shared_ptr<ui::ViewController>& subPlayingController() const { return subPlayingController_; }
    SubScreen subScreen() const;
    const ui::ViewPtr& contentView() const { return contentView_; }
    const ui::ViewPtr& maskView() const { return maskView_; }
    const ui::ViewPtr& navigationView() const { return navigationView_; }
    const std::shared_ptr<ui::Button>& backButton() const { return backButton_; }

    // ---- The tab bar ----
    // Rebuilds the child for the playing type (0 empty, 1/2 normal or companion, 3 live radio).
    void showPlayingView();
    // Cancels and drops the child (the live radio screen stays with its manager).
    void hidePlayingView();
    // Recently played local stories (when there are any) become the playlist at index 0, not played;
    // playing type 2.
    void loadLocalStoriesToPlaylist();

    // ---- The player facade ----
    // Playing type 1; the story being left gets its integrity report; the list becomes the playlist at
    // `index`, not played (the tab bar's showPlayingView plays it).
    void playStories(const std::vector<std::shared_ptr<MWAStory>>& list, uint32_t index);
    // Playing type 3 (live radio); the player posts the radio bar.
    void playNewRadioWithID();
    // Hides or shows the whole navigation strip (the back button).
    void setBackButtonHidden(bool hidden);
    // The live radio screen's play button while the type is 3; else the player's play/pause toggle.
    void onClickPlayButton();
    // next then play; previous then play.
    void onClickNextButton();
    void onClickPreviousButton();

    // ---- Notification handlers ----
    // "remoteControlChanged": subtypes 100–105 drive the shared player unless another player holds the
    // remote controls or the event is not a remote-control event.
    void remoteControlNotification(const ui::Event& event);
    // "MWPlayingEOFNotification": the sleep timer's story count, then repeat (mode 4) or next, then play.
    void onPlayerEOFNotification();
    // "MWPlayerStartPlayingOneStoryNotification": the current story goes into the play history.
    void onOneStoryStartPlayingNotification();
    // The sleep timer ran out: the player stops.
    void handleFinishedNotification();
    void onAppWillEnterForeground() {}
    // Mode switch: stores the choice, then turns from a child of the other kind to a new one with the cube
    // turn; the new child becomes the shown child when the turn ends (one switch per direction at a time).
    void switchToZiruDaziView();
    void switchToNormalView();

    // ---- Closing ----
    void onClickBackButton();
    void closePlayingView();
    // Cancels delayed calls aimed at the container.
    void cancel();

    // ---- The optional pull-down gesture (nothing installs it by default) ----
    void addPanGesture();
    void removePanGesture();
    void onPan(ui::PanGestureRecognizer& pan);
    const std::shared_ptr<ui::PanGestureRecognizer>& panGesture() const { return panGesture_; }

    // Moves the view, updates the mask and tells the frame observer. Parked (the mask wholly over it), the
    // page takes no touches.
    void setViewFrame(const ui::Rect& frame);
    void setFrameObserver(std::function<void(const ui::Rect&)> observer) {
        frameObserver_ = std::move(observer);
    }
    // The mask's opacity for a page top `y` and height `h`.
    static double maskAlphaFor(double y, double h);

    // The companion playing screen (a child of the MWPlayingControllerProtocol kind, from the companion
    // floor above). The root sets it at launch (installPlayerHooks in app/shell/wiring); unset, or answering
    // null, the normal playing screen stands in for it. Main thread.
    using ScreenMaker = std::function<std::shared_ptr<ui::ViewController>()>;
    static ScreenMaker& companionScreenMaker();

    // Tests, between cases: lowers the two class-wide mode-switch guards.
    static void resetProcessState();

private:
    void initNavigationView();
    void createContentView();
    void createMaskView();
    void clearSubPlayingController();
    // Makes `child` the shown child (with the shared player when `givePlayer`).
    void setChild(const std::shared_ptr<ui::ViewController>& child, bool givePlayer);
    void switchMode(bool toNormal);
    // The normal playing screen or the companion screen, holding the shared player.
    std::shared_ptr<ui::ViewController> makePlayingScreen(bool normal);
    void updateMask();

    ui::ViewPtr maskView_;
    ui::ViewPtr contentView_;
    std::shared_ptr<ui::ViewController> subPlayingController_;
    std::shared_ptr<MWStoryPlayerAction> player_;
    ui::ViewPtr navigationView_;
    std::shared_ptr<ui::Button> backButton_;
    std::shared_ptr<ui::PanGestureRecognizer> panGesture_;
    int playingType_ = PlayingNone;
    std::function<void(const ui::Rect&)> frameObserver_;
    std::vector<core::ObserverToken> observers_;
};
