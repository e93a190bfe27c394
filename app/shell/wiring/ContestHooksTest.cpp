// The contest floor's hooks as the real start-up installs them: an activity page hides the root tab bar
// (its face and the mini player under it) whoever opened it, and its back button brings the bar back.
#include <gtest/gtest.h>

#include "app/contest/page/MWActivityDetailViewController.h"
#include "app/foundation/MWHelper.h"
#include "app/player/MWPlayingViewController.h"
#include "app/shell/ShellTestSupport.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "platform/ui/testing/TestDriver.h"

namespace {

class ContestHooksTest : public ShellTest {};

TEST_F(ContestHooksTest, AnActivityPageHidesTheTabBarWhateverItsOpenerChose) {
    auto engine = launchLater();
    advance(2); // the splash leaves
    auto tabs = engine->tabBarController();
    ASSERT_TRUE(tabs);
    auto nav = MWHelper::selectedNavigationController();
    ASSERT_TRUE(nav);
    auto tabBarShown = [&] {
        return tabs->tabBar()->window() && ui::TestDriver::isVisible(*tabs->tabBar()) &&
               !tabs->playingController()->view()->isHidden();
    };
    ASSERT_TRUE(tabBarShown());

    for (bool openerHides : {false, true}) {
        SCOPED_TRACE(openerHides);
        auto data = std::make_shared<MWBusinessData>();
        data->title = "亲子阅读周";
        auto page = MWActivityDetailViewController::initWithData(data, openerHides);
        nav->pushViewController(page, false);
        advance(0.5);
        EXPECT_FALSE(tabBarShown()) << "the tab bar or the mini player is still on the page";

        ASSERT_TRUE(page->leftItemButton());
        ASSERT_TRUE(ui::TestDriver::tap(page->leftItemButton()));
        advance(1);
        EXPECT_NE(nav->topViewController(), page);
        EXPECT_TRUE(tabBarShown()) << "back on the tab's screen, the tab bar is back";
    }
    awaitRequestsAndWork();
}

} // namespace
