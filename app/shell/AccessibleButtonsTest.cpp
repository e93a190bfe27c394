// Buttons that show only a picture carry the text their picture means, so that a screen reader, and the
// command mode's `tap TEXT`, can find them: the tab buttons, the mini player's buttons, the back arrow of a
// pushed screen and the welcome pages' done button. Reached here through the real start-up.
#include <gtest/gtest.h>

#include "app/kit/base/MWBaseViewController.h"
#include "app/shell/MWNewSplash40View.h"
#include "app/shell/ShellTestSupport.h"
#include "platform/ui/NavigationController.h"

namespace {

class BackArrowScreen : public MWBaseViewController {
public:
    void viewWillAppear(bool animated) override {
        MWBaseViewController::viewWillAppear(animated);
        setNavBarTitle("一页");
    }
};

TEST_F(ShellTest, PictureButtonsOfTheShellAreTappedByTheirMeaning) {
    auto engine = launchLater();
    advance(2); // the built-in splash goes
    auto tabs = engine->tabBarController();

    for (const auto& [text, index] :
         std::vector<std::pair<std::string, int>>{{"我的", 3}, {"宝贝秀", 2}, {"分类", 1}, {"首页", 0}}) {
        ASSERT_TRUE(ui::TestDriver::tapText(text)) << text;
        core::RunLoop::main()->runUntilIdle();
        EXPECT_EQ(tabs->selectedIndex(), index) << text;
    }

    // A pushed screen's back arrow; the pushed screen shows the mini player, whose buttons are named too.
    auto nav = std::dynamic_pointer_cast<ui::NavigationController>(tabs->viewControllers().front());
    ASSERT_TRUE(nav);
    nav->pushViewController(std::make_shared<BackArrowScreen>(), false);
    core::RunLoop::main()->runUntilIdle();
    for (const char* text : {"正在播放", "播放/暂停", "下一首"}) {
        EXPECT_TRUE(ui::TestDriver::findView(text)) << text;
    }
    ASSERT_TRUE(ui::TestDriver::tapText("返回"));
    advance(1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(ShellTest, TheWelcomePagesDoneButtonIsTappedByItsText) {
    auto engine = launch(); // first launch of the version: the welcome pages
    auto welcome = std::dynamic_pointer_cast<MWNewSplash40View>(viewWithTag(kMWNewSplash40ViewTag));
    ASSERT_TRUE(welcome);
    welcome->scrollView()->setContentOffset({320.0 * (welcome->totalPageCount() - 1), 0});
    ASSERT_TRUE(ui::TestDriver::tapText("开始体验"));
    advance(1);
    EXPECT_FALSE(viewWithTag(kMWNewSplash40ViewTag));
}

} // namespace
