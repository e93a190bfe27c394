// ClipDeck's presentation: where the player view lives (presented full screen over the application, or
// embedded 180 points high in a course page), entering and leaving full screen, the course mode's big
// button and rotation, showing and hiding the controls, and seeking with the progress bar.
#include <cmath>

#include "app/player/video/ClipDeck.h"
#include "app/player/video/FullScreenViewController.h"
#include "app/player/video/VideoPlayerView.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/Window.h"

namespace {

// The controller that presents over everything: the key window's root, or what it presents on top.
std::shared_ptr<ui::ViewController> videoTopPresenter() {
    // Without a key window this returns null, and launchFullScreen then completes its presentation
    // by itself. Otherwise it follows the chain of presented controllers to the last one, the one
    // with nothing over it yet.
    auto window = ui::Application::shared().keyWindow();
    auto top = window ? window->rootViewController() : nullptr;
    while (top && top->presentedViewController()) {
        top = top->presentedViewController();
    }
    return top;
}

// The alert for a video that cannot be loaded, in the app's words.
constexpr const char* kCannotFetchTitle = "提示";
constexpr const char* kCannotFetchMessage = "视频加载失败，请检查网络后重试";

} // namespace

// ---- The view ----

void ClipDeck::loadVideoPlayerView() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The view is created once and kept for later videos; a repeated call resets what it shows.
    // setControlsEdgeInsets may have created it already, and then that view is used here.
    if (!videoPlayerView_) {
        videoPlayerView_ = VideoPlayerView::create(ui::Rect{}, isEducation_);
    }
    // A course video starts in its embedded layout and needs the address and the ready flag; other
    // videos take the normal layout.
    if (isEducation_) {
        videoPlayerView_->showEducationView(strUrl_, isReadyPlay_);
    } else {
        videoPlayerView_->showNormalView();
    }
    currentVideoInfo_ = core::Json::object();
    // shared_from_this() needs a shared_ptr that already owns the deck, so this method cannot run
    // from a constructor.
    videoPlayerView_->videoProgressView()->setTarget(
        std::static_pointer_cast<MWPlayerProgressDelegate>(shared_from_this()));
    videoPlayerView_->setIsEducation(isEducation_);
    videoPlayerView_->setClipsToBounds(false);
    wireControls();
}

void ClipDeck::wireControls() {
    // The view lives as long as the player: its controls and its tap recogniser are connected once, so
    // one tap runs one action (a second recogniser would show and hide the controls in the same tap).
    if (controlsWired_) return;
    controlsWired_ = true;
    auto self = shared_from_this();
    // The handlers are stored in controls that the deck itself holds through its view. A strong
    // pointer in them would form a cycle and keep the deck alive for good.
    std::weak_ptr<ClipDeck> weak = self;
    // Adapts a member function without arguments to a control handler; once the deck is gone the
    // handler does nothing.
    auto on = [weak](void (ClipDeck::*method)()) {
        return [weak, method](ui::Control&) {
            if (auto deck = weak.lock()) ((*deck).*method)();
        };
    };
    // The same for actions that take a sender. They get nullptr, so an action wired here cannot
    // tell from its argument which button was tapped.
    auto onSender = [weak](void (ClipDeck::*method)(const std::shared_ptr<void>&)) {
        return [weak, method](ui::Control&) {
            if (auto deck = weak.lock()) ((*deck).*method)(nullptr);
        };
    };
    auto& v = *videoPlayerView_;
    constexpr unsigned kTap = ui::ControlEventTouchUpInside;
    v.backButton()->addHandler(kTap, onSender(&ClipDeck::quitVideoClicked));
    v.educationBackButton()->addHandler(kTap, onSender(&ClipDeck::quitVideoClicked));
    v.previousButton()->addHandler(kTap, onSender(&ClipDeck::playPrevious));
    v.nextButton()->addHandler(kTap, onSender(&ClipDeck::playNext));
    v.playPauseButton()->addHandler(kTap, onSender(&ClipDeck::playBtnClicked));
    v.eduPlayPauseButton()->addHandler(kTap, onSender(&ClipDeck::playBtnClicked));
    v.bigPlayButton()->addHandler(kTap, onSender(&ClipDeck::bigBtnClicked));
    v.videoScrubber()->addHandler(ui::ControlEventTouchDown, on(&ClipDeck::scrubbingDidBegin));
    v.videoScrubber()->addHandler(ui::ControlEventValueChanged, on(&ClipDeck::scrubberIsScrolling));
    // Releasing outside the slider ends the drag too. Without that event a finger that slid off
    // would leave the video paused and the seek undone.
    v.videoScrubber()->addHandler(ui::ControlEventTouchUpInside | ui::ControlEventTouchUpOutside,
                                  on(&ClipDeck::scrubbingDidEnd));

    tapRecognizer_ = std::make_shared<ui::TapGestureRecognizer>();
    // As delegate the deck filters touches in gestureRecognizerShouldReceiveTouch, which keeps a
    // tap on a button from toggling the controls as well.
    tapRecognizer_->setDelegate(std::static_pointer_cast<ui::GestureRecognizerDelegate>(self));
    tapRecognizer_->addHandler([weak](ui::GestureRecognizer&) {
        if (auto deck = weak.lock()) deck->videoTapHandler();
    });
    videoPlayerView_->addGestureRecognizer(tapRecognizer_);
}

