/*
 * Plays a list of stories through one loader that is replaced for each play. play() either asks
 * the server for fresh addresses, after which onAction calls it again, or drops the old loader,
 * lets getURL pick a source and starts a new one. From then on the loader leads:
 * playerStatusChanged maps its statuses to the player state and switches the timer behind
 * updateTime. Observers may call back into the player while a notification is being posted, so
 * state is stored before it is announced and the loader is held in a local while it is being
 * driven.
 */
#include "app/player/MWStoryPlayerAction.h"

#include <chrono>
#include <cmath>
#include <future>
#include <mutex>

#include "app/foundation/MWAStory.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWStoryEncryAndDec.h"
#include "app/player/MWStreamingRadioController.h"
#include "app/player/stream/AudioModel.h"
#include "app/protocol/MWCompatibilityAction.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedSlot.h"
#include "platform/core/Thread.h"
#include "platform/media/AudioSession.h"
#include "platform/net/Reachability.h"

namespace {

constexpr const char* kStoryPlayerTag = "MWStoryPlayerAction";
// How long a posting from another thread waits for the main thread before giving up (it never hangs).
constexpr auto kCrossThreadPostDeadline = std::chrono::seconds(5);

// The shared instance. Never destroyed: any thread may ask for the shared player until the process ends.
// Dropped without a word by SharedSlots::resetAll() (its destructor quietens it); clearPlayer() cancels it
// first.
core::SharedSlot<MWStoryPlayerAction>& storyPlayerSlot() {
    static auto* slot = new core::SharedSlot<MWStoryPlayerAction>({.make = [] {
        auto player = MWStoryPlayerAction::create();
        // The flag is set before the slot hands the player out. It serves listenIntegrity() and
        // setState(), while the notification names depend on isShared(), which compares identity
        // and ignores the flag.
        player->setFlag(MWStoryPlayerAction::FlagShared);
        return player;
    }});
    return *slot;
}

// The mutex guards source, which setRandomSource() may replace while randomNumber() is reading it.
struct RandomSlot {
    std::mutex mutex;
    MWStoryPlayerAction::RandomSource source;
};
RandomSlot& randomSlot() {
    static auto* slot = new RandomSlot();
    return *slot;
}

uint32_t randomNumber() {
    MWStoryPlayerAction::RandomSource source;
    {
        // The source is copied under the lock and called after the lock is released, so a source
        // that itself calls setRandomSource() does not deadlock.
        std::lock_guard lock(randomSlot().mutex);
        source = randomSlot().source;
    }
    if (source) {
        return source();
    }
    uint32_t r = 0;
    core::secureRandomBytes(&r, sizeof r);
    return r;
}

int32_t nowInWholeSeconds() {
    return static_cast<int32_t>(std::floor(core::Clock::current()));
}

} // namespace

// ---- Creation ----

std::shared_ptr<MWStoryPlayerAction> MWStoryPlayerAction::sharedPlayer() {
    // The slot makes the player on first use. Code that must not create one uses peek() instead,
    // as clearPlayer() and isShared() do.
    return storyPlayerSlot().get();
}

void MWStoryPlayerAction::clearPlayer() {
    auto player = storyPlayerSlot().peek();
    if (!player) {
        return;
    }
    player->cancel(); // still the shared one while it says goodbye: its last notifications keep their names
    storyPlayerSlot().resetIf(player);
}

std::shared_ptr<MWStoryPlayerAction> MWStoryPlayerAction::create() {
    // Token is private, which leaves create() as the way in for outside code, while the
    // constructor stays public so that make_shared can reach it. init() has to be a separate step
    // because weak_from_this() is still empty while the constructor runs.
    auto player = std::make_shared<MWStoryPlayerAction>(Token{});
    player->init();
    return player;
}

void MWStoryPlayerAction::setRandomSource(RandomSource source) {
    std::lock_guard lock(randomSlot().mutex);
    randomSlot().source = std::move(source);
}

