#pragma once
// The upload queue of the child's saved recordings: one recording at a time goes to the content server
// (command 501, MW501UploadService), first in, first out.
//
//     MWUploadManager::sharedInstance()->addOneUploadActionToQueue(record);  // a tap on a paused row
//     MWUploadManager::sharedInstance()->setUploadDelegate(screen);          // the screen on display
//     ... "UploadProgressFromRequest" {"newProgress"} while the body goes out,
//     ... uploadManagerFinished(record) + "MWRecordUploadActionSuccess" {"record"}, or
//     ... uploadManagerFailed(record, error) + "MWRecordUploadActionFailed" {"record", "error"}.
//
// Screens never hold the upload request: they queue, pause or ask whether a recording is queued. The one
// rule that prevents the usual bug: a discarded action (paused, removed, or emptied by sign-out) cancels
// its request first, so no reply ever reaches an action that is no longer queued.
//
// Upload state (CDRecord::uploadState): the server's success answer marks the recording uploaded (5) and
// its audio part stored; a failure marks it failed (4). Nothing else here writes the state except the
// start-up pause (setAllUploadToPause: every recording in 1..4 becomes 2, on the serial work queue).
//
// Thread contract: main thread only (asserted in debug builds), except sharedInstance() and
// destorySharedInstance(), which may be called from any thread. Records handed in are objects of the main
// thread's context. Delegates are not retained.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/protocol/transport/MWBaseService.h"
#include "platform/core/Error.h"
#include "platform/store/ManagedObject.h"

class CDRecord;
class MW501UploadService;
class MWMCUploadAction;

inline constexpr const char* kMWRecordUploadActionSuccess = "MWRecordUploadActionSuccess";
inline constexpr const char* kMWRecordUploadActionFailed = "MWRecordUploadActionFailed";
inline constexpr const char* kUploadProgressFromRequest = "UploadProgressFromRequest";

// The errors of the upload paths, in "com.garrow.ZazizUvuzoErrorDomain".
struct MWUploadErrors {
    static constexpr int64_t kUnusableReply = -10000;
    static constexpr int64_t kAudioFileMissing = -10001;
    static constexpr int64_t kQQLoginExpired = -30001;
    static constexpr int64_t kNotSignedIn = -30002;
    static constexpr int64_t kCloudUploadFailed = -40001;
    static constexpr int64_t kCloudStoreFull = -40002;
    static core::Error error(int64_t code, std::string message = {});
};

// One upload's input, taken from the recording when the action is made; immutable.
struct MWMCUploadData {
    std::optional<std::string> uploadMusicPath; // audio_path
    std::optional<std::string> uploadMusicName; // audio_fileName
    std::optional<std::string> uploadPhotoPath; // pic_path
    std::optional<std::string> uploadPhoteName; // pic_fileName
    store::ObjectID uploadobjectID;
    std::string name;       // display_name
    int32_t timeLength = 0; // whole seconds
    int32_t createTime = 0; // seconds since 1970, fraction dropped
    int32_t uTime = 0;      // update_ts, seconds since 1970
    std::optional<std::string> author;
    bool share = false; // this upload joins a contest
    int32_t gameID = 0;

    // Nothing when the object id is invalid, the name is unset, the length is 0 or the creation time 0.
    static std::optional<MWMCUploadData>
    create(std::optional<std::string> musicPath, std::optional<std::string> musicName,
           std::optional<std::string> photoPath, std::optional<std::string> photoName,
           store::ObjectID objectID, std::optional<std::string> name, int32_t timeLength, int32_t createTime,
           int32_t updateTime, std::optional<std::string> author, bool share, int32_t gameID);
    // The data of a main-thread record (author = the signed-in user's baby name).
    static std::optional<MWMCUploadData> fromRecord(CDRecord& record);
};

class MWMCUploadActionDelegate {
public:
    virtual ~MWMCUploadActionDelegate() = default;
    virtual void uploadActionSuccess(const std::shared_ptr<MWMCUploadAction>& action) { (void)action; }
    virtual void uploadActionFailed(const std::shared_ptr<MWMCUploadAction>& action,
                                    const std::optional<core::Error>& error) {
        (void)action;
        (void)error;
    }
};

// One recording's upload: owns its MW501UploadService while it runs. Main thread only.
class MWMCUploadAction : public MWReceiveDataDelegate, public std::enable_shared_from_this<MWMCUploadAction> {
public:
    explicit MWMCUploadAction(MWMCUploadData data);
    ~MWMCUploadAction() override;

