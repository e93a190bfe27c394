/*
 * Runs a recording's play page: it gives files to playAction(), copies the player's position to
 * the progress view on a repeating timer, and turns the player's callbacks into button states and
 * slideshow starts and stops. recordIndex_ walks through playList_ in a circle, moved by the next
 * and previous buttons and by a recording that reaches its end. The function and progress views
 * may be absent and are checked before use, while the slideshow exists from viewDidLoad on. Timer
 * callbacks hold the page weakly.
 */
#include "app/recording/screens/MWRecordPlayPageController.h"

#include <cmath>

#include "app/foundation/CDRecord.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/player/stream/AudioModel.h"
#include "app/recording/screens/MWNewRecordNavView.h"
#include "app/recording/screens/MWPlayerFuctionView.h"
#include "app/recording/screens/MWRecordImageView.h"
#include "app/recording/screens/MWRecordProgressView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"

namespace {
// 14 digits and the 4 characters of ".mp3".
constexpr size_t kStampAndExtension = 18; // "yyyyMMddHHmmss.mp3"
} // namespace

MWRecordPlayPageController::MWRecordPlayPageController() {
    setHidesBottomBarWhenPushed(true);
    setHideNavigationBarWhenPush(true);
}

MWRecordPlayPageController::~MWRecordPlayPageController() = default;

void MWRecordPlayPageController::viewDidLoad() {
    MWNewRecordBaseController::viewDidLoad();
    // shared_from_this needs a shared owner, so the delegates are set here and not in the
    // constructor.
    auto me = std::static_pointer_cast<MWRecordPlayPageController>(shared_from_this());
    playAction()->setDelegate(me);
    buttonPressFlag_ = true;
    view()->setBackgroundColor(ui::Color::rgb(245, 243, 238));
    rootScrollView_ = std::make_shared<ui::ScrollView>(view()->bounds());
    rootScrollView_->setAlwaysBounceVertical(true);
    rootScrollView_->setAutoresizingMask(ui::AutoresizingFlexibleHeight);
    view()->addSubview(rootScrollView_);
    imageView_ = MWRecordImageView::create(ui::Rect(0, 0, 320, 320));
    imageView_->setDelegate(me);
    rootScrollView_->addSubview(imageView_);
}

void MWRecordPlayPageController::viewWillAppear(bool animated) {
    MWNewRecordBaseController::viewWillAppear(animated);
    startProgressTimer();
    if (functionView_) functionView_->setButton(functionView_->buttonType());
    imageView_->beganImageAnimation();
}

void MWRecordPlayPageController::viewWillDisappear(bool animated) {
    MWNewRecordBaseController::viewWillDisappear(animated);
    stopProgressTimer();
    imageView_->stopImageAnimation();
}

void MWRecordPlayPageController::startProgressTimer() {
    std::weak_ptr<MWRecordPlayPageController> weak =
        std::static_pointer_cast<MWRecordPlayPageController>(shared_from_this());
    // The page owns this timer, so a strong capture would form a cycle and keep the page alive.
    progressTimer_.start(kProgressTick, true, [weak] {
        if (auto self = weak.lock()) self->updateMusicPlayer();
    });
}

void MWRecordPlayPageController::stopProgressTimer() {
    progressTimer_.invalidate();
}

void MWRecordPlayPageController::playRecordWithData(const std::shared_ptr<CDRecord>& record) {
    if (!record) return;
    startProgressTimer();
    playAction()->setRecordData(record);
    record->setIsPlaying(true);
    const std::string name = record->display_name().value_or("");
    const std::string file = record->audio_fileName().value_or("");
    // The path takes the display name plus only the stored name's last 18 bytes. With display name
    // "new" and file "old12345678901234.mp3" it is "recorders/new12345678901234.mp3". A stored
    // name of 18 bytes or fewer is used whole, which also keeps the subtraction from wrapping.
    const std::string tail =
        file.size() > kStampAndExtension ? file.substr(file.size() - kStampAndExtension) : file;
    playAction()->setRecordUrl(MWUtilityClass::fileWithPath("recorders/" + name + tail));
    playAction()->playRecord();
}

void MWRecordPlayPageController::playRecordAtPath(const std::string& path) {
    startProgressTimer();
    // The previous playback ends before the address changes. This stops only the player action;
    // the page's own stopStory would also reset the progress view.
    playAction()->stopStory();
    playAction()->setRecordUrl(path);
    playAction()->playRecord();
}

void MWRecordPlayPageController::stopStory() {
    MWNewRecordBaseController::stopStory();
    if (progressView_) {
        progressView_->setTotalTime(0);
        progressView_->setCurrentTime(0);
        progressView_->setCacheProgress(0);
        progressView_->setPlayProgress(0);
    }
}

// Ends the waiting time after a step early, so next and previous work again at once.
void MWRecordPlayPageController::cancel() {
    buttonGuard_.invalidate();
    buttonPressFlag_ = true;
}

