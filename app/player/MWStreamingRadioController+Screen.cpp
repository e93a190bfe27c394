// MWStreamingRadioController's screen: its views, the faces of the play button, what it observes while
// loaded and while shown, and the way from a story-list radio's picture to the radio's playing screen.
#include <cmath>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWImageEffects.h"
#include "app/foundation/MWRemoteControlNotifications.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWStreamingRadioController.h"
#include "app/player/radioui/MWRadioEyeBlink.h"
#include "app/player/radioui/MWRadioListenPersonsLabel.h"
#include "app/player/radioui/MWRadioLoadingTurn.h"
#include "app/player/radioui/MWStreamingRadioHelper.h"
#include "app/protocol/MWNetImageView.h"
#include "platform/core/RunLoop.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

namespace {

constexpr const char* kScreenTextLive = "正在直播";
constexpr const char* kScreenTextPlaying = "正在播放";
constexpr const char* kScreenTextPaused = "暂停播放";
constexpr const char* kScreenPhoneIncoming = "phone_incoming";
constexpr const char* kScreenPhoneDisconnected = "phone_disconnected";
constexpr const char* kScreenTurnKey = "animation";

} // namespace

// ---- The faces ----

void MWStreamingRadioController::showFace(Face face) {
    loadingFace_ = face == Face::Loading;
    if (face == Face::Play) statusText_ = type_ == KindLive ? kScreenTextLive : kScreenTextPlaying;
    if (face == Face::Pause) statusText_ = kScreenTextPaused;
    if (!playButton_) return;
    playImageView_->setHidden(face != Face::Loading);
    playButton_->setHidden(face == Face::Loading);
    if (face != Face::Loading) timeLabel_->setText(statusText_);
    if (face == Face::Loading) {
        turnSpinner();
    } else {
        // Hidden, the spinner has nothing to show: its turn is dropped so that no frame is drawn for it.
        playImageView_->layer().removeAnimationForKey(kScreenTurnKey);
    }
    if (face == Face::Play) {
        playButton_->setImageNamed("radio_play_nor.png");
        playButton_->setImageNamed("radio_play_sel.png", ui::ControlStateHighlighted);
        playButton_->setAccessibilityLabel("暂停"); // a tap stops the radio
    } else if (face == Face::Pause) {
        playButton_->setImageNamed("radio_pause_nor.png");
        playButton_->setImageNamed("radio_pause_sel.png", ui::ControlStateHighlighted);
        playButton_->setAccessibilityLabel("播放");
    }
}

void MWStreamingRadioController::turnSpinner() {
    // A turn already under way goes on.
    if (playImageView_->layer().animationForKey(kScreenTurnKey)) return;
    addRadioLoadingTurn(playImageView_->layer(), kScreenTurnKey);
}

void MWStreamingRadioController::updateStoryListPictureButton() {
    if (storyListPictureButton_) storyListPictureButton_->setHidden(!radioAction_);
}

// ---- The story-list radio's playing screen ----

MWStreamingRadioController::RadioPlayingOpener& MWStreamingRadioController::radioPlayingOpener() {
    static auto* opener = new RadioPlayingOpener();
    return *opener;
}

void MWStreamingRadioController::openRadioPlayingScreen() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto& opener = radioPlayingOpener();
    if (!radioAction_ || !opener) return;
    StoryListHandOver handOver{static_cast<int32_t>(currentRadioID_), theTitle_, radioAction_->stories(),
                               radioAction_->currentStory()};
    // The radio goes on in the playing screen's player: this one ends its story-list radio (its player
    // would sound beside it) and rests as the live radio, stopped until a tap starts it.
    stopNormalPlayer();
    currentStory_.reset();
    type_ = KindLive;
    streamType_ = StreamStopped;
    isWaiting_ = false;
    updatePlayButton();
    checkAndUpdateUI();
    opener(self(), handOver);
}

// ---- Building ----

void MWStreamingRadioController::loadView() {
    setView(std::make_shared<ui::View>(ui::Screen::main().bounds()));
}

