/*
 * Shows and plays one recording out of a play list, and leads from it to upload, contest entry and
 * sharing. Each action works on the recording at the current index; upload and contest entry first
 * pass a chain of checks that stops at the first one not met. Uploads run in a shared queue and
 * report back through notifications, matched by object id both to the recording shown and to the
 * one the progress panel was opened for, since the user may have moved on meanwhile. The contest
 * test and the join handler are shared by all pages and supplied from outside.
 */
#include "app/recording/MWNewRecordLocalPlayView.h"

#include <cmath>

#include "app/account/GWSignUpManager.h"
#include "app/account/MWAccountCommonMethod.h"
#include "app/account/photowall/MWPhotoWallHelper.h"
#include "app/foundation/CDRecord.h"
#include "app/foundation/MWUserDefaults.h"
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
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/Numbers.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Font.h"
#include "platform/ui/ScrollView.h"

namespace {

// Raised before a contest's detail page covers this one; viewWillAppear reads it and lowers it
// again.
constexpr const char* kNeedShowDetailKey = "needShowDetail";
constexpr const char* kPhotoWallNeededTitle = "参加活动需要您设置照片墙";

// The recording an upload notice names ("record").
std::shared_ptr<CDRecord> noticeRecord(const core::Notification& n) {
    // A notice that yields no recording gives null, and recordActivitySuccess and
    // recordActivityFailed both return at once on null.
    auto record = n.userObjectAs<std::shared_ptr<CDRecord>>();
    return record ? *record : nullptr;
}

// The function-local static is built on first use, so setOpenContestTest may run at any point of
// start-up. While it is empty, setActivityState treats every contest as closed and hides the join
// button.
MWNewRecordLocalPlayView::OpenContestTest& openContestTest() {
    static MWNewRecordLocalPlayView::OpenContestTest test;
    return test;
}

// One handler serves all pages. While it is empty, openContestPopup does nothing.
MWNewRecordLocalPlayView::JoinHandler& localPlayJoinHandler() {
    static MWNewRecordLocalPlayView::JoinHandler handler;
    return handler;
}

} // namespace

// A page already on screen does not react to the new test until its next setActivityState.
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

// Null for an index outside the list, so for any index on an empty list; with three recordings 0
// to 2 are valid. Callers must check the result.
std::shared_ptr<CDRecord> MWNewRecordLocalPlayView::currentRecord() const {
    if (recordIndex_ < 0 || size_t(recordIndex_) >= playList_.size()) return nullptr;
    return playList_[size_t(recordIndex_)];
}

// Needs the page to be held by a shared_ptr already, because shared_from_this cannot work without
// an owner. The title bar goes on the page's own view, while the two playing bars go inside
// rootScrollView_ and are the ones hideFunBar hides.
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
    observeForLife();
}

// These four observers stay while another page covers this one, so an upload that ends meanwhile
// still updates the buttons and the panel. Each callback holds a weak pointer: the notification
// center does not keep the page alive, and a notice after its end does nothing.
void MWNewRecordLocalPlayView::observeForLife() {
    std::weak_ptr<MWNewRecordLocalPlayView> weak =
        std::static_pointer_cast<MWNewRecordLocalPlayView>(shared_from_this());
    auto& center = core::NotificationCenter::defaultCenter();
    cellUpdateToken_ = center.addObserver(kCellUpdateNotification, [weak](const core::Notification& n) {
        auto s = weak.lock();
        if (s && s->isCurrent(n.objectAs<CDRecord>())) s->setActivityState();
    });
    // The stream player saves on its loading thread.
    cacheSavedToken_ =
        center.addObserver(kSaveRecordCacheFileSuccessfulNotification, [weak](const core::Notification&) {
            // The weak pointer is locked when the work runs, not when it is posted, since the page
            // may go away between the two.
            auto apply = [weak] {
                if (auto s = weak.lock()) s->saveRecordCacheFilePath();
            };
            // Already on the main loop the work runs at once; from another thread it is posted
            // there, because it touches the page's state.
            if (core::RunLoop::main()->isCurrent()) {
                apply();
            } else {
                core::RunLoop::main()->post(apply);
            }
        });
    uploadSuccessToken_ =
        center.addObserver(kMWRecordUploadActionSuccess, [weak](const core::Notification& n) {
            if (auto s = weak.lock()) s->recordActivitySuccess(noticeRecord(n));
        });
    uploadFailedToken_ = center.addObserver(kMWRecordUploadActionFailed, [weak](const core::Notification& n) {
        if (auto s = weak.lock()) s->recordActivityFailed(noticeRecord(n));
    });
}

