/*
 * Runs the tab bar that shares its space with a mini player and with a playing page parked at the
 * foot of the screen. The bar's content view holds either the tab items or the mini player's
 * controls, as setStyle chooses. Tab clicks go through switchTab, which keeps the items view and
 * the base controller on the same index. The playing page slides between its resting place and the
 * top of the screen, and its frame observer moves and fades the bar's content to match. The slide
 * guards and the first-appearance flag are shared by the whole process, while the click flags
 * belong to one controller.
 */
#include "app/shell/tabbar/MWTabBarController.h"

#include <algorithm>
#include <cmath>

#include "app/foundation/MWUserDefaults.h"
#include "app/player/MWPlayingViewController.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/MWTabPlayingButton.h"
#include "app/shell/tabbar/MWTabBarItemsView.h"
#include "app/shell/tabbar/MWTabControlView.h"
#include "app/statistics/MWRozAdazServantHelper.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/Clock.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

// A slide's guard: set while its animation runs. It also lapses once the slide's time has passed on the
// clock, so a slide whose completion never comes (its view gone mid-animation) cannot block the next one.
struct MWTabBarController::SlideGuard {
    bool busy = false;
    double until = 0;
    // A slide of 0.3 seconds started at clock time 100 is active until 100.4, or until its
    // completion clears busy if that comes first.
    bool active() const { return busy && core::Clock::current() < until; }
};

namespace {
// These have static storage, so the raw pointer that a slide's completion keeps stays valid even
// after the controller is gone.
MWTabBarController::SlideGuard gShowingPlayingView;
MWTabBarController::SlideGuard gShowingWithoutAutoPlay;
MWTabBarController::SlideGuard gHidingPlayingView;
bool gFirstAppearPosted = false;

constexpr double kFaceHeight = 49;
} // namespace

MWTabBarController::MWTabBarController() = default;

MWTabBarController::~MWTabBarController() {
    cancel();
}

// Used to park the page, as the target of the hiding slide and as the zero point in
// playingViewFrameChanged. The three have to agree, or the bar would look partly faded while the
// page is at rest.
double MWTabBarController::playingViewRestY() {
    return ui::Screen::main().bounds().height() - kTabBarHeight;
}

// Clears what outlives a controller; after it the first-appearance notification can be posted
// again.
void MWTabBarController::resetProcessState() {
    gShowingPlayingView = {};
    gShowingWithoutAutoPlay = {};
    gHidingPlayingView = {};
    gFirstAppearPosted = false;
}

// The two ways of opening the page have a guard each, so both are asked.
bool MWTabBarController::isShowingPlayingView() {
    return gShowingPlayingView.active() || gShowingWithoutAutoPlay.active();
}
bool MWTabBarController::isHidingPlayingView() {
    return gHidingPlayingView.active();
}

void MWTabBarController::viewDidLoad() {
    ui::TabBarController::viewDidLoad();
    // The order matters: loadLocalStories uses both the playing controller and the control view,
    // and the first switchTab, inside createItemsView, expects the content view to be in the tab
    // bar.
    createPlayingController();
    createContentView();
    createItemsView();
    createControlView();
    loadLocalStories();
    addChildViewController(playingController_);
    // Below the tab bar, so the bar stays in front of the parked page and of the page as it
    // slides.
    view()->insertSubviewBelow(playingController_->view(), tabBar());
    contentView_->addSubview(itemsView_);

    std::weak_ptr<MWTabBarController> weak = std::static_pointer_cast<MWTabBarController>(shared_from_this());
    // Set after the content and items views exist, because the callback uses both. It captures
    // weakly, as this controller owns the playing controller and a strong capture would tie the
    // two in a cycle.
    playingController_->setFrameObserver([weak](const ui::Rect& frame) {
        if (auto self = weak.lock()) {
            self->playingViewFrameChanged(frame);
        }
    });
    // Turns a member function without arguments into a notification handler that does nothing once
    // the controller is gone.
    auto on = [weak](void (MWTabBarController::*method)()) {
        return [weak, method](const core::Notification&) {
            if (auto self = weak.lock()) {
                ((*self).*method)();
            }
        };
    };
    auto& c = core::NotificationCenter::defaultCenter();
    observers_.push_back(
        c.addObserver("MWShowBadgeIconNotification", on(&MWTabBarController::showBabyshowFlag)));
    observers_.push_back(
        c.addObserver("MWHideBadgeIconNotification", on(&MWTabBarController::hideBabyshowFlag)));
    observers_.push_back(
        c.addObserver("MWShowMineBadgeIconNotification", on(&MWTabBarController::showMineFlag)));
    observers_.push_back(
        c.addObserver("MWHideMineBadgeIconNotification", on(&MWTabBarController::hideMineFlag)));
    // Coming back to the foreground frees the play and next buttons at once, whatever became of
    // their half-second timers.
    observers_.push_back(
        c.addObserver(kUIApplicationDidBecomeActiveNotification, on(&MWTabBarController::resetButtonFlags)));
}

