#pragma once
// MWZiruDaziPlayingViewController: the playing screen of companion mode. While a story plays, the playing
// page (MWPlayingViewController) shows it instead of the normal playing screen: the companion's scene
// (MWZireViewController, full screen, under everything), a green control bar (previous, play/pause, next,
// the suit picker's switch button and the scene settings button), and a "普通模式" button at the top that
// asks the page for the normal screen.
//
//     auto screen = std::make_shared<MWZiruDaziPlayingViewController>();
//     screen->setPlayer(MWStoryPlayerAction::sharedPlayer());   // before the view is loaded
//     contentView->addSubview(screen->view());
//     ...
//     screen->cancel();                                         // lets the scene go, drops delayed calls
//
// Taps are guarded: a tap does nothing while its button's flag is raised; a delayed call lowers it (play,
// previous, next 0.5 s; settings and normal 1.0 s; switch 1.5 s). The normal button starts disabled and
// is enabled 1.0 s after the screen is built. The first showing of the screen in an installation covers
// it with a help picture until it is tapped.
//
// The scene settings button opens the scene update screen, which another part of the app provides: the
// start-up sets sceneUpdateScreenFactory() once; without it the button only does its bookkeeping.
//
// Thread contract: main thread only; every notification it observes is delivered there.
#include <functional>
#include <memory>
#include <vector>

#include "app/companion/CDMSuit.h"
#include "app/player/MWPlayingViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"

class MWZireViewController;
class MWZireSuitCellView;

class MWZiruDaziPlayingViewController : public MWBaseViewController, public MWPlayingControllerProtocol {
public:
    static constexpr double kControlHeight = 54;
    static constexpr double kSuitsBarHeight = 62;
    static constexpr double kSuitCellWidth = 62;
    static constexpr double kSuitsHeaderWidth = 18;
    static constexpr double kButtonGuard = 0.5;
    static constexpr double kSwitchGuard = 1.5;
    static constexpr double kSettingGuard = 1.0;
    static constexpr double kModeGuard = 1.0;
    static constexpr double kEnableNormalButtonDelay = 1.0;
    static constexpr const char* kNormalModeTitle = "普通模式";
    // The names the bar's picture buttons answer to (the words of the help picture).
    static constexpr const char* kPreviousLabel = "上一个";
    static constexpr const char* kPlayLabel = "播放";
    static constexpr const char* kNextLabel = "下一个";
    static constexpr const char* kSwitchLabel = "换场景";
    static constexpr const char* kSettingLabel = "设置";
    static constexpr const char* kHelpLabel = "帮助";

    using ScreenFactory = std::function<std::shared_ptr<ui::ViewController>()>;
    // The root of the settings navigation controller (the scene update screen); set once at start-up.
    static void setSceneUpdateScreenFactory(ScreenFactory factory);
    static const ScreenFactory& sceneUpdateScreenFactory();

    MWZiruDaziPlayingViewController();
    ~MWZiruDaziPlayingViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // ---- MWPlayingControllerProtocol ----
    std::shared_ptr<MWStoryPlayerAction> player() const override { return player_; }
    void setPlayer(std::shared_ptr<MWStoryPlayerAction> player) override { player_ = std::move(player); }
    // Lets the scene engine go and cancels every delayed call aimed at the screen.
    void cancel() override;
    void releaseZireViewController();

    // ---- The play button ----
    // By the player's state: 0/3 paused picture, 1 playing picture, 2 paused picture and the turning ring.
    void updatePlayButton();
    // The same for a given player state.
    void updatePlayButtonWithState(int32_t state);
    void showLoadingAnimation();
    void onAppWillEnterForeground();

    // ---- Buttons ----
    void onClickPlayButton();
    void onClickPreviousButton();
    void onClickNextButton();
    void onClickSwitchButton();
    void onClickSettingButton();
    void onClickNormalButton();
    void enableButton();
    void onTapHelpPage();

    // ---- The suit picker ----
    void openSuitsView();
    void closeSuitsView();
    void reloadSuitsData();
    void onTapBlankArea();
    bool isSuitsViewOpen() const;
    // The picker's selection of a row (as a tap on its cell does).
    void selectSuitAtIndex(size_t row);