// Decides whether a touch may count as a tap on the video. The whole control bar is excluded, gaps
// between its buttons included; elsewhere a touch is refused when the view it hits is a button or
// lies inside one.
bool ClipDeck::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer&, ui::Point location) {
    if (!videoPlayerView_) return true;
    auto bar = videoPlayerView_->playerControlBar();
    // pointInside works in the bar's own coordinates, so the location is converted from the player
    // view's first.
    if (bar->pointInside(videoPlayerView_->convertPoint(location, bar.get()))) return false;
    auto hit = videoPlayerView_->hitTest(location);
    // Climbs from the deepest view hit up to the player view, so a label or image inside a button
    // counts as that button. With no view hit the loop is skipped and the tap is accepted.
    for (auto v = hit; v && v.get() != videoPlayerView_.get(); v = v->superview()) {
        if (std::dynamic_pointer_cast<ui::Button>(v)) return false;
    }
    return true;
}

// ---- Full screen ----

void ClipDeck::launchFullScreen() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!fullScreenModeToggled_) {
        // Set before hideControlsAnimated, which reads it to decide whether the top view and the
        // status bar are hidden too.
        fullScreenModeToggled_ = true;
        if (!isAlwaysFullscreen_) hideControlsAnimated(true);
        if (!fullscreenViewController_) {
            fullscreenViewController_ = std::make_shared<FullScreenViewController>();
        }
        fullscreenViewController_->setAllowPortraitFullscreen(allowPortraitFullscreen_);
        auto stage = fullscreenViewController_->fullScreenView();

        videoPlayerView_->setFullscreen(true);
        stage->addSubview(videoPlayerView_);
        if (auto d = delegate()) d->videoDidShow(fullscreenViewController_);
        if (auto top = topView()) stage->addSubview(top);

        // With isAlwaysFullscreen_ the view stays invisible until the presentation is complete,
        // then fades in while it grows from the centre. Otherwise it is resized from its present
        // frame right away.
        if (isAlwaysFullscreen_) {
            videoPlayerView_->setAlpha(0);
        } else {
            // Kept before the resize starts, because minimizeVideo takes the origin and width of
            // the embedded frame from it.
            previousBounds_ = videoPlayerView_->frame();
            auto view = videoPlayerView_;
            ui::View::animate(kFullScreenResizeDuration, [view, stage] { view->setFrame(stage->bounds()); });
        }

        std::weak_ptr<ClipDeck> weak = weak_from_this();
        // Runs when the presentation is complete. By then the deck may be gone or minimizeVideo
        // may have cleared the flag; in both cases nothing may be touched.
        auto presented = [weak] {
            auto self = weak.lock();
            if (!self || !self->fullScreenModeToggled_) return;
            auto view = self->videoPlayerView_;
            auto parent = view->superview();
            if (!parent) return;
            const auto b = parent->bounds();
            if (self->isAlwaysFullscreen_) {
                // A rectangle without size at the middle of the stage: bounds of 800 by 400 give
                // (400, 200, 0, 0).
                const ui::Rect centre(b.size.width / 2, b.size.height / 2, 0, 0);
                // The starting frame must take effect at once, so that the animation below grows
                // the view from this point.
                ui::View::performWithoutAnimation([&] { view->setFrame(centre); });
                // minimizeVideo shrinks a story video back to this same point.
                self->previousBounds_ = centre;
                ui::View::animate(kFullScreenFadeInDuration, [view, b] {
                    view->setAlpha(1);
                    view->setFrame(ui::Rect(0, -10, b.size.width, b.size.height));
                });
                // After the change of layout the loaded fraction is copied to both progress
                // displays and the scrubber is synchronised again. minimizeVideo does the same on
                // the way back.
                if (self->isEducation_) {
                    view->showEducationNormalView();
                    const float loaded = view->videoProgressView()->getProgress();
                    view->progressView()->setProgress(loaded, false);
                    view->videoProgressView()->setCacheProgress(loaded);
                    self->syncScrubber();
                }
            }
            if (auto top = self->topView()) {
                // The top view takes the player's new width and keeps its own height.
                top->setFrame(ui::Rect(0, 0, view->frame().size.width, top->frame().size.height));
            }
            if (auto d = self->delegate()) d->setFullScreenToggled(self->fullScreenModeToggled_);
        };
        auto presenter = videoTopPresenter();
        // The controller is already presented, so a second presentation is left out and just the
        // completion step runs.
        if (fullscreenViewController_->presentingViewController()) {
            presented();
        } else if (presenter && presenter != fullscreenViewController_) {
            presenter->presentViewController(fullscreenViewController_, true, presented);
        } else {
            // No window to present over (a headless caller): the presentation is complete at once.
            presented();
        }
    }
    // Full-screen ads: nothing in this system loads one, so there is nothing to prepare.
}

