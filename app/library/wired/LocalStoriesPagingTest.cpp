// The local stories screen over a folder longer than a page: it reads the rows a page at a time, yet
// lists, orders, counts, ticks, deletes and plays every story of the folder as a whole-folder read does.
// The whole-folder read (readStorysFromLocal, sorted as the Part's orders say by MWHelper) is the oracle.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/foundation/CDStory.h"
#include "app/foundation/MWHelper.h"
#include "app/foundation/MWLocalStoryHelper.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/library/MWDownLoadManager.h"
#include "app/library/MWLocalStoryController.h"
#include "app/library/MWLocalStoryPager.h"
#include "app/library/MWMyPageStoryCell.h"
#include "app/library/MWMyStoryHeaderView.h"
#include "app/library/wired/LibraryScreenTestSupport.h"
#include "app/player/MWPlayerHelper.h"

namespace local_stories_paging_test {

using namespace library_screen_test;
using Screen = MWLocalStoryController;

constexpr int64_t kStories = 45; // two pages and a part
constexpr size_t kPage = MWLocalStoryPager::kPageSize;

class LocalStoriesPagingTest : public LibraryScreenTest {
protected:
    // Stories 1..n made local as finished downloads are, with every sort key varied: download stamps all
    // different and not in id order, three albums whose names differ in a number, places in the album,
    // play counts with many ties (decided by the id).
    void makeLocal(int64_t first, int64_t last) {
        Stories stories;
        for (int64_t id = first; id <= last; ++id) {
            auto s = story(id);
            s->setDownloadStamp(1000 + double(id * 37 % 101));
            s->setAlbumid(id % 3 + 1);
            s->setCategoryName("专辑" + std::to_string(id % 5 * 5));
            s->setOrderby(id % 4);
            s->setPlayCounts(id % 6);
            stories.push_back(s);
        }
        ASSERT_TRUE(runOnWorkQueueAndWait([&] {
            for (const auto& s : stories)
                engine->addStoryToLocal(s);
        }));
        core::RunLoop::main()->runUntilIdle();
    }

    std::shared_ptr<Screen> open(int order) {
        MWUserDefaults::setLocalSortIndex(order);
        auto screen = std::make_shared<Screen>();
        screen->setLocalType(0);
        push(screen);
        // The folder is counted on the work queue's thread; the table grows once the count is back.
        EXPECT_TRUE(drainWorkQueueAndLoop());
        return screen;
    }

    // The row's cell, the table scrolled to it first (as a person scrolls down to it).
    static std::shared_ptr<MWMyPageStoryCell> scrolledCell(const Screen& screen, int row) {
        auto table = screen.tableView();
        table->scrollToRowAtIndexPath(ui::IndexPath{0, row}, ui::TableViewScrollPosition::Top, false);
        TestDriver::runDue();
        return std::dynamic_pointer_cast<MWMyPageStoryCell>(table->cellForRowAtIndexPath({0, row}));
    }
    // Every row's title, scrolling down through the whole table.
    static std::vector<std::string> allRowNames(const Screen& screen) {
        std::vector<std::string> names;
        const int rows = screen.tableView()->numberOfRowsInSection(0);
        for (int r = 0; r < rows; ++r) {
            auto cell = scrolledCell(screen, r);
            names.push_back(cell ? cell->oneTitle()->text() : "<no cell>");
        }
        return names;
    }
    // What a whole-folder read lists, in the order.
    static Stories wholeFolder(int order) {
        return MWHelper::sortedLocalStories(MWLocalStoryHandler::readStorysFromLocal(), order);
    }
    static std::vector<std::string> namesOf(const Stories& stories) {
        std::vector<std::string> names;
        for (const auto& s : stories)
            names.push_back(s->name().value_or(""));
        return names;
    }
    // What a row shows and plays of its story.
    using Fields = std::tuple<int64_t, std::optional<int64_t>, std::optional<std::string>,
                              std::optional<int64_t>, int64_t, std::optional<double>, std::optional<int64_t>>;
    static std::vector<Fields> fieldsOf(const Stories& stories) {
        std::vector<Fields> out;
        for (const auto& s : stories)
            out.emplace_back(s->storyID(), s->albumid(), s->categoryName(), s->orderby(), s->stamp(),
                             s->downloadStamp(), s->playCounts());
        return out;
    }
    static std::shared_ptr<ui::Button> toolbarButton(const Screen& screen, int tag) {
        return std::dynamic_pointer_cast<ui::Button>(screen.editorView()->viewWithTag(tag));
    }
};

// Each order: the table counts every story but only the first page is read; scrolling down reads the rest
// and the rows come in the whole-folder order, carrying the same values.
TEST_F(LocalStoriesPagingTest, EachOrderReadsAPageAtATimeInTheWholeFolderOrder) {
    makeLocal(1, kStories);
    for (int order = 0; order < 3; ++order) {
        SCOPED_TRACE(order);
        auto screen = open(order);
        EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), kStories);
        EXPECT_EQ(screen->items().size(), kPage) << "only the first page is read when the screen opens";
        const Stories whole = wholeFolder(order);
        EXPECT_EQ(allRowNames(*screen), namesOf(whole));
        EXPECT_EQ(fieldsOf(screen->storyItems()), fieldsOf(whole));
    }
}

