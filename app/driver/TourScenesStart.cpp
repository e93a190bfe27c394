// The tour's first scenes: the first start's pages, the four tabs and a story on the playing page; and the
// helpers every scene uses.
#include "app/catalogue/MWAgeConfirmView.h"
#include "app/catalogue/MWAgePicker.h"
#include "app/catalogue/MWGetAgesAction.h"
#include "app/catalogue/MWTab2CommonMethods.h"
#include "app/driver/TourScenes.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWDataManager.h"
#include "app/foundation/MWHelper.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/MWTabPlayingButton.h"
#include "app/shell/MWNewSplash40View.h"
#include "app/shell/MWSplashView.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "app/shell/tabbar/MWTabBarItemsView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"

namespace tour {

// Steps through the app's first start, its four tabs and one playing story, on top of small
// helpers that wait, look up views and navigate. A reach function brings a screen up and reports
// whether it got there; an applies function tells whether a step fits the current run; a leave
// function puts things in place for what follows. They share TourState: the welcome and birthday
// pages are kept there once found, so later steps can still tell which path was taken after those
// views have gone. The tab steps depend on reachTabBar having stored the tab bar controller.
void layoutAll() {
    CommandMode::layoutAll();
}

void pump(double seconds) {
    CommandMode::pump(seconds);
}

bool waitFor(const std::function<bool()>& predicate, double maxSeconds) {
    return CommandMode::waitFor(predicate, maxSeconds);
}

ui::ViewPtr viewWithTag(int tag) {
    auto w = MWHelper::window();
    return w ? w->viewWithTag(tag) : nullptr;
}

// Checks the story's id as well as the player's state: an earlier story that is still playing
// would satisfy the state check alone.
bool startsPlaying(int64_t storyID) {
    return waitFor(
        [storyID] {
            auto current = MWPlayerHelper::currentStoryData();
            return current && current->storyID() == storyID &&
                   MWStoryPlayerAction::sharedPlayer()->state() == MWStoryPlayerAction::StatePlaying;
        },
        10);
}

void closeAndPausePlayer() {
    MWPlayerHelper::closePlayingView();
    pump(1);
    MWPlayerHelper::pause();
    pump(0.5);
}

// Null without a navigation controller; a dynamic_pointer_cast of that null is null too, so
// callers can cast first and test once.
std::shared_ptr<ui::ViewController> top(TourState& state) {
    return state.nav ? state.nav->topViewController() : nullptr;
}

void popToRoot(TourState& state) {
    if (state.nav) state.nav->popToRootViewController(false);
}

bool hasTabs(TourState& state) {
    return state.tabs != nullptr;
}

Reached reachLaunched(TourState&) {
    pump(0.2);
    return {true};
}

namespace {

std::shared_ptr<MWNewSplash40View> welcomePages() {
    return std::dynamic_pointer_cast<MWNewSplash40View>(viewWithTag(kMWNewSplash40ViewTag));
}

std::shared_ptr<MWAgeConfirmView> birthdayPage() {
    return std::dynamic_pointer_cast<MWAgeConfirmView>(viewWithTag(kMWAgeConfirmViewTag));
}

// Tab `index` selected, as its button would select it.
Reached reachTourTab(TourState& state, unsigned index) {
    bool ok = state.tabs != nullptr;
    if (ok) {
        state.tabs->switchTab(index);
        pump(0.3);
        ok = state.tabs->selectedIndex() == static_cast<int>(index);
    }
    return {ok};
}

} // namespace

// The first start shows the welcome pages; a later start the splash.
bool welcomeApplies(TourState&) {
    return welcomePages() != nullptr;
}

// Reads the kept pointer, not the window, so it stays true after the Done button has removed the
// pages.
bool welcomePathApplies(TourState& state) {
    return state.welcome != nullptr;
}

bool splashApplies(TourState& state) {
    return state.welcome == nullptr;
}

Reached reachWelcomeFirstPage(TourState& state) {
    state.welcome = welcomePages();
    return {true};
}

Reached reachWelcomeLastPage(TourState& state) {
    auto scroll = state.welcome->scrollView();
    // The last page starts one visible width before the end of the content: with a content width
    // of 1280 and a view 320 wide, the offset is 960.
    scroll->setContentOffset({scroll->contentSize().width - scroll->bounds().size.width, 0});
    layoutAll();
    return {state.welcome->doneButton() != nullptr};
}

Reached reachAfterWelcome(TourState& state) {
    bool tapped = state.welcome->doneButton() && ui::TestDriver::tap(state.welcome->doneButton());
    // Skipped when the tap failed, so a missing button does not cost the three seconds.
    bool gone = tapped && waitFor([] { return viewWithTag(kMWNewSplash40ViewTag) == nullptr; }, 3);
    return {gone};
}

Reached reachSplash(TourState&) {
    return {viewWithTag(kMWSplashViewTag) != nullptr};
}

Reached reachAfterSplash(TourState&) {
    // Passes at once when the splash has already gone.
    return {waitFor([] { return viewWithTag(kMWSplashViewTag) == nullptr; }, 12)};
}

// The first start asks the child's birthday: the year wheel goes three years back (the "3-4" plan of the
// sample catalogue, once the launch has fetched the plans), then the page is confirmed.
bool ageConfirmApplies(TourState&) {
    return birthdayPage() != nullptr;
}

bool ageConfirmedApplies(TourState& state) {
    return state.age != nullptr;
}

// Needs ageConfirmApplies to have held, as the page found here is used without a null check.
Reached reachAgeConfirm(TourState& state) {
    state.age = birthdayPage();
    // The result is ignored: after ten seconds the step goes on even if the plans are still being
    // fetched.
    waitFor([] { return !MWGetAgesAction::actionIsActive(); }, 10);
    return {state.age->picker() != nullptr};
}

void leaveAgeConfirm(TourState& state) {
    if (auto picker = state.age->picker()) {
        auto wheel = picker->yearPicker();
        // Three rows before the last one: with 20 rows the last is 19 and this gives 16. The wheel
        // needs at least four rows.
        const int row = static_cast<int>(wheel->data4Rows().size()) - 4;
        // The drag distance is the current offset minus the target's: from 760 to 640 it is 120,
        // and a positive drag moves back to earlier rows.
        wheel->tableView()->drag(0, wheel->tableView()->contentOffset().y - wheel->offsetForRow(row));
        pump(1);
    }
}

Reached reachAgeConfirmed(TourState& state) {
    bool confirmed = ui::TestDriver::tap(state.age->viewWithTag(MWAgeConfirmView::kConfirmButtonTag));
    pump(0.3);
    // A tap alone is not enough: the page must have left the window and a birthday must be stored.
    confirmed = confirmed && !viewWithTag(kMWAgeConfirmViewTag) && MWTab2CommonMethods::storedBirthday();
    return {confirmed, std::to_string(MWDataManager::shareInstance()->getCurrentAgeID())};
}

void leaveAgeConfirmed(TourState&) {
    layoutAll();
}

Reached reachTabBar(TourState& state) {
    state.tabs = MWHelper::tabBarController();
    return {state.tabs != nullptr};
}

Reached reachTabHome(TourState& state) {
    return reachTourTab(state, 0);
}

Reached reachTabCategory(TourState& state) {
    return reachTourTab(state, 1);
}

Reached reachTabBabyShow(TourState& state) {
    return reachTourTab(state, 2);
}

Reached reachTabMyPage(TourState& state) {
    return reachTourTab(state, 3);
}

void leaveTabs(TourState& state) {
    if (state.tabs) {
        state.tabs->switchTab(0);
        pump(0.2);
    }
}

// A story from the sample catalogue plays for a few seconds on the playing page; then the page slides away
// and the tab bar's playing button shows its moving bars.
Reached reachPlayingPage(TourState&) {
    auto played = CommandMode::playStories({1001, 1002});
    bool playing =
        played.ok &&
        waitFor(
            [] { return MWStoryPlayerAction::sharedPlayer()->state() == MWStoryPlayerAction::StatePlaying; },
            10);
    pump(3);
    // More than one second must have played after the three-second wait, which shows that playback
    // advances and is not merely marked as playing.
    playing = playing && MWStoryPlayerAction::sharedPlayer()->playedTime() > 1;
    return {playing, played.ok ? CommandMode::describePlayer() : "failed: " + played.reason};
}

void leavePlayingPage(TourState&) {
    // Playback is left running, unlike in closeAndPausePlayer, because reachTabPlayingButton
    // expects the button's bars to be moving; leaveTabPlayingButton pauses it.
    MWPlayerHelper::closePlayingView();
    pump(1);
}

Reached reachTabPlayingButton(TourState& state) {
    auto button = state.tabs->itemsView() ? state.tabs->itemsView()->playingButton() : nullptr;
    return {button && button->melodyView() && button->melodyView()->isAnimating()};
}

void leaveTabPlayingButton(TourState&) {
    MWPlayerHelper::pause();
    pump(0.5);
}

} // namespace tour
