// ClipDeck's core: the instance, the road of a video from its start to the first frame, the observation of
// the current item, play and pause, the end of an item, next and previous, the progress ticks with play
// counting, the life cycle and quitting. The presentation (full screen, controls, seeking) is in
// ClipDeck+Presentation.cpp.
#include "app/player/video/ClipDeck.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/video/FullScreenViewController.h"
#include "app/player/video/VideoPlayerView.h"
#include "app/statistics/MWRozAdazServantHelper.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/Log.h"
#include "platform/core/SharedSlot.h"
#include "platform/core/ThreadChecker.h"
#include "platform/media/AudioSession.h"
#include "platform/media/AudioSink.h"
#include "platform/media/NowPlaying.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/ViewController.h"

namespace {

constexpr const char* kVideoPlayedTimeEvent = "MWTimeStat_4_4_VideoPlayedTime";
constexpr const char* kVideoPlayTotalTimesEvent = "MWStat_4_3_video_play_total_times";
constexpr const char* kEducationVideoPlayEvent = "MWStat_4_6_education_Video_Play";
// Videos of this type skip the cache in startPlayWithURL, and their plays are counted on the story
// itself in syncScrubber, not through MWStatHelper.
constexpr int32_t kLocalLibraryStoryType = 3;
// The hidden slider's laid-out width, for the progress tick before the view was ever laid out.
constexpr double kScrubberWidth = 362;

// The holder is allocated on first use and never freed, so it stays valid during process exit
// whatever the order of static destruction. The returned reference serves both the setter and the
// getter.
std::shared_ptr<VideoCacheSource>& cacheSourceSlot() {
    static auto* held = new std::shared_ptr<VideoCacheSource>();
    return *held;
}

} // namespace

// ---- Instance ----

ClipDeck::ClipDeck() = default;

ClipDeck::~ClipDeck() {
    if (videoPlayer_) {
        removePlayerTimeObservers();
    }
}

// Each call reconfigures the same instance, which may still be playing. Since allowCyclePlay_ is
// forced to true here, a page that wants no cycling must turn it off after this call. The two
// events begun here are ended in quitVideoClicked.
std::shared_ptr<ClipDeck> ClipDeck::videoPlayerWithContainingViewController(
    const std::shared_ptr<ui::ViewController>& containingViewController,
    const std::shared_ptr<ui::View>& optionalTopView, bool hideTopViewWithControls) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto deck = slot().get();
    deck->containingViewController_ = containingViewController;
    deck->hideTopViewWithControls_ = hideTopViewWithControls;
    deck->setTopView(optionalTopView);
    deck->allowCyclePlay_ = true;
    MWStatHelper::beginEvent(kVideoPlayedTimeEvent);
    MWStatHelper::beginEvent(kVideoPlayTotalTimesEvent);
    return deck;
}

// The retire hook cuts the deck off from its sources of callbacks: control and load timers,
// notification tokens, item observation and the running cache. Anything new that can call back
// into the deck later belongs in this list too.
core::SharedSlot<ClipDeck>& ClipDeck::slot() {
    static auto* slot = new core::SharedSlot<ClipDeck>({.retire = [](const std::shared_ptr<ClipDeck>& deck) {
        deck->hideTimer_.invalidate();
        deck->fadeTimer_.invalidate();
        deck->loadTimer_.invalidate();
        deck->stopObservingNotifications();
        deck->removeObserversFromVideoPlayerItem();
        if (deck->cacheInUse_) {
            deck->cacheInUse_->stop();
        }
    }});
    return *slot;
}

std::shared_ptr<ClipDeck> ClipDeck::shared() {
    return slot().peek();
}

void ClipDeck::destroyForTesting() {
    slot().reset();
}

// Later starts pick up the new source. A video already playing through a cache stays with the one
// held in cacheInUse_, so its quit stops the source that was really started.
void ClipDeck::setVideoCacheSource(std::shared_ptr<VideoCacheSource> source) {
    STORYAPP_DCHECK_MAIN_THREAD();
    cacheSourceSlot() = std::move(source);
}

std::shared_ptr<VideoCacheSource> ClipDeck::videoCacheSource() {
    return cacheSourceSlot();
}

