// The confirm screen's chooser mode: choosing, previewing and confirming a background music.
#include <algorithm>
#include <cmath>

#include "app/account/MWAccountCommonMethod.h"
#include "app/account/photowall/MWPhotoWallHelper.h"
#include "app/kit/common/MWDownLoadAlertView.h"
#include "app/player/stream/AudioModel.h"
#include "app/recording/MWRecordBgMusicAction.h"
#include "app/recording/MWRecordBgMusicManager.h"
#include "app/recording/MWRecordConvertOp.h"
#include "app/recording/MWRecordPreviewMixer.h"
#include "app/recording/MWStoryRecorder.h"
#include "app/recording/screens/MWNewRecordComfirmPlayView.h"
#include "app/recording/screens/MWNewRecordNavView.h"
#include "app/recording/screens/MWRecordImageView.h"
#include "app/recording/screens/MWRecordProgressView.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/net/HttpRequest.h"

namespace {
MWNewRecordComfirmPlayView::PreviewPlayerMaker& previewPlayerMaker() {
    static MWNewRecordComfirmPlayView::PreviewPlayerMaker maker;
    return maker;
}
} // namespace

void MWNewRecordComfirmPlayView::setPreviewPlayerMaker(PreviewPlayerMaker maker) {
    previewPlayerMaker() = std::move(maker);
}

void MWNewRecordComfirmPlayView::addBgMusic() {
    navView_->setText("选择音乐");
    navView_->setCustomBackButtonWithImage("default_back", "取消");
    MWStatHelper::reportEvent(kAddMusicEvent);
    resetBgMusicUI();
}

void MWNewRecordComfirmPlayView::resetBgMusicUI() {
    viewStatus_ = 2;
    playStatus_ = 0;
    addBgButton_->setHidden(true);
    menuView_->setHidden(false);
    saveButton_->setImageNamed("bg_music_sure");
    saveButton_->setTitle("确定"); // the word its picture shows, which the button answers to
    resetBgMusicMenu(bgSaveMusicID_);
    // The add-photo button stays offered while choosing when there is no photo to show.
    imageView_->recordAddButtonVisible(!MWAccountCommonMethod::isLogin() ||
                                       MWPhotoWallHelper::getAllPhotoData().empty());
    isFinishConver_ = true;
    rePlayView_->setHidden(true);
    rePlayBgView_->setHidden(true);
    progressView_->setHidden(true);
    bgProgressView_->setTotalTime(recordDuration_);
    bgProgressView_->setCurrentTime(0);
    bgProgressView_->setPlayProgress(0);
    bgProgressView_->setHidden(false);
    if (playAction()->state() == MWRecordPlayerAction::StatePlaying) pauseStory();
}

void MWNewRecordComfirmPlayView::resetMenuToDefault() {
    for (const auto& b : menuView_->buttons()) {
        b->setBackgroundColor(ui::Color::clear());
        b->layer().setBorderWidth(1);
        b->layer().setBorderColor(ui::Color::clear());
        b->layer().setCornerRadius(5);
        b->setImageNamed("bg_music" + std::to_string(b->tag() - MWRecordComfirmMenuView::kBaseTag));
    }
}

void MWNewRecordComfirmPlayView::resetBgMusicMenu(int n) {
    resetMenuToDefault();
    if (auto b = menuView_->buttonForMusic(n)) b->setImageNamed("bg_music_selected" + std::to_string(n));
}

void MWNewRecordComfirmPlayView::setBgMusic(int number) {
    auto manager = MWRecordBgMusicManager::shareInstance();
    if (number == 0) {
        resetBgMusicMenu(0);
        stopPreview();
        bgMusicID_ = 0;
        manager->setBgMusicID(0);
        playRecordStart();
        isFinishConver_ = true;
        rePlayBgView_->setHidden(false);
        rePlayBgView_->setButton(1);
        return;
    }
    const bool ready = manager->startDownLoadMusic(number);
    musicPath_ = manager->playMusicPath().value_or("");
    if (ready) {
        if (isFinishConver_ && manager->bConFinish()) {
            resetBgMusicMenu(number);
            manager->setBgMusicID(number);
            playAudioModel(musicPath_);
        } else {
            showToast("音频合成中，请稍后.");
        }
        return;
    }
    if (!manager->audioURL()) return; // not a music of the list (or one that cannot be stored)
    bgTempMusicID_ = number;
    audiourl_ = *manager->audioURL();
    stopStory();
    rePlayBgView_->setHidden(true);
    auto alert = std::make_shared<ui::AlertView>("", "你确定下载这首背景音乐吗？", me(), "取消",
                                                 std::vector<std::string>{"确定"});
    alert->setTag(kDownloadAlertTag);
    alert->show();
    stopPreview();
}

