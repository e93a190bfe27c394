// The player floor's special play pages and companion playing screen, which live on the floors above it
// (companion, contest, recording): the real start-up sets every hook, and the registry, the player facade
// and the playing page then make and drive the real classes.
#include <gtest/gtest.h>

#include <map>

#include "app/companion/MWRiddlePlayerController.h"
#include "app/companion/scene/MWZiruDaziPlayingViewController.h"
#include "app/contest/MWNewGoodSoundPlayView.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWPlayerManager.h"
#include "app/player/MWPlayingViewController.h"
#include "app/recording/MWNewRecordLocalPlayView.h"
#include "app/shell/ShellTestSupport.h"
#include "platform/ui/NavigationController.h"

namespace {

// Clears every hook checked here, so that only the launch can have set them.
void clearPlayPageHooks() {
    MWPlayerManager::playPages() = {};
    MWPlayerManager::tabBarShower() = nullptr;
    MWPlayingViewController::companionScreenMaker() = nullptr;
}

class PlayPagesHooksTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        MWPlayerManager::destroySharedInstance();
        clearPlayPageHooks();
    }
    void TearDown() override {
        MWPlayerManager::destroySharedInstance();
        ShellTest::TearDown();
    }
};

TEST_F(PlayPagesHooksTest, TheStartUpSetsEveryHook) {
    launchLater();
    const auto& pages = MWPlayerManager::playPages();
    std::map<std::string, bool> hooks = {
        {"good-sound page: its record player plays", bool(pages.goodSoundRecordPlaying)},
        {"good-sound page: pausing its record player", bool(pages.pauseGoodSoundRecord)},
        {"playing page: the companion screen", bool(MWPlayingViewController::companionScreenMaker())},
        {"registry: showing and hiding the tab bar", bool(MWPlayerManager::tabBarShower())},
    };
    auto addPage = [&hooks](const std::string& page, const auto& h) {
        hooks[page + ": make"] = bool(h.make);
        hooks[page + ": screen"] = bool(h.screen);
        hooks[page + ": is one"] = bool(h.isOne);
        hooks[page + ": is playing"] = bool(h.isPlaying);
        hooks[page + ": stop"] = bool(h.stopStory);
        hooks[page + ": pause"] = bool(h.pauseStory);
        hooks[page + ": resume"] = bool(h.resumeStory);
        hooks[page + ": reopen"] = bool(h.reopen);
    };
    addPage("riddle", pages.riddle);
    addPage("good-sound", pages.goodSound);
    addPage("local record", pages.record);
    for (const auto& [name, set] : hooks) {
        EXPECT_TRUE(set) << name;
    }
}

TEST_F(PlayPagesHooksTest, TheRegistryMakesAndOpensTheRealPages) {
    launchLater();
    auto manager = MWPlayerManager::sharedInstance();

    // Each page is made once, of its own class, and taking one makes it the active one.
    auto riddle = manager->riddlePlayer();
    ASSERT_TRUE(std::dynamic_pointer_cast<MWRiddlePlayerController>(manager->playingController()));
    EXPECT_EQ(manager->riddlePlayer(), riddle);
    auto record = manager->newRecordPlayer();
    ASSERT_TRUE(record);
    EXPECT_EQ(manager->controler_play_mode(), MWPlayerManager::PlayModeRecord);
    auto good = manager->goodSoundPlayer();
    ASSERT_TRUE(good);
    EXPECT_EQ(manager->controler_play_mode(), MWPlayerManager::PlayModeContestEntry);

    // The now-playing button pushes the good-sound page as the playing layer, with its playing view.
    auto nav = ui::NavigationController::create(std::make_shared<ui::ViewController>());
    good->setPlayingViewType(3);
    manager->enterPlayingViewButtonPressed(nav);
    EXPECT_EQ(nav->topViewController(), good);
    EXPECT_TRUE(good->bIsBackToCurrentPlayingLayer());
    EXPECT_EQ(good->playingViewType(), 0);
    EXPECT_FALSE(good->isGoogSoundHomePage()) << "only the playing controller marks the home page";
    EXPECT_EQ(manager->playingController(), good);
    EXPECT_TRUE(good->isGoogSoundHomePage());

    // A local-recording page already on top (not the registry's) is not covered by the registry's.
    manager->newRecordPlayer();
    nav->pushViewController(std::make_shared<MWNewRecordLocalPlayView>(), false);
    const auto depth = nav->viewControllers().size();
    manager->enterPlayingViewButtonPressed(nav);
    EXPECT_EQ(nav->viewControllers().size(), depth);
    EXPECT_TRUE(record->bIsBackToCurrentPlayingLayer());

    // Nothing sounds: the facade's walk asks the good-sound page's own record player.
    EXPECT_FALSE(MWPlayerHelper::isCurrentPlaying());
}

TEST_F(PlayPagesHooksTest, ThePlayingPageShowsTheRealCompanionScreen) {
    launchLater();
    auto page = std::make_shared<MWPlayingViewController>();
    MWUserDefaults::setCurrentPlayingModeNormal(false);
    page->setPlayingType(MWPlayingViewController::PlayingStoryList);
    page->showPlayingView();
    EXPECT_TRUE(std::dynamic_pointer_cast<MWZiruDaziPlayingViewController>(page->subPlayingController()));
    EXPECT_EQ(page->subScreen(), MWPlayingViewController::SubScreen::Companion);
    page->hidePlayingView();
}

} // namespace
