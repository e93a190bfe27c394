/*
 * Runs the playing screen as a follower of the player: taps go out through MWPlayerHelper, and the
 * player's notifications come back to the handlers, which redraw from the player's current state.
 * fetchData and the two onAction methods form the loop that fills the list, with action_ marking a
 * fetch in flight and two timers leading back to fetchData. viewDidLoad needs the player and the
 * title set beforehand. Timers and observers hold the screen weakly, so none of them keeps it
 * alive.
 */
#include "app/player/radioui/MWRadioPlayingViewController.h"

#include <cmath>
#include <cstdio>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWHelper.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/player/MWButtonGuard.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWPlayingViewController.h"
#include "app/player/MWSleepBadge.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/MWStreamingRadioController.h"
#include "app/player/radio/MWGetRadioStorysAction.h"
#include "app/player/radioui/MWRadioLoadingTurn.h"
#include "app/player/radioui/MWRadioMelodyView.h"
#include "app/protocol/MWNetImageView.h"
#include "platform/core/Random.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

namespace radio_playing_screen {

// The picture frame's and the melody strip's y on the 4-inch screen, or on the 3.5-inch one.
double tallOr(double tall, double shortScreen) {
    // The lower strip position has to clear the buttons. On a view 480 points high the strip ends
    // at 277 + 98 = 375, just above the button row at 380; at 330 it would run into the row.
    return MWUtilityClass::isIPhone5() ? tall : shortScreen;
}

// Whole seconds of a time that is known to be at least 0, held in 32 bits as the labels show them.
int wholeSeconds(double seconds) {
    // Converting a double beyond the range of int is undefined behaviour, so large values,
    // infinity included, stop at the largest int. The caller has already turned away negative
    // values and NaN.
    return seconds >= 2147483647.0 ? 2147483647 : static_cast<int>(seconds);
}

} // namespace radio_playing_screen

using namespace radio_playing_screen;

MWRadioPlayingViewController::MWRadioPlayingViewController(int32_t radioID) : radioID_(radioID) {
    setHidesBottomBarWhenPushed(true);
    // The screen draws its own title and fills the window: no navigation bar over it.
    setHideNavigationBarWhenPush(true);
}

MWRadioPlayingViewController::~MWRadioPlayingViewController() {
    // Observers and timers go first, so that no handler is called on a screen that is being taken
    // apart.
    observers_.clear();
    cancel();
    clearAlarmSettingVC();
    // melody() hands out shared pointers, so the bars can outlive the screen; they are stopped
    // here instead of being left to their own destructor.
    if (melody_) {
        melody_->stopAnimating();
    }
    if (action_) {
        // The delegate is taken off before cancel(), so that nothing the cancelling sets off is
        // reported to this object.
        action_->setActionDelegate({});
        action_->cancel();
        action_.reset();
    }
    player_.reset();
}

void MWRadioPlayingViewController::registerOpener() {
    MWStreamingRadioController::radioPlayingOpener() =
        [](const std::shared_ptr<MWStreamingRadioController>& radio,
           const MWStreamingRadioController::StoryListHandOver& handOver) {
            // Without a navigation controller there is nowhere to push the screen, so the
            // hand-over ends before the shared player is touched.
            auto nav = radio ? radio->navigationController() : nullptr;
            if (!nav) {
                return;
            }
            auto player = MWStoryPlayerAction::sharedPlayer();
            // The index stays 0 when the current story is not in the list, so the list then starts
            // at its first story. If a story occurs twice, the first match counts.
            uint32_t index = 0;
            for (size_t i = 0; i < handOver.stories.size(); ++i) {
                if (handOver.stories[i] == handOver.current) {
                    index = static_cast<uint32_t>(i);
                    break;
                }
            }
            // Through the playing page, so that its play and next buttons (the facade's) act on this list.
            if (auto page = MWPlayerHelper::sharedPlayingController()) {
                page->playStories(handOver.stories, index);
            } else {
                player->setPlaylist(handOver.stories, index, false);
            }
            // Without stories yet the screen fetches them when it appears (a list of 9 or fewer).
            if (!handOver.stories.empty()) {
                player->play();
            }
            auto screen = std::make_shared<MWRadioPlayingViewController>(handOver.radioID);
            // The player and the title are set before the push because viewDidLoad sets the
            // player's mode and initUI copies the title into its label; a title set after that
            // would not reach the label.
            screen->setPlayer(player);
            screen->setTitle(handOver.title);
            nav->pushViewController(screen, true);
        };
}

