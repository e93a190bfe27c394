/*
 * Feeds one shared story player and shows one child screen for whatever is playing. The calls that
 * choose what plays record it in `playingType_` and load the player; the child changes only at the
 * next `showPlayingView()`, which drops the old child and builds one for the recorded type.
 * Notifications observed from `viewDidLoad()` on carry remote events, story ends and mode switches
 * back to the same player and child. A mode switch is the other way to replace a child: it
 * animates to a new one and swaps at the end. Moves of the page go through `setViewFrame()`, which
 * keeps frame, mask and touch handling in step.
 */
#include "app/player/MWPlayingViewController.h"

#include <algorithm>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWHelper.h"
#include "app/foundation/MWRemoteControlNotifications.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/player/MWEmptyPlayingViewController.h"
#include "app/player/MWNormalPlayingViewController.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/MWStreamingRadioController.h"
#include "app/player/MWTransitionHelper.h"
#include "app/player/alarm/MWAlarm.h"
#include "app/player/alarm/MWAlarmNotifications.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

namespace {

// One mode switch per direction at a time (class-wide).
bool gSwitchingToZiruDazi = false;
// Raised in `switchMode()` and lowered either when the turn ends or at once when there is no child
// to turn from.
bool gSwitchingToNormal = false;

constexpr double kPageMaskClearAbove = 80; // the page's top above which the mask is clear
constexpr double kPageTabBarHeight = 49;   // the mask is opaque from screen height minus this
// A pull must end more than this far down to close the page; at exactly 80 points the page springs
// back.
constexpr double kPagePullCloseDistance = 80;

ui::Color playingPageColor() {
    return ui::Color::rgb(247, 245, 241);
}

} // namespace

// The cache setting is made on the shared player, so it also holds for its other users and is not
// undone when this container goes.
MWPlayingViewController::MWPlayingViewController() : player_(MWStoryPlayerAction::sharedPlayer()) {
    setHidesBottomBarWhenPushed(true);
    player_->setShouldSaveCacheWhenPlaying(true);
}

MWPlayingViewController::~MWPlayingViewController() {
    observers_.clear();
    removePanGesture();
    if (subPlayingController_) {
        // The child is cancelled before the container lets go of it, because another owner may
        // keep it alive after the reset.
        if (auto child = std::dynamic_pointer_cast<MWPlayingControllerProtocol>(subPlayingController_)) {
            child->cancel();
        }
        subPlayingController_.reset();
    }
    // The shared player lives on (other screens and the next container use it); only this container's
    // hold on it ends. It is not cancelled: cancelling would stop it observing the pause-all notice for
    // the rest of the run.
    player_.reset();
}

void MWPlayingViewController::loadView() {
    setView(ui::make<ui::View>(ui::Screen::main().bounds()));
}

