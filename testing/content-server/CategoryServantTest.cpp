// The category calls of the content server: categories of an age, albums paged after the last id held,
// recommended stories, and the requests it refuses or fails on purpose.
#include "testing/content-server/CategoryServant.h"

#include <gtest/gtest.h>

#include "testing/content-server/LibraryCatalogue.h"

namespace content_server {
namespace {

const std::string kBase = "http://127.0.0.1:1/";

SComm clientComm(uint32_t lastID = 0, uint32_t ageID = 1) {
    SComm comm;
    comm.uLC = kStoryClientCode;
    comm.uLastID = lastID;
    comm.uAgeplanID = ageID;
    comm.uCount = 99;
    return comm;
}

TEST(CategoryServantTest, CategoriesOfAnAgeEndWithThePagedCategory) {
    SGetCategorysReq request;
    request.uAgeID = 1;
    request.sComm = clientComm();
    auto answer = CategoryServant::categorys(request, kBase);
    ASSERT_TRUE(answer && answer->vecCategorys);
    EXPECT_EQ(answer->vecCategorys->size(), LibraryCatalogue::kCategoriesPerAge + 1);
    EXPECT_EQ(answer->vecCategorys->back().uID, CategoryServant::kPagedCategoryID);
    EXPECT_EQ(answer->uTotal, answer->vecCategorys->size());

    request.uAgeID = 4242;
    answer = CategoryServant::categorys(request, kBase);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->vecCategorys->empty()) << "an unknown age has no categories";

    request.uAgeID = CategoryServant::kFailingAgeID;
    EXPECT_FALSE(CategoryServant::categorys(request, kBase));
    request.uAgeID = 1;
    request.sComm.uLC = 7;
    EXPECT_FALSE(CategoryServant::categorys(request, kBase)) << "not the client's header";
}

TEST(CategoryServantTest, ThePagedCategoryServesItsAlbumsPageAfterPage) {
    SGetAlbumsReq request;
    request.uCategoryID = CategoryServant::kPagedCategoryID;
    std::vector<uint32_t> ids;
    for (int pages = 0; pages < 10; ++pages) {
        request.sComm = clientComm(ids.empty() ? 0 : ids.back());
        auto answer = CategoryServant::albums(request, kBase);
        ASSERT_TRUE(answer && answer->vecAlbums);
        EXPECT_EQ(answer->uTotal, CategoryServant::kPagedCategoryAlbums);
        EXPECT_LE(answer->vecAlbums->size(), CategoryServant::kPagedCategoryPage);
        if (answer->vecAlbums->empty()) break;
        for (const auto& a : *answer->vecAlbums)
            ids.push_back(a.uID);
    }
    EXPECT_EQ(ids.size(), CategoryServant::kPagedCategoryAlbums);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());

    request.uCategoryID = CategoryServant::kFailingCategoryID;
    EXPECT_FALSE(CategoryServant::albums(request, kBase));
}

TEST(CategoryServantTest, RecommendedStoriesCarryTheirAlbum) {
    const auto* category = LibraryCatalogue::shared().categoriesOfAge(2).front();
    SGetCategoryStorysReq request;
    request.uCategoryID = category->id;
    request.sComm = clientComm(0, 2);
    auto answer = CategoryServant::categoryStorys(request, kBase);
    ASSERT_TRUE(answer && answer->vecStorys);
    ASSERT_EQ(answer->vecStorys->size(), category->recommendedStoryIDs.size());
    EXPECT_EQ(answer->vecStorys->front().sStory.uID, category->recommendedStoryIDs.front());
    EXPECT_EQ(answer->vecStorys->front().uAlbumID, category->albumIDs.front());

    request.uCategoryID = CategoryServant::kFailingCategoryID;
    EXPECT_FALSE(CategoryServant::categoryStorys(request, kBase));
}

} // namespace
} // namespace content_server
