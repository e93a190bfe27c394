// The companion character's two stores in this test program: the root registers their models at launch
// (GWStore::subsystemModels); here the companion registers its own for every case, and the stores open
// with their tables and classes.
#include <gtest/gtest.h>

#include "app/companion/CDMMActionData.h"
#include "app/companion/CDMSuit.h"
#include "app/companion/CompanionStoreModels.h"
#include "app/foundation/GWStore.h"
#include "app/foundation/MWStoreTestSupport.h"

namespace {

class CompanionStores : public ::testing::Environment {
public:
    void SetUp() override {
        GWStore::subsystemModels() = [] {
            GWStore::registerModel("ZireModel", declareZireModel);
            GWStore::registerModel("MWZiruDaziModel", declareZiruDaziModel);
        };
    }
};

[[maybe_unused]] auto* const kCompanionStores = ::testing::AddGlobalTestEnvironment(new CompanionStores);

class CompanionStoresTest : public MWStoreTestHome {};

TEST_F(CompanionStoresTest, BothStoresOpenWithTheirTablesAndClasses) {
    for (const char* entity :
         {"CDMSuit", "CDMObject", "CDMEvent", "CDMItem", "CDMMActionData", "CDMMStamp"}) {
        auto store = GWStore::storeForObject(entity);
        ASSERT_TRUE(store) << entity;
        EXPECT_TRUE(store->executeFetchRequest(store::FetchRequest(entity)).ok()) << entity;
    }
    EXPECT_TRUE(CDMSuit::createNewObject()) << "a suit is made as its own class";
    EXPECT_TRUE(CDMMActionData::createNewObject());
}

} // namespace
