// The command mode's radio screens: the home entry opens the live radio (made with the entry's id and
// started on the first visit), whose "更多电台" button opens the radio list; the radio playing screen is
// pushed over the shared story player; bad arguments and a radio that is not on screen are refused.
#include <gtest/gtest.h>

#include "app/catalogue/MWGetAgesAction.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/driver/RadioCommandTestSupport.h"
#include "app/home/MWHomeController.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/MWStreamingRadioController.h"
#include "app/player/radioui/MWRadioController.h"
#include "app/player/radioui/MWRadioPlayingViewController.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/core/PropertyList.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/testing/TestDriver.h"
#include "testing/content-server/HomeServant.h"
#include "testing/content-server/RadioServant.h"

namespace radio_screens_test {

using radio_command_test::RadioCommandTest;

TEST_F(RadioCommandTest, TheHomeEntryOpensTheLiveRadioAndItsButtonTheRadioList) {
    storeAgePlans();
    launchLater();
    auto lines = run("open radiolist\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "failed: open radiolist: the live radio is not on screen (open radio first)");

    waitForTheHomeList();
    lines = run("open radio\nwait 1\nopen radiolist\nwait 1\n");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "ok");
    EXPECT_EQ(lines[3], "ok");
    auto radio = std::dynamic_pointer_cast<MWStreamingRadioController>(top());
    ASSERT_NE(radio, nullptr);
    // The first visit makes the radio with the entry's id and title and starts it without a tap.
    EXPECT_EQ(radio, MWRadioManager::shareInstance()->existingController());
    EXPECT_EQ(radio->homeID(), static_cast<int32_t>(content_server::HomeServant::kRadioID));
    EXPECT_EQ(radio->streamType(), MWStreamingRadioController::StreamStarted);
    auto shown = std::dynamic_pointer_cast<ui::NavigationController>(radio->presentedViewController());
    ASSERT_NE(shown, nullptr);
    auto list = std::dynamic_pointer_cast<MWRadioController>(shown->topViewController());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->title(), "更多电台");
    EXPECT_EQ(list->streamerCon(), radio);
}

TEST_F(RadioCommandTest, ASecondVisitFromTheHomeEntryKeepsTheRadiosTitle) {
    launchToTheHomeList();
    auto lines = run("open radio\nwait 2\nback\nwait 1\nopen radio\nwait 1\n");
    ASSERT_EQ(lines.size(), 7u);
    auto radio = std::dynamic_pointer_cast<MWStreamingRadioController>(top());
    ASSERT_NE(radio, nullptr);
    // The programme on air titles the screen; the entry's own name ("电台") does not come back with the
    // second visit.
    EXPECT_EQ(radio->theTitle(), "儿童电台");
}

TEST_F(RadioCommandTest, TheRadioPlayingScreenFollowsTheSharedPlayerAndBadIdsAreRefused) {
    launchLater();
    auto lines = run("open radioplaying 31\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "ok");
    auto screen = std::dynamic_pointer_cast<MWRadioPlayingViewController>(top());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->radioID(), 31);
    EXPECT_EQ(screen->player(), MWStoryPlayerAction::sharedPlayer());
    EXPECT_EQ(screen->title(), "电台 31") << "no radio list fetched: the id names it";

    const auto before = top();
    lines = run("open radioplaying\nopen radioplaying x\nopen radioplaying 2147483648\nopen radio now\n");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "failed: open radioplaying: a number is missing");
    EXPECT_EQ(lines[2], "failed: open radioplaying: not a whole number: \"x\"");
    EXPECT_EQ(lines[3].rfind("failed: open radioplaying: ", 0), 0u) << lines[3];
    EXPECT_EQ(lines[4], "failed: open radio takes no argument");
    EXPECT_EQ(top(), before) << "a refused open pushes nothing";
}

// A story-list radio chosen in the radio list plays on the live radio screen; a tap on its story's picture
// ("全屏播放") opens the radio's own playing screen, which carries the radio on in the shared story player:
// the app's real start-up sets the hand-off, and the live radio gives its story-list radio up (no second
// sound) and rests as a stopped live radio.
TEST_F(RadioCommandTest, TheStoryListRadiosPictureOpensItsPlayingScreenOverTheSharedPlayer) {
    launchToTheHomeList();
    advance(6); // the launch picture goes (it takes the taps while it shows)
    auto lines = run("open radio\nwait 1\nopen radiolist\n");
    ASSERT_EQ(lines.size(), 4u);
    ASSERT_EQ(lines[3], "ok");
    // The list's radios come from the content server: wait for the row itself, not for a fixed time.
    ASSERT_TRUE(core::RunLoop::main()->runUntil(
        [&] {
            ui::TestDriver::advance(0.1, 0.05);
            return ui::TestDriver::findView("晚安电台") != nullptr;
        },
        std::chrono::seconds(20)))
        << "the radio list shows the story-list radios";
    lines = run("tap 晚安电台\nwait 1\n");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "ok");
    auto radio = std::dynamic_pointer_cast<MWStreamingRadioController>(top());
    ASSERT_NE(radio, nullptr);
    ASSERT_NE(radio->radioAction(), nullptr) << "the row switched the live radio to the story-list radio";
    EXPECT_EQ(radio->currentRadioID(), content_server::RadioServant::kFirstListRadioID);
    ASSERT_TRUE(core::RunLoop::main()->runUntil(
        [&] {
            ui::TestDriver::advance(0.1, 0.05);
            return radio->radioAction() && !radio->radioAction()->stories().empty();
        },
        std::chrono::seconds(20)))
        << "the story-list radio's stories did not come";
    const auto stories = radio->radioAction()->stories();

    lines = run("tap 全屏播放\nwait 1\n");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "ok");
    auto screen = std::dynamic_pointer_cast<MWRadioPlayingViewController>(top());
    ASSERT_NE(screen, nullptr) << "the picture opened the radio playing screen";
    EXPECT_EQ(screen->radioID(), static_cast<int32_t>(content_server::RadioServant::kFirstListRadioID));
    EXPECT_EQ(screen->title(), "晚安电台");
    auto shared = MWStoryPlayerAction::sharedPlayer();
    EXPECT_EQ(screen->player(), shared);
    EXPECT_EQ(shared->playlist(), stories) << "the shared player carries the radio's stories on";
    EXPECT_NE(shared->state(), MWStoryPlayerAction::StateStopped);
    EXPECT_EQ(shared->mode(), MWStoryPlayerAction::ModeRandom);
    // The live radio gave its story-list radio up and rests as the live radio, stopped.
    EXPECT_EQ(radio->radioAction(), nullptr);
    EXPECT_EQ(radio->type(), MWStreamingRadioController::KindLive);
    EXPECT_EQ(radio->getRadioPlayState(), MWStreamingRadioController::RadioStopped);
    EXPECT_EQ(MWPlayerHelper::shared()->radioPlayer(), nullptr);

    // Back on the live radio, the picture is no longer a way to a playing screen.
    lines = run("back\nwait 1\ntap 全屏播放\n");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(top(), radio);
    EXPECT_EQ(lines[3].rfind("failed", 0), 0u) << lines[3];
}

} // namespace radio_screens_test
