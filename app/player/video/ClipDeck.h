#pragma once
// ClipDeck: the application's one video player. It owns one media::Player and one VideoPlayerView, plays a
// video straight from its address or through the video cache (a growing file served on 127.0.0.1), keeps
// the views up to date (spinner, time, loaded and played fractions, play/pause images), steps through the
// story list, counts plays, follows the application's life cycle, and shows the player full screen or
// embedded in a course page.
//
//     auto deck = ClipDeck::videoPlayerWithContainingViewController(screen, nullptr, true);
//     deck->setPlayList(list);
//     deck->setAllowCacheData(true);
//     deck->playVideoWithTitle(title, url, videoID, std::nullopt, false, true);
//     ...
//     deck->quitVideoClicked(nullptr);   // the player and its view outlive the quit and serve the next video
//
// Only the current item is observed and only the current item's end ends the video: an item that left the
// player (replaced, failed, quit) never touches the current video.
//
// Thread contract: main thread only. There is one instance for the life of the process, made by the
// first videoPlayerWithContainingViewController; shared() answers it (null before).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/player/video/MWVideoProgressView.h"
#include "app/player/video/VideoPlayerView.h"
#include "platform/core/Json.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Timer.h"
#include "platform/media/Player.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"

class MWAStory;
class FullScreenViewController;

// Posted (no object) by every playVideo, so that a course page stops its own audio.
inline constexpr const char* kEducationAudioStopNotification = "education_audio_stop";
// Observed from the instance itself while a top view hides with the controls.
inline constexpr const char* kVideoPlayerWillShowControlsNotification =
    "VideoPlayerWillShowControlsNotification";
// The application's activity changes the player follows (posted on the default centre by the application
// delegate).
inline constexpr const char* kVideoAppWillResignActiveNotification =
    "UIApplicationWillResignActiveNotification";
inline constexpr const char* kVideoAppDidBecomeActiveNotification =
    "UIApplicationDidBecomeActiveNotification";

namespace core {
template <typename T> class SharedSlot;
} // namespace core
namespace ui {
class Switch;
class View;
class ViewController;
} // namespace ui

// What a page hosting the video player is told; every operation is optional.
class VideoPlayerDelegate {
public:
    virtual ~VideoPlayerDelegate() = default;
    virtual void trackEvent(const std::string& /*event*/, const std::string& /*videoID*/,
                            const std::string& /*title*/) {}
    // Sent at a quit only to a page that handles it (handlesVideoQuit); for any other page the deck forgets
    // the delegate and brings the hosting page's view to the front.
    virtual void videoQuit() {}
    virtual bool handlesVideoQuit() const { return false; }
    virtual void videoDidShow(const std::shared_ptr<ui::ViewController>& /*fullScreenController*/) {}
    virtual void fullScreenToggled() {}
    virtual void setFullScreenToggled(bool /*toggled*/) {}
};

// The video cache the deck plays through when caching is on: a download into a growing cache file and a
// loopback server that serves it. Registered once at start-up; without one, every video plays straight
// from its address.
class VideoCacheSource {
public:
    virtual ~VideoCacheSource() = default;
    // Starts (or resumes) caching `videoID` from `sourceURL`. `play` runs on the main thread with the
    // 127.0.0.1 address to hand to the player, once there is something to play (at once, before returning,
    // when a cache file already exists). Returns false when caching cannot start (the server did not
    // start): the video then has no item. `play` is not called after stop().
    virtual bool startCaching(const std::string& videoID, const std::string& sourceURL,
                              std::function<void(const std::string& localURL)> play) = 0;
    // Whether a cache file for `videoID` exists.
    virtual bool hasLocalCache(const std::string& videoID) = 0;
    // Cancels the download and stops the server.
    virtual void stop() = 0;
    // The network came back while `videoID` plays from `sourceURL` (through the cache or straight from the
    // address): the download starts again into the cache file without a reset. When a cache file exists
    // and the player has an item, the player keeps it and goes on from where its progress bar stands;
    // otherwise `play` is called, as for startCaching, once the download answers. False when caching
    // cannot start.
    virtual bool resumeCaching(const std::string& /*videoID*/, const std::string& /*sourceURL*/,
                               std::function<void(const std::string& localURL)> /*play*/) {
        return false;
    }
};

