#pragma once
// MWNewRecordChooseView: the screen pushed right after a recording was saved ("录音完成"). It confirms the
// save (MWNewRecordUploadView) and offers the next steps: share the recording, upload it to the user's
// baby show, or enter it into one of the contests open when the screen loaded (one MWUploadActivityCell
// each; tapping a row opens the contest's detail page). "完成" goes on to the local recordings page; there
// is no back button and no tab bar.
//
//     MWNewRecordChooseView::installAsAfterSaveScreen();   // once, at launch: the confirm screen's next
//
// Uploads go through the upload queue; the waiting alert ("上传中", a bar with a percentage, "取消")
// follows the progress of this recording's own upload only: the progress notice names no recording, so it
// is taken only while the queue is sending this recording. Success is this recording's own success notice
// (never 100 % of the bytes): the alert closes, "上传成功" shows and the user's own baby-show page opens.
// After that nothing more of that upload is reported here, so no refusal can follow the success. A
// failure closes the alert (another recording's failure too, without a toast). "取消" pauses this
// recording's upload unless its progress reached 100 % (the button is disabled then).
//
// Signed out, an upload starts the QQ sign-in over this screen and runs once the user is signed in and
// the screen is shown (the sign-in page covers it meanwhile). A recording whose MP3 is still being made is
// neither uploaded, entered nor shared (the toast "录音正在保存，请稍候").
//
// Thread contract: main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/kit/base/MWBaseViewController.h"
#include "app/recording/page/MWUploadActivityCell.h"
#include "app/recording/upload/MWUploadManager.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Button.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/TableView.h"

class CDRecord;
class MWMatchData;
class MWNewRecordUploadView;
class MWRecordShareFlow;

class MWNewRecordChooseView : public MWBaseViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate,
                              public MWUploadManagerProgressDelegate,
                              public MWUploadActivityCellDelegate {
public:
    static constexpr const char* kTitle = "录音完成";
    static constexpr const char* kFinishTitle = "完成";
    static constexpr const char* kPromptText = "现在还可以：";
    static constexpr const char* kShareTitle = "分享到";
    static constexpr const char* kUploadTitle = "上传到我的宝贝秀";
    static constexpr const char* kContestTitle = "参加比赛";
    static constexpr const char* kWaitingTitle = "上传中";
    static constexpr const char* kTooShortTitle = "无法参加比赛";
    static constexpr const char* kTooShortMessage = "参赛作品不能少于10秒，您可以将该作品上传“我的宝贝秀”";
    static constexpr const char* kSavingToast = "录音正在保存，请稍候";
    static constexpr const char* kFinishEvent = "MWStat_4_3_RecordSaveFinishClicked";
    static constexpr const char* kShareFinishEvent = "MWStat_4_3_RecordShareFinishClicked";
    static constexpr double kToastSeconds = 2.0;

    // Registers this screen as the one the confirm screen pushes after a save.
    static void installAsAfterSaveScreen();

    // `bgMusicID` is only kept.
    MWNewRecordChooseView(std::shared_ptr<CDRecord> record, int32_t bgMusicID);
    ~MWNewRecordChooseView() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // "完成": the recordings page, reached from the record flow.
    void finishPressed();
    // "分享到": the share panel, after the share upload when the recording has no share addresses yet.
    void shareOne();
    // "上传到我的宝贝秀": an upload without a contest.
    void uploadToBabyShow();
    // A contest row's join button: 10 s or longer uploads with the contest's id (one the server holds
    // already, say uploaded from here before, is entered through the join coordinator instead: no second
    // copy), shorter asks first.
    void joinActicityBtnPressedWithData(const std::shared_ptr<MWMatchData>& contest) override;
    // Uploads currentRecord with its gameID (see the class comment).
    void upload();
    // A contest row tapped: the contest's detail page (jump links hidden).
    void openContestDetail(const std::shared_ptr<MWMatchData>& contest);

    const std::shared_ptr<CDRecord>& currentRecord() const { return currentRecord_; }
    int32_t bgMusicID() const { return bgMusicID_; }
    // The contests open when the view loaded, in cache order.
    const std::vector<std::shared_ptr<MWMatchData>>& items() const { return items_; }

    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<MWNewRecordUploadView>& uploadView() const { return uploadView_; }
    const std::shared_ptr<ui::Button>& shareButton() const { return shareButton_; }
    const std::shared_ptr<ui::Button>& uploadButton() const { return uploadButton_; }
    const std::shared_ptr<ui::View>& contestHeading() const { return contestHeading_; }
    // The waiting alert while an upload started here runs, and its bar.
    std::shared_ptr<ui::AlertView> waitingAlert() const { return waitingAlert_.lock(); }
    const std::shared_ptr<ui::ProgressView>& waitingBar() const { return waitingBar_; }
    const std::shared_ptr<MWRecordShareFlow>& shareFlow() const { return shareFlow_; }

    // ---- The table: one row per open contest ----
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
    bool canEditRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return false; }
    double heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    std::shared_ptr<MWNewRecordChooseView> me();
    void buildTable();
    std::shared_ptr<ui::View> buildHeader(double width);
    // False (and the toast) while the recording's MP3 is still being made.
    bool recordingComplete();
    // The recording is on the server already: the coordinator enters that copy into `gameID`.
    void enterUploadedRecording(int32_t gameID);
    void showWaitingAlert();
    void closeWaitingAlert();
    // The queue is sending this screen's recording now.
    bool sendingThisRecording() const;
    void progressChanged(float progress);
    void watchResults();
    void uploadSucceeded();
    void uploadFailed(const std::shared_ptr<CDRecord>& record);
    void showOwnBabyShowPage();

    std::shared_ptr<CDRecord> currentRecord_;
    int32_t bgMusicID_ = 0;
    std::vector<std::shared_ptr<MWMatchData>> items_;

    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<MWNewRecordUploadView> uploadView_;
    std::shared_ptr<ui::Button> shareButton_;
    std::shared_ptr<ui::Button> uploadButton_;
    std::shared_ptr<ui::View> contestHeading_;
    std::shared_ptr<MWRecordShareFlow> shareFlow_;

    std::weak_ptr<ui::AlertView> waitingAlert_;
    std::shared_ptr<ui::ProgressView> waitingBar_;
    float progress_ = 0;
    // An upload started here waits for its result.
    bool uploadPending_ = false;
    // An upload asked for the sign-in; it runs once the user is signed in.
    bool uploadAfterSignIn_ = false;
    std::vector<core::ObserverToken> shownObservers_;
    std::vector<core::ObserverToken> resultObservers_;
};
