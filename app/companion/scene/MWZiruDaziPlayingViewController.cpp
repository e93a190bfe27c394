/*
 * Builds the companion playing screen as a stack of views, made once when the view loads, and
 * turns taps into calls on MWPlayerHelper, the scene controller or a notification. Player state
 * comes back the other way: a state notification reaches updatePlayButton, which picks the
 * pictures. The suit picker and the settings navigation controller are made on first use, then
 * kept and put on or taken off the screen. Button handlers pass a guard of one flag and one timer
 * before they act. Delayed calls and observers hold the screen weakly, and cancel() drops the
 * scene and the timers.
 */
#include "app/companion/scene/MWZiruDaziPlayingViewController.h"

#include <numbers>

#include "app/companion/MWMHelper.h"
#include "app/companion/scene/MWZireSuitCellView.h"
#include "app/companion/scene/MWZireViewController.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/player/MWButtonGuard.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

namespace {

// Made on the first call and deliberately never deleted, so the reference stays valid until the
// process ends, even while other static objects are being destroyed. The function it holds is
// empty until setSceneUpdateScreenFactory() fills it.
MWZiruDaziPlayingViewController::ScreenFactory& ziruDaziSceneUpdateFactory() {
    static auto* factory = new MWZiruDaziPlayingViewController::ScreenFactory;
    return *factory;
}

// viewWillAppear begins these events and viewWillDisappear ends them. Both must pass the same name
// and label for a begin to find its end.
constexpr const char* kZiruDaziDurationEvent = "MWTimeStat_4_3_PlayingModeDuration";
constexpr const char* kZiruDaziDurationLabel = "vu";
constexpr const char* kZiruDaziPlayTimeEvent = "MWStat_4_3_play_time_under_zirudazi_mode";

// The navigation strip: clear, and wider than the one button it holds (it runs from x 100 past the right
// edge). Where it holds nothing a touch goes through to the scene below it, whose touch objects lie there
// too; the strip itself never takes one.
class NavigationStrip : public ui::View {
public:
    using ui::View::View;
    ui::ViewPtr hitTest(ui::Point point) override {
        ui::ViewPtr hit = ui::View::hitTest(point);
        return hit.get() == this ? nullptr : hit;
    }
    std::string className() const override { return "View"; }
};

} // namespace

// The factory is read when a screen first opens its settings. A screen that already has its
// navigation controller keeps it, whatever is set here later.
void MWZiruDaziPlayingViewController::setSceneUpdateScreenFactory(ScreenFactory factory) {
    ziruDaziSceneUpdateFactory() = std::move(factory);
}

// The function returned may be empty, and calling an empty std::function throws, so test it first
// as settingNavigationController() does.
const MWZiruDaziPlayingViewController::ScreenFactory&
MWZiruDaziPlayingViewController::sceneUpdateScreenFactory() {
    return ziruDaziSceneUpdateFactory();
}

MWZiruDaziPlayingViewController::MWZiruDaziPlayingViewController() {
    setHidesBottomBarWhenPushed(true);
}

// No shared owner is left at this point, so nothing called from here may use self():
// shared_from_this() would throw. The scene is released before cancel(), whose own release then
// finds a null pointer and returns.
MWZiruDaziPlayingViewController::~MWZiruDaziPlayingViewController() {
    observers_.clear();
    zireHelpImageView_.reset();
    settingNavigationController_.reset();
    releaseZireViewController();
    cancel();
}

// Works only while a std::shared_ptr owns the screen; otherwise shared_from_this() throws
// std::bad_weak_ptr. That rules out the constructor, so the targets and callbacks are set up from
// viewDidLoad.
std::shared_ptr<MWZiruDaziPlayingViewController> MWZiruDaziPlayingViewController::self() {
    return std::static_pointer_cast<MWZiruDaziPlayingViewController>(shared_from_this());
}

// The view takes the full screen size here because the bar, the picker and the settings screen are
// all laid out from view()->bounds().
void MWZiruDaziPlayingViewController::loadView() {
    setView(ui::make<ui::View>(ui::Screen::main().bounds()));
}

