/*
 * Turns a columns answer into a schedule in server seconds, and tells from it which column is on
 * air and how long to wait before the next fetch. parseColumns() has to come first, as it sets the
 * clock offset, the day's start and the column list that the queries share. The mwradio helpers
 * find the local midnight and format seconds of the day.
 */
#include "app/player/radio/MWRadioColumManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>

#include "app/protocol/wire/RadioCourseStructures.h"
#include "platform/core/Dates.h"
#include "platform/core/SharedSlot.h"
#include "platform/core/ThreadChecker.h"

namespace {

constexpr uint32_t kColumnDaySeconds = 86400;
// A fetch after this many seconds into the day would land past midnight: fetch just after midnight instead.
constexpr uint32_t kColumnLastHalfHour = 84601;
constexpr uint32_t kColumnFetchInterval = 1800;
constexpr uint32_t kColumnFetchAfterMidnight = 86420;

core::SharedSlot<MWRadioColumManager>& columManagerSlot() {
    static auto* slot = new core::SharedSlot<MWRadioColumManager>();
    return *slot;
}

// Whole seconds of a device time, wrapped to 32 bits like every schedule time. The device clock is never
// negative or past 2^63 in practice; the clamp keeps a broken one defined.
int64_t columnWholeSeconds(core::TimePoint t) {
    // Written as a negated comparison so that NaN, which compares false with everything, also
    // gives 0.
    if (!(t > -9.0e18)) return 0;
    if (t > 9.0e18) return 0;
    return static_cast<int64_t>(std::floor(t));
}

} // namespace

std::shared_ptr<MWRadioColumManager> MWRadioColumManager::instance() {
    STORYAPP_DCHECK_MAIN_THREAD();
    return columManagerSlot().get();
}

void MWRadioColumManager::destroyInstance() {
    STORYAPP_DCHECK_MAIN_THREAD();
    columManagerSlot().reset();
}

// If an answer said 1600 when the device clock read 1000, the offset is 600, and at device time
// 1010 this gives 1610.
uint32_t MWRadioColumManager::currentTime() const {
    return static_cast<uint32_t>(columnWholeSeconds(core::Clock::current()) + dateOffset_);
}

void MWRadioColumManager::parseColumns(const SRadioColumnRsp& rsp) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The offset is stored in 32 bits; a server time more than 68 years off the device's saturates rather
    // than overflowing.
    const int64_t offset = static_cast<int64_t>(rsp.uNow) - columnWholeSeconds(core::Clock::current());
    dateOffset_ = static_cast<int32_t>(std::clamp<int64_t>(offset, std::numeric_limits<int32_t>::min(),
                                                           std::numeric_limits<int32_t>::max()));
    currentDayTime_ = mwradio::timeByBeginningOfDay(static_cast<core::TimePoint>(rsp.uNow));
    Columns columns;
    if (rsp.vecColumns) {
        columns.reserve(rsp.vecColumns->size());
        for (const SColumn& source : *rsp.vecColumns) {
            auto column = std::make_shared<MWColumnInfo>();
            column->setColumnID(source.uID);
            column->setColumnName(source.strName);
            // begin and end are absolute server seconds for getCurrentColumn(); beginTime and
            // endTime, set below, stay seconds of the day for columnTimeText().
            column->setBegin(currentDayTime_ + source.uBegin);
            column->setEnd(currentDayTime_ + source.uEnd);
            column->setColumnInfo(source.strInfo);
            column->setColumnPicURL(source.sPic ? source.sPic->strUrl : std::string());
            column->setBeginTime(source.uBegin);
            column->setEndTime(source.uEnd);
            columns.push_back(std::move(column));
        }
    }
    columns_ = std::move(columns);
}

std::shared_ptr<MWColumnInfo> MWRadioColumManager::getCurrentColumn() const {
    STORYAPP_DCHECK_MAIN_THREAD();
    const uint32_t now = currentTime();
    for (const auto& column : columns_) {
        // When one column ends and the next begins at 36000 seconds into the day, neither is on
        // air in that second; the next one is found from 36001.
        if (column && column->begin() < now && now < column->end()) return column;
    }
    return nullptr;
}

uint32_t MWRadioColumManager::nextFetchDelay() const {
    const uint32_t now = currentTime();
    const uint32_t elapsed = now - currentDayTime_;
    // At 84600 seconds into the day the wait is still 1800; at 84601 it becomes 86420 - 84601 =
    // 1819 seconds.
    if (elapsed < kColumnLastHalfHour) return kColumnFetchInterval;
    return currentDayTime_ + kColumnFetchAfterMidnight - now;
}

namespace mwradio {

uint32_t timeByBeginningOfDay(core::TimePoint t, int32_t gmtOffset) {
    const auto whole = static_cast<uint32_t>(columnWholeSeconds(t));
    const auto local = static_cast<uint32_t>(columnWholeSeconds(t + gmtOffset));
    // For t = 100000 and an offset of 28800, local is 128800, which is 42400 past midnight; the
    // result 57600 is that midnight in GMT seconds.
    return whole - local % kColumnDaySeconds;
}

uint32_t timeByBeginningOfDay(core::TimePoint t) {
    return timeByBeginningOfDay(t, core::TimeZone::defaultZone().offsetSeconds(core::Clock::current()));
}

std::string timeWithSec(uint32_t seconds) {
    // Hours are capped at 24 but minutes are not: 29100 gives "8:05", 86400 gives "24:00" and
    // 91800 gives "24:30".
    const uint32_t hours = seconds >= kColumnDaySeconds ? 24 : seconds / 3600;
    const uint32_t minutes = seconds / 60 % 60;
    char text[32];
    if (minutes > 9) {
        std::snprintf(text, sizeof text, "%u:%u", hours, minutes);
    } else {
        std::snprintf(text, sizeof text, "%u:0%u", hours, minutes);
    }
    return text;
}

std::string columnTimeText(const MWColumnInfo& column) {
    // Needs the seconds of the day, such as 28800 and 30600 for "8:00-8:30"; the absolute begin
    // and end would run into the cap of 24 hours.
    return timeWithSec(column.beginTime()) + "-" + timeWithSec(column.endTime());
}

} // namespace mwradio
