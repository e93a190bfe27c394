/*
 * Turns row taps into start, pause, resume or stop of a single streaming player and reports the
 * row's state to a weakly held delegate. A tap switches rows if needed, then acts on the current
 * player, creating one when none is held. From then on the player's status notifications drive the
 * row state until the player stops or is dropped.
 */
#include "app/contest/MWGVMatchPlayerManager.h"

#include "app/player/MWPlayerHelper.h"

MWGVMatchPlayerManager::MWGVMatchPlayerManager() : pauseStoryPlayers_([] { MWPlayerHelper::pause(); }) {}

MWGVMatchPlayerManager::~MWGVMatchPlayerManager() {
    dealWithStop();
}

void MWGVMatchPlayerManager::checkPlayWithIndex(uint32_t index) {
    const auto row = static_cast<int32_t>(index);
    // Compared before playerIndex_ changes. A tap on the same row keeps its player, so newly set
    // audio data is used only once a new player is created.
    if (playerIndex_ != row && player_) dealWithStop();
    playerIndex_ = row;
    dealWithPlay();
}

void MWGVMatchPlayerManager::dealWithPlay() {
    if (pauseStoryPlayers_) pauseStoryPlayers_();
    if (!player_) {
        auto player = std::make_shared<MWGVMatchPlayer>();
        player_ = player;
        // The manager must be owned by a shared_ptr, or this stays empty and status changes are
        // ignored.
        std::weak_ptr<MWGVMatchPlayerManager> weak = weak_from_this();
        statusObserver_ = core::NotificationCenter::defaultCenter().addObserver(
            kSPStatusChangedNotification, std::static_pointer_cast<SoundPipe>(player),
            [weak](const core::Notification&) {
                if (auto self = weak.lock()) self->playbackStateChanged();
            });
        player->setAudioWith(audioData_);
    }
    const int32_t state = player_->state();
    // Tests the player's own state, because a reported pause turns playerState_ to Stopped, yet
    // the next tap must still resume.
    if (state == SoundPipe::StatePlaying) {
        playerState_ = Paused;
        player_->pause();
    } else if (state == SoundPipe::StatePaused) {
        playerState_ = Playing;
        player_->start();
    } else if (playerState_ == Stopped) {
        playerState_ = Waiting;
        tellWaiting();
    } else {
        playerState_ = Stopped;
        tellStopped();
    }
}

void MWGVMatchPlayerManager::dealWithStop() {
    if (!player_) return;
    playerState_ = Stopped;
    // Unsubscribed before stop(), so the delegate hears nothing of this stop.
    statusObserver_.reset();
    auto player = std::move(player_);
    player_ = nullptr;
    player->stop();
}

void MWGVMatchPlayerManager::playbackStateChanged() {
    if (!player_) return;
    const int32_t state = player_->state();
    if (player_->isLoading()) {
        if (playerState_ != Waiting) {
            playerState_ = Waiting;
            tellWaiting();
        }
    } else if (state == SoundPipe::StatePlaying) {
        playerState_ = Playing;
        tellPlaying();
    } else if (state == SoundPipe::StatePaused && player_->pauseReason() == SoundPipe::PauseReasonNoData) {
        // Waiting for more bytes: the row stays as it is.
    } else if (state == SoundPipe::StatePaused || state == SoundPipe::StateStopped ||
               state == SoundPipe::StateStopping) {
        playerState_ = Stopped;
        tellStopped();
        // StateStopping keeps the player; only the final state drops it.
        if (state == SoundPipe::StateStopped) dealWithStop();
    }
}

void MWGVMatchPlayerManager::tellWaiting() {
    if (auto delegate = delegate_.lock()) delegate->playerWaitingWithIndex(playerIndex_);
}

void MWGVMatchPlayerManager::tellPlaying() {
    if (auto delegate = delegate_.lock()) delegate->playerPlayingWithIndex(playerIndex_);
}

void MWGVMatchPlayerManager::tellStopped() {
    if (auto delegate = delegate_.lock()) delegate->playerStoppedWithIndex(playerIndex_);
}
