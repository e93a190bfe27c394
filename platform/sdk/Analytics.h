#pragma once
// Stand-ins of the two analytics SDKs. Nothing is sent anywhere: every call is recorded so that tests can
// assert which events the app reported.
//
// - TapLog, the first SDK: events, labelled events, events with attributes or durations, timed events
//   (begin/end, optionally labelled), page views, start-up settings and the online configuration. The
//   online configuration is set by tests or the program (setOnlineConfig); updateOnlineConfig() announces
//   it by posting kTapLogOnlineConfigDidFinishedNotification on the main run loop, user information the
//   configuration object.
// - UserActionAnalytics, the second SDK: set-up switches and user actions (name, success, elapsed
//   milliseconds, size in kilobytes, parameters); CrashReporter, its crash reporter.
//
// Thread contract: every call from any thread (the records are locked).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "platform/sdk/CallLog.h"

namespace sdk {

inline constexpr const char* kTapLogOnlineConfigDidFinishedNotification =
    "TapLogOnlineConfigDidFinishedNotification";

// A place as the platform's location object gives it (degrees, metres).
struct TapLogLocation {
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    double horizontalAccuracy = 0;
    double verticalAccuracy = 0;
};

// The delegate the SDK may be started with instead of an app key: it answers the key and the channel.
class TapLogDelegate {
public:
    virtual ~TapLogDelegate() = default;
    virtual std::string appKey() { return {}; }
    virtual std::string channelId() { return {}; }
};

class TapLog {
public:
    TapLog() = delete;

    // Set-up.
    static void setAppVersion(const std::string& version);
    static void setCrashReportEnabled(bool enabled);
    static void setLogSendInterval(double seconds);
    static void startWithAppkey(const std::string& appKey, int reportPolicy, const std::string& channelId);

    // Events. Each records {"event", "label"?, "attributes"?, "durations"?}.
    static void event(const std::string& eventId);
    static void event(const std::string& eventId, const std::string& label);
    static void event(const std::string& eventId, const core::Json& attributes);
    // Counted events: {"event", "label"?, "acc"}.
    static void event(const std::string& eventId, int acc);
    static void event(const std::string& eventId, const std::string& label, int acc);
    static void eventDurations(const std::string& eventId, int64_t milliseconds);
    static void eventDurations(const std::string& eventId, const std::string& label, int64_t milliseconds);
    static void eventDurations(const std::string& eventId, const core::Json& attributes,
                               int64_t milliseconds);
    static void beginEvent(const std::string& eventId);
    static void endEvent(const std::string& eventId);
    static void beginEvent(const std::string& eventId, const std::string& label);
    static void endEvent(const std::string& eventId, const std::string& label);
    // Timed events told apart by a key: "beginEvent" {"event", "primarykey", "attributes"} and
    // "endEventPrimaryKey" {"event", "primarykey"}.
    static void beginEvent(const std::string& eventId, const std::string& primaryKey,
                           const core::Json& attributes);
    static void endEventPrimaryKey(const std::string& eventId, const std::string& primaryKey);
    static void beginLogPageView(const std::string& page);
    static void endLogPageView(const std::string& page);
    static void logPageView(const std::string& page, int seconds);

    // Session and update checks (recorded only).
    static void checkUpdate();
    static void checkUpdate(const std::string& title, const std::string& cancelButtonTitle,
                            const std::string& otherButtonTitles);
    // Asks whether a newer version exists; the answer (the application's update information, an object)
    // goes to `selector` on the main run loop while `delegate` (not retained) is still alive.
    static void checkUpdateWithDelegate(std::weak_ptr<void> delegate,
                                        std::function<void(const core::Json& appInfo)> selector);
    static void setLatitude(double latitude, double longitude);
    static void setLocation(const TapLogLocation& location);
    // Starts with the delegate's key and channel (the delegate is not retained); records
    // "setDelegate" {"appKey", "channelId"[, "reportPolicy"]}.
    static void setDelegate(std::weak_ptr<TapLogDelegate> delegate);
    static void setDelegate(std::weak_ptr<TapLogDelegate> delegate, int reportPolicy);
    static void appLaunched();
    static void appTerminated();
    static void startSession();

    // Online configuration.
    static void updateOnlineConfig();
    static core::Json getConfigParams();                        // the whole configuration (an object)
    static std::string getConfigParams(const std::string& key); // a text value, "" when absent

    // ---- Test side ----
    static void setOnlineConfig(core::Json config);
    // The update information checkUpdateWithDelegate answers with (an empty object until set).
    static void setUpdateInfo(core::Json info);
    // Names: the operation's name ("event", "eventDurations", "beginEvent", "startWithAppkey", ...).
    static CallLog& log();
    static void reset();
};

class UserActionAnalytics {
public:
    UserActionAnalytics() = delete;

    static void setChannelID(const std::string& channel);
    static void setBuildNumber(const std::string& build);
    static void setAppKey(const std::string& key);
    static void setDeviceId(const std::string& deviceId);
    static void setUserId(const std::string& userId);
    static void enableAnalytics(const std::string& arg = {}, const std::string& gateway = {});
    static void setEventRecordEnabled(bool on);
    static void setSpeedEnabled(bool on);
    static void setCrashEnabled(bool on);
    static void setNetFlowEnabled(bool on);

    // A user action. params: an object, or null for none.
    static void onUserAction(const std::string& name, bool success, int64_t elapsedMs, int64_t sizeKb,
                             const core::Json& params = nullptr);

    // ---- Test side ----
    struct Action {
        std::string name;
        bool success = false;
        int64_t elapsedMs = 0;
        int64_t sizeKb = 0;
        core::Json params;
    };
    // The newest CallLog::kCapacity actions, oldest first (the program reports actions as long as it runs).
    static std::vector<Action> userActions();
    static CallLog& log();
    static void reset();
};

class CrashReporter {
public:
    CrashReporter() = delete;
    static void setMergeUpload(bool on);
    static void setCleanBeforeUpload(bool on);
    // Crashes in the named library are neither saved nor uploaded unless asked.
    static void excludeModule(const std::string& shortName, bool save, bool upload);
    static void setUploadStartEventImmediately(bool on);
    static void start();
    static bool isStarted();

    static CallLog& log();
    static void reset();
};

} // namespace sdk