void MWZiruDaziPlayingViewController::viewDidLoad() {
    MWBaseViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::rgb(247, 245, 241));
    // setPlayer() only stores the pointer, so the saved play mode reaches just a player that was
    // set before the view loads.
    if (player_) {
        player_->setMode(static_cast<int32_t>(MWUserDefaults::normalPlayMode()));
    }
    initUI();
    observeNotifications();
    // Right after a first launch the built-in suits may still be unpacking: the scene and an open suit
    // picker are built again once they are stored.
    if (!MWMHelper::builtInSuitsInstalled()) {
        // The installation may finish after the screen has gone. A weak pointer lets the callback
        // do nothing then, where a shared one would keep the screen alive until the suits are
        // stored.
        std::weak_ptr<MWZiruDaziPlayingViewController> weak = self();
        MWMHelper::whenBuiltInSuitsInstalled([weak] {
            auto me = weak.lock();
            if (!me) {
                return;
            }
            // cancel() may have released the scene while the screen itself lives on, so the
            // pointer is tested again here.
            if (me->zireViewController_) {
                me->zireViewController_->reloadActions();
            }
            // A closed picker needs no reload, since openSuitsView() reads the list again on each
            // opening.
            if (me->isSuitsViewOpen()) {
                me->reloadSuitsData();
            }
        });
    }
}

void MWZiruDaziPlayingViewController::viewWillAppear(bool animated) {
    MWBaseViewController::viewWillAppear(animated);
    // The state may have changed while the screen was away, so the pictures are set from the
    // player again before it shows.
    updatePlayButton();
    MWPlayerHelper::setBackButtonHidden(false);
    MWStatHelper::beginEvent(kZiruDaziDurationEvent, kZiruDaziDurationLabel);
    MWStatHelper::beginEvent(kZiruDaziPlayTimeEvent);
}

void MWZiruDaziPlayingViewController::viewWillDisappear(bool animated) {
    MWBaseViewController::viewWillDisappear(animated);
    // onClickSettingButton() hides the back button. Showing it here keeps it from staying hidden
    // when the page is left with the settings screen still open.
    MWPlayerHelper::setBackButtonHidden(false);
    MWStatHelper::endEvent(kZiruDaziDurationEvent, kZiruDaziDurationLabel);
    MWStatHelper::endEvent(kZiruDaziPlayTimeEvent);
}

// May be called more than once: the page calls it and the destructor calls it again. The observers
// stay registered until the destructor, so a player notification can still update the button
// pictures after this.
void MWZiruDaziPlayingViewController::cancel() {
    releaseZireViewController();
    resetPlayButtonFlag_.invalidate();
    resetNextButtonFlag_.invalidate();
    resetPreviousButtonFlag_.invalidate();
    resetModeButtonFlag_.invalidate();
    resetSettingButtonFlag_.invalidate();
    resetSwitchButtonFlag_.invalidate();
    enableButtonTimer_.invalidate();
}

void MWZiruDaziPlayingViewController::releaseZireViewController() {
    if (!zireViewController_) {
        return;
    }
    // The scene is cancelled while its view and parent are still in place, then detached, and the
    // pointer goes last. The view is asked for only if it was loaded, so the teardown does not
    // request one that was never made.
    zireViewController_->cancel();
    if (zireViewController_->isViewLoaded()) {
        zireViewController_->view()->removeFromSuperview();
    }
    zireViewController_->removeFromParentViewController();
    zireViewController_.reset();
}

// ---- Building ----

void MWZiruDaziPlayingViewController::initUI() {
    // The order of adding is the drawing order: scene at the bottom, then the control bar, the
    // navigation strip and the help picture. openSuitsView() relies on it when it slips the picker
    // in directly under the control bar.
    zireViewController_ = std::make_shared<MWZireViewController>();
    view()->addSubview(zireViewController_->view());
    addChildViewController(zireViewController_);
    initControlView();
    initNavigationView();
    view()->addSubview(controlView_);
    view()->addSubview(navigationView_);
    if (!MWUserDefaults::hasZiruDaziHelpPageShown()) {
        // The flag is stored before the picture is shown, not when it is tapped away, so the
        // picture is not repeated if the app ends first.
        MWUserDefaults::setZiruDaziHelpPageShown();
        view()->addSubview(zireHelpImageView());
    }
    // The play button has no picture until this call. It must follow initControlView(), which
    // makes the image views.
    updatePlayButton();
}