void MWNewRecordComfirmPlayView::startDownLoad(const std::string& musicPath, const std::string& audiourl) {
    cancelAllDownloadRequest();
    const bool web = audiourl.rfind("http://", 0) == 0 || audiourl.rfind("https://", 0) == 0;
    if (musicPath.empty() || !web) {
        requestFailed();
        return;
    }
    auto request = net::HttpRequest::create(audiourl);
    request->setDownloadDestinationPath(musicPath + ".mp3");
    request->setNumberOfTimesToRetryOnTimeout(3);
    std::weak_ptr<MWNewRecordComfirmPlayView> weak = me();
    request->setDownloadProgressHandler([weak](uint64_t done, uint64_t total) {
        if (auto s = weak.lock(); s && total > 0) s->setProgress(float(double(done) / double(total)));
    });
    request->setCompletionHandler([weak](const std::shared_ptr<net::HttpRequest>&) {
        if (auto s = weak.lock()) s->requestFinished();
    });
    request->setFailedHandler([weak](const std::shared_ptr<net::HttpRequest>&) {
        if (auto s = weak.lock()) s->requestFailed();
    });
    download_ = request;
    request->startAsynchronous();
}

void MWNewRecordComfirmPlayView::setProgress(float progress) {
    if (progress < 1.0f) MWShowAllDownloaAlert::sharedInstance()->setDownloadProgress(progress);
}

void MWNewRecordComfirmPlayView::requestFinished() {
    download_.reset();
    auto manager = MWRecordBgMusicManager::shareInstance();
    if (bgTempMusicID_ > 0) resetBgMusicMenu(bgTempMusicID_);
    manager->setBgMusicID(bgTempMusicID_);
    bgTempMusicID_ = 0;
    MWShowAllDownloaAlert::sharedInstance()->setDownloadProgress(1.0f);
    if (MWRecordBgMusicManager::mp3ToPcm(musicPath_)) {
        playAudioModel(musicPath_);
    } else {
        // Not a music (an error page, another format): it must not be taken for one next time.
        core::files::remove(musicPath_ + ".mp3");
    }
}

void MWNewRecordComfirmPlayView::requestFailed() {
    download_.reset();
    bgTempMusicID_ = 0;
    MWRecordBgMusicManager::shareInstance()->setBgMusicID(0);
    MWShowAllDownloaAlert::sharedInstance()->setDownloadProgress(1.0f);
    showToast("下载背景音乐失败.");
}

void MWNewRecordComfirmPlayView::cancelAllDownloadRequest() {
    if (auto request = std::exchange(download_, nullptr)) request->clearDelegatesAndCancel();
}

void MWNewRecordComfirmPlayView::stopPreview() {
    previewTimer_.invalidate();
    convertFinishToken_.reset();
    if (audioModel_) audioModel_->stop();
    audioModel_.reset();
}