std::string ClipDeck::stringFormattedTimeFromSeconds(double seconds) {
    // A time of day in GMT: whole seconds, hours shown from one hour on and wrapping at a day.
    const int64_t total =
        std::isfinite(seconds) && seconds > 0 ? static_cast<int64_t>(std::floor(seconds)) : 0;
    // For 3725.9 seconds the total is 3725, giving s = 5, m = 62 % 60 = 2 and h = 1, shown as
    // "01:02:05". NaN, infinity and negative values have become 0 by now, because converting a NaN
    // or an infinity to an integer is undefined.
    const int64_t s = total % 60;
    const int64_t m = (total / 60) % 60;
    const int64_t h = (total / 3600) % 24;
    char text[32];
    // The test looks at the total, not at h: at exactly 86400 seconds h has wrapped to 0, yet the
    // text must still have three fields, "00:00:00".
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(h),
                      static_cast<long long>(m), static_cast<long long>(s));
    } else {
        std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(m),
                      static_cast<long long>(s));
    }
    return text;
}

// Null means there is no list, or the index lies outside it; setPlayingStoryIndex accepts any
// value. The negative check comes before the cast, which would turn -1 into a huge unsigned index.
// An entry of the list may itself be null, so callers test the result in either case.
std::shared_ptr<MWAStory> ClipDeck::currentStory() const {
    if (!playList_ || playingStoryIndex_ < 0 ||
        static_cast<size_t>(playingStoryIndex_) >= playList_->size()) {
        return nullptr;
    }
    return (*playList_)[static_cast<size_t>(playingStoryIndex_)];
}

void ClipDeck::spinner(bool on) {
    if (!videoPlayerView_) return;
    if (on) {
        videoPlayerView_->activityIndicator()->startAnimating();
    } else {
        videoPlayerView_->activityIndicator()->stopAnimating();
    }
}

// ---- Start ----

void ClipDeck::playVideoWithTitle(const std::optional<std::string>& title,
                                  const std::optional<std::string>& url, const std::string& videoID,
                                  const std::optional<std::string>& shareURL, bool isStreaming,
                                  bool playInFullScreen) {
    // The order here matters: state flags first, then the view, then the emptied player, and after
    // that the new address. startPlayWithURL may put an item into the player before it returns, so
    // whatever clears old state has to run ahead of it.
    STORYAPP_DCHECK_MAIN_THREAD();
    lastRequest_ = VideoRequest{title, url, videoID, shareURL, isStreaming, playInFullScreen};
    ++playCount_;

    ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent);
    title_ = title.value_or("");
    videoID_ = videoID;
    appGoBackground_ = false;
    isPlayingBeforeGoBackground_ = false;
    isShowController_ = false;
    seekToZeroBeforePlay_ = false;
    // Must be false before the address is started: both localURLHandler and loadDidFail do nothing
    // while the deck counts as quit.
    videoHasQuit_ = false;
    isReadyPlay_ = false;
    isHideController_ = true;

    sourceURL_ = url;
    if (videoPlayer_) {
        videoPlayer_->pause();
    }
    // The view has to exist from here on. spinner() quietly does nothing without one, but the
    // lines after it dereference the view directly.
    loadVideoPlayerView();
    spinner(true);
    videoPlayerView_->progressView()->setProgress(0, false);

    // The address to share falls back to the play address, and to an empty string when neither was
    // given. playerItemDidReachEnd reads the ID and title from this record.
    currentVideoInfo_ = core::Json{{"title", title_},
                                   {"videoID", videoID_},
                                   {"isStreaming", isStreaming},
                                   {"shareURL", shareURL.value_or(url.value_or(""))}};

    startObservingLifeCycle();
    if (auto d = delegate()) {
        d->trackEvent(isStreaming ? "Video Live Start" : "Video Start", videoID_, title_);
    }
    videoPlayerView_->previousButton()->setEnabled(allowCyclePlay_);
    videoPlayerView_->nextButton()->setEnabled(allowCyclePlay_);
    videoPlayerView_->videoScrubber()->setValue(0);
    // Empties the player and clears hasRecordedPlay_. Done after startPlayWithURL, it would throw
    // away an item that a cache with an existing file had already delivered.
    resetPlayerStatus();

    videoPlayerView_->setTitle(title_);
    media::NowPlayingInfo info;
    info.title = title_;
    media::NowPlayingInfoCenter::defaultCenter()->setNowPlayingInfo(info);

    if (url) {
        startPlayWithURL(*url);
    }
    syncPlayPauseButtons();

    // fullScreenModeToggled_ is true while full screen is shown. Before each transition it is set
    // to the state being left: false ahead of launchFullScreen, true ahead of minimizeVideo.
    if (playInFullScreen_) {
        isAlwaysFullscreen_ = true;
        fullScreenModeToggled_ = false;
        launchFullScreen();
    } else {
        isAlwaysFullscreen_ = false;
        fullScreenModeToggled_ = true;
        minimizeVideo();
    }
    showControls();
}

