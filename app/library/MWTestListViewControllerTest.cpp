// The minimal test list: it asks through a plain action that never answers, and shows each answered
// object's picture address and title in its own rows.
#include <gtest/gtest.h>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWResourcePathCode.h"
#include "app/library/MWTestListViewController.h"
#include "app/protocol/transport/MWCategoryData.h"
#include "app/protocol/transport/MWStory.h"
#include "platform/core/AppFolders.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

class TestListTest : public ui::UiTest {
protected:
    void TearDown() override {
        // The rows' pictures point at a closed port; their failures must land in this case.
        EXPECT_TRUE(core::RunLoop::main()->runUntil(
            [] { return net::HttpClient::shared().activeCount() == 0; }, std::chrono::seconds(10)));
        ui::UiTest::TearDown();
    }
    // The order of these two matters: members are made from top to bottom and destroyed in
    // reverse, so the directory exists before appHome takes its path and outlives it.
    testing_support::TempDir homeDir;
    core::AppHomeScope appHome{homeDir.str()};
};

TEST_F(TestListTest, PlainActionNeverAnswersAndAnsweredObjectsFillTheRows) {
    auto screen = std::make_shared<MWTestListViewController>();
    window->setRootViewController(ui::NavigationController::create(screen));
    window->makeKeyAndVisible();
    advance(1);
    EXPECT_EQ(screen->actionState(), MWListViewController::StateRequesting);
    EXPECT_TRUE(screen->loadingView());
    EXPECT_EQ(screen->action()->actionDelegate().lock(), nullptr) << "the plain action reports to nobody";

    auto story = std::make_shared<MWStory>();
    // The id, domain and picture folder set here together make the address expected below: folder
    // pics/2014 and id 5 end in pics/2014/5.png.
    story->setStoryId("5");
    story->setTitle("月亮");
    story->setDomain("127.0.0.1:1");
    story->setSpic(MWResourcePathScramble("pics/2014"));
    auto category = std::make_shared<MWCategoryData>();
    category->title = "童话";
    category->iconURL = "http://127.0.0.1:1/c.png";
    // One object for each way through updateTableViewCell(): a story, a category, and an MWAStory,
    // which matches neither and so leaves its row's strings empty.
    auto items = std::make_shared<MWCacheArray>(MWCacheArray{MWCacheValue(story), MWCacheValue(category),
                                                             MWCacheValue(std::make_shared<MWAStory>())});
    // With no delegate on the action no answer can arrive by that road, so the case plays the
    // action's part and hands the list its objects directly.
    screen->onAction(screen->action(), MWActionData(items));
    advance(1);
    EXPECT_EQ(screen->actionState(), MWListViewController::StateLoaded);

    struct Row {
        std::string title;
        std::string picture;
    };
    // The entries stand in the order of the items above, since row n is compared with entry n.
    std::vector<Row> expected{
        {"月亮", "http://127.0.0.1:1/pics/2014/5.png"}, {"童话", "http://127.0.0.1:1/c.png"}, {"", ""}};
    auto table = screen->tableView();
    for (int row = 0; row < 3; ++row) {
        auto cell =
            std::dynamic_pointer_cast<MWTestCell>(table->cellForRowAtIndexPath(ui::IndexPath{0, row}));
        ASSERT_TRUE(cell) << "row " << row;
        // The second line is checked for presence only; the title and picture are compared by
        // content as well.
        ASSERT_TRUE(cell->titleLabel() && cell->netImageView() && cell->descLabel());
        EXPECT_EQ(cell->titleLabel()->text(), expected[row].title) << row;
        EXPECT_EQ(cell->netImageView()->urlPath(), expected[row].picture) << row;
        EXPECT_EQ(cell->titleLabel()->superview(), cell->contentView());
    }
    EXPECT_TRUE(ui::TestDriver::findView("月亮")) << "the title is on screen";

    // Leaving releases the action; coming back makes a new plain one that reports to nobody either.
    auto first = screen->action();
    screen->navigationController()->pushViewController(std::make_shared<ui::ViewController>(), false);
    screen->navigationController()->popViewController(false);
    advance(1);
    // The old action is still held by first, so a new one cannot be given the same address and
    // comparing the pointers really tells them apart.
    EXPECT_NE(screen->action(), first);
    EXPECT_EQ(screen->action()->actionDelegate().lock(), nullptr);
}

} // namespace
