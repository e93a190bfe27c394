/*
 * Plays one recording at a time through a replaceable AudioModel and turns its stream states into
 * the page's simple states and messages. playRecord() drops the old stream, makes and observes a
 * new one, then hands it to configureAndStart(), which the activity variant overrides. From there
 * playerStatusChange() moves state_ and tells the delegate, while the button, pause, resume and
 * stop methods mostly just command the stream. isPlaying_ holds the wish to play, not what is
 * heard, so it can be true while state_ says loading or stopped.
 */
#include "app/recording/MWRecordPlayerAction.h"

#include "app/foundation/CDRecord.h"
#include "app/player/stream/AudioModel.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/Files.h"
#include "platform/core/ThreadChecker.h"
#include "platform/media/AudioSession.h"

MWRecordPlayerAction::~MWRecordPlayerAction() {
    // No shared owner is left at this point, so destroyStreamer() must work without
    // shared_from_this().
    destroyStreamer();
}

std::shared_ptr<AudioModel> MWRecordPlayerAction::makePlayer() {
    return std::make_shared<AudioModel>();
}

void MWRecordPlayerAction::configureAndStart(AudioModel& player) {
    auto session = media::AudioSession::sharedInstance();
    (void)session->setCategory(media::kCategoryPlayback);
    (void)session->setActive(true);
    player.setAllowCache(true);
    const std::string address = recordData_ ? recordData_->audioUrl().value_or("") : std::string();
    const auto size = recordUrl_.empty() ? std::nullopt : core::files::fileSize(recordUrl_);
    // An empty file counts as no file: size 0 without an address ends here, while size 0 with an
    // address goes on to the stream.
    if (address.empty() && (!size || *size == 0)) {
        // Nothing to play and nothing to fetch: the play ends as a failed stream would.
        reportStop(SoundPipe::StopReasonError);
        return;
    }
    player.startWithZazizUvuzoURL(address, "", recordUrl_);
}

void MWRecordPlayerAction::reportStop(int32_t reason) {
    // Set before the messages, so a delegate that asks state() from recordStop() already reads
    // stopped.
    state_ = StateStopped;
    if (auto d = delegate_.lock()) {
        d->recordStop();
        d->recordStop(reason);
    }
}

void MWActivityRecordPlayerAction::configureAndStart(AudioModel& player) {
    player.setAllowCache(false);
    storyHasRecorder_ = false;
    player.setRecordURLString(recordUrl(), "");
}

void MWRecordPlayerAction::playRecord() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this(); // a delegate may drop the page (and this player) from a message
    isPlaying_ = true;
    if (auto d = delegate_.lock()) {
        state_ = StateLoading;
        d->recordLoading();
    }
    // Must come before the new stream: it drops the old observer first, so the old stream's stop
    // cannot reach the page as if it belonged to the new play.
    destroyStreamer();
    player_ = makePlayer();
    std::weak_ptr<MWRecordPlayerAction> weak = weak_from_this();
    // Observing starts before configureAndStart(), so changes during the start are not missed. The
    // sender is the SoundPipe base address, which can differ from the AudioModel pointer.
    statusToken_ = core::NotificationCenter::defaultCenter().addObserver(
        kSPStatusChangedNotification,
        [weak](const core::Notification&) {
            if (auto self = weak.lock()) self->playerStatusChange();
        },
        static_cast<const void*>(static_cast<const SoundPipe*>(player_.get())));
    // Reset before the start, because configureAndStart() may report stopped at once and that
    // state has to stand.
    state_ = StateReady;
    isFinishPlaying_ = false;
    // Without this reset, a stream that stops at once after one that also ended stopped would be
    // ignored as a repeat.
    lastStreamState_ = -1;
    configureAndStart(*player_);
}

void MWRecordPlayerAction::playButtonPressed() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!player_) return;
    const int32_t s = player_->state();
    // A stall for lack of data counts as playing, so the press pauses it instead of calling
    // start().
    if (s == SoundPipe::StatePlaying ||
        (s == SoundPipe::StatePaused && player_->pauseReason() == SoundPipe::PauseReasonNoData)) {
        player_->pause();
        isPlaying_ = false;
    } else if (s != SoundPipe::StateStopping) {
        if (isFinishPlaying_ || s == SoundPipe::StateStopped) {
            // A stream that ended (at its end or with an error) cannot start again: a fresh one plays.
            playRecord();
        } else {
            player_->start();
        }
        isPlaying_ = true;
    }
}