// Progress matters only for a panel that can be seen, so viewWillAppear starts this observer and
// viewWillDisappear drops it.
void MWNewRecordLocalPlayView::observeWhileShown() {
    std::weak_ptr<MWNewRecordLocalPlayView> weak =
        std::static_pointer_cast<MWNewRecordLocalPlayView>(shared_from_this());
    progressToken_ = core::NotificationCenter::defaultCenter().addObserver(
        kUploadProgressFromRequest, [weak](const core::Notification& n) {
            const auto& info = n.userInfo;
            // The checks go from the outside in: the key can be looked up only in an object, and
            // get<float> throws on a value that is not a number.
            if (!info.is_object() || !info.contains("newProgress") || !info["newProgress"].is_number())
                return;
            // The number is copied out here so that the posted work does not depend on the notice,
            // which may be gone when it runs.
            const float progress = info["newProgress"].get<float>();
            auto apply = [weak, progress] {
                if (auto s = weak.lock()) s->uploadProgressChange(progress);
            };
            if (core::RunLoop::main()->isCurrent()) {
                apply();
            } else {
                core::RunLoop::main()->post(apply);
            }
        });
}

// Compares ids rather than pointers, so two objects for the same stored recording match. A null on
// either side gives false.
bool MWNewRecordLocalPlayView::isCurrent(const std::shared_ptr<CDRecord>& record) const {
    auto current = currentRecord();
    return record && current && record->objectID() == current->objectID();
}

void MWNewRecordLocalPlayView::initBottomView() {
    // Placed 50 points above the bottom edge; the flexible top margin keeps it at the bottom when
    // the page's height changes.
    auto bottom = std::make_shared<ui::View>(ui::Rect(0, view()->bounds().size.height - 50, 320, 50));
    bottom->setBackgroundColor(ui::Color::rgb(250, 250, 250));
    bottom->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin);
    auto me = std::static_pointer_cast<MWNewRecordLocalPlayView>(shared_from_this());
    // Buttons are 90 wide and start 105 apart, which leaves gaps of 15: 7.5, 112.5 and 217.5, the
    // last one ending at 307.5 of 320.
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

// The buttons are refreshed on every appearance because the contest test or the recording's server
// state may have changed while the page was covered.
void MWNewRecordLocalPlayView::viewWillAppear(bool animated) {
    MWRecordPlayPageController::viewWillAppear(animated);
    MWPlayerHelper::pause();
    observeWhileShown();
    setActivityState();
    showPhotos();
    // Back from a contest's detail page opened from the popup: the choice comes back.
    if (MWUserDefaults::boolForKey(kNeedShowDetailKey)) {
        // Lowered before the popup opens, so that one return opens it once. The flag is also used
        // up when the recording is not complete, and then no popup comes.
        MWUserDefaults::setBool(false, kNeedShowDetailKey);
        if (auto record = completeRecord()) openContestPopup(record);
    }
    // Bars the timer or a tap had hidden are visible again on each appearance.
    hideFunBar(false);
}

void MWNewRecordLocalPlayView::viewDidAppear(bool animated) {
    MWRecordPlayPageController::viewDidAppear(animated);
    // This page follows uploads through notifications, so it leaves the manager with an empty
    // delegate.
    MWUploadManager::sharedInstance()->setUploadDelegate({});
}

void MWNewRecordLocalPlayView::viewWillDisappear(bool animated) {
    MWRecordPlayPageController::viewWillDisappear(animated);
    pauseStory();
    progressToken_.reset();
    // Stops a pending hide while the page is away; the countdown starts again only with the next
    // playRecord.
    hideTimer_.invalidate();
}

void MWNewRecordLocalPlayView::viewDidDisappear(bool animated) {
    MWRecordPlayPageController::viewDidDisappear(animated);
    imageView_->removeAlert();
}

