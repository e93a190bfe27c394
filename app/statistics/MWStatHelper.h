#pragma once
// MWStatHelper: the statistics event API every feature calls. Events go to both analytics SDKs
// (sdk::TapLog and sdk::UserActionAnalytics); the SDK calls always run on the main run loop, so any thread
// may report. Fire and forget: invalid names or labels are dropped silently, nothing reports an error.
#include <cstdint>
#include <string>

#include "platform/core/Json.h"

class MWStatHelper {
public:
    MWStatHelper() = delete;

    // A non-empty name: the first SDK's event and the second SDK's user action (success, -1, 0).
    static void reportEvent(const std::string& name);
    // A non-empty name and label: the first SDK's labelled event and the second SDK's user action with
    // {"name": label}. Nothing at all when either is empty.
    static void reportEvent(const std::string& name, const std::string& label);
    // A non-empty name: the second SDK's user action (success, -1, 0) with {"count": count}.
    static void reportEvent(const std::string& name, int32_t count);
    // A service call's outcome to the second SDK: elapsed whole milliseconds, size in whole kilobytes, and
    // the parameters only when they are an object whose every key is non-empty. Nothing for an empty id.
    // ---- Set-up and usage time (main thread) ----
    // Sets up both analytics SDKs once per process.
    static void init();
    // Opens a usage-time period; appUsedEnd closes the open one and reports its length in milliseconds as
    // the timed event "MWTimeStat_4_4_AppUsedTime" (nothing when none is open).
    static void appUsedBegin();
    static void appUsedEnd();
    static bool isAppUsedPeriodOpen();
    // Timed events of the first SDK (nothing for an empty name).
    static void beginEvent(const std::string& name);
    static void endEvent(const std::string& name);
    // Labelled timed events of the first SDK (nothing when the name or the label is empty).
    static void beginEvent(const std::string& name, const std::string& label);
    static void endEvent(const std::string& name, const std::string& label);
    static void onServiceID(const std::string& serviceId, bool isSucceed, double costTime, double packageSize,
                            const core::Json& params = nullptr);
    // Queues on the serial work queue one recommendation record (MWRecommModel: storyID, statType) and
    // saves its store; returns at once. Failures are silent.
    static void indRecommWithStoryID(int32_t storyID, int32_t statType);
    // Queues one listen-integrity record (MWRecommModel with statType 9 and dIntegrity = the share heard x
    // 100 as a whole number: negative gives 0, capped at 100) on the serial work queue; returns at once.
    static constexpr int32_t kStatTypeListenIntegrity = 9;
    static void indRecommIntegrityWithStoryID(int64_t storyID, double integrity);
    // The dIntegrity value of a share heard (0 to 100).
    static int64_t integrityPercent(double integrity);
};