void MWZiruDaziPlayingViewController::initControlView() {
    const double h = view()->bounds().height();
    // On a 568-point screen the bar starts at y 514. The button frames below are relative to the
    // bar, and the layout is fixed at 320 points wide.
    controlView_ = ui::make<ui::View>(ui::Rect(0, h - kControlHeight, 320, kControlHeight));
    controlView_->setBackgroundColor(ui::Color::rgb(104, 194, 12));
    auto me = self();

    previousButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(22, 11, 32, 32));
    previousButton_->setImageNamed("p_mm_previous");
    previousButton_->setAccessibilityLabel(kPreviousLabel);
    previousButton_->addTarget(me, &MWZiruDaziPlayingViewController::onClickPreviousButton,
                               ui::ControlEventTouchUpInside);

    playButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(76, 7, 40, 40));
    playButton_->setBackgroundColor(ui::Color::clear());
    playButton_->setAccessibilityLabel(kPlayLabel);
    playButton_->addTarget(me, &MWZiruDaziPlayingViewController::onClickPlayButton,
                           ui::ControlEventTouchUpInside);
    // The picture is centred in the 40-point button (9 + 22 + 9), and the loading ring fills the
    // whole button above it. Both leave touches alone so that the button underneath gets them.
    playImageView_ = ui::make<ui::ImageView>(ui::Rect(9, 9, 22, 22));
    playImageView_->setUserInteractionEnabled(false);
    loadingImageView_ = ui::make<ui::ImageView>(playButton_->bounds());
    loadingImageView_->setUserInteractionEnabled(false);
    playButton_->addSubview(playImageView_);
    playButton_->addSubview(loadingImageView_);

    nextButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(134, 11, 32, 32));
    nextButton_->setImageNamed("p_mm_next");
    nextButton_->setAccessibilityLabel(kNextLabel);
    nextButton_->addTarget(me, &MWZiruDaziPlayingViewController::onClickNextButton,
                           ui::ControlEventTouchUpInside);

    settingButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(276, 0, 44, 54));
    // The insets leave 24 by 24 points for the picture (44 - 20 and 54 - 30), which puts it at x
    // 286 to 310 and y 15 to 39 in the bar. The update mark's frame is worked out from these
    // numbers, so change them together.
    settingButton_->setImageEdgeInsets(ui::EdgeInsets{15, 10, 15, 10});
    settingButton_->setImageNamed("zire_setting");
    settingButton_->setAccessibilityLabel(kSettingLabel);
    settingButton_->setImageNamed("zire_setting_highlight", ui::ControlStateHighlighted);
    settingButton_->addTarget(me, &MWZiruDaziPlayingViewController::onClickSettingButton,
                              ui::ControlEventTouchUpInside);
    // The mark sits 9 points left of the setting picture's right edge, 5 points above its top.
    updateFlag_ = ui::make<ui::ImageView>(ui::Rect(301, 10, 9, 10));
    updateFlag_->setImageNamed("skin_update_new.png");
    // The mark overlaps the settings button, so it must let touches through or a tap on it would
    // not open the settings.
    updateFlag_->setUserInteractionEnabled(false);
    updateFlag_->setHidden(!MWUserDefaults::ziruDaziSkinUpdateShow());

    // Fills the one-point gap between the switch button, which ends at x 275, and the settings
    // button, which starts at 276.
    auto separator = ui::make<ui::View>(ui::Rect(275, 0, 1, 54));
    separator->setBackgroundColor(ui::Color::rgb(69, 130, 6));
    separator->setUserInteractionEnabled(false);

    switchButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(195, 0, 80, 54));
    switchButton_->setImageEdgeInsets(ui::EdgeInsets{11, 24, 11, 24});
    switchButton_->setImageNamed("zire_switch_background");
    switchButton_->setAccessibilityLabel(kSwitchLabel);
    switchButton_->setImageNamed("zire_switch_background_highlight", ui::ControlStateHighlighted);
    switchButton_->addTarget(me, &MWZiruDaziPlayingViewController::onClickSwitchButton,
                             ui::ControlEventTouchUpInside);

    // The update mark comes after the settings button so that it is drawn on top of it.
    for (const ui::ViewPtr& v :
         {ui::ViewPtr(previousButton_), ui::ViewPtr(playButton_), ui::ViewPtr(nextButton_),
          ui::ViewPtr(settingButton_), ui::ViewPtr(updateFlag_), separator, ui::ViewPtr(switchButton_)}) {
        controlView_->addSubview(v);
    }
}

