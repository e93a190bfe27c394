// Partial frames of the desktop window: after each change below, the window drawn only where views changed
// must be pixel for pixel the window drawn whole, and a change of a few views draws only a little of it.
// Changes that move the screen as a whole draw all of it.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numbers>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/DirtyAreas.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/SdlWindowHost.h"
#include "platform/ui/testing/SdlEventTestSupport.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

ImagePtr partialSwatch(double width, double height, double red, double green, double blue) {
    return Image::draw(Size{width, height}, 2.0, [=](cairo_t* cr) {
        cairo_set_source_rgb(cr, red, green, blue);
        cairo_paint(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
        cairo_arc(cr, width / 2, height / 2, std::min(width, height) / 3, 0, 2 * std::numbers::pi);
        cairo_fill(cr);
    });
}

class PartialFrameTest : public UiTest {
protected:
    static void SetUpTestSuite() { sdl_test::useDummyVideo(); }

    void SetUp() override {
        UiTest::SetUp();
        host = sdl_test::openWindow("partial", 640, 960);
        ASSERT_TRUE(host);
        host->setDrawsPartialFrames(true);

        // A screen like the radio's: a picture behind, a title, a figure with eyes over it.
        auto backdrop = make<ImageView>(Rect(0, 64, 320, 300));
        backdrop->setImage(partialSwatch(320, 300, 0.2, 0.5, 0.8));
        window->addSubview(backdrop);
        title = make<Label>(Rect(20, 20, 280, 30));
        title->setText("儿童电台 live");
        window->addSubview(title);
        figure = make<View>(Rect(100, 200, 120, 120));
        figure->setBackgroundColor(Color(0.9, 0.7, 0.3, 1));
        figure->layer().setCornerRadius(20);
        window->addSubview(figure);
        eyes = make<ImageView>(Rect(30, 30, 60, 20));
        figure->addSubview(eyes);
        // A view whose child reaches past it (nothing clips it).
        badge = make<View>(Rect(240, 380, 40, 40));
        badge->setBackgroundColor(Color(0.1, 0.6, 0.2, 1));
        auto sticker = make<View>(Rect(25, -15, 30, 30));
        sticker->setBackgroundColor(Color(0.8, 0.1, 0.1, 1));
        badge->addSubview(sticker);
        window->addSubview(badge);
        window->makeKeyAndVisible();
        host->processEvents();
        drawWhole();
    }
    void TearDown() override {
        host.reset();
        UiTest::TearDown();
    }

    void drawWhole() {
        host->setNeedsFullRedraw();
        host->drawFrame();
    }
    // The window's pixels (RGB only).
    std::vector<uint32_t> pixels() const {
        SDL_Surface* surface = SDL_GetWindowSurface(host->sdlWindow());
        std::vector<uint32_t> out;
        out.reserve(size_t(surface->w) * size_t(surface->h));
        for (int y = 0; y < surface->h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                                y * surface->pitch);
            for (int x = 0; x < surface->w; ++x)
                out.push_back(row[x] & 0xFFFFFFu);
        }
        return out;
    }
    uint64_t windowPixels() const {
        SDL_Surface* surface = SDL_GetWindowSurface(host->sdlWindow());
        return uint64_t(surface->w) * uint64_t(surface->h);
    }
    // The pixels that differ between two pictures of the window.
    static size_t differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        size_t n = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            n += a[i] != b[i];
        return n + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
    }

    std::unique_ptr<SdlWindowHost> host;
    std::shared_ptr<Label> title;
    std::shared_ptr<View> figure;
    std::shared_ptr<ImageView> eyes;
    std::shared_ptr<View> badge;
};

// Each change in turn, from the state the one before left: the partial frame, then the whole frame of the
// same state.
TEST_F(PartialFrameTest, APartialFrameHasThePixelsOfAWholeFrame) {
    struct Case {
        const char* what;
        std::function<void()> change;
        double mostOfTheWindow; // the share of the window's pixels the partial frame may draw
    };
    const Case cases[] = {
        {"eyes closing (a blink's picture)", [&] { eyes->setImage(partialSwatch(60, 20, 0.1, 0.1, 0.1)); },
         0.02},
        {"eyes open again (no picture)", [&] { eyes->setImage(nullptr); }, 0.02},
        {"a title's text", [&] { title->setText("儿童电台 正在播放"); }, 0.07},
        {"a view moved", [&] { figure->setFrame(Rect(60, 240, 120, 120)); }, 0.2},
        {"a view moved to another superview",
         [&] {
             badge->subviews().front()->setFrame(Rect(-10, -10, 20, 20));
             figure->addSubview(badge->subviews().front());
         },
         0.1},
        {"a child reaching past its view hides", [&] { badge->setHidden(true); }, 0.05},
        {"a picture reaching past its view shrinks",
         [&] {
             eyes->setContentMode(ContentMode::Center);
             eyes->setImage(partialSwatch(100, 60, 0.9, 0.2, 0.6));
         },
         0.05},
        {"... and is replaced by a small one", [&] { eyes->setImage(partialSwatch(20, 10, 0.2, 0.9, 0.6)); },
         0.05},
        {"a shadow appears",
         [&] {
             figure->layer().setShadowOpacity(0.5);
             figure->layer().setShadowRadius(4);
         },
         0.2},
        {"a view fades", [&] { figure->setAlpha(0.5); }, 0.2},
        {"a view is removed", [&] { figure->removeFromSuperview(); }, 0.2},
        {"nothing", [] {}, 0.0},
    };
    const long leftOut = Renderer::viewsLeftOut();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t partial = host->partialFramesDrawn();
        c.change();
        window->layoutIfNeeded();
        host->drawFrame();
        EXPECT_EQ(host->partialFramesDrawn(), partial + 1) << "drawn in part";
        EXPECT_LE(double(host->pixelsLastDrawn()), c.mostOfTheWindow * double(windowPixels()));
        const auto drawnInPart = pixels();
        drawWhole();
        EXPECT_EQ(differing(drawnInPart, pixels()), 0u);
    }
    EXPECT_GT(Renderer::viewsLeftOut(), leftOut) << "views far from the changes are not drawn at all";
}

