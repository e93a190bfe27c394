// One category: the albums and recommended-stories requests, their conversion and caches, paging by the
// last album id, "new" marks of albums, and the combined action's single answer.
#include "app/catalogue/MWOneCategoryAction.h"

#include "app/catalogue/CategoryTestSupport.h"
#include "app/foundation/MWAStory.h"
#include "app/protocol/MWNetImageView.h"
#include "app/protocol/transport/MWListInfo.h"

namespace category_test {
namespace {

using content_server::CategoryServant;
using content_server::LibraryCatalogue;

class MWOneCategoryActionTest : public CategoryServerTest {
protected:
    static const LibraryCatalogue& library() { return LibraryCatalogue::shared(); }
    std::shared_ptr<MWCacheDictionary> lastAnswer() const {
        return delegate->datas.empty() ? nullptr : delegate->datas.back().as<MWCacheDictionary>();
    }
    std::shared_ptr<MWListInfo> lastList() const {
        auto answer = lastAnswer();
        return answer && answer->count("list") ? answer->at("list").as<MWListInfo>() : nullptr;
    }
    std::shared_ptr<MWStoryArray> lastStories() const {
        auto answer = lastAnswer();
        return answer && answer->count("header") ? answer->at("header").as<MWStoryArray>() : nullptr;
    }
    static std::vector<std::string> bookIDs(const MWListInfo& list) {
        std::vector<std::string> out;
        for (const auto& entry : list.result())
            out.push_back(entry.as<MWBook>()->bookID());
        return out;
    }
    static std::vector<std::string> libraryAlbumIDs(uint32_t categoryID) {
        std::vector<std::string> out;
        for (const auto* album : library().albumsOfCategory(categoryID))
            out.push_back(std::to_string(album->id));
        return out;
    }
};

TEST_F(MWOneCategoryActionTest, AnswersTheAlbumsAndTheRecommendedStoriesTogether) {
    registerDevice(77);
    const uint32_t category = library().categoriesOfAge(1).front()->id;
    run(std::make_shared<MWOneCategoryAction>(category, 0, 1, false));

    ASSERT_TRUE(delegate->errors.empty());
    ASSERT_EQ(delegate->datas.size(), 1u) << "one answer for both parts";
    auto list = lastList();
    ASSERT_TRUE(list);
    EXPECT_EQ(bookIDs(*list), libraryAlbumIDs(category));
    EXPECT_EQ(list->countInNet(), static_cast<int32_t>(libraryAlbumIDs(category).size()));
    auto stories = lastStories();
    ASSERT_TRUE(stories);
    EXPECT_EQ(stories->size(), library().recommendedStories(category).size());
    EXPECT_EQ(stories->front()->storyID(), library().recommendedStories(category).front()->id);
    EXPECT_EQ(stories->front()->ageID(), 1u);
    EXPECT_EQ(stories->front()->isVideo(), std::optional<bool>(false));

    const auto requests = categoryCalls.albumRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].uCategoryID, category);
    EXPECT_EQ(requests[0].sComm.uLC, 141u);
    EXPECT_EQ(requests[0].sComm.uDevice, 77u);
    EXPECT_EQ(requests[0].sComm.uCount, 99u);
    EXPECT_EQ(requests[0].sComm.uLastID, 0u);
    EXPECT_EQ(requests[0].sComm.uAgeplanID, 1u);
    EXPECT_EQ(categoryCalls.lastStoryRequest()->uCategoryID, category);
    EXPECT_EQ(categoryCalls.lastStoryRequest()->sComm.uLastID, 0u);
}

