#pragma once
// Date texts and stamps the whole app shows and stores: relative times in Chinese, day strings
// ("yyyy-MM-dd" in the device's time zone, core::TimeZone::defaultZone()), weekday names, whole-second
// stamps, and the MWDate clock object of a fixed whole-hour offset.
//
// Dates are core::TimePoint (seconds since 1970); "now" is core::Clock::shared(). Every function is
// stateless and may be called from any thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Clock.h"

class MWDateCategories {
public:
    MWDateCategories() = delete;

    // ---- Relative time ----
    // "刚刚", "%d分钟前", "%d小时前", "昨天" (24 to 48 hours ago), else formatDateTime.
    static std::string formatRelativeTime(core::TimePoint date);
    // "MM-dd" for a date less than 365 days in the past; "yyyy-MM-dd" for the future, now, or a year ago.
    static std::string formatDateTime(core::TimePoint date);
    static std::string yearFormatDateTime(core::TimePoint date);          // "yyyy年MM月dd日"
    static std::string yearEducationFormatDateTime(core::TimePoint date); // "MM-dd"
    // "星期日" ... "星期六" for the Gregorian weekday 1 ... 7.
    static std::string weakFormatDateTime(core::TimePoint date);
    // The weekday text of a weekday number ("星期%d" outside 1 ... 7).
    static std::string weekdayText(int weekday);

    // ---- Day strings and stamps ----
    // The day string "yyyy-MM-dd" of the date in the device's time zone.
    static std::string stringValue(core::TimePoint date);
    // "yyyy-MM-dd HH:mm:ss".
    static std::string stringFromDate(core::TimePoint date);
    // Now in whole seconds since 1970.
    static uint64_t nowTimeStamp();
    // Start of the current UTC day, and of the next one (multiples of 86400).
    static uint64_t todayTimeStamp();
    static uint64_t timeStampOfTodayEnd();
    // (now + 28800) truncated to a multiple of 86400: the UTC+8 day number in seconds, the offset not
    // subtracted again (kept as stored records expect).
    static uint64_t todayTimeStamp8();
    // The instant in the locale's short date and time styles.
    static std::string dateWithTimeStamp(uint64_t seconds);
    // Today at the given time of day ("22:00:00"), local time; nullopt when the text does not fit the
    // time part of "yyyy-MM-dd HH:mm:ss" or does not parse.
    static std::optional<core::TimePoint> dateOfOneMomentString(const std::string& time);
};

// A time of day in a fixed whole-hour offset from UTC (8 by default), taken when created.
// Plain value object; use on one thread at a time.
class MWDate {
public:
    // Now, in UTC+8.
    static std::shared_ptr<MWDate> date();
    MWDate();

    int timeZone() const { return timeZone_; }
    // Stores the offset and recomputes only the hour, from the current time.
    void setTimeZone(int hours);
    int hour() const { return hour_; }
    int min() const { return min_; }
    int sec() const { return sec_; }

private:
    int timeZone_ = 8;
    int hour_ = 0;
    int min_ = 0;
    int sec_ = 0;
};
