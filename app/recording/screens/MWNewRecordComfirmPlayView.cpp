/*
 * Builds the screen that plays a finished recording and lets the user go on to save it, add music
 * or record again. viewDidLoad takes the recorder's file names, creates the views and then starts
 * playback. After that, control arrives through delegate calls, button targets, alert clicks and
 * player notifications. viewStatus_ decides how most of them act: 1 is the main mode, 2 the music
 * chooser. While a mix is being made, playRecord hands over to waitForRemix instead of starting.
 */
#include "app/recording/screens/MWNewRecordComfirmPlayView.h"

#include "app/account/MWAccountCommonMethod.h"
#include "app/foundation/CDRecord.h"
#include "app/kit/common/MWDownLoadAlertView.h"
#include "app/player/stream/AudioModel.h"
#include "app/recording/MWRecordBgMusicAction.h"
#include "app/recording/MWRecordBgMusicManager.h"
#include "app/recording/MWStoryRecorder.h"
#include "app/recording/screens/MWNewRecordNavView.h"
#include "app/recording/screens/MWRecordController.h"
#include "app/recording/screens/MWRecordImageView.h"
#include "app/recording/screens/MWRecordProgressView.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/Files.h"
#include "platform/ui/Font.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"

// showAlert takes no text, so the shared alert must be given its string first.
void MWNewRecordComfirmPlayView::showToast(const std::string& text) {
    auto alert = MWDownLoadAlertView::sharedAlertView();
    alert->showDownLoadCompleteAlertWithString(text);
    MWDownLoadAlertView::showAlert();
}

// ---- MWNewRecordRePlayView ----

std::shared_ptr<MWNewRecordRePlayView> MWNewRecordRePlayView::create(const ui::Rect& frame) {
    auto view = std::make_shared<MWNewRecordRePlayView>(frame);
    view->playButton_ = std::make_shared<ui::Button>(view->bounds());
    view->playButton_->setImageNamed("newRecordPlay_play");
    view->playButton_->setAccessibilityLabel(kPlayLabel);
    // The button belongs to the view and keeps this handler. A strong pointer in it would make a
    // cycle, and the view would never be freed.
    std::weak_ptr<MWNewRecordRePlayView> weak = view;
    view->playButton_->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        auto self = weak.lock();
        if (!self) return;
        if (auto d = self->functionDelegate_.lock()) d->playButtonPress();
    });
    view->addSubview(view->playButton_);
    return view;
}

// Types outside 1 to 3 are stored but leave the picture and label alone: after setButton(1),
// setButton(0) still shows pause while buttonType() returns 0.
void MWNewRecordRePlayView::setButton(int32_t type) {
    buttonType_ = type;
    if (type == 1 || type == 3) {
        playButton_->setImageNamed("newRecordPlay_pause");
        playButton_->setAccessibilityLabel(kPauseLabel);
    }
    if (type == 2) {
        playButton_->setImageNamed("newRecordPlay_play");
        playButton_->setAccessibilityLabel(kPlayLabel);
    }
}

// ---- MWNewRecordComfirmPlayView: main mode ----

MWNewRecordComfirmPlayView::MWNewRecordComfirmPlayView() = default;
// The player is shared, so dropping the pointer might not end it while someone else holds one. It
// is stopped explicitly.
MWNewRecordComfirmPlayView::~MWNewRecordComfirmPlayView() {
    if (audioModel_) audioModel_->stop();
    cancelAllDownloadRequest();
}

// Needs a live shared_ptr owner, so it must not be called from the constructor or the destructor.
std::shared_ptr<MWNewRecordComfirmPlayView> MWNewRecordComfirmPlayView::me() {
    return std::static_pointer_cast<MWNewRecordComfirmPlayView>(shared_from_this());
}

