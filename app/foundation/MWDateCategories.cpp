#include "app/foundation/MWDateCategories.h"

#include <cmath>

#include "platform/core/Dates.h"
#include "platform/core/Text.h"

namespace {

constexpr double kYear = 31536000.0;

int64_t wholeSecondsNow() {
    return static_cast<int64_t>(core::Clock::current());
}

uint64_t truncatedToDay(int64_t seconds) {
    if (seconds < 0) {
        return 0;
    }
    return static_cast<uint64_t>(seconds - seconds % 86400);
}

} // namespace

std::string MWDateCategories::formatRelativeTime(core::TimePoint date) {
    double d = date - core::Clock::current();
    if (d > 0) {
        return formatDateTime(date);
    }
    if (d >= -60) {
        return "刚刚";
    }
    if (d >= -3600) {
        return std::to_string(static_cast<int>(-d / 60)) + "分钟前";
    }
    if (d >= -86400) {
        return std::to_string(static_cast<int>(-d / 3600)) + "小时前";
    }
    if (d >= -172800) {
        return "昨天";
    }
    return formatDateTime(date);
}

std::string MWDateCategories::formatDateTime(core::TimePoint date) {
    double ago = core::Clock::current() - date;
    if (ago > 0 && ago < kYear) {
        return core::formatDate(date, "MM-dd");
    }
    return core::formatDate(date, "yyyy-MM-dd");
}

std::string MWDateCategories::yearFormatDateTime(core::TimePoint date) {
    return core::formatDate(date, "yyyy年MM月dd日");
}

std::string MWDateCategories::yearEducationFormatDateTime(core::TimePoint date) {
    return core::formatDate(date, "MM-dd");
}

std::string MWDateCategories::weekdayText(int weekday) {
    static const char* const kNames[] = {"星期日", "星期一", "星期二", "星期三",
                                         "星期四", "星期五", "星期六"};
    if (weekday >= 1 && weekday <= 7) {
        return kNames[weekday - 1];
    }
    return "星期" + std::to_string(weekday);
}

std::string MWDateCategories::weakFormatDateTime(core::TimePoint date) {
    return weekdayText(core::dateComponents(date).weekday);
}

std::string MWDateCategories::stringValue(core::TimePoint date) {
    return core::formatDate(date, "yyyy-MM-dd");
}

std::string MWDateCategories::stringFromDate(core::TimePoint date) {
    return core::formatDate(date, "yyyy-MM-dd HH:mm:ss");
}

uint64_t MWDateCategories::nowTimeStamp() {
    int64_t s = wholeSecondsNow();
    return s < 0 ? 0 : static_cast<uint64_t>(s);
}

uint64_t MWDateCategories::todayTimeStamp() {
    return truncatedToDay(wholeSecondsNow());
}

uint64_t MWDateCategories::timeStampOfTodayEnd() {
    return truncatedToDay(wholeSecondsNow() + 86400);
}

uint64_t MWDateCategories::todayTimeStamp8() {
    return truncatedToDay(wholeSecondsNow() + 28800);
}

std::string MWDateCategories::dateWithTimeStamp(uint64_t seconds) {
    return core::formatDateShortStyle(static_cast<core::TimePoint>(seconds));
}

std::optional<core::TimePoint> MWDateCategories::dateOfOneMomentString(const std::string& time) {
    static const char* const kFormat = "yyyy-MM-dd HH:mm:ss";
    std::u16string now = core::toUtf16(core::formatDate(core::Clock::current(), kFormat));
    std::u16string part = core::toUtf16(time);
    // A time longer than the time part would reach past the end of the text: refuse it instead of
    // failing on the out-of-range replacement.
    if (now.size() < 11 || part.size() > now.size() - 11) {
        return std::nullopt;
    }
    now.replace(11, part.size(), part);
    return core::parseDate(core::fromUtf16(now), kFormat);
}

std::shared_ptr<MWDate> MWDate::date() {
    return std::make_shared<MWDate>();
}

MWDate::MWDate() {
    int64_t r = wholeSecondsNow() % 86400;
    if (r < 0) {
        r += 86400;
    }
    hour_ = static_cast<int>((r / 3600 + timeZone_) % 24);
    min_ = static_cast<int>((r % 3600) / 60);
    sec_ = static_cast<int>(r % 60);
}

void MWDate::setTimeZone(int hours) {
    timeZone_ = hours;
    int64_t r = wholeSecondsNow() % 86400;
    if (r < 0) {
        r += 86400;
    }
    hour_ = static_cast<int>(((r / 3600 + timeZone_) % 24 + 24) % 24);
}