void MWPlayingViewController::viewDidLoad() {
    MWBaseViewController::viewDidLoad();
    view()->setBackgroundColor(playingPageColor());

    // The handlers hold a weak pointer, so an observer registration does not keep the container
    // alive, and a notification that arrives after its end does nothing.
    std::weak_ptr<MWPlayingViewController> weak =
        std::static_pointer_cast<MWPlayingViewController>(shared_from_this());
    // Wraps a member function without arguments as a notification handler. The remote control
    // handler is written out by itself because it has to take the event from the notification.
    auto on = [weak](auto method) {
        return [weak, method](const core::Notification&) {
            if (auto self = weak.lock()) {
                ((*self).*method)();
            }
        };
    };
    auto& center = core::NotificationCenter::defaultCenter();
    observers_.push_back(
        center.addObserver(kRemoteControlChangedNotification, [weak](const core::Notification& n) {
            auto self = weak.lock();
            // A notification that carries no `ui::Event` is dropped here.
            if (auto event = n.userObjectAs<ui::Event>(); self && event) {
                self->remoteControlNotification(*event);
            }
        }));
    observers_.push_back(center.addObserver(kMWPlayingViewShouldShowZiruDaziNotification,
                                            on(&MWPlayingViewController::switchToZiruDaziView)));
    observers_.push_back(center.addObserver(kMWPlayingViewShouldShowNormalNotification,
                                            on(&MWPlayingViewController::switchToNormalView)));
    observers_.push_back(
        center.addObserver(kMWPlayingEOFNotification, on(&MWPlayingViewController::onPlayerEOFNotification)));
    observers_.push_back(
        center.addObserver(kMWPlayerStartPlayingOneStoryNotification,
                           on(&MWPlayingViewController::onOneStoryStartPlayingNotification)));
    observers_.push_back(center.addObserver(ui::kApplicationWillEnterForegroundNotification,
                                            on(&MWPlayingViewController::onAppWillEnterForeground)));
    observers_.push_back(MWAlarmNotifications::addObserver(
        on(&MWPlayingViewController::handleFinishedNotification), nullptr, kMWAlarmDidFinishedNotification));

    // The three views are built before they are added, and the order of adding is the stacking
    // order: the content at the bottom, the back button over it, the mask on top. `updateMask()`
    // comes last because it does nothing until the mask exists.
    initNavigationView();
    createContentView();
    createMaskView();
    view()->addSubview(contentView_);
    view()->addSubview(navigationView_);
    view()->addSubview(maskView_);
    updateMask();
}

void MWPlayingViewController::initNavigationView() {
    navigationView_ = ui::make<ui::View>(ui::Rect(0, 20, 50, 40));
    navigationView_->setBackgroundColor(ui::Color::clear());
    backButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(4, 0, 40, 40));
    backButton_->setImageEdgeInsets(ui::EdgeInsets{5, 3, 2, 4});
    backButton_->setImage(ui::Image::named("p_back_button"));
    backButton_->setAccessibilityLabel("返回"); // the arrow alone: found by what it does
    backButton_->setBackgroundColor(ui::Color::clear());
    auto self = std::static_pointer_cast<MWPlayingViewController>(shared_from_this());
    backButton_->addTarget(self, &MWPlayingViewController::onClickBackButton, ui::ControlEventTouchUpInside);
    navigationView_->addSubview(backButton_);
}

void MWPlayingViewController::createContentView() {
    contentView_ = ui::make<ui::View>(view()->bounds());
    // The content view follows size changes of the page, and `showPlayingView()` takes a new
    // child's frame from its bounds.
    contentView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    contentView_->setBackgroundColor(playingPageColor());
    // The first child is an empty screen without a player.
    setChild(std::make_shared<MWEmptyPlayingViewController>(), false);
}

void MWPlayingViewController::createMaskView() {
    if (maskView_) {
        return;
    }
    maskView_ = ui::make<ui::View>(view()->bounds());
    // The mask is the topmost view even when it is clear, so it must let touches through to the
    // page. Blocking touches on a parked page is the work of `setViewFrame()`.
    maskView_->setUserInteractionEnabled(false);
    maskView_->setBackgroundColor(ui::Color::rgb(245, 245, 245));
    // The line sits one point above the mask's own top edge, outside its bounds.
    auto line = ui::make<ui::View>(ui::Rect(0, -1, 320, 1));
    line->setBackgroundColor(ui::Color::rgb(214, 214, 214));
    maskView_->addSubview(line);
}

// ---- The mask ----

double MWPlayingViewController::maskAlphaFor(double y, double h) {
    // For a height of 568 the mask is clear above 80, opaque from 519 and linear over the 439
    // points between: a top of 299.5 gives 219.5 / 439 = 0.5. This test comes first and wins on a
    // very short page: with a height of 100, a top of 60 gives 0 although it lies past 51.
    if (y < kPageMaskClearAbove) {
        return 0;
    }
    if (y >= h - kPageTabBarHeight) {
        return 1;
    }
    double span = h - kPageMaskClearAbove - kPageTabBarHeight;
    return span > 0 ? std::min(1.0, (y - kPageMaskClearAbove) / span) : 1;
}