void ClipDeck::startObservingLifeCycle() {
    auto& centre = core::NotificationCenter::defaultCenter();
    std::weak_ptr<ClipDeck> weak = weak_from_this();
    // Turns a member function into a notification handler. It captures a weak pointer, so an
    // observation does not keep the deck alive, and a notice arriving after its destruction is
    // ignored.
    auto on = [weak](void (ClipDeck::*method)()) {
        return [weak, method](const core::Notification&) {
            if (auto self = weak.lock()) ((*self).*method)();
        };
    };
    // Each start observes afresh: the tokens of an earlier start go.
    lifeCycleTokens_.clear();
    lifeCycleTokens_.push_back(
        centre.addObserver(kVideoAppWillResignActiveNotification, on(&ClipDeck::appWillResignActive)));
    lifeCycleTokens_.push_back(
        centre.addObserver(kVideoAppDidBecomeActiveNotification, on(&ClipDeck::appDidBecomeActive)));
    lifeCycleTokens_.push_back(centre.addObserver(ui::Device::kOrientationDidChangeNotification,
                                                  on(&ClipDeck::deviceOrientationChange)));
    lifeCycleTokens_.push_back(
        centre.addObserver(net::kReachabilityChangedNotification, on(&ClipDeck::networkChanged)));
}

// Covers the notification centre's tokens, including the end-of-item one that setURL creates. The
// item's property observation is separate, so the quit and the retire hook also call
// removeObserversFromVideoPlayerItem.
void ClipDeck::stopObservingNotifications() {
    lifeCycleTokens_.clear();
    endToken_.reset();
    topViewToken_.reset();
}

void ClipDeck::startPlayWithURL(const std::string& url) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Has to be raised before localURLHandler() below captures it. From this point an address
    // still on its way from the previous start no longer matches and is dropped.
    ++startGeneration_;
    hasLocalCache_ = false;
    // A start that never gives a playable item (an address that is no video, a server that stalls, a
    // cache whose download is refused) must not spin for ever.
    loadFailed_ = false;
    std::weak_ptr<ClipDeck> weakSelf = weak_from_this();
    // The timer is stopped by an item that becomes ready, by a failure and by a quit. If it fires,
    // loadDidFail reports the start as failed, but a late item can still play.
    loadTimer_.start(kLoadTimeout, false, [weakSelf] {
        if (auto self = weakSelf.lock()) self->loadDidFail("nothing ready to play in time");
    });
    auto cache = allowCacheData_ ? videoCacheSource() : nullptr;
    // Three cases go straight to the player: no cache (caching off or none registered), an address
    // in the documents directory, and a video from the local library's list.
    if (!cache || MWUtilityClass::isDocumentURL(url) || storyType_ == kLocalLibraryStoryType) {
        setURL(url);
        return;
    }
    // Through the cache: the player gets the loopback address once the cache has something to serve.
    cacheInUse_ = cache;
    // Asked before startCaching, which may create the file itself, so the flag tells whether a
    // cache file existed before this start.
    hasLocalCache_ = cache->hasLocalCache(videoID_);
    // The handler may run inside this call, in which case setURL has already finished when it
    // returns. On false there is just a log line here; the user hears of it when loadTimer_ runs
    // out.
    const bool started = cache->startCaching(videoID_, url, localURLHandler());
    if (!started) {
        core::Log::write(core::LogLevel::Warning, "video",
                         "the video cache did not start; the video has no item");
    }
}

// The generation is captured when the handler is made. If start 5 is waiting and playNext makes
// start 6, the address for 5 arrives with the wrong number and is ignored. networkChanged makes
// another handler without raising the number, so a resumed download may still deliver to the same
// start.
std::function<void(const std::string&)> ClipDeck::localURLHandler() {
    std::weak_ptr<ClipDeck> weak = weak_from_this();
    const uint64_t generation = startGeneration_;
    return [weak, generation](const std::string& localURL) {
        auto self = weak.lock();
        // A late address of an earlier start, or one after a quit, is dropped.
        if (!self || self->startGeneration_ != generation || self->videoHasQuit_) return;
        self->setURL(localURL);
    };
}