MWStoryPlayerAction::MWStoryPlayerAction(Token) {}

MWStoryPlayerAction::~MWStoryPlayerAction() {
    // The loader must be stopped before it is dropped (its feeding thread holds it); no notification can
    // be posted from here, so the player is only quietened.
    updateTimer_.invalidate();
    pauseObserver_.reset();
    // Both observers go before the loader is stopped, so its last status no longer has a handler
    // here. The weak pointers in the callbacks can no longer be locked at this point either.
    statusObserver_.reset();
    if (action_) {
        // The delegate is detached before cancel(), so cancelling cannot call back into a player
        // that is being destroyed.
        action_->setActionDelegate({});
        action_->cancel();
        action_.reset();
    }
    if (audioModel_) {
        audioModel_->stop();
        audioModel_.reset();
    }
}

void MWStoryPlayerAction::init() {
    state_ = StateStopped;
    mode_ = ModeListCycle;
    shouldSaveCacheWhenPlaying_ = false;
    duration_ = playedTime_ = cachedTime_ = 0;
    // The playback category lets stories play in the background; a failure changes nothing here.
    auto session = media::AudioSession::sharedInstance();
    (void)session->setCategory(media::kCategoryPlayback);
    (void)session->setActive(true);
    // The observer holds the player weakly. A strong pointer would form a cycle through
    // pauseObserver_, and the player would never be destroyed.
    std::weak_ptr<MWStoryPlayerAction> weak = weak_from_this();
    pauseObserver_ = core::NotificationCenter::defaultCenter().addObserver(
        kMWAllPlayersShouldPauseNotification, [weak](const core::Notification& n) {
            if (auto self = weak.lock()) {
                self->onPauseNotification(n);
            }
        });
}

bool MWStoryPlayerAction::isShared() const {
    // With no shared instance peek() gives null, which never equals this, so the answer is simply
    // false.
    return storyPlayerSlot().peek().get() == this;
}

// ---- Playlist ----

void MWStoryPlayerAction::setCurrentIndex(uint32_t index) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Stored before posting, so observers that ask for currentIndex() or currentStory() get the
    // new values. The notification goes out even when the index is unchanged, and an index past
    // the end just makes currentStory() null.
    currentIndex_ = index;
    if (isShared()) {
        postNotificationName(kMWPlayerPlaylistIndexChangedNotification);
    }
}

void MWStoryPlayerAction::setPlaylist(std::vector<std::shared_ptr<MWAStory>> list, uint32_t index,
                                      bool playImmediately) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The list arrives by value, so a caller may pass this player's own playlist(): the copy is
    // made before the clearing here empties the original.
    clearPlaylist();
    playlist_ = std::move(list);
    setCurrentIndex(index);
    if (playImmediately) {
        play();
    }
}

void MWStoryPlayerAction::clearPlaylist() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The loader goes first. The statuses it announces while stopping can then still be matched to
    // the old list through currentStory().
    clearAudioModel();
    playlist_.clear();
}

void MWStoryPlayerAction::appendPlaylist(const std::vector<std::shared_ptr<MWAStory>>& list) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The argument must not be this player's own playlist(), because inserting a vector's own
    // range into itself is undefined. Existing positions do not move, so the current index keeps
    // its story.
    playlist_.insert(playlist_.end(), list.begin(), list.end());
}

std::shared_ptr<MWAStory> MWStoryPlayerAction::currentStory() const {
    return currentIndex_ < playlist_.size() ? playlist_[currentIndex_] : nullptr;
}

// ---- Playback ----

