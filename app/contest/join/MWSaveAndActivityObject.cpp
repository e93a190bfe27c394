/*
 * Keeps a list of recording ids whose contest entry is still open and settles them through an
 * upload, a server change or a short join. shareOneRecord puts the id on the list and picks the
 * way; the outcome comes back as an upload notification or a delegate call, which shows the user
 * the result, takes the id off the list and posts a redraw. Upload notifications about recordings
 * not on the list are ignored. Success paths then call destroyWhenIdle, which can release the
 * singleton, so these handlers hold a reference to themselves while they run.
 */
#include "app/contest/join/MWSaveAndActivityObject.h"

#include <algorithm>

#include "app/account/GWSignUpManager.h"
#include "app/contest/join/MWActivityAction.h"
#include "app/foundation/CDRecord.h"
#include "app/kit/common/MWDownLoadAlertView.h"
#include "app/recording/MWStoryRecorder.h"
#include "app/recording/upload/MWUploadManager.h"
#include "platform/core/Log.h"
#include "platform/core/SharedSlot.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace {

constexpr const char* kSaveAndActivityTag = "contest-join";

// Gives null when the notification carries no recording; the handlers return early on null.
std::shared_ptr<CDRecord> saveAndActivityRecordOf(const core::Notification& n) {
    auto record = n.userObjectAs<std::shared_ptr<CDRecord>>();
    return record ? *record : nullptr;
}

void saveAndActivitySave() {
    if (auto status = CDRecord::saveCurrentContext(); !status) {
        LOG_WARN(kSaveAndActivityTag, "cannot save the recording: " << status.error().message);
    }
}

} // namespace

// The destructor may run code that asks for the instance: the slot lets it go outside its lock.
core::SharedSlot<MWSaveAndActivityObject>& MWSaveAndActivityObject::slot() {
    // The slot is allocated once and not deleted, so it stays usable during program exit.
    // observe() runs after make_shared because weak_from_this() is still empty inside the
    // constructor.
    static auto* slot = new core::SharedSlot<MWSaveAndActivityObject>({.make = [] {
        auto instance = std::make_shared<MWSaveAndActivityObject>();
        instance->observe();
        return instance;
    }});
    return *slot;
}

std::shared_ptr<MWSaveAndActivityObject> MWSaveAndActivityObject::shareInstance() {
    STORYAPP_DCHECK_MAIN_THREAD();
    return slot().get();
}

void MWSaveAndActivityObject::destoryInstance() {
    STORYAPP_DCHECK_MAIN_THREAD();
    slot().reset();
}

bool MWSaveAndActivityObject::hasInstance() {
    return slot().hasInstance();
}

MWSaveAndActivityObject::MWSaveAndActivityObject() = default;

MWSaveAndActivityObject::~MWSaveAndActivityObject() {
    // Observers go first so that no notification starts new work. Each delegate is cleared before
    // cancel(), so a cancelled action cannot report into an object that is being destroyed.
    observers_.clear();
    for (auto& modify : earlierModifies_) {
        modify->setDelegate({});
        modify->cancel();
    }
    if (modifyAction_) {
        modifyAction_->setDelegate({});
        modifyAction_->cancel();
    }
    dropJoinRequest();
}

void MWSaveAndActivityObject::observe() {
    // The callbacks capture a weak pointer: with a strong one the registered callbacks would keep
    // the instance alive, and the destructor that removes them would not run.
    std::weak_ptr<MWSaveAndActivityObject> weak = weak_from_this();
    auto& center = core::NotificationCenter::defaultCenter();
    observers_.push_back(
        center.addObserver(kMWRecordDecodeFinishNotification, [weak](const core::Notification& n) {
            if (auto self = weak.lock()) self->recordDecodeFinish(saveAndActivityRecordOf(n));
        }));
    observers_.push_back(
        center.addObserver(kMWRecordUploadActionSuccess, [weak](const core::Notification& n) {
            if (auto self = weak.lock()) self->recordActivitySuccess(saveAndActivityRecordOf(n));
        }));
    observers_.push_back(center.addObserver(kMWRecordUploadActionFailed, [weak](const core::Notification& n) {
        auto self = weak.lock();
        if (!self) return;
        // The code stays 0 when the notice has no error object or its code is not an integer; 0
        // matches neither special code, so the general failure text is shown.
        int64_t code = 0;
        const core::Json& error =
            n.userInfo.is_object() ? n.userInfo.value("error", core::Json()) : core::Json();
        if (error.is_object() && error.contains("code") && error["code"].is_number_integer())
            code = error["code"].get<int64_t>();
        self->recordActivityFailed(saveAndActivityRecordOf(n), code);
    }));
}

bool MWSaveAndActivityObject::isWaiting(const store::ObjectID& objectID) const {
    return std::find(waitingList_.begin(), waitingList_.end(), objectID) != waitingList_.end();
}

void MWSaveAndActivityObject::addOneNeedUploadRecordID(const store::ObjectID& objectID) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // An id is listed at most once, so sharing the same recording twice still gives a single wait.
    if (!objectID.valid() || isWaiting(objectID)) return;
    waitingList_.push_back(objectID);
}