void ClipDeck::setURL(const std::string& url) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The history hook is optional, hence the test before the call. A video without a list entry,
    // such as a course video, leaves no history record.
    const auto& record = MWPlayerHelper::playHistory().addVideoHistory;
    if (auto story = currentStory(); story && record) {
        record(story);
    }
    auto item = media::PlayerItem::withUrl(url);
    // An existing player is reused with a new item. Its time observers are removed because the
    // scrubber's interval was derived from the old duration; updatePlaybackProgress installs fresh
    // ones once the new duration is known. The item observation goes before the swap, so the
    // outgoing item can no longer report.
    if (videoPlayer_) {
        removePlayerTimeObservers();
        removeObserversFromVideoPlayerItem();
        videoPlayer_->replaceCurrentItem(item);
    } else {
        // Reached for the first video, and again after a failed item, since itemChanged discards
        // the player then. The view outlives the player, so the new player must be attached to it.
        auto session = media::AudioSession::sharedInstance();
        (void)session->setCategory(media::kCategoryPlayback);
        (void)session->setActive(true);
        videoPlayer_ = media::Player::create(item);
        // The sound goes where the program's sound goes (the speakers on the desktop).
        videoPlayer_->setAudioSink(media::makeDefaultSink());
        videoPlayer_->setAllowsExternalPlayback(true);
        videoPlayer_->setUsesExternalPlaybackWhileExternalScreenIsActive(true);
        if (!videoPlayerView_) loadVideoPlayerView();
        videoPlayerView_->setPlayer(videoPlayer_);
    }
    observeItem(item);
    std::weak_ptr<ClipDeck> weak = weak_from_this();
    // The observation is not tied to one item, so playerItemDidReachEnd compares the item itself.
    // Assigning the token replaces the observation left from the previous address.
    endToken_ = core::NotificationCenter::defaultCenter().addObserver(
        media::kPlayerItemDidPlayToEndTimeNotification, [weak](const core::Notification& n) {
            if (auto self = weak.lock()) self->playerItemDidReachEnd(n.objectAs<media::PlayerItem>());
        });
}

// Both the timeout and a failed item end up here, possibly for the same start. loadFailed_ lets
// the first one show the alert and silences the second; startPlayWithURL clears it for the next
// start.
void ClipDeck::loadDidFail(const std::string& why) {
    loadTimer_.invalidate();
    if (loadFailed_ || videoHasQuit_) return;
    loadFailed_ = true;
    core::Log::write(core::LogLevel::Warning, "video", "the video did not load: " + why);
    spinner(false);
    showCannotFetchStreamError();
}

// ---- Observing the current item ----

void ClipDeck::observeItem(const std::shared_ptr<media::PlayerItem>& item) {
    // The strong reference keeps the item alive while it is observed, and its address is what
    // itemChanged compares against to recognise notices of the current item.
    observedItem_ = item;
    std::weak_ptr<ClipDeck> weak = weak_from_this();
    itemToken_ = item->observe("", [weak](media::PlayerItem& changed, const std::string& key) {
        if (auto self = weak.lock()) self->itemChanged(changed, key);
    });
}

void ClipDeck::removeObserversFromVideoPlayerItem() {
    itemToken_.reset();
    observedItem_.reset();
}

// Sorts the item's notices by property name: status decides between failure and start, the two
// buffer properties pause and resume, and loaded ranges move the loaded bars.
void ClipDeck::itemChanged(media::PlayerItem& item, const std::string& key) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Changes of any item but the observed current one are ignored.
    if (&item != observedItem_.get()) return;
    auto keep = observedItem_; // the handling below may drop the observation
    if (key == media::kItemKeyStatus) {
        if (item.status() == media::ItemStatus::Failed) {
            // With this set, the next item that becomes ready plays on, not stopping at its first
            // frame.
            isNeedPlay_ = true;
            removeObserversFromVideoPlayerItem();
            // Must come before the player is moved away: the tokens can be removed just from the
            // player that issued them, and with videoPlayer_ null they would merely be zeroed.
            removePlayerTimeObservers();
            // The next setURL builds a new platform player.
            auto dropped = std::move(videoPlayer_);
            videoPlayerView_->videoContentView()->setPlayer(nullptr);
            if (isEducation_ && !fullScreenModeToggled_) {
                videoPlayerView_->backgroundView()->setHidden(false);
            }
            isReadyPlay_ = false;
            core::RunLoop::main()->post([dropped] {}); // released after this notice has been delivered
            loadDidFail(item.error() ? "the item failed: " + item.error()->message
                                     : std::string("the item failed"));
        } else if (item.status() == media::ItemStatus::ReadyToPlay) {
            // Reaching readiness also clears an earlier timeout, so a slow item counts as loaded
            // after all.
            loadTimer_.invalidate();
            loadFailed_ = false;
            syncPlayClock();
            // playPauseHandler toggles, so the check that nothing is playing is what makes it
            // start here. While the application is in the background the item stays paused.
            if (!isPlaying() && !appGoBackground_) {
                playWhenReady_ = true;
                playPauseHandler();
                // The first frame is obtained by starting and pausing at once; that start also
                // installs the time observers. The flag works for one item, so a page has to clear
                // it again before each video that should wait.
                if (!isNeedPlay_) {
                    // A course video shows its first frame and waits for the play button.
                    isNeedPlay_ = true;
                    pauseEducationView();
                }
                isReadyPlay_ = true;
            }
            videoPlayerView_->backgroundView()->setHidden(true);
        }
    } else if (key == media::kItemKeyPlaybackBufferEmpty) {
        if (item.playbackBufferEmpty()) {
            // Records that the deck, not the user, stopped playback. The likely-to-keep-up branch
            // needs this to resume, because a pause through the button by itself sets none of the
            // flags it tests.
            playerIsBuffering_ = true;
            if (videoPlayer_) videoPlayer_->pause();
            spinner(true);
            syncPlayPauseButtons();
        }
    } else if (key == media::kItemKeyPlaybackLikelyToKeepUp) {
        if (item.playbackLikelyToKeepUp()) {
            // Resumes if a start, an empty buffer or a scrub is waiting for data. playVideo clears
            // all three flags, so a repeated notice does not restart a video the user has paused
            // since.
            if (!isPlaying() && (playWhenReady_ || playerIsBuffering_ || scrubBuffering_)) {
                playVideo();
            }
            spinner(false);
        }
    } else if (key == media::kItemKeyLoadedTimeRanges) {
        const auto duration = playerItemDuration();
        if (duration.isValid()) {
            // With 200 seconds in total and the first range reaching 50, the fraction is 0.25. A
            // live stream's non-finite duration, or one below 0.1 seconds, gives 0 and avoids a
            // meaningless division.
            const double seconds = duration.toSeconds();
            const float fraction = std::isfinite(seconds) && seconds >= 0.1
                                       ? static_cast<float>(availableDuration() / seconds)
                                       : 0.0f;
            videoPlayerView_->progressView()->setProgress(fraction, true);
            videoPlayerView_->videoProgressView()->setCacheProgress(fraction);
        }
    }
}