TEST_F(MWOneCategoryActionTest, AnAlbumRecordBecomesABook) {
    SAlbum album;
    album.uID = 4000000000u;
    album.strName = "专辑";
    album.strIntro = "介绍";
    album.eType = 1;
    album.uStoryCount = 0xFFFFFFFFu; // a count past the signed range
    album.uStamp = 9;
    album.sLogo = SPFile{};
    album.sLogo->strUrl = "http://h/p/logo/0";
    album.sLogo->uVer = 13;
    album.sPic = SPFile{};
    album.sPic->strUrl = "http://h/p/pic/0";
    album.sPic->uVer = 14;
    auto book = MWOneCategoryAlbumsAction::bookFromAlbum(album, 3);
    EXPECT_EQ(book->title(), "专辑");
    EXPECT_EQ(book->desc(), "介绍");
    EXPECT_EQ(book->bookID(), "4000000000");
    EXPECT_EQ(book->storyCount(), INT32_MAX) << "never a negative count";
    EXPECT_TRUE(book->isVideo());
    EXPECT_EQ(book->iconURL(), MWImagePiexHelper::picURLWithType(1, "http://h/p/logo/0"));
    EXPECT_EQ(book->picVersion(), 13);
    EXPECT_EQ(book->picURL(), MWImagePiexHelper::picURLWithType(4, "http://h/p/pic/0"));
    EXPECT_EQ(book->picVer(), 14u);
    EXPECT_EQ(book->ageID(), 3u);

    album.sLogo.reset();
    album.sPic.reset();
    album.eType = 2;
    book = MWOneCategoryAlbumsAction::bookFromAlbum(album, 3);
    EXPECT_EQ(book->iconURL(), "") << "no logo: the row shows the default icon";
    EXPECT_EQ(book->picURL(), "");
    EXPECT_FALSE(book->isVideo());
}

TEST_F(MWOneCategoryActionTest, PagesFollowTheLastAlbumAndReopeningAsksNothing) {
    const uint32_t category = CategoryServant::kPagedCategoryID;
    run(std::make_shared<MWOneCategoryAction>(category, 0, 1, false));
    ASSERT_EQ(lastList()->result().size(), CategoryServant::kPagedCategoryPage);
    EXPECT_EQ(lastList()->countInNet(), static_cast<int32_t>(CategoryServant::kPagedCategoryAlbums));

    std::vector<std::string> expected;
    for (size_t pages = 2; lastList()->result().size() < CategoryServant::kPagedCategoryAlbums; ++pages) {
        SCOPED_TRACE(pages);
        ASSERT_LT(pages, 10u);
        const std::string last = bookIDs(*lastList()).back();
        run(std::make_shared<MWOneCategoryAction>(category, static_cast<uint32_t>(std::stoul(last)), 1,
                                                  false));
        EXPECT_EQ(std::to_string(categoryCalls.albumRequests().back().sComm.uLastID), last);
        EXPECT_EQ(categoryCalls.lastStoryRequest()->sComm.uLastID, 0u) << "stories are never paged";
    }
    auto all = bookIDs(*lastList());
    EXPECT_EQ(all.size(), CategoryServant::kPagedCategoryAlbums);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end())) << "pages follow each other without overlap";
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());

    const size_t albumCalls = categoryCalls.albumCalls();
    const size_t storyCalls = categoryCalls.storyCalls();
    run(std::make_shared<MWOneCategoryAction>(category, 0, 1, false));
    EXPECT_EQ(categoryCalls.albumCalls(), albumCalls) << "a cached category is shown without a request";
    EXPECT_EQ(categoryCalls.storyCalls(), storyCalls);
    EXPECT_EQ(bookIDs(*lastList()), all) << "every page loaded before";
}

