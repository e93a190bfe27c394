#pragma once
// MWRadioPlayingViewController: a full-screen playing screen for a story-list radio. It shows the current
// story's picture, the equaliser strip with the elapsed and total time, the screen's title and three
// buttons (sleep timer, play/pause, next); it keeps the player's list topped up from the radio's stories
// and follows the player and the sleep timer through their notifications.
//
//     auto screen = std::make_shared<MWRadioPlayingViewController>(radioID);
//     screen->setPlayer(player);                 // before the view loads: the screen sets its mode
//     nav->pushViewController(screen, true);     // the list is fetched when the screen appears
//
// The list: while the player holds 9 stories or fewer and no fetch runs, the screen asks for 50 of the
// radio's stories and hands them to the player as a new list, starting at a random story. A failed fetch
// is tried again after 1 s unless the error code is 3; a fetch is also tried 10 s after the player's last
// move to another story.
//
// Taps are guarded: each button does nothing for 0.5 s after it acted. Every delayed call is a member
// timer, cancelled by cancel() and by destruction.
//
// Thread contract: main thread only; every notification it observes is delivered there.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/kit/base/MWBaseViewController.h"
#include "app/player/alarm/MWNormalAlarmSettingViewController.h"
#include "app/protocol/transport/MWBaseAction.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class MWGetRadioStorysAction;
class MWNetImageView;
class MWRadioMelodyView;
class MWStoryPlayerAction;

