// A saved picture of the screen shows what the desktop window shows: a landscape-only screen laid out on its
// side (a full-screen video) comes out upright and wide, pixel for pixel the window's frame; any other
// screen comes out as it is.
#include "platform/ui/ScreenPicture.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SdlWindowHost.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/testing/TurnedScreenTestSupport.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

class ScreenPictureTest : public UiTest {
protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 1); }
    void SetUp() override {
        UiTest::SetUp();
        // The status bar's clock is text, drawn by Pango turned or not: left out, every pixel is exact.
        Application::shared().setStatusBarHidden(true);
        root = std::make_shared<ViewController>();
        root->view()->setBackgroundColor(Color(1, 1, 0, 1));
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    std::shared_ptr<ViewController> root;
};

// The window's frame in RGB, pixel by pixel, against the saved picture's.
int differingPixels(SdlWindowHost& host, const Image& picture) {
    host.drawFrame();
    SDL_Surface* surface = SDL_GetWindowSurface(host.sdlWindow());
    if (!surface || surface->w != picture.pixelWidth() || surface->h != picture.pixelHeight()) return -1;
    int differing = 0;
    for (int y = 0; y < surface->h; ++y) {
        for (int x = 0; x < surface->w; ++x) {
            Uint32 raw = 0;
            std::memcpy(&raw, static_cast<uint8_t*>(surface->pixels) + y * surface->pitch + x * 4, 4);
            Uint8 r = 0, g = 0, b = 0;
            SDL_GetRGB(raw, surface->format, &r, &g, &b);
            if ((picture.pixel(x, y) & 0xffffff) != ((uint32_t(r) << 16) | (uint32_t(g) << 8) | b))
                ++differing;
        }
    }
    return differing;
}

TEST_F(ScreenPictureTest, TheSavedPictureIsTheWindowsFrameTurnedOrNot) {
    auto opened = SdlWindowHost::open("test");
    ASSERT_TRUE(opened.ok()) << opened.error().describe();
    auto host = std::move(*opened);
    SDL_SetWindowSize(host->sdlWindow(), 640, 960); // scale 2, as the pictures are drawn
    host->processEvents();
    host->runOnce(std::chrono::milliseconds(0));

    // Portrait: the picture is the screen as rendered.
    ASSERT_FALSE(interfaceTurned());
    auto portrait = Renderer::renderScreen();
    EXPECT_EQ(pictureAsShown(portrait), portrait);
    EXPECT_EQ(differingPixels(*host, *portrait), 0);

    // On its side: upright and wide, as the window turned with it shows it.
    root->presentViewController(std::make_shared<TurnedTestController>(), false);
    advance(1.0);
    host->runOnce(std::chrono::milliseconds(0));
    ASSERT_TRUE(interfaceTurned());
    ASSERT_TRUE(host->isTurned());
    auto screen = Renderer::renderScreen();
    ASSERT_EQ(screen->pixelWidth(), 640) << "what is measured stays portrait";
    auto shown = pictureAsShown(screen);
    ASSERT_EQ(shown->pixelWidth(), 960);
    ASSERT_EQ(shown->pixelHeight(), 640);
    EXPECT_EQ(shown->pixel(20, 20), 0xffff0000u) << "the corner at the top left";
    EXPECT_EQ(shown->pixel(220, 20), 0xff0000ffu);
    EXPECT_EQ(shown->pixel(480, 620), 0xff00ff00u) << "the band along the foot";
    EXPECT_EQ(differingPixels(*host, *shown), 0);
}

// The status bar runs along the top of the interface: on a screen laid out on its side its clock is drawn
// along the portrait screen's right edge, so that the picture as shown has it across the top, upright.
TEST_F(ScreenPictureTest, TheStatusBarTurnsWithTheInterface) {
    Application::shared().setStatusBarHidden(false);
    Application::shared().setStatusBarStyle(StatusBarStyle::LightContent);
    root->presentViewController(std::make_shared<TurnedTestController>(), false);
    advance(1.0);
    ASSERT_TRUE(interfaceTurned());
    auto shown = pictureAsShown(Renderer::renderScreen());
    ASSERT_EQ(shown->pixelWidth(), 960);
    // White clock pixels in the top band (the corner's red lies left of x 200), none down the left edge.
    auto whiteIn = [&](int x0, int y0, int x1, int y1) {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if ((shown->pixel(x, y) & 0xffffff) == 0xffffff) ++count;
        return count;
    };
    EXPECT_GT(whiteIn(400, 0, 560, 40), 20) << "the clock across the top, in the middle";
    EXPECT_EQ(whiteIn(0, 200, 40, 440), 0) << "no clock down the left edge";
}

} // namespace
} // namespace ui