bool ClipDeck::isPlaying() const {
    return videoPlayer_ && videoPlayer_->rate() != 0;
}

// Several methods use an invalid result as their sign to leave the display alone, so a missing
// player or item needs no separate check there.
media::Time ClipDeck::playerItemDuration() const {
    if (!videoPlayer_ || videoPlayer_->status() != media::PlayerStatus::ReadyToPlay) {
        return media::Time::invalid();
    }
    auto item = videoPlayer_->currentItem();
    return item ? item->duration() : media::Time::invalid();
}

// This is a position, not an amount: a first range starting at 30 and lasting 20 seconds gives 50.
// Further ranges, such as those loaded after a seek, are not counted.
float ClipDeck::availableDuration() const {
    auto item = videoPlayer_ ? videoPlayer_->currentItem() : nullptr;
    if (!item) return 0;
    const auto ranges = item->loadedTimeRanges();
    if (ranges.empty()) return 0;
    return static_cast<float>(ranges.front().start + ranges.front().duration);
}

// ---- Play and pause ----

void ClipDeck::playBtnClicked(const std::shared_ptr<void>&) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto item = videoPlayer_ ? videoPlayer_->currentItem() : nullptr;
    if (item && item->status() == media::ItemStatus::ReadyToPlay) {
        playPauseHandler();
    }
}

void ClipDeck::playPauseHandler() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The flag is used up by one call, so the rewind happens once. It comes before the toggle, so
    // playback starts from 0 and not from the end.
    if (seekToZeroBeforePlay_) {
        seekToZeroBeforePlay_ = false;
        if (videoPlayer_) videoPlayer_->seekToTime(0);
    }
    if (isPlaying()) {
        videoPlayer_->pause();
        // The full-screen ad would be offered here; nothing in this system loads one.
    } else {
        playVideo();
        spinner(false);
    }
    syncPlayPauseButtons();
    showControls();
}

// Clears each pending reason to start, so later buffer notices find nothing to resume. The player
// is started before updatePlaybackProgress because the buttons are synchronised there; that call
// also installs the ticks if the item's duration is known.
void ClipDeck::playVideo() {
    STORYAPP_DCHECK_MAIN_THREAD();
    playerIsBuffering_ = false;
    scrubBuffering_ = false;
    playWhenReady_ = false;
    appGoBackground_ = false;
    if (videoPlayer_) videoPlayer_->play();
    updatePlaybackProgress();
    core::NotificationCenter::defaultCenter().post(kEducationAudioStopNotification);
}

void ClipDeck::pauseEducationButton(const std::shared_ptr<void>&) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (isPlaying()) {
        videoPlayer_->pause();
        syncPlayPauseButtons();
    }
    showControls();
}

// Unlike pauseEducationButton, this leaves the controls as they are and pauses without asking
// whether anything plays.
void ClipDeck::pauseEducationView() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (videoPlayer_) videoPlayer_->pause();
    syncPlayPauseButtons();
}