// The screen must be owned by a shared_ptr for this to work, so it can't be used in the
// constructor or the destructor.
std::shared_ptr<MWRadioPlayingViewController> MWRadioPlayingViewController::self() {
    return std::static_pointer_cast<MWRadioPlayingViewController>(shared_from_this());
}

// ---- Building ----

void MWRadioPlayingViewController::loadView() {
    setView(ui::make<ui::View>(ui::Screen::main().bounds()));
}

void MWRadioPlayingViewController::viewDidLoad() {
    STORYAPP_DCHECK_MAIN_THREAD();
    MWBaseViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::rgb(247, 245, 241));
    if (player_) {
        player_->setMode(MWStoryPlayerAction::ModeRandom);
    }
    auto background = ui::make<ui::ImageView>(view()->bounds());
    if (auto image = ui::Image::named("p_radio_bg")) {
        background->setImage(image->resizable(ui::EdgeInsets{1, 0, 1, 0}));
    } else {
        background->setImageNamed("p_radio_bg");
    }
    view()->addSubview(background);
    // Dropping the old tokens first keeps a second load of the view from registering each handler
    // twice.
    observers_.clear();
    // Handlers are registered before the views exist, which is one reason why the refresh methods
    // test their views for null.
    observeNotifications();
    initUI();
    updateAll();
}

