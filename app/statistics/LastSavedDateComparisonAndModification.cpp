/*
 * Keeps one day text per key in the user defaults and compares it with today's text, so that a
 * daily report can tell whether it has already gone out. The ID and count variants only pick the
 * key.
 */
#include "app/statistics/LastSavedDateComparisonAndModification.h"

#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"

// The comparison is for equality, not order: a mark of any other day, earlier or later, answers
// false.
bool LastSavedDateComparisonAndModification::isLastReportedLocalStoryDateToday(const std::string& key) {
    auto stored = MWUserDefaults::stringForKey(key);
    std::string day = stored.value_or("");
    if (day.empty()) {
        day = "1970-01-01";
        MWUserDefaults::setString(day, key);
    }
    return day == MWUtilityClass::todayDateString();
}

// Overwrites the old mark, after which the check above answers true until the date text changes.
void LastSavedDateComparisonAndModification::setLastReportedLocalStoryDateToday(const std::string& key) {
    MWUserDefaults::setString(MWUtilityClass::todayDateString(), key);
}

bool LastSavedDateComparisonAndModification::isLastReportedLocalStoryIDsDateToday() {
    return isLastReportedLocalStoryDateToday(kLastReportedIDDateKey);
}
void LastSavedDateComparisonAndModification::setLastReportedLocalStoryIDsDateToday() {
    setLastReportedLocalStoryDateToday(kLastReportedIDDateKey);
}
bool LastSavedDateComparisonAndModification::isLastReportedLocalStoryCountDateToday() {
    return isLastReportedLocalStoryDateToday(kLastReportedCountDateKey);
}
void LastSavedDateComparisonAndModification::setLastReportedLocalStoryCountDateToday() {
    setLastReportedLocalStoryDateToday(kLastReportedCountDateKey);
}
