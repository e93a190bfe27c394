// The birthday picker: the wheels' rows, settling on a row by a drag on the manual clock, and the date it
// makes of the three rows (leap days, month ends, the limit of today).
#include <gtest/gtest.h>

#include "app/catalogue/AgeTestSupport.h"
#include "app/catalogue/MWAgePicker.h"
#include "platform/core/AppFolders.h"
#include "platform/ui/testing/TestDriver.h"
#include "testing/support/TempDirTestSupport.h"

namespace age_test {
namespace {

class MWAgePickerTest : public ::testing::Test {
protected:
    // Today is 1 May 2014, noon, in Shanghai.
    MWAgePickerTest() : home_(dir_.str()), zone_("Asia/Shanghai"), clock_(day(2014, 5, 1)) {}

    std::shared_ptr<MWAgePicker> pickerShowing(core::TimePoint date) {
        auto picker = MWAgePicker::create(ui::Rect(10, 210, 300, 153));
        picker->datePickerChangeDate(date);
        ui::TestDriver::advance(1);
        picker->layoutIfNeeded(); // no window lays it out here
        return picker;
    }
    // A person spins the wheel until the row sits in the middle and lets go; answers the date the picker
    // holds at that moment (a confirmation may come at once), then the clock runs out every animation.
    static core::DateComponents spinTo(MWAgePicker& picker, const std::shared_ptr<MWAgePickerView>& wheel,
                                       int row) {
        const double from = wheel->tableView()->contentOffset().y;
        wheel->tableView()->drag(0, from - wheel->offsetForRow(row));
        const auto atOnce = core::dateComponents(picker.date());
        ui::TestDriver::advance(1);
        picker.layoutIfNeeded();
        return atOnce;
    }
    static core::DateComponents shown(const MWAgePicker& picker) {
        return core::dateComponents(picker.date());
    }

