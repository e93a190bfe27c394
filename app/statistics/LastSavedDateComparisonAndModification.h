#pragma once
// LastSavedDateComparisonAndModification: the "reported today" marks of the request-name reports. Each
// mark is a "yyyy-MM-dd" text in the user defaults (the device's time zone, the clock's today).
//
// Thread contract: any thread (the user defaults lock internally).
#include <string>

class LastSavedDateComparisonAndModification {
public:
    LastSavedDateComparisonAndModification() = delete;

    static constexpr const char* kLastReportedIDDateKey = "LocalStoriesStatisticsReport_LastReportedIDDate";
    static constexpr const char* kLastReportedCountDateKey =
        "LocalStoriesStatisticsReport_LastReportedCountDate";

    // Whether the key holds today's text. A missing or empty mark is stored as "1970-01-01" first.
    static bool isLastReportedLocalStoryDateToday(const std::string& key);
    static void setLastReportedLocalStoryDateToday(const std::string& key);

    static bool isLastReportedLocalStoryIDsDateToday();
    static void setLastReportedLocalStoryIDsDateToday();
    static bool isLastReportedLocalStoryCountDateToday();
    static void setLastReportedLocalStoryCountDateToday();
};
