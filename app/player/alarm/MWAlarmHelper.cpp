/*
 * Formats what an alarm has left, choosing clock or count form by its mode. sleepBadgeText()
 * checks the state before it relies on textOfAlarmRemains(), which yields a text such as "00:00"
 * even for an idle alarm. Nothing is cached, so a caller asks again after each change.
 */
#include "app/player/alarm/MWAlarmHelper.h"

#include <cstdio>

#include "app/player/alarm/MWAlarm.h"

namespace {

// Two digits show at most 99 minutes; longer times show 99.
constexpr uint32_t kMaxShownSeconds = 5999;
constexpr uint32_t kMaxShownMinutes = 99;

} // namespace

std::optional<std::string> MWAlarmHelper::textOfAlarmRemains(const std::shared_ptr<MWAlarm>& alarm) {
    if (!alarm) {
        return std::nullopt;
    }
    switch (alarm->mode()) {
    case MWAlarm::kModeTiming:
        return textOfSeconds(alarm->remains());
    case MWAlarm::kModeCounting:
        return textOfRemainCount(alarm->remains());
    default:
        return std::nullopt;
    }
}

std::string MWAlarmHelper::textOfRemainCount(uint32_t count) {
    char buffer[16];
    // The width is a minimum, so 1234 prints in full; the largest uint32_t has ten digits and fits
    // the buffer.
    std::snprintf(buffer, sizeof buffer, "%3u", static_cast<unsigned>(count));
    return buffer;
}

std::string MWAlarmHelper::textOfSeconds(uint32_t seconds) {
    // Only the minutes are capped and the seconds keep running: 6059 gives 99 and 6059 % 60 = 59,
    // hence "99:59".
    const uint32_t minutes = seconds > kMaxShownSeconds ? kMaxShownMinutes : seconds / 60;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02u:%02u", static_cast<unsigned>(minutes),
                  static_cast<unsigned>(seconds % 60));
    return buffer;
}

std::optional<std::string> MWAlarmHelper::sleepBadgeText(const std::shared_ptr<MWAlarm>& alarm) {
    if (!alarm || alarm->state() != MWAlarm::kStateRunning) return std::nullopt;
    std::string text = textOfAlarmRemains(alarm).value_or("");
    if (alarm->mode() == MWAlarm::kModeCounting) text += "个";
    return text;
}
