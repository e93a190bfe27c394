#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "platform/ui/testing/ViewDump.h"
#include "testing/support/TempDirTestSupport.h"

namespace ui {
namespace {

class RenderTest : public UiTest {
protected:
    // A small screen: a red header with a Chinese title, a button and a picture the bundle lacks.
    void build() {
        header = make<View>(Rect(0, 0, 320, 64));
        header->setBackgroundColor(Color::rgb(255, 0, 0));
        title = make<Label>(Rect(50, 20, 220, 30));
        title->setText("故事列表");
        title->setFont(Font::boldSystem(19));
        title->setTextAlignment(TextAlignment::Center);
        header->addSubview(title);
        auto back = Button::create(ButtonType::Custom, Rect(9, 9, 50, 28));
        back->setTitle("返回");
        back->setTag(12);
        header->addSubview(back);
        auto missing = make<ImageView>(Rect(85, 150, 149, 97));
        missing->setImageNamed("no_such_picture_for_tests.png");
        auto hidden = make<Label>(Rect(0, 300, 100, 20));
        hidden->setText("secret");
        hidden->setHidden(true);
        window->addSubview(header);
        window->addSubview(missing);
        window->addSubview(hidden);
        window->makeKeyAndVisible();
    }
    std::shared_ptr<View> header;
    std::shared_ptr<Label> title;
};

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

} // namespace
} // namespace ui
