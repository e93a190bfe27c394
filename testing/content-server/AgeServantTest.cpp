// The content server's age plans: the catalogue's ages become plans whose year range is read from their
// names, and the catalogue's own ids stay.
#include <gtest/gtest.h>

#include "testing/content-server/AgeServant.h"

namespace content_server {
namespace {

TEST(AgeServantTest, PlansKeepTheCatalogueIdsAndReadTheirRangesFromTheNames) {
    const core::Json catalogue = {{"ages",
                                   {{{"id", 1}, {"name", "0-2"}},
                                    {{"id", 2}, {"name", "3-4"}},
                                    {{"id", 3}, {"name", "5-6"}},
                                    {{"id", 99}, {"name", "all ages"}},
                                    {{"id", 7}, {"name", "9-4"}},
                                    {{"id", 8}, {"name", "3-4x"}}}}};
    struct Expected {
        uint32_t id, begin, end;
    };
    const Expected expected[] = {{1, 0, 2}, {2, 3, 4}, {3, 5, 6}, {99, 0, 99}, {7, 0, 99}, {8, 0, 99}};
    const auto plans = AgeServant::plansOf(catalogue);
    ASSERT_EQ(plans.size(), std::size(expected));
    for (size_t i = 0; i < plans.size(); ++i) {
        EXPECT_EQ(plans[i].uID, expected[i].id);
        EXPECT_EQ(plans[i].uAgeBegin, expected[i].begin) << plans[i].strName;
        EXPECT_EQ(plans[i].uAgeEnd, expected[i].end) << plans[i].strName;
    }
    EXPECT_TRUE(AgeServant::plansOf(core::Json::object()).empty());
}

// The age chooser shows each plan's icon: every plan the server answers names its own sized picture,
// under the address the server answers on.
TEST(AgeServantTest, EveryPlanNamesItsIconUnderTheServersAddress) {
    const core::Json catalogue = {
        {"ages", {{{"id", 1}, {"name", "0-2"}}, {{"id", 99}, {"name", "全部年龄"}}}}};
    for (const auto& plan : AgeServant::plansOf(catalogue)) {
        EXPECT_FALSE(plan.sLogo) << "no address to name it under";
    }
    const auto plans = AgeServant::plansOf(catalogue, "http://127.0.0.1:8080/");
    ASSERT_EQ(plans.size(), 2u);
    for (const auto& plan : plans) {
        ASSERT_TRUE(plan.sLogo) << plan.uID;
        EXPECT_EQ(plan.sLogo->strUrl,
                  "http://127.0.0.1:8080/images/lib/age_" + std::to_string(plan.uID) + "/0");
        EXPECT_EQ(plan.sLogo->uVer, 1u);
    }
}

} // namespace
} // namespace content_server
