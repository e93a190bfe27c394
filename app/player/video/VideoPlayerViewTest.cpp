// The video player's surface: the tree it builds and the three layouts (story, course embedded, course
// full screen): control bar geometry, video surface inset, full-screen button pictures, the course picture
// that covers the video until it is ready, and the time label's place.
#include "app/player/video/VideoPlayerView.h"

#include <gtest/gtest.h>

#include "platform/ui/Screen.h"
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

TEST_F(VideoPlayerViewTest, StoryLayoutHangsTheTallBarBelowTheBounds) {
    view->showNormalView();
    layout(ui::Rect(0, 0, 480, 320));
    EXPECT_FALSE(view->isEducation());
    EXPECT_EQ(view->playerControlBar()->frame(), ui::Rect(0, 320 - 63, 480, 73));
    EXPECT_EQ(view->contentView()->frame(), ui::Rect(0, 0, 480, 320));
    EXPECT_EQ(view->videoContentView()->frame(), ui::Rect(0, 10, 480, 320));
    EXPECT_EQ(view->currentPositionLabel()->frame(), ui::Rect(480 - 81, 2, 75, 20));
    EXPECT_EQ(view->videoProgressView()->frame(), ui::Rect(15, 2, 480 - 98, 20));
    EXPECT_EQ(view->videoProgressView()->maxProgressWidth(), 480 - 98 - 20);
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

} // namespace