void MWNewRecordComfirmPlayView::viewDidLoad() {
    MWRecordPlayPageController::viewDidLoad();
    auto self = me();
    auto recorder = MWStoryRecorder::sharedInstance();
    recordedFile_ = recorder->recordedFile();
    pcmFileName_ = recorder->pcmFileName();

    navView_ = MWNewRecordNavView::create(ui::Rect(0, 0, 320, 64));
    navView_->setDelegate(self);
    navView_->setText("录音确认");
    navView_->setCustomBackButtonWithImage("default_back", "重录");
    view()->addSubview(navView_);

    // Both music IDs start at -1. playRecord looks for a mix only from ID 1 up, so the first
    // playback uses the plain recording.
    viewStatus_ = 1;
    bgMusicID_ = -1;
    MWRecordBgMusicManager::shareInstance()->setBgMusicID(-1);
    bgSaveMusicID_ = -1;

    progressView_ = MWRecordProgressView::create(ui::Rect(0, 280, 320, 40));
    progressView_->setFunctionDelegate(self);
    progressView_->setTotalTime(recordDuration_);
    progressView_->setCurrentTime(0);
    progressView_->setPlayProgress(0);
    progressView_->setCacheProgress(1);
    rootScrollView_->addSubview(progressView_);
    // The two progress bars share one frame, and so do the two play buttons below. One of each
    // pair has to stay hidden, or they would overlap.
    bgProgressView_ = MWRecordProgressView::create(ui::Rect(0, 280, 320, 40));
    bgProgressView_->setHidden(true);
    rootScrollView_->addSubview(bgProgressView_);

    rePlayView_ = MWNewRecordRePlayView::create(ui::Rect(135, 215, 50, 50));
    rePlayView_->setFunctionDelegate(self);
    rootScrollView_->addSubview(rePlayView_);
    rePlayBgView_ = MWNewRecordRePlayView::create(ui::Rect(135, 215, 50, 50));
    rePlayBgView_->setFunctionDelegate(self);
    rePlayBgView_->setHidden(true);
    rootScrollView_->addSubview(rePlayBgView_);

    std::vector<MWRecordBgMusicData> musics;
    MWRecordBgMusicAction::getLocalMusic(musics);
    addBgButton_ = std::make_shared<ui::Button>(ui::Rect(20, 365, 280, 40));
    addBgButton_->setImageNamed("addbgmusic_icon");
    addBgButton_->addTarget(self, &MWNewRecordComfirmPlayView::addBgMusic, ui::ControlEventTouchUpInside);
    // With no local music listed there is nothing to choose, so the way into the chooser is
    // hidden.
    addBgButton_->setHidden(musics.empty());
    addBgLabel_ = std::make_shared<ui::Label>(ui::Rect(50, 0, 220, 40));
    addBgLabel_->setText("添加背景音乐");
    addBgLabel_->setFont(ui::Font::system(15));
    addBgButton_->addSubview(addBgLabel_);
    rootScrollView_->addSubview(addBgButton_);
    // Above the bottom strip (from y 430), names under the pictures included.
    menuView_ = MWRecordComfirmMenuView::create(ui::Rect(0, 346, 320, 80));
    menuView_->setFunctionDelegate(self);
    menuView_->setHidden(true);
    rootScrollView_->addSubview(menuView_);

    initBottomView();

    // The observer holds the screen weakly, so its own registration can't keep it alive.
    // audioModel_ is read anew at each notification, so messages from a player since replaced are
    // ignored.
    std::weak_ptr<MWNewRecordComfirmPlayView> weak = self;
    audioStateToken_ = core::NotificationCenter::defaultCenter().addObserver(
        kSPStatusChangedNotification, [weak](const core::Notification& n) {
            auto s = weak.lock();
            if (!s || !s->audioModel_) return;
            // Identities are compared as plain addresses. The cast to SoundPipe* comes first
            // because a base class part can lie at a different address than the AudioModel itself.
            if (n.object.identity() ==
                static_cast<const void*>(static_cast<SoundPipe*>(s->audioModel_.get()))) {
                s->audioState(s->audioModel_);
            }
        });
    // Comes last because playRecord and the state callbacks use the bars and play buttons without
    // null checks.
    playRecord();
}

void MWNewRecordComfirmPlayView::initBottomView() {
    // In a view 480 high the strip starts at y 430. The flexible top margin keeps it at the bottom
    // when the height changes.
    bottomView_ = std::make_shared<ui::View>(ui::Rect(0, view()->bounds().size.height - 50, 320, 50));
    bottomView_->setBackgroundColor(ui::Color::whiteColor());
    bottomView_->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin);
    saveButton_ = std::make_shared<ui::Button>(ui::Rect(110, 5, 100, 40));
    saveButton_->setImageNamed("record_saveBtn");
    saveButton_->setTitle("保存");
    saveButton_->setExclusiveTouch(true); // no other button acts while a finger is on save
    saveButton_->addTarget(me(), &MWNewRecordComfirmPlayView::saveButtonPressed,
                           ui::ControlEventTouchUpInside);
    bottomView_->addSubview(saveButton_);
    view()->addSubview(bottomView_);
}

// Undoes what viewWillDisappear did to the strip and the title. The title is put back here in the
// main mode only.
void MWNewRecordComfirmPlayView::viewWillAppear(bool animated) {
    MWRecordPlayPageController::viewWillAppear(animated);
    bottomView_->setHidden(false);
    if (viewStatus_ == 1) navView_->setText("录音确认");
    showPhotos();
}

void MWNewRecordComfirmPlayView::showPhotoPrompt() {
    imageView_->recordConfirmAlert();
}

// Does nothing in the chooser or when signed out. The maker may be unset or return null, and then
// no page is pushed.
void MWNewRecordComfirmPlayView::recordImageViewPress() {
    if (viewStatus_ == 2 || !MWAccountCommonMethod::isLogin()) return;
    auto maker = photoWallScreenMaker();
    auto nav = navigationController();
    if (!maker || !nav) return;
    if (auto page = maker()) nav->pushViewController(page, true);
}

void MWNewRecordComfirmPlayView::addPhotosPress() {
    if (viewStatus_ != 2) addPhotos();
}