void MWTabBarController::createPlayingController() {
    if (playingController_) {
        return;
    }
    playingController_ = std::make_shared<MWPlayingViewController>();
    // Parked through the container, so its mask covers the parked page from the start.
    ui::Rect f = playingController_->view()->frame();
    playingController_->setViewFrame(ui::Rect(f.x(), playingViewRestY(), f.width(), f.height()));
}

void MWTabBarController::createContentView() {
    // A white bar: the mini player's grey author line reads on it (on the system bar's default light grey
    // it did not).
    tabBar()->setBackgroundColor(ui::Color::whiteColor());
    contentView_ = std::make_shared<MWTabContentView>(tabBar()->bounds());
    contentView_->setBackgroundColor(ui::Color::clear());
    tabBar()->addSubview(contentView_);
}

void MWTabBarController::createItemsView() {
    itemsView_ = MWTabBarItemsView::create();
    auto self = std::static_pointer_cast<MWTabBarController>(shared_from_this());
    for (auto& item : itemsView_->tabItems()) {
        item->button()->addTarget(self, &MWTabBarController::onClickTabButton, ui::ControlEventTouchUpInside);
    }
    itemsView_->playingButton()->addTarget(self, &MWTabBarController::onClickHomeTabBarMiddlePlayingButton,
                                           ui::ControlEventTouchUpInside);
    // Marks the first item as selected. If the base controller already stands at index 0, this
    // takes the pop-to-root branch of switchTab.
    switchTab(0);
}

void MWTabBarController::createControlView() {
    controlView_ = MWTabControlView::create();
    auto self = std::static_pointer_cast<MWTabBarController>(shared_from_this());
    controlView_->iconButton()->addTarget(self, &MWTabBarController::onClickOtherTabBarPlayingButton,
                                          ui::ControlEventTouchUpInside);
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addTarget(self, &MWTabBarController::onTapStoryInfoView);
    controlView_->storyInfoView()->addGestureRecognizer(tap);
    controlView_->playButton()->addTarget(self, &MWTabBarController::onClickPlayButton,
                                          ui::ControlEventTouchUpInside);
    controlView_->nextButton()->addTarget(self, &MWTabBarController::onClickNextButton,
                                          ui::ControlEventTouchUpInside);
}

void MWTabBarController::loadLocalStories() {
    playingController_->loadLocalStoriesToPlaylist();
    // Refreshes the mini player after the playlist is loaded, so it does not show the state from
    // before.
    controlView_->updateAll();
}

void MWTabBarController::viewDidAppear(bool animated) {
    ui::TabBarController::viewDidAppear(animated);
    hideRealTabBarSubviews();
    // Posted once per process, not once per controller. The flag is set before the post, so a
    // handler that leads back here cannot cause a second one.
    if (!gFirstAppearPosted) {
        gFirstAppearPosted = true;
        core::NotificationCenter::defaultCenter().post(kMWTabBarControllerDidFirstAppearNotification);
    }
}