void MWSaveAndActivityObject::removeWaiting(const store::ObjectID& objectID) {
    waitingList_.erase(std::remove(waitingList_.begin(), waitingList_.end(), objectID), waitingList_.end());
}

void MWSaveAndActivityObject::shareOneRecord(const std::shared_ptr<CDRecord>& record) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!record) return;
    auto keep = shared_from_this();
    // Listed before anything starts, because the notification handlers ignore recordings that are
    // not waiting. An upload that is already running is picked up this way too.
    addOneNeedUploadRecordID(record->objectID());
    // A queued or running upload reports its own outcome through the notifications.
    if (MWUploadManager::sharedInstance()->isOneRecordUploading(record)) return;
    switch (record->cloudSyncType()) {
    case 2:
        recordLocalJoinActivity(record);
        return;
    case 1: {
        // The earlier action may belong to another recording, so it is not cancelled; holding it
        // here keeps it alive until its outcome arrives and dropModifyAction takes it out.
        if (modifyAction_) earlierModifies_.push_back(modifyAction_);
        auto modify = std::make_shared<MWMCModifyAction>(MWMCModifyData::fromRecord(*record, true));
        modify->setRecord(record);
        modify->setDelegate(weak_from_this());
        // Stored before start(), so an outcome reported during start() already finds the action in
        // its place for dropModifyAction.
        modifyAction_ = modify;
        modify->start();
        return;
    }
    default:
        startJoinRequest(record);
        return;
    }
}

void MWSaveAndActivityObject::recordLocalJoinActivity(const std::shared_ptr<CDRecord>& record) {
    if (!record) return;
    record->setIsActivity(true);
    auto manager = MWUploadManager::sharedInstance();
    // The result of a queued upload arrives later through recordActivitySuccess or
    // recordActivityFailed, so an accepted recording needs nothing more here.
    manager->addOneUploadActionToQueue(record);
    // The queue refuses a recording it cannot describe (no name, no length): no upload notice would ever
    // come, so its wait ends here with the failure told.
    if (!manager->isOneRecordUploading(record) && isWaiting(record->objectID())) {
        auto keep = shared_from_this();
        showToast(kFailedText);
        removeWaiting(record->objectID());
        postCellUpdate(record);
    }
}

void MWSaveAndActivityObject::startJoinRequest(const std::shared_ptr<CDRecord>& record) {
    dropJoinRequest();
    auto join =
        std::make_shared<MWActivityAction>(record->upload_GWService_ID().value_or(""), record->gameID());
    join->setRecord(record);
    join->setActionDelegate(weak_from_this());
    joinRequest_ = join;
    join->start();
}

void MWSaveAndActivityObject::dropJoinRequest() {
    if (!joinRequest_) return;
    // Taken out of the member before cancel(), so code that cancel() runs sees no current join;
    // the local pointer keeps the action alive until the end.
    auto join = std::move(joinRequest_);
    joinRequest_.reset();
    join->setActionDelegate({});
    join->cancel();
}

void MWSaveAndActivityObject::dropModifyAction(const std::shared_ptr<MWMCModifyAction>& action) {
    if (modifyAction_ == action) modifyAction_.reset();
    earlierModifies_.erase(std::remove(earlierModifies_.begin(), earlierModifies_.end(), action),
                           earlierModifies_.end());
}

// ---- Notifications ----

void MWSaveAndActivityObject::recordDecodeFinish(const std::shared_ptr<CDRecord>& record) {
    // A recording put on the list before its decoding finished goes to the upload queue from here;
    // one that is not waiting is left alone.
    if (!record || !isWaiting(record->objectID())) return;
    recordLocalJoinActivity(record);
}

void MWSaveAndActivityObject::recordActivitySuccess(const std::shared_ptr<CDRecord>& record) {
    if (!record || !isWaiting(record->objectID())) return;
    auto keep = shared_from_this();
    // A non-zero flag means the upload already made the entry. The thanks text needs a contest id
    // of at least 1; with gameID 0 the plain upload text is shown.
    if (record->audio_hasShared().value_or(0) != 0) {
        showToast(record->gameID() >= 1 ? kThanksText : kUploadedText);
        removeWaiting(record->objectID());
        postCellUpdate(record);
    } else {
        // Uploaded but not entered: the short join finishes the entry; the recording keeps waiting.
        startJoinRequest(record);
    }
    // While the recording still waits for the short join, the list is not empty and this does
    // nothing; after the other branch it releases the singleton if no other recording waits.
    destroyWhenIdle();
}

void MWSaveAndActivityObject::recordActivityFailed(const std::shared_ptr<CDRecord>& record, int64_t code) {
    if (!record || !isWaiting(record->objectID())) return;
    auto keep = shared_from_this();
    if (code == kLoginExpired) {
        showReloginAlert();
    } else if (code == kContestNotOpen) {
        showToast(kClosedText);
        // Only this outcome is stored on the recording; an expired login and the general failure
        // leave its upload state untouched here.
        record->setUploadState(int64_t{CDRecord::kUploadContestClosed});
        saveAndActivitySave();
    } else {
        showToast(kFailedText);
    }
    removeWaiting(record->objectID());
    postCellUpdate(record);
}