void MWZiruDaziPlayingViewController::initNavigationView() {
    navigationView_ = ui::make<NavigationStrip>(ui::Rect(100, 20, 320, 40));
    navigationView_->setBackgroundColor(ui::Color::clear());
    // The strip starts at (100, 20), so on the screen the button covers x 244 to 316 and y 20 to
    // 60.
    normalButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(144, 0, 72, 40));
    normalButton_->setImageEdgeInsets(ui::EdgeInsets{5, 0, 6, 0});
    normalButton_->setImageNamed("p_playback_mode_bg");
    // The button spends its first second disabled, so that state is given the same picture.
    normalButton_->setImageNamed("p_playback_mode_bg", ui::ControlStateDisabled);
    auto label = ui::make<ui::Label>(ui::Rect(6, 12, 60, 14));
    label->setBackgroundColor(ui::Color::clear());
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFont(ui::Font::system(14));
    label->setTextColor(ui::Color::whiteColor());
    label->setText(kNormalModeTitle);
    label->setUserInteractionEnabled(false);
    normalButton_->addSubview(label);
    normalButton_->addTarget(self(), &MWZiruDaziPlayingViewController::onClickNormalButton,
                             ui::ControlEventTouchUpInside);
    navigationView_->addSubview(normalButton_);
    // Taps during the first second would switch back before the screen was even seen.
    normalButton_->setEnabled(false);
    std::weak_ptr<MWZiruDaziPlayingViewController> weak = self();
    // cancel() invalidates this timer. The weak pointer covers the case where the screen goes
    // without the call having run.
    enableButtonTimer_.start(kEnableNormalButtonDelay, false, [weak] {
        if (auto me = weak.lock()) {
            me->enableButton();
        }
    });
}

void MWZiruDaziPlayingViewController::enableButton() {
    if (normalButton_) {
        normalButton_->setEnabled(true);
    }
}

void MWZiruDaziPlayingViewController::observeNotifications() {
    std::weak_ptr<MWZiruDaziPlayingViewController> weak = self();
    // Wraps a method without arguments as a notification handler. It locks the weak pointer for
    // the length of the call, so the screen cannot be destroyed halfway through the method.
    auto on = [weak](void (MWZiruDaziPlayingViewController::*method)()) {
        return [weak, method](const core::Notification&) {
            if (auto me = weak.lock()) {
                ((*me).*method)();
            }
        };
    };
    auto& center = core::NotificationCenter::defaultCenter();
    observers_.push_back(center.addObserver(kMWPlayerStateChangedNotification,
                                            on(&MWZiruDaziPlayingViewController::updatePlayButton)));
    observers_.push_back(center.addObserver(ui::kApplicationWillEnterForegroundNotification,
                                            on(&MWZiruDaziPlayingViewController::onAppWillEnterForeground)));
}

// ---- Help picture ----

std::shared_ptr<ui::ImageView> MWZiruDaziPlayingViewController::zireHelpImageView() {
    // onTapHelpPage() resets the pointer, so a non-null pointer means the picture has not been
    // closed yet.
    if (zireHelpImageView_) {
        return zireHelpImageView_;
    }
    const ui::Rect screen = ui::Screen::main().bounds();
    ui::ImagePtr picture = ui::Image::named("zire_help.png");
    // The picture is drawn for the 4-inch screen: a shorter screen shows its lower part.
    if (picture && screen.height() < 568) {
        // The cut is given in pixels, hence the scale. With a 480-point screen and a scale of 2 it
        // starts at y (568 - 480) * 2 = 176 and measures 640 by 960. If the cut fails, the whole
        // picture is used.
        const double s = picture->scale();
        if (auto cut =
                picture->cropped(ui::Rect(0, (568 - screen.height()) * s, 320 * s, screen.height() * s))) {
            picture = cut;
        }
    }
    zireHelpImageView_ = ui::make<ui::ImageView>(screen);
    zireHelpImageView_->setImage(picture);
    zireHelpImageView_->setUserInteractionEnabled(true);
    zireHelpImageView_->setAccessibilityLabel(kHelpLabel); // the picture alone: a tap anywhere closes it
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addTarget(self(), &MWZiruDaziPlayingViewController::onTapHelpPage);
    zireHelpImageView_->addGestureRecognizer(tap);
    return zireHelpImageView_;
}

