// The player registry: taking a special page stops the other two and sets the mode (the side-effect-free
// accessors do neither), pausing and resuming the active page, the now-playing button in a navigation
// controller, and the tab bar switch.
#include "app/player/MWPlayerManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/companion/MWRiddlePlayerController.h"
#include "app/contest/MWNewGoodSoundPlayView.h"
#include "app/recording/MWNewRecordLocalPlayView.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "app/shell/tabbar/MWCustomTabBarController.h"
#include "app/shell/wiring/FloorHooks.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace mwplayermanager_test {

// What the pages were sent, in order: "<page>.<operation>".
std::vector<std::string>& calls() {
    // One log for the whole process, shared by every double, so calls to different pages appear in
    // one sequence. It also survives from test to test, which is why set-up clears it and tests
    // clear it again just before the step they measure.
    static std::vector<std::string> log;
    return log;
}

// Records calls without passing them to the real screen. `stopStory` does not lower `playing`, so
// the flag holds whatever the test set, and the log alone tells whether a stop was sent.
class RiddleDouble : public MWRiddlePlayerController {
public:
    bool playing = false;
    bool isPlaying() const override { return playing; }
    void stopStory() override { calls().push_back("riddle.stop"); }
    void pauseStory() override { calls().push_back("riddle.pause"); }
    void resumeStory() override { calls().push_back("riddle.resume"); }
};

// Derives from the real page type, so the manager's setters accept the double as the page itself.
// The name becomes the prefix in the log and keeps the two record pages apart. `isPlaying` is not
// overridden here.
template <typename Page> class RecordPageDouble : public Page {
public:
    explicit RecordPageDouble(std::string name) : name_(std::move(name)) {}
    void stopStory() override { calls().push_back(name_ + ".stop"); }
    void pauseStory() override { calls().push_back(name_ + ".pause"); }
    void resumeStory() override { calls().push_back(name_ + ".resume"); }

private:
    std::string name_;
};
using GoodSoundDouble = RecordPageDouble<MWNewGoodSoundPlayView>;
using LocalRecordDouble = RecordPageDouble<MWNewRecordLocalPlayView>;

// Gives each test a new manager with no pages and mode none. The pages can be doubles put in by
// `install`, or real ones the manager creates when a getter finds none.
class PlayerManagerTest : public ui::UiTest {
protected:
    void SetUp() override {
        ui::UiTest::SetUp();
        installPlayerHooks(); // the playing screen, tab bar and launch volume on the start engine
        // Destroys a manager that earlier code may have left behind, so pages and mode do not leak
        // into this test; the next line then creates the new one.
        MWPlayerManager::destroySharedInstance();
        manager = MWPlayerManager::sharedInstance();
        calls().clear();
    }
    void TearDown() override {
        // The fixture's own reference goes first, or it would keep the old manager alive past
        // `destroySharedInstance`.
        manager.reset();
        MWPlayerManager::destroySharedInstance();
        MWIPhoneStartEngine::releaseInstance();
        ui::UiTest::TearDown();
    }

    // Installs doubles for the pages named: "riddle", "good", "record".
    void install(bool riddle, bool good, bool record) {
        // The parameters have the same names as the members and hide them, so the members are
        // reached through `this->`. A page that is not asked for leaves both the member and the
        // manager's page as they were.
        if (riddle) {
            this->riddle = std::make_shared<RiddleDouble>();
            manager->setRiddlePlayer(this->riddle);
        }
        if (good) {
            this->good = std::make_shared<GoodSoundDouble>("good");
            manager->setGoodSoundPlayer(this->good);
        }
        if (record) {
            this->record = std::make_shared<LocalRecordDouble>("record");
            manager->setNewRecordPlayer(this->record);
        }
    }

    std::shared_ptr<MWPlayerManager> manager;
    std::shared_ptr<RiddleDouble> riddle;
    std::shared_ptr<GoodSoundDouble> good;
    std::shared_ptr<LocalRecordDouble> record;
};

TEST_F(PlayerManagerTest, StartsInModeNoneWithNoPages) {
    EXPECT_EQ(manager->controler_play_mode(), MWPlayerManager::PlayModeNone);
    EXPECT_FALSE(manager->riddlePlayerIfExists());
    EXPECT_FALSE(manager->goodSoundPlayerIfExists());
    EXPECT_FALSE(manager->newRecordPlayerIfExists());
    EXPECT_FALSE(manager->playingController());
    // The looks above neither replaced nor dropped the manager: the shared instance is still the
    // object taken in set-up.
    EXPECT_EQ(MWPlayerManager::sharedInstance(), manager);
}