void MWStoryPlayerAction::play() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Rearms the half-way notification for this play; tryAddStoryPlayedCount() sets it again after
    // posting.
    storyPlayedCountHasRecord_ = false;
    // Withdraws a re-pull left from an earlier play(), so its late answer cannot start playback a
    // second time.
    releaseAction();
    if (auto story = currentStory(); story && story->isNeedRePullInfo()) {
        // The previous story's loader, if any, plays on until the answer comes.
        setState(StateLoading);
        // The answer may arrive inside this call and run play() again to its end. The loading
        // state is therefore set before it, and nothing may follow it here, or the newer state
        // would be overwritten.
        startAction();
        return;
    }
    clearAudioModel();
    errorCode_ = createAudioModel();
    if (errorCode_ != ErrorNone) {
        return;
    }
    // Hold the loader: observers of its first statuses may drop it.
    auto loader = audioModel_;
    if (loader->state() == SoundPipe::StateInitialized && !loader->url().empty()) {
        // A fetch: the stream player may not take its first turn before the loader knows the file's length
        // (it would read the bytes held so far as the whole file), so the loader starts it itself when the
        // first bytes arrive. Until then the story shows as loading, as a started loader would.
        setState(StateLoading);
    } else {
        loader->start();
    }
    postNotificationName(
        nameFor(kMWPlayerStartPlayingOneStoryNotification, kMWOtherPlayerStartPlayingOneStoryNotification));
}

void MWStoryPlayerAction::pause() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The copy keeps the loader alive through the call, because the status it announces may lead
    // an observer to drop audioModel_.
    auto loader = audioModel_;
    if (!loader) {
        return;
    }
    if (state_ == StateLoading) {
        loader->stop();
    } else if (state_ == StatePlaying) {
        loader->pause();
    }
}

void MWStoryPlayerAction::resume() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (state_ == StatePaused && audioModel_) {
        auto loader = audioModel_;
        loader->goAndPlay();
    }
}

void MWStoryPlayerAction::stop() {
    STORYAPP_DCHECK_MAIN_THREAD();
    clearAudioModel();
    // Needed when there was no loader to report a stop, for instance while only a re-pull was
    // running. If the loader's own status has already set this state, no second notification is
    // posted.
    setState(StateStopped);
}

void MWStoryPlayerAction::playPause() {
    STORYAPP_DCHECK_MAIN_THREAD();
    switch (state_) {
    case StateStopped:
        play();
        break;
    case StatePlaying:
        pause();
        break;
    case StateLoading:
        // stop() also withdraws a running re-pull, whose answer would otherwise call play().
        stop();
        break;
    case StatePaused:
        resume();
        break;
    default:
        break;
    }
}

void MWStoryPlayerAction::next() {
    step(1);
}

void MWStoryPlayerAction::previous() {
    step(-1);
}

void MWStoryPlayerAction::step(int direction) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto n = static_cast<uint32_t>(playlist_.size());
    if (n == 0) {
        return;
    }
    // Must come before the index moves, since the report reads the shared player's current story
    // and would otherwise credit the wrong one.
    listenIntegrity();
    // Random mode moves by a random amount both ways (the same story can come again); the others wrap.
    const uint64_t offset = mode_ == ModeRandom ? randomNumber() % n : (direction > 0 ? 1 : n - 1);
    // Stepping back is adding n - 1: with 5 stories, index 0 goes to (0 + 4) % 5 = 4. The sum is
    // made in 64 bits because the index is unchecked and could wrap 32 bits. The modulo also
    // brings a stray index back into the list: 7 stepping forward gives 8 % 5 = 3.
    setCurrentIndex(static_cast<uint32_t>((uint64_t{currentIndex_} + offset) % n));
}

void MWStoryPlayerAction::seek(double seconds) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Stored at once, so playedTime() shows the target before the loader catches up. The next
    // updateTime() replaces it with the loader's own progress.
    playedTime_ = seconds;
    if (auto loader = audioModel_) {
        loader->seekToTime(seconds);
    }
}

void MWStoryPlayerAction::postRadioBar() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (isShared()) {
        postNotificationName(kMWRadioPlaylistChangedNotification);
    }
}

