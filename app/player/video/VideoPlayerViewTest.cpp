// The video player's surface: the tree it builds and the three layouts (story, course embedded, course
// full screen): control bar geometry, video surface inset, full-screen button pictures, the course picture
// that covers the video until it is ready and the band of it that shows, the time label's place, and the
// bundle pictures of every control.
#include "app/player/video/VideoPlayerView.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/ImageCache.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/testing/TestDriver.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace {

class VideoPlayerViewTest : public ui::UiTest {
protected:
    void SetUp() override {
        ui::UiTest::SetUp();
        window->makeKeyAndVisible();
        view = VideoPlayerView::create(ui::Rect{}, false);
        window->addSubview(view);
    }
    void TearDown() override {
        view.reset();
        ui::UiTest::TearDown();
        ui::Screen::main().setHeight(480);
    }
    void layout(const ui::Rect& frame) {
        view->setFrame(frame);
        view->layoutIfNeeded();
    }
    std::shared_ptr<VideoPlayerView> view;
};

TEST_F(VideoPlayerViewTest, StoryLayoutKeepsTheTallBarInsideTheBounds) {
    view->showNormalView();
    layout(ui::Rect(0, 0, 480, 320));
    EXPECT_FALSE(view->isEducation());
    // Its foot on the bounds' foot: the player clips to its bounds while the controls show.
    EXPECT_EQ(view->playerControlBar()->frame(), ui::Rect(0, 320 - 73, 480, 73));
    EXPECT_EQ(view->contentView()->frame(), ui::Rect(0, 0, 480, 320));
    EXPECT_EQ(view->videoContentView()->frame(), ui::Rect(0, 10, 480, 320));
    EXPECT_EQ(view->currentPositionLabel()->frame(), ui::Rect(480 - 81, 2, 75, 20));
    EXPECT_EQ(view->videoProgressView()->frame(), ui::Rect(15, 2, 480 - 98, 20));
    EXPECT_EQ(view->videoProgressView()->maxProgressWidth(), 480 - 98 - MWVideoProgressView::kThumbSide);
    for (const ui::ViewPtr& shown : std::initializer_list<ui::ViewPtr>{
             view->titleLabel(), view->playPauseButton(), view->previousButton(), view->nextButton(),
             view->backButton(), view->imgView()}) {
        EXPECT_FALSE(shown->isHidden());
    }
    for (const ui::ViewPtr& hidden : std::initializer_list<ui::ViewPtr>{
             view->eduPlayPauseButton(), view->bigPlayButton(), view->backView(), view->educationBackButton(),
             view->backgroundView(), view->videoDivLine()}) {
        EXPECT_TRUE(hidden->isHidden());
    }
    // The picture and the top bar stay above the video surface after a player is handed over.
    view->setPlayer(nullptr);
    EXPECT_EQ(view->contentView()->subviews().front(), view->videoContentView());
    EXPECT_EQ(view->videoContentView()->playerLayer().videoGravity(), media::kLayerVideoGravityResizeAspect);
}

TEST_F(VideoPlayerViewTest, CourseLayoutsEmbeddedAndFullScreen) {
    view->showEducationView(std::nullopt, false);
    layout(ui::Rect(0, 0, 320, 180));
    EXPECT_TRUE(view->isEducation());
    EXPECT_EQ(view->playerControlBar()->frame(), ui::Rect(0, 140, 320, 40));
    EXPECT_EQ(view->videoContentView()->frame(), ui::Rect(0, 10, 320, 170));
    EXPECT_EQ(view->bigPlayButton()->currentImageName(), "education_new_video_big.png");
    EXPECT_EQ(view->videoProgressView()->frame(), ui::Rect(70, 9, 186, 20));
    EXPECT_EQ(view->currentPositionLabel()->frame(), ui::Rect(180, 22, 75, 20));
    EXPECT_FALSE(view->educationBackButton()->isHidden());
    EXPECT_TRUE(view->titleLabel()->isHidden());
    EXPECT_FALSE(view->backgroundView()->isHidden()) << "the picture covers a video that is not ready";
    view->showEducationView(std::nullopt, true);
    EXPECT_TRUE(view->backgroundView()->isHidden());

    // Full screen on both screen sizes.
    struct Case {
        double longSide;
        double timeX;
        ui::Rect bigButton;
    };
    const Case cases[] = {{480, 310, ui::Rect(410, 0, 67, 40)}, {568, 384, ui::Rect(503, 2, 67, 40)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.longSide);
        ui::Screen::main().setHeight(c.longSide);
        view->setFullscreen(true);
        view->showEducationNormalView();
        layout(ui::Rect(0, 0, c.longSide, 320));
        EXPECT_TRUE(view->isFullscreen());
        EXPECT_EQ(view->bigPlayButton()->currentImageName(), "education_new_video_small.png");
        EXPECT_EQ(view->bigPlayButton()->frame(), c.bigButton);
        EXPECT_EQ(view->currentPositionLabel()->frame(), ui::Rect(c.timeX, 22, 75, 20));
        EXPECT_EQ(view->videoProgressView()->frame().size.width, c.longSide - 178);
        EXPECT_EQ(view->playerControlBar()->frame(), ui::Rect(0, 280, c.longSide, 40));
        EXPECT_TRUE(view->backgroundView()->isHidden());
        EXPECT_TRUE(view->educationBackButton()->isHidden());
    }
}

