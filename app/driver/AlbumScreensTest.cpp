// The command mode's album screen: "open album ID [video]" pushes the album's story list, which loads its
// first page from the content server; bad arguments are refused and push nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app/catalogue/MWOneBookStorysController.h"
#include "app/driver/CommandMode.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/foundation/MWHelper.h"
#include "app/shell/ShellTestSupport.h"
#include "platform/core/Config.h"
#include "platform/ui/testing/TestDriver.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/LibraryCatalogue.h"
#include "testing/support/TempDirTestSupport.h"

namespace album_screens_test {

using content_server::LibraryCatalogue;

class AlbumCommandTest : public CommandServerTest {
protected:
};

TEST_F(AlbumCommandTest, OpensAnAlbumByIdAndRefusesBadArguments) {
    launchLater();
    auto lines = run("open album " + std::to_string(LibraryCatalogue::kHundredAlbumID) + "\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "ok");
    auto album = std::dynamic_pointer_cast<MWOneCategoryController>(top());
    ASSERT_TRUE(album);
    EXPECT_EQ(album->albumid(), std::to_string(LibraryCatalogue::kHundredAlbumID));
    EXPECT_FALSE(album->isVideo());
    ASSERT_TRUE(core::RunLoop::main()->runUntil(
        [&] { return !album->currentAction() && album->itemArray().size() == 99; },
        std::chrono::seconds(10)));
    EXPECT_EQ(album->bookTitle(), LibraryCatalogue::shared().album(LibraryCatalogue::kHundredAlbumID)->name);

    lines = run("open album 20010 video\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "ok");
    auto video = std::dynamic_pointer_cast<MWOneBookStorysController>(top());
    ASSERT_TRUE(video);
    EXPECT_TRUE(video->isVideo());

    const auto before = top();
    lines = run("open album\nopen album x\nopen album 12 sideways\n");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "failed: open album: a number is missing");
    EXPECT_EQ(lines[2], "failed: open album: not a whole number: \"x\"");
    EXPECT_EQ(lines[3], "failed: open album: ID [video]");
    EXPECT_EQ(top(), before) << "a refused open pushes nothing";
}

TEST_F(AlbumCommandTest, AStoryRowsMenuButtonAnswersToItsWord) {
    // The rows make their menu button at the first touch; "tap 更多" still finds it by its word and opens
    // the story's menu, as a finger on the dots would.
    launchLater();
    advance(5); // the splash goes
    ASSERT_EQ(run("open album " + std::to_string(LibraryCatalogue::kHundredAlbumID) + "\n").back(), "ok");
    auto album = std::dynamic_pointer_cast<MWOneCategoryController>(top());
    ASSERT_TRUE(album);
    ASSERT_TRUE(core::RunLoop::main()->runUntil(
        [&] { return !album->currentAction() && album->itemArray().size() == 99; },
        std::chrono::seconds(10)));
    ASSERT_FALSE(ui::TestDriver::findView("添加到自定义列表"));

    auto lines = run("tap 更多\nwait 1\n");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "ok");
    EXPECT_TRUE(ui::TestDriver::findView("添加到自定义列表")) << "the story menu is open";
}

// The rows on screen ask for their pictures as the album's first page lands, while the command mode waits:
// a picture taken after "wait" shows the stories' own pictures, not the default the rows were made with.
TEST_F(AlbumCommandTest, TheRowsPicturesArriveWhileTheModeWaits) {
    launchLater();
    advance(5); // the splash goes
    ASSERT_EQ(run("open album " + std::to_string(LibraryCatalogue::kLargestAlbumID) + "\n").back(), "ok");
    auto album = std::dynamic_pointer_cast<MWOneCategoryController>(top());
    ASSERT_TRUE(album);
    // The main loop runs as a "wait" runs it: nothing lays the screen out meanwhile.
    const auto cells = [&] { return ui::TestDriver::findAll<MWOneBookStorysCell>(album->tableView()); };
    const bool arrived = core::RunLoop::main()->runUntil(
        [&] {
            const auto shown = cells();
            return !shown.empty() && std::all_of(shown.begin(), shown.end(), [](const auto& cell) {
                return cell->iconView()->isFinish();
            });
        },
        std::chrono::seconds(10));
    ASSERT_TRUE(arrived) << cells().size() << " rows, items " << album->receivedItems().size();
    for (const auto& cell : cells()) {
        EXPECT_NE(cell->iconView()->image(), cell->iconView()->defaultImage());
    }
}

} // namespace album_screens_test
