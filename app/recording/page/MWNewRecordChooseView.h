#pragma once
// MWNewRecordChooseView: the screen pushed right after a recording was saved ("录音完成"). It confirms the
// save and offers the next steps: upload to the user's baby-show page, enter one of the open contests,
// or "完成" to the local recordings page.
//
//     MWNewRecordChooseView::installAsAfterSaveScreen();   // once, at launch
//
// Uploads go through the upload queue; a waiting alert ("上传中", one button "取消") follows the
// queue's progress and closes on this recording's success or any failure. Success and failure of other
// recordings are ignored (a failure of another recording still closes the alert, without a toast).
// "取消" pauses this recording's upload unless the progress already reached 100 %.
//
// The open contests come from a provider set at launch by whoever owns the contest cache; without one
// the contest section is empty. Sign-in is a hand-off too: without a signed-in user an upload runs the
// sign-in hand-off (if set) and uploads when "MWAccountLoginNotification" arrives while shown.
//
// Thread contract: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Alert.h"
#include "platform/ui/ViewController.h"

class CDRecord;

class MWNewRecordChooseView : public ui::ViewController {
public:
    static constexpr const char* kTitle = "录音完成";
    static constexpr const char* kFinishEvent = "MWStat_4_3_RecordSaveFinishClicked";
    static constexpr const char* kTooShortTitle = "无法参加比赛";

    struct Contest {
        int32_t ID = 0;
        int32_t activityId = 0;
        std::string title;
        std::string desc;
    };
    using OpenContestsProvider = std::function<std::vector<Contest>()>;
    static void setOpenContestsProvider(OpenContestsProvider provider);
    using SignInHandOff = std::function<void(ui::ViewController& root)>;
    static void setSignInHandOff(SignInHandOff handOff);
    // Registers this screen as the one the confirm screen pushes after a save.
    static void installAsAfterSaveScreen();

    MWNewRecordChooseView(std::shared_ptr<CDRecord> record, int32_t bgMusicID);
    ~MWNewRecordChooseView() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // "完成": the recordings page, reached from the record flow.
    void finishPressed();
    void uploadToBabyShow();
    void joinActicityBtnPressedWithData(const Contest& contest);
    void upload();

    const std::shared_ptr<CDRecord>& currentRecord() const { return currentRecord_; }
    int32_t bgMusicID() const { return bgMusicID_; }
    const std::vector<Contest>& items() const { return items_; }
    std::shared_ptr<ui::AlertView> waitingAlert() const { return waitingAlert_.lock(); }

private:
    void closeWaitingAlert();
    void watchResults();

    std::shared_ptr<CDRecord> currentRecord_;
    int32_t bgMusicID_ = 0;
    std::vector<Contest> items_;
    std::weak_ptr<ui::AlertView> waitingAlert_;
    float progress_ = 0;
    std::vector<core::ObserverToken> shownObservers_;
    std::vector<core::ObserverToken> resultObservers_;
};