// A picture whose pixels name their own place (x and y under 1024): red y / 4, green x / 4, blue the low
// bits of both.
ui::ImagePtr placedPicture(int width, int height) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            row[x] = 0xFF000000u | (static_cast<uint32_t>(y >> 2) << 16) |
                     (static_cast<uint32_t>(x >> 2) << 8) | (static_cast<uint32_t>(x & 3) << 2) |
                     static_cast<uint32_t>(y & 3);
        }
    }
    cairo_surface_mark_dirty(s);
    auto image = std::make_shared<const ui::Image>(s, 1.0);
    cairo_surface_destroy(s);
    return image;
}

uint32_t placeColour(int x, int y) {
    return 0xFF000000u | (static_cast<uint32_t>(y >> 2) << 16) | (static_cast<uint32_t>(x >> 2) << 8) |
           (static_cast<uint32_t>(x & 3) << 2) | static_cast<uint32_t>(y & 3);
}

TEST_F(VideoPlayerViewTest, TheCoursePictureShowsItsBandOnceLoaded) {
    struct Case {
        int width, height; // the loaded picture, in pixels
        ui::Rect shown;    // the part of it the picture view holds, in pixels
    };
    const Case cases[] = {
        {640, 550, ui::Rect(0, 150, 640, 400)},
        {1280, 720, ui::Rect(0, 150, 640, 400)},
        {640, 360, ui::Rect(0, 150, 640, 210)}, // cut at the picture's bottom
        {320, 480, ui::Rect(0, 150, 320, 330)},
        {640, 150, ui::Rect(0, 0, 640, 150)}, // nothing below row 150: shown whole
        {100, 100, ui::Rect(0, 0, 100, 100)},
    };
    layout(ui::Rect(0, 0, 320, 180));
    for (const auto& c : cases) {
        const std::string url =
            "http://127.0.0.1:1/course-" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".png";
        SCOPED_TRACE(url);
        // Answered from the memory cache, so the view shows it at once and tells its delegate.
        MWNetImageView::sharedImageCache()->storeImage(placedPicture(c.width, c.height), url, 1);
        view->showEducationView(url, false);
        const auto& background = view->backgroundView();
        EXPECT_FALSE(background->isHidden());
        ASSERT_NE(background->image(), nullptr);
        const auto& shown = *background->image();
        const int x = static_cast<int>(c.shown.origin.x), y = static_cast<int>(c.shown.origin.y);
        const int w = static_cast<int>(c.shown.size.width), h = static_cast<int>(c.shown.size.height);
        EXPECT_EQ(shown.pixelWidth(), w);
        EXPECT_EQ(shown.pixelHeight(), h);
        EXPECT_EQ(shown.pixel(0, 0), placeColour(x, y));
        EXPECT_EQ(shown.pixel(w - 1, h - 1), placeColour(x + w - 1, y + h - 1));
    }
}

TEST_F(VideoPlayerViewTest, TheDefaultPictureShowsItsBand) {
    const auto picture = ui::Image::named("education_play_new_bg.png");
    ASSERT_NE(picture, nullptr);
    ASSERT_GE(picture->pixelHeight(), 470) << "the bundle picture reaches below the band";
    const auto& background = view->backgroundView();
    ASSERT_NE(background->image(), nullptr);
    EXPECT_EQ(background->image(), background->defaultImage());
    EXPECT_EQ(background->image()->pixelWidth(), 640);
    EXPECT_EQ(background->image()->pixelHeight(), 360);
    EXPECT_EQ(background->image()->size(), (ui::Size{320, 180})) << "the band fills the picture view";
    EXPECT_EQ(background->image()->pixel(5, 0), picture->pixel(5, 110));
    EXPECT_EQ(background->image()->pixel(600, 359), picture->pixel(600, 469));
    // Being told of the default picture leaves it as it is.
    view->netImageViewFinishShowImage(*background, background->defaultImage());
    EXPECT_EQ(background->image()->pixelHeight(), 360);
    // A course with no picture address falls back to the default band.
    view->showEducationView(std::string(), false);
    EXPECT_EQ(background->image(), background->defaultImage());
}