// Leaves full screen in two overlapping parts: an animation of the view's frame, and the dismissal
// of the full-screen controller. Each has its own completion, so neither may rely on the other
// having finished.
void ClipDeck::minimizeVideo() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!fullScreenModeToggled_) return;
    // Cleared first: a completion from launchFullScreen that is still pending then stops at its
    // check, and hideControlsAnimated leaves the top view and the status bar alone.
    fullScreenModeToggled_ = false;
    videoPlayerView_->setFullscreen(false);
    // Hidden without a fade, so the controls are not seen while the view shrinks.
    hideControlsAnimated(false);
    auto page = containingViewController();
    if (auto top = topView(); top && page) page->view()->addSubview(top);

    auto view = videoPlayerView_;
    std::weak_ptr<ClipDeck> weak = weak_from_this();
    const auto stage = fullscreenViewController_ ? fullscreenViewController_->view() : nullptr;
    if (isAlwaysFullscreen_) {
        // A story video being quit shrinks to the centre and leaves.
        const ui::Rect target = previousBounds_;
        ui::View::animate(
            kFullScreenResizeDuration, [view, target] { view->setFrame(target); },
            [weak, weakStage = std::weak_ptr<ui::View>(stage)](bool) {
                auto self = weak.lock();
                if (!self) return;
                // A share request from shareButtonHandler waits for this point, so the options
                // come after the video has left full screen.
                if (self->showShareOptions_) self->presentShareOptions();
                // A video started meanwhile owns the view again: leave it where it is.
                auto view = self->videoPlayerView_;
                auto stage = weakStage.lock();
                if (!self->fullScreenModeToggled_ && stage && view->superview() == stage) {
                    view->removeFromSuperview();
                }
            });
    } else {
        // A course video goes back into its page.
        const ui::Rect target = previousBounds_;
        ui::View::animate(
            kFullScreenResizeDuration,
            [view, target] {
                // The height comes from the constant and not from the saved frame, which has no
                // size when the video was opened with the big button.
                view->setFrame(
                    ui::Rect(target.origin.x, target.origin.y, target.size.width, kCourseEmbeddedHeight));
            },
            [weak](bool) {
                auto self = weak.lock();
                if (self && self->showShareOptions_) self->presentShareOptions();
            });
        if (page) page->view()->addSubview(view);
    }

    // Copied now because isAlwaysFullscreen_ may change before the dismissal completes.
    const bool always = isAlwaysFullscreen_;
    auto dismissed = [weak, always] {
        auto self = weak.lock();
        if (!self) return;
        if (!always) {
            // hideControlsAnimated returns early when the controls were hidden already and leaves
            // this flag as it was. Clearing it lets showControls pass its guard, show the controls
            // and fit the view to its page.
            self->isShowController_ = false;
            self->showControls();
        }
        if (auto d = self->delegate()) d->setFullScreenToggled(self->fullScreenModeToggled_);
        if (self->isEducation_) {
            auto v = self->videoPlayerView_;
            // No address is passed this time: the same video goes back to its embedded layout.
            v->showEducationView(std::nullopt, self->isReadyPlay_);
            const float loaded = v->videoProgressView()->getProgress();
            v->progressView()->setProgress(loaded, false);
            v->videoProgressView()->setCacheProgress(loaded);
            self->syncScrubber();
        }
    };
    // When the controller was not presented, as without a window, there is nothing to dismiss and
    // the final step runs directly.
    if (fullscreenViewController_ && fullscreenViewController_->presentingViewController()) {
        fullscreenViewController_->dismissViewController(always, dismissed);
    } else {
        dismissed();
    }
}

