#include "app/foundation/MWDataManager.h"

#include <gtest/gtest.h>

#include "app/foundation/MWUserDefaults.h"
#include "platform/core/AppFolders.h"
#include "platform/core/PropertyList.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

struct FakeList {
    std::vector<int> result;
};

class MWDataManagerTest : public ::testing::Test {
protected:
    void TearDown() override { MWDataManager::destroyInstance(); }
    testing_support::TempDir dir_;
    core::AppHomeScope home_{dir_.str()};
};

TEST_F(MWDataManagerTest, DropGivesANewEmptyCacheAndValuesKeepTheirType) {
    auto cache = MWDataManager::shareInstance();
    EXPECT_EQ(MWDataManager::shareInstance(), cache);
    auto list = std::make_shared<FakeList>();
    cache->bookStoryDic()[MWDataManager::key(12, 99)] = list;
    cache->ranklistsDic()[MWDataManager::key(3)][MWDataManager::key(1)] = list;
    EXPECT_EQ(cache->bookStoryDic()["12_99"].as<FakeList>(), list);
    EXPECT_EQ(cache->bookStoryDic()["12_99"].as<int>(), nullptr); // another type is never handed out
    EXPECT_EQ(cache->ranklistsDic()["3"]["1"].as<FakeList>(), list);
    EXPECT_FALSE(cache->homeArrayInfo());
    EXPECT_FALSE(cache->sotfWareArray());

    MWDataManager::destroyInstance();
    auto fresh = MWDataManager::shareInstance();
    EXPECT_NE(fresh, cache);
    EXPECT_TRUE(fresh->bookStoryDic().empty());
    EXPECT_TRUE(fresh->ranklistsDic().empty());
}

TEST_F(MWDataManagerTest, AgePlansComeFromTheSettingsAndSurviveADrop) {
    auto cache = MWDataManager::shareInstance();
    EXPECT_EQ(cache->allAgeID(), 99u);
    EXPECT_EQ(cache->getCurrentAgeID(), 99u); // nothing chosen yet
    cache->setGetCurrentAgeID(5);
    EXPECT_EQ(cache->getCurrentAgeID(), 5u);
    EXPECT_EQ(MWUserDefaults::userAgeID(), 5);
    MWDataManager::destroyInstance();
    EXPECT_EQ(MWDataManager::shareInstance()->getCurrentAgeID(), 5u);
}

TEST_F(MWDataManagerTest, RegionsAreReadInFileOrderAndBadFilesGiveNone) {
    core::Json provinces = core::Json::array();
    for (int p = 0; p < 2; ++p) {
        core::Json cities = core::Json::array();
        for (int c = 0; c < 3; ++c) {
            cities.push_back({{"city", "c" + std::to_string(p) + std::to_string(c)},
                              {"regionCode", std::to_string(100 * p + c)}});
        }
        provinces.push_back({{"Country", "中国"}, {"State", "s" + std::to_string(p)}, {"Cities", cities}});
    }
    std::string path = (dir_ / "regions.plist").string();
    ASSERT_TRUE(core::PropertyList::write(path, provinces));
    auto regions = MWDataManager::readRegions(path);
    ASSERT_EQ(regions.size(), 6u);
    EXPECT_EQ(regions[0], (MWRegionInfo{"中国", "s0", "c00", "0"}));
    EXPECT_EQ(regions[5], (MWRegionInfo{"中国", "s1", "c12", "102"}));

    EXPECT_TRUE(MWDataManager::readRegions((dir_ / "missing.plist").string()).empty());
    std::string bad = (dir_ / "bad.plist").string();
    ASSERT_TRUE(core::PropertyList::write(bad, core::Json{{"not", "an array"}}));
    EXPECT_TRUE(MWDataManager::readRegions(bad).empty());

    // The bundle's table is read once and kept.
    auto cache = MWDataManager::shareInstance();
    const auto& bundled = cache->regions();
    EXPECT_FALSE(bundled.empty());
    EXPECT_EQ(&cache->regions(), &bundled);
}

} // namespace
