#include "app/recording/screens/MWRecordController.h"

#include <cmath>

#include "app/foundation/MWUserDefaults.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWPlayerManager.h"
#include "app/recording/MWStoryRecorder.h"
#include "app/recording/screens/MWNewRecordComfirmPlayView.h"
#include "app/recording/screens/MWNewRecordNavView.h"
#include "app/recording/screens/MWRecordBackRoundView.h"
#include "app/recording/screens/MWRecordProgressView.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/Dates.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/NavigationController.h"

namespace {

constexpr const char* kStartPicture = "newRecordStart";
constexpr const char* kCompletePicture = "newRecordComplete";

// The button's word is drawn in its picture only: the accessible text names it for tools that tap by text.
void showStart(ui::Button& button) {
    button.setImageNamed(kStartPicture);
    button.setAccessibilityLabel(MWRecordController::kStartLabel);
}

void showComplete(ui::Button& button) {
    button.setImageNamed(kCompletePicture);
    button.setAccessibilityLabel(MWRecordController::kCompleteLabel);
}

std::shared_ptr<MWRecordController> self(MWRecordController& c) {
    return std::static_pointer_cast<MWRecordController>(c.shared_from_this());
}

} // namespace

MWRecordController::MWRecordController() {
    setHidesBottomBarWhenPushed(true);
    setHideNavigationBarWhenPush(true);
}

MWRecordController::~MWRecordController() = default;

int MWRecordController::seconds() {
    return int(std::floor(MWStoryRecorder::sharedInstance()->currentTime()));
}

void MWRecordController::viewDidLoad() {
    MWBaseViewController::viewDidLoad();
    auto me = self(*this);
    view()->setBackgroundColor(ui::Color{0.380, 0.639, 0.937, 1});
    backRoundView_ = MWRecordBackRoundView::create(ui::Rect(0, 64, 320, 320));
    view()->addSubview(backRoundView_);

    progressView_ = MWRecordProgressView::create(ui::Rect(0, 374, 320, 40));
    progressView_->setTotalTime(int(kTotalRecordTime));
    progressView_->setCurrentTime(0);
    progressView_->setPlayProgress(0);
    progressView_->setCacheProgress(1);
    progressView_->setNotAllowDrag(true);
    progressView_->setFunctionDelegate(me);
    view()->addSubview(progressView_);

    auto bottom = std::make_shared<ui::View>(ui::Rect(0, 414, 320, 66));
    bottom->setBackgroundColor(ui::Color::whiteColor());
    bottom->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin);
    view()->addSubview(bottom);
    recordBtn_ = std::make_shared<ui::Button>(ui::Rect(128, 1, 64, 64));
    showStart(*recordBtn_);
    recordBtn_->setTag(1);
    recordBtn_->addTarget(me, &MWRecordController::recordBtnClicked, ui::ControlEventTouchUpInside);
    bottom->addSubview(recordBtn_);

    navView_ = MWNewRecordNavView::create(ui::Rect(0, 0, 320, 64));
    navView_->setText("录音");
    navView_->setDelegate(me);
    navView_->hideNavShawdowView();
    view()->addSubview(navView_);

    std::weak_ptr<MWRecordController> weak = me;
    auto& center = core::NotificationCenter::defaultCenter();
    reRecordToken_ = center.addObserver(kReRecordNotification, [weak](const core::Notification&) {
        if (auto s = weak.lock()) s->reRecordNotification();
    });
    interruptionToken_ =
        center.addObserver(kRecordBeginInterruptionNotification, [weak](const core::Notification& n) {
            auto s = weak.lock();
            if (!s) return;
            const auto& t =
                n.userInfo.is_object() ? n.userInfo.value("currentTime", core::Json()) : core::Json();
            s->recordBeginInterruption(t.is_number() ? t.get<double>() : 0.0);
        });
    writeFailedToken_ =
        center.addObserver(kRecordWriteFailedNotification, [weak](const core::Notification& n) {
            auto s = weak.lock();
            if (!s) return;
            const auto& t =
                n.userInfo.is_object() ? n.userInfo.value("currentTime", core::Json()) : core::Json();
            s->recordWriteFailed(t.is_number() ? t.get<double>() : 0.0);
        });
    currentTimeBeforeInterrupting_ = -1;
}

void MWRecordController::viewWillAppear(bool animated) {
    MWBaseViewController::viewWillAppear(animated);
    MWPlayerManager::sharedInstance()->pauseBtPlayer();
    MWPlayerHelper::pause();
    core::NotificationCenter::defaultCenter().post(kMWNewRadioStopNotification);
    progressView_->setCurrentTime(0);
    progressView_->setPlayProgress(0);
    totalRecordTime_ = kTotalRecordTime;
    MWUserDefaults::setBool(false, "needShowDetail");
}

void MWRecordController::viewWillDisappear(bool animated) {
    MWBaseViewController::viewWillDisappear(animated);
    recording_ = false;
    destroyTimer();
    MWStoryRecorder::sharedInstance()->endRecord();
    backRoundView_->reset();
}

void MWRecordController::viewDidDisappear(bool animated) {
    MWBaseViewController::viewDidDisappear(animated);
    destroyTimer();
    MWStoryRecorder::sharedInstance()->endRecord();
}

