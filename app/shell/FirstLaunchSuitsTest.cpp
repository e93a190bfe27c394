// A first launch through the real start-up does on its first screen only what that screen needs. The
// built-in companion suits are unpacked after the launch's turn, and the companion screen opened before that
// has finished still shows them once they are stored; the story folder's empty property lists are written
// on the next turn (a list written first keeps its entries); the caches the first screen reads are not
// flushed to disk only to be read empty; the built-in folders are in the library file at once.
#include <gtest/gtest.h>

#include "app/companion/MWMHelper.h"
#include "app/companion/scene/MWZireSuitCellView.h"
#include "app/companion/scene/MWZireViewController.h"
#include "app/companion/scene/MWZiruDaziPlayingViewController.h"
#include "app/foundation/CDFolder.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/shell/MWNewSplash40View.h"
#include "app/shell/ShellTestSupport.h"
#include "platform/core/Files.h"
#include "platform/core/PropertyList.h"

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

TEST_F(FirstLaunchSuitsTest, AFirstLaunchWritesItsListsAndFlushesItsStoresAfterTheFirstScreen) {
    const char* lists[] = {"localStoryListNew", "hasReadStory", "ziruDaziSkinNew", "bookFile"};
    const core::Json marks{{"home", {{"plistBookShowNew", 1}}}};
    {
        // Any flush of a store file while the first screen is built fails, so that one would show.
        core::files::ScopedWriteFault noStoreFlush(
            {core::files::WriteCall::Sync, 1, EIO, true, "_DB.sqlite"});
        delegate_ = std::make_shared<MWAppDelegate>();
        ui::Application::shared().setDelegate(delegate_);
        ui::Application::shared().launch();
        delegate_->window()->layoutIfNeeded();
        EXPECT_TRUE(viewWithTag(kMWNewSplash40ViewTag)) << "the welcome pages are the first screen";
        EXPECT_FALSE(core::files::writeFaultFired())
            << "a store was flushed while the first screen was built";

        for (const char* name : lists) {
            EXPECT_FALSE(core::files::exists(MWUtilityClass::fileWithPath(std::string(name) + ".plist")))
                << name;
        }
        // Whatever writes a list before the seeding keeps what it wrote.
        ASSERT_TRUE(MWUtilityClass::writeDataToPlistFile(marks, "bookFile"));
        // The six built-in folders are written already (another connection reads them from the file).
        auto gw = GWStore::storeForName("CDLocalStorys");
        auto library = store::Store::create(gw->databasePath(), gw->managedObjectModel());
        auto fetch = store::FetchRequest("CDFolder");
        fetch.predicate = store::Key("folderType") == CDFolder::kTypeBuiltIn;
        auto count = library->context()->count(fetch);
        ASSERT_TRUE(count);
        EXPECT_EQ(count.value(), 6u);
        library->reset();
    }
    // The next turn: the library's saves are flushed and the lists written.
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(MWUtilityClass::readPlistFileWithPath("localStoryListNew", 1), core::Json::array());
    EXPECT_EQ(MWUtilityClass::readPlistFileWithPath("hasReadStory", 1), core::Json::array());
    EXPECT_EQ(MWUtilityClass::readPlistFileWithPath("ziruDaziSkinNew", 1), core::Json::array());
    EXPECT_EQ(MWUtilityClass::readPlistFileWithPath("bookFile", 0), marks);
    drainWorkQueue();
}

} // namespace