void MWRecordPlayerAction::pauseStory() {
    STORYAPP_DCHECK_MAIN_THREAD();
    isPlaying_ = false;
    if (!player_) {
        state_ = StateStopped;
        return;
    }
    // Ready and loading take the other branch, since the start can still be held back there.
    if (state_ == StatePlaying || state_ == StatePaused || state_ == StateStopped) {
        const int32_t s = player_->state();
        if (s == SoundPipe::StatePlaying ||
            (s == SoundPipe::StatePaused && player_->pauseReason() == SoundPipe::PauseReasonNoData)) {
            player_->pause();
        }
    } else if (!player_->startPause()) {
        // Still loading: the data keeps coming, the start waits for resumeStory().
        if (auto d = delegate_.lock()) {
            // Set before the message, so a second pauseStory() finds the flag and sends no second
            // recordPause().
            player_->setStartPause(true);
            d->recordPause();
        }
    }
}

void MWRecordPlayerAction::resumeStory() {
    STORYAPP_DCHECK_MAIN_THREAD();
    isPlaying_ = true;
    if (!player_) return;
    if (state_ == StateReady || state_ == StateLoading) {
        if (player_->startPause()) {
            if (auto d = delegate_.lock()) d->recordLoading();
            player_->setStartPause(false);
            // With data already buffered the start is made here; with none, clearing the flag is
            // all that happens now.
            if (player_->tempAudioDataLength() > 0) player_->start();
        }
    } else if (isFinishPlaying_) {
        playRecord();
    } else {
        player_->start();
    }
}

void MWRecordPlayerAction::stopStory() {
    STORYAPP_DCHECK_MAIN_THREAD();
    isPlaying_ = false;
    if (!player_) {
        state_ = StateStopped;
        return;
    }
    // state_ is left alone: stopped arrives through playerStatusChange() with the stream's reason.
    player_->stop();
}

void MWRecordPlayerAction::destroyStreamer() {
    statusToken_.reset();
    if (!player_) return;
    // Moved out first, so anything that runs during stop() already finds no player.
    auto player = std::move(player_);
    player_.reset();
    // Stopped as it is: pausing first would start a paused stream again (its queue, the audio session) only
    // to stop it, and while the process exits the session may be gone.
    player->stop();
    // The observer is gone by now, so playerStatusChange() can no longer end the timed event for
    // this stream.
    MWStatHelper::endEvent(kPlayedTimeEvent);
}

void MWRecordPlayerAction::playerStatusChange() {
    if (!player_) return;
    auto keep = shared_from_this();
    const int32_t s = player_->state();
    // Changes are told after the fact and read the state of the moment: two quick changes read the same
    // state twice; it is taken once.
    if (s == lastStreamState_) return;
    lastStreamState_ = s;
    if (s == SoundPipe::StatePlaying) {
        MWStatHelper::beginEvent(kPlayedTimeEvent);
    } else {
        MWStatHelper::endEvent(kPlayedTimeEvent);
    }
    auto d = delegate_.lock();
    switch (s) {
    case SoundPipe::StateInitialized:
        // With the start held back the page has already heard recordPause(), and a loading message
        // would contradict it.
        if (!player_->startPause() && d) {
            state_ = StateLoading;
            d->recordLoading();
        }
        break;
    case SoundPipe::StatePlaying:
        isFinishPlaying_ = false;
        if (d) {
            state_ = StatePlaying;
            d->recordPlay();
        }
        break;
    case SoundPipe::StatePaused:
        if (player_->pauseReason() == SoundPipe::PauseReasonNoData) {
            state_ = StateLoading;
            if (d) d->recordLoading();
        } else if (d) {
            state_ = StatePaused;
            d->recordPause();
        }
        break;
    case SoundPipe::StateStopped: {
        const int32_t reason = player_->stopReason();
        // Only a natural end marks the play finished, which makes resumeStory() begin anew. An
        // error leaves isPlaying_ as it was.
        if (reason == SoundPipe::StopReasonEOF) {
            isPlaying_ = false;
            isFinishPlaying_ = true;
        }
        reportStop(reason);
        break;
    }
    default:
        break;
    }
}
