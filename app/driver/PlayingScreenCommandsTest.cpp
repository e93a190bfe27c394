// The "playing" command: it answers only while the normal playing screen shows, pages it by name, and
// refuses a page the story does not have.
#include "app/driver/PlayingScreenCommands.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/driver/CommandServerTestSupport.h"
#include "app/foundation/MWHelper.h"
#include "app/player/MWNormalPlayingViewController.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWPlayingViewController.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/wired/PlayerTestSupport.h"
#include "app/shell/ShellTestSupport.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "testing/content-server/ContentServer.h"

namespace {

class PlayingScreenCommandsTest : public CommandServerTest {
protected:
    void TearDown() override {
        MWStoryPlayerAction::sharedPlayer()->stop();
        ShellTest::TearDown();
        // The playing page's screens reach the process-wide players: all of them start over.
        player_testing::resetSharedPlayers();
    }
    static bool contains(const std::vector<std::string>& lines, const std::string& text) {
        for (const auto& line : lines) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(PlayingScreenCommandsTest, PagesTheShownNormalScreenByName) {
    launchLater();
    EXPECT_TRUE(contains(run("playing page playlist\n"), "the normal playing screen is not shown"));

    MWUserDefaults::setCurrentPlayingModeNormal(true);
    ASSERT_TRUE(contains(run("play 1001 1002\n"), "ok"));
    auto page = MWHelper::tabBarController()->playingController();
    auto screen = std::dynamic_pointer_cast<MWNormalPlayingViewController>(page->subPlayingController());
    ASSERT_NE(screen, nullptr);

    EXPECT_TRUE(contains(run("playing page playlist\n"), "ok"));
    EXPECT_EQ(screen->currentPage(), 0u);
    EXPECT_TRUE(
        contains(run("playing\n"), "playing: page playlist of " + std::to_string(screen->pageCount())));
    EXPECT_TRUE(contains(run("playing page picture\n"), "ok"));
    EXPECT_EQ(screen->currentPage(), 1u);
    if (screen->pageCount() < 3) {
        EXPECT_TRUE(contains(run("playing page lyrics\n"), "the story has no lyrics page"));
        EXPECT_EQ(screen->currentPage(), 1u);
    }
    EXPECT_TRUE(contains(run("playing page sideways\n"), "lyrics, playlist or picture"));
    EXPECT_TRUE(contains(run("playing pages\n"), "unknown"));
}

TEST_F(PlayingScreenCommandsTest, SwipesTurnThePagesOffThePlaylistAndBackAsAFingerDoes) {
    // A person's strokes across the content area: two to the right reach the playlist (a third one pushes
    // at its edge, turns nothing and fails), and one to the left brings the picture back, also on a screen
    // opened again there.
    launchLater();
    advance(10.0); // the splash leaves: a finger reaches the screens under it
    MWUserDefaults::setCurrentPlayingModeNormal(true);
    ASSERT_TRUE(contains(run("play 1001 1002\n"), "ok"));
    auto page = MWHelper::tabBarController()->playingController();
    auto screen = std::dynamic_pointer_cast<MWNormalPlayingViewController>(page->subPlayingController());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(contains(run("playing page picture\n"), "ok"));
    struct Step {
        const char* line;
        uint32_t page; // after it (kClosed: the screen is closed)
        const char* answer = "ok";
    };
    constexpr uint32_t kClosed = UINT32_MAX;
    for (const Step& step : {Step{"swipe right", 0}, Step{"swipe right", 0, "failed: swipe: nothing moved"},
                             Step{"swipe left", 1}, Step{"swipe right", 0}, Step{"playing close", kClosed},
                             Step{"play 1002 1001", 0}, Step{"swipe left", 1}, Step{"swipe right", 0},
                             Step{"tap 故事图片", 1}}) {
        SCOPED_TRACE(step.line);
        const auto answer = run(std::string(step.line) + "\n");
        ASSERT_TRUE(contains(answer, step.answer)) << ::testing::PrintToString(answer);
        advance(1.0); // the page slides on the test's clock
        if (step.page == kClosed) continue;
        screen = std::dynamic_pointer_cast<MWNormalPlayingViewController>(page->subPlayingController());
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->currentPage(), step.page);
    }
    const auto refused = run("swipe sideways\nswipe left 没有这个字\n");
    EXPECT_TRUE(contains(refused, "failed: swipe: \"sideways\" is none of left, right, up, down"));
    EXPECT_TRUE(contains(refused, "failed: nothing to swipe shows \"没有这个字\""));
}

} // namespace
