// The companion playing screen over the built-in suits: the play button's pictures by player state, the
// suit picker and its guards, the settings button's mark and hook, the normal-mode button and the help
// picture.
#include "app/companion/scene/MWZiruDaziPlayingViewController.h"

#include <gtest/gtest.h>

#include "app/companion/CompanionTestSupport.h"
#include "app/companion/scene/MWZireSuitCellView.h"
#include "app/companion/scene/MWZireViewController.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/PlayerTestSupport.h"
#include "platform/core/Clock.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenAudit.h"
#include "platform/ui/testing/TestDriver.h"

namespace {

using ui::TestDriver;

// Fixture for the whole screen in a key window on the manual clock. A test sets the user defaults
// it needs, calls open() and then works the screen through its click methods or through taps by
// the driver.
class ZiruDaziPlayingScreenTest : public CompanionStoreTest {
protected:
    void SetUp() override {
        CompanionStoreTest::SetUp();
        ui::Application::reset();
        // The player is shared by the whole process, so it is reset both before and after each
        // test.
        player_testing::resetFloorPlayers();
        MWMHelper::init();
        onWorkQueue([] {});
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // The screen is cancelled while its window and the player still exist, and the run loop is
        // drained only after both screen and window are released.
        if (screen) {
            screen->cancel();
            screen.reset();
        }
        // The factory is static and the settings test's one captures a local variable by
        // reference, so it must not outlive that test.
        MWZiruDaziPlayingViewController::setSceneUpdateScreenFactory(nullptr);
        window.reset();
        core::RunLoop::main()->runUntilIdle();
        player_testing::resetFloorPlayers();
        ui::Application::reset();
        CompanionStoreTest::TearDown();
    }
    // Gives the screen its player before the first view() call loads the view. A test that opens a
    // second screen cancels and removes the first one itself, since this only replaces the
    // pointer.
    std::shared_ptr<MWZiruDaziPlayingViewController> open() {
        screen = std::make_shared<MWZiruDaziPlayingViewController>();
        screen->setPlayer(MWStoryPlayerAction::sharedPlayer());
        window->addSubview(screen->view());
        return screen;
    }
    void advance(double seconds) { TestDriver::advance(seconds); }
    // The suit ids in the order in which the picker shows its cells.
    std::vector<int32_t> pickerRows() const {
        std::vector<int32_t> out;
        for (const auto& cell : screen->suitCells())
            out.push_back(cell->data()->suit_id());
        return out;
    }