void MWPlayingViewController::updateMask() {
    // Checking `isViewLoaded()` first keeps a mask update from loading the view through `view()`.
    if (!maskView_ || !isViewLoaded()) {
        return;
    }
    ui::Rect f = view()->frame();
    maskView_->setAlpha(maskAlphaFor(f.y(), f.height()));
}

void MWPlayingViewController::setViewFrame(const ui::Rect& frame) {
    // The frame is set first because `updateMask()` reads it back from the view. With a height of
    // 568, a top of 519 gives opacity 1 and turns touches off; at 518 the opacity is 438 / 439, so
    // touches are on again.
    view()->setFrame(frame);
    updateMask();
    // Parked, the page lies under the tab bar and past the window's foot with its mask wholly over it: it
    // takes no touches (its back button and its child's controls among them) until it slides up.
    view()->setUserInteractionEnabled(maskAlphaFor(frame.y(), frame.height()) < 1);
    // The observer runs last and so finds the mask and the touch state already matching the new
    // frame.
    if (frameObserver_) {
        frameObserver_(frame);
    }
}

// ---- Child screens ----

MWPlayingViewController::SubScreen MWPlayingViewController::subScreen() const {
    const auto& c = subPlayingController_;
    if (!c) {
        return SubScreen::None;
    }
    if (std::dynamic_pointer_cast<MWEmptyPlayingViewController>(c)) {
        return SubScreen::Empty;
    }
    if (std::dynamic_pointer_cast<MWNormalPlayingViewController>(c)) {
        return SubScreen::Normal;
    }
    if (std::dynamic_pointer_cast<MWStreamingRadioController>(c)) {
        return SubScreen::LiveRadio;
    }
    // The companion screen is the one child screen of the playing kind that this floor does not make.
    if (std::dynamic_pointer_cast<MWPlayingControllerProtocol>(c)) {
        // This test has to stay behind the specific ones: an earlier kind that also follows the
        // protocol would otherwise be reported as the companion.
        return SubScreen::Companion;
    }
    return SubScreen::None;
}

void MWPlayingViewController::setChild(const std::shared_ptr<ui::ViewController>& child, bool givePlayer) {
    // The player is handed over before `view()` is called below, because a screen may read it
    // while building its view.
    if (givePlayer) {
        if (auto p = std::dynamic_pointer_cast<MWPlayingControllerProtocol>(child)) {
            p->setPlayer(player_);
        } else if (auto radio = std::dynamic_pointer_cast<MWStreamingRadioController>(child)) {
            // The live radio screen answers the child screens' calls without being one of their kind.
            radio->setPlayer(player_);
        }
    }
    // The previous child is neither cancelled nor taken out of the content view here, so a caller
    // that replaces one runs `clearSubPlayingController()` first.
    subPlayingController_ = child;
    auto v = child->view();
    // The same tag goes on each child's view, whatever its kind, so the shown screen can be found
    // by tag.
    v->setTag(kSubScreenTag);
    contentView_->addSubview(v);
}

void MWPlayingViewController::clearSubPlayingController() {
    // The local copy keeps the child alive until the function returns, through `cancel()` and the
    // removal of its view. Without a child the call does nothing, so hiding the page twice is
    // harmless.
    auto child = subPlayingController_;
    if (!child) {
        return;
    }
    if (auto p = std::dynamic_pointer_cast<MWPlayingControllerProtocol>(child)) {
        p->cancel();
    } else if (auto radio = std::dynamic_pointer_cast<MWStreamingRadioController>(child)) {
        radio->cancel(); // its delayed work ends with its time on the page; the stream plays on
    }
    if (child->isViewLoaded()) {
        child->view()->removeFromSuperview();
    }
    // The live radio screen belongs to the radio manager; the container only lets go of it.
    subPlayingController_.reset();
}