// Takes each page in turn with all three installed. The getter has to return the page already
// kept, send a stop to the other two in a fixed order, and leave the mode on the page taken.
TEST_F(PlayerManagerTest, TakingAPageStopsTheOtherTwoAndSetsTheMode) {
    struct Case {
        const char* getter;
        std::vector<std::string> stopped;
        int32_t mode;
    };
    const Case cases[] = {
        {"riddle", {"good.stop", "record.stop"}, MWPlayerManager::PlayModeRiddle},
        {"good", {"riddle.stop", "record.stop"}, MWPlayerManager::PlayModeContestEntry},
        {"record", {"riddle.stop", "good.stop"}, MWPlayerManager::PlayModeRecord},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.getter);
        // New doubles each round, so the identity check below compares with this round's page and
        // not one left over from the previous getter.
        install(true, true, true);
        // Cleared after the install and right before the getter, so the log holds just what taking
        // the page sent.
        calls().clear();
        // Turned into a `std::string` because `==` between two `const char*` values compares
        // pointers, not text.
        const std::string g = c.getter;
        std::shared_ptr<ui::ViewController> page, expected;
        if (g == "riddle") {
            page = manager->riddlePlayer();
            expected = riddle;
        } else if (g == "good") {
            page = manager->goodSoundPlayer();
            expected = good;
        } else {
            page = manager->newRecordPlayer();
            expected = record;
        }
        EXPECT_EQ(page, expected) << "the kept page is reused";
        // An exact match, so it also shows that the page being taken is not stopped: for "good"
        // the log is `riddle.stop`, `record.stop` and nothing else.
        EXPECT_EQ(calls(), c.stopped);
        EXPECT_EQ(manager->controler_play_mode(), c.mode);
    }
}

TEST_F(PlayerManagerTest, TakingCreatesAMissingPageOnceAndStopsOnlyPagesThatExist) {
    auto riddle = manager->riddlePlayer();
    ASSERT_TRUE(riddle);
    // A second take returns the page created by the first, so callers can hold on to it and the
    // manager stays in step with them.
    EXPECT_EQ(manager->riddlePlayer(), riddle);

    auto good = manager->goodSoundPlayer();
    ASSERT_TRUE(good);
    EXPECT_EQ(manager->goodSoundPlayerIfExists(), good);
    // Taking the good-sound page has to stop the record page if there is one, but must not create
    // one just to stop it.
    EXPECT_FALSE(manager->newRecordPlayerIfExists());
    EXPECT_EQ(manager->controler_play_mode(), MWPlayerManager::PlayModeContestEntry);

    // A contest entry that sounds is stopped when the local recording is taken.
    good->playAction()->setState(MWRecordPlayerAction::StatePlaying);
    EXPECT_TRUE(good->isPlaying());
    auto record = manager->newRecordPlayer();
    ASSERT_TRUE(record);
    // This is a real page and not a double, so the stop visibly ends its playing, where the
    // doubles would merely log it.
    EXPECT_FALSE(good->isPlaying());
    EXPECT_EQ(manager->controler_play_mode(), MWPlayerManager::PlayModeRecord);
}

TEST_F(PlayerManagerTest, TakingTheGoodSoundPageWhileARiddlePlaysStopsTheRiddle) {
    install(true, false, false);
    riddle->playing = true;
    // Takes the riddle first so that its mode is active, then clears the log, so what follows
    // belongs to the change of page alone.
    manager->riddlePlayer();
    calls().clear();
    auto page = manager->goodSoundPlayer();
    EXPECT_TRUE(page);
    // No record page is installed, so the stop goes to the riddle alone.
    EXPECT_EQ(calls(), std::vector<std::string>{"riddle.stop"});
    EXPECT_EQ(manager->controler_play_mode(), MWPlayerManager::PlayModeContestEntry);
}

TEST_F(PlayerManagerTest, LookingAtThePagesHasNoSideEffects) {
    install(true, false, true);
    riddle->playing = true;
    manager->riddlePlayer();
    // Taking the riddle above sent a stop to the record page; without this clear the check for an
    // empty log would fail.
    calls().clear();

    EXPECT_FALSE(manager->goodSoundPlayerIfExists()) << "looking creates no page";
    EXPECT_EQ(manager->riddlePlayerIfExists(), riddle);
    EXPECT_EQ(manager->newRecordPlayerIfExists(), record);
    EXPECT_TRUE(calls().empty()) << "looking stops nothing";
    EXPECT_EQ(manager->controler_play_mode(), MWPlayerManager::PlayModeRiddle);
}