void MWStreamingRadioController::viewDidLoad() {
    MWBaseViewController::viewDidLoad();
    MWPlayerHelper::setMediaWithStory(nullptr);
    MWPlayerHelper::pause();
    MWPlayerHelper::otherPlayerBegin();

    auto root = view();
    const double h = root->bounds().size.height;
    auto background = std::make_shared<ui::ImageView>(root->bounds());
    if (auto circle = ui::Image::named("background_img_circle.png")) {
        background->setImage(circle->stretchable(1, 4));
    } else {
        background->setImageNamed("background_img_circle.png");
    }
    // The screen redraws while the character blinks: the stretched ground and the board with its status
    // text do not change then, so the renderer keeps them as drawn and composes them into each frame.
    background->setKeepsLayer(true);
    root->addSubview(background);

    // The taller screen lowers the picture board by 30 points inside a holder raised by 10.
    const bool tall = MWUtilityClass::isIPhone5();
    const double dy = tall ? 30 : 0;
    picBg_ = std::make_shared<ui::View>(root->bounds().offsetBy(0, tall ? -10 : 0));
    root->addSubview(picBg_);
    pictureImageView_ = std::make_shared<MWNetImageView>(ui::Rect(30, 89 + dy, 266.4, 170.2));
    pictureImageView_->setDefaultImage(MWStreamingRadioHelper::loadImage());
    picBg_->addSubview(pictureImageView_);
    auto mask = std::make_shared<ui::ImageView>(ui::Rect(20, 30 + dy, 281, 246));
    mask->setImageNamed("radio_board_mask.png");
    mask->setKeepsLayer(true);
    picBg_->addSubview(mask);
    timeLabel_ = std::make_shared<ui::Label>(ui::Rect(100, 37, 80, 20));
    timeLabel_->setTextColor(ui::Color::white(1));
    timeLabel_->setTextAlignment(ui::TextAlignment::Center);
    timeLabel_->setFont(ui::Font::system(12));
    timeLabel_->setText(kScreenTextLive);
    mask->addSubview(timeLabel_);
    newTimeLabel_ = std::make_shared<ui::Label>(ui::Rect(36, 92 + dy, 290, 20));
    newTimeLabel_->setFont(ui::Font::boldSystem(13));
    picBg_->addSubview(newTimeLabel_);
    nameLabel_ = std::make_shared<ui::Label>(ui::Rect(36, 107 + dy, 290, 30));
    nameLabel_->setFont(ui::Font::boldSystem(13));
    picBg_->addSubview(nameLabel_);
    listenLabel_ = std::make_shared<MWRadioListenPersonsLabel>(ui::Rect(223, 63 + dy, 290, 30));
    listenLabel_->setFont(ui::Font::system(12));
    listenLabel_->setTextColor(ui::Color::rgb(158, 86, 34));
    listenLabel_->setText(listenText_);
    picBg_->addSubview(listenLabel_);
    // Over the board's picture, while a story-list radio plays: the way to the radio's own playing screen.
    // Its upper 80 points: the character picture covers the rest of it on the shorter screen.
    storyListPictureButton_ = std::make_shared<ui::Button>(ui::Rect(30, 89 + dy, 266.4, 80));
    storyListPictureButton_->setAccessibilityLabel("全屏播放");
    storyListPictureButton_->addTarget(self(), &MWStreamingRadioController::openRadioPlayingScreen,
                                       ui::ControlEventTouchUpInside);
    picBg_->addSubview(storyListPictureButton_);

    zirudaziBg_ = std::make_shared<ui::ImageView>(ui::Rect(0, h - 242, 320, 242));
    zirudaziBg_->setImageNamed("radio_avatar_bg.png");
    zirudaziBg_->setUserInteractionEnabled(true);
    root->addSubview(zirudaziBg_);
    eyeAnimation_ = std::make_shared<ui::ImageView>(ui::Rect(153, 100, 117, 63));
    zirudaziBg_->addSubview(eyeAnimation_);
    controlView_ = std::make_shared<ui::View>(ui::Rect(0, h - 150, 320, 100));
    zirudaziBg_->addSubview(controlView_);
    playButton_ = std::make_shared<ui::Button>(ui::Rect(96, 170, 45, 41));
    playButton_->setImageNamed("radio_pause_nor.png");
    playButton_->setAccessibilityLabel("播放");
    playButton_->addTarget(self(), &MWStreamingRadioController::onClickPlayButton,
                           ui::ControlEventTouchUpInside);
    zirudaziBg_->addSubview(playButton_);
    playImageView_ = std::make_shared<ui::ImageView>(ui::Rect(106, 178, 25, 25));
    playImageView_->setImageNamed("radio_loading.png");
    // The spinner stands in the button's place and takes its taps.
    playImageView_->setUserInteractionEnabled(true);
    auto spinnerTap = std::make_shared<ui::TapGestureRecognizer>();
    spinnerTap->addTarget(self(), &MWStreamingRadioController::onClickPlayButton);
    playImageView_->addGestureRecognizer(spinnerTap);
    zirudaziBg_->addSubview(playImageView_);
    turnSpinner();
    lanmuButton_ = std::make_shared<ui::Button>(ui::Rect(228, 184, 81, 58));
    lanmuButton_->setImageNamed("lanmudan.png");
    lanmuButton_->setImageNamed("lanmudan_select.png", ui::ControlStateSelected);
    lanmuButton_->setAccessibilityLabel("栏目单");
    lanmuButton_->addTarget(self(), &MWStreamingRadioController::onClickColumnButton,
                            ui::ControlEventTouchUpInside);
    zirudaziBg_->addSubview(lanmuButton_);
    waves_ = std::make_shared<ui::ImageView>(ui::Rect(100, 138, 33, 26));
    waves_->setAnimationImages({ui::Image::named("radio_wave_01.png"), ui::Image::named("radio_wave_02.png"),
                                ui::Image::named("radio_wave_03.png")});
    waves_->setAnimationDuration(1.0);
    waves_->setAnimationRepeatCount(0);
    zirudaziBg_->addSubview(waves_);
    waves_->startAnimating();
    eyeBlink_ = std::make_unique<MWRadioEyeBlink>(eyeAnimation_);
    eyeBlink_->schedule(kFirstBlinkDelay);

    std::weak_ptr<MWStreamingRadioController> weak = self();
    auto onMain = [weak](void (MWStreamingRadioController::*method)()) {
        // The telephony thread posts these: the work runs on the main run loop.
        return [weak, method](const core::Notification&) {
            core::RunLoop::main()->post([weak, method] {
                if (auto s = weak.lock()) ((*s).*method)();
            });
        };
    };
    auto& center = core::NotificationCenter::defaultCenter();
    loadObservations_.push_back(
        center.addObserver(kScreenPhoneIncoming, onMain(&MWStreamingRadioController::phoneIncoming)));
    loadObservations_.push_back(
        center.addObserver(kScreenPhoneDisconnected, onMain(&MWStreamingRadioController::phoneDisconnected)));
    loadObservations_.push_back(
        center.addObserver(kRemoteControlChangedNotification, [weak](const core::Notification& n) {
            auto s = weak.lock();
            auto event = n.userObjectAs<ui::Event>();
            if (s && event) s->remoteControlChanged(event->type, event->subtype);
        }));
    isConnected_ = false;
    updatePlayButton();
}

