/*
 * Builds the riddle screen and keeps the list position, the pictures and the play button in step.
 * A fresh showing and a step through the list both end in playStory, which hands the current
 * riddle to playerAction_; the sound's state comes back through the delegate methods, which call
 * setButtonType. Screen buttons and remote control events share the same handlers. Without a
 * current riddle nothing is played. The timer and notification callbacks hold the screen weakly,
 * so one that fires late does nothing.
 */
#include "app/companion/MWRiddlePlayerController.h"

#include <algorithm>

#include "app/companion/riddles/MWRiddleMMView.h"
#include "app/foundation/MWImageCategories.h"
#include "app/foundation/MWRemoteControlNotifications.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/kit/common/MWNewLoadingView.h"
#include "app/player/MWPlayerManager.h"
#include "platform/core/PropertyList.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

MWRiddlePlayerController::~MWRiddlePlayerController() {
    cancel();
}

// Answers null for an empty list or an index outside it, so callers test the result instead of the
// index. The sign is checked first because the cast would turn -1 into a huge size.
std::shared_ptr<MWRiddleData> MWRiddlePlayerController::currentRiddle() const {
    if (playingRiddleIndex_ < 0 || static_cast<size_t>(playingRiddleIndex_) >= playList_.size())
        return nullptr;
    return playList_[static_cast<size_t>(playingRiddleIndex_)];
}

bool MWRiddlePlayerController::isPlaying() const {
    return playerAction_ && playerAction_->isPlaying();
}

void MWRiddlePlayerController::stopStory() {
    if (playerAction_) playerAction_->stopStory();
}

void MWRiddlePlayerController::pauseStory() {
    if (playerAction_) playerAction_->pauseStory();
}

void MWRiddlePlayerController::resumeStory() {
    if (playerAction_) playerAction_->resumeStory();
}

void MWRiddlePlayerController::viewDidLoad() {
    MWBaseViewController::viewDidLoad();
    // Data comes first so that playerAction_ exists before a button can be pressed.
    initData();
    initUI();
}

void MWRiddlePlayerController::initData() {
    // shared_from_this needs the screen to be owned by a shared_ptr already, so the view must not
    // load during construction.
    auto self = std::static_pointer_cast<MWRiddlePlayerController>(shared_from_this());
    // The action holds the screen as a weak delegate; the screen owns the action, and a strong
    // link back would keep both alive for good.
    if (!playerAction_) {
        playerAction_ = std::make_shared<MWRiddlePlayerAction>();
        playerAction_->setDelegate(std::weak_ptr<MWRiddlePlayActionDelegate>(
            std::static_pointer_cast<MWRiddlePlayActionDelegate>(self)));
    }
    std::weak_ptr<MWRiddlePlayerController> weak = self;
    auto& center = core::NotificationCenter::defaultCenter();
    observers_.push_back(
        center.addObserver(kRemoteControlChangedNotification, [weak](const core::Notification& n) {
            if (auto s = weak.lock()) s->remoteControlNotification(n);
        }));
    observers_.push_back(center.addObserver(ui::kApplicationWillEnterForegroundNotification,
                                            [weak](const core::Notification& n) {
                                                if (auto s = weak.lock()) s->resetPlayButton(n);
                                            }));
}

namespace {
// The layout's places are those of a screen whose view starts under the status bar and the navigation bar;
// this screen's view starts below the bar, so the places from the top move up by both bars' height (the
// places from the foot follow the view's height).
constexpr double kUnderBars = 20 + ui::NavigationController::kBarHeight;
// The tilted answers reach 13 points past the answer area on either side (337 points in all), wider than
// the window: the area is drawn at nine tenths of its size about its centre, its proportions kept, and a
// few points lower so that the upper answers' tilted corners stay below the bar.
constexpr double kAnswerAreaScale = 0.9;
constexpr double kAnswerAreaDrop = 6;
} // namespace

