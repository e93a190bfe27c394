// The category tab and screen from the command mode, against the content server: "tab 1" shows the grid
// of the current age (waiting for the age plans on a first start), "open category ID" pushes a category
// that pages its albums; bad arguments are refused and push nothing.
#include <gtest/gtest.h>

#include <sstream>

#include "app/catalogue/MWStoryBookViewController.h"
#include "app/catalogue/MWStoryCategoryViewController.h"
#include "app/foundation/MWHelper.h"
#include "app/shell/ShellTestSupport.h"
#include "app/shell/command/CommandMode.h"
#include "platform/core/Config.h"
#include "testing/content-server/CategoryServant.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/LibraryCatalogue.h"
#include "testing/support/TempDirTestSupport.h"

namespace category_screens_test {

using content_server::CategoryServant;
using content_server::LibraryCatalogue;

// One content server lives for the whole suite, while SetUp runs for each test and copies that
// server's settings into the shared config. The tests act through command text and judge the
// result by the reply lines and by the controller left on top.
class CategoryCommandTest : public ShellTest {
protected:
    static void SetUpTestSuite() {
        root_ = new testing_support::TempDir();
        server_ = new content_server::ContentServer();
        // The data directory lies under root_, so the temporary directory has to exist before the
        // server starts.
        auto status = server_->start((root_->path() / "data").string());
        ASSERT_TRUE(status.ok()) << status.error().message;
    }
    static void TearDownTestSuite() {
        // Reverse order of creation: the server goes first because its data lies inside the
        // directory.
        delete server_;
        server_ = nullptr;
        delete root_;
        root_ = nullptr;
    }
    void SetUp() override {
        ShellTest::SetUp();
        const auto config = server_->appConfig();
        // The settings are written here, before the test body calls launchLater(), so the launch
        // already finds them.
        for (const auto& [key, value] : config.items()) {
            core::Config::shared().set(key, value);
        }
    }
    static std::vector<std::string> run(const std::string& commands) {
        std::istringstream in(commands);
        std::ostringstream out;
        CommandMode mode;
        mode.run(in, out);
        std::vector<std::string> lines;
        std::istringstream replies(out.str());
        for (std::string line; std::getline(replies, line);)
            lines.push_back(line);
        return lines;
    }
    static std::shared_ptr<ui::ViewController> top() {
        auto nav = MWHelper::selectedNavigationController();
        return nav ? nav->topViewController() : nullptr;
    }
    static bool waitFor(const std::function<bool()>& pred) {
        return core::RunLoop::main()->runUntil(pred, std::chrono::seconds(10));
    }

    static inline testing_support::TempDir* root_ = nullptr;
    static inline content_server::ContentServer* server_ = nullptr;
};

TEST_F(CategoryCommandTest, TabOneShowsTheGridAndOpenCategoryPagesItsAlbums) {
    launchLater();
    auto lines = run("tab 1\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "ok");
    auto tab = std::dynamic_pointer_cast<MWStoryCategoryViewController>(top());
    ASSERT_TRUE(tab);
    // The grid holds one item more than the age has categories: with 8 categories the wait below
    // ends at 9.
    const size_t expected = LibraryCatalogue::shared().categoriesOfAge(tab->selectAgeID()).size() + 1;
    ASSERT_TRUE(waitFor([&] { return !tab->currentAction() && tab->itemArray().size() == expected; }))
        << "the age plans, then the categories of the current age";
    EXPECT_FALSE(tab->errorView());

    // The trailing 1 is the optional age, read back below through ageID().
    lines = run("open category " + std::to_string(CategoryServant::kPagedCategoryID) + " 1\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "ok");
    auto category = std::dynamic_pointer_cast<MWStoryBookViewController>(top());
    ASSERT_TRUE(category);
    EXPECT_EQ(category->ageID(), 1u);
    ASSERT_TRUE(waitFor([&] { return !category->currentAction() && !category->itemArray().empty(); }));
    EXPECT_EQ(category->itemArray().size(), CategoryServant::kPagedCategoryPage);
    EXPECT_TRUE(category->loadMoreFooter());

    // Holding the pointer keeps this controller alive, so the comparison at the end is by
    // identity.
    const auto before = top();
    lines = run("open category\nopen category x\nopen category 5 y\n");
    // One greeting and three refusals.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "failed: open category: a number is missing");
    EXPECT_EQ(lines[2], "failed: open category: not a whole number: \"x\"");
    EXPECT_EQ(lines[3], "failed: open category: ID [AGE]: not a whole number: \"y\"");
    EXPECT_EQ(top(), before) << "a refused open pushes nothing";
}

} // namespace category_screens_test