// ---- End of an item ----

void ClipDeck::playerItemDidReachEnd(const std::shared_ptr<media::PlayerItem>& item) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Only the current item's end ends the video: another player's item, or one that already left this
    // player, is none of its business.
    if (!item || !videoPlayer_ || item != videoPlayer_->currentItem()) return;
    // playNext wraps, so a list of one entry repeats the same story. Without a list it returns at
    // once and the ended item stays in the player.
    if (allowCyclePlay_) {
        playNext();
    } else {
        // playPauseHandler uses the flag immediately: it seeks to 0 and then toggles according to
        // the player's rate.
        seekToZeroBeforePlay_ = true;
        playPauseHandler();
    }
    syncPlayPauseButtons();
    if (auto d = delegate()) {
        d->trackEvent("Video Complete", currentVideoInfo_.value("videoID", std::string()),
                      currentVideoInfo_.value("title", std::string()));
    }
    if (isEducation_ && fullScreenModeToggled_) {
        // A course video that ends in full screen returns to its page paused at its start.
        showControls();
        isAlwaysFullscreen_ = false;
        isClickBigButton_ = true;
        minimizeVideo();
        // The toggle above may have started the video again, so the course page gets an explicit
        // pause. isClickBigButton_ is raised just for the minimizeVideo call and lowered
        // afterwards.
        if (videoPlayer_) videoPlayer_->pause();
        syncPlayPauseButtons();
        isClickBigButton_ = false;
    }
}

// ---- Next and previous ----

void ClipDeck::playNext(const std::shared_ptr<void>&) {
    stepList(+1);
}

void ClipDeck::playPrevious(const std::shared_ptr<void>&) {
    stepList(-1);
}

void ClipDeck::stepList(int step) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Without a list (course videos) there is nothing to step to, and nothing counts against the limit.
    if (!playList_ || playList_->empty()) return;
    // Checked before anything changes, so a refused step leaves the current video, the index and
    // the end observation untouched.
    if (MWUtilityClass::eyeCarePlayCount()) {
        MWUtilityClass::showEyeCareAlert();
        return;
    }
    if (step < 0) endToken_.reset();
    if (isPlaying()) {
        videoPlayer_->pause();
        syncPlayPauseButtons();
    }
    if (step > 0) endToken_.reset();

    const auto count = static_cast<int32_t>(playList_->size());
    // With five entries, stepping forward from 4 gives 5 and wraps to 0; stepping back from 0
    // gives -1 and wraps to 4. The correction holds as long as the stored index was inside the
    // list.
    int32_t index = playingStoryIndex_ + step;
    if (index >= count) index = 0;
    if (index < 0) index = count - 1;
    playingStoryIndex_ = index;

    // Empties the player before the next address is started and lets the new story be counted. If
    // the entry turns out null or has no address, the index has already moved and the player stays
    // empty.
    resetPlayerStatus();
    if (step > 0) spinner(true);

    auto story = currentStory();
    if (!story) return;
    // The ID and the source address are set before the start, because the cache identifies its
    // file by videoID_ and networkChanged resumes from sourceURL_.
    videoID_ = std::to_string(story->storyID());
    sourceURL_ = story->getVideoURL();
    if (sourceURL_) {
        startPlayWithURL(*sourceURL_);
    }
    title_ = story->name().value_or("");
    if (videoPlayerView_) videoPlayerView_->setTitle(title_);
}

// ---- Reset, ticks and counting ----

void ClipDeck::resetPlayerStatus() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (videoPlayer_) {
        // Observation ends first, so removing the item cannot send notices back into itemChanged.
        // The time observers stay on the player until setURL or a quit removes them.
        removeObserversFromVideoPlayerItem();
        videoPlayer_->replaceCurrentItem(nullptr);
    }
    if (videoPlayerView_) {
        videoPlayerView_->videoProgressView()->reset();
        videoPlayerView_->currentPositionLabel()->setText("00:00/00:00");
    }
    hasRecordedPlay_ = false;
}

// Zero stands for "not installed" and makes a second call harmless. It has to run while
// videoPlayer_ still holds the player the tokens came from.
void ClipDeck::removePlayerTimeObservers() {
    if (videoPlayer_) {
        if (scrubberTimeObserver_) videoPlayer_->removeTimeObserver(scrubberTimeObserver_);
        if (playClockTimeObserver_) videoPlayer_->removeTimeObserver(playClockTimeObserver_);
    }
    scrubberTimeObserver_ = 0;
    playClockTimeObserver_ = 0;
}

