#include <gtest/gtest.h>

#include <filesystem>

#include "app/kit/common/MWBadgeImageView.h"
#include "app/kit/common/MWDownLoadAlertView.h"
#include "app/kit/common/MWEmptyView.h"
#include "app/kit/common/MWNewErrorView.h"
#include "app/kit/common/MWNewLoadingView.h"
#include "app/kit/common/MWNewStoryMenuView.h"
#include "app/kit/common/MWPageView.h"
#include "app/kit/common/MWProgressIndicator.h"
#include "app/protocol/transport/MWBaseService.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/support/OutputTestSupport.h"

namespace {

// Pictures of the common views, written to the test output folder (the build tree) so that they
// can be looked at.
class CommonViewsRenderTest : public ui::UiTest {
protected:
    void SetUp() override {
        ui::UiTest::SetUp();
        window->makeKeyAndVisible();
        dir = testing_support::outputFolder("common-views");
    }
    void TearDown() override {
        MWDownLoadAlertView::destroySharedAlertView();
        ui::UiTest::TearDown();
    }
    ui::ImagePtr shoot(const std::string& name) {
        std::string path = (dir / name).string();
        EXPECT_TRUE(ui::Renderer::writeScreenPng(path).ok());
        std::cout << "wrote " << path << "\n";
        auto image = ui::Image::fromFile(path);
        EXPECT_TRUE(image.ok());
        return image.ok() ? image.value() : nullptr;
    }
    // 0xAARRGGBB at a point (in points) of a scale-2 picture.
    static uint32_t at(const ui::ImagePtr& image, double x, double y) {
        return image->pixel(static_cast<int>(x * 2), static_cast<int>(y * 2));
    }
    std::filesystem::path dir;
};

TEST_F(CommonViewsRenderTest, StateViews) {
    auto error = MWNewErrorView::create(MWServiceError(-4), std::function<void()>());
    error->setFrame(ui::Rect(0, 64, 320, 416));
    window->addSubview(error);
    auto errorShot = shoot("error-view.png");
    ASSERT_TRUE(errorShot);
    EXPECT_NE(at(errorShot, 100, 64 + 108 + 20), 0xFFFFFFFFu); // the placeholder picture draws

    error->removeFromSuperview();
    auto loading = MWNewLoadingView::create();
    window->addSubview(loading);
    ASSERT_TRUE(shoot("loading-view.png"));

    loading->removeFromSuperview();
    auto empty = MWEmptyView::initWithContent("还没有喜欢的故事\n快去添加吧", true);
    empty->setFrame(ui::Rect(0, 64, 320, 416));
    window->addSubview(empty);
    ASSERT_TRUE(shoot("empty-view.png"));
}

TEST_F(CommonViewsRenderTest, StoryMenuWithTitle) {
    auto menu = MWNewStoryMenuView::initWithType(12, "小熊过河");
    menu->showMenuView();
    advance(0.3);
    auto shot = shoot("story-menu.png");
    ASSERT_TRUE(shot);
    // The dimmed mask: black at 0.6 over the white window.
    EXPECT_EQ(at(shot, 300, 60), 0xFF666666u);
    // The green title bar at the top of the 348-point sheet (480 - 348 = 132; the bar from 58 to 88).
    EXPECT_EQ(at(shot, 310, 132 + 70), 0xFF6CBC45u);
    // Each row's separator runs across the whole sheet, from the left edge (no inset) to the right; the
    // line is the last half point of the 52-point row (one pixel at scale 2).
    for (int row = 0; row < 5; ++row) {
        const double lineY = 132 + 88 + 52.0 * (row + 1) - 0.25;
        for (double x : {1.0, 10.0, 160.0, 319.0}) {
            EXPECT_EQ(at(shot, x, lineY), 0xFFC8C7CCu) << "row " << row << " x " << x;
        }
        EXPECT_EQ(at(shot, 10, lineY - 1), 0xFFFFFFFFu) << "row " << row << ": one line only";
    }
}

TEST_F(CommonViewsRenderTest, SmallViewsAndTextBar) {
    auto badge = MWBadgeImageView::initWithText("120", ui::Font::system(11));
    badge->setFrame(ui::Rect(40, 80, 17, 17));
    window->addSubview(badge);
    auto pages = std::make_shared<MWPageView>(ui::Rect(110, 90, 100, 20));
    pages->setNormalColor(ui::Color::gray());
    pages->setSelectedColor(ui::Color::rgb(108, 188, 69));
    pages->setUnitSize({8, 8});
    pages->setCount(5);
    pages->setIndex(1);
    window->addSubview(pages);
    auto indicator = std::make_shared<MWProgressIndicator>(ui::Rect(40, 140, 240, 30));
    indicator->setUploadProgress(0.42f);
    window->addSubview(indicator);

    MWDownLoadAlertView::sharedAlertView()->showDownLoadCompleteAlertWithString("已加入下载列表");
    MWDownLoadAlertView::showAlert();
    advance(0.6);
    auto shot = shoot("small-views.png");
    ASSERT_TRUE(shot);
    EXPECT_EQ(at(shot, 110 + 23 + 4, 100), 0xFF6CBC45u); // the selected dot
    // The text bar below the status bar: black at 0.8 over white.
    EXPECT_EQ(at(shot, 2, 22), 0xFF333333u);
}

} // namespace