class MWRadioPlayingViewController : public MWBaseViewController,
                                     public MWBaseActionDelegate,
                                     public MWNormalAlarmSettingViewControllerDelegate {
public:
    static constexpr double kButtonGuard = 0.5;
    static constexpr double kRetryDelay = 1.0;
    static constexpr double kRefillDelay = 10.0;
    static constexpr double kStopAfterAlarmDelay = 0.5;
    static constexpr int32_t kFetchCount = 50;
    // The player's list needs no refill while it holds more stories than this.
    static constexpr size_t kFullList = 9;
    // A fetch that failed with this code is not tried again.
    static constexpr int kNoRetryErrorCode = 3;

    // Hides the bottom bar when pushed.
    explicit MWRadioPlayingViewController(int32_t radioID);
    // Sets the live radio's radioPlayingOpener() (start-up): a story-list radio's stories move to the
    // shared story player, which goes on playing the story the radio played, and this screen, following
    // that player, is pushed over the live radio.
    static void registerOpener();
    ~MWRadioPlayingViewController() override;

    const std::shared_ptr<MWStoryPlayerAction>& player() const { return player_; }
    void setPlayer(std::shared_ptr<MWStoryPlayerAction> player) { player_ = std::move(player); }
    int32_t radioID() const { return radioID_; }
    void setRadioID(int32_t id) { radioID_ = id; }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // ---- Buttons (guarded) ----
    void onClickSleepButton(ui::Button& sender);
    void onClickPlayButton();
    void onClickNextButton();
    // The arrow over the screen's top left (the navigation bar is hidden): back to the screen below.
    void onClickBackButton();
    void onCloseNormalAlarmSettingViewController(MWNormalAlarmSettingViewController& controller) override;

    // ---- The story list ----
    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;
    void fetchData();

    // ---- Refreshes ----
    void updateWhenAppWillEnterForeground();
    void updateAll();
    void updatePicture();
    void updatePlayButton();
    void updateSleepButton();
    void updateTimeLabel();
    void showLoadingAnimation();
    void stopPlayer();
    // The state shown: the player's, or 2 (loading) while a fetch runs for an empty list.
    int32_t playerState() const;
    // Cancels every delayed call aimed at the screen.
    void cancel();
    void clearAlarmSettingVC();
    void resetPlayButtonFlag() { hasClickedPlayButtonFlag_ = false; }
    void resetNextButtonFlag() { hasClickedNextButtonFlag_ = false; }
    void resetAlarmButtonFlag() { hasClickedAlarmButtonFlag_ = false; }

    // The time label's text for a played time and a duration in seconds: "MM:SS / MM:SS" in whole seconds,
    // minutes not wrapped at 60; empty when either is negative (or not a number).
    static std::string timeText(double playedTime, double duration);

    // ---- Parts, for tests and the command mode ----
    const std::shared_ptr<ui::ImageView>& melodyView() const { return melodyView_; }
    const std::shared_ptr<MWNetImageView>& pictureImageView() const { return pictureImageView_; }
    const ui::ViewPtr& pictureShadowView() const { return pictureShadowView_; }
    const ui::ViewPtr& controlView() const { return controlView_; }
    const std::shared_ptr<ui::Button>& sleepButton() const { return sleepButton_; }
    const std::shared_ptr<ui::ImageView>& sleepImageView() const { return sleepImageView_; }
    const std::shared_ptr<ui::Label>& sleepTextLabel() const { return sleepTextLabel_; }
    const std::shared_ptr<ui::Button>& nextButton() const { return nextButton_; }
    const std::shared_ptr<ui::Button>& backButton() const { return backButton_; }
    const std::shared_ptr<ui::Button>& playButton() const { return playButton_; }
    const std::shared_ptr<ui::ImageView>& playImageView() const { return playImageView_; }
    const std::shared_ptr<MWGetRadioStorysAction>& action() const { return action_; }
    const std::shared_ptr<MWRadioMelodyView>& melody() const { return melody_; }
    const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<MWNormalAlarmSettingViewController>& alarmSettingVC() const {
        return alarmSettingVC_;
    }
    bool hasClickedPlayButtonFlag() const { return hasClickedPlayButtonFlag_; }
    bool hasClickedNextButtonFlag() const { return hasClickedNextButtonFlag_; }
    bool hasClickedAlarmButtonFlag() const { return hasClickedAlarmButtonFlag_; }

private:
    std::shared_ptr<MWRadioPlayingViewController> self();
    void initUI();
    void observeNotifications();
    void onPlayerStateChanged();
    void onPlayerPlaylistChanged();
    void onPlayerTimeChanged();
    void handleStartedAndValueChangedNotification();
    void handleFinishedNotification();
    void handleStopedNotification();
    // A guarded tap: false while `flag` is raised; otherwise raises it and lowers it after 0.5 s.
    void dropAction();

    std::shared_ptr<ui::ImageView> melodyView_;
    std::shared_ptr<MWNetImageView> pictureImageView_;
    ui::ViewPtr pictureShadowView_;
    ui::ViewPtr controlView_;
    std::shared_ptr<ui::Button> sleepButton_;
    std::shared_ptr<ui::ImageView> sleepImageView_;
    std::shared_ptr<ui::Label> sleepTextLabel_;
    std::shared_ptr<ui::Button> nextButton_;
    std::shared_ptr<ui::Button> backButton_;
    std::shared_ptr<ui::Button> playButton_;
    std::shared_ptr<ui::ImageView> playImageView_;
    std::shared_ptr<MWGetRadioStorysAction> action_;
    std::shared_ptr<MWRadioMelodyView> melody_;
    std::shared_ptr<ui::Label> timeLabel_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<MWNormalAlarmSettingViewController> alarmSettingVC_;
    bool hasClickedPlayButtonFlag_ = false;
    bool hasClickedNextButtonFlag_ = false;
    bool hasClickedAlarmButtonFlag_ = false;
    std::shared_ptr<MWStoryPlayerAction> player_;
    int32_t radioID_;

    core::Timer resetPlayButtonTimer_;
    core::Timer resetNextButtonTimer_;
    core::Timer resetAlarmButtonTimer_;
    core::Timer retryFetchTimer_;
    core::Timer refillTimer_;
    core::Timer stopAfterAlarmTimer_;
    std::vector<core::ObserverToken> observers_;
};
