// MWUtilityClass: formatting of durations, sizes and counts, text tests, and dates.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <unicode/unistr.h>

#include "app/foundation/MWDateCategories.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/Dates.h"
#include "platform/core/Text.h"

namespace {

// Results longer than 63 bytes are cut off by snprintf, so new patterns have to stay short.
std::string format(const char* pattern, auto... args) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, args...);
    return buffer;
}

// The platform's whitespace set: tab and the Unicode space separators (no line breaks).
bool isBlank(char16_t c) {
    return c == u'\t' || c == u' ' || c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

} // namespace

// Minutes are not turned into hours: 3725 seconds gives "62:05", and 65 gives "01:05".
std::string MWUtilityClass::changToTimeFormatWithString(int32_t seconds) {
    if (seconds < 0) {
        return format("%02d:%02d", seconds / 60, seconds % 60);
    }
    // Every list row shows one: written by hand, as "%02d:%02d" would.
    const int32_t minutes = seconds / 60;
    const int32_t rest = seconds % 60;
    // Large enough for the longest case: INT32_MAX seconds is 35791394 minutes, so 8 digits, a
    // colon and 2 digits.
    char buffer[16];
    char* end = buffer;
    // to_chars does not pad, so the leading zero is written here.
    if (minutes < 10) {
        *end++ = '0';
    }
    end = std::to_chars(end, buffer + sizeof buffer, minutes).ptr;
    *end++ = ':';
    *end++ = static_cast<char>('0' + rest / 10);
    *end++ = static_cast<char>('0' + rest % 10);
    // Nothing has written a closing zero byte, so the string is built from the two ends.
    return std::string(buffer, end);
}

std::optional<std::string> MWUtilityClass::changToDiskCapacity(double megabytes) {
    // Comparisons with NaN are false, so without this test it would fall through to "999+G".
    if (std::isnan(megabytes)) {
        return std::nullopt;
    }
    // 512 gives "512.0M" and 1536 gives "1.5G". Negative sizes also take this branch.
    if (megabytes < 1024) {
        return format("%.1fM", megabytes);
    }
    const double gigabytes = megabytes / 1024;
    // The limit is tested before rounding; anything above 999 gigabytes, infinity included,
    // becomes "999+G".
    if (gigabytes <= 999) {
        return format("%.1fG", gigabytes);
    }
    return std::string("999+G");
}

std::string MWUtilityClass::numRangeWithTotal(int64_t count) {
    if (count == 0) {
        return "0";
    }
    if (count < 0) {
        return "小于0";
    }
    // Handled apart from the tens below, which would give "0-9" and so include zero.
    if (count < 10) {
        return "1-9";
    }
    if (count > 9999) {
        return "10000+";
    }
    // Rounds down to the ten: 57 gives "50-59", and 9999, the largest value to get here, gives
    // "9990-9999".
    const int64_t low = count - count % 10;
    return format("%lld-%lld", static_cast<long long>(low), static_cast<long long>(low + 9));
}

std::string MWUtilityClass::removeWhiteSpaceInString(const std::string& text) {
    // In UTF-16 each blank that isBlank knows is one unit, while in UTF-8 several of them take
    // more than one byte.
    std::u16string units = core::toUtf16(text);
    std::erase_if(units, isBlank);
    return core::fromUtf16(units);
}

// The text to look for comes first. Empty text gives false, even when the needle is empty too.
bool MWUtilityClass::isContainString(const std::string& needle, const std::string& text) {
    if (text.empty()) {
        return false;
    }
    if (needle.empty()) {
        // A scanner looking for nothing stops at the first character that it does not skip.
        return !core::trimWhitespace(text).empty();
    }
    icu::UnicodeString haystack = icu::UnicodeString::fromUTF8(text);
    icu::UnicodeString sought = icu::UnicodeString::fromUTF8(needle);
    // Both sides are folded, so the search ignores case beyond plain ASCII letters as well.
    haystack.foldCase();
    sought.foldCase();
    return haystack.indexOf(sought) >= 0;
}

bool MWUtilityClass::isNetUrl(const std::string& text) {
    // Tests only the start of the text, in lower case: "https" passes and "HTTP" does not.
    // Position 0 keeps rfind from searching further.
    return text.rfind("http", 0) == 0;
}

bool MWUtilityClass::isDocumentURL(const std::string& text) {
    return text.rfind("file://", 0) == 0;
}

// Takes the part after the last slash, up to its first dot: "x/12.tar.mp3" gives "12". An address
// that ends in a slash gives an empty id.
std::string MWUtilityClass::getIdFromURL(const std::string& address) {
    const auto slash = address.rfind('/');
    const std::string last = slash == std::string::npos ? address : address.substr(slash + 1);
    return last.substr(0, last.find('.'));
}

std::string MWUtilityClass::todayDateString() {
    return MWDateCategories::stringValue(core::Clock::current());
}

// Days are compared as text, so dayString must have the format that MWDateCategories::stringValue
// produces.
bool MWUtilityClass::isDate(core::TimePoint date, const std::string& dayString) {
    return MWDateCategories::stringValue(date) == dayString;
}

bool MWUtilityClass::isNowDateEqualsToDateString(const std::string& dayString) {
    return isDate(core::Clock::current(), dayString);
}

double MWUtilityClass::nowTimeDouble() {
    // Drops the fraction, leaving whole seconds.
    return std::floor(core::Clock::current());
}

int32_t MWUtilityClass::getCurrentYearAndMonth() {
    const auto c = core::dateComponents(core::Clock::current());
    // March 2024 gives 202403, so later months compare as larger numbers.
    return c.year * 100 + c.month;
}

core::TimePoint MWUtilityClass::stringToNSDate(int32_t secondsSince1970) {
    return static_cast<core::TimePoint>(secondsSince1970);
}

// Compares calendar years only, not elapsed time: 31 December to 1 January counts as 1. The result
// is negative when the second date is in an earlier year.
int32_t MWUtilityClass::getDateToDateYears(core::TimePoint from, core::TimePoint to) {
    return core::dateComponents(to).year - core::dateComponents(from).year;
}

std::string MWUtilityClass::stringWithNSDateTime(int64_t secondsSince1970) {
    const auto c = core::dateComponents(static_cast<core::TimePoint>(secondsSince1970));
    // Month and day are not padded, as in "2024年3月5日".
    return format("%d年%d月%d日", c.year, c.month, c.day);
}
