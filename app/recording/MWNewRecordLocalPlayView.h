#pragma once
// MWNewRecordLocalPlayView: the page that plays the user's own recordings. The player registry
// (MWPlayerManager) makes one and reuses it; each opening sets a play list and an index.
//
//     auto page = MWPlayerManager::sharedInstance()->newRecordPlayer();
//     page->setPlayList(records); page->setRecordIndex(i);
//     navigationController->pushViewController(page, true);
//
// It plays the recording at the index (its MP3, else its uploaded address), shows its name as the title,
// hides the button and time bars 3.0 s after a recording starts (a tap on the photo toggles them), and
// offers "上传", "参赛" and "分享" at the bottom. The join button is hidden while no contest is open; a
// recording the server holds has both buttons disabled, the upload button reading "已上传" and the join
// button "已参赛" once it entered a contest, else "参赛".
//
// - "上传" needs a network and a sign-in (signed out, the sign-in starts over the page), queues the
//   recording and shows the upload panel (MWUploadAlertView). The panel follows that recording's own
//   upload only: its progress while that upload runs, and its end on the upload's success notice for that
//   recording ("上传成功", then the user's baby-show page); a failure notice for it takes the panel away.
// - "参赛" checks the network, the 10 s minimum, the sign-in and the photo wall ("参加活动需要您设置照片墙"),
//   then hands the recording to the contest subsystem's hook (setJoinHandler), which opens the open-contest
//   popup. A contest chosen there while signed in comes back through joinChosenContest: the recording is
//   queued with the contest id and the upload panel shows. When the page comes back from a contest's
//   detail page opened there ("needShowDetail"), the popup opens again.
// - "分享" uploads to the share endpoint first when the recording has no share addresses yet, then opens
//   the target panel (MWRecordShareFlow).
// A recording whose MP3 is still being made is not handed on (the buttons wait for the conversion's end).
// A recording streamed from its uploaded address and saved by the player ("SaveRecordCacheFileSuccessful…")
// keeps the saved file as its audio.
//
// Thread contract: main thread only.
#include <functional>
#include <memory>
#include <string>

#include "app/recording/screens/MWRecordPlayPageController.h"
#include "app/recording/upload/MWUploadAlertView.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Timer.h"
#include "platform/store/ObjectID.h"
#include "platform/ui/Button.h"

class MWRecordShareFlow;

class MWNewRecordLocalPlayView : public MWRecordPlayPageController, public MWUploadAlertDelegate {
public:
    static constexpr double kHideBarsSeconds = 3.0;
    // Whether a contest is open now (the contest cache's list); unset: none.
    using OpenContestTest = std::function<bool()>;
    static void setOpenContestTest(OpenContestTest test);
    // Entering a contest belongs to the contest subsystem: "参赛" hands the recording to this hook (set
    // at start-up) once the page's own checks passed (a complete MP3, a network, at least 10 s; a shorter
    // one gets the "无法参加比赛" alert whose "上传" uploads instead). The hook opens the contest list and
    // enters the recording. Unset: the button does nothing more.
    using JoinHandler = std::function<void(const std::shared_ptr<CDRecord>&, MWNewRecordLocalPlayView&)>;
    static void setJoinHandler(JoinHandler handler);

    MWNewRecordLocalPlayView();
    ~MWNewRecordLocalPlayView() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // The recording at recordIndex, or null outside the list.
    std::shared_ptr<CDRecord> currentRecord() const;
    void playRecord() override;
    // Also cancels the scheduled hiding of the bars.
    void cancel() override;
    void hideFunBar(bool hide);
    void recordImageViewPress() override;
    void addPhotosPress() override;
    void setActivityState();
    void uploadRecord();
    void joinOneActivity();
    // A contest chosen in the open-contest popup, signed in: `chosen` (the recording the popup was opened
    // for) and the recording shown take the contest id, and the one shown is queued (the upload carries the
    // id) with the upload panel over the page; one the server holds already goes to the join coordinator
    // instead (MWRecordingHooks::uploadedRecordJoiner).
    void joinChosenContest(const std::shared_ptr<CDRecord>& chosen, int32_t gameID);
    void shareOne();
    // The upload panel over the page for the recording's upload (a new one unless one is up).
    void showUploadAlert(const std::shared_ptr<CDRecord>& record);
    const std::shared_ptr<MWUploadAlertView>& uploadAlert() const { return uploadAlert_; }
    // "UploadProgressFromRequest": moves the panel while the panel's recording is the one uploading.
    void uploadProgressChange(float progress);
    // The panel's cancel pauses the recording's upload; its end shows "上传成功" and opens the user's
    // baby-show page (MWRecordingHooks).
    void uploadAlertCancelClick() override;
    void uploadAlertFinish() override;
    // The player saved the streamed recording to its file: the recording now has it.
    void saveRecordCacheFilePath();
    // The upload queue's notices for a recording.
    void recordActivitySuccess(const std::shared_ptr<CDRecord>& record);
    void recordActivityFailed(const std::shared_ptr<CDRecord>& record);

    bool barsHidden() const;
    const std::shared_ptr<ui::Button>& uploadButton() const { return uploadButton_; }
    const std::shared_ptr<ui::Button>& joinButton() const { return joinButton_; }
    const std::shared_ptr<ui::Button>& shareButton() const { return shareButton_; }
    // The share of this page (made with the page's view).
    const std::shared_ptr<MWRecordShareFlow>& shareFlow() const { return shareFlow_; }

private:
    void initBottomView();
    void observeForLife();
    void observeWhileShown();
    // A recording may leave the phone only once its MP3 is complete.
    std::shared_ptr<CDRecord> completeRecord() const;
    bool isCurrent(const std::shared_ptr<CDRecord>& record) const;
    void startSignIn();
    // The contest subsystem's popup for the recording (after the page's own checks).
    void openContestPopup(const std::shared_ptr<CDRecord>& record);

    std::shared_ptr<ui::Button> uploadButton_;
    std::shared_ptr<ui::Button> joinButton_;
    std::shared_ptr<ui::Button> shareButton_;
    std::shared_ptr<MWRecordShareFlow> shareFlow_;
    std::shared_ptr<MWUploadAlertView> uploadAlert_;
    // The recording the panel shows the upload of (invalid while none).
    store::ObjectID uploadAlertRecordID_;
    core::Timer hideTimer_;
    // For the page's life.
    core::ObserverToken cellUpdateToken_;
    core::ObserverToken cacheSavedToken_;
    core::ObserverToken uploadSuccessToken_;
    core::ObserverToken uploadFailedToken_;
    // While shown.
    core::ObserverToken progressToken_;
};
