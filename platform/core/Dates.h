#pragma once
// The Gregorian calendar in a time zone, over ICU: components, day starts, and formatting and parsing
// with the platform's date patterns ("yyyy-MM-dd", "HH:mm", "MM月dd日", ...).
//
// The time zone is injectable: TimeZone::setDefault() replaces the zone that every function uses when
// none is passed (tests pin it, e.g. "Asia/Shanghai"); otherwise it is the host's ($TZ, else the system's).
// Thread contract: every function may be called from any thread; setDefault() is atomic.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Clock.h"

namespace core {

class TimeZone {
public:
    // By IANA name ("Asia/Shanghai", "UTC"); nullopt when the name is unknown.
    static std::optional<TimeZone> named(const std::string& name);
    static TimeZone utc();
    // The host's zone ($TZ, else the system setting).
    static TimeZone system();
    // The zone used when none is given: the injected one, else the host's.
    static TimeZone defaultZone();
    // Injects the default zone; nullopt goes back to the host's.
    static void setDefault(std::optional<TimeZone> zone);

    const std::string& name() const { return name_; }
    // Offset from UTC at `t`, in seconds (daylight saving included).
    int offsetSeconds(TimePoint t) const;
    bool operator==(const TimeZone& other) const { return name_ == other.name_; }

private:
    explicit TimeZone(std::string name) : name_(std::move(name)) {}
    std::string name_;
};

// Pins the default zone for a scope and restores the previous one.
class TimeZoneScope {
public:
    explicit TimeZoneScope(const std::string& name);
    ~TimeZoneScope();
    TimeZoneScope(const TimeZoneScope&) = delete;
    TimeZoneScope& operator=(const TimeZoneScope&) = delete;

private:
    std::optional<TimeZone> previous_;
};

struct DateComponents {
    int year = 1970;
    int month = 1; // 1...12
    int day = 1;   // 1...31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int weekday = 5; // 1 = Sunday ... 7 = Saturday (as the platform numbers them)
};

DateComponents dateComponents(TimePoint t);
DateComponents dateComponents(TimePoint t, const TimeZone& zone);
// The instant of the given local time. Out-of-range fields roll over (month 13 is next January, day 0 the
// last day of the previous month), as the platform's calendar does; weekday and millisecond are used too
// (weekday is ignored).
TimePoint dateFromComponents(const DateComponents& c);
TimePoint dateFromComponents(const DateComponents& c, const TimeZone& zone);

// Local midnight of the day containing `t`.
TimePoint startOfDay(TimePoint t);
TimePoint startOfDay(TimePoint t, const TimeZone& zone);
// The same local time `days` calendar days later (may be negative).
TimePoint addDays(TimePoint t, int days);
TimePoint addDays(TimePoint t, int days, const TimeZone& zone);
// Whole calendar days from the day of `from` to the day of `to` (local days; negative when earlier).
int daysBetween(TimePoint from, TimePoint to);
int daysBetween(TimePoint from, TimePoint to, const TimeZone& zone);
// Days in a month of the Gregorian calendar (0 for a month outside 1...12).
int daysInMonth(int year, int month);

// Formats with an ICU/platform pattern. `locale` is an ICU locale id; the fixed "en_US_POSIX" suits
// machine-readable texts, "zh_CN" gives Chinese month and weekday names.
std::string formatDate(TimePoint t, const std::string& pattern, const std::string& locale = "en_US_POSIX");
std::string formatDate(TimePoint t, const std::string& pattern, const TimeZone& zone,
                       const std::string& locale = "en_US_POSIX");
// Formats with the locale's short date style and short time style (the platform's "short" styles).
std::string formatDateShortStyle(TimePoint t, const std::string& locale = "zh_CN");
std::string formatDateShortStyle(TimePoint t, const TimeZone& zone, const std::string& locale = "zh_CN");
// Parses the whole of `text` with the pattern (strict: no trailing text, no out-of-range fields).
std::optional<TimePoint> parseDate(const std::string& text, const std::string& pattern,
                                   const std::string& locale = "en_US_POSIX");
std::optional<TimePoint> parseDate(const std::string& text, const std::string& pattern, const TimeZone& zone,
                                   const std::string& locale = "en_US_POSIX");

} // namespace core
