#include "app/recording/MWNewRecordLocalPlayView.h"

#include <cmath>

#include "app/account/GWSignUpManager.h"
#include "app/account/MWAccountCommonMethod.h"
#include "app/foundation/CDRecord.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWPlayerManager.h"
#include "app/recording/MWRecordingHooks.h"
#include "app/recording/MWStoryRecorder.h"
#include "app/recording/screens/MWNewRecordNavView.h"
#include "app/recording/screens/MWPlayerFuctionView.h"
#include "app/recording/screens/MWRecordImageView.h"
#include "app/recording/screens/MWRecordProgressView.h"
#include "app/recording/share/MWRecordShareFlow.h"
#include "app/recording/upload/MWUploadManager.h"
#include "platform/core/Numbers.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Font.h"
#include "platform/ui/ScrollView.h"

namespace {

MWNewRecordLocalPlayView::OpenContestTest& openContestTest() {
    static MWNewRecordLocalPlayView::OpenContestTest test;
    return test;
}

MWNewRecordLocalPlayView::JoinHandler& localPlayJoinHandler() {
    static MWNewRecordLocalPlayView::JoinHandler handler;
    return handler;
}

} // namespace

void MWNewRecordLocalPlayView::setOpenContestTest(OpenContestTest test) {
    openContestTest() = std::move(test);
}

void MWNewRecordLocalPlayView::setJoinHandler(JoinHandler handler) {
    localPlayJoinHandler() = std::move(handler);
}

MWNewRecordLocalPlayView::MWNewRecordLocalPlayView() {
    setPlayingViewType(1);
}

MWNewRecordLocalPlayView::~MWNewRecordLocalPlayView() = default;

std::shared_ptr<CDRecord> MWNewRecordLocalPlayView::currentRecord() const {
    if (recordIndex_ < 0 || size_t(recordIndex_) >= playList_.size()) return nullptr;
    return playList_[size_t(recordIndex_)];
}

void MWNewRecordLocalPlayView::viewDidLoad() {
    MWRecordPlayPageController::viewDidLoad();
    auto me = std::static_pointer_cast<MWNewRecordLocalPlayView>(shared_from_this());
    navView_ = MWNewRecordNavView::create(ui::Rect(0, 0, 320, 64));
    navView_->setDelegate(me);
    auto record = currentRecord();
    navView_->setText(record ? record->display_name().value_or("") : "");
    view()->addSubview(navView_);
    functionView_ = MWPlayerFuctionView::create(ui::Rect(0, 190, 320, 70));
    functionView_->setFunctionDelegate(me);
    rootScrollView_->addSubview(functionView_);
    progressView_ = MWRecordProgressView::create(ui::Rect(0, 270, 320, 40));
    progressView_->setFunctionDelegate(me);
    rootScrollView_->addSubview(progressView_);
    initBottomView();
    shareFlow_ = std::make_shared<MWRecordShareFlow>(me);
    std::weak_ptr<MWNewRecordLocalPlayView> weak = me;
    cellUpdateToken_ = core::NotificationCenter::defaultCenter().addObserver(
        kCellUpdateNotification, [weak](const core::Notification& n) {
            auto s = weak.lock();
            if (!s) return;
            auto changed = n.objectAs<CDRecord>();
            auto current = s->currentRecord();
            if (changed && current && changed->objectID() == current->objectID()) s->setActivityState();
        });
}

void MWNewRecordLocalPlayView::initBottomView() {
    auto bottom = std::make_shared<ui::View>(ui::Rect(0, view()->bounds().size.height - 50, 320, 50));
    bottom->setBackgroundColor(ui::Color::rgb(250, 250, 250));
    bottom->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin);
    auto me = std::static_pointer_cast<MWNewRecordLocalPlayView>(shared_from_this());
    auto button = [&](double x, const char* title, void (MWNewRecordLocalPlayView::*action)()) {
        auto b = std::make_shared<ui::Button>(ui::Rect(x, 7, 90, 36));
        b->setBackgroundImageNamed("myrecord_bottom_btn_bg");
        b->setBackgroundImageNamed("myrecord_bottom_btn_bg", ui::ControlStateDisabled);
        b->setTitle(title);
        b->setTitleColor(ui::Color::whiteColor());
        b->titleLabel()->setFont(ui::Font::boldSystem(16));
        b->addTarget(me, action, ui::ControlEventTouchUpInside);
        bottom->addSubview(b);
        return b;
    };
    uploadButton_ = button(7.5, "上传", &MWNewRecordLocalPlayView::uploadRecord);
    joinButton_ = button(112.5, "参赛", &MWNewRecordLocalPlayView::joinOneActivity);
    shareButton_ = button(217.5, "分享", &MWNewRecordLocalPlayView::shareOne);
    view()->addSubview(bottom);
}

void MWNewRecordLocalPlayView::viewWillAppear(bool animated) {
    MWRecordPlayPageController::viewWillAppear(animated);
    MWPlayerHelper::pause();
    setActivityState();
    showPhotos();
    hideFunBar(false);
}

void MWNewRecordLocalPlayView::viewWillDisappear(bool animated) {
    MWRecordPlayPageController::viewWillDisappear(animated);
    pauseStory();
    hideTimer_.invalidate();
}

