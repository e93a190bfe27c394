// The category screen: the strip and the album rows, paging through the load-more footer (also with video
// albums left out), failures over shown and over no albums, and taps on albums and recommended stories.
#include "app/catalogue/MWStoryBookViewController.h"

#include <cmath>

#include "app/catalogue/CategoryTestSupport.h"
#include "app/catalogue/MWCategoryCell.h"
#include "app/catalogue/MWOneCategoryAction.h"
#include "app/foundation/MWAStory.h"
#include "app/kit/common/MWNewErrorView.h"

namespace category_test {
namespace {

using content_server::CategoryServant;
using content_server::LibraryCatalogue;

class MWStoryBookViewControllerTest : public CategoryScreenTest {
protected:
    void SetUp() override {
        CategoryScreenTest::SetUp();
        MWUserDefaults::setBool(true, "videoEnable");
        root = std::make_shared<ui::ViewController>();
        showRoot(root);
    }
    void TearDown() override {
        screen.reset();
        root.reset();
        CategoryScreenTest::TearDown();
    }
    void open(std::shared_ptr<MWStoryBookViewController> s) {
        screen = std::move(s);
        navigation->pushViewController(screen, false);
        ui::TestDriver::runDue();
        ASSERT_TRUE(waitForAction());
    }
    bool waitForAction() {
        return waitFor([&] { return screen->currentAction() == nullptr; });
    }
    std::shared_ptr<MWOneCategoryRecommendView> strip() const {
        return std::dynamic_pointer_cast<MWOneCategoryRecommendView>(screen->tableView()->tableHeaderView());
    }
    std::vector<std::string> rowIDs() const {
        std::vector<std::string> out;
        for (const auto& item : screen->itemArray())
            out.push_back(item.as<MWBook>()->bookID());
        return out;
    }
    static SAlbum album(uint32_t id, bool video = false) {
        SAlbum a;
        a.uID = id;
        a.strName = "专辑" + std::to_string(id);
        a.eType = video ? 1 : 0;
        a.uStoryCount = id;
        return a;
    }

    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<MWStoryBookViewController> screen;
};

TEST_F(MWStoryBookViewControllerTest, ShowsTheStripInTheTileColourAndOneRowPerAlbum) {
    const auto& library = LibraryCatalogue::shared();
    const auto* category = library.categoriesOfAge(1).front();
    auto data = std::make_shared<MWCategoryData>();
    data->categoryID = static_cast<int32_t>(category->id);
    data->title = category->name;
    data->bgColor = ui::Color::rgb(1, 2, 3);
    open(MWStoryBookViewController::initWithCategoryData(data, 1));

    auto header = strip();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->frame(), ui::Rect(0, 0, 320, 148));
    EXPECT_EQ(header->backgroundColor(), ui::Color::rgb(1, 2, 3));
    EXPECT_EQ(header->tableView()->numberOfRowsInSection(0),
              static_cast<int>(library.recommendedStories(category->id).size()));
    EXPECT_EQ(rowIDs().size(), category->albumIDs.size());
    EXPECT_FALSE(screen->loadMoreFooter()) << "every album arrived";

