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
// recording the server holds has its upload and join buttons disabled ("已上传", and "已参赛" when it
// entered a contest).
//
// - "上传" needs a network and a sign-in (signed out, the sign-in starts over the page), queues the
//   recording and shows the upload panel (MWUploadAlertView).
// - "参赛" checks the network and the 10 s minimum, then hands the recording to the contest subsystem's
//   hook (setJoinHandler).
// - "分享" uploads to the share endpoint first when the recording has no share addresses yet, then opens
//   the target panel (MWRecordShareFlow).
// A recording whose MP3 is still being made is not handed on (the buttons wait for the conversion's end).
//
// Thread contract: main thread only.
#include <functional>
#include <memory>
#include <string>

#include "app/recording/screens/MWRecordPlayPageController.h"
#include "app/recording/upload/MWUploadAlertView.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Timer.h"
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
    void viewWillDisappear(bool animated) override;

    // The recording at recordIndex, or null outside the list.
    std::shared_ptr<CDRecord> currentRecord() const;
    void playRecord() override;
    void hideFunBar(bool hide);
    void recordImageViewPress() override;
    void addPhotosPress() override;
    void setActivityState();
    void uploadRecord();
    void joinOneActivity();
    void shareOne();
    // The upload panel over the page (a new one unless one is up), following the upload's progress. The
    // join hook shows it too when it queues the recording.
    void showUploadAlert();
    const std::shared_ptr<MWUploadAlertView>& uploadAlert() const { return uploadAlert_; }
    // The panel's cancel pauses the recording's upload; its end shows "上传成功" and opens the user's
    // baby-show page (MWRecordingHooks).
    void uploadAlertCancelClick() override;
    void uploadAlertFinish() override;

    bool barsHidden() const;
    const std::shared_ptr<ui::Button>& uploadButton() const { return uploadButton_; }
    const std::shared_ptr<ui::Button>& joinButton() const { return joinButton_; }
    const std::shared_ptr<ui::Button>& shareButton() const { return shareButton_; }
    // The share of this page (made with the page's view).
    const std::shared_ptr<MWRecordShareFlow>& shareFlow() const { return shareFlow_; }

private:
    void initBottomView();
    // A recording may leave the phone only once its MP3 is complete.
    std::shared_ptr<CDRecord> completeRecord() const;

    std::shared_ptr<ui::Button> uploadButton_;
    std::shared_ptr<ui::Button> joinButton_;
    std::shared_ptr<ui::Button> shareButton_;
    std::shared_ptr<MWRecordShareFlow> shareFlow_;
    std::shared_ptr<MWUploadAlertView> uploadAlert_;
    core::Timer hideTimer_;
    core::ObserverToken cellUpdateToken_;
};