void MWTabBarController::dropForeignTabBarViews() {
    // The system bar's own item buttons never show: the tab bar keeps only the content view.
    tabBar()->setItems({}, nullptr);
    // Collected first and removed afterwards, because removing a view changes the list being
    // walked. The content view is recognised by its type, so this also works before contentView_
    // is set.
    std::vector<ui::ViewPtr> foreign;
    for (auto& v : tabBar()->subviews()) {
        if (!std::dynamic_pointer_cast<MWTabContentView>(v)) {
            foreign.push_back(v);
        }
    }
    for (auto& v : foreign) {
        v->removeFromSuperview();
    }
}

void MWTabBarController::setViewControllers(std::vector<std::shared_ptr<ui::ViewController>> controllers,
                                            bool animated) {
    ui::TabBarController::setViewControllers(std::move(controllers), animated);
    dropForeignTabBarViews();
}

void MWTabBarController::setSelectedIndex(int index) {
    ui::TabBarController::setSelectedIndex(index);
    // The index can be set before the view has loaded, when there is no items view yet. A negative
    // index reaches the base class but is kept from the cast to size_t, which would make it a huge
    // number.
    if (itemsView_ && index >= 0) {
        itemsView_->setSelectedIndex(static_cast<size_t>(index));
    }
    hideRealTabBarSubviews();
}

void MWTabBarController::hideRealTabBarSubviews() {
    // Walks a copy, since bringing a view to the front reorders the bar's own list.
    for (auto& v : std::vector<ui::ViewPtr>(tabBar()->subviews())) {
        if (v == contentView_) {
            tabBar()->bringSubviewToFront(v);
        } else {
            v->setHidden(true);
        }
    }
}

// Choosing another tab switches to it; choosing the current one pops its navigation stack to the
// root. An index past the last item changes nothing. Opening tab 2 or 3 takes its flag off, and
// for tab 3 the stored update flag is cleared too, not just the one on screen.
void MWTabBarController::switchTab(unsigned index) {
    if (index >= itemsView_->tabItems().size()) {
        return;
    }
    itemsView_->setSelectedIndex(index);
    if (index == 3) {
        MWUserDefaults::setShowNeedUpdateFlagInTabBar(false);
        itemsView_->setShowMineFlag(false);
    } else if (index == 2) {
        itemsView_->setShowBabyshowFlag(false);
    }
    if (static_cast<int>(index) != selectedIndex()) {
        setSelectedIndex(static_cast<int>(index));
    } else if (auto nav = std::dynamic_pointer_cast<ui::NavigationController>(selectedViewController())) {
        nav->popToRootViewController(true);
    }
}

void MWTabBarController::onClickTabButton(ui::Button& sender) {
    // A negative tag counts as tab 0; cast directly, -1 would become the largest unsigned value.
    auto index = static_cast<unsigned>(std::max(0, sender.tag()));
    switchTab(index);
    statClickTab(index);
}

// Index 1 sends three events: its own, then the two general ones with 分类 and category. An index of
// 4 or more sends just the general ones, labelled 未知 and unknown, and the null own label is never
// read.
void MWTabBarController::statClickTab(unsigned index) {
    struct Labels {
        const char* own;
        const char* zh;
        const char* en;
    };
    static const Labels table[] = {
        {"MWSubStat_4_5_homeTabClicked", "首页", "home"},
        {"MWSubStat_4_5_categoryTabClicked", "分类", "category"},
        {"MWSubStat_4_5_babyshowTabClicked", "宝贝秀", "babyshow"},
        {"MWSubStat_4_5_mineTabClicked", "我", "mine"},
    };
    Labels labels{nullptr, "未知", "unknown"};
    if (index < 4) {
        labels = table[index];
        if (index == 2) {
            MWRozAdazServantHelper::sendBabyShowTab();
        }
        MWStatHelper::reportEvent(labels.own);
    }
    MWStatHelper::reportEvent("MWSubStat_4_3_OneTabClicked", labels.zh);
    MWStatHelper::reportEvent("MWSubStat_4_4_OneTabClicked_Vezavi", labels.en);
}