// Moves a video between the page and full screen. isAlwaysFullscreen_ is set before each call
// because launchFullScreen and minimizeVideo both read it: true grows the view from the centre,
// false sends it back into the page instead of removing it.
void ClipDeck::bigBtnClicked(const std::shared_ptr<void>&) {
    STORYAPP_DCHECK_MAIN_THREAD();
    showControls();
    if (fullScreenModeToggled_) {
        // Back into the course page; the page sees isClickBigButton while it reappears and leaves the video
        // alone.
        isAlwaysFullscreen_ = false;
        isClickBigButton_ = true;
        minimizeVideo();
        isClickBigButton_ = false;
    } else {
        isAlwaysFullscreen_ = true;
        launchFullScreen();
    }
}

void ClipDeck::fullScreenButtonHandler() {
    STORYAPP_DCHECK_MAIN_THREAD();
    showControls();
    if (fullScreenModeToggled_) {
        minimizeVideo();
    } else {
        launchFullScreen();
    }
}

void ClipDeck::deviceOrientationChange() {
    STORYAPP_DCHECK_MAIN_THREAD();
    const auto o = ui::Device::current().orientation();
    // Turning the device to portrait acts like a press of the big button, but just for a course
    // video with isAlwaysFullscreen_ set. Other orientations change nothing.
    if (o == ui::Device::kPortrait && isEducation_ && isAlwaysFullscreen_) {
        if (auto deck = shared()) deck->bigBtnClicked();
    }
}

// ---- Controls ----

void ClipDeck::setControlsAlpha(double alpha) {
    // The control bar has to be among these views, since videoTapHandler reads its alpha to tell
    // whether the controls are shown.
    auto& v = *videoPlayerView_;
    v.playerControlBar()->setAlpha(alpha);
    v.navBarView()->setAlpha(alpha);
    v.eduPlayPauseButton()->setAlpha(alpha);
    v.bigPlayButton()->setAlpha(alpha);
}

