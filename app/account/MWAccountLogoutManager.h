#pragma once
// MWAccountLogoutManager: keeps the recordings' server state in step with the sign-in state.
//
// - initialize() (once, at launch) observes "MWAccountLogoutNotification" (logout: one operation on the
//   serial work queue that deletes the recordings that exist only on the server, then clears the server
//   state of every remaining record) and "MWAccountLoginNotification" (login: clears the local share
//   addresses of every record).
// - The shell's logout handler calls deleAllCloudOnlyRecord(), then setAllUploadStatusToDefault() with a
//   completion that calls pauseAllUploadingRequestInQueue().
//
// Class operations only. Thread contract: the class operations are called on the main thread, except
// cleanServerStateWithRecords() and cleanAllRecordServerState(), which work on the calling thread's store
// context (the serial work queue's, normally). Queued work runs on the work queue; completions on main.
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/NotificationCenter.h"

class CDRecord;

class MWAccountLogoutManager {
public:
    MWAccountLogoutManager() = delete;

    // Installs the two observers; later calls do nothing.
    static void initialize();

    static void logout(const core::Notification& notification);
    static void login(const core::Notification& notification);

    // Queues the deletion of every record that exists only on the server: a server audio address or a
    // share mark, and not cached locally.
    static void deleAllCloudOnlyRecord();
    // Fetches every record on the calling thread and clears their server state (nothing when the fetch
    // fails).
    static void cleanAllRecordServerState();
    // Clears, on the calling thread, the server fields of each record, then saves the store once.
    static void cleanServerStateWithRecords(const std::vector<std::shared_ptr<CDRecord>>& records);
    // Queues an operation that sets every record's upload state to 0 and saves; the completion then runs
    // on the main thread.
    static void setAllUploadStatusToDefault(std::function<void()> completion);
    // Empties the upload manager's waiting uploads and stops its queue, through the handler that the
    // upload manager installs (nothing without one).
    static void pauseAllUploadingRequestInQueue();
    static void setPauseUploadsHandler(std::function<void()> handler);

    // The work of deleAllCloudOnlyRecord() on the calling thread (for operations already on the queue).
    static void deleteCloudOnlyRecordsNow();
};