void MWStoryPlayerAction::cancel() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // stop() runs while the status observer is still registered, so the loader's last statuses are
    // still handled. pauseObserver_ is registered only in init(), so a cancelled player no longer
    // reacts to the pause-all notification, even if it is played again.
    stop();
    pauseObserver_.reset();
    statusObserver_.reset();
    cancelListenPlayerTimeChanged();
}

void MWStoryPlayerAction::listenIntegrity() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The length test also keeps the division below away from zero and from a length not yet
    // known. With 90 s heard of 120 s the reported share is 0.75.
    if (duration_ <= 1.0 || flag_ != FlagShared) {
        return;
    }
    auto story = MWPlayerHelper::currentStoryData(); // the shared player's current story

    if (!story) {
        return;
    }
    MWStatHelper::indRecommIntegrityWithStoryID(story->storyID(), playedTime_ / duration_);
}

// ---- Re-pull of a stale story's addresses ----

void MWStoryPlayerAction::releaseAction() {
    // action_ is emptied before the request is cancelled, so an answer delivered during cancel()
    // fails the identity check in onAction.
    if (auto action = std::move(action_)) {
        action_.reset();
        action->setActionDelegate({});
        action->cancel();
    }
}

void MWStoryPlayerAction::startAction() {
    auto story = currentStory();
    if (!story) {
        return;
    }
    auto action = std::make_shared<MWCompatibilityAction>(std::vector<int64_t>{story->storyID()});
    // The request gets a weak pointer, so a pending re-pull does not keep the player alive.
    action->setActionDelegate(weak_from_this());
    // Must be stored before start(): onAction compares the sender with action_, and an immediate
    // answer would otherwise be thrown away.
    action_ = action;
    action->start(); // may answer before it returns
}

void MWStoryPlayerAction::onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!action || action.get() != action_.get()) {
        return; // an answer to a request this player no longer waits for
    }
    releaseAction();
    auto story = currentStory();
    if (!story) {
        return;
    }
    if (auto report = data.as<MWCompatibilityReport>()) {
        for (const auto& found : report->found) {
            // The current story is looked up when the answer arrives, and the index may have moved
            // since the request, so entries are matched by id. Null entries are skipped.
            if (!found || found->storyID() != story->storyID()) {
                continue;
            }
            story->setHstory(found->hstory());
            story->setLstory(found->lstory());
            story->setSpic(found->spic());
            story->setBpic(found->bpic());
            story->setLrcaddress(found->lrcaddress());
            story->refresh();
        }
    }
    // Stamped even when the report holds no matching entry. Without it the story would still count
    // as stale, and play() would send the same request again and again.
    story->setStoryUpdateTime(nowInWholeSeconds());
    play();
}

void MWStoryPlayerAction::onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!action || action.get() != action_.get()) {
        return;
    }
    releaseAction();
    LOG_INFO(kStoryPlayerTag,
             "re-pull failed (" << error.message << "); playing with the addresses the story has");
    auto story = currentStory();
    if (!story) {
        return;
    }
    // Marked fresh, so the play below goes straight to the loader instead of asking again.
    story->setStoryUpdateTime(nowInWholeSeconds());
    play();
}

void MWStoryPlayerAction::onPauseNotification(const core::Notification&) {
    pause();
}

// ---- The loader ----

