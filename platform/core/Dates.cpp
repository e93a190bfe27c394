/*
 * Does calendar arithmetic, formatting and parsing by building a fresh ICU calendar or formatter
 * for each call, so no ICU object is shared between threads. The only shared state is the optional
 * injected default zone, guarded by a mutex. Overloads without a zone look up that default once
 * and forward to the overload that takes one. Times enter and leave as seconds and are turned into
 * ICU's milliseconds at the edge. Day starts and day counts are built from the two conversions
 * between instants and components.
 */
#include "platform/core/Dates.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>
#include <mutex>

namespace core {

namespace {

std::mutex& defaultMutex() {
    static auto* m = new std::mutex; // never destroyed: used by threads that outlive statics
    return *m;
}

// Hold defaultMutex() while touching the slot; an empty slot means that no zone is injected.
std::optional<TimeZone>& defaultSlot() {
    static auto* zone = new std::optional<TimeZone>; // never destroyed, like its lock
    return *zone;
}

// ICU answers an unknown name with a placeholder zone that behaves like GMT rather than with null,
// so callers that care must check the id, as named() does.
std::unique_ptr<icu::TimeZone> icuZone(const std::string& name) {
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(name)));
}

std::unique_ptr<icu::Calendar> makeCalendar(const TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    // The calendar adopts the zone, hence release().
    auto cal = std::make_unique<icu::GregorianCalendar>(icuZone(zone.name()).release(),
                                                        icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    // The proleptic Gregorian calendar throughout, as the platform's calendar is for modern dates.
    cal->setGregorianChange(-1e300, status);
    return cal;
}

// ICU counts milliseconds since 1970 in a double: 1.5 s becomes 1500.0.
UDate toUDate(TimePoint t) {
    return t * 1000.0;
}
TimePoint fromUDate(UDate d) {
    return d / 1000.0;
}

std::unique_ptr<icu::SimpleDateFormat> makeFormat(const std::string& pattern, const TimeZone& zone,
                                                  const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    auto fmt = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern),
                                                       icu::Locale(locale.c_str()), status);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    fmt->adoptTimeZone(icuZone(zone.name()).release());
    return fmt;
}

} // namespace

std::optional<TimeZone> TimeZone::named(const std::string& name) {
    auto zone = icuZone(name);
    icu::UnicodeString id;
    zone->getID(id);
    // The placeholder's id is the only sign that the name was not recognised.
    if (id == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID)) {
        return std::nullopt;
    }
    std::string canonical;
    id.toUTF8String(canonical);
    return TimeZone(canonical);
}

TimeZone TimeZone::utc() {
    return TimeZone("UTC");
}

TimeZone TimeZone::system() {
    std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString id;
    host->getID(id);
    std::string name;
    id.toUTF8String(name);
    // A host zone that ICU cannot identify ends up as UTC.
    if (auto zone = named(name)) {
        return *zone;
    }
    return utc();
}

TimeZone TimeZone::defaultZone() {
    {
        std::lock_guard<std::mutex> lock(defaultMutex());
        if (defaultSlot()) {
            return *defaultSlot();
        }
    }
    // Detected once, outside the lock; a later change of the host's zone is not noticed by this
    // process.
    static const auto* host = new TimeZone(system()); // never destroyed
    return *host;
}

void TimeZone::setDefault(std::optional<TimeZone> zone) {
    std::lock_guard<std::mutex> lock(defaultMutex());
    defaultSlot() = std::move(zone);
}

int TimeZone::offsetSeconds(TimePoint t) const {
    auto zone = icuZone(name_);
    int32_t raw = 0;
    int32_t dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The false says that the time given is UTC, not local. Both parts come back in milliseconds:
    // a raw 28800000 with no daylight saving gives 28800 seconds.
    zone->getOffset(toUDate(t), false, raw, dst, status);
    if (U_FAILURE(status)) {
        return 0;
    }
    return (raw + dst) / 1000;
}

TimeZoneScope::TimeZoneScope(const std::string& name) {
    {
        std::lock_guard<std::mutex> lock(defaultMutex());
        // Saves the slot itself, not defaultZone(), so that "nothing injected" is restored as such
        // instead of as a fixed host zone.
        previous_ = defaultSlot();
    }
    // An unknown name pins UTC.
    TimeZone::setDefault(TimeZone::named(name).value_or(TimeZone::utc()));
}

TimeZoneScope::~TimeZoneScope() {
    TimeZone::setDefault(previous_);
}

DateComponents dateComponents(TimePoint t) {
    return dateComponents(t, TimeZone::defaultZone());
}

DateComponents dateComponents(TimePoint t, const TimeZone& zone) {
    DateComponents c;
    auto cal = makeCalendar(zone);
    if (!cal) {
        return c;
    }
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(toUDate(t), status);
    // The extended year runs on through the eras without a break: 1 BC is 0.
    c.year = cal->get(UCAL_EXTENDED_YEAR, status);
    // ICU numbers months from 0, so January is 0 there and 1 here.
    c.month = cal->get(UCAL_MONTH, status) + 1;
    c.day = cal->get(UCAL_DATE, status);
    c.hour = cal->get(UCAL_HOUR_OF_DAY, status);
    c.minute = cal->get(UCAL_MINUTE, status);
    c.second = cal->get(UCAL_SECOND, status);
    c.millisecond = cal->get(UCAL_MILLISECOND, status);
    c.weekday = cal->get(UCAL_DAY_OF_WEEK, status);
    return c;
}