void MWRecordController::recordBtnClicked() {
    if (recording_) {
        recordFinished();
        enterRecordEditController();
        MWStatHelper::reportEvent(kFinishEvent);
        return;
    }
    showComplete(*recordBtn_);
    recordStart();
}

void MWRecordController::recordStart() {
    recordBtn_->setEnabled(false);
    giveUpRecordBefore();
    recording_ = true;
    auto recorder = MWStoryRecorder::sharedInstance();
    recorder->initRecorder(recorder->newRecordFileName());
    if (recorder->isContinueRecord()) return; // the microphone was refused: only back leads on
    recorder->beginRecord();
    createTimer();
}

void MWRecordController::recordFinished() {
    recording_ = false;
    MWStoryRecorder::sharedInstance()->pauseRecord();
    destroyTimer();
}

void MWRecordController::recordPause() {
    MWStoryRecorder::sharedInstance()->pauseRecord();
}

void MWRecordController::giveUpRecordBefore() {
    destroyTimer();
    auto recorder = MWStoryRecorder::sharedInstance();
    recorder->giveUpToRecord();
    recorder->endRecord();
}

void MWRecordController::createTimer() {
    destroyTimer();
    std::weak_ptr<MWRecordController> weak = self(*this);
    timer_.start(kTick, true, [weak] {
        if (auto s = weak.lock()) s->updateRecord();
    });
}

void MWRecordController::destroyTimer() {
    timer_.invalidate();
}

void MWRecordController::updateRecord() {
    backRoundView_->updateContent();
    const int s = seconds();
    if (s >= 1 && !recordBtn_->isEnabled()) recordBtn_->setEnabled(true);
    if (s >= totalRecordTime_) {
        recordFinished();
        enterRecordEditController();
        return;
    }
    progressView_->setPlayProgress(float(s / kTotalRecordTime));
    progressView_->setCurrentTime(s);
}

void MWRecordController::enterRecordEditController() {
    int duration = seconds();
    if (currentTimeBeforeInterrupting_ != -1) {
        duration = currentTimeBeforeInterrupting_;
        currentTimeBeforeInterrupting_ = -1;
    }
    auto confirm = std::make_shared<MWNewRecordComfirmPlayView>();
    confirm->setRecordDuration(duration);
    confirm->setGameID(gameID_);
    if (auto nav = navigationController()) nav->pushViewController(confirm, true);
}

void MWRecordController::navViewBackPress() {
    backButtonPress();
}

void MWRecordController::giveUpAndClose() {
    MWStoryRecorder::sharedInstance()->giveUpToRecord();
    auto nav = navigationController();
    if (nav && nav->viewControllers().size() > 1) nav->popViewController(true);
}

void MWRecordController::backButtonPress() {
    recordPause();
    destroyTimer();
    if (seconds() > 0) {
        showSaveAlert("是否保存正在录制的故事");
    } else {
        giveUpAndClose();
    }
}

void MWRecordController::showSaveAlert(const std::string& message) {
    if (auto old = alert_.lock()) old->dismissWithClickedButtonIndex(-1, false);
    auto alert = std::make_shared<ui::AlertView>("提示", message, self(*this), "取消",
                                                 std::vector<std::string>{"确认"});
    alert->setTag(kSaveAlertTag);
    alert->show();
    alert_ = alert;
}

void MWRecordController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    if (alert.tag() == kDiskFullAlertTag) {
        // What was recorded before the disk filled is kept: it goes on to be saved, like a finished one.
        if (buttonIndex < 0) return;
        if (currentTimeBeforeInterrupting_ >= 1) {
            enterRecordEditController();
        } else {
            currentTimeBeforeInterrupting_ = -1;
            giveUpAndClose();
        }
        return;
    }
    if (alert.tag() != kSaveAlertTag) return;
    if (buttonIndex == 1) {
        recordFinished();
        enterRecordEditController();
    } else if (buttonIndex == 0) {
        currentTimeBeforeInterrupting_ = -1;
        giveUpAndClose();
    }
}

void MWRecordController::recordBeginInterruption(double currentTime) {
    if (presentedViewController()) dismissViewController(false);
    if (!recording_) {
        auto nav = navigationController();
        if (nav && nav->viewControllers().size() > 1 && nav->topViewController().get() == this) {
            nav->popViewController(true);
        }
        return;
    }
    recordFinished();
    currentTimeBeforeInterrupting_ = int(std::floor(currentTime));
    if (currentTimeBeforeInterrupting_ > 1) {
        showSaveAlert("当前录音未保存，你确认要重新录制吗？");
    } else {
        giveUpAndClose();
        currentTimeBeforeInterrupting_ = -1;
    }
}

void MWRecordController::recordWriteFailed(double currentTime) {
    if (!recording_) return;
    recordFinished();
    currentTimeBeforeInterrupting_ = int(std::floor(currentTime));
    if (auto old = alert_.lock()) old->dismissWithClickedButtonIndex(-1, false);
    auto alert = std::make_shared<ui::AlertView>(kDiskFullTitle, kDiskFullMessage, self(*this), "知道了");
    alert->setTag(kDiskFullAlertTag);
    alert->show();
    alert_ = alert;
}

void MWRecordController::reRecordNotification() {
    showStart(*recordBtn_);
    MWStoryRecorder::sharedInstance()->giveUpToRecord();
}