void MWTabBarController::showBabyshowFlag() {
    // The flag is not raised while its tab is open, because switchTab takes it off on a choice of
    // the tab and the user is already there.
    if (selectedIndex() != 2) {
        itemsView_->setShowBabyshowFlag(true);
    }
}
void MWTabBarController::hideBabyshowFlag() {
    itemsView_->setShowBabyshowFlag(false);
}
void MWTabBarController::showMineFlag() {
    if (selectedIndex() != 3) {
        itemsView_->setShowMineFlag(true);
    }
}
void MWTabBarController::hideMineFlag() {
    itemsView_->setShowMineFlag(false);
}

// Style 1 shows the tab items and style 0 the mini player; any other value is stored and leaves
// the views as they are. The incoming view is added before the outgoing one is removed, so the
// content view is not left empty in between.
void MWTabBarController::setStyle(int style) {
    if (style == style_) {
        return;
    }
    style_ = style;
    if (style == 1) {
        itemsView_->update();
        contentView_->addSubview(itemsView_);
        controlView_->removeFromSuperview();
    } else if (style == 0) {
        contentView_->addSubview(controlView_);
        controlView_->loadingView();
        itemsView_->removeFromSuperview();
    }
}

void MWTabBarController::setHidden(bool hidden) {
    auto bar = tabBar();
    // playingViewFrameChanged may have left the bar hidden while the page was up. Here the bar is
    // shown or not by being in the view tree, so its own hidden mark is cleared first.
    bar->setHidden(false);
    if (hidden) {
        bar->removeFromSuperview();
    } else if (bar->superview() != view()) {
        // addSubview puts the bar on top, back in front of the playing page.
        view()->addSubview(bar);
    }
    playingController_->view()->setHidden(hidden);
    bar->setUserInteractionEnabled(!hidden);
    // A screen that hides the tab bar reaches the foot of the window.
    setContentExtendsUnderTabBar(hidden);
}

// Slides the page from where it is to the given top, through setViewFrame so that its mask goes
// along. The guard is kept as a raw pointer and must outlive the animation. The completion ignores
// its argument, so it frees the guard and runs the caller's step even if the animation was cut
// short.
void MWTabBarController::movePlayingView(double top, double duration, SlideGuard* busyFlag,
                                         std::function<void()> completion) {
    busyFlag->busy = true;
    // A little past the animation's end, so the completion (which clears the guard) comes first.
    busyFlag->until = core::Clock::current() + duration + 0.1;
    std::weak_ptr<MWTabBarController> weak = std::static_pointer_cast<MWTabBarController>(shared_from_this());
    auto pc = playingController_;
    ui::View::animate(
        duration,
        [pc, top] {
            ui::Rect f = pc->view()->frame();
            pc->setViewFrame(ui::Rect(f.x(), top, f.width(), f.height()));
        },
        [busyFlag, completion](bool) {
            busyFlag->busy = false;
            if (completion) {
                completion();
            }
        });
}

void MWTabBarController::showPlayingView() {
    if (gShowingPlayingView.active()) {
        return;
    }
    playingController_->showPlayingView();
    // Playback is started for a story list alone; with another playing type the page opens and the
    // player is left as it is.
    if (playingController_->playingType() == MWPlayingViewController::PlayingStoryList) {
        playingController_->player()->play();
    }
    movePlayingView(0, 0.3, &gShowingPlayingView, nullptr);
}

// The same slide as showPlayingView without the call to play, so opening the page from the bar
// leaves the player's state alone. It has its own guard, so a running slide of the other kind does
// not block it.
void MWTabBarController::showPlayingViewWithoutAutoPlay() {
    if (gShowingWithoutAutoPlay.active()) {
        return;
    }
    playingController_->showPlayingView();
    movePlayingView(0, 0.3, &gShowingWithoutAutoPlay, nullptr);
}