    testing_support::TempDir dir_;
    core::AppHomeScope home_;
    core::TimeZoneScope zone_;
    core::ManualClockScope clock_;
};

TEST_F(MWAgePickerTest, WheelsHoldTheYearsUpToTodayAndTheMonthsDays) {
    auto picker = pickerShowing(day(2012, 2, 10));
    const auto& years = picker->yearPicker()->data4Rows();
    ASSERT_EQ(years.size(), 2014u - 1970u + 1u);
    EXPECT_EQ(years.front(), "1970年");
    EXPECT_EQ(years.back(), "2014年");
    EXPECT_EQ(picker->monthPicker()->data4Rows().back(), "12月");
    EXPECT_EQ(picker->dayPicker()->data4Rows().size(), 29u) << "February of a leap year";
    EXPECT_TRUE(picker->isLeapYear());
    EXPECT_EQ(picker->yearPicker()->selectedIndex(), 2012 - 1970);
    EXPECT_EQ(picker->monthPicker()->selectedIndex(), 1);
    EXPECT_EQ(picker->dayPicker()->selectedIndex(), 9);

    // A seed after today shows today.
    auto ahead = pickerShowing(day(2015, 1, 1));
    EXPECT_EQ(shown(*ahead).year, 2014);
    EXPECT_EQ(shown(*ahead).month, 5);
    EXPECT_EQ(shown(*ahead).day, 1);
}

TEST_F(MWAgePickerTest, SettledRowsMakeARealDayNoLaterThanToday) {
    enum Wheel { Year, Month, Day };
    struct Case {
        core::TimePoint start;
        Wheel wheel;
        int row;
        int year, month, dayOfMonth; // the date made
        int dayRow;                  // where the day wheel ends
        const char* why;
    };
    const Case cases[] = {
        {day(2013, 3, 31), Month, 3, 2013, 4, 30, 29, "the 31st turned to April is the 30th, not 1 May"},
        {day(2013, 8, 31), Month, 8, 2013, 9, 30, 29, "the 31st turned to September"},
        {day(2013, 1, 31), Month, 1, 2013, 2, 28, 27, "the 31st turned to February of a common year"},
        {day(2012, 1, 30), Month, 1, 2012, 2, 29, 28, "the 30th turned to February of a leap year"},
        {day(2012, 2, 29), Year, 2013 - 1970, 2013, 2, 28, 27, "29 February turned to a common year"},
        {day(2012, 2, 29), Year, 2008 - 1970, 2008, 2, 29, 28, "29 February turned to another leap year"},
        {day(2013, 7, 15), Month, 10, 2013, 11, 15, 14, "an ordinary turn keeps the day"},
        {day(2013, 8, 20), Year, 2014 - 1970, 2014, 5, 1, 0, "into this year: back to this month and today"},
        {day(2014, 3, 10), Month, 7, 2014, 5, 1, 0, "a month after this one in this year goes back"},
        {day(2014, 5, 1), Day, 19, 2014, 5, 1, 0, "a day after today goes back to today"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        auto picker = pickerShowing(c.start);
        auto wheel = c.wheel == Year    ? picker->yearPicker()
                     : c.wheel == Month ? picker->monthPicker()
                                        : picker->dayPicker();
        const auto atOnce = spinTo(*picker, wheel, c.row);
        EXPECT_EQ(atOnce.month, c.month) << "as the wheel lets go";
        EXPECT_EQ(atOnce.day, c.dayOfMonth) << "as the wheel lets go";
        const auto date = shown(*picker);
        EXPECT_EQ(date.year, c.year);
        EXPECT_EQ(date.month, c.month);
        EXPECT_EQ(date.day, c.dayOfMonth);
        EXPECT_EQ(picker->dayPicker()->selectedIndex(), c.dayRow);
        const int days = core::daysInMonth(c.year, c.month);
        if (!(c.year == 2014 && c.month == 5)) {
            EXPECT_EQ(picker->dayPicker()->data4Rows().size(), static_cast<size_t>(days))
                << "day rows rebuilt";
        }
    }
}

TEST_F(MWAgePickerTest, RowsPastTheMonthsEndSettleOnItsLastDay) {
    // The wheels stand on rows that name no real day (the day wheel still holds the rows of the month it was
    // set for) when one of them settles: the date is the month's last day, never a day of the next month.
    struct Case {
        int year, month, dayOfMonth; // the rows
        int madeDay;
    };
    const Case cases[] = {{2013, 4, 31, 30}, {2013, 6, 31, 30}, {2013, 11, 31, 30},
                          {2013, 2, 29, 28}, {2013, 2, 31, 28}, {2012, 2, 30, 29}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                     std::to_string(c.dayOfMonth));
        auto picker = pickerShowing(day(2013, 1, 31));
        picker->yearPicker()->setDataIndex(c.year - MWAgePicker::kMinYear);
        picker->monthPicker()->setDataIndex(c.month - 1);
        picker->dayPicker()->setDataIndex(c.dayOfMonth - 1);
        picker->pickerController(*picker->monthPicker(), "");
        EXPECT_EQ(shown(*picker).month, c.month);
        EXPECT_EQ(shown(*picker).day, c.madeDay);
        EXPECT_EQ(picker->dayPicker()->selectedIndex(), c.madeDay - 1) << "the day wheel follows";
    }
}

TEST_F(MWAgePickerTest, TheRowInTheMiddleIsGreenAndRowsPastTheEndClamp) {
    auto picker = pickerShowing(day(2013, 6, 5));
    auto wheel = picker->monthPicker();
    auto cell = wheel->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, 5});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->textLabel()->text(), "6月");
    EXPECT_EQ(cell->textLabel()->textColor(), ui::Color::rgb(115, 204, 52));
    auto other = wheel->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, 4});
    ASSERT_TRUE(other);
    EXPECT_EQ(other->textLabel()->textColor(), ui::Color::rgb(194, 194, 194));
    // A drag far past the last row settles on the last row.
    wheel->tableView()->drag(0, -2000);
    ui::TestDriver::advance(1);
    picker->layoutIfNeeded();
    EXPECT_EQ(wheel->selectedIndex(), 11);
    EXPECT_EQ(shown(*picker).month, 12);
}

} // namespace
} // namespace age_test
