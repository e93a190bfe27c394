// The album list's header views: the bar's fading background and badge, the operation view's title and
// detail layout, and the batch row's styles.
#include <gtest/gtest.h>

#include "app/catalogue/MWBatchView.h"
#include "app/catalogue/MWOneBookNavBarView.h"
#include "app/catalogue/MWOperationView.h"
#include "platform/core/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/ScreenAudit.h"
#include "platform/ui/testing/TestDriver.h"

namespace album_header_views_test {

class AlbumHeaderViewsTest : public ::testing::Test {
protected:
    core::ManualClockScope clock_{1.5e9};
};

struct BarDelegate : MWOneBookNavBarDelegate {
    int backs = 0;
    int messages = 0;
    void oneBookBackDidClicked() override { ++backs; }
    void msgClicked() override { ++messages; }
};

TEST_F(AlbumHeaderViewsTest, BarBackgroundFadesOnlyFromASettledState) {
    auto bar = MWOneBookNavBarView::initWithFrame(ui::Rect(0, 0, 320, 64), "Album");
    auto background = bar->oneBookBgView();
    EXPECT_EQ(background->alpha(), 0.0);
    EXPECT_EQ(bar->titleLabel()->superview(), background) << "the title shows only with the background";

    bar->showNavBarBackground(true);
    EXPECT_TRUE(background->hasRunningAnimations());
    EXPECT_EQ(background->alpha(), 1.0);
    ui::TestDriver::advance(0.3);
    EXPECT_FALSE(background->hasRunningAnimations());

    // Shown already: a second show starts nothing.
    bar->showNavBarBackground(true);
    EXPECT_FALSE(background->hasRunningAnimations());

    // Half-way through a fade-out (the model is already 0) a show does nothing either.
    bar->showNavBarBackground(false);
    ui::TestDriver::advance(0.1);
    EXPECT_TRUE(background->hasRunningAnimations());
    bar->showNavBarBackground(true);
    EXPECT_EQ(background->alpha(), 0.0);
}

TEST_F(AlbumHeaderViewsTest, BarButtonsReachTheDelegateAndTheBadgeShowsTheLatestCount) {
    auto bar = MWOneBookNavBarView::initWithFrame(ui::Rect(0, 0, 320, 64), "Album");
    auto delegate = std::make_shared<BarDelegate>();
    bar->setDelegate(delegate);
    bar->backButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(delegate->backs, 1);

    bar->addUpdateTagWithCount(3); // no message button yet: nothing to put it on
    EXPECT_FALSE(bar->updateTagImageView());

    bar->addMsgView();
    ASSERT_TRUE(bar->msgButton());
    EXPECT_EQ(bar->msgButton()->frame(), ui::Rect(233, 28, 80, 30));
    bar->msgButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(delegate->messages, 1);

    bar->addUpdateTagWithCount(3);
    auto badge = bar->updateTagImageView();
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->badgeText(), "3");
    EXPECT_EQ(badge->frame().x(), 80 - 14);
    EXPECT_EQ(badge->frame().y(), -4);
    bar->removeUpdateTag();
    EXPECT_FALSE(badge->superview());
    bar->addUpdateTagWithCount(7);
    EXPECT_EQ(bar->updateTagImageView(), badge);
    EXPECT_EQ(badge->badgeText(), "7");
    EXPECT_EQ(badge->superview(), bar->msgButton());
}

