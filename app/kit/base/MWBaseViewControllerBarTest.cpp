// A bar's picture-only back arrow answers to "返回" (as the command mode's tap and the crawler find it);
// other picture buttons of the bar keep no word they do not show.
#include <gtest/gtest.h>

#include "app/kit/base/MWBaseViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"

namespace {

class BarScreen : public MWBaseViewController {
public:
    void back() {}
};

TEST(MWBaseViewControllerBarTest, ABackArrowPictureAnswersToItsMeaning) {
    struct Case {
        const char* picture;
        const char* label;
    };
    for (const Case c : {Case{"nav_back_downward.png", "返回"}, Case{"nav_back_arrow_2.png", "返回"},
                         Case{"baby_show_msg.png", ""}}) {
        auto screen = std::make_shared<BarScreen>();
        screen->setLeftItemButtonWithImgName(c.picture, ui::Rect(0, 9, 50, 28), screen, &BarScreen::back);
        ASSERT_TRUE(screen->leftItemButton()) << c.picture;
        EXPECT_EQ(screen->leftItemButton()->accessibilityLabel(), c.label) << c.picture;
    }
}

// A screen that sets its title and hangs its own title label, as the radio, riddle and personal pages do.
class TitledScreen : public MWBaseViewController {
public:
    void viewWillAppear(bool animated) override {
        MWBaseViewController::viewWillAppear(animated);
        setTitle("儿童电台");
        setNavBarTitle("儿童电台");
    }
};

// Kept and pushed a second time, the screen's title shows once: the bar does not draw the item's title
// beside the screen's own label.
TEST(MWBaseViewControllerBarTest, AScreenPushedAgainShowsItsTitleOnce) {
    ui::Application::reset();
    auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
    window->makeKeyAndVisible();
    auto nav = ui::NavigationController::create(std::make_shared<MWBaseViewController>());
    window->setRootViewController(nav);
    ui::TestDriver::runDue();
    auto titlesInBar = [&] {
        std::vector<std::string> titles;
        std::function<void(const ui::ViewPtr&)> walk = [&](const ui::ViewPtr& v) {
            if (v->isHidden()) return;
            if (auto label = std::dynamic_pointer_cast<ui::Label>(v); label && !label->text().empty())
                titles.push_back(label->text());
            for (const auto& sub : v->subviews())
                walk(sub);
        };
        walk(nav->navigationBar());
        return titles;
    };
    auto screen = std::make_shared<TitledScreen>();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        nav->pushViewController(screen, false);
        ui::TestDriver::runDue();
        EXPECT_EQ(titlesInBar(), std::vector<std::string>{"儿童电台"});
        nav->popViewController(false);
        ui::TestDriver::runDue();
    }
    window.reset();
    ui::Application::reset();
}

} // namespace
