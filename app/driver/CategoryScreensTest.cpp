// The category tab and screen from the command mode, against the content server: "tab 1" shows the grid
// of the current age (waiting for the age plans on a first start), "open category ID" pushes a category
// that pages its albums; bad arguments are refused and push nothing.
#include <gtest/gtest.h>

#include <sstream>

#include "app/catalogue/MWStoryBookViewController.h"
#include "app/catalogue/MWStoryCategoryViewController.h"
#include "app/driver/CommandMode.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/foundation/MWHelper.h"
#include "app/shell/ShellTestSupport.h"
#include "platform/core/Config.h"
#include "testing/content-server/CategoryServant.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/LibraryCatalogue.h"
#include "testing/support/TempDirTestSupport.h"

namespace category_screens_test {

using content_server::CategoryServant;
using content_server::LibraryCatalogue;

class CategoryCommandTest : public CommandServerTest {
protected:
    static bool waitFor(const std::function<bool()>& pred) {
        return core::RunLoop::main()->runUntil(pred, std::chrono::seconds(10));
    }
};

TEST_F(CategoryCommandTest, TabOneShowsTheGridAndOpenCategoryPagesItsAlbums) {
    launchLater();
    advance(5); // the splash goes
    auto lines = run("tab 1\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "ok");
    auto tab = std::dynamic_pointer_cast<MWStoryCategoryViewController>(top());
    ASSERT_TRUE(tab);
    const size_t expected = LibraryCatalogue::shared().categoriesOfAge(tab->selectAgeID()).size() + 1;
    ASSERT_TRUE(waitFor([&] { return !tab->currentAction() && tab->itemArray().size() == expected; }))
        << "the age plans, then the categories of the current age";
    EXPECT_FALSE(tab->errorView());

    lines = run("open category " + std::to_string(CategoryServant::kPagedCategoryID) + " 1\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "ok");
    auto category = std::dynamic_pointer_cast<MWStoryBookViewController>(top());
    ASSERT_TRUE(category);
    EXPECT_EQ(category->ageID(), 1u);
    ASSERT_TRUE(waitFor([&] { return !category->currentAction() && !category->itemArray().empty(); }));
    EXPECT_EQ(category->itemArray().size(), CategoryServant::kPagedCategoryPage);
    EXPECT_TRUE(category->loadMoreFooter());

    const auto before = top();
    lines = run("open category\nopen category x\nopen category 5 y\n");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "failed: open category: a number is missing");
    EXPECT_EQ(lines[2], "failed: open category: not a whole number: \"x\"");
    EXPECT_EQ(lines[3], "failed: open category: ID [AGE]: not a whole number: \"y\"");
    EXPECT_EQ(top(), before) << "a refused open pushes nothing";
}

} // namespace category_screens_test
