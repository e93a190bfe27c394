// A web-page home entry, wired as the app wires it: the page it opens shows its tool bar and the entry's
// bar colour; a web link of a banner opens the same page without either.
#include <gtest/gtest.h>

#include "app/community/MWWebViewController.h"
#include "app/community/browser/MWWebView.h"
#include "app/home/MWHomeBannerData.h"
#include "app/home/MWHomeController.h"
#include "app/home/MWNewHomeCell.h"
#include "app/home/wired/HomeTestSupport.h"
#include "app/protocol/transport/MWHomeData.h"
#include "app/shell/MWAppWiring.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Renderer.h"

namespace {

class HomeWebEntryTest : public home_test::HomeServerTest {
protected:
    void SetUp() override {
        HomeServerTest::SetUp();
        MWAppWiring::installAll();
        MWUserDefaults::setInteger(static_cast<int64_t>(kNoon), "LanchTime2");
        storeAgePlans();
    }
    // The home screen's tile of one entry, after the first answer (its row is kept in `row_`: a tile
    // answers taps through its row).
    std::shared_ptr<MWHomeView> tileOf(const std::shared_ptr<MWHomeController>& home, const std::string& id) {
        for (int row = 0; row < home->tableView()->numberOfRowsInSection(0); ++row) {
            row_ = std::dynamic_pointer_cast<MWNewHomeCell>(
                home->cellForRowAtIndexPath(*home->tableView(), {0, row}));
            for (const auto& tile : {row_->leftView(), row_->rightView()})
                if (!tile->isHidden() && tile->data && tile->data->homeID == id) return tile;
        }
        return nullptr;
    }
    void TearDown() override {
        row_.reset();
        HomeServerTest::TearDown();
    }
    std::shared_ptr<MWNewHomeCell> row_;
    // The colour the screen shows at a point of the navigation bar (points).
    static uint32_t screenPixel(int x, int y) {
        auto picture = ui::Renderer::renderScreen(2.0);
        return picture->pixel(x * 2, y * 2);
    }
};

TEST_F(HomeWebEntryTest, AWebEntryOpensItsPageWithTheToolBarAndTheEntrysBarColour) {
    auto home = std::make_shared<MWHomeController>();
    nav()->pushViewController(home, false);
    ui::TestDriver::runDue();
    ASSERT_TRUE(core::RunLoop::main()->runUntil(
        [&] { return home->tableView()->numberOfRowsInSection(0) == 5; }, std::chrono::seconds(10)));
    auto tile = tileOf(home, "107"); // "妈妈圈", type 6
    ASSERT_TRUE(tile);
    // The colour the tile took from its picture (set here so that the case does not hang on the picture).
    const ui::Color barColour = ui::Color::rgb(200, 60, 90);
    tile->data->titleColor = barColour;
    tile->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ui::TestDriver::runDue();

    auto page = std::dynamic_pointer_cast<MWWebViewController>(nav()->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->theTitle(), "妈妈圈");
    EXPECT_TRUE(page->showToolBar());
    ASSERT_TRUE(page->bgColor());
    EXPECT_EQ(*page->bgColor(), barColour);
    // What a person sees: the bar painted in the entry's colour, the web tool bar at the bottom.
    ASSERT_TRUE(page->customImgView());
    EXPECT_EQ(screenPixel(300, 30), 0xFFC83C5Au);
    ASSERT_TRUE(page->theWebView());
    EXPECT_TRUE(page->theWebView()->needToShowToolBar());
    ASSERT_TRUE(core::RunLoop::main()->runUntil(
        [&] { return page->theWebView()->webToolBarView() != nullptr; }, std::chrono::seconds(10)));
    EXPECT_FALSE(page->theWebView()->webToolBarView()->isHidden());
    awaitRequestsAndWork();
}

TEST_F(HomeWebEntryTest, AWebLinkOpensThePageWithoutToolBarOrColour) {
    auto link = std::make_shared<MWHomeBannerData>();
    link->openURL = "webview://" + server_->baseUrl() + "/web/site";
    ASSERT_TRUE(MWBannerHelper::jumpWithData(link));
    ui::TestDriver::runDue();
    auto page = std::dynamic_pointer_cast<MWWebViewController>(nav()->topViewController());
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->showToolBar());
    EXPECT_FALSE(page->bgColor());
    EXPECT_FALSE(page->customImgView());
    awaitRequestsAndWork();
    ASSERT_TRUE(page->theWebView());
    EXPECT_FALSE(page->theWebView()->webToolBarView());
}

} // namespace
