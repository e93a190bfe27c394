/*
 * Brings the stored recordings in line with the account by queuing work when login and logout are
 * announced. Queued blocks look up their records themselves, so no record is carried over from the
 * calling thread, and they save after changing them. Pausing uploads bypasses the queue and calls
 * an installed handler directly.
 */
#include "app/account/MWAccountLogoutManager.h"

#include <mutex>

#include "app/account/MWAccountNotifications.h"
#include "app/foundation/CDRecord.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "platform/core/Log.h"
#include "platform/store/Predicate.h"

namespace {
constexpr const char* kLogoutTag = "account-logout";

// Returns a reference to one never-freed function object, so the setter assigns through it and the
// caller tests the same object. Until a handler is set it is empty.
std::function<void()>& pauseUploadsHandler() {
    static auto* handler = new std::function<void()>();
    return *handler;
}

// Work queued through here runs in the order of the calls, which lets a caller queue a deletion
// and then a status reset that sees its result.
void logoutQueue(MWSingleOperationQueue::Block work, MWSingleOperationQueue::Block completion = {}) {
    MWSingleOperationQueue::addOperation(
        MWSingleOperationQueue::operationWithBlock(std::move(work), std::move(completion)));
}

void saveRecords() {
    // A failed save is only logged, so callers carry on as if it had succeeded.
    if (auto status = CDRecord::saveCurrentContext(); !status) {
        LOG_WARN(kLogoutTag, "cannot save the recordings: " << status.error().message);
    }
}
} // namespace

void MWAccountLogoutManager::initialize() {
    static std::once_flag once;
    // A second registration would make every logout and login queue its work twice.
    std::call_once(once, [] {
        auto& centre = core::NotificationCenter::defaultCenter();
        // Installed for the whole run.
        static auto* tokens = new std::vector<core::ObserverToken>();
        tokens->push_back(centre.addObserver(kMWAccountLogoutNotification, &MWAccountLogoutManager::logout));
        tokens->push_back(centre.addObserver(kMWAccountLoginNotification, &MWAccountLogoutManager::login));
    });
}

void MWAccountLogoutManager::logout(const core::Notification&) {
    // The deletion goes first: the clearing empties the two fields by which server-only records are found.
    logoutQueue([] {
        deleteCloudOnlyRecordsNow();
        cleanAllRecordServerState();
    });
}

void MWAccountLogoutManager::login(const core::Notification&) {
    logoutQueue([] {
        auto records = CDRecord::findAllWithError();
        // After a failed fetch the share addresses stay as they were and nothing is saved.
        if (!records) return;
        for (const auto& record : *records) {
            record->setLocalShareAudioUrl(std::nullopt);
            record->setLocalShareWebUrl(std::nullopt);
        }
        saveRecords();
    });
}

void MWAccountLogoutManager::deleteCloudOnlyRecordsNow() {
    using store::Key;
    // A default-constructed value means "not set", so comparing a key with it tests whether the
    // field is present.
    const store::Value none;
    auto onServer = Key("audioUrl") != none || Key("audio_hasShared") != none;
    // A record without the flag counts as not cached, just like one holding 0. With audioUrl set,
    // a missing localCached leads to deletion while a value of 1 keeps the record; with neither
    // server field set the record stays whatever its flag.
    auto notCached = Key("localCached") == none || Key("localCached") == store::Value(int64_t{0});
    CDRecord::deleteAllMatchingPredicate(onServer && notCached);
    saveRecords();
}

void MWAccountLogoutManager::deleAllCloudOnlyRecord() {
    logoutQueue([] { deleteCloudOnlyRecordsNow(); });
}

void MWAccountLogoutManager::cleanAllRecordServerState() {
    auto records = CDRecord::findAllWithError();
    if (!records) {
        LOG_WARN(kLogoutTag, "cannot read the recordings: " << records.error().message);
        return;
    }
    cleanServerStateWithRecords(*records);
}

void MWAccountLogoutManager::cleanServerStateWithRecords(
    const std::vector<std::shared_ptr<CDRecord>>& records) {
    // The list includes audioUrl and audio_hasShared, so once it has been applied
    // deleteCloudOnlyRecordsNow() no longer matches these records. A new server field must be
    // added here, or its value survives the logout.
    static const char* const kKeys[] = {
        "upload_GWService_ID",    "server_update_ts",    "audioUrl",
        "storedGameID",           "audio_hasShared",     "localShareAudioUrl",
        "localShareWebUrl",       "upload_audio_fileID", "upload_audio_csum",
        "upload_audio_host_port", "upload_audio_offset", "upload_audio_uploadState",
        "upload_audio_url_date",  "upload_pic_fileID",   "upload_pic_csum",
        "upload_pic_host_port",   "upload_pic_offset",   "upload_pic_uploadState",
        "upload_pic_url_date",
    };
    for (const auto& record : records) {
        // Null entries are tolerated, and the rest of the batch is still cleared.
        if (!record) continue;
        for (const char* key : kKeys)
            record->setValue(key, store::Value());
    }
    saveRecords();
}

void MWAccountLogoutManager::setAllUploadStatusToDefault(std::function<void()> completion) {
    logoutQueue(
        [] {
            auto records = CDRecord::findAllWithError();
            // Leaves the work block with nothing changed. The completion takes no argument, so it
            // cannot tell this case from success.
            if (!records) return;
            for (const auto& record : *records)
                record->setUploadState(int64_t{0});
            saveRecords();
        },
        std::move(completion));
}

void MWAccountLogoutManager::pauseAllUploadingRequestInQueue() {
    // Calling an empty std::function would throw, hence the test. The handler runs at once on the
    // caller's thread.
    if (auto& handler = pauseUploadsHandler()) handler();
}

void MWAccountLogoutManager::setPauseUploadsHandler(std::function<void()> handler) {
    // Replaces the previous handler; passing an empty function uninstalls it.
    pauseUploadsHandler() = std::move(handler);
}
