// The content server's sample radio day: three columns around the server's time of day, kept inside the
// day near either midnight.
#include <gtest/gtest.h>

#include "testing/content-server/RadioServant.h"

namespace content_server {
namespace {

TEST(RadioServantTest, SampleColumnsSurroundTheTimeOfDayAndStayInsideTheDay) {
    struct Expected {
        uint32_t at;
        uint32_t ended[2], onAir[2], upcoming[2];
    };
    const Expected cases[] = {
        {12 * 3600, {10 * 3600, 11 * 3600}, {11 * 3600 + 1800, 12 * 3600 + 1800}, {13 * 3600, 14 * 3600}},
        {600, {0, 0}, {0, 2400}, {4200, 7800}},
        {86000, {78800, 82400}, {84200, 86400}, {86400, 86400}},
    };
    for (const Expected& c : cases) {
        const auto columns = RadioServant::columnsAround(c.at);
        ASSERT_EQ(columns.size(), 3u);
        const uint32_t ids[] = {RadioServant::kEndedColumn, RadioServant::kOnAirColumn,
                                RadioServant::kUpcomingColumn};
        const uint32_t* spans[] = {c.ended, c.onAir, c.upcoming};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(columns[i].uID, ids[i]);
            EXPECT_EQ(columns[i].uBegin, spans[i][0]) << c.at << " column " << i;
            EXPECT_EQ(columns[i].uEnd, spans[i][1]) << c.at << " column " << i;
            EXPECT_FALSE(columns[i].strName.empty());
        }
    }
}

} // namespace
} // namespace content_server
