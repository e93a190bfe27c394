// Once the app has started, "add to a custom list" on the library screens leads to the list chooser: from a
// story row's menu with that story, and from the local list's edit toolbar with the ticked stories. The
// library screens only hold a maker for the chooser; the launch sets it.
#include <gtest/gtest.h>

#include "app/account/MWMyPageViewController.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWHelper.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/library/MWCustomListChooseController.h"
#include "app/library/MWLocalStoryController.h"
#include "app/shell/ShellTestSupport.h"
#include "platform/ui/NavigationController.h"

using LibraryChooserWiringTest = ShellTest;

TEST_F(LibraryChooserWiringTest, TheLocalListsMenuAndBatchAddOpenTheListChooser) {
    // Only the launch can set them.
    MWMyStoryBaseController::setCustomListChooserMaker(nullptr);
    MWLocalStoryController::setBatchChooserMaker(nullptr);
    launchLater();
    advance(5);

    auto story = std::make_shared<MWAStory>();
    story->setStoryID(4711);
    story->setName("小兔乖乖");
    story->setIsVideo(false);
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
        [story] { MWLocalStoryHandler::addStoryToLocal(story); }, {}));
    drainWorkQueue();

    // The local audio list, opened from the My tab as a person opens it.
    auto tabs = MWHelper::tabBarController();
    ASSERT_TRUE(tabs);
    tabs->setSelectedIndex(3);
    advance(1);
    auto nav = MWHelper::selectedNavigationController();
    ASSERT_TRUE(nav);
    auto page = std::dynamic_pointer_cast<MWMyPageViewController>(nav->viewControllers().front());
    ASSERT_TRUE(page);
    ASSERT_TRUE(ui::TestDriver::selectRow(page->categoryList(), ui::IndexPath{1, 0}));
    advance(1);
    auto local = std::dynamic_pointer_cast<MWLocalStoryController>(nav->topViewController());
    ASSERT_TRUE(local);
    ASSERT_EQ(local->items().size(), 1u);

    // A row's menu: the chooser with that one story.
    local->popMenuAddTo(local->storyAtIndex(0));
    advance(1);
    auto chooser = std::dynamic_pointer_cast<MWCustomListChooseController>(nav->topViewController());
    ASSERT_TRUE(chooser) << "the row menu's add opens the list chooser";
    ASSERT_TRUE(chooser->story());
    EXPECT_EQ(chooser->story()->storyID(), 4711);
    EXPECT_TRUE(chooser->selectStoryList().empty());
    nav->popViewController(false);
    advance(1);
    ASSERT_EQ(nav->topViewController(), local);

    // The edit toolbar: every row ticked, then "添加到": the chooser with the ticked stories.
    local->editorItemPress();
    advance(1);
    local->myStoryHeaderViewAllSelected();
    local->myStoryHeaderViewBatchAdd();
    advance(1);
    chooser = std::dynamic_pointer_cast<MWCustomListChooseController>(nav->topViewController());
    ASSERT_TRUE(chooser) << "the batch add opens the list chooser";
    ASSERT_EQ(chooser->selectStoryList().size(), 1u);
    EXPECT_EQ(chooser->selectStoryList().front()->storyID(), 4711);
}