void MWRiddlePlayerController::initUI() {
    auto self = std::static_pointer_cast<MWRiddlePlayerController>(shared_from_this());
    const ui::Rect b = view()->bounds();
    auto background = std::make_shared<ui::ImageView>(b);
    background->setImageNamed("riddle_backgroud.png");
    background->setAutoresizingMask(ui::AutoresizingFlexibleHeight);
    view()->addSubview(background);

    const bool tall = MWUtilityClass::isIPhone5();
    // The 320 by 240 frame is drawn as 288 by 216 about its centre at x 167, so it spans x 23 to
    // 311. On a tall screen its unscaled top is 94 + 6 = 100 less the bars, otherwise 64 + 6 = 70
    // less the bars.
    photoView_ = MWRiddleView::initWithFrame(
        ui::Rect(7, (tall ? 94 : 64) - kUnderBars + kAnswerAreaDrop, 320, 240), currentRiddle());
    photoView_->setTransform(ui::AffineTransform::scale(kAnswerAreaScale, kAnswerAreaScale));
    photoView_->setDelegate(
        std::weak_ptr<MWRiddleViewDelegate>(std::static_pointer_cast<MWRiddleViewDelegate>(self)));
    view()->addSubview(photoView_);

    mmView_ = MWRiddleMMView::initWithFrame(ui::Rect(7, (tall ? 335 : 250) - kUnderBars, 90, 120));
    mmView_->setBackgroundColor(ui::Color::clear());
    view()->addSubview(mmView_);

    // The button's place is measured from the foot, and the flexible top margin keeps that
    // distance when the view is resized: in a view 416 high the top is at 356, and if the view
    // grows to 504 it moves to 444. The other two buttons work the same way.
    prevButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(8, b.height() - 60, 96, 51));
    prevButton_->setImageNamed("riddle_prevbutton.png");
    prevButton_->setAccessibilityLabel("上一个");
    prevButton_->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin);
    prevButton_->addTarget(self, &MWRiddlePlayerController::backWardItemPressed,
                           ui::ControlEventTouchUpInside);
    view()->addSubview(prevButton_);

    playButton_ = std::make_shared<MWRiddleButton>(ui::Rect(113, b.height() - 65, 96, 50));
    playButton_->setImageNamed("riddleLoading.png");
    playButton_->setAccessibilityLabel("播放");
    playButton_->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin);
    playButton_->addTarget(self, &MWRiddlePlayerController::playItemPressed, ui::ControlEventTouchUpInside);
    playButtonSubView_ = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 96, 50));
    // The picture covers the whole button, so it must let touches through to reach the button
    // beneath.
    playButtonSubView_->setUserInteractionEnabled(false);
    playButton_->addSubview(playButtonSubView_);
    view()->addSubview(playButton_);
    // This has to follow the creation of playButtonSubView_; earlier, setButtonType would only
    // store the number and draw nothing.
    setButtonType(3);

    nextButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(213, b.height() - 66, 96, 50));
    nextButton_->setImageNamed("riddle_nextbutton.png");
    nextButton_->setAccessibilityLabel("下一个");
    nextButton_->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin);
    nextButton_->addTarget(self, &MWRiddlePlayerController::forWardItemPressed,
                           ui::ControlEventTouchUpInside);
    view()->addSubview(nextButton_);
}

void MWRiddlePlayerController::viewWillAppear(bool animated) {
    MWBaseViewController::viewWillAppear(animated);
    std::weak_ptr<MWRiddlePlayerController> weak =
        std::static_pointer_cast<MWRiddlePlayerController>(shared_from_this());
    // The press flag starts out false, so on the first showing the previous and next buttons stay
    // dead for 1.0 s.
    pressFlagTimer_.start(1.0, false, [weak] {
        if (auto s = weak.lock()) s->changeButtonPressFlag();
    });
    auto riddle = currentRiddle();
    // A return through the now-playing button finds the riddle it left, sounding or paused as it was; any
    // other showing (the first, or a new list) shows the riddle afresh and starts it. The return flag
    // counts for one showing.
    const bool returning = bIsBackToCurrentPlayingLayer_ && playerAction_ && playerAction_->player() &&
                           playerAction_->riddleData() == riddle;
    bIsBackToCurrentPlayingLayer_ = false;
    if (!returning && photoView_) {
        photoView_->setRiddle(riddle);
        photoView_->resetUI();
    }
    // The bar's title shows the riddle (playing it names it again), with the bar's back arrow.
    if (riddle) setTitle(riddle->riddleName);
    // Without a riddle the bar gets an empty title, so no earlier name stays on it.
    setNavBarTitle(riddle ? riddle->riddleName : std::string());
    if (!returning && riddle) {
        playStory();
    } else if (buttonType_ == 3) {
        // A return that starts nothing may still find the riddle loading; setting type 3 again
        // puts the spin animation back on the layer.
        setButtonType(3);
    }
}

void MWRiddlePlayerController::viewDidAppear(bool animated) {
    MWBaseViewController::viewDidAppear(animated);
    // Paired with viewWillDisappear, which shows the tab view again for the next screen.
    MWPlayerManager::sharedInstance()->showTabView(false);
}

void MWRiddlePlayerController::viewWillDisappear(bool animated) {
    MWBaseViewController::viewWillDisappear(animated);
    MWPlayerManager::sharedInstance()->showTabView(true);
}

// Type 1 is playing, 2 is paused or stopped and 3 is loading. Another value is stored but leaves
// the picture as it was.
void MWRiddlePlayerController::setButtonType(int32_t type) {
    buttonType_ = type;
    if (!playButtonSubView_) return;
    switch (type) {
    case 1:
    case 2:
        // The spin must go before the picture changes, or the new icon would keep turning. The
        // icon names what a press will do, so playing shows the pause picture.
        playButtonSubView_->layer().removeAllAnimations();
        playButtonSubView_->setImageNamed(type == 1 ? "riddle_pause.png" : "riddle_play.png");
        break;
    case 3: {
        playButtonSubView_->setImageNamed("riddle_loading.png");
        playButtonSubView_->layer().addAnimation(MWNewLoadingView::spinAnimation(), "loadingAnimation");
        break;
    }
    default:
        break;
    }
}