class ClipDeck : public std::enable_shared_from_this<ClipDeck>,
                 public MWPlayerProgressDelegate,
                 public MWVideoProgressDragDelegate,
                 public ui::GestureRecognizerDelegate {
public:
    // The one instance, created on first use; each call rebinds the hosting page (not retained), the
    // optional top view (not retained), the flag, sets allowCyclePlay and begins the two timed statistics
    // events.
    static std::shared_ptr<ClipDeck> videoPlayerWithContainingViewController(
        const std::shared_ptr<ui::ViewController>& containingViewController,
        const std::shared_ptr<ui::View>& optionalTopView, bool hideTopViewWithControls);
    // The instance when one was made, else null.
    static std::shared_ptr<ClipDeck> shared();
    // Tests, between cases: forgets the instance.
    static void destroyForTesting();

    // The video cache (null: none, videos play from their address). Set at start-up.
    static void setVideoCacheSource(std::shared_ptr<VideoCacheSource> source);
    static std::shared_ptr<VideoCacheSource> videoCacheSource();

    // "mm:ss", or "HH:mm:ss" from 3600 seconds on (negative values count as 0).
    static std::string stringFormattedTimeFromSeconds(double seconds);

    ClipDeck();
    ~ClipDeck() override;

    // Configuration.
    int32_t storyType() const { return storyType_; }
    void setStoryType(int32_t v) { storyType_ = v; }
    bool allowPortraitFullscreen() const { return allowPortraitFullscreen_; }
    void setAllowPortraitFullscreen(bool v) { allowPortraitFullscreen_ = v; }
    bool allowCacheData() const { return allowCacheData_; }
    void setAllowCacheData(bool v) { allowCacheData_ = v; }
    // Null in course mode.
    const std::optional<std::vector<std::shared_ptr<MWAStory>>>& playList() const { return playList_; }
    void setPlayList(std::optional<std::vector<std::shared_ptr<MWAStory>>> v) { playList_ = std::move(v); }
    int32_t playingStoryIndex() const { return playingStoryIndex_; }
    void setPlayingStoryIndex(int32_t v) { playingStoryIndex_ = v; }
    bool playInFullScreen() const { return playInFullScreen_; }
    void setPlayInFullScreen(bool v) { playInFullScreen_ = v; }
    bool isEducation() const { return isEducation_; }
    void setIsEducation(bool v) { isEducation_ = v; }
    bool allowCyclePlay() const { return allowCyclePlay_; }
    void setAllowCyclePlay(bool v) { allowCyclePlay_ = v; }
    bool isNeedPlay() const { return isNeedPlay_; }
    void setIsNeedPlay(bool v) { isNeedPlay_ = v; }
    const std::optional<std::string>& strUrl() const { return strUrl_; }
    void setStrUrl(std::optional<std::string> v) { strUrl_ = std::move(v); }
    std::shared_ptr<VideoPlayerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<VideoPlayerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<ui::ViewController> containingViewController() const {
        return containingViewController_.lock();
    }
    std::shared_ptr<ui::View> topView() const { return topView_.lock(); }
    bool hideTopViewWithControls() const { return hideTopViewWithControls_; }

    // --- Core ---

    // Starts a video. `playInFullScreen` is not read: the property of the same name decides.
    void playVideoWithTitle(const std::optional<std::string>& title, const std::optional<std::string>& url,
                            const std::string& videoID, const std::optional<std::string>& shareURL,
                            bool isStreaming, bool playInFullScreen);
    // Plays `url` straight, or through the video cache when caching is on, the address is remote and the
    // video was not started from the local library's list.
    void startPlayWithURL(const std::string& url);
    // Puts an address into the platform player (a new item, observed while it is current).
    void setURL(const std::string& url);
    // The play/pause buttons: toggles only while the current item is ready to play.
    void playBtnClicked(const std::shared_ptr<void>& sender = nullptr);
    void playPauseHandler();
    void playVideo();
    // Pauses a playing video and shows the controls (the course pages call it before anything else sounds).
    void pauseEducationButton(const std::shared_ptr<void>& sender = nullptr);
    void pauseEducationView();
    // Next and previous entries of the list (wrapping); refused at the day's eye-care limit.
    void playNext(const std::shared_ptr<void>& sender = nullptr);
    void playPrevious(const std::shared_ptr<void>& sender = nullptr);
    // The end of the current item (an end notice of any other item is ignored).
    void playerItemDidReachEnd(const std::shared_ptr<media::PlayerItem>& item);
    // Leaves the player; a second call only ends the timed statistics events again.
    void quitVideoClicked(const std::shared_ptr<void>& sender = nullptr);
    // Empties the platform player, the bars and the time label; the next play may be counted again.
    void resetPlayerStatus();

    // Whether the platform player's rate is not 0.
    bool isPlaying() const;
    // Invalid until the platform player and its item are ready.
    media::Time playerItemDuration() const;
    // End of the first loaded range, in seconds (0 when none).
    float availableDuration() const;
    void updatePlaybackProgress();
    void syncScrubber();
    void syncPlayClock();
    void recordLocalVideoPlayCounts();
    void removePlayerTimeObservers();
    void removeObserversFromVideoPlayerItem();

    void appWillResignActive();
    void appDidBecomeActive();
    // The network-status monitor's change: with a network, caching allowed and a remote source address,
    // the video's cache download starts again (resumeCaching), whether the video started through the cache
    // or straight from its address (a remote video of the local library's list, which then moves to the
    // loopback address at the download's answer).
    void networkChanged();
    // The network came back while a cached video plays: when the item's duration is finite, the player
    // seeks to floor(duration x the visible bar's played fraction) and, once there, plays if it is not
    // playing and stops the spinner. The item stays.
    void seekToProgressBarAndPlay();
    void deviceOrientationChange();

    // --- Presentation ---

    void loadVideoPlayerView();
    void launchFullScreen();
    void minimizeVideo();
    // The course layout's full-screen button: shows the controls, then enters or leaves full screen.
    void bigBtnClicked(const std::shared_ptr<void>& sender = nullptr);
    void fullScreenButtonHandler();
    void showControls();
    void hideControlsAnimated(bool animated);
    void videoTapHandler();
    void syncPlayPauseButtons();
    void scrubbingDidBegin();
    void scrubberIsScrolling();
    void scrubbingDidEnd();
    void setTopView(const std::shared_ptr<ui::View>& view);
    void shareButtonHandler();
    void presentShareOptions();
    // floor(duration x the hidden slider's value); 0 when that is not above 0 or the duration is not finite.
    double currentTime() const;
    // A turn of the interface forced by the player: rotation is locked for kRotationLockDuration
    // (unlockRotationLock() then), the orientation the player wants now (landscape with the home button on
    // the right in full screen, portrait otherwise) is recorded, the player view's superview is laid out
    // for it, and the delegate gets setFullScreenToggled(). The window itself has one orientation.
    void forceOrientationChange();
    void unlockRotationLock();
    bool rotationIsLocked() const { return rotationIsLocked_; }
    ui::InterfaceOrientation wantedOrientation() const { return wantedOrientation_; }
    // The inset of the control area: makes the player view when there is none yet, keeps the insets and
    // hands them to the view.
    VideoPlayerView::EdgeInsets controlsEdgeInsets() const { return controlsEdgeInsets_; }
    void setControlsEdgeInsets(VideoPlayerView::EdgeInsets insets);
    // A cache switch: allowCacheData takes its state.
    void switchChanged(const ui::Switch& sender);
    // The alert for a stream that cannot be fetched (one button, no delegate).
    void showCannotFetchStreamError();
    // The current video could not be loaded: its item failed, or kLoadTimeout passed after its start
    // without an item ready to play (no address, a non-media or a stalled one). The spinner stops and
    // showCannotFetchStreamError() tells the user, once per start; an item that still becomes ready later
    // plays as usual.
    bool loadFailed() const { return loadFailed_; }

    // MWPlayerProgressDelegate (the visible bar).
    void progressSliderDragBegin() override;
    void progressSliderDragEnd() override;
    // MWVideoProgressDragDelegate: each step of a drag of the visible bar moves the hidden slider's value to
    // the thumb's fraction and shows that time in the time label (scrubberIsScrolling).
    void progressSliderDragMoved() override;
    // ui::GestureRecognizerDelegate (the tap recogniser): no touch inside the control bar or on a button.
    bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer& recognizer, ui::Point location) override;
    bool gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer&,
                                                        ui::GestureRecognizer&) override {
        return true;
    }

    // --- State, for the pages and for tests ---

    const std::shared_ptr<media::Player>& videoPlayer() const { return videoPlayer_; }
    const std::shared_ptr<VideoPlayerView>& videoPlayerView() const { return videoPlayerView_; }
    const std::shared_ptr<FullScreenViewController>& fullscreenViewController() const {
        return fullscreenViewController_;
    }
    const std::string& title() const { return title_; }
    const std::string& videoID() const { return videoID_; }
    const std::optional<std::string>& sourceURL() const { return sourceURL_; }
    const core::Json& currentVideoInfo() const { return currentVideoInfo_; }
    bool hasLocalCache() const { return hasLocalCache_; }
    bool hasRecordedPlay() const { return hasRecordedPlay_; }
    bool videoHasQuit() const { return videoHasQuit_; }
    bool playWhenReady() const { return playWhenReady_; }
    bool scrubBuffering() const { return scrubBuffering_; }
    bool appGoBackground() const { return appGoBackground_; }
    bool isPlayingBeforeGoBackground() const { return isPlayingBeforeGoBackground_; }
    bool isShowController() const { return isShowController_; }
    bool isHideController() const { return isHideController_; }
    bool isReadyPlay() const { return isReadyPlay_; }
    bool fullScreenModeToggled() const { return fullScreenModeToggled_; }
    bool seekToZeroBeforePlay() const { return seekToZeroBeforePlay_; }
    bool restoreVideoPlayStateAfterScrubbing() const { return restoreVideoPlayStateAfterScrubbing_; }
    bool playerIsBuffering() const { return playerIsBuffering_; }
    bool showShareOptions() const { return showShareOptions_; }
    ui::Rect previousBounds() const { return previousBounds_; }
    bool isClickBigButton() const { return isClickBigButton_; }
    void setIsClickBigButton(bool v) { isClickBigButton_ = v; }
    // The player is in the full-screen presentation (stories from the start, courses after the big button).
    bool isAlwaysFullscreen() const { return isAlwaysFullscreen_; }
    void setIsAlwaysFullscreen(bool v) { isAlwaysFullscreen_ = v; }
    // Same as fullScreenModeToggled.
    bool isFullScreen() const { return fullScreenModeToggled_; }
    // Whether the two ticks are installed.
    bool hasTimeObservers() const { return scrubberTimeObserver_ != 0 || playClockTimeObserver_ != 0; }
    // Whether a delayed hide of the controls is pending.
    bool hideControlsPending() const { return hideTimer_.isValid(); }

    // What the last playVideoWithTitle was given.
    struct VideoRequest {
        std::optional<std::string> title;
        std::optional<std::string> url;
        std::string videoID;
        std::optional<std::string> shareURL;
        bool isStreaming = false;
        bool playInFullScreen = false;
    };
    const std::optional<VideoRequest>& lastRequest() const { return lastRequest_; }
    // How many videos were started with playVideoWithTitle.
    int playCount() const { return playCount_; }

    static constexpr double kControlsFadeDuration = 0.4;
    static constexpr double kControlsAutoHideDelay = 4.0;
    static constexpr double kFullScreenResizeDuration = 0.45;
    static constexpr double kFullScreenFadeInDuration = 0.25;
    static constexpr double kCourseEmbeddedHeight = 180;
    static constexpr double kRotationLockDuration = 0.5;
    // How long a start may take to give an item that is ready to play.
    static constexpr double kLoadTimeout = 30.0;