// ---- The modify action ----

void MWSaveAndActivityObject::modifySuccess(const std::shared_ptr<MWMCModifyAction>& action) {
    if (!action) return;
    auto keep = shared_from_this();
    showToast(kThanksText);
    const store::ObjectID id = action->data().objectID;
    // Fetched again by id, since the recording may have been deleted while the request ran. A null
    // result skips the store, but the wait still ends.
    auto record = CDRecord::getCurrentThreadRecordWithID(id);
    if (record) {
        if (record->cloudSyncType() != 2) record->setAudio_hasShared(int64_t{1});
        // The server copy is an entry of that contest now: the row reads "已参赛" and the join is over.
        if (action->data().gameID >= 1) record->setStoredGameID(int64_t{action->data().gameID});
        saveAndActivitySave();
    }
    removeWaiting(id);
    postCellUpdate(record);
    dropModifyAction(action);
    destroyWhenIdle();
}

void MWSaveAndActivityObject::modifyFailed(const std::shared_ptr<MWMCModifyAction>& action,
                                           const core::Error& error) {
    if (!action) return;
    auto keep = shared_from_this();
    if (error.code == kLoginExpired) {
        showReloginAlert();
    } else {
        showToast(kFailedText);
    }
    const store::ObjectID id = action->data().objectID;
    auto record = CDRecord::getCurrentThreadRecordWithID(id);
    removeWaiting(id);
    postCellUpdate(record);
    dropModifyAction(action);
}

// ---- The short join ----

void MWSaveAndActivityObject::onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData&) {
    auto join = std::dynamic_pointer_cast<MWActivityAction>(action);
    if (!join) return;
    auto keep = shared_from_this();
    showToast(kThanksText);
    auto record = join->record();
    if (record) {
        if (record->cloudSyncType() != 2) record->setAudio_hasShared(int64_t{1});
        if (join->gameID() >= 1) record->setStoredGameID(int64_t{join->gameID()});
        saveAndActivitySave();
        removeWaiting(record->objectID());
    }
    postCellUpdate(record);
    // A report from a join that is no longer the current one must not cancel a newer request.
    if (join == joinRequest_) dropJoinRequest();
    destroyWhenIdle();
}

void MWSaveAndActivityObject::onAction(const std::shared_ptr<MWBaseAction>& action,
                                       const core::Error& error) {
    auto join = std::dynamic_pointer_cast<MWActivityAction>(action);
    if (!join) return;
    auto keep = shared_from_this();
    auto record = join->record();
    // Nothing is shown for a recording whose wait has already ended.
    if (record && isWaiting(record->objectID())) {
        if (error.code == kContestNotOpen) {
            showToast(kClosedText);
        } else if (error.code == kLoginExpired) {
            showReloginAlert();
        } else {
            showToast(kFailedText);
        }
        removeWaiting(record->objectID());
        postCellUpdate(record);
    }
    if (join == joinRequest_) dropJoinRequest();
}

// ---- Re-login ----

void MWSaveAndActivityObject::showReloginAlert() {
    // The alert gets no delegate, as its answer comes through the click handler below. Button 1 is
    // the re-login button, the one that leads to the sign-in.
    auto alert = std::make_shared<ui::AlertView>(kReloginTitle, "", std::weak_ptr<ui::AlertViewDelegate>{},
                                                 "取消", std::vector<std::string>{"重新登录"});
    alert->setTag(kReloginTag);
    // The coordinator may be gone when the user answers: the answer goes to the instance of that moment.
    alert->setClickHandler([](ui::AlertView& a, int index) {
        MWSaveAndActivityObject::shareInstance()->alertViewClickedButtonAtIndex(a, index);
    });
    alert->show();
}

void MWSaveAndActivityObject::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    auto keep = shared_from_this();
    // Runs for either answer, since the failure that raised the alert did not release the
    // singleton; keep lets the sign-in below finish after the release.
    destroyWhenIdle();
    if (buttonIndex != 1 || alert.tag() != kReloginTag) return;
    auto window = ui::Application::shared().keyWindow();
    GWSignUpManager::signInWithQQ(window ? window->rootViewController() : nullptr);
}

// ---- Helpers ----

void MWSaveAndActivityObject::postCellUpdate(const std::shared_ptr<CDRecord>& record) {
    core::NotificationCenter::defaultCenter().post(kCellUpdateNotification, record);
}

void MWSaveAndActivityObject::showToast(const std::string& text) {
    auto toast = MWDownLoadAlertView::sharedAlertView();
    toast->showDownLoadCompleteAlertWithString(text);
    MWDownLoadAlertView::showAlert();
}

void MWSaveAndActivityObject::destroyWhenIdle() {
    // Compares with the slot's instance so that an object that is no longer the singleton cannot
    // release its successor. The call may drop the last reference to this object, so callers must
    // hold their own if they go on using it.
    if (waitingList_.empty() && slot().peek().get() == this) destoryInstance();
}
