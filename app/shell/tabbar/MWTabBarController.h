#pragma once
// MWTabBarController: the window's root controller over the four tab roots (0 home, 1 category, 2 baby
// show, 3 my page), each inside a navigation controller. The system tab bar shows none of its own
// buttons: a content view inside it (MWTabContentView, the only subview the tab bar keeps) shows one of
// two faces, the row of tab buttons (style 1) or the mini player (style 0), as the screen on top asks
// through setStyle() and setHidden().
//
// It also hosts the playing screen (MWPlayingViewController) as a child whose full-screen view waits just
// below the tab bar and slides up over everything; while it moves the faces slide down out of the tab bar
// and fade. Each slide has a process-wide busy flag: a repeat of the same slide while it runs is ignored.
//
// Portrait only. Thread contract: main thread only; lives for the whole process.
#include <memory>
#include <vector>

#include "platform/core/NotificationCenter.h"
#include "platform/core/Timer.h"
#include "platform/ui/TabBarController.h"

class MWPlayingViewController;
class MWTabBarItemsView;
class MWTabControlView;

inline constexpr const char* kMWTabBarControllerDidFirstAppearNotification =
    "MWTabBarControllerDidFirstAppearNotification";

// The mark of the view the tab bar keeps.
class MWTabContentView : public ui::View {
public:
    using ui::View::View;
};

class MWTabBarController : public ui::TabBarController {
public:
    MWTabBarController();
    ~MWTabBarController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    unsigned supportedInterfaceOrientations() override { return ui::OrientationMaskPortrait; }

    // The system's setters, then the tab bar is cleared of every view but the content view.
    void setViewControllers(std::vector<std::shared_ptr<ui::ViewController>> controllers,
                            bool animated = false);
    void setSelectedIndex(int index);

    const std::shared_ptr<MWPlayingViewController>& playingController() const { return playingController_; }
    const std::shared_ptr<MWTabContentView>& contentView() const { return contentView_; }
    const std::shared_ptr<MWTabBarItemsView>& itemsView() const { return itemsView_; }
    const std::shared_ptr<MWTabControlView>& controlView() const { return controlView_; }

    // Slides. showPlayingView prepares the playing screen, plays a story list, and raises the view;
    // showPlayingViewWithoutAutoPlay does not play; hidePlayingView lowers it and lets the playing screen
    // release its content.
    void showPlayingView();
    void showPlayingViewWithoutAutoPlay();
    void hidePlayingView();
    // Whether each slide is running (process-wide).
    static bool isShowingPlayingView();
    static bool isHidingPlayingView();
    // The playing view's top when closed: screen height − tab bar height.
    static double playingViewRestY();
    // Clears the process-wide state: the three slide guards and the once-only first-appearance mark. For
    // tests, between cases: every case starts its manual clock at the same moment, so a guard left by an
    // earlier case would otherwise still be running, and only the first case would see the notification.
    static void resetProcessState();

    int style() const { return style_; }
    void setStyle(int style);
    void setHidden(bool hidden);

    // Selects a tab as a tap on its button does (nothing for 4 or more).
    void switchTab(unsigned index);
    void loadLocalStories();
    void hideRealTabBarSubviews();

    void showBabyshowFlag();
    void hideBabyshowFlag();
    void showMineFlag();
    void hideMineFlag();
    void resetButtonFlags();
    // Drops the pending delayed flag resets.
    void cancel();

    // Button targets.
    void onClickTabButton(ui::Button& sender);
    void onClickMiddleButton();
    void onClickHomeTabBarMiddlePlayingButton();
    void onClickOtherTabBarPlayingButton();
    void onTapStoryInfoView();
    void onClickPlayButton();
    void onClickNextButton();
    static void statClickTab(unsigned index);

    // A slide's process-wide busy guard.
    struct SlideGuard;

    // The playing view's frame changed (slides and the playing screen's drag).
    void playingViewFrameChanged(const ui::Rect& frame);

private:
    void createPlayingController();
    void createContentView();
    void createItemsView();
    void createControlView();
    void movePlayingView(double top, double duration, SlideGuard* busyFlag, std::function<void()> completion);
    void dropForeignTabBarViews();

    std::shared_ptr<MWTabContentView> contentView_;
    std::shared_ptr<MWPlayingViewController> playingController_;
    std::shared_ptr<MWTabBarItemsView> itemsView_;
    std::shared_ptr<MWTabControlView> controlView_;
    bool hasClickedPlayButton_ = false;
    bool hasClickedNextButton_ = false;
    int style_ = 0;
    core::Timer playFlagTimer_;
    core::Timer nextFlagTimer_;
    std::vector<core::ObserverToken> observers_;
};