void MWPlayingViewController::showPlayingView() {
    STORYAPP_DCHECK_MAIN_THREAD();
    view(); // the content view exists from here on
    // The old child goes before the type is looked at, so even a radio screen that is already
    // showing is cancelled, taken out and put back.
    clearSubPlayingController();
    std::shared_ptr<ui::ViewController> child;
    switch (playingType_) {
    case PlayingLiveRadio: {
        auto radio = MWRadioManager::shareInstance()->streamingRadioController();
        radio->view()->setFrame(view()->bounds());
        child = radio;
        break;
    }
    case PlayingStoryList:
    case PlayingRecentLocal:
        child = makePlayingScreen(MWUserDefaults::isCurrentPlayingModeNormal());
        // Written only while the flag is still unset, so later calls leave the stored value alone.
        if (!MWUserDefaults::newlyLanchFlagForPlaybackMode()) {
            MWUserDefaults::setNewlyLanchFlagForPlaybackMode(true);
        }
        break;
    case PlayingNone:
        child = std::make_shared<MWEmptyPlayingViewController>();
        break;
    // `setPlayingType()` accepts any int. For a value outside the enum the old child is already
    // gone, so the content view stays without a child and `subScreen()` answers `None`.
    default:
        return;
    }
    // This can be the first call to `view()` on the new child; a story screen already holds its
    // player by then.
    child->view()->setFrame(contentView_->bounds());
    setChild(child, true);
    // Runs after `setChild()`, when the radio screen has its player and its view is in the page.
    if (playingType_ == PlayingLiveRadio) {
        // The page has no navigation bar: the character stands lower than on the pushed radio screen.
        std::static_pointer_cast<MWStreamingRadioController>(child)->resetZirudaziBg();
    }
}

std::shared_ptr<ui::ViewController> MWPlayingViewController::makePlayingScreen(bool normal) {
    std::shared_ptr<ui::ViewController> child;
    // The companion maker is asked only for the companion choice, and it may be an empty function.
    if (!normal) {
        if (const auto& make = companionScreenMaker()) {
            child = make();
        }
    }
    // With the companion choice stored but no companion screen to be had, the page shows the
    // normal screen and `subScreen()` answers `Normal`.
    if (!child) {
        child = std::make_shared<MWNormalPlayingViewController>();
    }
    // The screen reads the player while it builds its view.
    if (auto screen = std::dynamic_pointer_cast<MWPlayingControllerProtocol>(child)) {
        screen->setPlayer(player_);
    }
    return child;
}

// Handed out by reference, so the root installs a maker by assigning to the result. The object is
// on the heap and is not freed, so no static destructor can take it away at exit.
MWPlayingViewController::ScreenMaker& MWPlayingViewController::companionScreenMaker() {
    // Set once at launch and kept for the whole run.
    static auto* maker = new ScreenMaker();
    return *maker;
}

void MWPlayingViewController::hidePlayingView() {
    clearSubPlayingController();
}

// ---- Playlists ----

void MWPlayingViewController::playStories(const std::vector<std::shared_ptr<MWAStory>>& list,
                                          uint32_t index) {
    STORYAPP_DCHECK_MAIN_THREAD();
    playingType_ = PlayingStoryList;
    // The integrity report concerns the story being left, so it has to come before the new
    // playlist replaces that story.
    player_->listenIntegrity();
    player_->setPlaylist(list, index, false);
}

void MWPlayingViewController::playNewRadioWithID() {
    playingType_ = PlayingLiveRadio;
    player_->postRadioBar();
}

void MWPlayingViewController::loadLocalStoriesToPlaylist() {
    // With no recent stories both the playing type and the playlist stay as they were, so the next
    // `showPlayingView()` builds the screen for the earlier type.
    auto stories = MWHelper::storiesPlayedRecently();
    if (stories.empty()) {
        return;
    }
    playingType_ = PlayingRecentLocal;
    player_->setPlaylist(std::move(stories), 0, false);
}

