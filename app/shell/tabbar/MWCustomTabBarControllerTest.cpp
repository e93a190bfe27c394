// The older drawn tab bar: tab changes, the pop of the selected tab, and the badge dot of the fourth tab.
#include <gtest/gtest.h>

#include "app/foundation/MWUserDefaults.h"
#include "app/shell/tabbar/MWCustomTabBarController.h"
#include "platform/core/AppFolders.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

// Puts the controller in a real window with four navigation controllers, so that taps reach the
// drawn buttons and a pop shows up as a shorter stack. The tabs are set before the controller
// becomes the window's root, and the tests rely on the bar being built once SetUp ends.
class CustomTabBarTest : public ui::UiTest {
protected:
    void SetUp() override {
        ui::UiTest::SetUp();
        std::vector<std::shared_ptr<ui::ViewController>> navs;
        for (int i = 0; i < 4; ++i)
            navs.push_back(ui::NavigationController::create(std::make_shared<ui::ViewController>()));
        tabs = std::make_shared<MWCustomTabBarController>();
        tabs->setViewControllers(navs);
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
    }
    std::shared_ptr<ui::NavigationController> nav(size_t i) {
        return std::dynamic_pointer_cast<ui::NavigationController>(tabs->viewControllers()[i]);
    }
    // homeDir has to be declared before appHome, whose initializer reads its path. Members are
    // destroyed in reverse, so the scope ends before the directory object does.
    testing_support::TempDir homeDir;
    core::AppHomeScope appHome{homeDir.str()};
    std::shared_ptr<MWCustomTabBarController> tabs;
};

TEST_F(CustomTabBarTest, DrawnBarSwitchesTabsAndPopsTheSelectedOne) {
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    ASSERT_EQ(tabs->tabBarItems().size(), 4u);
    EXPECT_TRUE(tabs->tabBarItems()[0]->isSelected());
    EXPECT_EQ(tabs->view()->viewWithTag(MWCustomTabBarController::kBarTag), tabs->customTabBarView());

    ASSERT_TRUE(ui::TestDriver::tap(tabs->tabBarItems()[2]));
    EXPECT_EQ(tabs->selectedIndex(), 2);
    EXPECT_TRUE(tabs->tabBarItems()[2]->isSelected());
    EXPECT_FALSE(tabs->tabBarItems()[0]->isSelected());

    // Tab 2 is already selected here, so the tap takes the pop branch. That pop is animated, which
    // is why time is advanced before the stack is counted.
    nav(2)->pushViewController(std::make_shared<ui::ViewController>(), false);
    ASSERT_TRUE(ui::TestDriver::tap(tabs->tabBarItems()[2]));
    advance(1);
    EXPECT_EQ(nav(2)->viewControllers().size(), 1u);

    // Leaving a video screen of the second tab while video is off pops it.
    MWUserDefaults::setBool(false, "videoEnable");
    // The second tab is prepared while tab 2 is still selected, so the tap counts as a switch and
    // not as a second choice of the same tab. Its pop is not animated and the stack can be checked
    // at once.
    nav(1)->pushViewController(std::make_shared<ui::ViewController>(), false);
    tabs->setHasEnteredVideoSubController(true);
    ASSERT_TRUE(ui::TestDriver::tap(tabs->tabBarItems()[1]));
    EXPECT_EQ(nav(1)->viewControllers().size(), 1u);
    EXPECT_FALSE(tabs->hasEnteredVideoSubController());
}

