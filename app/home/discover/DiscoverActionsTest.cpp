// The discovery requests against the local content server: what they send, how they page and what their
// caches keep.
#include <gtest/gtest.h>

#include "app/foundation/MWUserDefaults.h"
#include "app/home/discover/DiscoverTestSupport.h"
#include "app/home/discover/MWGetSearchAction.h"
#include "app/home/discover/MWNewRankAction.h"
#include "app/protocol/wire/HomeStructures.h"

namespace discover_test {
namespace {

class DiscoverActionsTest : public DiscoverServerTest {};

TEST_F(DiscoverActionsTest, SearchSendsTheCatalogueHeaderAndPagesAfterTheLastStory) {
    MWUserDefaults::setInteger(4242, "gwretstat");
    run(std::make_shared<MWGetSearchAction>(0, "故事"));
    auto first = lastList();
    ASSERT_TRUE(first);
    const auto firstIds = idsOf(storiesOf(first));
    ASSERT_EQ(firstIds.size(), 99u);
    EXPECT_GE(first->countInNet(), static_cast<int32_t>(DiscoverServant::kStoryCount));
    EXPECT_EQ(storiesOf(first)[0]->ageID(), 99u);
    // The story's audio is served by this server (its address is read once the server listens).
    const auto audio = storiesOf(first)[0]->highAudioDownLoadUrl().value_or("");
    EXPECT_EQ(audio.rfind(server().baseUrl() + "/audio/", 0), 0u) << audio;

    auto sent = lastRequest<SSearchReq>();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->strKey, "故事");
    EXPECT_EQ(sent->sComm.uLC, 141u);
    EXPECT_EQ(sent->sComm.uDevice, 4242u);
    EXPECT_EQ(sent->sComm.uAgeplanID, 99u);
    EXPECT_EQ(sent->sComm.uCount, 99u);
    EXPECT_EQ(sent->sComm.uLastID, 0u);

    run(std::make_shared<MWGetSearchAction>(firstIds.back(), "故事"));
    EXPECT_EQ(lastRequest<SSearchReq>()->sComm.uLastID, static_cast<uint32_t>(firstIds.back()));
    const auto secondIds = idsOf(storiesOf(lastList()));
    ASSERT_FALSE(secondIds.empty());
    EXPECT_GT(secondIds.front(), firstIds.back()); // the next page, not the first again
}

TEST_F(DiscoverActionsTest, SearchFailureReachesTheDelegate) {
    DiscoverServant::fail(protocol(), "search");
    run(std::make_shared<MWGetSearchAction>(0, "故事"));
    EXPECT_EQ(delegate->errors.size(), 1u);
    EXPECT_TRUE(delegate->datas.empty());
}

TEST_F(DiscoverActionsTest, HotWordsAreStoredWithTheirTimeOnlyWhenTheyArrive) {
    DiscoverServant::fail(protocol(), "getHotWords");
    run(std::make_shared<MWHotWordsAction>());
    EXPECT_FALSE(MWDataManager::shareInstance()->lastRequestHotWordsDate());
    EXPECT_TRUE(MWUserDefaults::valueForKey("hotWordsList").is_null());

    protocol().reset();
    run(std::make_shared<MWHotWordsAction>());
    ASSERT_EQ(delegate->datas.size(), 1u);
    EXPECT_EQ(MWUserDefaults::valueForKey("hotWordsList"), core::Json(DiscoverServant::hotWords()));
    EXPECT_EQ(MWDataManager::shareInstance()->lastRequestHotWordsDate(), core::Clock::current());
    auto sent = lastRequest<SComm>();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->uLC, 141u);
    EXPECT_EQ(sent->uCount, 0u); // a bare header
}

TEST_F(DiscoverActionsTest, RankPagesAreCachedAndAFirstPageComesFromMemory) {
    const int64_t home = DiscoverServant::kRankHomeID;
    run(std::make_shared<MWNewRankAction>(home, 0, 1));
    auto first = storiesOf(lastList());
    ASSERT_EQ(first.size(), 99u);
    EXPECT_EQ(lastList()->countInNet(), 150);
    auto sent = lastRequest<SGetRankStorysReq>();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->uHomeID, static_cast<uint32_t>(home));
    EXPECT_EQ(sent->eID, 1);
    EXPECT_GE(first[0]->pressTime(), first[98]->pressTime()); // most played first

    const size_t requests = wupCount();
    run(std::make_shared<MWNewRankAction>(home, 0, 1));
    EXPECT_EQ(wupCount(), requests); // from memory
    EXPECT_EQ(storiesOf(lastList()).size(), 99u);

    run(std::make_shared<MWNewRankAction>(home, first.back()->storyID(), 1));
    EXPECT_EQ(lastRequest<SGetRankStorysReq>()->sComm.uLastID,
              static_cast<uint32_t>(first.back()->storyID()));
    EXPECT_EQ(storiesOf(lastList()).size(), 150u);

    // Complete: even a next page is answered from memory.
    run(std::make_shared<MWNewRankAction>(home, 123, 1));
    EXPECT_EQ(wupCount(), requests + 1);
}

TEST_F(DiscoverActionsTest, RankNextPageAfterTheCacheWasDroppedStartsOverFromTheTop) {
    const int64_t home = DiscoverServant::kRankHomeID;
    run(std::make_shared<MWNewRankAction>(home, 0, 2));
    const auto first = idsOf(storiesOf(lastList()));
    ASSERT_EQ(first.size(), 99u);

    MWDataManager::destroyInstance();
    run(std::make_shared<MWNewRankAction>(home, first.back(), 2));
    EXPECT_EQ(lastRequest<SGetRankStorysReq>()->sComm.uLastID, 0u);
    EXPECT_EQ(idsOf(storiesOf(lastList())), first); // the list from its top, not a lone second page
}

} // namespace
} // namespace discover_test
