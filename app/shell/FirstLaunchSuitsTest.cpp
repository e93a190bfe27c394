// The built-in companion suits after a first launch through the real start-up: their packages are unpacked
// after the launch's turn (not while the first screen is built), and the companion screen opened before
// that has finished still shows them once they are stored.
#include <gtest/gtest.h>

#include "app/companion/MWMHelper.h"
#include "app/companion/scene/MWZireSuitCellView.h"
#include "app/companion/scene/MWZireViewController.h"
#include "app/companion/scene/MWZiruDaziPlayingViewController.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/shell/ShellTestSupport.h"

namespace {

class FirstLaunchSuitsTest : public ShellTest {};

TEST_F(FirstLaunchSuitsTest, TheCompanionScreenOpenedRightAfterAFirstLaunchListsTheBuiltInSuits) {
    delegate_ = std::make_shared<MWAppDelegate>();
    ui::Application::shared().setDelegate(delegate_);
    ui::Application::shared().launch();
    EXPECT_FALSE(MWMHelper::builtInSuitsInstalled()) << "the packages are unpacked after the first screen";

    // Still in the launch's turn: the picker opens over a store that holds no suit yet.
    auto screen = std::make_shared<MWZiruDaziPlayingViewController>();
    screen->setPlayer(MWStoryPlayerAction::sharedPlayer());
    delegate_->window()->addSubview(screen->view());
    screen->openSuitsView();
    EXPECT_TRUE(screen->suitCells().empty());
    EXPECT_TRUE(screen->zireViewController()->allObjects().empty());

    drainWorkQueue();
    ASSERT_TRUE(MWMHelper::builtInSuitsInstalled());
    std::vector<int32_t> rows;
    for (const auto& cell : screen->suitCells())
        rows.push_back(cell->data()->suit_id());
    EXPECT_EQ(rows, (std::vector<int32_t>{2, 3, 1})) << "the background suits, newest first";
    EXPECT_EQ(MWUserDefaults::currentSuitID(), 2);
    EXPECT_FALSE(screen->zireViewController()->allObjects().empty()) << "the scene of suit 2 is built";

    // A screen opened later finds them at once.
    auto later = std::make_shared<MWZiruDaziPlayingViewController>();
    later->setPlayer(MWStoryPlayerAction::sharedPlayer());
    delegate_->window()->addSubview(later->view());
    later->openSuitsView();
    EXPECT_EQ(later->suitCells().size(), 3u);

    screen->cancel();
    later->cancel();
    screen->view()->removeFromSuperview();
    later->view()->removeFromSuperview();
}

} // namespace