void MWStoryPlayerAction::getURL(std::string& url, std::string& cachePath) const {
    // Cleared first, so each early return below leaves empty strings for whatever it did not
    // choose. createAudioModel() turns two empty strings into ErrorNoSource.
    url.clear();
    cachePath.clear();
    auto story = currentStory();
    if (!story) {
        return;
    }
    // Only the low five bits of the cache state take part in the choice.
    int bits = story->localAudioCacheState() & 0x1F;
    int status = net::Reachability::reachabilityForInternetConnection()->currentReachabilityStatus();
    // A missing address becomes an empty string, which callers read as nothing to fetch.
    auto address = [](std::optional<std::string> a) { return a.value_or(std::string()); };
    // The choice ends here for a downloaded story, even when neither file is found. Both results
    // then stay empty and the network is not tried.
    if (bits & MWAStory::kDownloaded) {
        if (story->isAudioFileInLocal()) {
            cachePath = story->localAudioFilePath();
        } else if (story->isAudioFileWithEncryptInLocal()) {
            cachePath = story->localAudioWithEncryptFilePath();
        }
        return;
    }
    // A complete file needs no address, so url stays empty and play() starts the loader directly
    // instead of waiting for first bytes.
    if (bits & MWAStory::kHighComplete) {
        cachePath = story->highCompleteCachePath();
        return;
    }
    switch (status) {
    // A complete low-quality file is passed over on Wi-Fi in favour of the high-quality stream.
    // The incomplete path goes along with the address so the loader can use and extend what is
    // already held.
    case net::ReachableViaWiFi:
        url = address(story->highAudioDownLoadUrl());
        cachePath = story->highIncompleteCachePath();
        break;
    case net::ReachableViaWWAN:
        if (bits & MWAStory::kLowComplete) {
            cachePath = story->lowCompleteCachePath();
        } else {
            url = address(story->lowAudioDownLoadUrl());
            cachePath = story->lowIncompleteCachePath();
        }
        break;
    case net::NotReachable:
        // The order matters when both bits are set: offline, a complete low-quality file beats a
        // partial high-quality one, because it can play to the end without a connection.
        if (bits & MWAStory::kLowComplete) {
            cachePath = story->lowCompleteCachePath();
        } else if (bits & MWAStory::kHighIncomplete) {
            url = address(story->highAudioDownLoadUrl());
            cachePath = story->highIncompleteCachePath();
        } else {
            url = address(story->lowAudioDownLoadUrl());
            cachePath = story->lowIncompleteCachePath();
        }
        break;
    default:
        break;
    }
}

int32_t MWStoryPlayerAction::createAudioModel() {
    if (audioModel_) {
        // The caller must drop the old loader first, as play() does through clearAudioModel(). A
        // loader still present is left untouched.
        return ErrorLoaderExists;
    }
    audioModel_ = std::make_shared<AudioModel>();
    audioModel_->setAllowCache(false);
    auto story = currentStory();
    if (!story) {
        return ErrorNone;
    }
    std::string url;
    std::string cachePath;
    getURL(url, cachePath);
    // Registered before play() starts the loader, so its first statuses are not missed.
    listenPlayerStatusChanged();
    if (url.empty() && cachePath.empty()) {
        return ErrorNoSource;
    }
    bool downloaded = (story->localAudioCacheState() & MWAStory::kDownloaded) != 0;
    // A downloaded story already has its file, so it is not cached again, whatever the setting
    // says.
    audioModel_->setAllowCache(downloaded ? false : shouldSaveCacheWhenPlaying_);
    // Either sign is enough: the story's own encrypt value, where a missing one counts as 0, or an
    // encrypted file on disk.
    if (story->encrypt().value_or(0) != 0 || story->isAudioFileWithEncryptInLocal()) {
        audioModel_->setDecryptMethod([](std::string_view data, const core::Json& settings) {
            return MWStoryEncryAndDec::decryptData(data, settings);
        });
    }
    audioModel_->setURL(url, cachePath, false);
    MWPlayerHelper::setMediaWithStory(story); // the now-playing information
    return ErrorNone;
}

void MWStoryPlayerAction::clearAudioModel() {
    // Done before the loader check, so a pending re-pull is withdrawn even when no loader exists.
    releaseAction();
    auto loader = audioModel_;
    if (!loader) {
        return;
    }
    // The statuses these calls announce at once still reach playerStatusChanged (the loader is still the
    // current one): a playing loader reports paused, a starting one stopped.
    if (loader->state() == SoundPipe::StatePlaying) {
        loader->pause();
    }
    loader->stop();
    if (audioModel_ == loader) {
        audioModel_.reset();
    }
    // Released only after pause() and stop(), so that the statuses they announce are still
    // handled.
    statusObserver_.reset();
    cancelListenPlayerTimeChanged();
}

