#pragma once
// MWRecordController: the screen on which a child records a story. One round button starts a recording
// and, pressed again, finishes it and pushes the confirm screen (MWNewRecordComfirmPlayView); a strip
// shows the seconds recorded against the five-minute limit, and a field of stars lights up while the
// child speaks.
//
//     auto screen = std::make_shared<MWRecordController>();
//     screen->setGameID(57);                     // recording for a contest (0: none)
//     MWPlayerHelper::pause();
//     navigationController->pushViewController(screen, true);
//
// A recording ends in one of two ways: it goes on to the confirm screen (the button, the 300 s limit, the
// save alert after back or after an interruption), or it is given up with its files (back before the
// first second, "取消" in the alert, an interruption in the first second). A paused recording is never
// resumed. The tick runs every 0.3 s on the main run loop while recording. When the disk fills during a
// recording, the recording stops with what it holds and the alert "存储空间不足" / "知道了" says so; its
// button goes on to the confirm screen with the seconds kept (or closes the screen when under one second).
//
// Thread contract: main thread only.
#include <cstdint>
#include <memory>

#include "app/foundation/MWDiskFullAlerts.h"
#include "app/kit/base/MWBaseViewController.h"
#include "app/recording/screens/MWRecordFunctionDelegate.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Timer.h"
#include "platform/ui/Alert.h"

class MWNewRecordNavView;
class MWRecordBackRoundView;
class MWRecordProgressView;

inline constexpr const char* kReRecordNotification = "reRecordNotification";

class MWRecordController : public MWBaseViewController,
                           public MWNewRecordNavViewDelegate,
                           public MWRecordFunctionDelegate,
                           public ui::AlertViewDelegate {
public:
    static constexpr double kTick = 0.3;
    static constexpr double kTotalRecordTime = 300.0;
    static constexpr int kSaveAlertTag = 222221;
    // A specific disk-full alert: the downloads' general one does not cover it.
    static constexpr int kDiskFullAlertTag = MWDiskFullAlerts::kSpecificAlertTag;
    static constexpr const char* kDiskFullTitle = "存储空间不足";
    static constexpr const char* kDiskFullMessage = "录音已停止，清理存储空间后可以再录";
    static constexpr const char* kFinishEvent = "MWStat_4_3_RecordFinishButtonClicked";
    // The record button's accessible text, the word its picture shows: before a recording, and while one
    // runs.
    static constexpr const char* kStartLabel = "录音";
    static constexpr const char* kCompleteLabel = "完成";

    MWRecordController();
    ~MWRecordController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void recordBtnClicked();
    void recordStart();
    void recordFinished();
    void recordPause();
    void giveUpRecordBefore();
    void createTimer();
    void destroyTimer();
    void updateRecord();
    void enterRecordEditController();
    void navViewBackPress() override;
    void backButtonPress();
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;
    void recordBeginInterruption(double currentTime);
    // The disk filled: the recording stopped with `currentTime` seconds kept.
    void recordWriteFailed(double currentTime);
    void reRecordNotification();

    bool recording() const { return recording_; }
    int32_t gameID() const { return gameID_; }
    void setGameID(int32_t id) { gameID_ = id; }
    int currentTimeBeforeInterrupting() const { return currentTimeBeforeInterrupting_; }
    double totalRecordTime() const { return totalRecordTime_; }
    bool isTicking() const { return timer_.isValid(); }
    // Whole seconds recorded so far (the recorder's time, cut).
    static int seconds();

    const std::shared_ptr<ui::Button>& recordBtn() const { return recordBtn_; }
    const std::shared_ptr<MWRecordProgressView>& progressView() const { return progressView_; }
    const std::shared_ptr<MWRecordBackRoundView>& backRoundView() const { return backRoundView_; }
    const std::shared_ptr<MWNewRecordNavView>& navView() const { return navView_; }

private:
    void showSaveAlert(const std::string& message);
    void giveUpAndClose();

    bool recording_ = false;
    int currentTimeBeforeInterrupting_ = -1;
    double totalRecordTime_ = kTotalRecordTime;
    int32_t gameID_ = 0;
    std::shared_ptr<ui::Button> recordBtn_;
    std::shared_ptr<MWRecordProgressView> progressView_;
    std::shared_ptr<MWRecordBackRoundView> backRoundView_;
    std::shared_ptr<MWNewRecordNavView> navView_;
    core::Timer timer_;
    core::ObserverToken reRecordToken_;
    core::ObserverToken interruptionToken_;
    core::ObserverToken writeFailedToken_;
    std::weak_ptr<ui::AlertView> alert_;
};
