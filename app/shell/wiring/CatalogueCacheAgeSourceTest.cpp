// The catalogue cache's age plans come from the catalogue's age rules once the app has started: the
// chosen age, else the plan of the stored birthday, else all ages. The launch installs that source; a
// stand-in left from before the launch must not survive it.
#include <gtest/gtest.h>

#include "app/catalogue/MWTab2CommonMethods.h"
#include "app/foundation/MWDataManager.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/shell/ShellTestSupport.h"
#include "platform/core/PropertyList.h"

namespace {

using CatalogueCacheAgeSourceTest = ShellTest;

std::shared_ptr<MWAgeObject> plan(uint32_t id, uint32_t begin, uint32_t end) {
    auto p = std::make_shared<MWAgeObject>();
    p->ageID = id;
    p->ageName = "plan " + std::to_string(id);
    p->beginAge = begin;
    p->endAge = end;
    return p;
}

TEST_F(CatalogueCacheAgeSourceTest, TheLaunchMakesTheCacheAskTheCatalogueAgeRules) {
    // A source that answers neither the settings nor the birthday: only the launch can replace it.
    MWDataManager::setAgeSources([] { return 7u; }, [] { return 7u; });
    launchLater();

    // No chosen age; a child born in 2011 is 3 in 2014 (the test clock), which the plan 3 to 4 holds.
    MWUserDefaults::setUserAgeID(0);
    ASSERT_TRUE(MWTab2CommonMethods::saveAgePlan(
        {{plan(99, 0, 99), plan(11, 0, 2), plan(12, 3, 4), plan(13, 5, 6)}, 1}));
    ASSERT_TRUE(core::PropertyList::write(MWTab2CommonMethods::birthdayFilePath(),
                                          core::Json::array({core::PropertyList::makeDate(1306886400.0)}))
                    .ok()); // 1 June 2011
    MWDataManager::destroyInstance();
    EXPECT_EQ(MWDataManager::shareInstance()->allAgeID(), 99u);
    EXPECT_EQ(MWDataManager::shareInstance()->getCurrentAgeID(), 12u) << "the birthday's plan";

    // A choice goes to the settings; after a drop the cache reads it back from there.
    MWDataManager::shareInstance()->setGetCurrentAgeID(13);
    EXPECT_EQ(MWUserDefaults::userAgeID(), 13);
    MWDataManager::destroyInstance();
    EXPECT_EQ(MWDataManager::shareInstance()->getCurrentAgeID(), 13u);

    // Neither a choice nor a birthday: all ages.
    MWUserDefaults::setUserAgeID(0);
    ASSERT_TRUE(core::files::remove(MWTab2CommonMethods::birthdayFilePath()));
    MWDataManager::destroyInstance();
    EXPECT_EQ(MWDataManager::shareInstance()->getCurrentAgeID(), 99u);
}

} // namespace