void MWStoryPlayerAction::listenPlayerStatusChanged() {
    // Only this loader's statuses are observed, and assigning the token replaces the registration
    // for the previous one. The weak pointer avoids a cycle through statusObserver_.
    std::weak_ptr<MWStoryPlayerAction> weak = weak_from_this();
    statusObserver_ = core::NotificationCenter::defaultCenter().addObserver(
        kSPStatusChangedNotification, std::static_pointer_cast<SoundPipe>(audioModel_),
        [weak](const core::Notification& n) {
            if (auto self = weak.lock()) {
                self->playerStatusChanged(n);
            }
        });
}

void MWStoryPlayerAction::playerStatusChanged(const core::Notification& notification) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto loader = audioModel_;
    // Drops a status from a loader that has since been replaced. The comparison uses the SoundPipe
    // base pointer because that is the type the observer was registered with, and a base address
    // can differ from the AudioModel address.
    if (!loader || notification.object.identity() != static_cast<const SoundPipe*>(loader.get())) {
        return;
    }
    // The state is read from the loader now, not taken from the notification, so a delayed status
    // acts on the latest state.
    switch (loader->state()) {
    case SoundPipe::StateInitialized:
    case SoundPipe::StateStopped:
        MWStatHelper::endEvent(kMWStatAudioPlayTotalTimes);
        cancelListenPlayerTimeChanged();
        setState(StateStopped);
        // The stopped state is announced before the end-of-file notification, so an owner that
        // answers the latter with next() and play() starts from a stopped player. Stops for other
        // reasons end here without it.
        if (loader->stopReason() == SoundPipe::StopReasonEOF) {
            playEOF();
        }
        break;
    case SoundPipe::StateStartingFileThread:
    case SoundPipe::StateWaitingForData:
    case SoundPipe::StateFlushingEOF:
    case SoundPipe::StateWaitingForQueueToStart:
    case SoundPipe::StateBuffering:
        listenPlayerTimeChanged();
        setState(StateLoading);
        break;
    case SoundPipe::StatePlaying:
        MWStatHelper::beginEvent(kMWStatAudioPlayTotalTimes);
        listenPlayerTimeChanged();
        setState(StatePlaying);
        break;
    // The player state is left alone here; it changes when the loader reports that it has stopped.
    case SoundPipe::StateStopping:
        MWStatHelper::endEvent(kMWStatAudioPlayTotalTimes);
        cancelListenPlayerTimeChanged();
        break;
    case SoundPipe::StatePaused:
        MWStatHelper::endEvent(kMWStatAudioPlayTotalTimes);
        cancelListenPlayerTimeChanged();
        setState(StatePaused);
        break;
    default:
        break;
    }
}

void MWStoryPlayerAction::playEOF() {
    postNotificationName(nameFor(kMWPlayingEOFNotification, kMWOtherPlayingEOFNotification));
}

// ---- State and time ----

void MWStoryPlayerAction::setState(int32_t state) {
    // The play-time statistics follow every call, also a repeated state.
    if (flag_ == FlagStoryRadio) {
        if (state == StatePlaying || state == StateLoading) {
            std::string label = std::to_string(radioListenCount_);
            MWStatHelper::endEvent(kMWTimeStatNormalRadioPlayedTime, label);
            MWStatHelper::beginEvent(kMWTimeStatNormalRadioPlayedTime, label);
        } else {
            MWStatHelper::endEvent(kMWTimeStatNormalRadioPlayedTime);
        }
    } else {
        if (state == StatePlaying || state == StateLoading) {
            // Closing before opening splits the time into consecutive stretches: going from
            // loading to playing ends the first event and begins a second. Loading therefore
            // counts towards the played time too.
            MWStatHelper::endEvent(kMWTimeStatNormalAudioPlayedTime);
            MWStatHelper::beginEvent(kMWTimeStatNormalAudioPlayedTime);
        } else {
            MWStatHelper::endEvent(kMWTimeStatNormalAudioPlayedTime);
        }
    }
    // Observers hear only of real changes. The loader passes through several statuses that all map
    // to loading, and they produce a single notification.
    if (state == state_) {
        return;
    }
    state_ = state;
    postNotificationName(nameFor(kMWPlayerStateChangedNotification, kMWOtherPlayerStateChangedNotification));
}