void MWZiruDaziPlayingViewController::onTapHelpPage() {
    // Dropping the pointer as well as the view frees this reference to a full-screen picture and
    // makes helpImageView() return null.
    if (zireHelpImageView_) {
        zireHelpImageView_->removeFromSuperview();
        zireHelpImageView_.reset();
    }
}

// ---- Play button ----

void MWZiruDaziPlayingViewController::updatePlayButton() {
    if (player_) {
        updatePlayButtonWithState(player_->state());
    }
}

void MWZiruDaziPlayingViewController::updatePlayButtonWithState(int32_t state) {
    // initControlView() makes both image views, so testing one covers the other. A call before the
    // view is loaded ends here.
    if (!playImageView_) {
        return;
    }
    switch (state) {
    case MWStoryPlayerAction::StateStopped:
    case MWStoryPlayerAction::StatePaused:
    case MWStoryPlayerAction::StatePlaying:
        // The turning animation would run for days if left alone, so it is removed by key before
        // the still picture goes in. The key must match the one used in showLoadingAnimation().
        loadingImageView_->layer().removeAnimationForKey("animation");
        loadingImageView_->setImageNamed("p_mm_notloading");
        playImageView_->setImageNamed(state == MWStoryPlayerAction::StatePlaying ? "p_mm_playing"
                                                                                 : "p_mm_paused");
        break;
    case MWStoryPlayerAction::StateLoading:
        playImageView_->setImageNamed("p_mm_paused");
        showLoadingAnimation();
        break;
    // An unknown state leaves the current pictures as they are.
    default:
        break;
    }
}

void MWZiruDaziPlayingViewController::showLoadingAnimation() {
    loadingImageView_->setImageNamed("p_mm_loading");
    // An eighth of a turn every 0.2 s, adding up, so the ring turns steadily.
    ui::BasicAnimation turn("transform.rotation.z");
    turn.setFromValue(0.0);
    turn.setToValue(std::numbers::pi / 4);
    turn.setDuration(0.2);
    // Each repeat starts from the angle the last one reached; without this the ring would jump
    // back to 0 every 0.2 s. Eight repeats, 1.6 s, make a full turn.
    turn.setCumulative(true);
    turn.setRepeatCount(999999);
    turn.setTimingFunction(ui::TimingFunction::Linear);
    loadingImageView_->layer().addAnimation(turn, "animation");
}

// Lowers all six flags directly, so the buttons answer at once on return even if a delayed call
// has not run yet. If the player is loading, updatePlayButton() also adds the ring's animation
// again.
void MWZiruDaziPlayingViewController::onAppWillEnterForeground() {
    updatePlayButton();
    hasClickedPlayButtonFlag_ = false;
    hasClickedNextButtonFlag_ = false;
    hasClickedPreviousButtonFlag_ = false;
    hasClickedModeButtonFlag_ = false;
    hasClickedSettingButtonFlag_ = false;
    hasClickedSwitchButtonFlag_ = false;
}

// ---- Buttons ----

void MWZiruDaziPlayingViewController::onClickPlayButton() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The guard comes first, so an ignored tap does not even close the picker. The handler leaves
    // the pictures alone: they follow when the player's state notification arrives.
    if (!takeButtonGuard(hasClickedPlayButtonFlag_, resetPlayButtonFlag_, kButtonGuard)) {
        return;
    }
    closeSuitsView();
    MWPlayerHelper::playPause();
}

void MWZiruDaziPlayingViewController::onClickPreviousButton() {
    // Each button has its own flag and timer, so a tap on play does not hold up a tap on previous
    // or next.
    if (!takeButtonGuard(hasClickedPreviousButtonFlag_, resetPreviousButtonFlag_, kButtonGuard)) {
        return;
    }
    closeSuitsView();
    MWPlayerHelper::previous();
}

