/*
 * Lets a date be picked on three side-by-side wheels for year, month and day, and keeps date_ in
 * step with them. Control runs two ways: setting a date caps it at the maximum and turns it into
 * row indices, while a wheel change rereads all three indices, corrects them to a real day within
 * the maximum and rebuilds date_. The callbacks that refit the day rows as the year or month turns
 * exist only after datePickerChangeDate() has been called.
 */
#include "app/catalogue/MWAgePicker.h"

#include <algorithm>
#include <cstdio>

#include "app/catalogue/MWTab2CommonMethods.h"
#include "platform/core/Dates.h"
#include "platform/ui/Color.h"
#include "platform/ui/Image.h"

namespace {

std::vector<std::string> agePickerRows(int from, int to, const char* unit) {
    std::vector<std::string> rows;
    for (int n = from; n <= to; ++n) {
        char text[32];
        std::snprintf(text, sizeof text, "%d%s", n, unit);
        rows.emplace_back(text);
    }
    return rows;
}

core::TimePoint agePickerDayStart(int year, int month, int day) {
    core::DateComponents c;
    c.year = year;
    c.month = month;
    c.day = day;
    return core::dateFromComponents(c);
}

} // namespace

// Century years count only when divisible by 400: 2012 and 2000 are leap years, 1900 is not.
bool MWAgePicker::isGregorianLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::vector<std::string> MWAgePicker::dayRows(int days) {
    return agePickerRows(1, days, "日");
}

std::shared_ptr<MWAgePicker> MWAgePicker::create(ui::Rect frame) {
    auto picker = std::make_shared<MWAgePicker>(frame);
    // Has to run before initUI(), which sizes the year rows from minYear_ and maximumDate_ and
    // places the wheels on date_.
    picker->initDefaultData();
    picker->initUI();
    return picker;
}

MWAgePicker::MWAgePicker(ui::Rect frame) : ui::View(frame) {}

void MWAgePicker::initDefaultData() {
    minYear_ = kMinYear;
    year_ = kMinYear;
    // Taken once: later caps on the date use this moment, not the time of the pick.
    maximumDate_ = core::Clock::current();
    auto stored = MWTab2CommonMethods::storedBirthday();
    date_ = stored ? std::min(*stored, maximumDate_) : maximumDate_;
}

void MWAgePicker::initUI() {
    auto background = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 300, 153));
    background->setImage(ui::Image::named(kBackgroundImage));
    addSubview(background);
    for (double x : {99.0, 199.0}) {
        auto line = std::make_shared<ui::View>(ui::Rect(x, 0, 1, 152));
        line->setBackgroundColor(ui::Color::rgb(220, 220, 220));
        addSubview(line);
    }
    const double height = bounds().size.height;
    const int maxYear = core::dateComponents(maximumDate_).year;
    auto self = std::static_pointer_cast<MWAgePicker>(shared_from_this());
    const unsigned margins = ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin;
    yearPicker_ =
        MWAgePickerView::create(ui::Rect(0, 0, 100, height), 0, agePickerRows(minYear_, maxYear, "年"));
    monthPicker_ = MWAgePickerView::create(ui::Rect(100, 0, 100, height), 0, agePickerRows(1, 12, "月"));
    // Starts with 31 rows so that whichever day date_ falls on has a row to select.
    dayPicker_ = MWAgePickerView::create(ui::Rect(200, 0, 100, height), 0, dayRows(31));
    for (const auto& wheel : {yearPicker_, monthPicker_, dayPicker_}) {
        wheel->setDelegate(self);
        wheel->setAutoresizingMask(margins);
        addSubview(wheel);
    }
    moveWheelsTo(date_);
}

void MWAgePicker::moveWheelsTo(core::TimePoint date) {
    const auto c = core::dateComponents(date);
    // Rows count from 0, so 15 March gives month index 2 and day index 14; the year index is the
    // distance from minYear_.
    yearPicker_->setDataIndex(c.year - minYear_);
    monthPicker_->setDataIndex(c.month - 1);
    dayPicker_->setDataIndex(c.day - 1);
}

// The leap flag must be current before a call with month 2, as `year` is not consulted; the fixed
// year 2001 serves only the other months.
int MWAgePicker::daysOfMonth(int year, int month) const {
    (void)year;
    // February follows the picked year's leap flag; the others have their fixed length.
    if (month == 2) return isLeapYear_ ? 29 : 28;
    return core::daysInMonth(2001, month);
}

void MWAgePicker::reSetDate(core::TimePoint date) {
    date_ = std::min(date, maximumDate_);
    moveWheelsTo(date_);
}

void MWAgePicker::datePickerChangeDate(core::TimePoint date) {
    reSetDate(date);
    // The picker owns the wheels, and the wheels are handed these callbacks; a strong capture
    // could form a cycle that keeps them all alive.
    std::weak_ptr<MWAgePicker> weak = std::static_pointer_cast<MWAgePicker>(shared_from_this());
    yearPicker_->retrieveCustomPickerViewControllerDidSpinCallback([weak](int) {
        auto self = weak.lock();
        if (!self) return;
        const auto c = core::dateComponents(self->date_);
        self->dayPicker_->setData4Rows(dayRows(self->daysOfMonth(c.year, c.month)));
    });
    monthPicker_->retrieveCustomPickerViewControllerDidSpinCallback([weak](int month) {
        auto self = weak.lock();
        if (!self || month < 1 || month > 12) return;
        const auto c = core::dateComponents(self->date_);
        self->dayPicker_->setData4Rows(dayRows(self->daysOfMonth(c.year, month)));
    });
    const auto c = core::dateComponents(date_);
    isLeapYear_ = isGregorianLeapYear(c.year);
    dayPicker_->setData4Rows(dayRows(daysOfMonth(c.year, c.month)));
    // Repeated because the day rows have just been replaced: the day index has to be applied to
    // the final list.
    moveWheelsTo(date_);
}

// Ignores which wheel reported and rereads all three. The month is corrected first because both
// day limits depend on it. With a maximum of 10 March 2024 and the wheels at 2024, May, 31, the
// month becomes 3, March's 31 days leave the day alone, and the last check lowers it to 10.
void MWAgePicker::pickerController(MWAgePickerView&, const std::string&) {
    const int y = minYear_ + yearPicker_->selectedIndex();
    isLeapYear_ = isGregorianLeapYear(y);
    int month = monthPicker_->selectedIndex() + 1;
    int day = dayPicker_->selectedIndex() + 1;

    const auto max = core::dateComponents(maximumDate_);
    if (y == max.year && max.month < month) {
        month = max.month;
        monthPicker_->setDataIndex(month - 1);
    }
    // The day wheel may still show the rows of the month it was set for (31 rows when the month turns to
    // April or February): a day past the month's end is its last day, never a day of the next month.
    const int length = core::daysInMonth(y, month);
    if (day > length) {
        day = length;
        dayPicker_->setDataIndex(day - 1);
    }
    if (y == max.year && month == max.month && max.day < day) {
        day = max.day;
        dayPicker_->setDataIndex(day - 1);
    }
    date_ = agePickerDayStart(y, month, day);
    if (customDatePickerChangeCallback_) customDatePickerChangeCallback_(date_);
}