    auto row = std::dynamic_pointer_cast<MWCategoryCell>(screen->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(row);
    const auto* first = library.album(category->albumIDs.front());
    EXPECT_EQ(row->titleLabel()->text(), first->name);
    EXPECT_EQ(row->descLabel()->text(), "共" + std::to_string(first->storyCount) + "个故事");
    EXPECT_EQ(screen->tableView()->rectForRowAtIndexPath({0, 0}).height(), 70);
}

TEST_F(MWStoryBookViewControllerTest, ALinkOpensWithTheDefaultStripColourAndAnEmptyStripKeepsItsSize) {
    categoryCalls.setAlbumsAnswer([](const SGetAlbumsReq&) {
        auto answer = std::make_shared<SGetAlbumsResp>();
        answer->uTotal = 1;
        answer->vecAlbums = std::vector<SAlbum>{album(7)};
        return answer;
    });
    open(MWStoryBookViewController::initWithCategoryID(424242, 1, "链接", false)); // no recommended stories
    auto header = strip();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->backgroundColor(), ui::Color::rgb(95, 172, 235));
    EXPECT_EQ(header->frame().height(), 148);
    EXPECT_EQ(header->tableView()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(rowIDs(), std::vector<std::string>{"7"});
}

TEST_F(MWStoryBookViewControllerTest, TheFooterLoadsPageAfterPageUntilTheServerTotal) {
    open(MWStoryBookViewController::initWithCategoryID(CategoryServant::kPagedCategoryID, 1, "全部", false));
    ASSERT_EQ(rowIDs().size(), CategoryServant::kPagedCategoryPage);
    ASSERT_TRUE(screen->loadMoreFooter()) << "fewer albums than the server holds";

    while (screen->loadMoreFooter()) {
        ASSERT_LT(categoryCalls.albumCalls(), 10u);
        const std::string last = rowIDs().back();
        screen->loadMoreTableFooterDidTriggerRefresh();
        ASSERT_TRUE(waitForAction());
        EXPECT_EQ(std::to_string(categoryCalls.albumRequests().back().sComm.uLastID), last);
    }
    auto ids = rowIDs();
    EXPECT_EQ(ids.size(), CategoryServant::kPagedCategoryAlbums);
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

TEST_F(MWStoryBookViewControllerTest, WithVideoOffTheNextPageStartsAfterTheLastAlbumReceived) {
    MWUserDefaults::setBool(false, "videoEnable");
    // Page one ends with a video album, which the rows leave out.
    categoryCalls.setAlbumsAnswer([](const SGetAlbumsReq& request) {
        std::vector<SAlbum> all = {album(1), album(2), album(3, true), album(4), album(5)};
        auto answer = std::make_shared<SGetAlbumsResp>();
        answer->uTotal = static_cast<uint32_t>(all.size());
        answer->vecAlbums.emplace();
        for (const auto& a : all) {
            if (a.uID > request.sComm.uLastID && answer->vecAlbums->size() < 3)
                answer->vecAlbums->push_back(a);
        }
        return answer;
    });
    open(MWStoryBookViewController::initWithCategoryID(5, 1, "视频", false));
    EXPECT_EQ(rowIDs(), (std::vector<std::string>{"1", "2"}));
    ASSERT_TRUE(screen->loadMoreFooter());

    screen->loadMoreTableFooterDidTriggerRefresh();
    ASSERT_TRUE(waitForAction());
    EXPECT_EQ(categoryCalls.albumRequests().back().sComm.uLastID, 3u) << "not the last row shown";
    EXPECT_EQ(rowIDs(), (std::vector<std::string>{"1", "2", "4", "5"}));
    EXPECT_EQ(screen->receivedItems().size(), 5u) << "no album twice";
    EXPECT_FALSE(screen->loadMoreFooter());
}

TEST_F(MWStoryBookViewControllerTest, AFailedPageKeepsTheAlbumsAndAFailureOverNoneShowsTheErrorView) {
    open(MWStoryBookViewController::initWithCategoryID(CategoryServant::kPagedCategoryID, 1, "全部", false));
    const auto firstPage = rowIDs();
    categoryCalls.setAlbumsFailing(true);
    screen->loadMoreTableFooterDidTriggerRefresh();
    ASSERT_TRUE(waitForAction());
    EXPECT_EQ(rowIDs(), firstPage);
    EXPECT_FALSE(screen->errorView());

    navigation->popViewController(false);
    ui::TestDriver::runDue();
    open(MWStoryBookViewController::initWithCategoryID(CategoryServant::kFailingCategoryID, 1, "坏", false));
    EXPECT_TRUE(rowIDs().empty());
    ASSERT_TRUE(screen->errorView()) << "nothing to show: the error view with retry";
}

TEST_F(MWStoryBookViewControllerTest, TappingAnAlbumClearsItsMarkOpensItAndReportsIt) {
    MWUserDefaults::setInteger(1000, "LanchTime2");
    categoryCalls.setAlbumsAnswer([](const SGetAlbumsReq&) {
        auto answer = std::make_shared<SGetAlbumsResp>();
        auto a = album(31);
        a.uStamp = 5000; // new
        answer->uTotal = 1;
        answer->vecAlbums = std::vector<SAlbum>{a};
        return answer;
    });
    std::shared_ptr<MWBook> opened;
    MWCatalogueHandOffs::albumScreen() = [&](const std::shared_ptr<MWBook>& book) {
        opened = book;
        return std::make_shared<ui::ViewController>();
    };
    open(MWStoryBookViewController::initWithCategoryID(5, 1, "专辑", false));
    auto row = std::dynamic_pointer_cast<MWCategoryCell>(screen->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(row && row->newFlagPic());
    EXPECT_FALSE(row->newFlagPic()->isHidden());
    sdk::TapLog::reset();

    ASSERT_TRUE(ui::TestDriver::selectRow(screen->tableView(), {0, 0}));
    ui::TestDriver::advance(1.0);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->bookID(), "31");
    EXPECT_FALSE(opened->isNew());
    EXPECT_EQ(bookFile()["31_album"]["plistBookShowNew"], false);
    EXPECT_NE(navigation->topViewController(), screen) << "the album screen is pushed";
    EXPECT_EQ(events(), (std::vector<std::pair<std::string, std::string>>{
                            {"MWStat_4_3_album", "故事专辑ID:<31>"}, {"MWStat_4_3_album_Vezavi", "31"}}));
}

TEST_F(MWStoryBookViewControllerTest, TappingARecommendedStoryPlaysTheStripFromIt) {
    const auto* category = LibraryCatalogue::shared().categoriesOfAge(1).front();
    std::vector<int64_t> played;
    int64_t chosen = 0;
    int32_t type = 0;
    MWCatalogueHandOffs::playStories() = [&](const std::vector<std::shared_ptr<MWAStory>>& list,
                                             const std::shared_ptr<MWAStory>& current, int32_t storyType,
                                             const std::shared_ptr<ui::ViewController>& controller) {
        for (const auto& s : list)
            played.push_back(s->storyID());
        chosen = current->storyID();
        type = storyType;
        EXPECT_EQ(controller, screen);
    };
    open(MWStoryBookViewController::initWithCategoryID(static_cast<int32_t>(category->id), 1, "推荐", false));
    auto header = strip();
    ASSERT_TRUE(header);
    ASSERT_GE(header->storys().size(), 2u);
    sdk::TapLog::reset();

    header->didSelectRowAtIndexPath(*header->tableView(), {0, 1});
    EXPECT_EQ(played.size(), header->storys().size());
    EXPECT_EQ(chosen, header->storys()[1]->storyID());
    EXPECT_EQ(type, 1);
    EXPECT_EQ(events(), (std::vector<std::pair<std::string, std::string>>{
                            {"MWStat_4_3_CategoryHotListClicked", std::to_string(chosen)}}));
}

TEST(MWOneCategoryRecommendViewTest, TitlesReadTheStoryNameAloneFromTheTopOfTheirBox) {
    // A short name (one line) and one that takes the two lines the box holds.
    const std::vector<std::string> names = {"乌鸦喝水", "小蝌蚪找妈妈和小鸭子一起去池塘边玩"};
    std::vector<std::shared_ptr<MWAStory>> stories;
    for (size_t i = 0; i < names.size(); ++i) {
        auto story = std::make_shared<MWAStory>();
        story->setStoryID(950 + static_cast<int64_t>(i));
        story->setName(names[i]);
        stories.push_back(story);
    }
    auto strip = MWOneCategoryRecommendView::initWithRecommendStorys(stories, std::nullopt);
    strip->layoutIfNeeded();
    strip->tableView()->layoutIfNeeded();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[static_cast<size_t>(i)]);
        auto cell =
            std::dynamic_pointer_cast<MWRecommendCell>(strip->tableView()->cellForRowAtIndexPath({0, i}));
        ASSERT_TRUE(cell);
        const auto title = cell->title();
        EXPECT_EQ(title->text(), names[static_cast<size_t>(i)]) << "no padding lines";
        const ui::Rect picture = cell->netImageView()->frame();
        EXPECT_DOUBLE_EQ(title->frame().y(), picture.maxY() + 6);
        EXPECT_LE(title->frame().height(), 34.0);
        // Its lines fill the label from the top: the text is no shorter than the box that centres it.
        EXPECT_GE(std::ceil(title->sizeThatFits(ui::Size{72, 34}).height), title->frame().height());
    }
    auto one = std::dynamic_pointer_cast<MWRecommendCell>(strip->tableView()->cellForRowAtIndexPath({0, 0}));
    auto two = std::dynamic_pointer_cast<MWRecommendCell>(strip->tableView()->cellForRowAtIndexPath({0, 1}));
    EXPECT_LT(one->title()->frame().height(), two->title()->frame().height()) << "one line, then two";
}

} // namespace
} // namespace category_test

