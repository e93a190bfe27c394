#pragma once
// MWTapLog: the first analytics SDK's event calls, made safe to call from any thread. Each operation
// queues the same call of sdk::TapLog on the main run loop and returns at once, so the SDK always runs on
// the main thread. The set-up calls (start, version, crash switch, send interval) are not here: they are
// made on the caller's thread straight to sdk::TapLog by MWStatHelper::init.
//
//     MWTapLog::event("80000-6200");                      // from a worker thread: runs later on main
//
// Thread contract: every operation may be called from any thread; the SDK call runs on the main run loop
// (so a caller on the main thread sees it only after the loop has run).
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Json.h"
#include "platform/sdk/Analytics.h"

class MWTapLog {
public:
    MWTapLog() = delete;

    static void logPageView(const std::string& page, int seconds);
    static void beginLogPageView(const std::string& page);
    static void endLogPageView(const std::string& page);
    static void event(const std::string& eventId);
    static void event(const std::string& eventId, const std::string& label);
    static void event(const std::string& eventId, int acc);
    static void event(const std::string& eventId, const std::string& label, int acc);
    static void eventAttributes(const std::string& eventId, const core::Json& attributes);
    static void beginEvent(const std::string& eventId);
    static void endEvent(const std::string& eventId);
    static void beginEvent(const std::string& eventId, const std::string& label);
    static void endEvent(const std::string& eventId, const std::string& label);
    static void beginEvent(const std::string& eventId, const std::string& primaryKey,
                           const core::Json& attributes);
    static void endEventPrimaryKey(const std::string& eventId, const std::string& primaryKey);
    // Duration events, in whole milliseconds.
    static void eventDurations(const std::string& eventId, int64_t milliseconds);
    static void eventDurations(const std::string& eventId, const std::string& label, int64_t milliseconds);
    static void eventDurations(const std::string& eventId, const core::Json& attributes,
                               int64_t milliseconds);
    static void checkUpdate();
    static void checkUpdate(const std::string& title, const std::string& cancelButtonTitle,
                            const std::string& otherButtonTitles);
    // Asks for the online configuration; the SDK announces it on the main run loop.
    static void updateOnlineConfig();
    // The update check with an answer: `selector` gets the update information on the main run loop while
    // `delegate` (not retained) lives.
    static void checkUpdateWithDelegate(std::weak_ptr<void> delegate,
                                        std::function<void(const core::Json& appInfo)> selector);
    static void setLatitude(double latitude, double longitude);
    static void setLocation(const sdk::TapLogLocation& location);
    // The delegate is not retained (the SDK asks it for the key and channel on the main run loop).
    static void setDelegate(std::weak_ptr<sdk::TapLogDelegate> delegate);
    static void setDelegate(std::weak_ptr<sdk::TapLogDelegate> delegate, int reportPolicy);
    static void appLaunched();
    static void appTerminated();
    static void startSession();
};