void MWRiddlePlayerController::playStory() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto riddle = currentRiddle();
    if (!riddle || !playerAction_) return;
    // Loading is shown before the action starts, so a state the action reports during playStory is
    // not overwritten by it.
    setButtonType(3);
    // The riddle stored here is also what viewWillAppear later compares with the current one to
    // recognise a return.
    playerAction_->setRiddleData(riddle);
    playerAction_->playStory();
    setTitle(riddle->riddleName);
    setNavBarTitle(riddle->riddleName);
}

void MWRiddlePlayerController::playItemPressed() {
    // The button's picture is not changed here; it follows when the action reports its new state
    // through the delegate.
    if (playerAction_) playerAction_->playButtonPressed();
}

// Moves by delta places, shows that riddle and starts it. The on-screen buttons and the remote
// control both come through here, so they share the 1.0 s pause between steps.
void MWRiddlePlayerController::step(int delta) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The empty list must be turned away before the remainder below, which would divide by zero.
    if (!buttonPressFlag_ || playList_.empty()) return;
    buttonPressFlag_ = false;
    std::weak_ptr<MWRiddlePlayerController> weak =
        std::static_pointer_cast<MWRiddlePlayerController>(shared_from_this());
    pressFlagTimer_.start(1.0, false, [weak] {
        if (auto s = weak.lock()) s->changeButtonPressFlag();
    });
    // The count is made signed because an unsigned one would turn a step to -1 into a huge number.
    const auto count = static_cast<int64_t>(playList_.size());
    // Adding count after the first remainder lifts a negative result. With five riddles, back from
    // 0 gives -1, then 4; forward from 4 gives 5, then 0.
    playingRiddleIndex_ = static_cast<int32_t>(((playingRiddleIndex_ + delta) % count + count) % count);
    if (photoView_) {
        photoView_->setRiddle(currentRiddle());
        photoView_->resetUI();
    }
    playStory();
}

void MWRiddlePlayerController::forWardItemPressed() {
    step(1);
}

void MWRiddlePlayerController::backWardItemPressed() {
    step(-1);
}

void MWRiddlePlayerController::remoteControlNotification(const core::Notification& notification) {
    // The screen outlives its showing and goes on observing, so events meant for another play mode
    // must be dropped here.
    if (MWPlayerManager::sharedInstance()->controler_play_mode() != MWPlayerManager::PlayModeRiddle) return;
    auto event = notification.userObjectAs<ui::Event>();
    if (!event || event->type != ui::kEventTypeRemoteControl) return;
    switch (event->subtype) {
    // These three subtypes all act as a press of the play button, so what happens depends on the
    // action's state and not on which of them arrived. Subtype 102 is not listed and is ignored.
    case 100:
    case 101:
    case 103:
        playItemPressed();
        break;
    case 104:
        forWardItemPressed();
        break;
    case 105:
        backWardItemPressed();
        break;
    default:
        break;
    }
}

// Runs when the application returns to the foreground and puts the loading spin back; types 1 and
// 2 have no animation to restore.
void MWRiddlePlayerController::resetPlayButton(const core::Notification&) {
    if (buttonType_ == 3) setButtonType(3);
}

// A missing file or one whose root is not an object reads as an empty object, so the caller can
// add keys without checking.
core::Json MWRiddlePlayerController::readRecord() {
    auto record = core::PropertyList::read(MWUtilityClass::fileWithPath(kRecordFileName));
    return record && record->is_object() ? *record : core::Json::object();
}

// Reads the whole record, changes one set and writes it all back. With guessID_ 7 and riddle 12,
// an empty record becomes {"7": [12]}; picking 12 again leaves the list unchanged.
void MWRiddlePlayerController::correctPhotoFrameClick() {
    auto riddle = currentRiddle();
    if (!riddle) return;
    core::Json record = readRecord();
    const std::string key = std::to_string(guessID_);
    // A value of another type under the key is replaced by an empty list, since push_back below
    // needs an array.
    if (!record.contains(key) || !record[key].is_array()) record[key] = core::Json::array();
    auto& solved = record[key];
    if (std::find(solved.begin(), solved.end(), core::Json(riddle->riddleID)) == solved.end()) {
        solved.push_back(riddle->riddleID);
    }
    (void)MWUtilityClass::writeToFile(MWUtilityClass::fileWithPath(kRecordFileName), record);
}

// Also run by the destructor, so it must cope with a screen whose view never loaded and mmView_ is
// still null.
void MWRiddlePlayerController::cancel() {
    pressFlagTimer_.invalidate();
    if (mmView_) mmView_->cancel();
}
