// The collections screens and requests driven against the local content server: paging of the list and of
// one collection, "new" marks, headers given, cached or asked, and failures.
#include <gtest/gtest.h>

#include "app/catalogue/MWCategoryCell.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/home/discover/DiscoverTestSupport.h"
#include "app/home/discover/MWGetCollectionAction.h"
#include "app/home/discover/MWWellChosenController.h"
#include "app/protocol/wire/HomeStructures.h"

namespace discover_test {
namespace {

using ui::TestDriver;

// Screens opened within one case share the user defaults and the MWDataManager instance, so a
// second openCollections shows what the first left behind. Cases that need the saved state rather
// than the one in memory call destroyInstance between the two.
class MWWellChosenControllerTest : public DiscoverScreenTest {
protected:
    void SetUp() override {
        DiscoverScreenTest::SetUp();
        // Video stays on by default so that table rows and received items share one index;
        // switched off, the rows skip the video collections and the two drift apart.
        MWUserDefaults::setBool(true, "videoEnable");
    }
    // The default of 99 is one full page, matching the uAgeplanID the first request carries. The
    // wait counts received items, not visible rows, so it also works while video is switched off.
    std::shared_ptr<MWWellChosenController> openCollections(size_t count = 99) {
        auto screen = MWWellChosenController::initWithHomeData(DiscoverServant::kCollectionsHomeID, "精选");
        show(screen);
        EXPECT_TRUE(waitForItems(*screen, count));
        TestDriver::runDue();
        return screen;
    }
    // Indexes the unfiltered received list. The result equals the book of table row i only while
    // no video collection is hidden.
    std::shared_ptr<MWBook> bookAt(const MWBaseActionViewController& screen, size_t i) {
        return screen.receivedItems()[i].as<MWBook>();
    }
    static std::string idText(uint32_t id) { return std::to_string(id); }
};

TEST_F(MWWellChosenControllerTest, CollectionsPageAfterTheLastCollectionReceived) {
    auto screen = openCollections();
    auto sent = lastRequest<SGetCollectionsReq>();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->uHomeID, DiscoverServant::kCollectionsHomeID);
    EXPECT_EQ(sent->sComm.uAgeplanID, 99u);
    EXPECT_EQ(sent->sComm.uLastID, 0u);
    auto first = bookAt(*screen, 0);
    EXPECT_EQ(first->bookID(), idText(DiscoverServant::kFirstCollectionID));
    EXPECT_EQ(first->storyCount(), static_cast<int32_t>(DiscoverServant::kBigCollectionStoryCount));
    EXPECT_FALSE(first->picURL().empty());

    ASSERT_TRUE(pullUpAtTheEnd(*screen));
    ASSERT_TRUE(waitForItems(*screen, DiscoverServant::kCollectionCount));
    // Ids run on from kFirstCollectionID, so the last of the 99 collections received, at index 98,
    // has the id kFirstCollectionID + 98. The next page must continue from exactly that one.
    EXPECT_EQ(lastRequest<SGetCollectionsReq>()->sComm.uLastID, DiscoverServant::kFirstCollectionID + 98);
    EXPECT_EQ(bookAt(*screen, 99)->bookID(), idText(DiscoverServant::kFirstCollectionID + 99));