    // Declared first and so destroyed last, after the screen and the window.
    core::ManualClockScope clock;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<MWZiruDaziPlayingViewController> screen;
};

TEST_F(ZiruDaziPlayingScreenTest, ThePlayButtonShowsThePlayerState) {
    // With the help marked as seen, no help picture lies over the controls; the tests that want it
    // leave this call out.
    MWUserDefaults::setZiruDaziHelpPageShown();
    open();
    EXPECT_EQ(screen->playImageView()->imageName(), "p_mm_paused") << "a stopped player";
    struct Case {
        int32_t state;
        const char* play;
        const char* ring;
        bool turning;
    };
    // Loading comes twice, so the ring has to start turning again after the playing state has
    // stopped it.
    const Case cases[] = {{MWStoryPlayerAction::StateLoading, "p_mm_paused", "p_mm_loading", true},
                          {MWStoryPlayerAction::StatePlaying, "p_mm_playing", "p_mm_notloading", false},
                          {MWStoryPlayerAction::StateLoading, "p_mm_paused", "p_mm_loading", true},
                          {MWStoryPlayerAction::StatePaused, "p_mm_paused", "p_mm_notloading", false},
                          {MWStoryPlayerAction::StateStopped, "p_mm_paused", "p_mm_notloading", false}};
    for (const auto& c : cases) {
        screen->updatePlayButtonWithState(c.state);
        EXPECT_EQ(screen->playImageView()->imageName(), c.play) << c.state;
        EXPECT_EQ(screen->loadingImageView()->imageName(), c.ring) << c.state;
        // The ring turns exactly while its layer holds an animation under this key.
        EXPECT_EQ(screen->loadingImageView()->layer().animationForKey("animation") != nullptr, c.turning)
            << c.state;
    }
    // An unknown state changes nothing.
    screen->updatePlayButtonWithState(7);
    EXPECT_EQ(screen->playImageView()->imageName(), "p_mm_paused");
}

TEST_F(ZiruDaziPlayingScreenTest, ThePickerListsBackgroundsByStampAndSwitchesWithTheClouds) {
    MWUserDefaults::setZiruDaziHelpPageShown();
    open();
    ASSERT_EQ(MWUserDefaults::currentSuitID(), 2);
    EXPECT_FALSE(screen->suitsViewIfMade()) << "made on first use";
    screen->onClickSwitchButton();
    ASSERT_TRUE(screen->isSuitsViewOpen());
    // The order is not that of the ids, and the taps below rely on it: row 0 is suit 2 and row 1
    // is suit 3.
    EXPECT_EQ(pickerRows(), (std::vector<int32_t>{2, 3, 1}));
    std::vector<bool> marks;
    for (const auto& cell : screen->suitCells())
        marks.push_back(cell->selectedCell());
    // Only the current suit's row, the first, carries the mark.
    EXPECT_EQ(marks, (std::vector<bool>{true, false, false}));
    // The picker lies just below the control bar.
    const auto& subviews = screen->view()->subviews();
    auto at = std::find(subviews.begin(), subviews.end(), screen->suitsViewIfMade());
    ASSERT_NE(at, subviews.end());
    // Subviews run from back to front, so the neighbour after the picker is the view drawn
    // directly above it.
    EXPECT_EQ(*(at + 1), screen->controlView());

    // The current suit only closes the picker.
    ASSERT_TRUE(TestDriver::tap(screen->suitCells()[0]));
    EXPECT_FALSE(screen->isSuitsViewOpen());
    // No clouds means that no scene change was started.
    EXPECT_TRUE(screen->zireViewController()->clouds().empty());

    // Waits out the switch button's 1.5 s guard; without it the next click would be dropped and
    // the picker would stay closed.
    advance(1.6);
    screen->onClickSwitchButton();
    ASSERT_TRUE(TestDriver::tap(screen->suitCells()[1]));
    EXPECT_FALSE(screen->isSuitsViewOpen());
    // The new id is stored at the tap, while the clouds are still on their way.
    EXPECT_EQ(MWUserDefaults::currentSuitID(), 3);
    EXPECT_EQ(screen->zireViewController()->clouds().size(), 3u);
    // The clouds close and open again within these 2.1 s, and the scene is exchanged in between.
    advance(2.1);
    EXPECT_TRUE(screen->zireViewController()->clouds().empty());
    // Tag 31 is a picture of suit 3 and tag 21 one of suit 2.
    EXPECT_TRUE(screen->zireViewController()->view()->viewWithTag(31)) << "suit 3's scene";
    EXPECT_FALSE(screen->zireViewController()->view()->viewWithTag(21));
}

TEST_F(ZiruDaziPlayingScreenTest, GuardedButtonsDropRepeatedTapsUntilTheirDelayHasPassed) {
    MWUserDefaults::setZiruDaziHelpPageShown();
    open();
    // Switch: a second tap closes the open picker at once; a third within 1.5 s is dropped.
    screen->onClickSwitchButton();
    screen->onClickSwitchButton();
    EXPECT_FALSE(screen->isSuitsViewOpen());
    screen->onClickSwitchButton();
    EXPECT_FALSE(screen->isSuitsViewOpen());
    // Just past the 1.5 s, so the button answers again.
    advance(1.55);
    screen->onClickSwitchButton();
    EXPECT_TRUE(screen->isSuitsViewOpen());

    // Play closes the picker; within 0.5 s a second play tap does nothing at all.
    screen->onClickPlayButton();
    EXPECT_FALSE(screen->isSuitsViewOpen());
    // Long enough for both guards, the switch button's 1.5 s and the play button's 0.5 s.
    advance(1.55);
    screen->onClickSwitchButton();
    advance(0.3);
    screen->onClickPlayButton();
    screen->onClickSwitchButton(); // closes
    screen->onClickSwitchButton();
    advance(0.1);
    screen->onClickPlayButton();
    EXPECT_FALSE(screen->isSuitsViewOpen());
    advance(1.55);

    // A tap on the blank area above the bar closes the picker.
    screen->onClickSwitchButton();
    ASSERT_TRUE(screen->isSuitsViewOpen());
    ASSERT_TRUE(TestDriver::tapAt(ui::Point{160, 100}));
    EXPECT_FALSE(screen->isSuitsViewOpen());

    // Back in the foreground every flag is down.
    screen->onClickSwitchButton();
    screen->onClickSwitchButton();
    // No time has passed since the two clicks above, so without this notification the next one
    // would be dropped, as the third click at the top of this test was.
    core::NotificationCenter::defaultCenter().post(ui::kApplicationWillEnterForegroundNotification);
    screen->onClickSwitchButton();
    EXPECT_TRUE(screen->isSuitsViewOpen());
}

TEST_F(ZiruDaziPlayingScreenTest, TheNormalButtonWaitsASecondThenAsksForTheNormalScreenOncePerSecond) {
    MWUserDefaults::setZiruDaziHelpPageShown();
    int asks = 0;
    // The counter is declared before the token, so it outlives the observer that writes to it.
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        kMWPlayingViewShouldShowNormalNotification, [&asks](const core::Notification&) { ++asks; });
    open();
    ASSERT_TRUE(TestDriver::findView(MWZiruDaziPlayingViewController::kNormalModeTitle));
    // The result of the tap is left unchecked, because the button is still disabled; the count of
    // requests is what matters.
    TestDriver::tap(screen->normalButton());
    EXPECT_EQ(asks, 0) << "disabled during its first second";
    advance(1.05);
    EXPECT_TRUE(TestDriver::tap(screen->normalButton()));
    // A second tap at the same instant must not send a second request, so the count stays at 1.
    TestDriver::tap(screen->normalButton());
    EXPECT_EQ(asks, 1);
    advance(1.05);
    TestDriver::tap(screen->normalButton());
    EXPECT_EQ(asks, 2);
}

