// The command mode's scene screens and riddle screen after a launch against the local content server.
#include <gtest/gtest.h>

#include "app/companion/MWCompanionLaunch.h"
#include "app/companion/MWRiddlePlayerController.h"
#include "app/companion/screens/MWSceneManagerViewController.h"
#include "app/companion/screens/MWSceneUpdateViewController.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/driver/CompanionCommandTestSupport.h"
#include "app/driver/CompanionManagerCommands.h"
#include "app/player/MWPlayerManager.h"
#include "platform/ui/NavigationController.h"

namespace {

class CompanionManagerCommandsTest : public companion_command_test::CompanionCommandTest {
protected:
    void TearDown() override {
        if (auto nav = companionSceneNavigation(); nav && nav->view()->superview()) run("scenes close\n");
        CompanionCommandTest::TearDown();
    }
};

TEST_F(CompanionManagerCommandsTest, ScenesOpenTheManagerAndCloseAgain) {
    auto lines = run("scenes manage\nopen scenes\nwait 1\nscenes manage\nwait 1\nopen scenes\n");
    ASSERT_EQ(lines.size(), 7u); // "ready", then one line a command
    EXPECT_EQ(lines[1], "failed: scenes: the scene screen is not open (open scenes)");
    EXPECT_EQ(lines[2], "ok");
    EXPECT_EQ(lines[4], "ok");
    EXPECT_EQ(lines[6], "failed: open scenes: already open");
    auto nav = companionSceneNavigation();
    ASSERT_TRUE(nav);
    EXPECT_TRUE(std::dynamic_pointer_cast<MWSceneManagerViewController>(nav->topViewController()));
    EXPECT_EQ(run("scenes close\n"), (std::vector<std::string>{"ready", "ok"}));
    EXPECT_EQ(nav->view()->superview(), nullptr);
}

TEST_F(CompanionManagerCommandsTest, RiddlesOpenInRiddleMode) {
    EXPECT_EQ(run("open riddles\n"), (std::vector<std::string>{"ready", "ok"}));
    auto manager = MWPlayerManager::sharedInstance();
    EXPECT_EQ(manager->controler_play_mode(), MWPlayerManager::PlayModeRiddle);
    auto riddles = manager->riddlePlayerIfExists();
    ASSERT_TRUE(riddles);
    EXPECT_EQ(riddles->playList().size(), 3u);
    EXPECT_EQ(riddles->photoView()->answerViews().size(), 3u);
}

} // namespace
