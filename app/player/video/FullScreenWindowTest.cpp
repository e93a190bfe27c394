// A story video in full screen, shown in the desktop window (SDL's dummy video driver): the player's own
// full-screen controller turns the window to landscape, and the player stands the right way up in it, its
// title bar along the window's top and its back button at the top left, where a click reaches it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/foundation/MWAStory.h"
#include "app/player/PlayerTestSupport.h"
#include "app/player/video/ClipDeck.h"
#include "app/player/video/FullScreenViewController.h"
#include "app/player/video/VideoPlayerView.h"
#include "platform/core/AppFolders.h"
#include "platform/media/Player.h"
#include "platform/ui/Application.h"
#include "platform/ui/SdlWindowHost.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

class FullScreenWindowTest : public ui::UiTest {
protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 1); }
    void SetUp() override {
        ui::UiTest::SetUp();
        player_testing::resetFloorPlayers();
        page = std::make_shared<ui::ViewController>();
        window->setRootViewController(page);
        window->makeKeyAndVisible();
        auto opened = ui::SdlWindowHost::open("test");
        ASSERT_TRUE(opened.ok()) << opened.error().describe();
        desktop = std::move(*opened);
        SDL_SetWindowSize(desktop->sdlWindow(), 640, 960); // the portrait phone at scale 2
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        advance(1);
        desktop.reset();
        player_testing::resetFloorPlayers();
        page.reset();
        ui::UiTest::TearDown();
    }

    testing_support::TempDir homeDir;
    core::AppHomeScope appHome{homeDir.str()};
    std::shared_ptr<ui::ViewController> page;
    std::unique_ptr<ui::SdlWindowHost> desktop;
};

TEST_F(FullScreenWindowTest, AStoryVideoInFullScreenStandsUprightInALandscapeWindow) {
    auto story = std::make_shared<MWAStory>();
    story->setStoryID(7);
    story->setName("clip 7");
    story->setIsVideo(true);
    const std::string file = story->localVideoFilePath();
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream(file) << "not decoded here";
    std::ofstream(file + media::PlayerItem::kDurationSidecarSuffix) << 10;

    auto deck = ClipDeck::videoPlayerWithContainingViewController(page, nullptr, true);
    deck->setStoryType(2);
    deck->setPlayList(std::vector<std::shared_ptr<MWAStory>>{story});
    deck->setPlayingStoryIndex(0);
    deck->setPlayInFullScreen(true);
    deck->setIsEducation(false);
    deck->setIsNeedPlay(true);
    deck->playVideoWithTitle(story->name(), story->getVideoURL(), "7", std::nullopt, false, true);
    advance(1); // presented, faded in, controls shown
    ASSERT_TRUE(deck->isFullScreen());
    ASSERT_TRUE(deck->fullscreenViewController());

    desktop->runOnce(std::chrono::milliseconds(0));
    ASSERT_TRUE(desktop->isTurned()) << "the full-screen player is landscape: the window turns with it";
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(desktop->sdlWindow(), &w, &h);
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 640);

    // The back button lies at the landscape picture's top left (its bar starts 20 points down): a click
    // there, in window pixels at scale 2, reaches it; the bottom right holds the time label's bar.
    const auto backPoint = desktop->screenPoint(60, 90);
    ASSERT_TRUE(backPoint.has_value());
    auto hit = ui::Application::shared().viewAtPoint(*backPoint);
    const auto back = deck->videoPlayerView()->backButton();
    bool onBack = false;
    for (auto v = hit; v; v = v->superview())
        onBack = onBack || v == back;
    EXPECT_TRUE(onBack) << "the window's top left is not the player's back button";

    const auto timePoint = desktop->screenPoint(960 - 80, 640 - 40);
    ASSERT_TRUE(timePoint.has_value());
    hit = ui::Application::shared().viewAtPoint(*timePoint);
    const auto bar = deck->videoPlayerView()->playerControlBar();
    bool onBar = false;
    for (auto v = hit; v; v = v->superview())
        onBar = onBar || v == bar;
    EXPECT_TRUE(onBar) << "the window's bottom right is not the player's control bar";
    deck->quitVideoClicked(nullptr);
}

} // namespace