void MWNewRecordComfirmPlayView::viewWillDisappear(bool animated) {
    MWRecordPlayPageController::viewWillDisappear(animated);
    bottomView_->setHidden(true);
    navView_->setText("");
    pauseStory();
    previewTimer_.invalidate();
}

// Plays from the start, preferring the mix once a music is confirmed. With recordedFile_ "/a/r"
// and bgSaveMusicID_ 1 it plays "/a/rbg" if that is a regular file, otherwise "/a/r". With no file
// name the bars are reset and nothing plays.
void MWNewRecordComfirmPlayView::playRecord() {
    if (isRemixing()) {
        waitForRemix(AfterRemix::Play); // the mix it would play is still being made
        return;
    }
    progressView_->setTotalTime(recordDuration_);
    progressView_->setCurrentTime(0);
    progressView_->setCacheProgress(0);
    progressView_->setPlayProgress(0);
    std::string source = recordedFile_;
    if (bgSaveMusicID_ >= 1) {
        playAction()->setState(MWRecordPlayerAction::StateStopped);
        if (core::files::isRegularFile(recordedFile_ + "bg")) source = recordedFile_ + "bg";
    }
    if (source.empty()) return;
    playRecordAtPath(source);
}

// Unlike playRecord, this plays the raw recording even when a music is confirmed, so it doesn't
// wait for a mix.
void MWNewRecordComfirmPlayView::playRecordStart() {
    bgProgressView_->setHidden(true);
    progressView_->setHidden(false);
    progressView_->setTotalTime(recordDuration_);
    if (!recordedFile_.empty()) playRecordAtPath(recordedFile_);
}

// Reasons 1 and 2 rewind the bar to zero. Other reasons leave it where playback ended.
void MWNewRecordComfirmPlayView::recordStopped(int32_t reason) {
    rePlayView_->setButton(2);
    rePlayBgView_->setButton(2);
    progressView_->setIsDrug(false);
    if (reason == 1 || reason == 2) {
        progressView_->setCurrentTime(0);
        progressView_->setPlayProgress(0);
    }
    imageView_->stopImageAnimation();
}

// In the chooser the second button follows this state only while bgMusicID_ is 0. With bgMusicID_
// 1, a state of 2 changes rePlayView_ alone.
void MWNewRecordComfirmPlayView::setBarsState(int32_t state) {
    MWRecordPlayPageController::setBarsState(state);
    rePlayView_->setButton(state);
    if (viewStatus_ == 2 && bgMusicID_ == 0) rePlayBgView_->setButton(state);
}

void MWNewRecordComfirmPlayView::navViewBackPress() {
    exitPress();
}

// From the chooser, back returns to the main mode and stays on this screen. From the main mode it
// asks first, since recording again gives up the current recording.
void MWNewRecordComfirmPlayView::exitPress() {
    if (viewStatus_ == 2) {
        resumeBgMusicUI();
        return;
    }
    showRerecordConfirmAlert();
}

// "取消" is button 0 and "确定" button 1, which is the index the click handler tests. The tag tells
// this alert from the others that report to the same handler.
void MWNewRecordComfirmPlayView::showRerecordConfirmAlert() {
    auto alert = std::make_shared<ui::AlertView>("", "当前录音还没保存，确定要重新录制吗？", me(), "取消",
                                                 std::vector<std::string>{"确定"});
    alert->setTag(kRerecordAlertTag);
    alert->show();
}

// Playback, preview and mix are ended before the notification goes out, so that none of them is
// still using the files when they are removed. The pop comes last.
void MWNewRecordComfirmPlayView::enterRerecord() {
    stopStory();
    stopPreview();
    dropRemix(); // the recording screen removes the files it writes
    core::NotificationCenter::defaultCenter().post(kReRecordNotification);
    if (auto nav = navigationController()) nav->popViewController(true);
}

void MWNewRecordComfirmPlayView::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    switch (alert.tag()) {
    case kRerecordAlertTag:
        if (buttonIndex == 1) enterRerecord();
        break;
    case kNameAlertTag:
        if (buttonIndex == 1) {
            auto field = alert.textFieldAtIndex(0);
            // The name rules are checked again through nameDoneEnabled_, so a click that arrives
            // while the name is refused saves nothing.
            if (field && nameDoneEnabled_) alertDoneWithName(field->text());
        }
        break;
    case kRemixWaitingAlertTag:
        if (buttonIndex == 0) afterRemix_ = AfterRemix::Nothing; // "取消": the mix goes on, nothing waits
        break;
    case kDownloadAlertTag:
        if (buttonIndex == 1) {
            // The progress alert and its delegate are set up before the download starts.
            // musicPath_ and audiourl_ are read at the click, so they must still name the music
            // the question was about.
            auto progress = MWShowAllDownloaAlert::sharedInstance();
            progress->setDelegate(me());
            progress->showAlert();
            startDownLoad(musicPath_, audiourl_);
            stopStory();
        }
        break;
    default:
        break;
    }
}