// The navigation strip runs from x 100 past the right edge but holds only the normal button: beside it a
// touch goes through, to the scene's touch objects under the strip, or to the open picker's blank area,
// whose tap closes the picker.
TEST_F(ZiruDaziPlayingScreenTest, TheNavigationStripLetsTouchesThroughBesideItsButton) {
    MWUserDefaults::setZiruDaziHelpPageShown();
    open();
    // Lets the normal button's disabled first second pass, since the button is tapped further
    // down.
    advance(1.05);
    const auto& strip = screen->navigationView();
    // Point (20, 20) in the strip's own coordinates, converted to the window's by passing no
    // target view.
    const ui::Point beside = strip->convertPoint(ui::Point{20, 20}, nullptr);
    const ui::ViewPtr hit = window->hitTest(beside);
    ASSERT_TRUE(hit);
    // The touch must land in the scene's view tree, which lies under the strip.
    EXPECT_TRUE(hit->isDescendantOf(*screen->zireViewController()->view())) << hit->className();
    // The audit may report other things about this screen; only a control covered by another view
    // fails the test.
    for (const auto& finding : ui::ScreenAudit().runOn(*screen->view()).findings) {
        EXPECT_NE(finding.rule, ui::AuditRule::CoveredControl) << finding.viewPath << ": " << finding.reason;
    }
    EXPECT_TRUE(TestDriver::tap(screen->normalButton())) << "the strip's own button still answers";

    advance(1.05);
    screen->onClickSwitchButton();
    ASSERT_TRUE(screen->isSuitsViewOpen());
    // The same point as before, but the open picker now lies over the scene and takes the tap.
    ASSERT_TRUE(TestDriver::tapAt(beside));
    EXPECT_FALSE(screen->isSuitsViewOpen());
}

TEST_F(ZiruDaziPlayingScreenTest, TheSettingButtonClearsTheUpdateMarkAndOpensTheSceneUpdateScreen) {
    MWUserDefaults::setZiruDaziHelpPageShown();
    MWUserDefaults::setZirudaziSkinUpdateShow(true);
    int made = 0;
    // Counts how often a screen is made. The factory is set before open(), and TearDown removes it
    // again.
    MWZiruDaziPlayingViewController::setSceneUpdateScreenFactory([&made] {
        ++made;
        return std::make_shared<ui::ViewController>();
    });
    open();
    EXPECT_FALSE(screen->updateFlag()->isHidden());
    // Opened first, to show that the settings button closes the picker too.
    screen->onClickSwitchButton();
    screen->onClickSettingButton();
    EXPECT_FALSE(screen->isSuitsViewOpen());
    EXPECT_TRUE(screen->updateFlag()->isHidden());
    // The stored flag is cleared and not only the picture hidden, which keeps the mark away on the
    // second screen below.
    EXPECT_FALSE(MWUserDefaults::ziruDaziSkinUpdateShow());
    ASSERT_TRUE(screen->settingNavigationControllerIfMade());
    EXPECT_EQ(screen->settingNavigationControllerIfMade()->view()->superview(), screen->view());
    EXPECT_EQ(screen->settingNavigationControllerIfMade()->view()->frame(), screen->view()->bounds());
    // Takes the settings view off by hand, so that its superview tells whether a later click put
    // it back.
    screen->settingNavigationControllerIfMade()->view()->removeFromSuperview();
    screen->onClickSettingButton();
    // The controller still exists, but the dropped click has not added its view again.
    EXPECT_FALSE(screen->settingNavigationControllerIfMade()->view()->superview()) << "within its second";
    advance(1.05);
    screen->onClickSettingButton();
    EXPECT_TRUE(screen->settingNavigationControllerIfMade()->view()->superview());
    // The second opening reuses the kept controller, so the factory ran once for two openings.
    EXPECT_EQ(made, 1) << "made on first use, then kept";

    // The mark stays hidden on the next screen.
    screen->cancel();
    screen->view()->removeFromSuperview();
    open();
    EXPECT_TRUE(screen->updateFlag()->isHidden());
}