TEST_F(MWOneCategoryActionTest, AlbumNewMarksFollowTheStampAndTheLaunchTime) {
    MWUserDefaults::setInteger(1000, "LanchTime2");
    categoryCalls.setAlbumsAnswer([](const SGetAlbumsReq&) {
        auto answer = std::make_shared<SGetAlbumsResp>();
        answer->uTotal = 3;
        answer->vecAlbums.emplace();
        for (auto [id, stamp] : std::vector<std::pair<uint32_t, uint32_t>>{{1, 500}, {2, 2000}, {3, 3000}}) {
            SAlbum a;
            a.uID = id;
            a.uStamp = stamp;
            answer->vecAlbums->push_back(a);
        }
        return answer;
    });
    writeBookFile({{"1_album", {{"plistBookUpdateTime", "500"}, {"plistBookShowNew", true}}},
                   {"2_album", {{"plistBookUpdateTime", "1999"}, {"plistBookShowNew", false}}}});
    run(std::make_shared<MWOneCategoryAction>(5, 0, 1, false));

    auto list = lastList();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->result().size(), 3u);
    EXPECT_TRUE(list->result()[0].as<MWBook>()->isNew()) << "unchanged stamp keeps its mark";
    EXPECT_TRUE(list->result()[1].as<MWBook>()->isNew()) << "changed stamp later than the launch";
    EXPECT_TRUE(list->result()[2].as<MWBook>()->isNew()) << "first seen, later than the launch";
    EXPECT_EQ(bookFile()["2_album"]["plistBookUpdateTime"], "2000");
}

TEST_F(MWOneCategoryActionTest, MissingListsAndHugeTotalsAreReadSafely) {
    categoryCalls.setAlbumsAnswer([](const SGetAlbumsReq&) {
        auto answer = std::make_shared<SGetAlbumsResp>();
        answer->uTotal = 0xFFFFFFFFu; // and no album list at all
        return answer;
    });
    run(std::make_shared<MWOneCategoryAction>(5, 0, 1, false));
    ASSERT_TRUE(delegate->errors.empty());
    ASSERT_TRUE(lastList());
    EXPECT_TRUE(lastList()->result().empty());
    EXPECT_EQ(lastList()->countInNet(), INT32_MAX);
    ASSERT_TRUE(lastStories());
    EXPECT_TRUE(lastStories()->empty()) << "an unknown category has no recommended stories";
}

TEST_F(MWOneCategoryActionTest, AFailedPartGivesOneErrorAndLeavesTheCachedPages) {
    const uint32_t category = CategoryServant::kPagedCategoryID;
    run(std::make_shared<MWOneCategoryAction>(category, 0, 1, false));
    const auto firstPage = bookIDs(*lastList());
    const uint32_t last = static_cast<uint32_t>(std::stoul(firstPage.back()));

    for (bool albumsFail : {true, false}) {
        SCOPED_TRACE(albumsFail ? "albums fail" : "stories fail");
        categoryCalls.setAlbumsFailing(albumsFail);
        categoryCalls.setStoriesFailing(!albumsFail);
        // Once held, the recommended stories come from the cache: only a first fetch can fail.
        if (!albumsFail) MWDataManager::shareInstance()->categoryRecommandStorys().clear();
        const size_t errors = delegate->errors.size();
        const size_t datas = delegate->datas.size();
        run(std::make_shared<MWOneCategoryAction>(category, last, 1, false));
        core::RunLoop::main()->runUntil([] { return false; }, std::chrono::milliseconds(100));
        EXPECT_EQ(delegate->errors.size(), errors + 1);
        EXPECT_EQ(delegate->datas.size(), datas) << "the other part's answer makes no second answer";
        if (albumsFail) {
            auto cached = MWDataManager::shareInstance()->bookListDic().at(MWDataManager::key(category, 1));
            EXPECT_EQ(bookIDs(*cached.as<MWListInfo>()), firstPage);
        }
    }
}

TEST_F(MWOneCategoryActionTest, TheServantsFailingCategoryFailsOnce) {
    run(std::make_shared<MWOneCategoryAction>(CategoryServant::kFailingCategoryID, 0, 1, false));
    core::RunLoop::main()->runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(delegate->errors.size(), 1u);
    EXPECT_TRUE(delegate->datas.empty());
}

} // namespace
} // namespace category_test
