/*
 * Runs the recording uploads as a chain: a record is copied into plain data, wrapped in an action
 * that owns one network request, and appended to a list whose front entry is the one running. The
 * action turns the server's reply into a success or failure call on the manager, which updates and
 * saves the record, tells the screen's delegate and observers, drops the action and starts the
 * next. The manager recognises the running action by comparing its ticket with currentIndex_, so
 * tickets must be assigned before the queue starts. Records are looked up by object id before any
 * write, because one may be deleted while its upload is under way.
 */
#include "app/recording/upload/MWUploadManager.h"

#include <algorithm>

#include "app/account/MWAccountCommonMethod.h"
#include "app/account/MWAccountLogoutManager.h"
#include "app/foundation/CDRecord.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/recording/upload/MW501UploadService.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Numbers.h"
#include "platform/core/SharedSlot.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Alert.h"

namespace {

constexpr const char* kUploadQueueTag = "upload";
constexpr const char* kUploadErrorDomain = "com.garrow.ZazizUvuzoErrorDomain";
constexpr const char* kStoreFullTitle = "您的微云空间已满，删除一些\n内容再上传吧。";

// Its uploads are paused when it leaves the slot.
core::SharedSlot<MWUploadManager>& uploadManagerSlot() {
    // Allocated once and never deleted, so the slot stays usable until the process ends, whatever
    // order other statics are destroyed in.
    static auto* slot = new core::SharedSlot<MWUploadManager>(
        {.retire = [](const std::shared_ptr<MWUploadManager>& released) { released->pauseAll(); }});
    return *slot;
}

// An unset time becomes 0. MWMCUploadData::create refuses that as a creation time but accepts it
// as an update time.
int32_t uploadWholeSeconds(std::optional<core::TimePoint> t) {
    if (!t) return 0;
    return core::Numbers::clampFromDouble<int32_t>(*t);
}

void saveUploadRecords() {
    if (auto status = CDRecord::saveCurrentContext(); !status) {
        LOG_WARN(kUploadQueueTag, "cannot save the recordings: " << status.error().message);
    }
}

core::Json uploadErrorInfo(const core::Error& error) {
    return core::Json{{"domain", error.domain}, {"code", error.code}, {"message", error.message}};
}

} // namespace

core::Error MWUploadErrors::error(int64_t code, std::string message) {
    return core::Error{kUploadErrorDomain, code, std::move(message)};
}

// --- MWMCUploadData ------------------------------------------------------------------------------------

std::optional<MWMCUploadData>
MWMCUploadData::create(std::optional<std::string> musicPath, std::optional<std::string> musicName,
                       std::optional<std::string> photoPath, std::optional<std::string> photoName,
                       store::ObjectID objectID, std::optional<std::string> name, int32_t timeLength,
                       int32_t createTime, int32_t updateTime, std::optional<std::string> author, bool share,
                       int32_t gameID) {
    // An empty but set name passes; only an unset one is refused. The paths are not checked here:
    // a missing audio file is found later, in MWMCUploadAction::start, and becomes a reported
    // failure instead of no action.
    if (!objectID.valid() || !name || timeLength == 0 || createTime == 0) return std::nullopt;
    MWMCUploadData data;
    data.uploadMusicPath = std::move(musicPath);
    data.uploadMusicName = std::move(musicName);
    data.uploadPhotoPath = std::move(photoPath);
    data.uploadPhoteName = std::move(photoName);
    data.uploadobjectID = objectID;
    data.name = std::move(*name);
    data.timeLength = timeLength;
    data.createTime = createTime;
    data.uTime = updateTime;
    data.author = std::move(author);
    data.share = share;
    data.gameID = gameID;
    return data;
}

// The values are copied, so later edits to the record do not reach a queued upload. The cast drops
// the fraction of the duration: 0.9 becomes 0 and yields no data, while 61.7 becomes 61.
std::optional<MWMCUploadData> MWMCUploadData::fromRecord(CDRecord& record) {
    return create(record.audio_path(), record.audio_fileName(), record.pic_path(), record.pic_fileName(),
                  record.objectID(), record.display_name(),
                  static_cast<int32_t>(record.audio_duration().value_or(0)),
                  uploadWholeSeconds(record.create_ts()), uploadWholeSeconds(record.update_ts()),
                  MWAccountCommonMethod::userBabyName(), record.isActivity(), record.gameID());
}

// --- MWMCUploadAction ----------------------------------------------------------------------------------

MWMCUploadAction::MWMCUploadAction(MWMCUploadData data) : data_(std::move(data)) {}

MWMCUploadAction::~MWMCUploadAction() {
    if (service_) service_->cancel();
}

void MWMCUploadAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!MWAccountCommonMethod::tencentAccessToken() || !MWAccountCommonMethod::tencentOpenID()) {
        reportFailure(MWUploadErrors::kNotSignedIn);
        return;
    }
    if (!data_.uploadMusicPath || !core::files::exists(*data_.uploadMusicPath)) {
        reportFailure(MWUploadErrors::kAudioFileMissing);
        return;
    }
    // The manager may call start() again on a front action that is already running, for example
    // after a callback has itself moved the queue on. Returning here keeps the request in flight
    // instead of replacing it.
    if (service_) return;
    service_ = std::make_shared<MW501UploadService>();
    service_->setServiceDelegate(std::static_pointer_cast<MWReceiveDataDelegate>(shared_from_this()));
    service_->setData(data_);
    service_->sendServiceRequest();
}

void MWMCUploadAction::cancel() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!service_) return;
    // Moving the pointer out first makes isRunning() false before the service is touched, and
    // makes a second cancel() do nothing.
    auto service = std::move(service_);
    service->cancel();
}

void MWMCUploadAction::receiveData(const MWServiceResponse& response) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The delegate removes this action from its list during the call below, which could release
    // the last other reference while this method is still running.
    auto keep = shared_from_this();
    // The request is over, so it is let go before any callback. The manager's later cancel() on
    // this action then finds nothing to cancel.
    service_.reset();
    // "%d" of the number's integer value: a number that no 32-bit integer holds (or NaN) names no stored
    // recording, and is taken as no id at all.
    std::optional<int32_t> id;
    if (!response.kError && response.reply.is_object()) {
        auto it = response.reply.find("response");
        if (it != response.reply.end() && it->is_object()) {
            auto idIt = it->find("id");
            if (idIt != it->end()) id = core::Numbers::toInt32(*idIt);
        }
    }
    if (!id) {
        reportFailure(MWUploadErrors::kUnusableReply);
        return;
    }
    const int32_t value = *id;
    // The id is set before the delegate is told, so the manager's save on success comes after it.
    // A deleted record is skipped but success is still reported, since the manager has to move its
    // queue on.
    if (record_ && CDRecord::getCurrentThreadRecordWithID(data_.uploadobjectID)) {
        record_->setUpload_GWService_ID(std::to_string(value));
    }
    if (auto d = delegate_.lock()) d->uploadActionSuccess(keep);
}

void MWMCUploadAction::reportFailure(int64_t code) {
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->uploadActionFailed(keep, MWUploadErrors::error(code));
}

// --- MWUploadManager -----------------------------------------------------------------------------------

std::shared_ptr<MWUploadManager> MWUploadManager::sharedInstance() {
    return uploadManagerSlot().get();
}

void MWUploadManager::destorySharedInstance() {
    uploadManagerSlot().reset();
}

// Counting starts at 1, so no early ticket equals 0, the initial value of both an action's tag and
// currentIndex_.
uint32_t MWUploadManager::nextTicket() {
    static uint32_t ticket = 0;
    return ++ticket;
}

void MWUploadManager::setAllUploadToPause() {
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
        [] {
            // Fetched inside the block, so the list reflects the records when the queue reaches
            // this work, not when it was requested.
            auto records = CDRecord::getWantToUploadRecord();
            if (records.empty()) return;
            for (const auto& record : records)
                record->setUploadState(int64_t{CDRecord::kUploadPaused});
            saveUploadRecords();
        },
        {}));
}

void MWUploadManager::installSignOutHandler() {
    MWAccountLogoutManager::setPauseUploadsHandler([] {
        // With no manager there is no queue to empty, so a null result is simply passed over.
        if (auto manager = uploadManagerSlot().peek()) manager->pauseAll();
    });
}

std::shared_ptr<MWMCUploadAction>
MWUploadManager::createUploadAction(const std::shared_ptr<CDRecord>& record) {
    if (!record) return nullptr;
    auto data = MWMCUploadData::fromRecord(*record);
    if (!data) return nullptr;
    auto action = std::make_shared<MWMCUploadAction>(std::move(*data));
    action->setRecord(record);
    // The action holds its manager weakly, so the manager's list of actions and this link back do
    // not keep each other alive.
    action->setDelegate(std::static_pointer_cast<MWMCUploadActionDelegate>(shared_from_this()));
    return action;
}

void MWUploadManager::addOneUploadActionToQueue(const std::shared_ptr<CDRecord>& record) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Duplicates are judged by object id, so a second object for the same recording is refused
    // too.
    if (!record || isOneRecordUploading(record)) return;
    if (auto action = createUploadAction(record)) {
        action->setTag(nextTicket());
        uploadActions_.push_back(std::move(action));
    }
    // While an upload runs the new action just waits at the end. If no action could be made and
    // the list is empty, startQueue leaves the queue idle.
    if (!isUploadQueueGo_) startQueue();
}

void MWUploadManager::startQueue() {
    if (uploadActions_.empty()) {
        isUploadQueueGo_ = false;
        return;
    }
    isUploadQueueGo_ = true;
    // This copy keeps the action alive: start() can fail at once, and the failure path erases it
    // from the list before start() returns.
    auto first = uploadActions_.front();
    // Must be set before start(), because an immediate failure compares the action's tag with it;
    // a stale value would leave the failed action in the list.
    currentIndex_ = first->tag();
    first->start();
}