// ---- Buttons ----

void MWPlayingViewController::setBackButtonHidden(bool hidden) {
    // Loads the view if needed: `navigationView_` is null until `viewDidLoad()` has run.
    view();
    navigationView_->setHidden(hidden);
}

void MWPlayingViewController::onClickPlayButton() {
    if (playingType_ == PlayingLiveRadio) {
        MWRadioManager::shareInstance()->streamingRadioController()->playButtonAction();
        return;
    }
    player_->playPause();
}

void MWPlayingViewController::onClickNextButton() {
    player_->next();
    player_->play();
}

void MWPlayingViewController::onClickPreviousButton() {
    player_->previous();
    player_->play();
}

void MWPlayingViewController::onClickBackButton() {
    MWPlayerHelper::closePlayingView();
}

void MWPlayingViewController::closePlayingView() {
    MWPlayerHelper::closePlayingView();
}

void MWPlayingViewController::cancel() {
    // The container schedules no delayed calls of its own; the pull-down's spring-back is an animation
    // that ends with the clock.
}

// ---- Notifications ----

void MWPlayingViewController::remoteControlNotification(const ui::Event& event) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (MWPlayerHelper::isOtherPlayerWorking() || event.type != ui::kEventTypeRemoteControl) {
        return;
    }
    switch (event.subtype) {
    case 100:
        // Only the paused state is answered with `resume()`; any other state gets `play()`.
        if (player_->state() == MWStoryPlayerAction::StatePaused) {
            player_->resume();
        } else {
            player_->play();
        }
        break;
    case 101:
        player_->pause();
        break;
    case 102:
        player_->stop();
        break;
    case 103:
        player_->playPause();
        break;
    case 104:
        player_->next();
        player_->play();
        break;
    case 105:
        player_->previous();
        player_->play();
        break;
    default:
        break;
    }
}

void MWPlayingViewController::onPlayerEOFNotification() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto alarm = MWAlarm::sharedInstance();
    // Only a running timer in counting mode is touched. In any other state or mode the end of a
    // story leaves the count alone.
    if (alarm->state() == MWAlarm::kStateRunning && alarm->mode() == MWAlarm::kModeCounting) {
        // Counting down to 0 finishes the timer, whose finished notification stops the player at once.
        alarm->decreaseCount();
        // With 2 stories left, the first end counts down to 1 and playback moves on; the second
        // reaches 0 and returns here. Going on would call `play()` and start the player that the
        // finished notification has just stopped.
        if (alarm->remains() == 0) {
            return;
        }
    }
    // Single repeat does not move the playlist, so the report for the finished run is asked for
    // here before the same story starts again.
    if (player_->mode() == MWStoryPlayerAction::ModeSingleRepeat) {
        player_->listenIntegrity();
    } else {
        player_->next();
    }
    player_->play();
}

void MWPlayingViewController::onOneStoryStartPlayingNotification() {
    const auto& record = MWPlayerHelper::playHistory().addPlayHistory;
    // The history hook may be unset and there may be no current story; in either case nothing is
    // recorded.
    if (auto story = MWPlayerHelper::currentStoryData(); story && record) {
        record(story);
    }
}

void MWPlayingViewController::handleFinishedNotification() {
    player_->stop();
}

// ---- Mode switch ----

void MWPlayingViewController::switchToZiruDaziView() {
    switchMode(false);
}

void MWPlayingViewController::switchToNormalView() {
    switchMode(true);
}

