// The command mode's companion playing screen over the launched app and the local content server: opened
// only while a story list plays, its suit picker, a suit switch through the picker, and back to normal.
#include "app/driver/CompanionScreenCommands.h"

#include <gtest/gtest.h>

#include "app/companion/scene/MWZiruDaziPlayingViewController.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/foundation/MWStoreTestSupport.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWPlayingViewController.h"
#include "app/player/MWStoryPlayerAction.h"

namespace {

class CompanionScreenCommandsTest : public CommandServerTest {
protected:
    // The shared player is stopped while the shell still stands and dropped only after the shell
    // is gone. The helper's shared state goes last, so the next test starts without this one's
    // controllers.
    void TearDown() override {
        MWStoryPlayerAction::sharedPlayer()->stop();
        ShellTest::TearDown();
        MWStoryPlayerAction::clearPlayer();
        MWPlayerHelper::resetForTesting();
    }
};

TEST_F(CompanionScreenCommandsTest, TheScreenOpensWhileAStoryPlaysPicksSuitsAndTurnsBackToNormal) {
    launchLater();
    // The empty task gets its turn after the work the launch queued before it, so the suits are in
    // place when the picker is read.
    ASSERT_TRUE(runOnWorkQueueAndWait([] {})) << "the built-in suits are installed by the launch";
    core::RunLoop::main()->runUntilIdle();
    const std::vector<std::string> refused = {
        "ready", "failed: no story list is playing (play STORY... first)",
        "failed: the companion playing screen is not shown (open companion)"};
    EXPECT_EQ(run("open companion\ncompanion normal\n"), refused);

    // Starting from the normal mode makes "open companion" do the switch itself.
    MWUserDefaults::setCurrentPlayingModeNormal(true);
    auto lines = run("play 1001\nopen companion\ncompanion picker\ncompanion suit 3\ncompanion suit 7\n");
    // After "ready" come one "ok" each for play and open, then the picker's three rows and its
    // "ok", then the answers for suits 3 and 7. The star marks the suit selected before the
    // switch.
    const std::vector<std::string> expected = {
        "ready", "ok", "ok",
        "2 *",   "3",  "1",
        "ok",    "ok", "failed: companion suit: no background suit 7 in the picker"};
    EXPECT_EQ(lines, expected);
    auto pc = MWPlayerHelper::sharedPlayingController();
    ASSERT_TRUE(pc);
    auto screen = std::dynamic_pointer_cast<MWZiruDaziPlayingViewController>(pc->subPlayingController());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->player(), MWStoryPlayerAction::sharedPlayer());
    // Suit 3 stays current although the last command asked for 7, and that refusal also closed the
    // picker again.
    EXPECT_EQ(MWUserDefaults::currentSuitID(), 3);
    EXPECT_FALSE(screen->isSuitsViewOpen());

    EXPECT_EQ(run("companion normal\n"), (std::vector<std::string>{"ready", "ok"}));
    EXPECT_TRUE(MWUserDefaults::isCurrentPlayingModeNormal());
}

} // namespace
