// The engine's services for the older screens: hiding the older tab bar and the daily gift-eggs reset.
#include <gtest/gtest.h>

#include "app/foundation/MWUtilityClass.h"
#include "app/shell/MWGiftEggsAction.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "app/shell/tabbar/MWCustomTabBarController.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

// Each test gets its own engine, working in a temporary home folder, and calls the engine's
// services directly without launching the app. The gift-eggs suite below derives from this
// fixture, so it shares the same setup and teardown.
class EngineOlderServicesTest : public ui::UiTest {
protected:
    // The engine is released while the base fixture still stands. The screen height is
    // process-wide and one test raises it to 568, so it goes back to 480 for the tests that
    // follow.
    void TearDown() override {
        engine.reset();
        ui::Screen::main().setHeight(480);
        ui::UiTest::TearDown();
    }

    std::shared_ptr<MWCustomTabBarController> showOlderTabBar() {
        std::vector<std::shared_ptr<ui::ViewController>> navs;
        for (int i = 0; i < 4; ++i)
            navs.push_back(ui::NavigationController::create(std::make_shared<ui::ViewController>()));
        auto tabs = std::make_shared<MWCustomTabBarController>();
        tabs->setViewControllers(navs);
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        return tabs;
    }

    // Declaration order matters: appHome takes its path from homeDir, and the engine is
    // constructed once both exist. Destruction runs the other way round.
    testing_support::TempDir homeDir;
    core::AppHomeScope appHome{homeDir.str()};
    std::shared_ptr<MWIPhoneStartEngine> engine = std::make_shared<MWIPhoneStartEngine>();
};

TEST_F(EngineOlderServicesTest, HideTabBarRefitsTheOlderTabBarsViewsToTheScreen) {
    // Without an older tab bar in the slot nothing on screen changes.
    auto tabs = showOlderTabBar();
    ui::Rect before = tabs->tabBar()->frame();
    engine->hideTabBar(true);
    EXPECT_EQ(tabs->tabBar()->frame(), before);

    engine->setTabCtr(tabs);
    // Hiding comes first at each height, so the showing pass must undo it. At 480 the bar's top
    // goes to 480, just below the screen, then to 431; at 568 it goes to 568, then 519. The bar
    // keeps its own height, while its sibling views take the computed value as theirs.
    for (double screen : {480.0, 568.0}) {
        ui::Screen::main().setHeight(screen);
        for (bool hide : {true, false}) {
            engine->hideTabBar(hide);
            double height = hide ? screen : screen - 49;
            for (const auto& sub : tabs->view()->subviews()) {
                ui::Rect f = sub->frame();
                if (sub == tabs->tabBar()) {
                    EXPECT_EQ(f, ui::Rect(before.x(), height, before.width(), before.height()))
                        << screen << " hide " << hide;
                } else {
                    EXPECT_EQ(f.height(), height) << screen << " hide " << hide;
                }
            }
        }
    }
    EXPECT_EQ(tabs->customTabBarView()->frame().width(), before.width()) << "widths are kept";
}

struct GiftEggsResetCase {
    const char* name;
    bool plistExists;
    bool splashShownToday;
    int64_t expectedPlayed; // -1: no file afterwards
};

class GiftEggsResetTest : public EngineOlderServicesTest,
                          public ::testing::WithParamInterface<GiftEggsResetCase> {};

TEST_P(GiftEggsResetTest, ClearsTheRetryFlagAndOnANewDayTheCounters) {
    const auto& c = GetParam();
    // The retry flag starts as true, so reading false later proves that the reset cleared it.
    core::Json plist = {
        {"played_count", 3}, {"done_times", 2}, {"show_times", 5}, {"gift_eggs_retry_cancel_flag", true}};
    // The folder is made in every case, so NoCampaign differs from the others only in having no
    // plist.
    core::files::createFolders(MWUtilityClass::getDaduZudodFolderPath());
    if (c.plistExists) {
        ASSERT_TRUE(MWUtilityClass::writeDataToPlistFile(plist, kGiftEggsPlistName));
    }
    engine->setLastDisplaySplashDate(c.splashShownToday ? MWUtilityClass::todayDateString() : "2000-01-01");
    engine->resetGiftEggsCount();

    auto stored = MWUtilityClass::readPlistFileWithPath(kGiftEggsPlistName, 0);
    if (c.expectedPlayed < 0) {
        EXPECT_FALSE(stored) << "the file is never created";
        return;
    }
    ASSERT_TRUE(stored);
    EXPECT_FALSE(MWGiftEggsAction::getRetryCancelFlag());
    EXPECT_EQ((*stored)["played_count"], c.expectedPlayed);
    // done_times follows played_count: both become 0 on a new day, or stay at 2 and 3 on the same
    // day. show_times stays 5 either way.
    EXPECT_EQ((*stored)["done_times"], c.expectedPlayed == 0 ? 0 : 2);
    EXPECT_EQ((*stored)["show_times"], 5);
}

// The last argument turns each case's name into the test's suffix, so names must be unique and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, GiftEggsResetTest,
                         ::testing::Values(GiftEggsResetCase{"NewDay", true, false, 0},
                                           GiftEggsResetCase{"SameDay", true, true, 3},
                                           GiftEggsResetCase{"NoCampaign", false, false, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