    // ---- Parts, for the page and tests ----
    const std::shared_ptr<MWZireViewController>& zireViewController() const { return zireViewController_; }
    const std::vector<std::shared_ptr<CDMSuit>>& suitsArray() const { return suitsArray_; }
    // The help picture while it is shown (null otherwise).
    const std::shared_ptr<ui::ImageView>& helpImageView() const { return zireHelpImageView_; }
    const ui::ViewPtr& controlView() const { return controlView_; }
    const ui::ViewPtr& navigationView() const { return navigationView_; }
    const std::shared_ptr<ui::Button>& playButton() const { return playButton_; }
    const std::shared_ptr<ui::Button>& previousButton() const { return previousButton_; }
    const std::shared_ptr<ui::Button>& nextButton() const { return nextButton_; }
    const std::shared_ptr<ui::Button>& switchButton() const { return switchButton_; }
    const std::shared_ptr<ui::Button>& settingButton() const { return settingButton_; }
    const std::shared_ptr<ui::Button>& normalButton() const { return normalButton_; }
    const std::shared_ptr<ui::ImageView>& playImageView() const { return playImageView_; }
    const std::shared_ptr<ui::ImageView>& loadingImageView() const { return loadingImageView_; }
    const std::shared_ptr<ui::ImageView>& updateFlag() const { return updateFlag_; }
    // The picker (made on first use; null before).
    const ui::ViewPtr& suitsViewIfMade() const { return suitsView_; }
    const std::vector<std::shared_ptr<MWZireSuitCellView>>& suitCells() const { return suitCells_; }
    const std::shared_ptr<ui::NavigationController>& settingNavigationControllerIfMade() const {
        return settingNavigationController_;
    }

private:
    std::shared_ptr<MWZiruDaziPlayingViewController> self();
    void initUI();
    void initControlView();
    void initNavigationView();
    void observeNotifications();
    std::shared_ptr<ui::ImageView> zireHelpImageView();
    ui::ViewPtr suitsView();
    std::shared_ptr<ui::NavigationController> settingNavigationController();

    std::shared_ptr<MWStoryPlayerAction> player_;
    std::vector<std::shared_ptr<CDMSuit>> suitsArray_;
    std::shared_ptr<ui::ImageView> zireHelpImageView_;
    std::shared_ptr<MWZireViewController> zireViewController_;
    ui::ViewPtr controlView_;
    std::shared_ptr<ui::Button> previousButton_;
    std::shared_ptr<ui::Button> playButton_;
    std::shared_ptr<ui::Button> nextButton_;
    std::shared_ptr<ui::Button> switchButton_;
    std::shared_ptr<ui::Button> settingButton_;
    std::shared_ptr<ui::ImageView> playImageView_;
    std::shared_ptr<ui::ImageView> loadingImageView_;
    std::shared_ptr<ui::ImageView> updateFlag_;
    ui::ViewPtr navigationView_;
    std::shared_ptr<ui::Button> normalButton_;
    ui::ViewPtr suitsView_;
    std::shared_ptr<ui::ScrollView> suitsTableView_;
    std::vector<std::shared_ptr<MWZireSuitCellView>> suitCells_;
    std::shared_ptr<ui::NavigationController> settingNavigationController_;

    bool hasClickedPlayButtonFlag_ = false;
    bool hasClickedNextButtonFlag_ = false;
    bool hasClickedPreviousButtonFlag_ = false;
    bool hasClickedModeButtonFlag_ = false;
    bool hasClickedSettingButtonFlag_ = false;
    bool hasClickedSwitchButtonFlag_ = false;
    core::Timer resetPlayButtonFlag_;
    core::Timer resetNextButtonFlag_;
    core::Timer resetPreviousButtonFlag_;
    core::Timer resetModeButtonFlag_;
    core::Timer resetSettingButtonFlag_;
    core::Timer resetSwitchButtonFlag_;
    core::Timer enableButtonTimer_;
    std::vector<core::ObserverToken> observers_;
};