    // With video switched off the video collections are not shown.
    MWUserDefaults::setBool(false, "videoEnable");
    // The wait is for the full count although fewer rows will show, and no pull-up is needed this
    // time.
    auto again = openCollections(DiscoverServant::kCollectionCount);
    // Eleven collections of the test data are video ones; they are received but left out of the
    // rows.
    EXPECT_EQ(again->tableView()->numberOfRowsInSection(0),
              static_cast<int>(DiscoverServant::kCollectionCount - 11));
}

// The rows are the album rows of the catalogue: the picture in its disk frame (the video frame for a video
// collection), "共N个故事" and the catalogue's "new" picture.
TEST_F(MWWellChosenControllerTest, RowsAreAlbumRowsWithTheirFrameCountAndNewMark) {
    // Row 0 is stamped kNewestDay, before this launch time, so it is not new. The video
    // collection's stamp must lie more than 5 past kNewestDay for its row to be marked.
    MWUserDefaults::setInteger(DiscoverServant::kNewestDay + 5, "LanchTime2");
    auto screen = openCollections();
    struct Row {
        int row;
        std::string frame;
        bool isNew;
    };
    // Consecutive ids make the distance from the first id the row index.
    const int video =
        static_cast<int>(DiscoverServant::kVideoCollectionID - DiscoverServant::kFirstCollectionID);
    for (const Row& r : {Row{0, "cell_disk_bg.png", false}, Row{video, "cell_video_album.png", true}}) {
        // The video row may lie below the visible part of the table, so it is scrolled to the top
        // and laid out before its cell is asked for.
        screen->tableView()->scrollToRowAtIndexPath(ui::IndexPath{0, r.row}, ui::TableViewScrollPosition::Top,
                                                    false);
        TestDriver::runDue();
        auto cell = std::dynamic_pointer_cast<MWCategoryCell>(
            screen->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, r.row}));
        ASSERT_TRUE(cell) << r.row;
        auto book = bookAt(*screen, static_cast<size_t>(r.row));
        EXPECT_EQ(cell->titleLabel()->text(), book->title());
        EXPECT_EQ(cell->descLabel()->text(), "共" + std::to_string(book->storyCount()) + "个故事");
        EXPECT_EQ(cell->diskBgImageView()->imageName(), r.frame);
        ASSERT_TRUE(cell->newFlagPic());
        EXPECT_EQ(cell->newFlagPic()->imageName(), "myPage_new.png");
        // The mark's view exists in both rows; only its hidden state tells new from not new.
        EXPECT_EQ(!cell->newFlagPic()->isHidden(), r.isNew) << r.row;
    }
}

TEST_F(MWWellChosenControllerTest, NewMarksFollowTheStampAndTheLaunchTime) {
    // Collections n = 0..: stamp kNewestDay + n; a launch time between makes the later ones new.
    MWUserDefaults::setInteger(DiscoverServant::kNewestDay + 50, "LanchTime2");
    auto screen = openCollections();
    // Stamp and launch time are equal here (both kNewestDay + 50), which does not count as new; 51
    // is the first stamp past it.
    EXPECT_FALSE(bookAt(*screen, 50)->isNew());
    EXPECT_TRUE(bookAt(*screen, 51)->isNew());

    // The mark stays across launches even when the launch time moves past the stamp.
    MWDataManager::destroyInstance();
    // Stamp 51 is now far below the launch time of 500, so comparing the two would give not new. A
    // mark still set can only come from what was saved.
    MWUserDefaults::setInteger(DiscoverServant::kNewestDay + 500, "LanchTime2");
    screen = openCollections();
    EXPECT_TRUE(bookAt(*screen, 51)->isNew());

    // Opening it clears the mark for good.
    ASSERT_TRUE(TestDriver::selectRow(screen->tableView(), ui::IndexPath{0, 51}));
    settle();
    navigation->popViewController(false);
    settle();
    // Dropping the instance makes the next screen read the cleared mark from storage instead of
    // memory.
    MWDataManager::destroyInstance();
    screen = openCollections();
    EXPECT_FALSE(bookAt(*screen, 51)->isNew());
    // The neighbour keeps its mark, so opening one collection clears that one alone.
    EXPECT_TRUE(bookAt(*screen, 52)->isNew());
}

