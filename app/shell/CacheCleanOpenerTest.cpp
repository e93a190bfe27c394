// Once the app has started, the disk-space guard's clean-cache answer leads to the cache-clean screen on
// the "My" tab, over that tab's root.
#include <gtest/gtest.h>

#include "app/library/MWCacheCleanController.h"
#include "app/library/MWDownLoadManager.h"
#include "app/shell/ShellTestSupport.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "platform/ui/NavigationController.h"

TEST_F(ShellTest, TheDiskAlertsCleanAnswerOpensTheCacheCleanScreenOnTheMyTab) {
    auto engine = launchLater();
    advance(5.0);
    auto tabs = engine->tabBarController();
    ASSERT_TRUE(tabs);
    ASSERT_GE(tabs->viewControllers().size(), 4u);
    auto myTab = std::dynamic_pointer_cast<ui::NavigationController>(tabs->viewControllers()[3]);
    ASSERT_TRUE(myTab);

    MWDownLoadManager::sharedInstance()->alertViewClickedButtonAtIndex(MWDownLoadManager::kCleanCacheAlertTag,
                                                                       1);
    advance(1.0);
    EXPECT_EQ(tabs->selectedIndex(), 3);
    ASSERT_EQ(myTab->viewControllers().size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<MWCacheCleanController>(myTab->topViewController()));

    // Again from deeper in the stack: back to the root first, so one cache-clean screen is shown.
    MWDownLoadManager::sharedInstance()->alertViewClickedButtonAtIndex(MWDownLoadManager::kCleanCacheAlertTag,
                                                                       1);
    advance(1.0);
    EXPECT_EQ(myTab->viewControllers().size(), 2u);
}
