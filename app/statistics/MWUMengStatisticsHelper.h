#pragma once
// MWUMengStatisticsHelper: the first analytics SDK's online configuration turned into settings, and the
// analytics switch that gates the page-view and A/B timed events.
//
//     MWUMengStatisticsHelper::umengSetup();   // at launch and on every return to the foreground
//     ... the SDK posts sdk::kTapLogOnlineConfigDidFinishedNotification on the main run loop
//     ... umengOnlineConfigCallBack applies the configuration (once per fetch) to MWUserDefaults
//
// A configuration can switch analytics off for this device: "iphone_switch" of "off" (any letter case), or
// a filter listing this device's hardware name, the app's short version or the system version. The filters
// are lists of names each ended by ";", compared as whole names (so "4.3;" does not match a filter that
// lists "14.3;"). When analytics end off, the rest of the configuration is not applied. Values of the wrong
// kind are skipped and leave their setting as it was.
//
// Thread contract: any thread; the configuration is applied on the thread that posts the notification (the
// main thread). The SDK calls of the gated operations run on the main run loop.
#include <cstdint>
#include <string>

#include "platform/core/Json.h"
#include "platform/core/NotificationCenter.h"

class MWUMengStatisticsHelper {
public:
    MWUMengStatisticsHelper() = delete;

    // Asks the SDK for its configuration and adds one observation of its announcement (each call adds one;
    // the first announcement removes them all).
    static void umengSetup();
    // Applies the announced configuration (the notification's user information).
    static void umengOnlineConfigCallBack(const core::Notification& notification);
    // Applies one configuration object (a non-object applies nothing and leaves the switch on).
    static void applyOnlineConfig(const core::Json& config);

    // Whether `inString` is not empty and contains `subString` anywhere.
    static bool hasSubString(const std::string& subString, const std::string& inString);
    // Whether the filter text lists `name` as one of its ";"-ended entries (blanks around an entry are
    // ignored; an empty name or filter never matches).
    static bool filterListsName(const std::string& name, const std::string& filter);
    // The device's hardware name (the machine field of uname()).
    static std::string getDeviceVersion();
    // The bundle's "CFBundleShortVersionString" ("" when missing).
    static std::string shortVersionString();

    // The analytics switch: on when the process starts, set by every applied configuration.
    static bool isAnalyticsOn();

    // The contest rank type's timed A/B event "ABTEST_4_0_MATCH_RANK" with the type's label (11, 12, 21
    // and 22; other types send nothing), when analytics are on.
    static void beginMatchRankType(int64_t rankType);
    static void endMatchRankType(int64_t rankType);
    // The label of a rank type ("" for other values).
    static std::string matchRankLabel(int64_t rankType);
    // Page views of the first SDK, when analytics are on.
    static void beginLogPageView(const std::string& page);
    static void endLogPageView(const std::string& page);

    // Recording operations kept for callers of an older channel: they send nothing.
    static void addRecordWithCoreDataErrorCode(int64_t code, const std::string& domain);
    static void addDurationRecordWithTargetID(int64_t targetID, double duration);
    static void addRecordWithEventID(int64_t eventID, const std::string& message);
    static void addRecordWithEventIDResourseID(int64_t eventID, int64_t resourseID);
    static void addRecordWithEventIDTargetID(int64_t eventID, int64_t targetID);
    static void addRecordWithEventID(int64_t eventID, int64_t targetID, const std::string& message);
    static void addRecordWithEventID(int64_t eventID, int64_t targetID, double duration);

    // Tests: the switch back on and every observation removed.
    static void resetForTesting();
};