// Builds the views from back to front, later ones lying over earlier ones. Within each group the
// view that the refresh methods test for null is made after the button it belongs to, and the play
// picture comes after the bars as well.
void MWRadioPlayingViewController::initUI() {
    const auto me = self();
    const double width = view()->bounds().width();
    const double height = view()->bounds().height();

    // The picture in a grey frame with a near-white mat.
    auto frame = ui::make<ui::View>(ui::Rect(10, tallOr(100, 70), 300, 200));
    frame->setBackgroundColor(ui::Color::white(205.0 / 255));
    auto mat = ui::make<ui::View>(ui::Rect(1, 1, 298, 198));
    mat->setBackgroundColor(ui::Color::white(253.0 / 255));
    frame->addSubview(mat);
    // The picture has layered borders: a grey edge of 1 point, a mat 3 points wide, then 1 point
    // of this view showing around the picture. The picture is a child of the screen's view, not of
    // the frame, so its origin is the frame's plus 5: 10 + 5 = 15 and 100 + 5 = 105. Moving the
    // frame means moving the picture too.
    pictureShadowView_ = ui::make<ui::View>(ui::Rect(4, 4, 292, 192));
    pictureShadowView_->setBackgroundColor(ui::Color::white(205.0 / 255));
    frame->addSubview(pictureShadowView_);
    view()->addSubview(frame);
    pictureImageView_ = std::make_shared<MWNetImageView>(ui::Rect(15, tallOr(105, 75), 290, 190));
    pictureImageView_->setDefaultImage(MWUtilityClass::storyDefaultPictureImage());
    view()->addSubview(pictureImageView_);

    // The melody strip with the bars and the time.
    melodyView_ = ui::make<ui::ImageView>(ui::Rect(5, tallOr(330, 277), 310, 98));
    melodyView_->setImageNamed("p_radio_melody");
    melody_ = ui::make<MWRadioMelodyView>(ui::Rect(103, 20, 105, 50));
    melodyView_->addSubview(melody_);
    timeLabel_ = ui::make<ui::Label>(ui::Rect(100, 73, 110, 10));
    timeLabel_->setFont(ui::Font::system(10));
    timeLabel_->setTextColor(ui::Color::white(222.0 / 255));
    timeLabel_->setTextAlignment(ui::TextAlignment::Center);
    timeLabel_->setBackgroundColor(ui::Color::clear());
    melodyView_->addSubview(timeLabel_);
    view()->addSubview(melodyView_);

    titleLabel_ = ui::make<ui::Label>(ui::Rect(80, 32, 160, 20));
    titleLabel_->setText(title());
    titleLabel_->setFont(ui::Font::system(20));
    titleLabel_->setTextColor(ui::Color::rgb(115, 117, 159));
    titleLabel_->setTextAlignment(ui::TextAlignment::Center);
    titleLabel_->setBackgroundColor(ui::Color::clear());
    view()->addSubview(titleLabel_);

    // The screen hides the navigation bar to show its own title: its own arrow leads back.
    backButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(4, 24, 52, 36));
    backButton_->setImageNamed("nav_back_arrow.png");
    backButton_->setAccessibilityLabel("返回");
    backButton_->addTarget(me, &MWRadioPlayingViewController::onClickBackButton,
                           ui::ControlEventTouchUpInside);
    view()->addSubview(backButton_);

    controlView_ = ui::make<ui::View>(ui::Rect(0, height - 100, width, 100));
    controlView_->setBackgroundColor(ui::Color::clear());
    // The buttons stay at the foot of the view whatever height its holder gives it.
    controlView_->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin | ui::AutoresizingFlexibleWidth);

    sleepButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(26, 20, 80, 80));
    sleepButton_->setImageNamed("p_radio_alarm");
    // The insets leave 80 - 30 = 50 by 80 - 4 - 26 = 50 points for the picture, while the whole 80
    // by 80 button takes taps.
    sleepButton_->setImageEdgeInsets(ui::EdgeInsets{4, 30, 26, 0});
    sleepButton_->setAccessibilityLabel("睡眠定时");
    sleepButton_->addTarget(me, &MWRadioPlayingViewController::onClickSleepButton,
                            ui::ControlEventTouchUpInside);
    sleepImageView_ = ui::make<ui::ImageView>(ui::Rect(61, 3, 40, 21));
    sleepImageView_->setImageNamed("p_alarm_radio_bg");
    sleepImageView_->setHidden(true);
    // The badge lies on top of the button, so interaction is off to let a tap on it reach the
    // button.
    sleepImageView_->setUserInteractionEnabled(false);
    sleepTextLabel_ = ui::make<ui::Label>(ui::Rect(3, 2, 34, 12));
    sleepTextLabel_->setFont(ui::Font::system(12));
    sleepTextLabel_->setTextColor(ui::Color::whiteColor());
    sleepTextLabel_->setTextAlignment(ui::TextAlignment::Center);
    sleepTextLabel_->setBackgroundColor(ui::Color::clear());
    sleepImageView_->addSubview(sleepTextLabel_);
    sleepButton_->addSubview(sleepImageView_);
    controlView_->addSubview(sleepButton_);

    nextButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(214, 20, 80, 80));
    nextButton_->setImageNamed("p_next");
    nextButton_->setImageEdgeInsets(ui::EdgeInsets{4, 0, 26, 30});
    nextButton_->setAccessibilityLabel("下一首");
    nextButton_->addTarget(me, &MWRadioPlayingViewController::onClickNextButton,
                           ui::ControlEventTouchUpInside);
    controlView_->addSubview(nextButton_);

    // The play button spans 108 to 212, between the sleep button's end at 106 and the next
    // button's start at 214, so the three don't overlap.
    playButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(108, 0, 104, 100));
    playButton_->setImageNamed("p_play_bg");
    playButton_->setAccessibilityLabel("播放"); // updatePlayButton makes it "暂停" while a story plays
    playButton_->addTarget(me, &MWRadioPlayingViewController::onClickPlayButton,
                           ui::ControlEventTouchUpInside);
    playImageView_ = ui::make<ui::ImageView>(ui::Rect(31, 23, 42, 42));
    playImageView_->setUserInteractionEnabled(false);
    playButton_->addSubview(playImageView_);
    controlView_->addSubview(playButton_);
    view()->addSubview(controlView_);

    // A first face for the button; the updateAll that follows in viewDidLoad replaces it with the
    // one for the real state.
    playImageView_->setImageNamed("p_loading");
    showLoadingAnimation();
}

// Runs each time the screen comes to the front, so it catches up with the player after another
// screen covered it. fetchData decides for itself whether anything needs fetching.
void MWRadioPlayingViewController::viewDidAppear(bool animated) {
    MWBaseViewController::viewDidAppear(animated);
    updateAll();
    fetchData();
}

