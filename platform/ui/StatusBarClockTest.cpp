// The status bar's clock: the local time of the clock as HH:mm, drawn on every picture of the screen, and a
// desktop window that keeps its picture draws the bar again when the minute turns.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <vector>

#include "platform/core/Dates.h"
#include "platform/ui/Application.h"
#include "platform/ui/RenderTestSupport.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/SdlWindowHost.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

// 2017-07-14 02:40:00 UTC.
constexpr core::TimePoint kMorning = 1500000000;

class StatusBarClockTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        core::TimeZone::setDefault(core::TimeZone::named("Asia/Shanghai"));
    }
    void TearDown() override {
        core::TimeZone::setDefault(std::nullopt);
        UiTest::TearDown();
    }
    // The top 20 points of the screen's picture.
    static std::vector<uint32_t> statusBarPixels() {
        auto picture = Renderer::renderScreen(2.0);
        std::vector<uint32_t> out;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < picture->pixelWidth(); ++x)
                out.push_back(picture->pixel(x, y));
        return out;
    }
};

TEST_F(StatusBarClockTest, ShowsTheLocalHourAndMinute) {
    struct Case {
        core::TimePoint at;
        const char* shown;
    };
    const Case cases[] = {
        {kMorning, "10:40"},           // UTC+8
        {kMorning + 59, "10:40"},      // the minute is not over
        {kMorning + 60, "10:41"},      // and then it is
        {kMorning - 41 * 60, "09:59"}, // a leading zero
        {kMorning + 13 * 3600 + 19 * 60 + 59, "23:59"},
        {kMorning + 13 * 3600 + 20 * 60, "00:00"}, // past midnight, 24-hour
        {kMorning + 4 * 3600, "14:40"},
    };
    for (const auto& c : cases) {
        clock.set(c.at);
        EXPECT_EQ(Application::statusBarTime(), c.shown) << c.at;
    }
    core::TimeZone::setDefault(core::TimeZone::utc());
    EXPECT_EQ(Application::statusBarTime(), "06:40") << "the zone changed within the minute";
    clock.set(kMorning);
    EXPECT_EQ(Application::statusBarTime(), "02:40") << "the default zone";
}

TEST_F(StatusBarClockTest, ThePictureShowsTheTimeOfTheClock) {
    window->makeKeyAndVisible();
    clock.set(kMorning - 59 * 60); // 09:41 in Shanghai
    const auto nineFortyOne = statusBarPixels();
    clock.set(kMorning);
    const auto tenForty = statusBarPixels();
    EXPECT_NE(tenForty, nineFortyOne) << "the bar's clock stood still";
    clock.set(kMorning + 86400 * 3 - 59 * 60); // 09:41 three days later
    EXPECT_EQ(statusBarPixels(), nineFortyOne);
}

class StatusBarWindowTest : public StatusBarClockTest {
protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 1); }
};

TEST_F(StatusBarWindowTest, AnIdleWindowDrawsTheBarAgainWhenTheMinuteTurns) {
    auto opened = SdlWindowHost::open("clock");
    ASSERT_TRUE(opened.ok()) << opened.error().describe();
    auto host = std::move(*opened);
    SDL_SetWindowSize(host->sdlWindow(), 640, 960);
    window->makeKeyAndVisible();
    clock.set(kMorning + 1);
    host->processEvents();
    host->drawFrame();
    const auto frames = host->framesDrawn();
    clock.set(kMorning + 59);
    host->runOnce(std::chrono::milliseconds(0));
    EXPECT_EQ(host->framesDrawn(), frames);
    EXPECT_FALSE(host->frameDue()) << "nothing changed within the minute";

    clock.set(kMorning + 60);
    host->runOnce(std::chrono::milliseconds(0));
    EXPECT_TRUE(host->framesDrawn() > frames || host->frameDue()) << "10:41 is not drawn";
    host->drawFrame();
    EXPECT_FALSE(host->frameDue());

    // A hidden bar shows no clock: its minutes draw nothing.
    Application::shared().setStatusBarHidden(true);
    host->drawFrame();
    const auto hiddenFrames = host->framesDrawn();
    clock.set(kMorning + 180);
    host->runOnce(std::chrono::milliseconds(0));
    EXPECT_EQ(host->framesDrawn(), hiddenFrames);
    EXPECT_FALSE(host->frameDue());
}

} // namespace
} // namespace ui
