// The feedback page and the keyboard, through the desktop window's keyboard notices (SDL's dummy video
// driver, so no display is needed): tapping the field raises the input bar over the keyboard and shortens
// the table, which scrolls to the end; putting the keyboard away brings them back down.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/settings/MWFeedbackViewController.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "platform/core/AppFolders.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SdlWindowHost.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

using ui::TestDriver;

class FeedbackKeyboardTest : public ui::UiTest {
protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 1); }

    void SetUp() override {
        ui::UiTest::SetUp();
        sdk::Feedback::shared().reset();
        page = std::make_shared<MWFeedbackViewController>();
        nav = ui::NavigationController::create(std::make_shared<ui::ViewController>());
        tabs = std::make_shared<MWTabBarController>();
        tabs->setViewControllers({nav});
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        ui::Application::shared().setKeyWindow(window);
        auto opened = ui::SdlWindowHost::open("test");
        ASSERT_TRUE(opened.ok()) << opened.error().describe();
        host = std::move(*opened);
        advance(0.5);
    }
    void TearDown() override {
        host.reset();
        page.reset();
        nav.reset();
        tabs.reset();
        ui::UiTest::TearDown();
        sdk::Feedback::shared().reset();
    }

    // The table shows its last row at the bottom (or everything, when it all fits).
    void expectScrolledToEnd() const {
        const auto& table = page->tableView();
        const double end = std::max(0.0, table->contentSize().height - table->bounds().height());
        EXPECT_NEAR(table->contentOffset().y, end, 1.0);
    }

    testing_support::TempDir homeDir;
    core::AppHomeScope appHome{homeDir.str()};
    std::shared_ptr<MWFeedbackViewController> page;
    std::shared_ptr<ui::NavigationController> nav;
    std::shared_ptr<MWTabBarController> tabs;
    std::unique_ptr<ui::SdlWindowHost> host;
};

TEST_F(FeedbackKeyboardTest, TheInputBarRidesOverTheKeyboardAndTheTableKeepsItsEndInView) {
    auto& sdk = sdk::Feedback::shared();
    for (int i = 0; i < 12; ++i)
        sdk.addDeveloperReply("第" + std::to_string(i + 1) + "条回复：谢谢您的反馈，我们会尽快处理。");
    nav->pushViewController(page, false);
    advance(3.1);
    ASSERT_EQ(page->dataSource().size(), 12u);
    const ui::Rect b = page->view()->bounds();
    const ui::Rect restingTable = page->tableView()->frame();
    const ui::Rect restingBar = page->inputView()->frame();
    // The list starts at its end.
    page->tableView()->setContentOffset({0, 0});

    ASSERT_TRUE(TestDriver::tap(page->textField()));
    ASSERT_TRUE(page->textField()->isFirstResponder());
    host->updateTextInput(); // the window's turn: the keyboard comes up
    const double h = ui::SdlWindowHost::kKeyboardHeight;
    EXPECT_EQ(page->tableView()->frame(), ui::Rect(b.x(), b.y(), b.width(), b.height() - 104 - h));
    EXPECT_EQ(page->inputView()->frame(), ui::Rect(b.x(), b.height() - 101 - h, b.width(), 86));
    EXPECT_NE(page->inputView()->frame(), restingBar);
    EXPECT_NE(page->tableView()->frame(), restingTable);
    expectScrolledToEnd();
    advance(ui::SdlWindowHost::kKeyboardAnimationDuration + 0.1);

    ASSERT_TRUE(TestDriver::typeText(page->textField(), "录音没有声音"));
    page->tableView()->setContentOffset({0, 0});
    ASSERT_TRUE(TestDriver::tap(page->doneButton()));
    ASSERT_FALSE(page->textField()->isFirstResponder());
    host->updateTextInput(); // the keyboard goes away
    EXPECT_EQ(page->tableView()->frame(), ui::Rect(b.x(), b.y(), b.width(), b.height() - 104));
    EXPECT_EQ(page->inputView()->frame(), ui::Rect(b.x(), b.height() - 101, b.width(), 86));
    expectScrolledToEnd();
    advance(0.5);
}

} // namespace