// The drawn bar: black over the real bar's frame, the green backdrop raised 12 points, and four picture
// buttons side by side (each as wide as the selected picture before it) with their pictures raised.
TEST_F(CustomTabBarTest, TheBarIsDrawnOverTheRealOne) {
    const auto& bar = tabs->customTabBarView();
    EXPECT_EQ(bar->frame(), tabs->tabBar()->frame());
    EXPECT_EQ(bar->backgroundColor(), ui::Color::black());
    auto backdrop = std::dynamic_pointer_cast<ui::ImageView>(bar->subviews().at(0));
    ASSERT_TRUE(backdrop);
    EXPECT_EQ(backdrop->frame(), ui::Rect(0, -12, 320, 66));
    EXPECT_EQ(backdrop->imageName(), "player_green.png");
    const double raised[] = {-13, -5, -5, -8.5};
    // Follows the layout rule of customTabBar: the frame takes the normal picture's size, while x
    // moves on by the selected picture's width.
    double x = 0;
    for (int i = 0; i < 4; ++i) {
        const auto& button = tabs->tabBarItems()[static_cast<size_t>(i)];
        auto normal = ui::Image::named("tabBarItem_" + std::to_string(i + 1) + ".png");
        auto selected = ui::Image::named("tabBarItem_selected_" + std::to_string(i + 1) + ".png");
        // Both pictures must exist, since they are dereferenced below and the bar would otherwise
        // use its fallback size.
        ASSERT_TRUE(normal && selected) << i;
        EXPECT_EQ(button->frame(), ui::Rect(x, 0, normal->size().width, normal->size().height)) << i;
        EXPECT_EQ(button->imageEdgeInsets().top, raised[i]) << i;
        EXPECT_EQ(button->imageForState(ui::ControlStateNormal)->name(), normal->name()) << i;
        EXPECT_EQ(button->imageForState(ui::ControlStateSelected)->name(), selected->name()) << i;
        EXPECT_TRUE(button->isExclusiveTouch()) << i;
        x += selected->size().width;
    }
    EXPECT_EQ(tabs->supportedInterfaceOrientations(), ui::OrientationMaskPortrait);
}

TEST_F(CustomTabBarTest, PictureButtonsAnswerToTheNamesTheirPicturesShow) {
    const char* names[] = {"首页", "分类", "宝贝秀", "我"};
    // Runs from the last tab to the first because tab 0 is selected at the start; this way each
    // tap has to change the selected index.
    for (int i = 3; i >= 0; --i) {
        auto button = ui::TestDriver::findButton(names[i]);
        ASSERT_TRUE(button) << names[i];
        EXPECT_EQ(button->tag(), MWCustomTabBarController::kFirstButtonTag + i);
        ASSERT_TRUE(ui::TestDriver::tap(button));
        EXPECT_EQ(tabs->selectedIndex(), i) << names[i];
    }
}

TEST_F(CustomTabBarTest, BadgeGoesOnTheFourthButtonAndTheFourthTabClearsIt) {
    // A stored value other than zero, so that the check for 0 after the tap shows that tabChanged
    // wrote it.
    MWUserDefaults::setInteger(3, "tabBarBadgeValue");
    core::NotificationCenter::defaultCenter().post("addBadgeToTabBar", "3", core::Json{{"index", "3"}});
    // The second post makes setBadge run with a dot already in place, which is the case that must
    // not leave two.
    core::NotificationCenter::defaultCenter().post("addBadgeToTabBar", "4", core::Json{{"index", "3"}});
    auto fourth = tabs->tabBarItems()[3];
    // Counts the button's direct subviews, where setBadge puts the dot; viewWithTag would find one
    // and not reveal a second.
    int dots = 0;
    for (auto& v : fourth->subviews())
        dots += v->tag() == MWCustomTabBarController::kBadgeTag ? 1 : 0;
    EXPECT_EQ(dots, 1) << "a new badge replaces the old one";

    ASSERT_TRUE(ui::TestDriver::tap(fourth));
    EXPECT_EQ(tabs->selectedIndex(), 3);
    EXPECT_EQ(MWUserDefaults::integerForKey("tabBarBadgeValue"), 0);
    EXPECT_EQ(fourth->viewWithTag(MWCustomTabBarController::kBadgeTag), nullptr);
}

} // namespace