// A picture view cycling through pictures (a blink) is drawn again, in part, when its picture turns over,
// and shows each picture as a whole frame would.
TEST_F(PartialFrameTest, APictureSequenceIsDrawnInPartAsItsPictureTurns) {
    eyes->setAnimationImages({partialSwatch(60, 20, 0.3, 0.3, 0.3), partialSwatch(60, 20, 0.05, 0.05, 0.05),
                              partialSwatch(60, 20, 0.3, 0.3, 0.3)});
    eyes->setAnimationDuration(0.3);
    eyes->setAnimationRepeatCount(1);
    eyes->startAnimating();
    host->drawFrame();
    std::vector<uint32_t> before = pixels();
    // The second picture, the third, then none (the sequence is over).
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        clock.advance(step == 0 ? 0.15 : 0.1);
        const uint64_t partial = host->partialFramesDrawn();
        host->runOnce(std::chrono::milliseconds(0));
        if (host->partialFramesDrawn() == partial) host->drawFrame(); // held back by the frame rate
        EXPECT_EQ(host->partialFramesDrawn(), partial + 1);
        EXPECT_LE(double(host->pixelsLastDrawn()), 0.02 * double(windowPixels()));
        const auto drawnInPart = pixels();
        EXPECT_GT(differing(before, drawnInPart), 0u) << "the picture turned over";
        drawWhole();
        EXPECT_EQ(differing(drawnInPart, pixels()), 0u);
        before = drawnInPart;
    }
    EXPECT_FALSE(eyes->isAnimating());
    // Over: no more frames.
    clock.advance(0.1);
    const uint64_t frames = host->framesDrawn();
    host->runOnce(std::chrono::milliseconds(0));
    EXPECT_EQ(host->framesDrawn(), frames);
}

// What moves the screen as a whole, or what no view marks, draws the whole window.
TEST_F(PartialFrameTest, ChangesThatMoveTheScreenAsAWholeDrawTheWholeWindow) {
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a turned view", [&] { figure->setTransform(AffineTransform::rotation(0.3)); }},
        {"a view sliding in an animation",
         [&] { View::animate(0.5, [&] {
                   badge->setCenter({100, 400});
               }); }},
        {"the animation's last frame", [&] { advance(1.0); }},
        {"the status bar's style",
         [&] { Application::shared().setStatusBarStyle(StatusBarStyle::LightContent); }},
        {"most of the screen", [&] { window->subviews().front()->setFrame(Rect(0, 0, 320, 480)); }},
        {"the window resized",
         [&] {
             SDL_SetWindowSize(host->sdlWindow(), 480, 720);
             host->processEvents();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t partial = host->partialFramesDrawn();
        c.change();
        host->drawFrame();
        EXPECT_EQ(host->partialFramesDrawn(), partial) << "drawn whole";
        EXPECT_EQ(host->pixelsLastDrawn(), windowPixels());
    }
    // With partial frames off, every frame is whole.
    host->setDrawsPartialFrames(false);
    title->setText("whole");
    host->drawFrame();
    EXPECT_EQ(host->pixelsLastDrawn(), windowPixels());
}

// The areas views note: in screen points, cut by clipping ancestors; nothing for a view in no window.
TEST_F(PartialFrameTest, AViewsAreaIsWhereItShowsOnTheScreen) {
    auto clip = make<View>(Rect(10, 400, 100, 50));
    clip->setClipsToBounds(true);
    auto inner = make<View>(Rect(80, 10, 60, 20));
    clip->addSubview(inner);
    window->addSubview(clip);
    const auto area = DirtyAreas::areaOf(*inner);
    EXPECT_TRUE(area.onScreen);
    EXPECT_FALSE(area.everything);
    // (90, 410) to (110, 430), cut at the clip's right edge (110), widened by a point.
    EXPECT_EQ(area.rect, Rect(89, 409, 22, 22));

    auto loose = make<View>(Rect(0, 0, 10, 10));
    EXPECT_FALSE(DirtyAreas::areaOf(*loose).onScreen);

    auto depth = make<View>(Rect(0, 0, 100, 100));
    depth->layer().setPreservesDepth(true);
    auto face = make<View>(Rect(0, 0, 50, 50));
    depth->addSubview(face);
    window->addSubview(depth);
    EXPECT_TRUE(DirtyAreas::areaOf(*face).everything) << "drawn through depth";
}

} // namespace
} // namespace ui