void MWPlayingViewController::switchMode(bool toNormal) {
    // The choice is stored first, so the next showPlayingView builds it even when nothing changes now.
    MWUserDefaults::setCurrentPlayingModeNormal(toNormal);
    // The reference picks the flag for this direction, and the completion below lowers that same
    // flag. A repeated request during a turn stops here with its choice already stored.
    bool& guard = toNormal ? gSwitchingToNormal : gSwitchingToZiruDazi;
    if (guard) {
        return;
    }
    guard = true;
    SubScreen from = toNormal ? SubScreen::Companion : SubScreen::Normal;
    // With the radio or the empty screen showing there is nothing to turn from, and only the
    // stored choice changes. The flag must be lowered before leaving, or later switches in this
    // direction would be blocked.
    if (subScreen() != from) {
        guard = false;
        return;
    }
    auto child = makePlayingScreen(toNormal);
    std::weak_ptr<MWPlayingViewController> weak =
        std::static_pointer_cast<MWPlayingViewController>(shared_from_this());
    // Until the turn ends the old child remains `subPlayingController_`, so `subScreen()` still
    // answers the old kind, and a request for the opposite direction meanwhile only stores its
    // choice.
    MWTransitionHelper::cubicChangeView(subPlayingController_->view(), child->view(),
                                        toNormal ? MWTransitionHelper::kTurnRight
                                                 : MWTransitionHelper::kTurnLeft,
                                        [weak, child, &guard](bool) {
                                            // The guards are class-wide statics: the reference outlives every
                                            // turn.
                                            guard = false;
                                            // The flag is lowered before this check, so a
                                            // container destroyed during the turn does not leave
                                            // it raised for the next one.
                                            auto self = weak.lock();
                                            if (!self) {
                                                return;
                                            }
                                            // The old child is cancelled and removed first,
                                            // because `setChild()` only adds.
                                            self->clearSubPlayingController();
                                            self->setChild(child, true);
                                            child->view()->setUserInteractionEnabled(true);
                                        });
}

void MWPlayingViewController::resetProcessState() {
    gSwitchingToZiruDazi = false;
    gSwitchingToNormal = false;
}

// ---- Pull-down gesture ----

void MWPlayingViewController::addPanGesture() {
    // Removing first means that a second call replaces the recognizer instead of adding another.
    removePanGesture();
    panGesture_ = std::make_shared<ui::PanGestureRecognizer>();
    auto self = std::static_pointer_cast<MWPlayingViewController>(shared_from_this());
    panGesture_->addTarget(self, &MWPlayingViewController::onPan);
    view()->addGestureRecognizer(panGesture_);
}

void MWPlayingViewController::removePanGesture() {
    if (!panGesture_) {
        return;
    }
    // The destructor also comes through here, so a view that was never loaded must not be loaded
    // just to detach the gesture.
    if (isViewLoaded()) {
        view()->removeGestureRecognizer(panGesture_);
    }
    panGesture_.reset();
}

void MWPlayingViewController::onPan(ui::PanGestureRecognizer& pan) {
    auto v = view();
    ui::Point t = pan.translationInView(v.get());
    ui::Rect f = v->frame();
    // The page's top is set to the distance pulled, which takes the page as resting at 0; upward
    // movement is ignored. With a height of 568, a pull of 100 puts the top at 100 and the mask at
    // 20 / 439, about 0.05.
    if (pan.state() == ui::GestureState::Changed && t.y > 0) {
        setViewFrame(ui::Rect(f.x(), t.y, f.width(), f.height()));
    } else if (pan.state() == ui::GestureState::Ended) {
        if (t.y > kPagePullCloseDistance) {
            closePlayingView();
        } else {
            std::weak_ptr<MWPlayingViewController> weak =
                std::static_pointer_cast<MWPlayingViewController>(shared_from_this());
            // The block captures the frame as it was at release and changes only its top. Going
            // through `setViewFrame()` brings the mask, the touch state and the observer back
            // along with the page.
            ui::View::animate(0.2, [weak, f] {
                if (auto self = weak.lock()) {
                    self->setViewFrame(ui::Rect(f.x(), 0, f.width(), f.height()));
                }
            });
        }
        // The next drag measures from where it begins.
        pan.setTranslation(ui::Point{}, v.get());
    }
}