void MWRecordPlayPageController::updateMusicPlayer() {
    const auto& player = playAction()->player();
    if (!player || !progressView_) return;
    const int32_t state = player->state();
    // While isDrug is set, a tick must not overwrite what the progress view shows. A paused player
    // still gets its time and loading updated, but the play position below stays untouched.
    if (progressView_->isDrug() && state != SoundPipe::StatePaused) return;
    const double progress = player->progress();
    const double duration = player->duration();
    progressView_->setCurrentTime(int(std::floor(progress)));
    // Without a known duration there is nothing to divide by; the elapsed seconds are still shown.
    if (duration <= 0) {
        progressView_->setPlayProgress(0);
        return;
    }
    // For example, 30 s of 120 s gives 0.25.
    if (state == SoundPipe::StatePlaying && !progressView_->isDrug()) {
        progressView_->setPlayProgress(float(progress / duration));
    }
    progressView_->setCacheProgress(
        std::fabs(duration) < 0.001 ? 0.0f : float(player->loadingProgress() / duration));
}

void MWRecordPlayPageController::playButtonPress() {
    if (viewStatus_ == 2 && bgMusicID_ != 0) {
        changePlayView();
        return;
    }
    const auto& player = playAction()->player();
    // A player that is not stopped receives the press itself; otherwise playRecord starts the
    // record again.
    if (player && playAction()->state() != MWRecordPlayerAction::StateStopped) {
        playAction()->playButtonPressed();
    } else {
        playRecord();
    }
}

// Needs a non-empty playList_, which both callers check. Further presses are ignored until the
// guard timer sets the flag again, so quick taps cannot start one record after another.
void MWRecordPlayPageController::step(int32_t delta) {
    buttonPressFlag_ = false;
    const auto count = int32_t(playList_.size());
    recordIndex_ += delta;
    // With three records, a step forward from 2 gives 3 and wraps to 0; a step back from 0 gives
    // -1 and wraps to 2.
    if (recordIndex_ >= count) recordIndex_ = 0;
    if (recordIndex_ < 0) recordIndex_ = count - 1;
    std::weak_ptr<MWRecordPlayPageController> weak =
        std::static_pointer_cast<MWRecordPlayPageController>(shared_from_this());
    buttonGuard_.start(kButtonGuardSeconds, false, [weak] {
        if (auto self = weak.lock()) self->buttonPressFlag_ = true;
    });
    playRecord();
}

void MWRecordPlayPageController::nextButtonPress() {
    if (!buttonPressFlag_) return;
    stopStory();
    if (playList_.empty()) return;
    step(+1);
}

void MWRecordPlayPageController::preButtonPress() {
    if (!buttonPressFlag_ || playList_.empty()) return;
    stopStory();
    step(-1);
}

void MWRecordPlayPageController::drugStopAtPoint(float point) {
    const auto& player = playAction()->player();
    const double d = player ? player->duration() : 0;
    if (!progressView_) return;
    // d is also 0 when there is no player, so the code after this return can use player without
    // another check.
    if (d == 0) {
        progressView_->setCacheProgress(0);
        progressView_->setIsDrug(false);
        return;
    }
    progressView_->setIsDrug(false);
    if (auto target = seekTarget(point, player->loadingProgress(), d)) player->seekToTime(*target);
}

std::optional<double> MWRecordPlayPageController::seekTarget(double p, double loaded, double d) {
    if (d == 0) return std::nullopt;
    // The 0.01 keeps the target a little inside the loaded part. A point in the last 5 percent or
    // the last 6 s counts as the end: for a fully loaded d = 60, p = 0.92 leaves 4.8 s and gives
    // 60.
    if (p <= loaded / d - 0.01) return p > 0.95 || (1 - p) * d < 6 ? d : p * d;
    if (loaded > 0.95 * d || d - loaded < 6) return d;
    if (loaded > 0) return loaded;
    return std::nullopt;
}

void MWRecordPlayPageController::navViewBackPress() {
    if (auto nav = navigationController()) nav->popViewController(true);
}

// The player callbacks pass 3 while loading, 1 on play, and 2 for both pause and stop.
void MWRecordPlayPageController::setBarsState(int32_t state) {
    if (functionView_) functionView_->setButton(state);
}

void MWRecordPlayPageController::recordLoading() {
    setBarsState(3);
    if (progressView_) progressView_->setIsDrug(false);
}

void MWRecordPlayPageController::recordPlay() {
    setBarsState(1);
    // Does nothing if the slideshow already runs, for example since viewWillAppear.
    imageView_->beganImageAnimation();
    if (progressView_) progressView_->setIsDrug(false);
}

void MWRecordPlayPageController::recordPause() {
    setBarsState(2);
    imageView_->stopImageAnimation();
    if (progressView_) progressView_->setIsDrug(false);
}

void MWRecordPlayPageController::recordStop(int32_t reason) {
    setBarsState(2);
    if (progressView_) progressView_->setIsDrug(false);
    recordStopped(reason);
    // Only a recording that played to its end moves on; a stop for another reason leaves the index
    // alone. The last record is followed by the first, so a list of one plays again.
    if (reason == SoundPipe::StopReasonEOF && !playList_.empty()) {
        if (progressView_) {
            progressView_->setCurrentTime(0);
            progressView_->setPlayProgress(0);
        }
        recordIndex_ = recordIndex_ + 1 >= int32_t(playList_.size()) ? 0 : recordIndex_ + 1;
        playRecord();
    }
}