// Starts the current recording from zero. Times, cache and play progress are reset before
// playRecordWithData, so the previous recording's values are not left on the bars.
void MWNewRecordLocalPlayView::playRecord() {
    auto record = currentRecord();
    if (!record) return;
    auto manager = MWPlayerManager::sharedInstance();
    (void)manager->newRecordPlayer(); // this page becomes the active record player
    // The cast drops the fraction, so 12.7 seconds shows as 12; a missing duration counts as 0.
    progressView_->setTotalTime(int(record->audio_duration().value_or(0)));
    progressView_->setCurrentTime(0);
    progressView_->setCacheProgress(0);
    progressView_->setPlayProgress(0);
    navView_->setText(record->display_name().value_or(""));
    if (auto created = record->create_ts()) {
        // The id is the creation time in whole seconds written as digits: 1000.9 becomes "1000".
        // Without a creation time the id is left as it was.
        manager->setPlayingStoryId(std::to_string(int64_t(std::floor(*created))));
    }
    core::NotificationCenter::defaultCenter().post("notification_playingRecord", record);
    setActivityState();
    playRecordWithData(record);
    std::weak_ptr<MWNewRecordLocalPlayView> weak =
        std::static_pointer_cast<MWNewRecordLocalPlayView>(shared_from_this());
    // One shot, not repeating: it hides the bars once after a start.
    hideTimer_.start(kHideBarsSeconds, false, [weak] {
        if (auto s = weak.lock()) s->hideFunBar(true);
    });
}

void MWNewRecordLocalPlayView::cancel() {
    MWRecordPlayPageController::cancel();
    hideTimer_.invalidate();
}

void MWNewRecordLocalPlayView::addPhotosPress() {
    addPhotos();
}

// The pointers are null until viewDidLoad has made the bars, so an earlier call has no effect.
void MWNewRecordLocalPlayView::hideFunBar(bool hide) {
    if (functionView_) functionView_->setHidden(hide);
    if (progressView_) progressView_->setHidden(hide);
}

// hideFunBar sets both bars together, so the function bar can answer for the two.
bool MWNewRecordLocalPlayView::barsHidden() const {
    return functionView_ && functionView_->isHidden();
}

// Does not touch hideTimer_: bars brought back after it has fired stay, while bars brought back
// during the countdown still go when it ends.
void MWNewRecordLocalPlayView::recordImageViewPress() {
    hideFunBar(!barsHidden());
}

// The single place that derives the bottom buttons from the recording and the contest test; call
// it after either changes.
void MWNewRecordLocalPlayView::setActivityState() {
    // joinButton_ is made after uploadButton_, so once it exists both can be used below.
    if (!joinButton_) return;
    auto& test = openContestTest();
    joinButton_->setHidden(!(test && test()));
    auto record = currentRecord();
    if (record && record->serverExist()) {
        // The server holds it: neither a second upload nor an entry from here (the recordings page's row
        // menu keeps 参加比赛 inert for it as well); the join button's title tells whether it entered one.
        const bool entered = record->storedGameID().value_or(0) >= 1;
        uploadButton_->setEnabled(false);
        joinButton_->setEnabled(false);
        uploadButton_->setTitle("已上传", ui::ControlStateDisabled);
        joinButton_->setTitle(entered ? "已参赛" : "参赛", ui::ControlStateDisabled);
    } else {
        // The titles need no reset, since the ones set above belong to the disabled state. Having
        // no recording also ends here: the buttons are enabled, but completeRecord stops their
        // actions.
        uploadButton_->setEnabled(true);
        joinButton_->setEnabled(true);
    }
}

// The gate for upload and contest entry: null while the MP3 is being converted or when there is
// none. A recording never converted here still passes once saveRecordCacheFilePath has set
// localCached to 1.
std::shared_ptr<CDRecord> MWNewRecordLocalPlayView::completeRecord() const {
    auto record = currentRecord();
    if (!record || record->isConvertingMp3()) return nullptr;
    // Made by the converter, or saved from the stream of its uploaded copy.
    if (!record->hasConvertMp3().value_or(false) && record->localCached().value_or(0) != 1) return nullptr;
    return record;
}

void MWNewRecordLocalPlayView::startSignIn() {
    GWSignUpManager::signInWithQQ(shared_from_this());
}