void ClipDeck::updatePlaybackProgress() {
    STORYAPP_DCHECK_MAIN_THREAD();
    syncPlayPauseButtons();
    showControls();
    const auto duration = playerItemDuration();
    // Before the item is ready there is no interval to compute, so no ticks are installed; a later
    // playVideo tries again.
    if (!duration.isValid()) return;
    const double seconds = duration.toSeconds();
    auto scrubber = videoPlayerView_->videoScrubber();
    auto loaded = videoPlayerView_->progressView();
    // Written as a negated comparison so that a NaN duration is caught along with zero. Such an
    // item has no position to show on a bar, so both bars are hidden and the label is updated
    // once.
    if (duration.isIndefinite() || !(seconds > 0)) {
        scrubber->setHidden(true);
        loaded->setHidden(true);
        syncPlayClock();
        return;
    }
    scrubber->setHidden(false);
    loaded->setHidden(false);
    std::weak_ptr<ClipDeck> weak = weak_from_this();
    if (!scrubberTimeObserver_) {
        const double width = scrubber->frame().size.width > 0 ? scrubber->frame().size.width : kScrubberWidth;
        // One tick per half unit of slider width: 181 seconds over a width of 362 gives 0.25
        // seconds. Longer videos tick less often, as their thumb moves more slowly. The token
        // check above keeps repeated plays from adding observers.
        const double interval = 0.5 * seconds / width;
        scrubberTimeObserver_ = videoPlayer_->addPeriodicTimeObserver(interval, [weak](double) {
            if (auto self = weak.lock()) self->syncScrubber();
        });
    }
    if (!playClockTimeObserver_) {
        playClockTimeObserver_ = videoPlayer_->addPeriodicTimeObserver(1.0, [weak](double) {
            if (auto self = weak.lock()) self->syncPlayClock();
        });
    }
}

void ClipDeck::syncScrubber() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto scrubber = videoPlayerView_->videoScrubber();
    const auto duration = playerItemDuration();
    if (!duration.isValid()) {
        scrubber->setMinimumValue(0);
        return;
    }
    const double seconds = duration.toSeconds();
    if (!std::isfinite(seconds) || seconds <= 0) return;
    const double fraction = videoPlayer_->currentTime() / seconds;
    const float minimum = scrubber->minimumValue();
    const float maximum = scrubber->maximumValue();
    scrubber->setValue(static_cast<float>(minimum + (maximum - minimum) * fraction));
    videoPlayerView_->videoProgressView()->setPlayProgress(static_cast<float>(fraction));

    // Counts one play when a tick finds the position past the middle, so a seek beyond it counts
    // as well. The flag is set before the kind of video is examined, so a video with no matching
    // kind is not looked at again on later ticks.
    if (fraction > 0.5 && !hasRecordedPlay_) {
        hasRecordedPlay_ = true;
        auto story = currentStory();
        if (storyType_ == kLocalLibraryStoryType) {
            recordLocalVideoPlayCounts();
        } else if (!isEducation_ && story) {
            MWStatHelper::addPlayedCountWithStoryID(story->storyID());
        } else if (isEducation_) {
            int64_t id = 0;
            const char* end = videoID_.data() + videoID_.size();
            // The ID is sent if the whole string is one number: "12a" parses as 12 but stops
            // before the end and is skipped. The event below is reported either way.
            if (auto [ptr, ec] = std::from_chars(videoID_.data(), end, id); ec == std::errc() && ptr == end) {
                MWRozAdazServantHelper::sendListenCourse(id);
            }
            MWStatHelper::reportEvent(kEducationVideoPlayEvent);
        }
    }
}

// The count changes in memory at once, a missing count becoming 1, while the stored story is
// updated through the operation queue. The block holds its own reference, so the list may be
// replaced before it runs.
void ClipDeck::recordLocalVideoPlayCounts() {
    auto story = currentStory();
    if (!story) return;
    story->setPlayCounts(story->playCounts().value_or(0) + 1);
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
        [story] { MWLocalStoryHandler::modifyLocalStory(story); }, {}));
}

void ClipDeck::syncPlayClock() {
    STORYAPP_DCHECK_MAIN_THREAD();
    const auto duration = playerItemDuration();
    if (!duration.isValid() || !videoPlayerView_) return;
    // Tested ahead of the finiteness check, which would otherwise return without writing the
    // label.
    if (duration.isIndefinite()) {
        videoPlayerView_->currentPositionLabel()->setText("LIVE");
        return;
    }
    const double seconds = duration.toSeconds();
    if (!std::isfinite(seconds)) return;
    // Position 65.8 of 200.4 seconds is shown as "01:05/03:20"; the formatter rounds the total
    // down in the same way.
    const double now = std::floor(videoPlayer_->currentTime());
    videoPlayerView_->currentPositionLabel()->setText(stringFormattedTimeFromSeconds(now) + "/" +
                                                      stringFormattedTimeFromSeconds(seconds));
}