void MWNewRecordComfirmPlayView::playAudioModel(const std::string& path) {
    if (path.empty() || !core::files::exists(path)) return;
    stopPreview();
    dropRemix(); // the preview's mix rewrites the same file
    auto manager = MWRecordBgMusicManager::shareInstance();
    if (manager->bgMusicID() < 1) return;
    bgMusicID_ = manager->bgMusicID();
    if (pcmFileName_.empty()) return;
    stopStory();
    const auto& maker = previewPlayerMaker();
    audioModel_ = maker ? maker() : nullptr;
    if (!audioModel_) audioModel_ = std::make_shared<AudioModel>();
    std::weak_ptr<MWNewRecordComfirmPlayView> weak = me();
    convertFinishToken_ = core::NotificationCenter::defaultCenter().addObserver(
        kOneAudioConvertFinishNotification, [weak](const core::Notification& n) {
            auto s = weak.lock();
            if (!s) return;
            const auto* model = n.userObjectAs<std::shared_ptr<AudioModel>>();
            s->converfinish(model ? *model : nullptr);
        });
    isFinishConver_ = false;
    mixedMusicID_ = bgMusicID_;
    audioModel_->playLocal(pcmFileName_, path, pcmFileName_, MWRecordPreviewMixer::mixer());
    bgProgressView_->setTotalTime(recordDuration_);
    bgProgressView_->setCurrentTime(0);
    bgProgressView_->setCacheProgress(0);
    bgProgressView_->setPlayProgress(0);
    bgProgressView_->setHidden(false);
    progressView_->setHidden(true);
    playStatus_ = 1;
    rePlayBgView_->setHidden(false);
    rePlayBgView_->setButton(1);
    startPreviewTimer();
}

void MWNewRecordComfirmPlayView::startPreviewTimer() {
    std::weak_ptr<MWNewRecordComfirmPlayView> weak = me();
    previewTimer_.start(kPreviewTick, true, [weak] {
        if (auto s = weak.lock()) s->updateBgMusicPlayer();
    });
}

void MWNewRecordComfirmPlayView::updateBgMusicPlayer() {
    if (!audioModel_) return;
    const double progress = audioModel_->progress();
    bgProgressView_->setCurrentTime(int(std::floor(progress)));
    const float played = progress > 0 && recordDuration_ > 0 ? float(progress / recordDuration_) : 0.0f;
    // The bar is held behind the buffered part: the mix being made has no length yet, so what has played
    // counts as held at least.
    const float held = recordDuration_ > 0 ? float(audioModel_->loadingProgress() / recordDuration_) : 0.0f;
    bgProgressView_->setCacheProgress(std::max(held, played));
    bgProgressView_->setPlayProgress(played);
}

void MWNewRecordComfirmPlayView::converfinish(const std::shared_ptr<AudioModel>& model) {
    convertFinishToken_.reset(); // every end of a mix ends the observation
    if (!model || model != audioModel_) return;
    isFinishConver_ = true;
    if (isSelectSave_) {
        if (auto waiting = waitingAlert_.lock()) waiting->dismissWithClickedButtonIndex(-1, false);
        if (viewStatus_ == 2) resumeBgMusicUI();
        isSelectSave_ = false;
    }
}

void MWNewRecordComfirmPlayView::audioState(const std::shared_ptr<AudioModel>& model) {
    if (viewStatus_ != 2 || !model) return;
    if (model->state() == SoundPipe::StateStopped && model->stopReason() == SoundPipe::StopReasonEOF) {
        playStatus_ = 3;
        rePlayBgView_->setHidden(true);
    }
}

void MWNewRecordComfirmPlayView::changePlayView() {
    if (!audioModel_) return;
    if (playStatus_ == 2) {
        playStatus_ = 1;
        rePlayBgView_->setButton(1);
        audioModel_->start();
    } else if (playStatus_ == 1) {
        playStatus_ = 2;
        audioModel_->pause();
        rePlayBgView_->setButton(2);
    }
}

void MWNewRecordComfirmPlayView::resumeBgMusicUI() {
    viewStatus_ = 1;
    playStatus_ = 0;
    navView_->setText("录音确认");
    navView_->setCustomBackButtonWithImage("default_back", "重录");
    menuView_->setHidden(true);
    addBgButton_->setHidden(false);
    std::string label = "添加背景音乐";
    if (bgSaveMusicID_ >= 1) label = musicName_;
    addBgLabel_->setText(label);
    saveButton_->setImageNamed("record_saveBtn");
    saveButton_->setTitle("保存");
    auto manager = MWRecordBgMusicManager::shareInstance();
    bgMusicID_ = manager->bgMusicID();
    imageView_->recordAddButtonVisible(MWAccountCommonMethod::isLogin() &&
                                       !MWPhotoWallHelper::getAllPhotoData().empty());
    rePlayView_->setHidden(false);
    // A preview stopped the record player, which emptied the main strip: it shows the recording's length
    // again, from the start.
    progressView_->setTotalTime(recordDuration_);
    progressView_->setCurrentTime(0);
    progressView_->setPlayProgress(0);
    progressView_->setCacheProgress(1);
    progressView_->setHidden(false);
    rePlayBgView_->setHidden(true);
    bgProgressView_->setHidden(true);
    isSelectSave_ = false;
    isFinishConver_ = false;
    stopPreview();
    manager->setBgMusicID(bgSaveMusicID_);
    startRemixIfNeeded();
}