void MWStreamingRadioController::viewWillAppear(bool animated) {
    MWBaseViewController::viewWillAppear(animated);
    MWPlayerHelper::setStreamerRadioController(self());
    // The white title with the back arrow: the screen is pushed and its back button pops it.
    setNewNavBarTitle(theTitle_);
    setNavBarBackgroundWithImage(MWImageEffects::imageWithColor(bgColor_, ui::Size{320, 44}));
    if (zirudaziBg_) {
        auto frame = zirudaziBg_->frame();
        frame.origin.y = MWUtilityClass::isIPhone5() ? 262 : 174;
        zirudaziBg_->setFrame(frame);
    }
    if (eyeBlink_) eyeBlink_->schedule(MWRadioEyeBlink::randomTime());
    setRightItemOtherButtonWithImgName("baby_show_msg.png", "更多电台", ui::Rect(250, 7, 68, 31), self(),
                                       &MWStreamingRadioController::moreRadio);
    observeAppearance();
}

void MWStreamingRadioController::observeAppearance() {
    // Once each, however often the screen appears.
    appearanceObservations_.clear();
    std::weak_ptr<MWStreamingRadioController> weak = self();
    auto& center = core::NotificationCenter::defaultCenter();
    appearanceObservations_.push_back(
        center.addObserver(ui::kApplicationDidBecomeActiveNotification, [weak](const core::Notification&) {
            if (auto s = weak.lock()) s->becomeBack();
        }));
    appearanceObservations_.push_back(
        center.addObserver(kMWNewRadioStopNotification, [weak](const core::Notification&) {
            if (auto s = weak.lock()) s->stopStreamRadio();
        }));
}

void MWStreamingRadioController::viewWillDisappear(bool animated) {
    MWBaseViewController::viewWillDisappear(animated);
    MWPlayerHelper::setStreamerRadioController(nullptr);
    if (eyeBlink_) eyeBlink_->cancel();
    // The active notice is dropped; other playback's stop notice is still heard while the stream runs.
    if (!appearanceObservations_.empty()) appearanceObservations_.front().reset();
}

void MWStreamingRadioController::resetZirudaziBg() {
    if (!zirudaziBg_) return;
    auto frame = zirudaziBg_->frame();
    frame.origin.y = MWUtilityClass::isIPhone5() ? 327 : 239;
    zirudaziBg_->setFrame(frame);
}