private:
    // The one instance: made by the first video, kept until destroyForTesting() or SharedSlots::resetAll().
    static core::SharedSlot<ClipDeck>& slot();
    void observeItem(const std::shared_ptr<media::PlayerItem>& item);
    void itemChanged(media::PlayerItem& item, const std::string& key);
    void startObservingLifeCycle();
    void stopObservingNotifications();
    void spinner(bool on);
    // Seeks the current item to `fraction` of `seconds` (whole seconds); once the seek lands, plays if paused
    // and stops the spinner.
    void seekToFractionThenPlay(double seconds, double fraction);
    void wireControls();
    void setControlsAlpha(double alpha);
    std::shared_ptr<MWAStory> currentStory() const;
    // Steps the list by `step` (+1 next, -1 previous) after the eye-care check.
    void stepList(int step);
    void rootPresent();
    void loadDidFail(const std::string& why);
    // Hands a cache's loopback address to the player, unless a later start or a quit came first.
    std::function<void(const std::string&)> localURLHandler();

    int32_t storyType_ = 0;
    bool allowPortraitFullscreen_ = false;
    bool allowCacheData_ = false;
    std::optional<std::vector<std::shared_ptr<MWAStory>>> playList_;
    int32_t playingStoryIndex_ = 0;
    bool playInFullScreen_ = false;
    bool isEducation_ = false;
    bool allowCyclePlay_ = false;
    bool isNeedPlay_ = false;
    std::optional<std::string> strUrl_;
    std::weak_ptr<VideoPlayerDelegate> delegate_;
    std::weak_ptr<ui::ViewController> containingViewController_;
    std::weak_ptr<ui::View> topView_;
    bool hideTopViewWithControls_ = false;

    std::string title_;
    std::string videoID_;
    bool hasLocalCache_ = false;
    bool hasRecordedPlay_ = false;
    bool videoHasQuit_ = false;
    bool playWhenReady_ = false;
    bool scrubBuffering_ = false;
    bool showShareOptions_ = false;
    bool appGoBackground_ = false;
    bool isPlayingBeforeGoBackground_ = false;
    bool isShowController_ = false;
    bool isHideController_ = false;
    std::optional<std::string> sourceURL_;
    bool isReadyPlay_ = false;
    bool fullScreenModeToggled_ = false;
    bool isAlwaysFullscreen_ = false;
    bool isClickBigButton_ = false;
    bool restoreVideoPlayStateAfterScrubbing_ = false;
    bool seekToZeroBeforePlay_ = false;
    bool playerIsBuffering_ = false;
    core::Json currentVideoInfo_ = core::Json::object();
    ui::Rect previousBounds_;
    VideoPlayerView::EdgeInsets controlsEdgeInsets_;

    std::shared_ptr<media::Player> videoPlayer_;
    std::shared_ptr<VideoPlayerView> videoPlayerView_;
    std::shared_ptr<FullScreenViewController> fullscreenViewController_;
    std::shared_ptr<ui::TapGestureRecognizer> tapRecognizer_;
    bool controlsWired_ = false;
    media::Player::TimeObserverToken scrubberTimeObserver_ = 0;
    media::Player::TimeObserverToken playClockTimeObserver_ = 0;
    // The item being observed (the player's current item) and its property observation.
    std::shared_ptr<media::PlayerItem> observedItem_;
    core::ObserverToken itemToken_;
    core::ObserverToken endToken_;
    std::vector<core::ObserverToken> lifeCycleTokens_;
    core::ObserverToken topViewToken_;
    core::Timer hideTimer_;
    bool rotationIsLocked_ = false;
    core::Timer rotationLockTimer_;
    ui::InterfaceOrientation wantedOrientation_ = ui::OrientationPortrait;
    // The end of the controls' current fade (in or out).
    core::Timer fadeTimer_;
    // The cache source the current video plays through (stopped at quit), and a generation number so that
    // a late address from an earlier start is dropped.
    std::shared_ptr<VideoCacheSource> cacheInUse_;
    uint64_t startGeneration_ = 0;

    // Runs from each start until its item is ready (or the player quits).
    core::Timer loadTimer_;
    bool loadFailed_ = false;

    std::optional<VideoRequest> lastRequest_;
    int playCount_ = 0;
};
