#pragma once
// MWAlarmHelper: the texts of the playing screens' sleep badge.
//
// Thread contract: any thread (pure functions; the alarm's fields are read as they are).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class MWAlarm;

class MWAlarmHelper {
public:
    MWAlarmHelper() = delete;

    // Timing mode: textOfSeconds(remains); counting mode: textOfRemainCount(remains); no alarm or another
    // mode: none.
    static std::optional<std::string> textOfAlarmRemains(const std::shared_ptr<MWAlarm>& alarm);
    // The playing screens' sleep badge: none unless the alarm runs; its remains, with "个" after a count.
    static std::optional<std::string> sleepBadgeText(const std::shared_ptr<MWAlarm>& alarm);
    // The count right-aligned in three characters ("%3u"): 3 → "  3".
    static std::string textOfRemainCount(uint32_t count);
    // "mm:ss" ("%02d:%02d"): minutes s / 60, shown as 99 above 5999 s; seconds s mod 60.
    static std::string textOfSeconds(uint32_t seconds);
};
