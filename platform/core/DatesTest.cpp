/*
 * Checks date formatting, parsing and calendar arithmetic against fixed expected values. A time
 * point counts seconds since 1970 in UTC, and a zone decides which calendar day it falls on. Calls
 * without a zone argument are expected to use the zone of the TimeZoneScope above them, so the
 * results do not depend on the machine's own setting.
 */
#include "platform/core/Dates.h"

#include <gtest/gtest.h>

namespace {

// 2014-03-09 15:30:45 UTC = 23:30:45 in Shanghai (UTC+8, no daylight saving), a Sunday.
constexpr core::TimePoint kT = 1394379045.0;

TEST(DatesTest, FormatsWithAnInjectedDefaultZone) {
    core::TimeZoneScope zone("Asia/Shanghai");
    EXPECT_EQ(core::formatDate(kT, "yyyy-MM-dd HH:mm:ss"), "2014-03-09 23:30:45");
    // An hour later it is 00:30:45 in Shanghai, so the date moves on, though in UTC it is still
    // 16:30:45 on the 9th.
    EXPECT_EQ(core::formatDate(kT + 3600, "yyyy-MM-dd"), "2014-03-10");
    EXPECT_EQ(core::formatDate(kT, "MM月dd日"), "03月09日");
    EXPECT_EQ(core::formatDate(kT, "EEEE", "zh_CN"), "星期日");
    EXPECT_EQ(core::formatDate(kT, "yyyy-MM-dd", *core::TimeZone::named("America/New_York")), "2014-03-09");
    auto c = core::dateComponents(kT);
    EXPECT_EQ(c.year, 2014);
    EXPECT_EQ(c.month, 3);
    EXPECT_EQ(c.day, 9);
    EXPECT_EQ(c.hour, 23);
    EXPECT_EQ(c.weekday, 1); // Sunday
}

TEST(DatesTest, ParsesStrictly) {
    core::TimeZoneScope zone("Asia/Shanghai");
    EXPECT_EQ(core::parseDate("2014-03-09 23:30:45", "yyyy-MM-dd HH:mm:ss"), kT);
    // Text without a time means midnight in the scope's zone: 29 minutes 15 seconds after
    // 23:30:45, so 1755 seconds.
    EXPECT_EQ(core::parseDate("2014-03-10", "yyyy-MM-dd"), kT + 1755);
    EXPECT_FALSE(core::parseDate("2014-03-10x", "yyyy-MM-dd"));
    EXPECT_FALSE(core::parseDate("2014-02-30", "yyyy-MM-dd"));
    EXPECT_FALSE(core::parseDate("", "yyyy-MM-dd"));
    EXPECT_FALSE(core::parseDate("garbage", "yyyy-MM-dd"));
}

TEST(DatesTest, DayArithmeticAcrossDaylightSaving) {
    auto ny = *core::TimeZone::named("America/New_York");
    // 2014-03-09 was 23 hours long in New York.
    core::TimePoint noon = *core::parseDate("2014-03-08 12:00", "yyyy-MM-dd HH:mm", ny);
    core::TimePoint next = core::addDays(noon, 1, ny);
    EXPECT_EQ(core::formatDate(next, "yyyy-MM-dd HH:mm", ny), "2014-03-09 12:00");
    // Noon is 17:00 UTC on the 8th but 16:00 UTC on the 9th: adding a day keeps the wall clock and
    // does not add 86400 seconds.
    EXPECT_DOUBLE_EQ(next - noon, 23 * 3600.0);
    EXPECT_EQ(core::formatDate(core::startOfDay(next, ny), "yyyy-MM-dd HH:mm:ss", ny), "2014-03-09 00:00:00");
    // These three calendar days last 71 hours; dividing by 24 and truncating would give 2.
    EXPECT_EQ(core::daysBetween(noon, core::addDays(noon, 3, ny), ny), 3);
    EXPECT_EQ(core::daysBetween(core::addDays(noon, 3, ny), noon, ny), -3);
    EXPECT_EQ(ny.offsetSeconds(noon), -5 * 3600);
    EXPECT_EQ(ny.offsetSeconds(next), -4 * 3600);
}

TEST(DatesTest, ComponentsRollOverAndMonthLengths) {
    auto utc = core::TimeZone::utc();
    core::DateComponents c{2015, 13, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(core::formatDate(core::dateFromComponents(c, utc), "yyyy-MM-dd", utc), "2016-01-01");
    // Day 0 is the day before March 1st, which in a leap year is February 29th.
    core::DateComponents d{2016, 3, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(core::formatDate(core::dateFromComponents(d, utc), "yyyy-MM-dd", utc), "2016-02-29");
    EXPECT_EQ(core::daysInMonth(2016, 2), 29);
    EXPECT_EQ(core::daysInMonth(1900, 2), 28);
    EXPECT_EQ(core::daysInMonth(2000, 2), 29);
    EXPECT_EQ(core::daysInMonth(2015, 4), 30);
    // A month out of range answers 0 here; it does not roll over as in dateFromComponents.
    EXPECT_EQ(core::daysInMonth(2015, 13), 0);
}

TEST(DatesTest, UnknownZoneNamesAreRefused) {
    EXPECT_FALSE(core::TimeZone::named("Nowhere/Special"));
    EXPECT_TRUE(core::TimeZone::named("UTC"));
}

} // namespace