void MWZiruDaziPlayingViewController::onClickNextButton() {
    if (!takeButtonGuard(hasClickedNextButtonFlag_, resetNextButtonFlag_, kButtonGuard)) {
        return;
    }
    closeSuitsView();
    MWPlayerHelper::next();
}

void MWZiruDaziPlayingViewController::onClickSwitchButton() {
    // Reported ahead of the guard, so the count includes taps that close the picker and taps that
    // are ignored.
    MWStatHelper::reportEvent("MWStat_4_6_ZireBackgroundSwitchButtonClicked");
    // A second tap closes an open picker whatever the flag says.
    if (isSuitsViewOpen()) {
        closeSuitsView();
        return;
    }
    // Only opening takes the guard. If the picker opens at 0 s, a tap at 0.5 s closes it, a tap at
    // 1.0 s is ignored, and one after 1.5 s opens it again.
    if (!takeButtonGuard(hasClickedSwitchButtonFlag_, resetSwitchButtonFlag_, kSwitchGuard)) {
        return;
    }
    openSuitsView();
}

void MWZiruDaziPlayingViewController::onClickSettingButton() {
    MWStatHelper::reportEvent("MWStat_4_6_ZireBackgroundSettingButtonClicked");
    if (!takeButtonGuard(hasClickedSettingButtonFlag_, resetSettingButtonFlag_, kSettingGuard)) {
        return;
    }
    closeSuitsView();
    // The first accepted tap clears the stored mark for good, so later screens start with it
    // hidden too.
    if (MWUserDefaults::ziruDaziSkinUpdateShow()) {
        MWUserDefaults::setZirudaziSkinUpdateShow(false);
        updateFlag_->setHidden(true);
    }
    MWPlayerHelper::setBackButtonHidden(true);
    if (auto nav = settingNavigationController()) {
        // The scene screen comes over this one as a view of its own, so it is told that it appears (its
        // title, tabs, list and back button are set up then); its back button tells it that it goes.
        nav->view()->setFrame(view()->bounds());
        // The view has to be added between the begin and end calls, so that the controller sees a
        // complete, unanimated appearance.
        nav->beginAppearanceTransition(true, false);
        view()->addSubview(nav->view());
        nav->endAppearanceTransition();
    }
}

void MWZiruDaziPlayingViewController::onClickNormalButton() {
    if (!takeButtonGuard(hasClickedModeButtonFlag_, resetModeButtonFlag_, kModeGuard)) {
        return;
    }
    // Nothing changes on this screen itself; the observer of the notification decides how to swap
    // the screens.
    core::NotificationCenter::defaultCenter().post(kMWPlayingViewShouldShowNormalNotification);
}

std::shared_ptr<ui::NavigationController> MWZiruDaziPlayingViewController::settingNavigationController() {
    if (!settingNavigationController_) {
        const auto& factory = sceneUpdateScreenFactory();
        // An empty factory and a factory that returns null both end in null. Nothing is stored
        // then, so the next tap tries again; a success is kept, and reopening shows the same
        // controller.
        auto root = factory ? factory() : nullptr;
        if (!root) {
            return nullptr;
        }
        settingNavigationController_ = ui::NavigationController::create(root);
    }
    return settingNavigationController_;
}

// ---- Suit picker ----

ui::ViewPtr MWZiruDaziPlayingViewController::suitsView() {
    // The picker is built once and keeps its frames. With a height of 568 it spans y 0 to 514,
    // ending where the control bar begins, and its row of suits lies at 452 to 514.
    if (suitsView_) {
        return suitsView_;
    }
    const double h = view()->bounds().height();
    suitsView_ = ui::make<ui::View>(ui::Rect(0, 0, 320, h - kControlHeight));
    suitsView_->setBackgroundColor(ui::Color::clear());

    // Reaches down to y 506 on a 568-point screen, so it runs behind the row of suits. The scroll
    // view is added later and lies above it, so touches on the row go there and do not close the
    // picker.
    auto blank = ui::make<ui::View>(ui::Rect(0, 0, 320, h - kSuitsBarHeight));
    blank->setBackgroundColor(ui::Color::clear());
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addTarget(self(), &MWZiruDaziPlayingViewController::onTapBlankArea);
    blank->addGestureRecognizer(tap);
    suitsView_->addSubview(blank);

    const ui::Rect bar(0, h - kControlHeight - kSuitsBarHeight, 320, kSuitsBarHeight);
    auto shade = ui::make<ui::View>(bar);
    shade->setBackgroundColor(ui::Color::black().withAlpha(0.6));
    shade->setUserInteractionEnabled(false);
    suitsView_->addSubview(shade);
    suitsTableView_ = ui::make<ui::ScrollView>(bar);
    suitsTableView_->setBackgroundColor(ui::Color::clear());
    suitsTableView_->setShowsHorizontalScrollIndicator(false);
    suitsView_->addSubview(suitsTableView_);
    return suitsView_;
}