// Each check ends the attempt: an incomplete recording silently, a missing network with an alert,
// a signed-out user with the sign-in. After signing in the user has to tap again.
void MWNewRecordLocalPlayView::uploadRecord() {
    auto record = completeRecord();
    if (!record) return;
    if (!MWUtilityClass::checkNetWorkAndShowAlert()) return;
    if (!MWAccountCommonMethod::isLogin()) {
        startSignIn();
        return;
    }
    MWUploadManager::sharedInstance()->addOneUploadActionToQueue(record);
    showUploadAlert(record);
}

// At most one panel is up. A repeated call for the same recording keeps it and the progress it
// shows; a call for another recording replaces it.
void MWNewRecordLocalPlayView::showUploadAlert(const std::shared_ptr<CDRecord>& record) {
    if (!record) return;
    if (uploadAlert_ && uploadAlert_->isShowing()) {
        if (record->objectID() == uploadAlertRecordID_) return;
        uploadAlert_->removeAlert();
    }
    // This id, not the page's current recording, decides which notices may move or close the
    // panel.
    uploadAlertRecordID_ = record->objectID();
    uploadAlert_ = MWUploadAlertView::create(view()->bounds());
    uploadAlert_->followHost();
    uploadAlert_->setDelegate(std::static_pointer_cast<MWNewRecordLocalPlayView>(shared_from_this()));
    view()->addSubview(uploadAlert_);
}

void MWNewRecordLocalPlayView::uploadProgressChange(float progress) {
    if (!uploadAlert_ || !uploadAlert_->isShowing()) return;
    // The notice names no recording: it is the panel's only while the queue runs that recording's upload.
    auto manager = MWUploadManager::sharedInstance();
    // The empty test must come before front(), which is undefined on an empty container. The front
    // action counts as the running one only if its tag equals currentIndex.
    const auto& actions = manager->uploadActions();
    if (!manager->isUploadQueueGo() || actions.empty() || actions.front()->tag() != manager->currentIndex() ||
        actions.front()->data().uploadobjectID != uploadAlertRecordID_) {
        return;
    }
    uploadAlert_->updateProgress(progress);
}

void MWNewRecordLocalPlayView::recordActivitySuccess(const std::shared_ptr<CDRecord>& record) {
    if (!record) return;
    // Buttons and panel are checked separately: after a move to the next recording, the panel may
    // still belong to the earlier one.
    if (isCurrent(record)) setActivityState();
    if (record->objectID() != uploadAlertRecordID_) return;
    // Cleared before the panel is told, so a cancel arriving from now on finds no id and pauses
    // nothing.
    uploadAlertRecordID_ = {};
    // The local copy keeps the panel alive through the call even if uploadAlert_ is replaced
    // meanwhile.
    if (auto panel = uploadAlert_) panel->finish();
}

// Goes the way of recordActivitySuccess, except that the panel is taken away instead of finished.
void MWNewRecordLocalPlayView::recordActivityFailed(const std::shared_ptr<CDRecord>& record) {
    if (!record) return;
    if (isCurrent(record)) setActivityState();
    if (record->objectID() != uploadAlertRecordID_) return;
    uploadAlertRecordID_ = {};
    if (auto panel = uploadAlert_) panel->removeAlert();
}

void MWNewRecordLocalPlayView::uploadAlertCancelClick() {
    // The id is copied and cleared before the pause, so a failure notice caused by the pause no
    // longer matches the panel. After the upload has ended the id is empty and nothing is paused.
    const store::ObjectID id = uploadAlertRecordID_;
    uploadAlertRecordID_ = {};
    if (id) MWUploadManager::sharedInstance()->pauseUploadActionWithID(id);
}

// Works on the recording the player holds, not on currentRecord, because the two can differ by the
// time the notice arrives.
void MWNewRecordLocalPlayView::saveRecordCacheFilePath() {
    const std::string path = playAction()->recordUrl();
    auto played = playAction()->recordData();
    if (path.empty() || !played) return;
    // The notice names no file: only a recording whose saved file is there takes it.
    const auto size = core::files::fileSize(path);
    if (!size || *size == 0) return;
    auto record = CDRecord::getCurrentThreadRecordWithID(played->objectID());
    if (!record) return;
    const auto slash = path.find_last_of('/');
    // Keeps just the part after the last slash: "/a/b.mp3" gives "b.mp3". If the name is refused,
    // nothing else is changed and the recording is not marked as cached.
    if (!record->setAudio_fileName(slash == std::string::npos ? path : path.substr(slash + 1))) return;
    record->setAudio_path(path);
    record->setUpload_audio_uploadState(1);
    // The value completeRecord accepts in place of a converted MP3, so upload and contest entry
    // open up for this recording.
    record->setLocalCached(1);
    if (auto status = CDRecord::saveCurrentContext(); !status) {
        LOG_WARN("recording",
                 "the saved stream of a recording could not be stored: " << status.error().message);
    }
}