namespace category_test {
namespace {

// The strip turns its table and each column back: a column's picture and title must stand where the
// column's own layout puts them, measured in the strip.
TEST(MWOneCategoryRecommendViewTest, ColumnsStandUprightSideBySide) {
    std::vector<std::shared_ptr<MWAStory>> stories;
    for (int i = 0; i < 3; ++i) {
        auto story = std::make_shared<MWAStory>();
        story->setStoryID(900 + i);
        story->setName("故事" + std::to_string(i));
        story->setIsVideo(i == 1);
        stories.push_back(story);
    }
    auto strip = MWOneCategoryRecommendView::initWithRecommendStorys(stories, std::nullopt);
    strip->layoutIfNeeded();
    strip->tableView()->layoutIfNeeded();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto cell =
            std::dynamic_pointer_cast<MWRecommendCell>(strip->tableView()->cellForRowAtIndexPath({0, i}));
        ASSERT_TRUE(cell);
        cell->layoutIfNeeded();
        const bool video = i == 1;
        const ui::Point picture = cell->netImageView()->convertPoint(ui::Point{0, 0}, strip.get());
        const ui::Point pictureEnd = cell->netImageView()->convertPoint(
            ui::Point{cell->netImageView()->bounds().width(), cell->netImageView()->bounds().height()},
            strip.get());
        EXPECT_NEAR(picture.x, 90 * i + 14, 0.5);
        EXPECT_NEAR(picture.y, video ? 35 : 36, 0.5);
        EXPECT_NEAR(pictureEnd.x - picture.x, video ? 63 : 62, 0.5) << "upright: as wide as the picture";
        const ui::Point title = cell->title()->convertPoint(ui::Point{0, 0}, strip.get());
        EXPECT_NEAR(title.x, 90 * i + 9, 0.5);
        EXPECT_GT(title.y, pictureEnd.y) << "the title stands below the picture";
        EXPECT_LT(title.y + 34, 148.5);
    }
}

} // namespace
} // namespace category_test
