// Every test of the wired program starts as in a fresh process: the program resets the root's and the
// features' process-wide state before and after each test (shell_testing::resetToFreshProcess), whatever
// fixture the test stands on and whatever floor's test ran before it. Here also the proof that the reset
// ends what an earlier test left running: a playing screen kept by a presentation still sliding in.
#include "app/shell/FreshProcessTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/player/MWPlayingViewController.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/alarm/MWAlarm.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "app/shell/ShellTestSupport.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/ViewController.h"

namespace {

class FreshProcessBetweenTests : public ::testing::EmptyTestEventListener {
    // Before the fixture is made, and after it is gone (so that nothing of the test waits for the next
    // one's start to be let go).
    void OnTestStart(const ::testing::TestInfo&) override { shell_testing::resetToFreshProcess(); }
    void OnTestEnd(const ::testing::TestInfo&) override { shell_testing::resetToFreshProcess(); }
};

// Installed with the program's other statics, before main() runs the tests; GoogleTest owns it.
const bool kFreshProcessInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProcessBetweenTests);
    return true;
}();

using FreshProcessTest = ShellTest;

TEST_F(FreshProcessTest, APlayingScreenKeptByAPresentationStillSlidingInIsGoneAfterTheReset) {
    ASSERT_TRUE(kFreshProcessInstalled);
    launchLater();
    advance(5); // the splash leaves
    std::weak_ptr<MWPlayingViewController> playing;
    {
        const auto& tabs = MWIPhoneStartEngine::sharedInstance()->tabBarController();
        ASSERT_TRUE(tabs && tabs->playingController());
        playing = tabs->playingController();
        // A page that slides in over the tab bar (the sign-in page does) and the test ends before the slide.
        tabs->presentViewController(std::make_shared<ui::ViewController>(), true);
    }
    // What the end of a test gives up: the app delegate, the engine, the windows and the loop's work, and
    // with that the slide's end, whose completion holds the tab bar.
    delegate_.reset();
    MWIPhoneStartEngine::releaseInstance();
    ui::Application::reset();
    core::RunLoop::main()->clear();

    shell_testing::resetToFreshProcess();
    EXPECT_TRUE(playing.expired()) << "the playing screen outlived the reset";
    // A later test's sleep timer counts its story's end once: no playing screen is left to count it too.
    MWAlarm::sharedInstance()->startCounting(2);
    core::NotificationCenter::defaultCenter().post(kMWPlayingEOFNotification);
    EXPECT_EQ(MWAlarm::sharedInstance()->remains(), 2u);
}

} // namespace
