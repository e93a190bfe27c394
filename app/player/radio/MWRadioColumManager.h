#pragma once
// MWRadioColumManager: the live radio's one day schedule, on the server's clock.
//
//     auto schedule = MWRadioColumManager::instance();
//     schedule->parseColumns(rsp);                   // a columns answer replaces the whole schedule
//     if (auto column = schedule->getCurrentColumn()) show(mwradio::columnTimeText(*column));
//
// The one rule: every time the schedule compares is the server's (currentTime() = device clock + the offset
// of the last answer) in 32-bit unsigned seconds since 1970, so a device whose clock is wrong still sees the
// server's programme on air.
//
// Threads: main thread only. The instance is made on first use and lives for the whole run; tests reset
// it with destroyInstance().
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/player/radio/MWColumnInfo.h"
#include "platform/core/Clock.h"

struct SRadioColumnRsp;

class MWRadioColumManager {
public:
    using Columns = std::vector<std::shared_ptr<MWColumnInfo>>;

    static std::shared_ptr<MWRadioColumManager> instance();
    static void destroyInstance();

    // The day's columns in the server's order.
    const Columns& columns() const { return columns_; }
    void setColumns(Columns columns) { columns_ = std::move(columns); }
    // Server clock minus device clock, whole seconds, from the last answer.
    int32_t dateOffset() const { return dateOffset_; }
    void setDateOffset(int32_t v) { dateOffset_ = v; }
    // Start of the server's current day (seconds since 1970), from the last answer.
    uint32_t currentDayTime() const { return currentDayTime_; }
    void setCurrentDayTime(uint32_t v) { currentDayTime_ = v; }

    // The device's now plus dateOffset, wrapped to 32 bits; computed on every call.
    uint32_t currentTime() const;

    // Takes a columns answer: the offset from its server time, the day's start in the device's time zone,
    // and the columns (an empty schedule when the answer has none). Never fails: a column whose begin is not
    // below its end is kept but is never on air.
    void parseColumns(const SRadioColumnRsp& rsp);

    // The first column, in the server's order, with begin < currentTime() < end (both strict); none when
    // nothing is on air. Overlapping columns resolve to the earlier one in the list.
    std::shared_ptr<MWColumnInfo> getCurrentColumn() const;

    // Seconds until the schedule should be fetched again: 1800 during the day, and from 23:30:00 on (more
    // than 84600 seconds into the day) 20 seconds after the server's next local midnight.
    uint32_t nextFetchDelay() const;

private:
    Columns columns_;
    int32_t dateOffset_ = 0;
    uint32_t currentDayTime_ = 0;
};

namespace mwradio {

// The last local midnight before `t` (seconds since 1970) for a zone `gmtOffset` seconds ahead of GMT:
// floor(t) - (floor(t + gmtOffset) mod 86400), in 32-bit unsigned arithmetic.
uint32_t timeByBeginningOfDay(core::TimePoint t, int32_t gmtOffset);
// The same with the default time zone's offset at the device's current time.
uint32_t timeByBeginningOfDay(core::TimePoint t);

// Clock text of seconds after midnight: "8:05", "0:00", "24:00" (hours stop at 24; no leading zero).
std::string timeWithSec(uint32_t seconds);
// "begin-end" of a column's clock texts, as the radio screen and the column picker show it.
std::string columnTimeText(const MWColumnInfo& column);

} // namespace mwradio