TimePoint dateFromComponents(const DateComponents& c) {
    return dateFromComponents(c, TimeZone::defaultZone());
}

TimePoint dateFromComponents(const DateComponents& c, const TimeZone& zone) {
    auto cal = makeCalendar(zone);
    if (!cal) {
        return 0;
    }
    // A new calendar holds the current time; clearing it keeps those fields out of the result.
    cal->clear();
    // Lenient mode does the rolling over: month 13 is set as 12, which ICU reads as January of the
    // next year.
    cal->setLenient(true);
    cal->set(UCAL_EXTENDED_YEAR, c.year);
    cal->set(UCAL_MONTH, c.month - 1);
    cal->set(UCAL_DATE, c.day);
    cal->set(UCAL_HOUR_OF_DAY, c.hour);
    cal->set(UCAL_MINUTE, c.minute);
    cal->set(UCAL_SECOND, c.second);
    cal->set(UCAL_MILLISECOND, c.millisecond);
    UErrorCode status = U_ZERO_ERROR;
    UDate d = cal->getTime(status);
    return U_FAILURE(status) ? 0 : fromUDate(d);
}

TimePoint startOfDay(TimePoint t) {
    return startOfDay(t, TimeZone::defaultZone());
}

TimePoint startOfDay(TimePoint t, const TimeZone& zone) {
    DateComponents c = dateComponents(t, zone);
    // Clearing the fields, rather than subtracting elapsed seconds, stays right on days when the
    // clocks change.
    c.hour = c.minute = c.second = c.millisecond = 0;
    return dateFromComponents(c, zone);
}

TimePoint addDays(TimePoint t, int days) {
    return addDays(t, days, TimeZone::defaultZone());
}

TimePoint addDays(TimePoint t, int days, const TimeZone& zone) {
    auto cal = makeCalendar(zone);
    if (!cal) {
        // Without a calendar, days count as exactly 24 hours.
        return t + days * 86400.0;
    }
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(toUDate(t), status);
    // Moves the date field and keeps the wall-clock time, so one day across a spring change may be
    // only 82800 seconds.
    cal->add(UCAL_DATE, days, status);
    UDate d = cal->getTime(status);
    return U_FAILURE(status) ? t + days * 86400.0 : fromUDate(d);
}

int daysBetween(TimePoint from, TimePoint to) {
    return daysBetween(from, to, TimeZone::defaultZone());
}

int daysBetween(TimePoint from, TimePoint to, const TimeZone& zone) {
    // Count on local civil dates, so that a daylight-saving day of 23 or 25 hours is still one day.
    auto dayNumber = [&](TimePoint t) {
        DateComponents c = dateComponents(t, zone);
        // The local date is reinterpreted as UTC midnight, where each day has 86400 seconds: 2
        // January 1970 gives day 1. From 23:59 to 00:01 the next day therefore counts as one day.
        DateComponents utcDay{c.year, c.month, c.day, 0, 0, 0, 0, 1};
        return static_cast<int64_t>(std::floor(dateFromComponents(utcDay, TimeZone::utc()) / 86400.0));
    };
    return static_cast<int>(dayNumber(to) - dayNumber(from));
}

int daysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        return 0;
    }
    // Century years are leap only when divisible by 400: 2000 is, 1900 is not.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

std::string formatDate(TimePoint t, const std::string& pattern, const std::string& locale) {
    return formatDate(t, pattern, TimeZone::defaultZone(), locale);
}

std::string formatDate(TimePoint t, const std::string& pattern, const TimeZone& zone,
                       const std::string& locale) {
    auto fmt = makeFormat(pattern, zone, locale);
    // An empty string stands for a formatter that could not be created.
    if (!fmt) {
        return {};
    }
    icu::UnicodeString out;
    fmt->format(toUDate(t), out);
    std::string text;
    out.toUTF8String(text);
    return text;
}

std::string formatDateShortStyle(TimePoint t, const std::string& locale) {
    return formatDateShortStyle(t, TimeZone::defaultZone(), locale);
}

std::string formatDateShortStyle(TimePoint t, const TimeZone& zone, const std::string& locale) {
    // The locale, not a pattern, decides the order of the fields and the separators.
    std::unique_ptr<icu::DateFormat> fmt(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kShort, icu::DateFormat::kShort, icu::Locale(locale.c_str())));
    if (!fmt) {
        return {};
    }
    fmt->adoptTimeZone(icuZone(zone.name()).release());
    icu::UnicodeString out;
    fmt->format(toUDate(t), out);
    std::string text;
    out.toUTF8String(text);
    return text;
}

std::optional<TimePoint> parseDate(const std::string& text, const std::string& pattern,
                                   const std::string& locale) {
    return parseDate(text, pattern, TimeZone::defaultZone(), locale);
}

std::optional<TimePoint> parseDate(const std::string& text, const std::string& pattern, const TimeZone& zone,
                                   const std::string& locale) {
    auto fmt = makeFormat(pattern, zone, locale);
    if (!fmt) {
        return std::nullopt;
    }
    // Strict mode rejects 30 February instead of rolling it into March.
    fmt->setLenient(false);
    icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    icu::ParsePosition pos(0);
    UDate d = fmt->parse(input, pos);
    // ICU may stop early without an error: "2024-01-02x" with "yyyy-MM-dd" ends at index 10 of 11.
    // The empty check covers an empty pattern, which would otherwise match empty text.
    if (pos.getErrorIndex() >= 0 || pos.getIndex() != input.length() || input.isEmpty()) {
        return std::nullopt;
    }
    return fromUDate(d);
}

} // namespace core