// Shows the controls and, while the video plays, schedules their hiding. isShowController_ stays
// true until a hide has finished, so calls in between return at once and do not restart the hide
// timer.
void ClipDeck::showControls() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (isShowController_ || videoHasQuit_ || !videoPlayerView_) return;
    isShowController_ = true;
    auto view = videoPlayerView_;
    if (auto parent = view->superview()) {
        const auto b = parent->bounds();
        // In a page the view gets the fixed course height, in full screen the parent's height.
        // With a parent of 375 by 667 the full-screen frame is (0, -10, 375, 667).
        const bool embeddedCourse = isEducation_ && !fullScreenModeToggled_;
        view->setFrame(
            ui::Rect(0, -10, b.size.width, embeddedCourse ? kCourseEmbeddedHeight : b.size.height));
    }
    view->setClipsToBounds(true);
    if (auto top = topView()) top->setAlpha(1);
    std::weak_ptr<ClipDeck> weak = weak_from_this();
    ui::View::animate(kControlsFadeDuration, [this] {
        setControlsAlpha(1);
        ui::Application::shared().setStatusBarHidden(false, true);
    });
    // The fade's end is timed on its own: an animation that changes nothing (the controls already shown)
    // reports no end.
    fadeTimer_.start(kControlsFadeDuration, false, [weak] {
        // Until this runs, an isHideController_ left set by the previous hide makes
        // hideControlsAnimated return, so the fade-in is not interrupted.
        if (auto self = weak.lock()) self->isHideController_ = false;
    });
    // The old timer is dropped even when the video is paused; controls shown during a pause then
    // stay up until a tap or another call hides them.
    hideTimer_.invalidate();
    if (isPlaying()) {
        hideTimer_.start(kControlsAutoHideDelay, false, [weak] {
            if (auto self = weak.lock()) self->hideControlsAnimated(true);
        });
    }
}

// Counterpart of showControls with its own guard, isHideController_, which stays set until the
// fade of a later showControls has ended. A second hide in between does nothing.
void ClipDeck::hideControlsAnimated(bool animated) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (isHideController_ || videoHasQuit_ || !videoPlayerView_) return;
    isHideController_ = true;
    auto view = videoPlayerView_;
    if (auto parent = view->superview()) {
        const auto b = parent->bounds();
        view->setFrame(ui::Rect(0, -10, b.size.width, b.size.height));
    }
    view->setClipsToBounds(false);
    // In a page the top view stays visible; it fades out with the controls in full screen.
    if (fullScreenModeToggled_) {
        if (auto top = topView()) ui::View::animate(kControlsFadeDuration, [top] { top->setAlpha(0); });
    }
    if (animated) {
        const bool hideStatusBar = fullScreenModeToggled_ && !videoHasQuit_;
        std::weak_ptr<ClipDeck> weak = weak_from_this();
        ui::View::animate(kControlsFadeDuration, [this, hideStatusBar] {
            setControlsAlpha(0);
            if (hideStatusBar) ui::Application::shared().setStatusBarHidden(true, true);
        });
        fadeTimer_.start(kControlsFadeDuration, false, [weak] {
            // Cleared at the end of the fade, so a showControls call during the fade-out is
            // ignored.
            if (auto self = weak.lock()) self->isShowController_ = false;
        });
    } else {
        // A fade-in may still be running. Its timer would clear isHideController_ after this hide,
        // so it is cancelled.
        fadeTimer_.invalidate();
        isShowController_ = false;
        setControlsAlpha(0);
    }
}

void ClipDeck::videoTapHandler() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!videoPlayerView_) return;
    // An exact comparison is enough, as setControlsAlpha is given either 0 or 1.
    if (videoPlayerView_->playerControlBar()->alpha() == 0) {
        showControls();
    } else {
        hideControlsAnimated(true);
    }
}

void ClipDeck::syncPlayPauseButtons() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!videoPlayerView_) return;
    // The buttons follow the player's real state, so callers must start or pause the player before
    // calling this. Both are updated because the layout decides which one is visible.
    const bool playing = isPlaying();
    videoPlayerView_->playPauseButton()->setImageNamed(playing ? "video_pause.png" : "video_play.png");
    videoPlayerView_->eduPlayPauseButton()->setImageNamed(playing ? "education_video_pause.png"
                                                                  : "education_video_play.png");
    // Both say what a tap does now.
    const char* word = playing ? kVideoPauseWord : kVideoPlayWord;
    videoPlayerView_->playPauseButton()->setAccessibilityLabel(word);
    videoPlayerView_->eduPlayPauseButton()->setAccessibilityLabel(word);
}