TEST_F(VideoPlayerViewTest, EveryControlFindsItsBundlePicture) {
    // Every picture a view of the tree was given by name must exist: a missing one draws a placeholder.
    std::set<std::string> seen;
    std::function<void(const ui::ViewPtr&)> walk = [&](const ui::ViewPtr& v) {
        if (auto button = std::dynamic_pointer_cast<ui::Button>(v)) {
            const std::string name = button->currentImageName();
            if (!name.empty()) {
                seen.insert(name);
                EXPECT_NE(button->currentImage(), nullptr) << name;
            }
        } else if (auto image = std::dynamic_pointer_cast<ui::ImageView>(v)) {
            const std::string name = image->imageName();
            if (!name.empty()) {
                seen.insert(name);
                EXPECT_NE(image->image(), nullptr) << name;
            }
        }
        for (const auto& sub : v->subviews()) {
            walk(sub);
        }
    };
    const std::function<void()> layouts[] = {
        [&] { view->showNormalView(); },
        [&] { view->showEducationView(std::nullopt, false); },
        [&] { view->showEducationNormalView(); },
    };
    for (const auto& show : layouts) {
        show();
        layout(ui::Rect(0, 0, 480, 320));
        walk(view);
    }
    for (const char* name :
         {"video_top_bg.png", "video_back.png", "video_bottom_bg.png", "video_play.png", "video_previous.png",
          "video_next.png", "education_video_play_back.png", "education_video_line.png",
          "education_video_play.png", "education_new_video_big.png", "education_new_video_small.png"}) {
        EXPECT_TRUE(seen.count(name)) << name << " was not asked for by the tree";
    }
    // The pictures the player swaps in, the progress bar's own and the hidden scrubber's track.
    for (const char* name : {"video_pause.png", "education_video_pause.png", "video_new2_roundSlider.png",
                             "video_progress_new_black.png", "video_progress_black.png",
                             "video_progress_new_yellow.png", "transparentBar.png"}) {
        EXPECT_NE(ui::Image::named(name), nullptr) << name;
    }
}

TEST_F(VideoPlayerViewTest, EveryLayoutsPictureButtonsAnswerToTheirWords) {
    // The controls are pictures only: each visible one is found by its word (the command mode's tap TEXT),
    // and exactly one button answers to each word in each layout.
    struct Case {
        const char* name;
        std::function<void()> show;
        std::vector<std::pair<std::string, std::shared_ptr<ui::Button>>> buttons;
    };
    const Case cases[] = {
        {"story",
         [&] { view->showNormalView(); },
         {{"返回", view->backButton()},
          {"上一个", view->previousButton()},
          {"下一个", view->nextButton()},
          {"播放", view->playPauseButton()}}},
        {"course embedded",
         [&] { view->showEducationView(std::nullopt, false); },
         {{"返回", view->educationBackButton()},
          {"播放", view->eduPlayPauseButton()},
          {"全屏", view->bigPlayButton()}}},
        {"course full screen",
         [&] { view->showEducationNormalView(); },
         {{"播放", view->eduPlayPauseButton()}, {"退出全屏", view->bigPlayButton()}}},
    };
    for (const auto& c : cases) {
        c.show();
        layout(ui::Rect(0, 0, 480, 320));
        for (const auto& [word, button] : c.buttons) {
            auto found = ui::TestDriver::findViews(word, view);
            ASSERT_EQ(found.size(), 1u) << c.name << ": " << word;
            EXPECT_EQ(found.front(), button) << c.name << ": " << word;
        }
    }
}

} // namespace

TEST_F(VideoPlayerViewTest, HeightForWidthIsTwoTitleLinesOverA16By9Picture) {
    const double twoLines = VideoPlayerView::titleFont().sizeOfText("M\nM", 0, 2).height;
    ASSERT_GT(twoLines, VideoPlayerView::titleFont().lineHeight()) << "two lines, not one";
    struct Case {
        double width;
        double padding;
        double picture;
    };
    for (const Case& c : {Case{320, 0, 180}, Case{320, 20, 180}, Case{480, 10, 270}, Case{640, 0, 360}}) {
        view->setPadding(c.padding);
        EXPECT_DOUBLE_EQ(view->heightForWidth(c.width), twoLines + c.picture) << c.width << " " << c.padding;
    }
    // Padding wider than the view leaves no room for the title: the answer is still a height, not a fault.
    view->setPadding(400);
    EXPECT_GE(view->heightForWidth(320), 180);
}