void MWRadioPlayingViewController::observeNotifications() {
    // The handlers hold only a weak pointer. A strong one would form a cycle through observers_,
    // and the screen would never be destroyed.
    std::weak_ptr<MWRadioPlayingViewController> weak = self();
    auto on = [weak](void (MWRadioPlayingViewController::*method)()) {
        return weakNotificationHandler(weak, method);
    };
    using S = MWRadioPlayingViewController;
    auto& center = core::NotificationCenter::defaultCenter();
    sleep_badge::observeAlarm(observers_, weak, &S::handleStartedAndValueChangedNotification,
                              &S::handleFinishedNotification, &S::handleStopedNotification);
    observers_.push_back(center.addObserver(kMWPlayerStateChangedNotification, on(&S::onPlayerStateChanged)));
    observers_.push_back(
        center.addObserver(kMWPlayerPlaylistIndexChangedNotification, on(&S::onPlayerPlaylistChanged)));
    observers_.push_back(center.addObserver(kMWPlayerTimeChangedNotification, on(&S::onPlayerTimeChanged)));
    observers_.push_back(center.addObserver(ui::kApplicationWillEnterForegroundNotification,
                                            on(&S::updateWhenAppWillEnterForeground)));
}

// ---- Guarded buttons ----

void MWRadioPlayingViewController::onClickPlayButton() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The guard is taken before anything else, so a tap inside the 0.5 s has no effect at all. The
    // button's face is not changed here; it follows when the player announces its new state.
    if (!takeButtonGuard(hasClickedPlayButtonFlag_, resetPlayButtonTimer_, kButtonGuard)) {
        return;
    }
    MWPlayerHelper::playPause();
}

void MWRadioPlayingViewController::onClickNextButton() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!takeButtonGuard(hasClickedNextButtonFlag_, resetNextButtonTimer_, kButtonGuard)) {
        return;
    }
    MWPlayerHelper::next();
}

void MWRadioPlayingViewController::onClickBackButton() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (auto nav = navigationController()) {
        nav->popViewController(true);
    }
}

void MWRadioPlayingViewController::onClickSleepButton(ui::Button&) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!takeButtonGuard(hasClickedAlarmButtonFlag_, resetAlarmButtonTimer_, kButtonGuard)) {
        return;
    }
    // A panel held in alarmSettingVC_ counts as open, so a second one can't be stacked on it. The
    // member is emptied by clearAlarmSettingVC, when the panel closes or the screen goes.
    if (alarmSettingVC_) {
        return;
    }
    auto panel = std::make_shared<MWNormalAlarmSettingViewController>();
    panel->setDelegate(self());
    alarmSettingVC_ = panel;
    MWHelper::addSubviewToWindowFront(panel->view());
    const double h = ui::Screen::main().bounds().height();
    const double body = MWNormalAlarmSettingViewController::kBodyHeight;
    // The slide ends with the panel's body resting on the bottom edge of the screen, at y = h -
    // body. The closure holds the panel itself, so it stays valid even if the member is cleared
    // meanwhile.
    ui::View::animate(MWNormalAlarmSettingViewController::kSlideDuration,
                      [panel, h, body] { panel->contentView()->setFrame(ui::Rect(0, h - body, 320, body)); });
}

void MWRadioPlayingViewController::onCloseNormalAlarmSettingViewController(
    MWNormalAlarmSettingViewController&) {
    clearAlarmSettingVC();
}

void MWRadioPlayingViewController::clearAlarmSettingVC() {
    // The member is emptied before the panel is touched, so a nested call finds nothing to do. The
    // local pointer keeps the panel alive until its view has been removed.
    auto panel = std::move(alarmSettingVC_);
    alarmSettingVC_.reset();
    if (!panel) {
        return;
    }
    panel->setDelegate(nullptr);
    // Asking for view() could build one just to remove it, so a panel whose view was never loaded
    // is left alone.
    if (panel->isViewLoaded()) {
        panel->view()->removeFromSuperview();
    }
}

void MWRadioPlayingViewController::updateWhenAppWillEnterForeground() {
    // The guards are lowered without waiting for their timers, so that every button answers at
    // once when the app returns.
    hasClickedPlayButtonFlag_ = false;
    hasClickedNextButtonFlag_ = false;
    hasClickedAlarmButtonFlag_ = false;
    updateAll();
}

// ---- The story list ----