// ---- Seeking ----

void ClipDeck::progressSliderDragBegin() {
    // Dragging the progress bar starts like dragging the slider: a playing video is paused and its
    // state remembered.
    scrubbingDidBegin();
}

void ClipDeck::progressSliderDragEnd() {
    STORYAPP_DCHECK_MAIN_THREAD();
    const float fraction = videoPlayerView_->videoProgressView()->currentPlayingProgress();
    // In a video of 200 seconds, a thumb dropped beyond 198 seconds ends the video instead of
    // seeking.
    if (fraction > 0.99f) {
        // Dropping the thumb at the very end counts as the end of the video.
        playerItemDidReachEnd(videoPlayer_ ? videoPlayer_->currentItem() : nullptr);
        return;
    }
    spinner(true);
    const double seconds = playerItemDuration().toSeconds();
    // The duration is not finite while it is unknown; a fraction of it would give no usable
    // position.
    if (std::isfinite(seconds) && videoPlayer_) seekToFractionThenPlay(seconds, fraction);
    if (restoreVideoPlayStateAfterScrubbing_) {
        restoreVideoPlayStateAfterScrubbing_ = false;
        scrubBuffering_ = true;
    }
}

void ClipDeck::progressSliderDragMoved() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The hidden slider carries the played fraction for the time label, as its own drag would.
    videoPlayerView_->videoScrubber()->setValue(
        videoPlayerView_->videoProgressView()->currentPlayingProgress());
    // Reads the slider value just set, so the label must be updated after it.
    scrubberIsScrolling();
}

void ClipDeck::scrubbingDidBegin() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // A video that was already paused leaves the restore flag alone, so a drag of the slider does
    // not mark it for resuming.
    if (isPlaying()) {
        videoPlayer_->pause();
        // Comes after the pause, since the images are chosen from isPlaying().
        syncPlayPauseButtons();
        restoreVideoPlayStateAfterScrubbing_ = true;
        showControls();
    }
}

void ClipDeck::scrubberIsScrolling() {
    STORYAPP_DCHECK_MAIN_THREAD();
    const double seconds = playerItemDuration().toSeconds();
    if (!std::isfinite(seconds)) return;
    // Rounded down to whole seconds: the middle of a 125 second video is 62.5, shown as 62. While
    // the duration is unknown the label keeps its last text.
    const double at = std::floor(seconds * videoPlayerView_->videoScrubber()->value());
    videoPlayerView_->currentPositionLabel()->setText(stringFormattedTimeFromSeconds(at) + "/" +
                                                      stringFormattedTimeFromSeconds(seconds));
}

void ClipDeck::scrubbingDidEnd() {
    STORYAPP_DCHECK_MAIN_THREAD();
    const double seconds = playerItemDuration().toSeconds();
    if (std::isfinite(seconds) && videoPlayer_) {
        // Uses the same rounding as scrubberIsScrolling, so playback lands on the second the label
        // showed.
        videoPlayer_->seekToTime(std::floor(seconds * videoPlayerView_->videoScrubber()->value()));
    }
    if (restoreVideoPlayStateAfterScrubbing_) {
        // The remembered state is used once and handed on as scrubBuffering_; otherwise the next
        // drag would find it still set.
        restoreVideoPlayStateAfterScrubbing_ = false;
        scrubBuffering_ = true;
    }
    spinner(true);
    showControls();
}

// The position is derived from the slider and not asked of the player, so during a drag it is the
// dragged position, in whole seconds. It is 0 without a view or a known duration.
double ClipDeck::currentTime() const {
    const double seconds = playerItemDuration().toSeconds();
    if (!videoPlayerView_ || !std::isfinite(seconds)) return 0;
    const double at = std::floor(seconds * videoPlayerView_->videoScrubber()->value());
    // Also turns a negative or NaN product into 0, because the comparison fails for both.
    return at > 0 ? at : 0;
}