namespace {

// The confirm screen's ear on its re-mix: only the end matters (nothing plays it).
struct RemixListener : MWRecordConvertDelegate {
    std::weak_ptr<MWNewRecordComfirmPlayView> screen;
    void recordFinishConvert() override {
        if (auto s = screen.lock()) s->remixFinished();
    }
};

} // namespace

void MWNewRecordComfirmPlayView::startRemixIfNeeded() {
    // The "bg" file holds the mix of the music previewed last: when that is not the confirmed music, mix
    // the confirmed one again, on the mix operation's thread (nothing plays it), so that saving takes the
    // right music. One mix at a time: a running one is followed by the next when it ends.
    if (remixOp_ || bgSaveMusicID_ < 1 || mixedMusicID_ == bgSaveMusicID_ || pcmFileName_.empty()) return;
    auto manager = MWRecordBgMusicManager::shareInstance();
    if (!manager->bConFinish()) return; // a preview's mix still ends; the chooser's exit dropped it
    if (!manager->startDownLoadMusic(bgSaveMusicID_) || !manager->playMusicPath()) return;
    mixedMusicID_ = bgSaveMusicID_;
    auto listener = std::make_shared<RemixListener>();
    listener->screen = me();
    remixListener_ = listener;
    remixOp_ = MWRecordConvertOp::create(listener);
    remixOp_->beganWithLocal(pcmFileName_, *manager->playMusicPath(), pcmFileName_);
}

void MWNewRecordComfirmPlayView::remixFinished() {
    auto op = std::exchange(remixOp_, nullptr);
    remixListener_.reset();
    bool failed = false;
    if (op) {
        // Its thread has sent its last message: joining it here waits for the files to close only.
        op->cancel();
        op->waitUntilFinished();
        if (op->status() != 0) {
            LOG_WARN("recording", "the confirmed music could not be mixed again: " << op->status());
            // A broken mix is not saved: the recording goes alone, and the next exit of the chooser retries.
            core::files::remove(recordedFile_ + "bg");
            mixedMusicID_ = 0;
            failed = true;
        }
    }
    if (!failed) {
        startRemixIfNeeded(); // the confirmed music changed while this one mixed
        if (remixOp_) return;
    }
    const AfterRemix next = std::exchange(afterRemix_, AfterRemix::Nothing);
    if (auto waiting = remixWaitingAlert_.lock()) waiting->dismissWithClickedButtonIndex(-1, false);
    remixWaitingAlert_.reset();
    switch (next) {
    case AfterRemix::Play:
        playRecord();
        break;
    case AfterRemix::Save:
        saveButtonPressed();
        break;
    case AfterRemix::Nothing:
        break;
    }
}

void MWNewRecordComfirmPlayView::waitForRemix(AfterRemix next) {
    // Saving wins over playing: the name dialog comes once the mix is done.
    if (afterRemix_ != AfterRemix::Save) afterRemix_ = next;
    if (remixWaitingAlert_.lock()) return;
    auto waiting = std::make_shared<ui::AlertView>("合成中", "", me(), "取消");
    waiting->setTag(kRemixWaitingAlertTag);
    waiting->show();
    remixWaitingAlert_ = waiting;
}

void MWNewRecordComfirmPlayView::dropRemix() {
    afterRemix_ = AfterRemix::Nothing;
    if (auto waiting = remixWaitingAlert_.lock()) waiting->dismissWithClickedButtonIndex(-1, false);
    remixWaitingAlert_.reset();
    remixListener_.reset();
    // The mixer cannot stop half-way: its end is waited for before its files are touched.
    if (auto op = std::exchange(remixOp_, nullptr)) {
        op->cancel();
        op->waitUntilFinished();
    }
}