void MWNewRecordLocalPlayView::playRecord() {
    auto record = currentRecord();
    if (!record) return;
    auto manager = MWPlayerManager::sharedInstance();
    (void)manager->newRecordPlayer(); // this page becomes the active record player
    progressView_->setTotalTime(int(record->audio_duration().value_or(0)));
    progressView_->setCurrentTime(0);
    progressView_->setCacheProgress(0);
    progressView_->setPlayProgress(0);
    navView_->setText(record->display_name().value_or(""));
    if (auto created = record->create_ts()) {
        manager->setPlayingStoryId(std::to_string(int64_t(std::floor(*created))));
    }
    core::NotificationCenter::defaultCenter().post("notification_playingRecord", record);
    setActivityState();
    playRecordWithData(record);
    std::weak_ptr<MWNewRecordLocalPlayView> weak =
        std::static_pointer_cast<MWNewRecordLocalPlayView>(shared_from_this());
    hideTimer_.start(kHideBarsSeconds, false, [weak] {
        if (auto s = weak.lock()) s->hideFunBar(true);
    });
}

void MWNewRecordLocalPlayView::addPhotosPress() {
    addPhotos();
}

void MWNewRecordLocalPlayView::hideFunBar(bool hide) {
    if (functionView_) functionView_->setHidden(hide);
    if (progressView_) progressView_->setHidden(hide);
}

bool MWNewRecordLocalPlayView::barsHidden() const {
    return functionView_ && functionView_->isHidden();
}

void MWNewRecordLocalPlayView::recordImageViewPress() {
    hideFunBar(!barsHidden());
}

void MWNewRecordLocalPlayView::setActivityState() {
    if (!joinButton_) return;
    auto& test = openContestTest();
    joinButton_->setHidden(!(test && test()));
    auto record = currentRecord();
    if (record && record->serverExist()) {
        uploadButton_->setEnabled(false);
        joinButton_->setEnabled(false);
        uploadButton_->setTitle("已上传", ui::ControlStateDisabled);
        joinButton_->setTitle(record->storedGameID().value_or(0) >= 1 ? "已参赛" : "参赛",
                              ui::ControlStateDisabled);
    } else {
        uploadButton_->setEnabled(true);
        joinButton_->setEnabled(true);
    }
}

std::shared_ptr<CDRecord> MWNewRecordLocalPlayView::completeRecord() const {
    auto record = currentRecord();
    if (!record || !record->hasConvertMp3().value_or(false) || record->isConvertingMp3()) return nullptr;
    return record;
}

void MWNewRecordLocalPlayView::uploadRecord() {
    auto record = completeRecord();
    if (!record) return;
    if (!MWUtilityClass::checkNetWorkAndShowAlert()) return;
    if (!MWAccountCommonMethod::isLogin()) {
        GWSignUpManager::signInWithQQ(shared_from_this());
        return;
    }
    MWUploadManager::sharedInstance()->addOneUploadActionToQueue(record);
    showUploadAlert();
}

void MWNewRecordLocalPlayView::showUploadAlert() {
    if (uploadAlert_ && uploadAlert_->isShowing()) return;
    uploadAlert_ = MWUploadAlertView::create(view()->bounds());
    uploadAlert_->setDelegate(std::static_pointer_cast<MWNewRecordLocalPlayView>(shared_from_this()));
    view()->addSubview(uploadAlert_);
}

void MWNewRecordLocalPlayView::uploadAlertCancelClick() {
    if (auto record = currentRecord()) MWUploadManager::sharedInstance()->pauseUploadAction(record);
}

void MWNewRecordLocalPlayView::uploadAlertFinish() {
    auto toast = ui::Toast::show("上传成功", 0.5);
    (void)toast;
    auto& maker = MWRecordingHooks::babyShowPageMaker();
    auto nav = navigationController();
    const auto user = MWAccountCommonMethod::tencentGarrowUser();
    if (!maker || !nav || !user) return;
    if (auto page = maker(core::Numbers::leadingInteger(*user))) nav->pushViewController(page, true);
}

void MWNewRecordLocalPlayView::joinOneActivity() {
    auto record = completeRecord();
    if (!record) return;
    if (!MWUtilityClass::checkNetWorkAndShowAlert()) return;
    if (record->audio_duration().value_or(0) <= 9) {
        auto alert = std::make_shared<ui::AlertView>(
            "无法参加比赛", "参赛作品不能少于10秒，您可以将该作品上传“我的宝贝秀”",
            std::weak_ptr<ui::AlertViewDelegate>{}, "取消", std::vector<std::string>{"上传"});
        alert->setTag(36);
        std::weak_ptr<MWNewRecordLocalPlayView> weak =
            std::static_pointer_cast<MWNewRecordLocalPlayView>(shared_from_this());
        alert->setClickHandler([weak](ui::AlertView&, int index) {
            auto self = weak.lock();
            if (self && index == 1) self->uploadRecord();
        });
        alert->show();
        return;
    }
    if (auto& handler = localPlayJoinHandler()) handler(record, *this);
}

void MWNewRecordLocalPlayView::shareOne() {
    if (shareFlow_) (void)shareFlow_->shareRecord(currentRecord());
}