void MWUploadManager::pauseUploadAction(const std::shared_ptr<CDRecord>& record) {
    if (record) pauseUploadActionWithID(record->objectID());
}

void MWUploadManager::pauseUploadActionWithID(const store::ObjectID& objectID) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto it = std::find_if(uploadActions_.begin(), uploadActions_.end(),
                           [&](const auto& action) { return action->data().uploadobjectID == objectID; });
    if (it == uploadActions_.end()) return;
    auto action = *it;
    action->cancel();
    uploadActions_.erase(it);
    // Pausing a waiting action leaves the running one alone. With tags 3, 4 and 5 queued and 3
    // running, pausing 4 changes nothing else, while pausing 3 starts 4.
    if (action->tag() == currentIndex_) startQueue();
}

bool MWUploadManager::isOneRecordUploading(const std::shared_ptr<CDRecord>& record) const {
    if (!record) return false;
    const auto id = record->objectID();
    return std::any_of(uploadActions_.begin(), uploadActions_.end(),
                       [&](const auto& action) { return action->data().uploadobjectID == id; });
}

bool MWUploadManager::isOneRecordActiviting(const std::shared_ptr<CDRecord>& record) const {
    if (!record) return false;
    const auto id = record->objectID();
    return std::any_of(uploadActions_.begin(), uploadActions_.end(), [&](const auto& action) {
        // The contest flag is read from the live record, not from the copied data, so it turns
        // false as soon as a result clears it.
        return action->record() && action->record()->isActivity() && action->data().uploadobjectID == id;
    });
}

void MWUploadManager::pauseAll() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The list is emptied and the queue marked idle before the first cancel, so anything that
    // looks at the manager meanwhile sees no queued uploads.
    auto actions = std::move(uploadActions_);
    uploadActions_.clear();
    isUploadQueueGo_ = false;
    for (const auto& action : actions)
        action->cancel();
}

void MWUploadManager::removeAction(const std::shared_ptr<MWMCUploadAction>& action) {
    auto it = std::find(uploadActions_.begin(), uploadActions_.end(), action);
    // The action may already be gone, for instance when a callback paused the same recording, so a
    // miss is accepted.
    if (it != uploadActions_.end()) uploadActions_.erase(it);
}

void MWUploadManager::uploadActionSuccess(const std::shared_ptr<MWMCUploadAction>& action) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    if (action->tag() != currentIndex_) {
        startQueue();
        return;
    }
    // A recording deleted while its upload ran gets nothing written and no notification.
    auto record = action->record();
    if (record && CDRecord::getCurrentThreadRecordWithID(action->data().uploadobjectID)) {
        record->setVerifyType(int64_t{2});
        record->setAudio_hasShared(int64_t{1});
        record->setIsActivity(false);
        record->setStoredGameID(int64_t{record->gameID()});
        // The server's answer is what makes the recording uploaded.
        record->setUploadState(int64_t{CDRecord::kUploadDone});
        record->setUpload_audio_uploadState(int64_t{1});
        record->setUploadProgress(1.0f);
        saveUploadRecords();
        // Listeners run after the save but before the action is removed: isOneRecordUploading is
        // still true for this record here, and queueing it again from a callback is ignored.
        if (auto d = uploadDelegate_.lock()) d->uploadManagerFinished(record);
        core::NotificationCenter::defaultCenter().post(kMWRecordUploadActionSuccess, {}, nullptr, record);
        action->cancel();
    }
    // Reached for a deleted recording as well; otherwise its finished action would stay at the
    // front and block those behind it.
    removeAction(action);
    startQueue();
}

void MWUploadManager::uploadActionFailed(const std::shared_ptr<MWMCUploadAction>& action,
                                         const std::optional<core::Error>& error) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    if (error && error->code == MWUploadErrors::kCloudStoreFull) {
        auto alert = std::make_shared<ui::AlertView>(kStoreFullTitle, "",
                                                     std::weak_ptr<ui::AlertViewDelegate>{}, "知道了");
        alert->show();
    }
    if (action->tag() == currentIndex_) {
        action->cancel();
        auto record = action->record();
        if (record && CDRecord::getCurrentThreadRecordWithID(action->data().uploadobjectID)) {
            record->setIsActivity(false);
            // The row shows the failure until the next tap queues it again.
            record->setUploadState(int64_t{CDRecord::kUploadFailed});
            saveUploadRecords();
            if (auto d = uploadDelegate_.lock()) d->uploadManagerFailed(record, error);
            // The notification carries the error's details, so it is posted only when there is an
            // error; the delegate is told either way.
            if (error) {
                core::NotificationCenter::defaultCenter().post(
                    kMWRecordUploadActionFailed, {}, core::Json{{"error", uploadErrorInfo(*error)}}, record);
            }
        }
        removeAction(action);
    }
    // A failure does not stop the queue. If three recordings wait and the user is not signed in,
    // each start() fails at once and leads here to the next, in nested calls, until the list is
    // empty and the queue idle.
    startQueue();
}
