// The contest cache's store in this test program: the root registers its model at launch
// (GWStore::subsystemModels); here the contest registers its own for every case, and the store opens with
// its tables and classes.
#include <gtest/gtest.h>

#include "app/contest/BGVCacheModel.h"
#include "app/foundation/GWStore.h"
#include "app/foundation/MWStoreTestSupport.h"

namespace {

class ContestCacheStore : public ::testing::Environment {
public:
    void SetUp() override {
        GWStore::subsystemModels() = [] {
            GWStore::registerModel("VideRadurCacheModel", declareVideRadurCacheModel);
        };
    }
};

[[maybe_unused]] auto* const kContestCacheStore = ::testing::AddGlobalTestEnvironment(new ContestCacheStore);

class ContestCacheStoreTest : public MWStoreTestHome {};

TEST_F(ContestCacheStoreTest, TheCacheOpensWithItsTablesAndClasses) {
    for (const char* entity :
         {"BGVCDRecord", "BGVCDRankInfo", "BGVCDRankList", "BGVCDRank", "BGVCDMatchList", "BGVCDMatch"}) {
        auto store = GWStore::storeForObject(entity);
        ASSERT_TRUE(store) << entity;
        EXPECT_TRUE(store->executeFetchRequest(store::FetchRequest(entity)).ok()) << entity;
    }
    EXPECT_TRUE(BGVCDRecord::createNewObject()) << "an entry is made as its own class";
}

} // namespace
