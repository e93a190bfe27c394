/*
 * Plays one riddle's audio and tells the delegate whether it is loading, playing, paused or
 * stopped. playStory builds a fresh AudioModel and watches its status notifications;
 * handlePlayerState turns them into state_: 1 playing, 2 paused, 3 loading, 4 stopped, with 0 for
 * a player just set up. isPlaying_ is separate and records whether sound is wanted. While state_
 * is 0 or 3, pausing sets the player's startPause hold instead of calling pause, and releaseHold
 * lifts it.
 */
#include "app/companion/riddles/MWRiddlePlayerAction.h"

#include "app/companion/riddles/MWRiddleData.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/player/MWPlayerManager.h"
#include "app/player/MWStoryEncryAndDec.h"
#include "app/player/stream/AudioModel.h"
#include "platform/core/ThreadChecker.h"

MWRiddlePlayerAction::~MWRiddlePlayerAction() {
    destroyStreamer();
}

void MWRiddlePlayerAction::playStory() {
    STORYAPP_DCHECK_MAIN_THREAD();
    isPlaying_ = true;
    if (auto d = delegate_.lock()) {
        state_ = 3;
        d->riddleLoading();
    }
    if (!riddleData_) return;
    const std::string url = MWUtilityClass::isNetWifi() ? riddleData_->highAudioDownLoadUrl()
                                                        : riddleData_->lowAudioDownLoadUrl();
    destroyStreamer();
    player_ = std::make_shared<AudioModel>();
    std::weak_ptr<MWRiddlePlayerAction> weak = weak_from_this();
    // Watching starts before the address is set, so that the status changes which follow it are
    // not missed.
    statusToken_ = core::NotificationCenter::defaultCenter().addObserver(
        kSPStatusChangedNotification, player_, [weak](const core::Notification& n) {
            if (auto self = weak.lock()) self->playerStatusChange(n);
        });
    player_->setAllowCache(false);
    if (riddleData_->encrpy != 0) {
        player_->setDecryptMethod([](std::string_view bytes, const core::Json& settings) {
            return MWStoryEncryAndDec::decryptData(bytes, settings);
        });
    }
    // Written before setURLString, so a status reported from then on replaces the 0 instead of
    // being overwritten by it.
    state_ = 0;
    player_->setURLString(url, "");
    core::NotificationCenter::defaultCenter().post("playStory");
    MWPlayerManager::sharedInstance()->setPlayingStoryId(std::nullopt);
}

void MWRiddlePlayerAction::destroyStreamer() {
    statusToken_ = {};
    // player_ is emptied before pause and stop: a notification they cause then finds no player in
    // playerStatusChange and is not shown as a pause or stop of the riddle.
    if (auto player = std::exchange(player_, nullptr)) {
        player->pause();
        player->stop();
    }
}

void MWRiddlePlayerAction::stopStory() {
    // A stopped riddle is not one the user wants to hear: the player registry reads isPlaying after it.
    isPlaying_ = false;
    if (player_) player_->stop();
}

void MWRiddlePlayerAction::playerStatusChange(const core::Notification&) {
    if (!player_) return;
    handlePlayerState(player_->state(), player_->pauseReason(), player_->stopReason());
}

void MWRiddlePlayerAction::handlePlayerState(int32_t playerState, int32_t pauseReason, int32_t stopReason) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto d = delegate_.lock();
    switch (playerState) {
    case SoundPipe::StateInitialized:
        // A held start is not shown as loading, and state_ stays as it was, so the next press can
        // still reach releaseHold.
        if (player_ && player_->startPause()) return;
        state_ = 3;
        if (d) d->riddleLoading();
        return;
    case SoundPipe::StatePlaying:
        isFinishPlaying_ = false;
        state_ = 1;
        if (d) d->riddlePlay();
        return;
    case SoundPipe::StatePaused:
        // Running dry is a wait for data, not a pause the user asked for, so it shows as loading.
        if (pauseReason == SoundPipe::PauseReasonNoData) {
            state_ = 3;
            if (d) d->riddleLoading();
        } else {
            state_ = 2;
            if (d) d->riddlePause();
        }
        return;
    case SoundPipe::StateStopped:
        // Only reaching the end of the audio sets this flag, which makes the next play go through
        // playStory instead of start.
        if (stopReason == SoundPipe::StopReasonEOF) isFinishPlaying_ = true;
        state_ = 4;
        if (d) d->riddleStop();
        return;
    default:
        return;
    }
}

// Callers must have checked player_. With data already there the player starts at once; with none,
// only the hold is lifted.
void MWRiddlePlayerAction::releaseHold() {
    if (auto d = delegate_.lock()) d->riddleLoading();
    isPlaying_ = true;
    player_->setStartPause(false);
    if (player_->getTmpDataLength() > 0) player_->start();
}

void MWRiddlePlayerAction::playButtonPressed() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!player_) return;
    if (state_ == 0 || state_ == 3) {
        if (!player_->startPause()) {
            if (auto d = delegate_.lock()) {
                d->riddlePause();
                isPlaying_ = false;
                player_->setStartPause(true);
            }
        } else {
            releaseHold();
        }
        return;
    }
    const int32_t s = player_->state();
    // state_ follows by notification, so the player itself is asked here: if it has just run dry
    // while state_ is still 1, the press still pauses it.
    if (s == SoundPipe::StatePlaying ||
        (s == SoundPipe::StatePaused && player_->pauseReason() == SoundPipe::PauseReasonNoData)) {
        player_->pause();
        isPlaying_ = false;
        return;
    }
    if (s == SoundPipe::StateStopping) return;
    if (isFinishPlaying_) {
        playStory();
    } else {
        player_->start();
    }
    isPlaying_ = true;
}

// Unlike the button, this does not pause: a load without a hold is left to go on.
void MWRiddlePlayerAction::resumeStory() {
    isPlaying_ = true;
    if (!player_) return;
    if (state_ == 0 || state_ == 3) {
        if (player_->startPause()) releaseHold();
        return;
    }
    if (isFinishPlaying_) {
        playStory();
    } else {
        player_->start();
    }
}

void MWRiddlePlayerAction::pauseStory() {
    isPlaying_ = false;
    if (!player_) return;
    if (state_ == 0 || state_ == 3) {
        // A second pause while loading finds the hold set and leaves it, where a second button
        // press would lift it.
        if (!player_->startPause()) {
            if (auto d = delegate_.lock()) {
                d->riddlePause();
                player_->setStartPause(true);
            }
        }
        return;
    }
    const int32_t s = player_->state();
    if (s == SoundPipe::StatePlaying ||
        (s == SoundPipe::StatePaused && player_->pauseReason() == SoundPipe::PauseReasonNoData)) {
        player_->pause();
    }
}