bool MWZiruDaziPlayingViewController::isSuitsViewOpen() const {
    // The view is kept after closing, so the pointer alone does not tell; only a superview means
    // the picker is open.
    return suitsView_ && suitsView_->superview() != nullptr;
}

void MWZiruDaziPlayingViewController::openSuitsView() {
    // Placed below the control bar, the picker covers the scene but leaves the buttons usable.
    // suitsView() must run before the reload because it makes the scroll view that takes the
    // cells.
    view()->insertSubviewBelow(suitsView(), controlView_);
    reloadSuitsData();
}

void MWZiruDaziPlayingViewController::closeSuitsView() {
    if (suitsView_) {
        suitsView_->removeFromSuperview();
    }
}

void MWZiruDaziPlayingViewController::onTapBlankArea() {
    closeSuitsView();
}

void MWZiruDaziPlayingViewController::reloadSuitsData() {
    suitsArray_ = MWMHelper::getAllSuitsSortedByDownloadStamp();
    // Before the picker is first made, only the list is refreshed and no cells are built.
    if (!suitsTableView_) {
        return;
    }
    // Clearing the vector alone would leave the old cells on screen, since the scroll view still
    // holds them.
    for (const auto& cell : suitCells_) {
        cell->removeFromSuperview();
    }
    suitCells_.clear();
    // An empty clear header leads the row; each cell is 62 points wide.
    for (size_t row = 0; row < suitsArray_.size(); ++row) {
        // Row 0 starts at x 18 and row 2 at 18 + 2 * 62 = 142. Three suits give a content width of
        // 204, which fits in 320; from five suits on (328) the row scrolls.
        const ui::Rect r(kSuitsHeaderWidth + kSuitCellWidth * static_cast<double>(row), 0, kSuitCellWidth,
                         kSuitsBarHeight);
        auto cell = ui::make<MWZireSuitCellView>(r);
        cell->setData(suitsArray_[row]);
        auto tap = std::make_shared<ui::TapGestureRecognizer>();
        std::weak_ptr<MWZiruDaziPlayingViewController> weak = self();
        // The screen owns the cells, so a shared pointer in the handler would form a cycle and
        // neither would be freed. The row stays matched to suitsArray_ because list and cells are
        // rebuilt together.
        tap->addHandler([weak, row](ui::GestureRecognizer&) {
            if (auto me = weak.lock()) {
                me->selectSuitAtIndex(row);
            }
        });
        cell->addGestureRecognizer(tap);
        suitsTableView_->addSubview(cell);
        suitCells_.push_back(cell);
    }
    suitsTableView_->setContentSize(ui::Size{
        kSuitsHeaderWidth + kSuitCellWidth * static_cast<double>(suitsArray_.size()), kSuitsBarHeight});
}

void MWZiruDaziPlayingViewController::selectSuitAtIndex(size_t row) {
    // The picker closes whatever was chosen, even for a row out of range, an empty entry or the
    // suit already in use.
    closeSuitsView();
    if (row >= suitsArray_.size() || !suitsArray_[row]) {
        return;
    }
    const int32_t suitID = suitsArray_[row]->suit_id();
    MWStatHelper::reportEvent("MWSubStat_4_6_ZireBackgroundIconClickButtonClicked", std::to_string(suitID));
    // Choosing the current suit again is still reported, but the scene is not changed.
    if (suitID == MWUserDefaults::currentSuitID()) {
        return;
    }
    // The choice is stored first and does not depend on the scene, so it is kept even if cancel()
    // has already released the scene.
    MWUserDefaults::setCurrentSuitID(suitID);
    if (zireViewController_) {
        zireViewController_->changeBackgroundByBackgroundSuitID(suitID, true);
    }
}
