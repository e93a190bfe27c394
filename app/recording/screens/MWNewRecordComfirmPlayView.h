#pragma once
// MWNewRecordComfirmPlayView: the screen after a recording. It plays the recording at once, lets the user
// put one of the server's background musics under it (chooser mode: a preview mix plays while it is
// made), names and saves it (a CDRecord on the serial work queue, then the MP3 conversion with a progress
// dialog), or records again ("重录": the recording screen throws the files away).
//
//     auto confirm = std::make_shared<MWNewRecordComfirmPlayView>();
//     confirm->setRecordDuration(12);
//     confirm->setGameID(gameID);
//     navigationController->pushViewController(confirm, true);
//
// The recording is the recorder's current one when the screen loads (its raw file and PCM name are kept by
// the screen). Saving: the name rules of MWRecordNameRules; one save per recording (a second save, or a
// save whose raw file is gone, is refused with a toast instead of a dialog that never closes); a failed
// conversion closes the progress dialog and says so (the raw file stays for another try). The screen
// after saving is made by the hand-off set with setAfterSaveScreenMaker (nothing is pushed without one).
// Leaving the chooser with a confirmed music whose preview mix was of another music mixes the confirmed one
// again, on a mix operation's thread of its own, so that the saved MP3 holds the music confirmed; the
// screen stays usable meanwhile, and playing or saving waits behind the "合成中" alert until the mix is
// done (its "取消" gives the wait up, the mix goes on).
//
// Thread contract: main thread only (the record is created on the serial work queue's thread).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/kit/common/MWShowAllDownloaAlert.h"
#include "app/recording/screens/MWRecordComfirmMenuView.h"
#include "app/recording/screens/MWRecordPlayPageController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Alert.h"
#include "platform/ui/TextField.h"

class AudioModel;
class MWProgressIndicator;
class MWNewRecordRePlayView;
class MWRecordConvertDelegate;
class MWRecordConvertOp;
namespace net {
class HttpRequest;
}