// ---- Top view and sharing ----

void ClipDeck::setTopView(const std::shared_ptr<ui::View>& view) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Stored even when the view does not follow the controls; the observer below is needed just
    // for the other case.
    topView_ = view;
    if (!hideTopViewWithControls_) return;
    stopObservingNotifications();
    std::weak_ptr<ClipDeck> weak = weak_from_this();
    topViewToken_ = core::NotificationCenter::defaultCenter().addObserver(
        kVideoPlayerWillShowControlsNotification,
        [weak](const core::Notification&) {
            auto self = weak.lock();
            if (!self) return;
            // The top view is looked up when the notice arrives, so a view set in the meantime is
            // the one shown. Passing this deck as the sender keeps out notices of other players.
            if (auto top = self->topView()) ui::View::animate(0, [top] { top->setAlpha(1); });
        },
        this);
}

void ClipDeck::shareButtonHandler() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (fullScreenModeToggled_) {
        // Set before minimizeVideo, whose animation completion reads it and calls
        // presentShareOptions. Outside full screen there is nothing to wait for.
        showShareOptions_ = true;
        minimizeVideo();
    } else {
        presentShareOptions();
    }
}

void ClipDeck::presentShareOptions() {
    // Ends the pending request, so a later minimizeVideo does not answer it again.
    showShareOptions_ = false;
}

// ---- Operations without a caller in the app ----

void ClipDeck::forceOrientationChange() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The lock is lifted by the timer below or earlier by unlockRotationLock; the timer's weak
    // pointer lets the deck go away meanwhile.
    rotationIsLocked_ = true;
    std::weak_ptr<ClipDeck> weak = weak_from_this();
    rotationLockTimer_.start(kRotationLockDuration, false, [weak] {
        if (auto self = weak.lock()) self->unlockRotationLock();
    });
    // Full screen never allows portrait, so the player wants the landscape it supports there.
    wantedOrientation_ = fullScreenModeToggled_ ? ui::OrientationLandscapeRight : ui::OrientationPortrait;
    if (videoPlayerView_) {
        if (auto parent = videoPlayerView_->superview()) {
            // Marking the parent first makes layoutIfNeeded lay it out now and not in a later
            // pass.
            parent->setNeedsLayout();
            parent->layoutIfNeeded();
        }
    }
    if (auto d = delegate()) d->setFullScreenToggled(fullScreenModeToggled_);
}

void ClipDeck::unlockRotationLock() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Stopped for an early unlock too, so a leftover timer cannot cut short a later lock.
    rotationLockTimer_.invalidate();
    rotationIsLocked_ = false;
}

void ClipDeck::setControlsEdgeInsets(VideoPlayerView::EdgeInsets insets) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Insets may be set before the first video is loaded. The view created here is kept by
    // loadVideoPlayerView, which connects its controls.
    if (!videoPlayerView_) {
        videoPlayerView_ = VideoPlayerView::create(ui::Rect{}, isEducation_);
    }
    controlsEdgeInsets_ = insets;
    videoPlayerView_->setControlsEdgeInsets(insets);
}

void ClipDeck::switchChanged(const ui::Switch& sender) {
    STORYAPP_DCHECK_MAIN_THREAD();
    allowCacheData_ = sender.isOn();
}

void ClipDeck::showCannotFetchStreamError() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // One at a time: a failure while the last one is still up (the next video of a list, a retry) adds
    // nothing to read.
    for (const auto& shown : ui::Application::shared().visibleAlerts()) {
        // Alerts are recognised by their text, so changing either constant changes what counts as
        // the same alert.
        if (shown->title() == kCannotFetchTitle && shown->message() == kCannotFetchMessage) return;
    }
    // The empty delegate means nobody is told about the button.
    auto alert = std::make_shared<ui::AlertView>(kCannotFetchTitle, kCannotFetchMessage,
                                                 std::weak_ptr<ui::AlertViewDelegate>{}, "确定");
    alert->show();
}