void MWStoryPlayerAction::listenPlayerTimeChanged() {
    // A strong pointer here would let the running timer keep the player alive, since the player
    // owns the timer.
    std::weak_ptr<MWStoryPlayerAction> weak = weak_from_this();
    updateTimer_.start(
        kTimeUpdateInterval, true,
        [weak] {
            if (auto self = weak.lock()) {
                self->updateTime();
            }
        },
        core::RunLoop::main());
}

void MWStoryPlayerAction::cancelListenPlayerTimeChanged() {
    updateTimer_.invalidate();
}

void MWStoryPlayerAction::updateTime() {
    auto loader = audioModel_;
    if (!loader) {
        return;
    }
    double oldDuration = duration_;
    double oldPlayed = playedTime_;
    double oldCached = cachedTime_;
    // The old values were saved above because the comparison below needs both sides. The new ones
    // are stored before anything is posted, so observers read current times.
    playedTime_ = loader->progress();
    duration_ = loader->duration();
    cachedTime_ = loader->loadingProgress();
    tryAddStoryPlayedCount();
    // Only whole seconds count, which thins out the 0.2 s samples: going from 12.2 to 12.4 posts
    // nothing, going from 12.8 to 13.0 does. A change in any one of the three values is enough.
    if (std::trunc(oldDuration) != std::trunc(duration_) ||
        std::trunc(oldPlayed) != std::trunc(playedTime_) ||
        std::trunc(oldCached) != std::trunc(cachedTime_)) {
        postNotificationName(
            nameFor(kMWPlayerTimeChangedNotification, kMWOtherPlayerTimeChangedNotification));
    }
}

void MWStoryPlayerAction::tryAddStoryPlayedCount() {
    // The share must be above one half: 60 s of 120 s gives 0.5 and does not count, 61 s does. The
    // length test keeps out a zero or not yet known duration.
    if (!storyPlayedCountHasRecord_ && duration_ > 1.0 && playedTime_ / duration_ > 0.5) {
        // Set before posting, so an observer that calls back cannot trigger it twice. Seeking back
        // does not rearm it; only play() does.
        storyPlayedCountHasRecord_ = true;
        postNotificationName(kMWPlayerOneStoryPlayedProgressOver50PercentNotification);
    }
}

// ---- Posting ----

const char* MWStoryPlayerAction::nameFor(const char* sharedName, const char* otherName) const {
    return isShared() ? sharedName : otherName;
}

void MWStoryPlayerAction::postNotificationName(const char* name) {
    // Keeps the player alive until the posting is delivered. It also rules out posting from the
    // destructor, where shared_from_this() throws because no owner is left.
    auto self = shared_from_this();
    if (core::isMainThread()) {
        core::NotificationCenter::defaultCenter().post(name, nullptr, nullptr, self);
        return;
    }
    // From another thread: delivered on the main thread, and waited for (with a deadline, so that a main
    // thread that waits for this one cannot hang both).
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    // The name is copied and the promise is shared because the posted task can outlive this call
    // once the wait has timed out.
    std::string n = name;
    core::RunLoop::main()->post([self, n, done] {
        core::NotificationCenter::defaultCenter().post(n, nullptr, nullptr, self);
        done->set_value();
    });
    // A timeout ends only the wait. The task stays queued, so the notification can still be
    // delivered later, after this method has returned.
    if (finished.wait_for(kCrossThreadPostDeadline) != std::future_status::ready) {
        LOG_WARN(kStoryPlayerTag, "posting " << n << " on the main thread timed out");
    }
}
