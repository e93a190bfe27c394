#include "app/foundation/MWDateCategories.h"

#include <gtest/gtest.h>

#include "app/foundation/MWDictionaryActionData.h"
#include "platform/core/Dates.h"

namespace {

// 2014-03-09 16:30:15 UTC; in Shanghai 2014-03-10 00:30:15, a Monday.
constexpr core::TimePoint kNow = 1394382615.0;

class MWDateCategoriesTest : public ::testing::Test {
protected:
    core::ManualClockScope clock_{kNow};
    core::TimeZoneScope zone_{"Asia/Shanghai"};
};

TEST_F(MWDateCategoriesTest, RelativeTimeBoundaries) {
    struct Case {
        double ago;
        std::string text;
    } cases[] = {
        {0, "刚刚"},        {59, "刚刚"},      {60, "刚刚"},        {61, "1分钟前"},
        {3600, "60分钟前"}, {3601, "1小时前"}, {86400, "24小时前"}, {86401, "昨天"},
        {172800, "昨天"},   {172801, "03-08"}, {-10, "2014-03-10"}, {400 * 86400.0, "2013-02-03"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MWDateCategories::formatRelativeTime(kNow - c.ago), c.text) << c.ago;
    }
}

TEST_F(MWDateCategoriesTest, DayStringsAndTextsUseTheDeviceZone) {
    EXPECT_EQ(MWDateCategories::stringValue(kNow), "2014-03-10");
    EXPECT_EQ(MWDateCategories::stringFromDate(kNow), "2014-03-10 00:30:15");
    EXPECT_EQ(MWDateCategories::yearFormatDateTime(kNow), "2014年03月10日");
    EXPECT_EQ(MWDateCategories::yearEducationFormatDateTime(kNow), "03-10");
    EXPECT_EQ(MWDateCategories::weakFormatDateTime(kNow), "星期一");
    EXPECT_EQ(MWDateCategories::weekdayText(0), "星期0");
    EXPECT_EQ(MWDateCategories::formatDateTime(kNow), "2014-03-10"); // this very instant
    {
        core::TimeZoneScope utc("UTC");
        EXPECT_EQ(MWDateCategories::stringValue(kNow), "2014-03-09");
    }
}

TEST_F(MWDateCategoriesTest, StampsAreWholeSecondsAndDayStarts) {
    clock_.set(kNow + 0.9);
    EXPECT_EQ(MWDateCategories::nowTimeStamp(), 1394382615u);
    EXPECT_EQ(MWDateCategories::todayTimeStamp(), 1394323200u); // 2014-03-09 00:00 UTC
    EXPECT_EQ(MWDateCategories::timeStampOfTodayEnd(), 1394323200u + 86400);
    EXPECT_EQ(MWDateCategories::todayTimeStamp8(), 1394409600u); // (now + 8 h) crosses into the 10th
}

TEST_F(MWDateCategoriesTest, OneMomentOfTodayAndTheClockObject) {
    auto t = MWDateCategories::dateOfOneMomentString("22:00:00");
    ASSERT_TRUE(t);
    EXPECT_EQ(core::formatDate(*t, "yyyy-MM-dd HH:mm:ss"), "2014-03-10 22:00:00");
    auto shortForm = MWDateCategories::dateOfOneMomentString("22");
    ASSERT_TRUE(shortForm);
    EXPECT_EQ(core::formatDate(*shortForm, "HH:mm:ss"), "22:30:15");
    EXPECT_FALSE(MWDateCategories::dateOfOneMomentString("22:00:00:00")); // longer than the time part
    EXPECT_FALSE(MWDateCategories::dateOfOneMomentString("ab:cd:ef"));

    auto d = MWDate::date(); // 16:30:15 UTC
    EXPECT_EQ(d->hour(), 0);
    EXPECT_EQ(d->min(), 30);
    EXPECT_EQ(d->sec(), 15);
    d->setTimeZone(0);
    EXPECT_EQ(d->hour(), 16);
}

TEST(MWDictionaryActionDataTest, TypedReadsNeverAnswerAnotherKind) {
    core::Json d = {{"s", "12"},       {"n", 12},     {"f", 2.75},   {"b", true},
                    {"o", {{"k", 1}}}, {"a", {1, 2}}, {"z", nullptr}};
    using M = MWDictionaryActionData;
    EXPECT_EQ(M::stringForKey(d, "s"), "12");
    EXPECT_FALSE(M::stringForKey(d, "n"));
    EXPECT_EQ(M::numberForKey(d, "s"), nullptr);
    EXPECT_EQ(M::integerForKey(d, "s"), 0); // a numeric string is no number
    EXPECT_EQ(M::integerForKey(d, "n"), 12);
    EXPECT_EQ(M::integerForKey(d, "f"), 2);
    EXPECT_DOUBLE_EQ(M::doubleForKey(d, "f"), 2.75);
    EXPECT_EQ(M::integerForKey(d, "b"), 1);
    EXPECT_EQ(M::integerForKey(d, "missing"), 0);
    EXPECT_EQ(M::integerForKey(d, "z"), 0);
    ASSERT_NE(M::dictionaryForKey(d, "o"), nullptr);
    EXPECT_EQ(M::arrayForKey(d, "o"), nullptr);
    ASSERT_NE(M::arrayForKey(d, "a"), nullptr);
    EXPECT_EQ(M::arrayForKey(d, "a")->size(), 2u);
    EXPECT_EQ(M::stringForKey(core::Json::array({1}), "s"), std::nullopt); // not a dictionary at all

    core::Json list = core::Json::array({{{"k", 1}}});
    core::Json copy = M::mutableCopyCompletely(list);
    copy[0]["k"] = 2;
    EXPECT_EQ(list[0]["k"], 1);
}

} // namespace
