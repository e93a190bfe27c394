// The command mode's contest screens against the local content server.
#include <gtest/gtest.h>

#include "app/contest/BGVCacheHelper.h"
#include "app/contest/screens/MWMatchViewController.h"
#include "app/shell/command/CommandServerTestSupport.h"

namespace {

// The contest cache keeps a copy in memory that outlives a single test, so the fixture drops it
// before and after each one.
class ContestScreenCommandsTest : public CommandServerTest {
protected:
    void SetUp() override {
        CommandServerTest::SetUp();
        BGVCacheHelper::forgetMemoryCopy();
    }
    void TearDown() override {
        BGVCacheHelper::forgetMemoryCopy();
        CommandServerTest::TearDown();
    }
};

TEST_F(ContestScreenCommandsTest, OpenContestsShowsTheServersContests) {
    launchLater();
    // Both commands go into one run: the refused argument must not keep the second command from
    // being carried out.
    auto lines = run("open contests extra\nopen contests\n");
    ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[1], "failed: open contests: takes no argument");
    EXPECT_EQ(lines[2], "ok");
    auto screen = std::dynamic_pointer_cast<MWMatchViewController>(top());
    ASSERT_TRUE(screen);
    // The reply "ok" comes once the screen is pushed, before its contests are there, so the main
    // loop runs and moves the test's time on until three are listed, for 20 s at the longest.
    ASSERT_TRUE(core::RunLoop::main()->runUntil(
        [&] {
            ui::TestDriver::advance(0.1, 0.05);
            return screen->listView() && screen->listView()->matches().size() == 3;
        },
        std::chrono::seconds(20)));
    EXPECT_FALSE(screen->listView()->emptyView());
}

} // namespace