// Each row sets a mode by number, with the page it belongs to given in the row's text. The answer
// is false in one case, a riddle that was playing and got paused. Riddle mode also pauses the
// good-sound page whether or not the riddle plays.
TEST_F(PlayerManagerTest, PauseBtPlayerPausesTheActivePage) {
    struct Case {
        const char* what;
        int32_t mode;
        bool riddlePlaying;
        bool result;
        std::vector<std::string> sent;
    };
    // The rows for the other modes keep `riddlePlaying` true on purpose: a playing riddle is left
    // alone and does not change the answer unless riddle mode is active.
    const Case cases[] = {
        {"a playing riddle is paused, and answers NO", 3, true, false, {"riddle.pause", "good.pause"}},
        {"a silent riddle: YES, the good-sound page is still paused", 3, false, true, {"good.pause"}},
        {"good-sound", 6, true, true, {"good.pause"}},
        {"local record", 7, true, true, {"record.pause"}},
        {"none", 0, true, true, {}},
        {"unknown mode", 5, true, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        install(true, true, true);
        riddle->playing = c.riddlePlaying;
        // The mode is set directly, because reaching it through a page getter would stop the other
        // pages as well.
        manager->setControler_play_mode(c.mode);
        calls().clear();
        EXPECT_EQ(manager->pauseBtPlayer(), c.result);
        EXPECT_EQ(calls(), c.sent);
        // Pausing keeps the mode, which `startBtPlayer` needs later to know which page to resume.
        EXPECT_EQ(manager->controler_play_mode(), c.mode);
    }
}

// With a mode set but no page behind it, pausing answers true, since no riddle was playing, and
// resuming in record mode does not create the page it would resume.
TEST_F(PlayerManagerTest, PauseAndStartWithoutPagesDoNothing) {
    for (int32_t mode : {0, 3, 6, 7}) {
        SCOPED_TRACE(mode);
        manager->setControler_play_mode(mode);
        EXPECT_TRUE(manager->pauseBtPlayer());
    }
    manager->setControler_play_mode(MWPlayerManager::PlayModeRecord);
    manager->startBtPlayer();
    EXPECT_FALSE(manager->newRecordPlayerIfExists());
}

// In modes 7 and 6 the log holds the resume alone although all three pages are installed, so those
// pages are not taken through their getters; that would have logged two stops first, as riddle
// mode does.
TEST_F(PlayerManagerTest, StartBtPlayerResumesTheActivePage) {
    struct Case {
        int32_t mode;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {7, {"record.resume"}},
        {6, {"good.resume"}},
        // The riddle is taken through its getter, which stops the other two first.
        {3, {"good.stop", "record.stop", "riddle.resume"}},
        {0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        install(true, true, true);
        manager->setControler_play_mode(c.mode);
        calls().clear();
        manager->startBtPlayer();
        EXPECT_EQ(calls(), c.sent);
    }
}

// Puts a navigation controller with a single root screen in the window. Stack sizes in these tests
// count that root: 1 means nothing was pushed, 2 means the page sits on top of it.
class NowPlayingButtonTest : public PlayerManagerTest {
protected:
    void SetUp() override {
        PlayerManagerTest::SetUp();
        root = std::make_shared<ui::ViewController>();
        nav = ui::NavigationController::create(root);
        window->setRootViewController(nav);
    }
    void press() {
        manager->enterPlayingViewButtonPressed(nav);
        // Gives a push or pop a second on the test clock, so the stack is read after the change
        // and not in the middle of it.
        advance(1.0);
    }

    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<ui::NavigationController> nav;
};

// All three pages exist, yet nothing is pushed or flagged: the mode decides what the button shows,
// not which pages are there.
TEST_F(NowPlayingButtonTest, ModeNoneDoesNothing) {
    install(true, true, true);
    press();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_FALSE(good->bIsBackToCurrentPlayingLayer());
}

TEST_F(NowPlayingButtonTest, GoodSoundPagePushedOnceThenPoppedBackTo) {
    auto page = manager->goodSoundPlayer();
    // Starts from a value other than 0, so the check for 0 after the press proves that the button
    // resets the view type.
    page->setPlayingViewType(2);
    press();
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(nav->topViewController(), page);
    EXPECT_TRUE(page->bIsBackToCurrentPlayingLayer());
    EXPECT_EQ(page->playingViewType(), 0);

    // Another screen on top; the second press pops back to the page instead of pushing it again.
    nav->pushViewController(std::make_shared<ui::ViewController>(), false);
    press();
    // The stack was root, page, blank screen, so 3. Popping back to the page leaves 2; pushing it
    // again would have made 4.
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(nav->topViewController(), page);
}

TEST_F(NowPlayingButtonTest, LocalRecordPageIsPushedUnlessInTheStackOrALocalRecordPageIsOnTop) {
    auto page = manager->newRecordPlayer();
    press();
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(nav->topViewController(), page);
    EXPECT_TRUE(page->bIsBackToCurrentPlayingLayer());

    nav->pushViewController(std::make_shared<ui::ViewController>(), false);
    press();
    // Differs from the good-sound page: the stack stays root, page, blank screen and the press
    // does not pop back, so the blank screen remains on top.
    EXPECT_EQ(nav->viewControllers().size(), 3u) << "already in the stack: nothing";

    // Another local-recording page on top of a fresh stack: nothing either.
    auto other = std::make_shared<MWNewRecordLocalPlayView>();
    // Replaces the whole stack, so the manager's own page is no longer in it. What holds the push
    // back is then the type of the top screen, even though it is a different object.
    nav->setViewControllers({root, other}, false);
    press();
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(nav->topViewController(), other);
}

TEST_F(NowPlayingButtonTest, RiddleScreenIsPushedUnlessInTheStack) {
    auto page = manager->riddlePlayer();
    press();
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(nav->topViewController(), page);
    EXPECT_TRUE(page->bIsBackToCurrentPlayingLayer());
    // The riddle is now in the stack, so the second press leaves it at 2 instead of pushing the
    // same screen twice.
    press();
    EXPECT_EQ(nav->viewControllers().size(), 2u);
}

// A mode can be set while its page does not exist. The button then pushes nothing and
// `playingController` answers null, in riddle mode too, so neither creates the page.
TEST_F(NowPlayingButtonTest, AModeWithoutItsPageShowsNothing) {
    for (int32_t mode : {3, 6, 7}) {
        SCOPED_TRACE(mode);
        manager->setControler_play_mode(mode);
        press();
        EXPECT_EQ(nav->viewControllers().size(), 1u);
        EXPECT_FALSE(manager->playingController());
    }
}

// Takes the three pages one after another; each take changes the mode, and `playingController`
// follows it. The answer is more than a look: it marks the page as returned to and, for
// good-sound, sets the view type from 3 back to 0.
TEST_F(PlayerManagerTest, PlayingControllerAnswersTheActivePageFlagged) {
    auto good = manager->goodSoundPlayer();
    good->setPlayingViewType(3);
    EXPECT_EQ(manager->playingController(), good);
    EXPECT_TRUE(good->bIsBackToCurrentPlayingLayer());
    EXPECT_EQ(good->playingViewType(), 0);
    EXPECT_TRUE(good->isGoogSoundHomePage());

    auto riddle = manager->riddlePlayer();
    EXPECT_EQ(manager->playingController(), riddle);
    EXPECT_TRUE(riddle->bIsBackToCurrentPlayingLayer());

    auto record = manager->newRecordPlayer();
    EXPECT_EQ(manager->playingController(), record);
    EXPECT_TRUE(record->bIsBackToCurrentPlayingLayer());

    // All three pages still exist here, so the null answer comes from the mode alone.
    manager->setControler_play_mode(MWPlayerManager::PlayModeNone);
    EXPECT_FALSE(manager->playingController());
}

TEST_F(PlayerManagerTest, ShowTabViewShowsAndHidesTheCustomTabBar) {
    auto engine = MWIPhoneStartEngine::sharedInstance();
    auto tabs = std::make_shared<MWCustomTabBarController>();
    // Asking for the view loads it, and the custom bar is expected to exist from then on; the
    // assertion below guards the later dereferences.
    tabs->view();
    // The manager is not given the tab bar itself; it finds the controller through the shared
    // engine, so the engine has to hold it before `showTabView` is called.
    engine->setTabCtr(tabs);
    ASSERT_TRUE(tabs->customTabBarView());
    manager->showTabView(false);
    EXPECT_TRUE(tabs->customTabBarView()->isHidden());
    manager->showTabView(true);
    EXPECT_FALSE(tabs->customTabBarView()->isHidden());
}

} // namespace mwplayermanager_test