void MWNewRecordLocalPlayView::uploadAlertFinish() {
    auto toast = ui::Toast::show("上传成功", 0.5);
    (void)toast;
    auto& maker = MWRecordingHooks::babyShowPageMaker();
    auto nav = navigationController();
    const auto user = MWAccountCommonMethod::tencentGarrowUser();
    // The toast has been shown by now; without a page maker, a navigation controller or a user id
    // the user simply stays here.
    if (!maker || !nav || !user) return;
    if (auto page = maker(core::Numbers::leadingInteger(*user))) nav->pushViewController(page, true);
}

// The checks run in a fixed order: complete MP3, network, length, sign-in, wall photos. Length
// comes before sign-in, so a user with too short a recording is told so without having to sign in
// first.
void MWNewRecordLocalPlayView::joinOneActivity() {
    auto record = completeRecord();
    if (!record) return;
    if (!MWUtilityClass::checkNetWorkAndShowAlert()) return;
    // 9 seconds is refused and 10 goes on; a missing duration counts as 0 and is refused.
    if (record->audio_duration().value_or(0) <= 9) {
        auto alert = std::make_shared<ui::AlertView>(
            "无法参加比赛", "参赛作品不能少于10秒，您可以将该作品上传“我的宝贝秀”",
            std::weak_ptr<ui::AlertViewDelegate>{}, "取消", std::vector<std::string>{"上传"});
        alert->setTag(36);
        std::weak_ptr<MWNewRecordLocalPlayView> weak =
            std::static_pointer_cast<MWNewRecordLocalPlayView>(shared_from_this());
        // Index 1 is 上传 and 0 is 取消. uploadRecord makes its own checks again, so a signed-out user
        // still gets the sign-in. The weak pointer covers a page closed while the alert is up.
        alert->setClickHandler([weak](ui::AlertView&, int index) {
            auto self = weak.lock();
            if (self && index == 1) self->uploadRecord();
        });
        alert->show();
        return;
    }
    if (!MWAccountCommonMethod::isLogin()) {
        startSignIn();
        return;
    }
    if (MWPhotoWallHelper::getAllPhotoData().empty()) {
        auto alert = std::make_shared<ui::AlertView>(kPhotoWallNeededTitle, "",
                                                     std::weak_ptr<ui::AlertViewDelegate>{}, "确定");
        alert->show();
        return;
    }
    openContestPopup(record);
}

// The recording at the current index is the one entered; chosen takes its place only when the
// index gives none. The contest id is set before the recording is handed to the joiner or the
// queue.
void MWNewRecordLocalPlayView::joinChosenContest(const std::shared_ptr<CDRecord>& chosen, int32_t gameID) {
    if (chosen) chosen->setGameID(gameID);
    auto record = currentRecord();
    if (!record) record = chosen;
    if (!record) return;
    record->setGameID(gameID);
    if (record->serverExist()) {
        // The server has it already: no second upload, the join coordinator enters it (the short join
        // request, or the change of the uploaded copy) and tells the user the outcome.
        if (auto& joiner = MWRecordingHooks::uploadedRecordJoiner()) joiner(record, gameID);
        return;
    }
    MWUploadManager::sharedInstance()->addOneUploadActionToQueue(record);
    showUploadAlert(record);
}

// The handler gets the page by reference, so one that works on after returning must hold its own
// pointer to the page.
void MWNewRecordLocalPlayView::openContestPopup(const std::shared_ptr<CDRecord>& record) {
    if (auto& handler = localPlayJoinHandler()) handler(record, *this);
}

void MWNewRecordLocalPlayView::shareOne() {
    // Passes the current recording without the completeRecord gate, null included.
    if (shareFlow_) (void)shareFlow_->shareRecord(currentRecord());
}
