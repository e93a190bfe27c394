// The companion playing screen's setting button opens the real scene update screen over itself: a person
// sees its title, both tabs and a back button, and the back button takes them to the companion again, as
// often as they like.
#include <gtest/gtest.h>

#include "app/companion/CompanionTestSupport.h"
#include "app/companion/scene/MWZiruDaziPlayingViewController.h"
#include "app/companion/screens/MWSceneUpdateViewController.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/PlayerTestSupport.h"
#include "platform/core/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"
#include "platform/ui/testing/ViewDump.h"

namespace {

using ui::TestDriver;

class CompanionSceneScreenTest : public CompanionServerTest {
protected:
    void SetUp() override {
        CompanionServerTest::SetUp();
        ui::Application::reset();
        player_testing::resetFloorPlayers();
        MWMHelper::init();
        onWorkQueue([] {});
        MWZiruDaziPlayingViewController::setSceneUpdateScreenFactory(
            [] { return std::make_shared<MWSceneUpdateViewController>(); });
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        MWUserDefaults::setZiruDaziHelpPageShown();
        screen = std::make_shared<MWZiruDaziPlayingViewController>();
        screen->setPlayer(MWStoryPlayerAction::sharedPlayer());
        window->addSubview(screen->view());
        TestDriver::advance(1.1); // past the buttons' first guard
    }
    void TearDown() override {
        screen->cancel();
        screen.reset();
        MWZiruDaziPlayingViewController::setSceneUpdateScreenFactory(nullptr);
        window.reset();
        core::RunLoop::main()->runUntilIdle();
        MWAnimationDownloadManager::destroyShared();
        player_testing::resetFloorPlayers();
        ui::Application::reset();
        CompanionServerTest::TearDown();
    }
    // Whether the text is on screen, shown by a visible view inside the scene screen.
    bool shows(const std::string& text) const {
        auto nav = screen->settingNavigationControllerIfMade();
        if (!nav || !nav->view()->superview()) {
            return false;
        }
        for (const auto& v : TestDriver::findViews(text, nav->view())) {
            if (TestDriver::isVisible(*v)) {
                return true;
            }
        }
        return false;
    }
    // The back button in the scene screen's bar (null when it has none).
    std::shared_ptr<ui::Button> backButton() const {
        auto nav = screen->settingNavigationControllerIfMade();
        auto top =
            std::dynamic_pointer_cast<MWSceneUpdateViewController>(nav ? nav->topViewController() : nullptr);
        auto button = top ? top->leftItemButton() : nullptr;
        return button && button->superview() == nav->navigationBar() ? button : nullptr;
    }

    core::ManualClockScope clock;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<MWZiruDaziPlayingViewController> screen;
};

TEST_F(CompanionSceneScreenTest, TheSettingButtonShowsTheSceneScreenWithTitleTabsAndAWayBack) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(TestDriver::tap(screen->settingButton()));
        ASSERT_TRUE(waitFor([&] { return shows("动画及背景"); })) << "no title on the scene screen\n"
                                                                  << ui::dumpView(*window);
        for (const char* tab : {"动画", "背景"}) {
            EXPECT_TRUE(shows(tab)) << tab;
        }
        auto back = backButton();
        ASSERT_TRUE(back) << "no way back from the scene screen";
        ASSERT_TRUE(TestDriver::isVisible(*back));
        ASSERT_TRUE(TestDriver::tap(back));
        EXPECT_FALSE(screen->settingNavigationControllerIfMade()->view()->superview());
        EXPECT_TRUE(TestDriver::isVisible(*screen->settingButton())) << "the companion is shown again";
        TestDriver::advance(1.1); // past the setting button's guard
    }
}

} // namespace