// ---- Life cycle ----

void ClipDeck::appWillResignActive() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // While this is set, an item that becomes ready does not start by itself; playVideo clears it.
    appGoBackground_ = true;
    showControls();
    syncPlayPauseButtons();
    (void)media::AudioSession::sharedInstance()->setActive(false);
    isPlayingBeforeGoBackground_ = isPlaying();
}

void ClipDeck::appDidBecomeActive() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto session = media::AudioSession::sharedInstance();
    (void)session->setCategory(media::kCategoryPlayback);
    (void)session->setActive(true);
    // A video the user had paused stays paused on return. The session is made active first, so it
    // is ready before the sound resumes.
    if (isPlayingBeforeGoBackground_) {
        playVideo();
    }
}

void ClipDeck::networkChanged() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The cache restarts its download when the network comes back; the player follows its buffer. The
    // story type is not looked at: a remote video of the local library's list, played straight, is fetched
    // into its cache file from here on too.
    if (videoHasQuit_ || !allowCacheData_ || !sourceURL_ || MWUtilityClass::isDocumentURL(*sourceURL_))
        return;
    if (net::Reachability::networkStatus() == net::NotReachable) return;
    // The source already in use takes precedence. A video that was playing straight from its
    // address has none, so the registered one is taken and remembered for the quit to stop.
    auto cache = cacheInUse_ ? cacheInUse_ : videoCacheSource();
    if (!cache) return;
    cacheInUse_ = cache;
    if (!cache->resumeCaching(videoID_, *sourceURL_, localURLHandler())) {
        core::Log::write(core::LogLevel::Warning, "video", "the video cache did not start again");
    }
}

void ClipDeck::seekToProgressBarAndPlay() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto item = videoPlayer_ ? videoPlayer_->currentItem() : nullptr;
    if (!item || !videoPlayerView_) return;
    const double seconds = item->duration().toSeconds();
    if (!std::isfinite(seconds)) return;
    seekToFractionThenPlay(seconds, videoPlayerView_->videoProgressView()->currentPlayingProgress());
}

// Needs an existing player. The target is a whole second: 200.5 seconds at fraction 0.5 is 100.25,
// so the seek goes to 100. The callback ignores its result and plays even if the seek was not
// completed.
void ClipDeck::seekToFractionThenPlay(double seconds, double fraction) {
    std::weak_ptr<ClipDeck> weak = weak_from_this();
    videoPlayer_->seekToTime(std::floor(seconds * fraction), [weak](bool) {
        auto self = weak.lock();
        if (!self) return;
        if (!self->isPlaying()) self->playVideo();
        self->spinner(false);
    });
}

// ---- Quit ----

void ClipDeck::quitVideoClicked(const std::shared_ptr<void>&) {
    STORYAPP_DCHECK_MAIN_THREAD();
    MWStatHelper::endEvent(kVideoPlayedTimeEvent);
    MWStatHelper::endEvent(kVideoPlayTotalTimesEvent);
    if (videoHasQuit_) return;
    // Set before the teardown, so a failure notice or a cache address arriving meanwhile is
    // ignored, and a nested call from a page stops at the check above.
    videoHasQuit_ = true;

    auto& app = ui::Application::shared();
    app.setStatusBarStyle(ui::StatusBarStyle::Default);
    app.setStatusBarHidden(false);
    hideTimer_.invalidate();
    loadTimer_.invalidate();
    stopObservingNotifications();
    minimizeVideo();

    // Observers leave before the item does, so emptying the player triggers no callbacks. The
    // player object is kept and setURL reuses it.
    removePlayerTimeObservers();
    removeObserversFromVideoPlayerItem();
    if (videoPlayer_) videoPlayer_->replaceCurrentItem(nullptr);
    // Back to the default type, so a page showing local library videos must set the type again
    // before its next start.
    storyType_ = 0;
    sourceURL_.reset();

    // Raised before the cache is stopped, so an address already under way is refused even if a new
    // video clears videoHasQuit_ before it arrives.
    ++startGeneration_;
    if (allowCacheData_ && cacheInUse_) {
        cacheInUse_->stop();
    }
    cacheInUse_.reset();

    auto d = delegate();
    if (d && d->handlesVideoQuit()) {
        d->videoQuit();
    } else {
        delegate_.reset();
        if (auto page = containingViewController(); page && page->isViewLoaded()) {
            if (auto super = page->view()->superview()) super->bringSubviewToFront(page->view());
        }
    }
    // Cleared last: minimizeVideo and the page's videoQuit above still see the deck in course
    // mode.
    isEducation_ = false;
}
