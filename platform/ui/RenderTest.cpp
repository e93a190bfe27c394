#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/RenderTestSupport.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/testing/ViewDump.h"
#include "testing/support/TempDirTestSupport.h"

namespace ui {
namespace {

TEST_F(RenderTest, TextDumpOfASmallScreen) {
    build();
    EXPECT_EQ(dumpView(*window), "Window (0,0,320,480)\n"
                                 "  View (0,0,320,64)\n"
                                 "    Label (50,20,220,30) \"故事列表\"\n"
                                 "    Button (9,9,50,28) tag=12 title=\"返回\"\n"
                                 "  ImageView (85,150,149,97) image=no_such_picture_for_tests.png (missing)\n"
                                 "  Label (0,300,100,20) hidden \"secret\"\n");
}

TEST_F(RenderTest, PngShowsColouredViewsChineseTextAndPlaceholders) {
    build();
    testing_support::TempDir dir;
    std::string path = (dir / "screen.png").string();
    ASSERT_TRUE(Renderer::writeScreenPng(path).ok());
    auto loaded = Image::fromFile(path);
    ASSERT_TRUE(loaded.ok());
    auto image = loaded.value();
    EXPECT_EQ(image->pixelWidth(), 640);
    EXPECT_EQ(image->pixelHeight(), 960);
    EXPECT_EQ(image->pixel(5 * 2, 60 * 2), 0xFFFF0000u);  // inside the red header, clear of text
    EXPECT_EQ(image->pixel(5 * 2, 100 * 2), 0xFFFFFFFFu); // the white window below it

    // The Chinese title draws: pixels in its rectangle that are not the header's red.
    int inked = 0;
    for (int y = 20 * 2; y < 50 * 2; ++y) {
        for (int x = 50 * 2; x < 270 * 2; ++x) {
            if (image->pixel(x, y) != 0xFFFF0000u) {
                ++inked;
            }
        }
    }
    EXPECT_GT(inked, 200);

    // The missing picture is a grey placeholder, not white.
    EXPECT_NE(image->pixel(90 * 2, 200 * 2), 0xFFFFFFFFu);

    // Hidden text leaves no mark: the area stays white.
    EXPECT_EQ(image->pixel(10 * 2, 310 * 2), 0xFFFFFFFFu);
}

TEST_F(RenderTest, CornerRadiusClipsAndHalfAlphaBlends) {
    auto box = make<View>(Rect(0, 0, 40, 40));
    box->setBackgroundColor(Color::rgb(0, 0, 255));
    box->layer().setCornerRadius(20);
    box->setClipsToBounds(true);
    auto faded = make<View>(Rect(0, 0, 40, 40));
    faded->setBackgroundColor(Color::black());
    faded->setAlpha(0.5);
    auto root = make<View>(Rect(0, 0, 80, 40));
    root->addSubview(box);
    faded->setFrame(Rect(40, 0, 40, 40));
    root->addSubview(faded);
    auto image = Renderer::render(*root, 2.0);
    EXPECT_EQ(image->pixel(1, 1), 0xFFFFFFFFu);   // the rounded corner is cut away
    EXPECT_EQ(image->pixel(40, 40), 0xFF0000FFu); // the middle is blue
    uint32_t grey = image->pixel(120, 40);
    EXPECT_NEAR(static_cast<int>((grey >> 16) & 0xFF), 128, 2);
}

// A flash shows the indicator along the overflowing axis only, sized by the visible share and placed by the
// offset, drawn over the content; it is gone once the flash's time has passed on the clock.
TEST_F(RenderTest, FlashedScrollIndicatorIsDrawnForItsTimeOnly) {
    auto scroll = make<ScrollView>(Rect(0, 0, 100, 200));
    scroll->setBackgroundColor(Color::whiteColor());
    scroll->setContentSize(Size{100, 800}); // a quarter is visible: a bar 50 points long
    auto content = make<View>(Rect(0, 0, 100, 800));
    content->setBackgroundColor(Color::whiteColor());
    scroll->addSubview(content);
    scroll->setContentOffset(Point{0, 600}); // the end of the content: the bar at the bottom
    auto holder = make<View>(Rect(0, 0, 100, 200));
    holder->addSubview(scroll);
    EXPECT_EQ(scroll->verticalScrollIndicatorFrame(), Rect());

    scroll->flashScrollIndicators();
    EXPECT_EQ(scroll->verticalScrollIndicatorFrame(), Rect(100 - 2.5 - 1, 600 + 150, 2.5, 50));
    EXPECT_EQ(scroll->horizontalScrollIndicatorFrame(), Rect()); // the width fits
    auto shown = Renderer::render(*holder, 2.0);
    EXPECT_LT(shown->pixel(2 * 98, 2 * 175), 0xFFC0C0C0u); // darkened near the bottom
    EXPECT_EQ(shown->pixel(2 * 98, 2 * 100), 0xFFFFFFFFu); // nothing above the bar
    EXPECT_EQ(shown->pixel(2 * 50, 2 * 175), 0xFFFFFFFFu); // nor across the content

    // The ends of the range, and a tiny share that still gets the shortest bar.
    scroll->setContentOffset(Point{0, 0});
    EXPECT_EQ(scroll->verticalScrollIndicatorFrame().origin.y, 0);
    scroll->setContentSize(Size{100, 200000});
    EXPECT_EQ(scroll->verticalScrollIndicatorFrame().height(), ScrollView::kIndicatorMinimumLength);

    advance(ScrollView::kIndicatorFlashDuration + 0.01);
    EXPECT_FALSE(scroll->scrollIndicatorsVisible());
    EXPECT_EQ(Renderer::render(*holder, 2.0)->pixel(2 * 98, 2 * 5), 0xFFFFFFFFu);
}

// A frame's picture is left uncleared only where its first fill writes every pixel: each case is drawn
// right after a dirty picture of the same size was let go (whose memory a new picture is likely to get)
// and must equal the same drawing into a cleared picture.
TEST_F(RenderTest, FramesLeftUnclearedAreTheFramesDrawnIntoClearedPictures) {
    struct Case {
        const char* name;
        Size size;
        Color background;
        double scale;
    };
    const Color cream = Color::rgb(250, 250, 245);
    const std::vector<Case> cases = {
        {"opaque on whole pixels", {120, 80}, cream, 2},
        {"opaque, whole pixels at scale 3 only", {40.333333333333336, 30}, cream, 3},
        {"opaque between pixels", {100.25, 70.5}, cream, 2},
        {"opaque between pixels at scale 1", {100.5, 70}, cream, 1},
        {"see-through", {120, 80}, Color::rgb(250, 250, 245, 0.5), 2},
        {"clear", {120, 80}, Color::clear(), 2},
        {"patterned", {120, 80}, Color::pattern(checkerPicture(Size{7, 5}, false)), 2},
    };
    auto scene = [](Size size) {
        auto holder = make<View>(Rect(0, 0, size.width, size.height));
        auto picture = make<ImageView>(Rect(4, 4, 60, 40)); // copied over a fill that leaves it out
        picture->setImage(checkerPicture(Size{60, 40}, true));
        holder->addSubview(picture);
        auto faded = make<View>(Rect(30.5, 20.25, 60, 40));
        faded->setBackgroundColor(Color::rgb(0, 90, 200, 0.4));
        holder->addSubview(faded);
        auto label = make<Label>(Rect(2.5, 46.5, 90, 20));
        label->setText("小熊 story");
        holder->addSubview(label);
        return holder;
    };
    auto dirty = [](Size size, double scale) {
        auto red = make<View>(Rect(0, 0, size.width, size.height));
        red->setBackgroundColor(Color::rgb(255, 0, 255));
        (void)Renderer::render(*red, scale, Color::rgb(255, 0, 255));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto holder = scene(c.size);
        const int w = static_cast<int>(std::ceil(c.size.width * c.scale));
        const int h = static_cast<int>(std::ceil(c.size.height * c.scale));
        cairo_surface_t* cleared = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(cleared);
        cairo_scale(cr, c.scale, c.scale);
        Renderer::drawAlone(cr, *holder, c.background);
        cairo_destroy(cr);
        const Image reference(cleared, c.scale);
        cairo_surface_destroy(cleared);
        dirty(c.size, c.scale);
        EXPECT_TRUE(pixelsOf(*Renderer::render(*holder, c.scale, c.background)) == pixelsOf(reference));
    }
    // The screen: painted black first, then its windows.
    window->addSubview(scene(Size{120, 80}));
    window->makeKeyAndVisible();
    const Rect screen = Screen::main().bounds();
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE("the screen at " + std::to_string(scale));
        cairo_surface_t* cleared = cairo_image_surface_create(
            CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(screen.width() * scale)),
            static_cast<int>(std::ceil(screen.height() * scale)));
        cairo_t* cr = cairo_create(cleared);
        cairo_scale(cr, scale, scale);
        Renderer::drawScreen(cr);
        cairo_destroy(cr);
        const Image reference(cleared, scale);
        cairo_surface_destroy(cleared);
        dirty(screen.size, scale);
        EXPECT_TRUE(pixelsOf(*Renderer::renderScreen(scale)) == pixelsOf(reference));
    }
}

} // namespace
} // namespace ui