// The alert and download-all delegates come with the list screen under the record play base.
class MWNewRecordComfirmPlayView : public MWRecordPlayPageController,
                                   public MWRecordBgComfirmDelegate,
                                   public ui::TextFieldDelegate {
public:
    static constexpr int kRerecordAlertTag = 101;
    static constexpr int kDownloadAlertTag = 104;
    static constexpr int kNameAlertTag = 106;
    static constexpr int kRemixWaitingAlertTag = 107;
    static constexpr double kPreviewTick = 0.25;
    static constexpr const char* kSaveEvent = "MWStat_4_3_record_save";
    static constexpr const char* kSaveWithMusicEvent = "MWStat_4_3_record_complete_with_bg_music";
    static constexpr const char* kAddMusicEvent = "MWStat_4_3_AddBgMusicClicked";
    static constexpr const char* kSaveFinishNotification = "MWRecordSaveFinishNotification";

    // Makes the screen pushed after a save (the record, the screen's bgMusicID).
    using AfterSaveScreenMaker =
        std::function<std::shared_ptr<ui::ViewController>(const std::shared_ptr<CDRecord>&, int32_t)>;
    static void setAfterSaveScreenMaker(AfterSaveScreenMaker maker);
    // Makes the preview's player (a plain AudioModel unless set; tests watch theirs).
    using PreviewPlayerMaker = std::function<std::shared_ptr<AudioModel>()>;
    static void setPreviewPlayerMaker(PreviewPlayerMaker maker);
    // The app's short text message (MWDownLoadAlertView).
    static void showToast(const std::string& text);

    MWNewRecordComfirmPlayView();
    ~MWNewRecordComfirmPlayView() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // ---- Main mode ----
    void playRecord() override;
    void playRecordStart();
    void recordStopped(int32_t reason) override;
    void showPhotoPrompt() override;
    void recordImageViewPress() override;
    void addPhotosPress() override;
    void saveButtonPressed();
    void navViewBackPress() override;
    void exitPress();
    void showRerecordConfirmAlert();
    void enterRerecord();
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

    // ---- Naming and saving ----
    void showAlert(const std::string& title);
    void textFieldDidChange(ui::TextField& field);
    bool textFieldShouldChangeCharacters(ui::TextField& field, ui::TextRange range,
                                         const std::string& replacement) override;
    bool textFieldShouldReturn(ui::TextField& field) override;
    void alertDoneWithName(const std::string& text);
    void saveRecordData();
    void refreshProgress();
    void saveAlertDismiss();
    void enterOtherListController();

    // ---- Background music ----
    void addBgMusic();
    void resetBgMusicUI();
    void resumeBgMusicUI();
    void resetBgMusicMenu(int n);
    void resetMenuToDefault();
    void setBgMusic(int number) override;
    // Downloads a music's MP3 (http or https only) to `musicPath`.mp3, retried up to 3 times on a time-out.
    void startDownLoad(const std::string& musicPath, const std::string& audiourl);
    void setProgress(float progress);
    void requestFinished();
    void requestFailed();
    void cancelAllDownloadRequest() override;
    void playAudioModel(const std::string& path);
    void converfinish(const std::shared_ptr<AudioModel>& model);
    void audioState(const std::shared_ptr<AudioModel>& model);
    void changePlayView() override;
    void updateBgMusicPlayer();
    // The confirmed music is being mixed again (see above).
    bool isRemixing() const { return remixOp_ != nullptr; }
    // The mix started by leaving the chooser has ended (its listener, main thread).
    void remixFinished();

    // ---- Properties ----
    int32_t recordDuration() const { return recordDuration_; }
    void setRecordDuration(int32_t seconds) { recordDuration_ = seconds; }
    int32_t gameID() const { return gameID_; }
    void setGameID(int32_t id) { gameID_ = id; }
    int32_t playStatus() const { return playStatus_; }
    int32_t bgSaveMusicID() const { return bgSaveMusicID_; }
    int32_t bgTempMusicID() const { return bgTempMusicID_; }
    bool isFinishConver() const { return isFinishConver_; }
    bool isSelectSave() const { return isSelectSave_; }
    const std::string& musicName() const { return musicName_; }
    const std::string& recordName() const { return recordName_; }
    const std::shared_ptr<CDRecord>& convertingRecord() const { return convertingRecord_; }
    const std::shared_ptr<AudioModel>& audioModel() const { return audioModel_; }
    const std::string& recordedFile() const { return recordedFile_; }
    // The music whose mix the "bg" file holds (0: none made by this screen).
    int32_t mixedMusicID() const { return mixedMusicID_; }

    const std::shared_ptr<ui::Button>& addBgButton() const { return addBgButton_; }
    const std::shared_ptr<ui::Label>& addBgLabel() const { return addBgLabel_; }
    const std::shared_ptr<ui::Button>& saveButton() const { return saveButton_; }
    const std::shared_ptr<MWRecordComfirmMenuView>& menuView() const { return menuView_; }
    const std::shared_ptr<MWNewRecordRePlayView>& rePlayView() const { return rePlayView_; }
    const std::shared_ptr<MWNewRecordRePlayView>& rePlayBgView() const { return rePlayBgView_; }
    const std::shared_ptr<MWRecordProgressView>& bgProgressView() const { return bgProgressView_; }
    std::shared_ptr<ui::AlertView> nameAlert() const { return nameAlert_.lock(); }
    std::shared_ptr<ui::AlertView> progressAlert() const { return progressAlert_.lock(); }
    // The progress dialog's indicator (bar and "保存N%"), while the dialog is up.
    const std::shared_ptr<MWProgressIndicator>& progressIndicator() const { return progressIndicator_; }
    bool nameDoneEnabled() const { return nameDoneEnabled_; }
    bool isDownloading() const { return download_ != nullptr; }

protected:
    void setBarsState(int32_t state) override;

private:
    void initBottomView();
    void stopPreview();
    void startPreviewTimer();
    void watchConversion();
    void conversionFailed();
    // What waits for the re-mix.
    enum class AfterRemix { Nothing, Play, Save };
    void startRemixIfNeeded();
    void waitForRemix(AfterRemix next);
    void dropRemix();
    std::shared_ptr<MWNewRecordComfirmPlayView> me();

    int32_t recordDuration_ = 0;
    int32_t gameID_ = 0;
    int32_t playStatus_ = 0;
    int32_t bgSaveMusicID_ = -1;
    int32_t bgTempMusicID_ = 0;
    int32_t mixedMusicID_ = 0;
    bool isFinishConver_ = false;
    bool isSelectSave_ = false;
    bool nameDoneEnabled_ = false;
    bool saved_ = false;
    std::string musicName_;
    std::string musicPath_;
    std::string audiourl_;
    std::string recordName_;
    std::string recordedFile_;
    std::string pcmFileName_;
    std::shared_ptr<CDRecord> convertingRecord_;
    std::shared_ptr<AudioModel> audioModel_;
    std::shared_ptr<MWRecordConvertDelegate> remixListener_;
    std::shared_ptr<MWRecordConvertOp> remixOp_;
    AfterRemix afterRemix_ = AfterRemix::Nothing;

    std::shared_ptr<ui::Button> addBgButton_;
    std::shared_ptr<ui::Label> addBgLabel_;
    std::shared_ptr<ui::Button> saveButton_;
    std::shared_ptr<ui::View> bottomView_;
    std::shared_ptr<MWRecordComfirmMenuView> menuView_;
    std::shared_ptr<MWNewRecordRePlayView> rePlayView_;
    std::shared_ptr<MWNewRecordRePlayView> rePlayBgView_;
    std::shared_ptr<MWRecordProgressView> bgProgressView_;
    std::weak_ptr<ui::AlertView> nameAlert_;
    std::weak_ptr<ui::AlertView> progressAlert_;
    std::shared_ptr<MWProgressIndicator> progressIndicator_;
    std::weak_ptr<ui::AlertView> waitingAlert_;
    std::weak_ptr<ui::AlertView> remixWaitingAlert_;
    std::shared_ptr<net::HttpRequest> download_;
    core::Timer previewTimer_;
    core::ObserverToken convertFinishToken_;
    core::ObserverToken audioStateToken_;
    core::ObserverToken progressToken_;
    core::ObserverToken failedToken_;
};

// MWNewRecordRePlayView: one play button ("newRecordPlay_play" / "newRecordPlay_pause"); a tap sends
// playButtonPress to the function delegate (not retained). setButton: 1 and 3 the pause picture, 2 the
// play picture.
class MWNewRecordRePlayView : public ui::View {
public:
    static std::shared_ptr<MWNewRecordRePlayView> create(const ui::Rect& frame);
    explicit MWNewRecordRePlayView(const ui::Rect& frame) : ui::View(frame) {}
    // The play button's accessible texts (its pictures carry the word): nothing playing, playing.
    static constexpr const char* kPlayLabel = "播放";
    static constexpr const char* kPauseLabel = "暂停";

    void setButton(int32_t type);
    int32_t buttonType() const { return buttonType_; }
    void setFunctionDelegate(std::weak_ptr<MWRecordFunctionDelegate> d) { functionDelegate_ = std::move(d); }
    const std::shared_ptr<ui::Button>& playButton() const { return playButton_; }

private:
    std::shared_ptr<ui::Button> playButton_;
    int32_t buttonType_ = 2;
    std::weak_ptr<MWRecordFunctionDelegate> functionDelegate_;
};