// The bar's buttons are pictures: each answers to its name, so a tap by text (the command mode's) reaches it.
TEST_F(ZiruDaziPlayingScreenTest, TheBarsPictureButtonsAnswerToTheirNames) {
    open();
    // The help flag is not set in this test, so the help picture is up and has to be tapped away
    // first.
    ASSERT_TRUE(TestDriver::tap(screen->helpImageView()));
    const std::vector<std::pair<const char*, std::shared_ptr<ui::Button>>> cases = {
        {MWZiruDaziPlayingViewController::kPreviousLabel, screen->previousButton()},
        {MWZiruDaziPlayingViewController::kPlayLabel, screen->playButton()},
        {MWZiruDaziPlayingViewController::kNextLabel, screen->nextButton()},
        {MWZiruDaziPlayingViewController::kSwitchLabel, screen->switchButton()},
        {MWZiruDaziPlayingViewController::kSettingLabel, screen->settingButton()},
    };
    for (const auto& [name, button] : cases) {
        // The name must find the very button object, not merely a view with the same label.
        EXPECT_EQ(TestDriver::findView(name), button) << name;
    }
    // A tap by name acts: the switch button opens the suit picker.
    ASSERT_TRUE(TestDriver::tapText(MWZiruDaziPlayingViewController::kSwitchLabel));
    EXPECT_TRUE(screen->isSuitsViewOpen());
}

// The help picture and the picker's suit icons are pictures that answer taps: a tap by their names closes
// the help and switches to the named suit.
TEST_F(ZiruDaziPlayingScreenTest, TheHelpAndTheSuitIconsAnswerToTheirNames) {
    open();
    ASSERT_TRUE(TestDriver::tapText(MWZiruDaziPlayingViewController::kHelpLabel));
    // The pointer is null once the help has been tapped away.
    EXPECT_FALSE(screen->helpImageView());
    ASSERT_TRUE(TestDriver::tapText(MWZiruDaziPlayingViewController::kSwitchLabel));
    ASSERT_TRUE(screen->isSuitsViewOpen());
    for (int32_t id : {1, 2, 3}) {
        auto cell = TestDriver::findView(std::string(MWZireSuitCellView::kAccessibilityWord) + " " +
                                         std::to_string(id));
        ASSERT_TRUE(cell) << id;
        // The name searched for starts with the suit cell's own word, so the view found can be
        // cast without a check.
        EXPECT_EQ(std::static_pointer_cast<MWZireSuitCellView>(cell)->data()->suit_id(), id);
    }
    ASSERT_TRUE(TestDriver::tapText(std::string(MWZireSuitCellView::kAccessibilityWord) + " 3"));
    EXPECT_FALSE(screen->isSuitsViewOpen());
    EXPECT_EQ(MWUserDefaults::currentSuitID(), 3);
}

TEST_F(ZiruDaziPlayingScreenTest, TheHelpPictureCoversTheFirstScreenOnlyUntilTapped) {
    open();
    ASSERT_TRUE(screen->helpImageView());
    EXPECT_EQ(screen->view()->subviews().back(), screen->helpImageView());
    // The flag is already set while the picture is still up, so the help counts as seen by being
    // shown, not by being tapped.
    EXPECT_TRUE(MWUserDefaults::hasZiruDaziHelpPageShown());
    ASSERT_TRUE(TestDriver::tap(screen->helpImageView()));
    EXPECT_FALSE(screen->helpImageView());

    screen->cancel();
    screen->view()->removeFromSuperview();
    open();
    EXPECT_FALSE(screen->helpImageView());
    // cancel() lets the scene engine go.
    auto engine = screen->zireViewController();
    // This local pointer keeps the engine alive after cancel(), so that its view can be checked
    // below.
    ASSERT_TRUE(engine);
    screen->cancel();
    EXPECT_FALSE(screen->zireViewController());
    EXPECT_FALSE(engine->view()->superview());
}

} // namespace