    // Refuses (-30002) without the login ticket or openid, (-10001) without the MP3; starts the request
    // unless one runs. Failures reach the delegate before start() returns.
    void start();
    // Detaches from the request and cancels it: nothing reaches this action afterwards.
    void cancel();
    // The request's result: a numeric "response"."id" is kept as the record's upload_GWService_ID and
    // reported as success; anything else is -10000.
    void receiveData(const MWServiceResponse& response) override;

    const MWMCUploadData& data() const { return data_; }
    uint32_t tag() const { return tag_; }
    void setTag(uint32_t tag) { tag_ = tag; }
    const std::shared_ptr<CDRecord>& record() const { return record_; }
    void setRecord(std::shared_ptr<CDRecord> record) { record_ = std::move(record); }
    std::weak_ptr<MWMCUploadActionDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<MWMCUploadActionDelegate> delegate) { delegate_ = std::move(delegate); }
    bool isRunning() const { return service_ != nullptr; }

private:
    void reportFailure(int64_t code);

    MWMCUploadData data_;
    uint32_t tag_ = 0;
    std::shared_ptr<CDRecord> record_;
    std::weak_ptr<MWMCUploadActionDelegate> delegate_;
    std::shared_ptr<MW501UploadService> service_;
};

// Optional callbacks of the one screen registered with the manager.
class MWUploadManagerProgressDelegate {
public:
    virtual ~MWUploadManagerProgressDelegate() = default;
    virtual void uploadManagerFinished(const std::shared_ptr<CDRecord>& record) { (void)record; }
    virtual void uploadManagerFailed(const std::shared_ptr<CDRecord>& record,
                                     const std::optional<core::Error>& error) {
        (void)record;
        (void)error;
    }
};

class MWUploadManager : public MWMCUploadActionDelegate,
                        public std::enable_shared_from_this<MWUploadManager> {
public:
    static std::shared_ptr<MWUploadManager> sharedInstance();
    // Releases the singleton; its queued actions are cancelled.
    static void destorySharedInstance();
    // Start-up pause: on the serial work queue, every recording in states 1..4 becomes 2 and is saved.
    static void setAllUploadToPause();
    // Installs the sign-out hook (MWAccountLogoutManager::pauseAllUploadingRequestInQueue empties the
    // queue through it). Called once at launch.
    static void installSignOutHandler();

    // Queues the recording unless it is queued already; starts the queue when it is idle.
    void addOneUploadActionToQueue(const std::shared_ptr<CDRecord>& record);
    // Cancels and removes the recording's queued action; the next one starts when it was the running one.
    void pauseUploadAction(const std::shared_ptr<CDRecord>& record);
    // The same, by the recording's object id (a recording being deleted).
    void pauseUploadActionWithID(const store::ObjectID& objectID);
    bool isOneRecordUploading(const std::shared_ptr<CDRecord>& record) const;
    bool isOneRecordActiviting(const std::shared_ptr<CDRecord>& record) const;
    // Sign-out: every action cancelled and removed; the queue goes idle.
    void pauseAll();

    const std::vector<std::shared_ptr<MWMCUploadAction>>& uploadActions() const { return uploadActions_; }
    bool isUploadQueueGo() const { return isUploadQueueGo_; }
    void setIsUploadQueueGo(bool go) { isUploadQueueGo_ = go; }
    uint32_t currentIndex() const { return currentIndex_; }
    std::weak_ptr<MWUploadManagerProgressDelegate> uploadDelegate() const { return uploadDelegate_; }
    void setUploadDelegate(std::weak_ptr<MWUploadManagerProgressDelegate> d) {
        uploadDelegate_ = std::move(d);
    }

    // A new action for the recording (this manager its delegate), or null when no data can be built.
    std::shared_ptr<MWMCUploadAction> createUploadAction(const std::shared_ptr<CDRecord>& record);

    void uploadActionSuccess(const std::shared_ptr<MWMCUploadAction>& action) override;
    void uploadActionFailed(const std::shared_ptr<MWMCUploadAction>& action,
                            const std::optional<core::Error>& error) override;

    // The process-wide ticket counter (the first action made gets 1).
    static uint32_t nextTicket();

private:
    void startQueue();
    void removeAction(const std::shared_ptr<MWMCUploadAction>& action);

    std::vector<std::shared_ptr<MWMCUploadAction>> uploadActions_;
    uint32_t currentIndex_ = 0;
    std::weak_ptr<MWUploadManagerProgressDelegate> uploadDelegate_;
    bool isUploadQueueGo_ = false;
};
