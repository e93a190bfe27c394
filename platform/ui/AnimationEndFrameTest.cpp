// The desktop window after an animation ends: the frame that shows everything at rest is drawn, even when
// the clock passed the animation's end while the frame before was being drawn (that frame showed the
// animation still under way).
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/core/Clock.h"
#include "platform/ui/SdlWindowHost.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/testing/SdlEventTestSupport.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

// Drawing takes time: each time it is drawn, the view moves the test's clock on by `cost` (none until set).
class SlowDrawingView : public View {
public:
    using View::View;
    void draw(cairo_t* cr, const Rect& rect) const override {
        View::draw(cr, rect);
        if (cost > 0) clock->advance(cost);
    }
    core::ManualClock* clock = nullptr;
    double cost = 0;
};

class AnimationEndFrameTest : public UiTest {
protected:
    static void SetUpTestSuite() { sdl_test::useDummyVideo(); }

    void SetUp() override {
        UiTest::SetUp();
        host = sdl_test::openWindow("animation end", 320, 480);
        ASSERT_TRUE(host);
        host->setDrawsPartialFrames(true);
    }
    void TearDown() override {
        host.reset();
        UiTest::TearDown();
    }

    // Runs the window's turns until it wants no more frames, drawing each frame it wants (at once: the
    // frame rate is not what is tested).
    void runUntilNoFrameIsDue() {
        for (int turn = 0; turn < 20; ++turn) {
            host->runOnce(std::chrono::milliseconds(0));
            if (!host->frameDue()) return;
            host->drawFrame();
        }
        ADD_FAILURE() << "frames kept coming";
    }
    // The window's pixel (RGB) where a screen point shows.
    uint32_t pixelAt(double x, double y) const {
        const auto at = host->windowPoint({x, y});
        if (!at) {
            ADD_FAILURE() << "off the window: " << x << ", " << y;
            return 0;
        }
        SDL_Surface* surface = SDL_GetWindowSurface(host->sdlWindow());
        const int column = int(at->x);
        const int line = int(at->y);
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                            line * surface->pitch);
        return row[column] & 0xFFFFFFu;
    }

    std::unique_ptr<SdlWindowHost> host;
};

// A screen slides down off the one under it; the frame before its end begins just before the end and,
// drawing slowly, ends after it. The screen under it is then drawn again whole: no strip of the dismissed
// screen stays at the foot of the window.
TEST_F(AnimationEndFrameTest, TheScreenUnderADismissedOneIsDrawnAtRestWhenTheClockPassedTheEndMidFrame) {
    auto under = std::make_shared<ViewController>();
    const Rect screen = window->bounds();
    under->view()->setBackgroundColor(Color(0, 0, 1, 1));
    window->setRootViewController(under);
    window->makeKeyAndVisible();
    auto over = std::make_shared<ViewController>();
    auto overView = make<SlowDrawingView>(screen);
    overView->clock = &clock.clock();
    overView->setBackgroundColor(Color(1, 0, 0, 1));
    over->setView(overView);
    under->presentViewController(over, false);
    runUntilNoFrameIsDue();
    ASSERT_EQ(pixelAt(screen.midX(), screen.maxY() - 10), 0xFF0000u)
        << "the presented screen covers the window";

    under->dismissViewController(true);
    host->runOnce(std::chrono::milliseconds(0));
    host->drawFrame();
    ASSERT_TRUE(host->frameDue()) << "the slide is under way";
    // A frame that begins 50 ms before the end and takes 100 ms on the clock.
    advance(ViewController::kPresentationDuration - 0.05);
    overView->cost = 0.1;
    host->drawFrame();
    overView->cost = 0;
    ASSERT_EQ(pixelAt(screen.midX(), screen.maxY() - 2), 0xFF0000u) << "the frame showed the slide under way";
    advance(0.1); // the dismissal's completion
    runUntilNoFrameIsDue();

    EXPECT_EQ(over->view()->superview(), nullptr) << "the dismissal completed";
    for (double y : {10.0, screen.midY(), screen.maxY() - 10}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(pixelAt(screen.midX(), y), 0x0000FFu) << "the screen under the dismissed one";
    }
}

} // namespace
} // namespace ui
