#pragma once
// MWSaveAndActivityObject: the join coordinator. It enters the user's recordings into contests and tells
// the user how each entry ended, whatever the recording's cloud state:
//
//     record->setGameID(contest->ID);                       // the contest must be chosen first
//     record->setCloudSyncType(MWRecordRows::cloudSyncType(*record));
//     MWSaveAndActivityObject::shareInstance()->shareOneRecord(record);
//
// By cloudSyncType: 2 (only on the phone) queues the upload with the contest id; 1 (changed since the
// upload) changes the server copy (MWMCModifyAction) with the contest id; anything else sends the short
// join (MWActivityAction). A recording whose upload is already queued or running only waits for that
// upload's outcome. A change or a short join that succeeded stores the contest as the recording's
// storedGameID (as the upload queue does for an upload), so the recording reads as entered ("已参赛").
//
// Every outcome of a waiting recording ends its wait with a toast ("感谢您参加我们的比赛", "上传成功",
// "比赛没有开始或者已经结束", "参加比赛失败，请稍后再试") or the re-login alert ("帐号失效", tag 881), and
// posts "cellUpdateNotification" (object: the recording, or nothing when it was deleted meanwhile) so that
// rows and pages redraw it. Nothing is retried. The singleton destroys itself when a success or an answer to
// the re-login alert leaves nothing waiting; after a failure it stays idle until the next success.
//
// Recordings are remembered by object id and fetched again when needed. Thread contract: main thread only
// (the recorder, the upload queue and the actions all report there).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/protocol/transport/MWBaseAction.h"
#include "app/recording/upload/MWMCModifyAction.h"
#include "platform/core/NotificationCenter.h"
#include "platform/store/ObjectID.h"
#include "platform/ui/Alert.h"

class CDRecord;
class MWActivityAction;
namespace core {
template <typename T> class SharedSlot;
} // namespace core

class MWSaveAndActivityObject : public MWMCModifyActionDelegate,
                                public MWBaseActionDelegate,
                                public ui::AlertViewDelegate,
                                public std::enable_shared_from_this<MWSaveAndActivityObject> {
public:
    static constexpr const char* kThanksText = "感谢您参加我们的比赛";
    static constexpr const char* kUploadedText = "上传成功";
    static constexpr const char* kClosedText = "比赛没有开始或者已经结束";
    static constexpr const char* kFailedText = "参加比赛失败，请稍后再试";
    static constexpr const char* kReloginTitle = "帐号失效";
    static constexpr int kReloginTag = 881;
    // Error codes the coordinator tells apart.
    static constexpr int64_t kLoginExpired = -30001;
    static constexpr int64_t kContestNotOpen = 42;

    // The singleton, created on first use (with its three observers).
    static std::shared_ptr<MWSaveAndActivityObject> shareInstance();
    // Releases the singleton: running requests are cancelled and nothing reaches it any more.
    static void destoryInstance();
    // Whether the singleton exists now (it comes and goes with the waiting recordings).
    static bool hasInstance();

    MWSaveAndActivityObject();
    ~MWSaveAndActivityObject() override;

    // Appends the id to the waiting list unless it is there.
    void addOneNeedUploadRecordID(const store::ObjectID& objectID);
    // Starts the join of one recording (its gameID set, its cloudSyncType computed by the caller).
    void shareOneRecord(const std::shared_ptr<CDRecord>& record);
    // isActivity set and the recording queued for upload with its contest id.
    void recordLocalJoinActivity(const std::shared_ptr<CDRecord>& record);

    const std::vector<store::ObjectID>& waitingList() const { return waitingList_; }
    bool isWaiting(const store::ObjectID& objectID) const;
    const std::shared_ptr<MWActivityAction>& joinRequest() const { return joinRequest_; }
    const std::shared_ptr<MWMCModifyAction>& modifyAction() const { return modifyAction_; }

    // Notification handlers (the recording under the user object).
    void recordDecodeFinish(const std::shared_ptr<CDRecord>& record);
    void recordActivitySuccess(const std::shared_ptr<CDRecord>& record);
    void recordActivityFailed(const std::shared_ptr<CDRecord>& record, int64_t code);

    void modifySuccess(const std::shared_ptr<MWMCModifyAction>& action) override;
    void modifyFailed(const std::shared_ptr<MWMCModifyAction>& action, const core::Error& error) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

private:
    static core::SharedSlot<MWSaveAndActivityObject>& slot();
    void observe();
    void startJoinRequest(const std::shared_ptr<CDRecord>& record);
    void dropJoinRequest();
    void dropModifyAction(const std::shared_ptr<MWMCModifyAction>& action);
    void removeWaiting(const store::ObjectID& objectID);
    // "cellUpdateNotification" with the recording (none when it is gone).
    static void postCellUpdate(const std::shared_ptr<CDRecord>& record);
    static void showToast(const std::string& text);
    void showReloginAlert();
    // Destroys the singleton when this is it and nothing waits.
    void destroyWhenIdle();

    std::vector<store::ObjectID> waitingList_;
    std::shared_ptr<MWMCModifyAction> modifyAction_;
    // Modify actions replaced by a newer one: they keep running and still report here.
    std::vector<std::shared_ptr<MWMCModifyAction>> earlierModifies_;
    std::shared_ptr<MWActivityAction> joinRequest_;
    std::vector<core::ObserverToken> observers_;
};