TEST_F(MWWellChosenControllerTest, OpeningACollectionShowsItsStoriesAndLoadMoreFetchesTheNextPage) {
    auto screen = openCollections();
    ASSERT_TRUE(TestDriver::selectRow(screen->tableView(), ui::IndexPath{0, 0}));
    settle();
    auto stories = std::dynamic_pointer_cast<MWOneCollectionStorysController>(top());
    ASSERT_TRUE(stories);
    EXPECT_TRUE(stories->isCollect());
    ASSERT_TRUE(waitForItems(*stories, 99));
    EXPECT_EQ(lastFunction(), "getCollectionStorys"); // the book brought picture and intro: no header request
    EXPECT_TRUE(hasEvent("MWStat_4_3_album 故事专辑ID:<" + idText(DiscoverServant::kBigCollectionID) + ">"));
    // Taken before the pull-up, because afterwards the last received item belongs to the next
    // page.
    const auto lastShown = stories->receivedItems().back().as<MWAStory>()->storyID();

    ASSERT_TRUE(pullUpAtTheEnd(*stories));
    ASSERT_TRUE(waitForItems(*stories, DiscoverServant::kBigCollectionStoryCount));
    auto sent = lastRequest<SGetStoryxsReq>();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->uID, DiscoverServant::kBigCollectionID);
    EXPECT_EQ(sent->sComm.uLastID, static_cast<uint32_t>(lastShown));

    // Opened again: every story from the cache, no request.
    navigation->popViewController(false);
    settle();
    // Counted after settling, so that requests from the first visit are not blamed on the second.
    const size_t requests = wupCount();
    ASSERT_TRUE(TestDriver::selectRow(screen->tableView(), ui::IndexPath{0, 0}));
    settle();
    auto again = std::dynamic_pointer_cast<MWOneCollectionStorysController>(top());
    ASSERT_TRUE(again && waitForItems(*again, DiscoverServant::kBigCollectionStoryCount));
    EXPECT_EQ(wupCount(), requests);
}

TEST_F(MWWellChosenControllerTest, ADeepLinkedCollectionAsksItsHeaderAndTakesItsName) {
    // The third collection, counting from zero, hence the 第3期 expected in its title. The link's
    // name is left empty so that the title can only come from the header.
    const uint32_t id = DiscoverServant::kFirstCollectionID + 2;
    auto screen = MWOneCollectionStorysController::initWithAlbumidID(idText(id), false, "");
    show(screen);
    ASSERT_TRUE(waitForItems(*screen, 12));
    auto header = lastRequest<SGetCollectionReq>();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->uID, id);
    EXPECT_EQ(screen->bookTitle(), "编辑推荐·第3期");
    // The header is also kept under the collection's id.
    auto cached = MWDataManager::shareInstance()->oneChoosenHeaderDic()[MWDataManager::key(id)];
    ASSERT_TRUE(cached.as<MWOneChosenHeaderData>());
}

TEST_F(MWWellChosenControllerTest, AFailedHeaderEndsTheCombinedRequestOnce) {
    DiscoverServant::fail(protocol(), "getCollection");
    auto action = std::make_shared<MWOneCollectionInfoAndStorysAction>(
        DiscoverServant::kFirstCollectionID + 3, 99, 0, false, "", 0, "");
    run(action);
    // The condition never holds, so the loop runs for the whole 300 ms. That gives a second error,
    // or late data from the story half, time to arrive before the counts are checked.
    core::RunLoop::main()->runUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(delegate->errors.size(), 1u);
    EXPECT_TRUE(delegate->datas.empty());

    // The same failure seen from the screen: without its header the collection shows no stories,
    // just the error view.
    auto screen = MWOneCollectionStorysController::initWithAlbumidID(
        idText(DiscoverServant::kFirstCollectionID + 3), false, "");
    show(screen);
    ASSERT_TRUE(waitForAnswer(*screen));
    EXPECT_TRUE(screen->receivedItems().empty());
    EXPECT_TRUE(screen->errorView());
}

TEST_F(MWWellChosenControllerTest, AFailedListShowsTheErrorViewAndChangesNoMark) {
    DiscoverServant::fail(protocol(), "getCollections");
    // Opened by hand because openCollections expects items to arrive, and here none do.
    auto screen = MWWellChosenController::initWithHomeData(DiscoverServant::kCollectionsHomeID, "精选");
    show(screen);
    ASSERT_TRUE(waitForAnswer(*screen));
    EXPECT_TRUE(screen->errorView());
    // No book file was written, so a failed answer leaves the saved marks untouched.
    EXPECT_FALSE(MWUtilityClass::readPlistFileWithPath("bookFile", 0).has_value());
}

} // namespace
} // namespace discover_test