// Select all ticks the stories not yet read too; an untick is an exception; the batch delete removes
// every ticked story from the device, read or not.
TEST_F(LocalStoriesPagingTest, SelectAllTicksAndDeletesEveryStoryOfTheFolder) {
    makeLocal(1, kStories);
    const int32_t audioBefore = manager->audioCount();
    auto screen = open(0);
    const int64_t kept = screen->storyAtIndex(1)->storyID();
    ASSERT_TRUE(TestDriver::tap(screen->editor()));
    TestDriver::advance(0.5);
    ASSERT_TRUE(TestDriver::tap(toolbarButton(*screen, MWMyStoryHeaderView::kSelectAllTag)));
    EXPECT_EQ(screen->tickedCount(), size_t(kStories));
    EXPECT_EQ(screen->items().size(), kPage) << "ticking every story reads none of them";
    auto cell = scrolledCell(*screen, 1);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(TestDriver::tap(
        std::dynamic_pointer_cast<ui::Button>(cell->contentView()->viewWithTag(Screen::kTickButtonTag))));
    EXPECT_EQ(screen->tickedCount(), size_t(kStories - 1));
    // A row read later comes ticked.
    auto last = scrolledCell(*screen, kStories - 1);
    ASSERT_TRUE(last);
    EXPECT_EQ(std::dynamic_pointer_cast<ui::Button>(last->contentView()->viewWithTag(Screen::kTickButtonTag))
                  ->currentImageName(),
              MWMyStoryHeaderView::kSelectedImage);

    ASSERT_TRUE(TestDriver::tap(toolbarButton(*screen, MWMyStoryHeaderView::kDeleteTag)));
    ASSERT_TRUE(TestDriver::clickAlertButton("确认"));
    ASSERT_TRUE(drainWorkQueue());
    TestDriver::advance(0.5);
    EXPECT_EQ(idsOf(MWLocalStoryHandler::readStorysFromLocal()), std::vector<int64_t>{kept});
    EXPECT_EQ(idsOf(screen->storyItems()), std::vector<int64_t>{kept});
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(manager->audioCount(), audioBefore - int32_t(kStories - 1));
    EXPECT_FALSE(screen->isEditing());
    EXPECT_EQ(screen->tickedCount(), 0u);
}

// The batch add after select all hands the chooser every story, in row order.
TEST_F(LocalStoriesPagingTest, SelectAllHandsTheChooserEveryStory) {
    makeLocal(1, kStories);
    Stories handed;
    MWLocalStoryController::setBatchChooserMaker([&](const Stories& stories) {
        handed = stories;
        return std::shared_ptr<ui::ViewController>();
    });
    auto screen = open(2);
    ASSERT_TRUE(TestDriver::tap(screen->editor()));
    TestDriver::advance(0.5);
    ASSERT_TRUE(TestDriver::tap(toolbarButton(*screen, MWMyStoryHeaderView::kSelectAllTag)));
    ASSERT_TRUE(TestDriver::tap(toolbarButton(*screen, MWMyStoryHeaderView::kBatchAddTag)));
    TestDriver::advance(0.5);
    EXPECT_EQ(namesOf(handed), namesOf(wholeFolder(2)));
    MWLocalStoryController::setBatchChooserMaker(nullptr);
}