void MWTabBarController::hidePlayingView() {
    if (gHidingPlayingView.active()) {
        return;
    }
    std::weak_ptr<MWPlayingViewController> pc = playingController_;
    // The page is told that it is hidden once the slide has ended, so it stays in its shown state
    // on the way down.
    movePlayingView(playingViewRestY(), 0.25, &gHidingPlayingView, [pc] {
        if (auto p = pc.lock()) {
            p->hidePlayingView();
        }
    });
}

void MWTabBarController::playingViewFrameChanged(const ui::Rect& frame) {
    double rest = playingViewRestY();
    double third = frame.height() / 3;
    // The distance from rest in thirds of the page's height. For a page 600 high, 100 points above
    // rest gives 0.5: the content sits at y 24.5 with alpha 0.5. At 200 points it is 1, the
    // content is fully clear and the bar is hidden. A page without height counts as at rest, which
    // avoids dividing by zero.
    double e = third > 0 ? std::fabs((frame.y() - rest) / third) : 0;
    ui::Rect cf = contentView_->frame();
    contentView_->setFrame(ui::Rect(cf.x(), e * kFaceHeight, cf.width(), cf.height()));
    // The distance can pass 1 as the page goes on rising, so it is capped here to keep alpha from
    // going below 0.
    contentView_->setAlpha(1 - std::min(e, 1.0));
    tabBar()->setHidden(e >= 1);
    itemsView_->update();
}

void MWTabBarController::onClickMiddleButton() {
    showPlayingViewWithoutAutoPlay();
}

void MWTabBarController::onClickHomeTabBarMiddlePlayingButton() {
    MWStatHelper::reportEvent("MWStat_4_3_HomeTabBarMiddlePlayingButtonClicked");
    onClickMiddleButton();
}

void MWTabBarController::onClickOtherTabBarPlayingButton() {
    MWStatHelper::reportEvent("MWStat_4_3_OtherTabBarIconPlayingButtonClicked");
    onClickMiddleButton();
}

void MWTabBarController::onTapStoryInfoView() {
    MWStatHelper::reportEvent("MWStat_4_3_OtherTabBarLeftAreaPlayingButtonClicked");
    onClickMiddleButton();
}

void MWTabBarController::onClickPlayButton() {
    if (hasClickedPlayButton_) {
        return;
    }
    // Further taps are ignored, and not reported, until the timer clears the flag half a second
    // later or the app becomes active again.
    hasClickedPlayButton_ = true;
    MWStatHelper::reportEvent("MWStat_4_3_OtherTabBarRightAreaPlayButtonClicked");
    playingController_->onClickPlayButton();
    std::weak_ptr<MWTabBarController> weak = std::static_pointer_cast<MWTabBarController>(shared_from_this());
    playFlagTimer_.start(0.5, false, [weak] {
        if (auto self = weak.lock()) {
            self->hasClickedPlayButton_ = false;
        }
    });
}

void MWTabBarController::onClickNextButton() {
    // Live radio is turned away before the flag is set, so the tap sends no event and starts no
    // timer.
    if (playingController_->playingType() == MWPlayingViewController::PlayingLiveRadio ||
        hasClickedNextButton_) {
        return;
    }
    hasClickedNextButton_ = true;
    MWStatHelper::reportEvent("MWStat_4_3_OtherTabBarRightAreaNextButtonClicked");
    playingController_->onClickNextButton();
    std::weak_ptr<MWTabBarController> weak = std::static_pointer_cast<MWTabBarController>(shared_from_this());
    nextFlagTimer_.start(0.5, false, [weak] {
        if (auto self = weak.lock()) {
            self->hasClickedNextButton_ = false;
        }
    });
}

void MWTabBarController::resetButtonFlags() {
    hasClickedPlayButton_ = false;
    hasClickedNextButton_ = false;
}

// Stops the timers but leaves the click flags as they are; resetButtonFlags is what clears those.
void MWTabBarController::cancel() {
    playFlagTimer_.invalidate();
    nextFlagTimer_.invalidate();
}