void MWRadioPlayingViewController::fetchData() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // A set action_ means a fetch is still running, and only one runs at a time. Whoever ends a
    // fetch must clear it through dropAction, or no later fetch would start.
    if (action_) {
        return;
    }
    // Nine stories still lead to a fetch, ten do not. Without a player the fetch goes ahead, but
    // onAction then has nowhere to put the stories.
    if (player_ && player_->playlist().size() > kFullList) {
        return;
    }
    // The action must be stored before updatePlayButton, since playerState reads action_ to choose
    // the loading face, and before start(), since onAction accepts only the stored action.
    action_ = std::make_shared<MWGetRadioStorysAction>(radioID_, kFetchCount, 0);
    action_->setActionDelegate(std::weak_ptr<MWBaseActionDelegate>(self()));
    // The loading face shows while a fetch runs for an empty list.
    updatePlayButton();
    action_->start();
}

// Used when a fetch has ended, so it lets go of the action without cancelling it. The destructor
// is the place that cancels one still running.
void MWRadioPlayingViewController::dropAction() {
    if (action_) {
        action_->setActionDelegate({});
        action_.reset();
    }
}

void MWRadioPlayingViewController::onAction(const std::shared_ptr<MWBaseAction>& action,
                                            const MWActionData& data) {
    // Answers from any action but the current one are ignored, so a late reply can't replace the
    // list.
    if (!action || action != action_) {
        return;
    }
    // The action is dropped before any refresh; otherwise an empty list would go on showing the
    // loading face.
    dropAction();
    auto stories = data.as<MWGetRadioStorysAction::Stories>();
    // An answer of the wrong type, an empty list or a missing player leaves the playlist as it is
    // and starts no retry. The check also keeps the count below from being 0, which the remainder
    // can't take.
    if (!stories || stories->empty() || !player_) {
        updatePlayButton();
        return;
    }
    const auto count = static_cast<uint32_t>(stories->size());
    // The cast to unsigned keeps the index from being negative, and the remainder puts it in 0 to
    // count - 1: a random value of 123 with 50 stories gives 23.
    const uint32_t index = static_cast<uint32_t>(core::Random::shared()->next()) % count;
    player_->setPlaylist(*stories, index, true);
    updateAll();
}

void MWRadioPlayingViewController::onAction(const std::shared_ptr<MWBaseAction>& action,
                                            const core::Error& error) {
    if (!action || action != action_) {
        return;
    }
    dropAction();
    updatePlayButton();
    if (error.code == kNoRetryErrorCode) {
        return;
    }
    std::weak_ptr<MWRadioPlayingViewController> weak = self();
    // The retry goes through fetchData, so its checks apply again and a list filled in the
    // meantime stops it. This works only because action_ was cleared above. Each further failure
    // arms the timer anew.
    retryFetchTimer_.start(kRetryDelay, false, [weak] {
        if (auto s = weak.lock()) {
            s->fetchData();
        }
    });
}

// ---- Following the player ----

void MWRadioPlayingViewController::onPlayerStateChanged() {
    updatePlayButton();
}

void MWRadioPlayingViewController::onPlayerPlaylistChanged() {
    updateAll();
    // The list is looked at again once the player has stayed on one story for a while; every move
    // starts the wait over.
    std::weak_ptr<MWRadioPlayingViewController> weak = self();
    refillTimer_.start(kRefillDelay, false, [weak] {
        if (auto s = weak.lock()) {
            s->fetchData();
        }
    });
}

void MWRadioPlayingViewController::onPlayerTimeChanged() {
    updateTimeLabel();
}

void MWRadioPlayingViewController::updateAll() {
    updatePicture();
    updatePlayButton();
    updateSleepButton();
}

void MWRadioPlayingViewController::updatePicture() {
    if (!pictureImageView_) {
        return;
    }
    // The general default is put back on each refresh, because an earlier story without an address
    // may have left one chosen by its name.
    pictureImageView_->setDefaultImage(MWUtilityClass::storyDefaultPictureImage());
    auto story = player_ ? player_->currentStory() : nullptr;
    if (!story) {
        pictureImageView_->setUrlPath("");
        return;
    }
    const std::string address = story->picDownLoadURL().value_or("");
    if (address.empty()) {
        pictureImageView_->setDefaultImage(
            MWUtilityClass::storyDefaultImageWithName(story->name().value_or("")));
        // The empty address replaces the one of the story before, so that its picture is not kept
        // for this story.
        pictureImageView_->setUrlPath("");
        return;
    }
    pictureImageView_->setUrlPath(address);
}

