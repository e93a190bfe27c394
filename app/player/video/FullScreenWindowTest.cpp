// A story video in full screen, shown in the desktop window (SDL's dummy video driver): the player's own
// full-screen controller turns the window to landscape, and the player stands the right way up in it, its
// title bar along the window's top and its back button at the top left, where a click reaches it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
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
#include "platform/ui/Screen.h"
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

// With the controls shown, everything of the bottom bar lies inside the window (the play/pause circle was cut
// at the window's foot), and a click on the back arrow itself, or anywhere a finger's width around it,
// goes back.
TEST_F(FullScreenWindowTest, TheControlsLieInsideTheWindowAndTheBackArrowItselfGoesBack) {
    auto story = std::make_shared<MWAStory>();
    story->setStoryID(8);
    story->setName("clip 8");
    story->setIsVideo(true);
    const std::string file = story->localVideoFilePath();
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream(file) << "not decoded here";
    std::ofstream(file + media::PlayerItem::kDurationSidecarSuffix) << 10;
    auto start = [&] {
        auto deck = ClipDeck::videoPlayerWithContainingViewController(page, nullptr, true);
        deck->setStoryType(2);
        deck->setPlayList(std::vector<std::shared_ptr<MWAStory>>{story});
        deck->setPlayingStoryIndex(0);
        deck->setPlayInFullScreen(true);
        deck->setIsEducation(false);
        deck->setIsNeedPlay(true);
        deck->playVideoWithTitle(story->name(), story->getVideoURL(), "8", std::nullopt, false, true);
        advance(1); // presented, faded in, controls shown
        deck->showControls();
        desktop->runOnce(std::chrono::milliseconds(0));
        return deck;
    };
    auto deck = start();
    ASSERT_TRUE(desktop->isTurned());
    auto view = deck->videoPlayerView();
    // Every control of the bottom bar, whole inside the player's own (clipping) bounds and the screen.
    for (const ui::ViewPtr& control : std::initializer_list<ui::ViewPtr>{
             view->playPauseButton(), view->previousButton(), view->nextButton(), view->videoProgressView(),
             view->currentPositionLabel()}) {
        const ui::Rect inView = control->convertRect(control->bounds(), view.get());
        EXPECT_TRUE(view->bounds().contains(inView)) << control->accessibilityLabel() << " cut off";
        const ui::Rect onScreen = control->convertRect(control->bounds(), nullptr);
        EXPECT_TRUE(ui::Screen::main().bounds().contains(onScreen.integral()))
            << control->accessibilityLabel();
    }

    // The arrow is the middle of the back picture. The landscape picture stands upright in the window at
    // scale 2: a point of the turned full-screen view is at twice its coordinates in window pixels.
    const auto stage = deck->fullscreenViewController()->view();
    const auto back = view->backButton();
    back->layoutIfNeeded();
    const ui::Rect arrow = back->imageView()->convertRect(back->imageView()->bounds(), stage.get());
    const ui::Point centre{arrow.midX(), arrow.midY()};
    auto click = [&](ui::Point p) {
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = int(p.x * 2);
            e.button.y = int(p.y * 2);
            ASSERT_EQ(SDL_PushEvent(&e), 1);
            advance(0.05);
        }
        desktop->processEvents();
    };
    const ui::Point offsets[] = {{0, 0}, {-3, 0}, {3, 2}, {-16, -14}, {20, 14}, {20, -14}, {-16, 16}};
    for (const ui::Point& d : offsets) {
        SCOPED_TRACE(testing::Message() << "arrow + (" << d.x << ", " << d.y << ")");
        if (deck->videoHasQuit()) deck = start();
        ASSERT_FALSE(deck->videoHasQuit());
        click({std::max(0.5, centre.x + d.x), centre.y + d.y});
        advance(1);
        EXPECT_TRUE(deck->videoHasQuit());
    }
}

} // namespace