// A row deleted from its menu while rows are still unread: once the deletion has run, the rows below are
// neither skipped nor shown twice.
TEST_F(LocalStoriesPagingTest, RowMenuDeleteKeepsTheUnreadRowsInStep) {
    makeLocal(1, kStories);
    auto screen = open(0);
    auto doomed = screen->storyAtIndex(3);
    ASSERT_TRUE(TestDriver::tap(scrolledCell(*screen, 3)->moreButton()));
    TestDriver::advance(0.5);
    ASSERT_TRUE(chooseMenuItem("删除"));
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), kStories - 1);
    // The list read again before the folder is counted anew (as a download finishing elsewhere makes it)
    // keeps the length the table shows, not the one it had before the row went.
    core::NotificationCenter::defaultCenter().post(MWDownLoadManager::kRefreshMystoryViewNotification);
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), kStories - 1);
    ASSERT_TRUE(drainWorkQueue());
    TestDriver::advance(1.5);
    ASSERT_TRUE(drainWorkQueueAndLoop()); // the list read again is counted
    EXPECT_FALSE(MWLocalStoryHandler::hasStoryInLocal(doomed->storyID()));
    const auto names = allRowNames(*screen);
    EXPECT_EQ(names, namesOf(wholeFolder(0)));
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), size_t(kStories - 1));
}

// A download that finishes while the screen is open appears in its place; the table counts it.
TEST_F(LocalStoriesPagingTest, ADownloadFinishingWhileOpenAppears) {
    makeLocal(1, kStories);
    auto screen = open(0);
    (void)scrolledCell(*screen, kStories - 1); // everything read
    auto fresh = story(500);
    fresh->setDownloadStamp(5000); // the newest download
    ASSERT_TRUE(runOnWorkQueueAndWait([&] { engine->addStoryToLocal(fresh); }));
    core::NotificationCenter::defaultCenter().post(MWDownLoadManager::kRefreshMystoryViewNotification);
    TestDriver::runDue();
    // The screen reads its list again once the work queue has run what was queued before it, and then
    // counts the folder on the queue.
    ASSERT_TRUE(drainWorkQueueAndLoop());
    ASSERT_TRUE(drainWorkQueueAndLoop());
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), kStories + 1);
    EXPECT_EQ(allRowNames(*screen), namesOf(wholeFolder(0)));
    EXPECT_EQ(scrolledCell(*screen, 0)->oneTitle()->text(), "故事500");
}

// A row tap hands the player the whole list in the screen's order, not only the rows read so far.
TEST_F(LocalStoriesPagingTest, ARowTapPlaysTheWholeList) {
    makeLocal(1, kStories);
    MWPlayerHelper::resetForTesting();
    auto screen = open(1);
    ASSERT_EQ(screen->items().size(), kPage);
    ASSERT_TRUE(TestDriver::selectRow(screen->tableView(), ui::IndexPath{0, 2}));
    EXPECT_TRUE(MWPlayerHelper::isPlayGuardRaised());
    EXPECT_EQ(namesOf(screen->storyItems()), namesOf(wholeFolder(1)));
    MWPlayerHelper::resetForTesting();
}

// A page read leaves the stored records as they were: nothing for the main context to save, so the next
// page is still read as a page.
TEST_F(LocalStoriesPagingTest, APageReadChangesNoStoredRecord) {
    makeLocal(1, kStories);
    auto folder = MWLocalStoryHelper::getLocalFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(MWLocalStoryPager::count(folder), size_t(kStories));
    const auto page = MWLocalStoryPager::read(folder, 1, kPage, kPage);
    EXPECT_FALSE(CDStory::contextForCurrentThread()->hasChanges());
    const Stories whole = wholeFolder(1);
    EXPECT_EQ(fieldsOf(page), fieldsOf(Stories(whole.begin() + kPage, whole.begin() + 2 * kPage)));
}

} // namespace local_stories_paging_test
