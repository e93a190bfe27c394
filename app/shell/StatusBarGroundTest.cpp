// The status bar has no ground of its own: the screen under it gives it one. A tab whose navigation bar
// shows (the home tab) has the bar's ground reach up under the status bar; the My tab hides the bar and lays
// its own white backdrop there, which grows opaque as the list moves up. Either way, what scrolls up must
// not show through the status bar.
#include <gtest/gtest.h>

#include "app/account/MWMyPageViewController.h"
#include "app/kit/base/MWBaseTableViewController.h"
#include "app/shell/ShellTestSupport.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableView.h"

namespace {

std::shared_ptr<ui::ViewController> tabRoot(MWIPhoneStartEngine& engine, int tab) {
    auto nav = std::dynamic_pointer_cast<ui::NavigationController>(
        engine.tabBarController()->viewControllers().at(static_cast<size_t>(tab)));
    return nav ? nav->viewControllers().front() : nullptr;
}

class StatusBarGroundTest : public ShellTest {
protected:
    std::shared_ptr<MWIPhoneStartEngine> showTab(int tab) {
        auto engine = launchLater();
        advance(2); // the built-in splash goes
        engine->tabBarController()->setSelectedIndex(tab);
        core::RunLoop::main()->runUntilIdle();
        return engine;
    }
};

TEST_F(StatusBarGroundTest, TheHomeTabsBarGroundCoversTheStatusBarOverScrolledContent) {
    auto engine = showTab(0);
    auto home = std::dynamic_pointer_cast<MWBaseTableViewController>(tabRoot(*engine, 0));
    ASSERT_TRUE(home);
    const auto& table = home->tableView();
    ASSERT_TRUE(table);
    // A red block at the top of the list, moved 100 points up: without a ground it shows above the bar.
    auto block = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 300});
    block->setBackgroundColor(ui::Color(1, 0, 0));
    table->addSubview(block);
    table->setContentSize({320, 1000});
    table->setContentOffset({0, 100});

    auto screen = ui::Renderer::renderScreen(2.0);
    const uint32_t barGround = screen->pixel(2 * 160, 2 * 62); // inside the bar, clear of its buttons
    for (int y : {1, 10, 19}) {
        EXPECT_EQ(screen->pixel(2 * 3, 2 * y), barGround) << "status bar at y " << y;
        EXPECT_EQ(screen->pixel(2 * 300, 2 * y), barGround) << "status bar at y " << y;
    }
}

TEST_F(StatusBarGroundTest, TheMyTabLaysItsBackdropOverTheStatusBarAsTheListMovesUp) {
    auto engine = showTab(3);
    auto my = std::dynamic_pointer_cast<MWMyPageViewController>(tabRoot(*engine, 3));
    ASSERT_TRUE(my);
    const auto& list = my->categoryList();
    ASSERT_TRUE(list);
    list->setContentOffset({0, 40}); // the green header has moved up under the status bar

    // The backdrop: a white view over the status bar, laid above the list.
    std::shared_ptr<ui::View> backdrop;
    bool pastList = false;
    for (const auto& sub : my->view()->subviews()) {
        if (sub == list) pastList = true;
        if (pastList && sub->frame() == ui::Rect{0, 0, 320, 20}) backdrop = sub;
    }
    ASSERT_TRUE(backdrop) << "no backdrop over the status bar above the list";
    EXPECT_EQ(backdrop->convertRect(backdrop->bounds(), nullptr), (ui::Rect{0, 0, 320, 20}));
    EXPECT_DOUBLE_EQ(backdrop->alpha(), 0.9);

    auto screen = ui::Renderer::renderScreen(2.0);
    for (int x : {3, 300}) {
        const uint32_t p = screen->pixel(2 * x, 2 * 10);
        for (int shift : {16, 8, 0}) {
            EXPECT_GE((p >> shift) & 0xFFu, 0xE8u) << std::hex << "status bar pixel " << p << " at x " << x;
        }
    }

    list->setContentOffset({0, -13}); // at rest the backdrop is clear
    EXPECT_LE(backdrop->alpha(), 0.0);
}

} // namespace
