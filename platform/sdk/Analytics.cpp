/*
 * Turns each analytics call into a named entry with JSON arguments in an in-memory log. Two
 * process-wide states hold everything: one for TapLog, with its online configuration and update
 * information, and one shared by UserActionAnalytics and CrashReporter, which still keep separate
 * logs. Answers to the app, namely the update information and the configuration notification, are
 * copied at the time of the call and delivered later on the main run loop. No function here holds
 * a state mutex while it calls a log, which has its own lock.
 */
#include "platform/sdk/Analytics.h"

#include <deque>
#include <mutex>

#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"

namespace sdk {

namespace {

struct TapState {
    // Guards config and updateInfo; the log locks itself. Not recursive, so the setters and
    // getters that take it must be called without it held.
    std::mutex mutex;
    core::Json config = core::Json::object();
    core::Json updateInfo = core::Json::object();
    CallLog log;
};

// Never destroyed: recorded from any thread, also while statics are torn down at exit.
TapState& tap() {
    static auto* s = new TapState;
    return *s;
}

// The mutex covers the action list and crashStarted, which belong to two different classes; each
// class's reset() clears its own part and leaves the other's.
struct ActionState {
    std::mutex mutex;
    std::deque<UserActionAnalytics::Action> actions; // the newest CallLog::kCapacity, as the log keeps
    CallLog log;
    bool crashStarted = false;
    CallLog crashLog;
};

// Left undestroyed for the same reason as tap(): a call made during exit must still find a live
// mutex and log.
ActionState& actions() {
    static auto* s = new ActionState;
    return *s;
}

} // namespace

void TapLog::setAppVersion(const std::string& version) {
    log().record("setAppVersion", {{"version", version}});
}
// Recorded only; CrashReporter's started flag does not follow this switch.
void TapLog::setCrashReportEnabled(bool enabled) {
    log().record("setCrashReportEnabled", {{"enabled", enabled}});
}
void TapLog::setLogSendInterval(double seconds) {
    log().record("setLogSendInterval", {{"seconds", seconds}});
}
void TapLog::startWithAppkey(const std::string& appKey, int reportPolicy, const std::string& channelId) {
    log().record("startWithAppkey",
                 {{"appKey", appKey}, {"reportPolicy", reportPolicy}, {"channelId", channelId}});
}
void TapLog::event(const std::string& eventId) {
    log().record("event", {{"event", eventId}});
}
void TapLog::event(const std::string& eventId, const std::string& label) {
    log().record("event", {{"event", eventId}, {"label", label}});
}
void TapLog::event(const std::string& eventId, const core::Json& attributes) {
    log().record("event", {{"event", eventId}, {"attributes", attributes}});
}
// The type of the second argument picks the overload, and with it the recorded key: the int 3 is
// stored under "acc", a std::string "3" under "label".
void TapLog::event(const std::string& eventId, int acc) {
    log().record("event", {{"event", eventId}, {"acc", acc}});
}
void TapLog::event(const std::string& eventId, const std::string& label, int acc) {
    log().record("event", {{"event", eventId}, {"label", label}, {"acc", acc}});
}
// The three overloads share one operation name, so a reader of the log tells them apart by the
// keys present: "attributes", "label" or neither. "durations" is in milliseconds, while
// logPageView() records seconds.
void TapLog::eventDurations(const std::string& eventId, const core::Json& attributes, int64_t milliseconds) {
    log().record("eventDurations",
                 {{"event", eventId}, {"attributes", attributes}, {"durations", milliseconds}});
}
void TapLog::beginEvent(const std::string& eventId, const std::string& primaryKey,
                        const core::Json& attributes) {
    log().record("beginEvent", {{"event", eventId}, {"primarykey", primaryKey}, {"attributes", attributes}});
}
// Begin and end are not matched against each other: an end without a begin is recorded like any
// other, and no elapsed time is worked out.
void TapLog::endEventPrimaryKey(const std::string& eventId, const std::string& primaryKey) {
    log().record("endEventPrimaryKey", {{"event", eventId}, {"primarykey", primaryKey}});
}
void TapLog::checkUpdate() {
    log().record("checkUpdate");
}
void TapLog::checkUpdate(const std::string& title, const std::string& cancelButtonTitle,
                         const std::string& otherButtonTitles) {
    log().record("checkUpdate", {{"title", title},
                                 {"cancelButtonTitle", cancelButtonTitle},
                                 {"otherButtonTitles", otherButtonTitles}});
}
void TapLog::checkUpdateWithDelegate(std::weak_ptr<void> delegate,
                                     std::function<void(const core::Json& appInfo)> selector) {
    log().record("checkUpdateWithDelegate");
    core::Json info;
    {
        // The lock covers just the copy. A setUpdateInfo() made after this point does not change
        // the answer already on its way.
        std::lock_guard lock(tap().mutex);
        info = tap().updateInfo;
    }
    core::RunLoop::main()->post(
        [delegate = std::move(delegate), selector = std::move(selector), info = std::move(info)] {
            // Checked when the answer runs, not when it was asked for, so a delegate released in
            // between silences it; an empty selector is skipped too.
            if (delegate.lock() && selector) selector(info);
        });
}
void TapLog::setLocation(const TapLogLocation& location) {
    log().record("setLocation", {{"latitude", location.latitude},
                                 {"longitude", location.longitude},
                                 {"altitude", location.altitude},
                                 {"horizontalAccuracy", location.horizontalAccuracy},
                                 {"verticalAccuracy", location.verticalAccuracy}});
}
void TapLog::setDelegate(std::weak_ptr<TapLogDelegate> delegate) {
    // Locked once, so the delegate stays alive through both questions, which are asked on the
    // calling thread. An expired delegate is still recorded, with an empty key and channel.
    auto d = delegate.lock();
    log().record("setDelegate", {{"appKey", d ? d->appKey() : std::string()},
                                 {"channelId", d ? d->channelId() : std::string()}});
}
void TapLog::setDelegate(std::weak_ptr<TapLogDelegate> delegate, int reportPolicy) {
    auto d = delegate.lock();
    log().record("setDelegate", {{"appKey", d ? d->appKey() : std::string()},
                                 {"channelId", d ? d->channelId() : std::string()},
                                 {"reportPolicy", reportPolicy}});
}
void TapLog::setLatitude(double latitude, double longitude) {
    log().record("setLatitude", {{"latitude", latitude}, {"longitude", longitude}});
}
void TapLog::appLaunched() {
    log().record("appLaunched");
}
void TapLog::appTerminated() {
    log().record("appTerminated");
}
void TapLog::startSession() {
    log().record("startSession");
}
void TapLog::eventDurations(const std::string& eventId, int64_t milliseconds) {
    log().record("eventDurations", {{"event", eventId}, {"durations", milliseconds}});
}
void TapLog::eventDurations(const std::string& eventId, const std::string& label, int64_t milliseconds) {
    log().record("eventDurations", {{"event", eventId}, {"label", label}, {"durations", milliseconds}});
}
void TapLog::beginEvent(const std::string& eventId) {
    log().record("beginEvent", {{"event", eventId}});
}
void TapLog::endEvent(const std::string& eventId) {
    log().record("endEvent", {{"event", eventId}});
}
void TapLog::beginEvent(const std::string& eventId, const std::string& label) {
    log().record("beginEvent", {{"event", eventId}, {"label", label}});
}
void TapLog::endEvent(const std::string& eventId, const std::string& label) {
    log().record("endEvent", {{"event", eventId}, {"label", label}});
}
void TapLog::beginLogPageView(const std::string& page) {
    log().record("beginLogPageView", {{"page", page}});
}
void TapLog::endLogPageView(const std::string& page) {
    log().record("endLogPageView", {{"page", page}});
}
void TapLog::logPageView(const std::string& page, int seconds) {
    log().record("logPageView", {{"page", page}, {"seconds", seconds}});
}

void TapLog::updateOnlineConfig() {
    log().record("updateOnlineConfig");
    // Snapshot taken through the locking getter. The notification carries this copy, so an
    // observer that calls getConfigParams() instead may see a newer configuration if
    // setOnlineConfig() ran in between.
    core::Json config = getConfigParams();
    core::RunLoop::main()->post([config = std::move(config)] {
        core::NotificationCenter::defaultCenter().post(kTapLogOnlineConfigDidFinishedNotification, {},
                                                       config);
    });
}

// Returns a copy made under the lock; changing it does not touch the stored configuration.
core::Json TapLog::getConfigParams() {
    std::lock_guard lock(tap().mutex);
    return tap().config;
}

std::string TapLog::getConfigParams(const std::string& key) {
    std::lock_guard lock(tap().mutex);
    auto it = tap().config.find(key);
    // Values that are not text count as absent: with {"a": "5", "b": 5}, "a" gives "5" and "b"
    // gives "". The text is copied out before the lock is released.
    return it != tap().config.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Keeps the rule that the stored configuration is an object: an array, a number or null becomes an
// empty object.
void TapLog::setOnlineConfig(core::Json config) {
    std::lock_guard lock(tap().mutex);
    tap().config = config.is_object() ? std::move(config) : core::Json::object();
}

void TapLog::setUpdateInfo(core::Json info) {
    std::lock_guard lock(tap().mutex);
    tap().updateInfo = info.is_object() ? std::move(info) : core::Json::object();
}

CallLog& TapLog::log() {
    return tap().log;
}

// Three separately locked steps, so a concurrent caller can see the configuration cleared and the
// log still full. Answers already posted to the main run loop are still delivered.
void TapLog::reset() {
    setOnlineConfig(core::Json::object());
    setUpdateInfo(core::Json::object());
    tap().log.clear();
}

void UserActionAnalytics::setChannelID(const std::string& channel) {
    log().record("setChannelID", {{"channel", channel}});
}
void UserActionAnalytics::setBuildNumber(const std::string& build) {
    log().record("setBuildNumber", {{"build", build}});
}
void UserActionAnalytics::setAppKey(const std::string& key) {
    log().record("setAppKey", {{"key", key}});
}
void UserActionAnalytics::setDeviceId(const std::string& deviceId) {
    log().record("setDeviceId", {{"deviceId", deviceId}});
}
void UserActionAnalytics::setUserId(const std::string& userId) {
    log().record("setUserId", {{"userId", userId}});
}
void UserActionAnalytics::enableAnalytics(const std::string& arg, const std::string& gateway) {
    log().record("enableAnalytics", {{"arg", arg}, {"gateway", gateway}});
}
// The switches are recorded and not consulted: onUserAction() keeps actions even after this is set
// to false.
void UserActionAnalytics::setEventRecordEnabled(bool on) {
    log().record("setEventRecordEnabled", {{"on", on}});
}
void UserActionAnalytics::setSpeedEnabled(bool on) {
    log().record("setSpeedEnabled", {{"on", on}});
}
void UserActionAnalytics::setCrashEnabled(bool on) {
    log().record("setCrashEnabled", {{"on", on}});
}
void UserActionAnalytics::setNetFlowEnabled(bool on) {
    log().record("setNetFlowEnabled", {{"on", on}});
}

// Stores the action twice: as a typed entry for userActions() and as a JSON entry in the log. With
// concurrent callers the two may end up in different orders, since each has its own lock.
void UserActionAnalytics::onUserAction(const std::string& name, bool success, int64_t elapsedMs,
                                       int64_t sizeKb, const core::Json& params) {
    {
        std::lock_guard lock(actions().mutex);
        auto& kept = actions().actions;
        // Makes room before adding, so the list stays within the bound. The log has the same bound
        // but also holds the set-up calls: after 256 actions and then one setUserId(), the first
        // action has left the log and is still in this list.
        if (kept.size() >= CallLog::kCapacity) kept.pop_front();
        kept.push_back({name, success, elapsedMs, sizeKb, params});
    }
    log().record("onUserAction", {{"name", name},
                                  {"success", success},
                                  {"elapsedMs", elapsedMs},
                                  {"sizeKb", sizeKb},
                                  {"params", params}});
}

std::vector<UserActionAnalytics::Action> UserActionAnalytics::userActions() {
    std::lock_guard lock(actions().mutex);
    // Copied under the lock, so the caller can walk the result while other threads go on
    // reporting.
    return {actions().actions.begin(), actions().actions.end()};
}

CallLog& UserActionAnalytics::log() {
    return actions().log;
}

void UserActionAnalytics::reset() {
    {
        std::lock_guard lock(actions().mutex);
        // Swapping with an empty deque gives the memory back as well as dropping the entries.
        std::deque<UserActionAnalytics::Action>().swap(actions().actions);
    }
    actions().log.clear();
}

void CrashReporter::setMergeUpload(bool on) {
    log().record("setMergeUpload", {{"on", on}});
}
void CrashReporter::setCleanBeforeUpload(bool on) {
    log().record("setCleanBeforeUpload", {{"on", on}});
}
void CrashReporter::excludeModule(const std::string& shortName, bool save, bool upload) {
    log().record("excludeModule", {{"shortName", shortName}, {"save", save}, {"upload", upload}});
}
void CrashReporter::setUploadStartEventImmediately(bool on) {
    log().record("setUploadStartEventImmediately", {{"on", on}});
}
// Calling it again leaves the flag true and adds another "start" entry.
void CrashReporter::start() {
    {
        std::lock_guard lock(actions().mutex);
        actions().crashStarted = true;
    }
    log().record("start");
}
bool CrashReporter::isStarted() {
    std::lock_guard lock(actions().mutex);
    return actions().crashStarted;
}
CallLog& CrashReporter::log() {
    return actions().crashLog;
}
// Makes isStarted() false again and empties the crash log; the user actions and their log stay.
void CrashReporter::reset() {
    {
        std::lock_guard lock(actions().mutex);
        actions().crashStarted = false;
    }
    actions().crashLog.clear();
}

} // namespace sdk