// "消息中心" is drawn over its bubble picture, so that it reads over a light header picture (drawn under
// the picture, the text was hidden by it or, with a clear picture, faint on the light ground).
TEST_F(AlbumHeaderViewsTest, TheMessageButtonsLabelReadsOverALightHeader) {
    auto holder = ui::make<ui::View>(ui::Rect(0, 0, 320, 64));
    holder->setBackgroundColor(ui::Color::rgb(211, 234, 189));
    auto bar = MWOneBookNavBarView::initWithFrame(ui::Rect(0, 0, 320, 64), "我的宝贝秀");
    holder->addSubview(bar);
    bar->addMsgView();
    ASSERT_TRUE(bar->msgButton());
    ASSERT_TRUE(ui::TestDriver::findView("消息中心", bar->msgButton()));
    for (const auto& finding : ui::ScreenAudit().runOn(*holder).findings) {
        if (finding.severity != ui::AuditSeverity::Error) continue; // the bar's sizes are its own
        EXPECT_EQ(finding.viewPath.find("Button"), std::string::npos)
            << auditRuleName(finding.rule) << " " << finding.viewPath << ": " << finding.reason;
    }
}

// The operation view draws its title strip and its separator itself: the pixels those two views gave.
TEST_F(AlbumHeaderViewsTest, OperationViewDrawsTheStripAndSeparatorAsTheirViewsDid) {
    auto op = MWOperationView::create();
    for (const auto& sub : op->subviews()) {
        sub->setHidden(true); // the title, the buttons and the batch row are views of their own
    }
    auto reference = ui::make<ui::View>(ui::Rect(0, 0, 320, 154));
    auto strip = ui::make<ui::ImageView>(ui::Rect(0, 0, 320, 65));
    strip->setImageNamed("collection_title_bg.png");
    reference->addSubview(strip);
    auto line = ui::make<ui::View>(ui::Rect(0, 153, 320, 1));
    line->setBackgroundColor(ui::Color(0.9137, 0.9137, 0.9059, 1.0));
    reference->addSubview(line);
    ASSERT_TRUE(op->stripImage());

    EXPECT_TRUE(ui::TestDriver::samePixels(*ui::Renderer::render(*op), *ui::Renderer::render(*reference)));
}

TEST_F(AlbumHeaderViewsTest, DetailTextLiftsTheTitleByItsHeight) {
    auto op = MWOperationView::create();
    op->setTitle("Album");
    op->setDetail("");
    EXPECT_FALSE(op->detailLabel());
    EXPECT_EQ(op->titleLabel()->frame().y(), 38);

    struct Case {
        std::string text;
    };
    const Case cases[] = {
        {"One short line."},
        {"A long introduction that needs two lines in the detail label of the album's strip "
         "and would need more, cut at two."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto view = MWOperationView::create();
        view->setDetail(c.text);
        auto detail = view->detailLabel();
        ASSERT_TRUE(detail);
        const double h = detail->frame().height();
        EXPECT_GT(h, 0);
        EXPECT_LE(h, 30);
        EXPECT_DOUBLE_EQ(detail->frame().y(), 60 - h);
        EXPECT_DOUBLE_EQ(detail->frame().x(), 11);
        EXPECT_DOUBLE_EQ(view->titleLabel()->frame().y(), 41 - h);
    }
}

TEST_F(AlbumHeaderViewsTest, BatchRowStyles) {
    auto op = MWOperationView::create();
    auto batch = op->batchView();
    EXPECT_EQ(batch->frame(), ui::Rect(0, 93, 320, 34));
    EXPECT_EQ(batch->downloadButton()->titleForState(ui::ControlStateNormal), "全部下载");
    EXPECT_EQ(batch->loveButton()->titleForState(ui::ControlStateNormal), "收藏列表");

    op->setIsVideo(true);
    EXPECT_EQ(batch->downloadButton()->frame(), ui::Rect(1, 1, 238, 32));
    EXPECT_TRUE(batch->loveButton()->isHidden());
    batch->setStyle(7); // unknown: unchanged
    EXPECT_TRUE(batch->loveButton()->isHidden());
    op->setIsVideo(false);
    EXPECT_EQ(batch->downloadButton()->frame(), ui::Rect(1, 1, 118, 32));
    EXPECT_EQ(batch->loveButton()->frame(), ui::Rect(120, 1, 119, 32));
    EXPECT_FALSE(batch->loveButton()->isHidden());
}

} // namespace album_header_views_test