int32_t MWRadioPlayingViewController::playerState() const {
    // Only an empty list lets a fetch show as loading. A refill behind a story that is playing
    // leaves the player's own state on the button.
    if (action_ && (!player_ || player_->playlist().empty())) {
        return MWStoryPlayerAction::StateLoading;
    }
    return player_ ? player_->state() : MWStoryPlayerAction::StateStopped;
}

void MWRadioPlayingViewController::updatePlayButton() {
    // This one test also covers playButton_ and melody_, which initUI makes before the picture.
    if (!playImageView_) {
        return;
    }
    switch (playerState()) {
    case MWStoryPlayerAction::StatePlaying:
        // The loading turn is removed, or the new picture would go on turning.
        playImageView_->layer().removeAllAnimations();
        playImageView_->setImageNamed("p_playing");
        playButton_->setAccessibilityLabel("暂停");
        melody_->startAnimating();
        break;
    case MWStoryPlayerAction::StateLoading:
        playImageView_->setImageNamed("p_loading");
        showLoadingAnimation();
        melody_->stopAnimating();
        break;
    case MWStoryPlayerAction::StateStopped:
    case MWStoryPlayerAction::StatePaused:
        playImageView_->layer().removeAllAnimations();
        playImageView_->setImageNamed("p_paused");
        playButton_->setAccessibilityLabel("播放");
        melody_->stopAnimating();
        break;
    // A state not listed here leaves the button and the bars as they are.
    default:
        break;
    }
}

void MWRadioPlayingViewController::showLoadingAnimation() {
    if (!playImageView_) {
        return;
    }
    addRadioLoadingTurn(playImageView_->layer(), "animation");
}

std::string MWRadioPlayingViewController::timeText(double playedTime, double duration) {
    // Written as negated comparisons because NaN fails every comparison: NaN < 0 would be false
    // and let it through.
    if (!(duration >= 0) || !(playedTime >= 0)) {
        return {};
    }
    // Fractions are cut off, not rounded: 75.9 s played of 3725 s gives "01:15 / 62:05".
    const int played = wholeSeconds(playedTime);
    const int total = wholeSeconds(duration);
    char text[64];
    std::snprintf(text, sizeof text, "%02d:%02d / %02d:%02d", played / 60, played % 60, total / 60,
                  total % 60);
    return text;
}

void MWRadioPlayingViewController::updateTimeLabel() {
    // Without a player the label keeps its last text.
    if (!timeLabel_ || !player_) {
        return;
    }
    timeLabel_->setText(timeText(player_->playedTime(), player_->duration()));
}

void MWRadioPlayingViewController::updateSleepButton() {
    if (!sleepImageView_) {
        return;
    }
    sleep_badge::update(*sleepImageView_, *sleepTextLabel_);
}

void MWRadioPlayingViewController::handleStartedAndValueChangedNotification() {
    updateSleepButton();
}

void MWRadioPlayingViewController::handleFinishedNotification() {
    if (!sleepImageView_) {
        return;
    }
    // The badge goes at once, while the player stops only after kStopAfterAlarmDelay.
    sleep_badge::clear(*sleepImageView_, *sleepButton_, "p_radio_alarm");
    std::weak_ptr<MWRadioPlayingViewController> weak = self();
    stopAfterAlarmTimer_.start(kStopAfterAlarmDelay, false, [weak] {
        if (auto s = weak.lock()) {
            // timeLabel_ needs no test here: the timer is started only when the sleep badge
            // exists, and initUI makes the label before it.
            s->timeLabel_->setText("");
            s->stopPlayer();
        }
    });
}

// The timer ended without running out, so only the badge is cleared and the story plays on.
void MWRadioPlayingViewController::handleStopedNotification() {
    if (!sleepImageView_) {
        return;
    }
    sleep_badge::clear(*sleepImageView_, *sleepButton_, "p_radio_alarm");
}

void MWRadioPlayingViewController::stopPlayer() {
    if (player_) {
        player_->stop();
    }
}

// Ends only the delayed calls. A running fetch, the observers and the sleep panel are left alone,
// and the destructor deals with them separately. A new member timer has to be added here too.
void MWRadioPlayingViewController::cancel() {
    resetPlayButtonTimer_.invalidate();
    resetNextButtonTimer_.invalidate();
    resetAlarmButtonTimer_.invalidate();
    retryFetchTimer_.invalidate();
    refillTimer_.invalidate();
    stopAfterAlarmTimer_.invalidate();
}
