// MWStatHelper: the event operations and the second SDK's duration records.
#include "app/statistics/MWStatHelper.h"

#include <map>
#include <optional>
#include <utility>

#include "platform/core/Clock.h"
#include "platform/core/Numbers.h"
#include "platform/core/RunLoop.h"
#include "platform/sdk/Analytics.h"

namespace {

// One running or ended timed event of the second SDK, by name. Main thread only.
struct StatDurationRecord {
    std::optional<core::TimePoint> begin; // absent when not running
    int state = 0;                        // 1 running, 2 ended
};
// These two are the values stored in the state field; a record that was never begun or ended holds
// 0.
constexpr int kStatDurationRunning = 1;
constexpr int kStatDurationEnded = 2;

// Never destroyed: queued work may still reach it while statics are torn down at exit.
std::map<std::string, StatDurationRecord>& statDurationTable() {
    static auto* table = new std::map<std::string, StatDurationRecord>;
    return *table;
}

// The SDK work of every event operation runs here, after the strings were checked on the caller's thread.
template <typename F> void statOnMain(F&& work) {
    // Posts even when the caller is already on the main thread, so the work never runs inside the
    // call. It outlives the caller's frame, so callers must capture by value.
    core::RunLoop::main()->post(std::forward<F>(work));
}

int64_t statWholeMilliseconds(double seconds) {
    // The fraction is cut off, not rounded: 2.7509 seconds gives 2750. Values too large for 64
    // bits saturate and NaN gives 0.
    return core::Numbers::clampFromDouble<int64_t>(seconds * 1000.0);
}

} // namespace

void MWStatHelper::reportEvent(const std::string& name) {
    if (name.empty()) {
        return;
    }
    // The name is copied into the work, because the caller's string may be gone by the time it
    // runs.
    statOnMain([name] {
        sdk::TapLog::event(name);
        sdk::UserActionAnalytics::onUserAction(name, true, -1, 0);
    });
}

void MWStatHelper::reportEvent(const std::string& name, const std::string& label) {
    // An empty label drops the whole event; it does not fall back to the unlabelled form.
    if (name.empty() || label.empty()) {
        return;
    }
    statOnMain([name, label] {
        sdk::TapLog::event(name, label);
        sdk::UserActionAnalytics::onUserAction(name, true, -1, 0, core::Json{{"name", label}});
    });
}

void MWStatHelper::reportEvent(const std::string& name, int32_t count) {
    // Negative counts pass through unchanged, so a difference such as -1 can be reported. The
    // first SDK gets nothing from this overload.
    statOnMain([name, count] {
        sdk::UserActionAnalytics::onUserAction(name, true, -1, 0, core::Json{{"count", count}});
    });
}

void MWStatHelper::reportEventDuration(const std::string& name, double seconds) {
    if (name.empty()) {
        return;
    }
    statOnMain([name, seconds] {
        // The two SDKs get different units from the same value: 2.7509 seconds is 2750 here and
        // {"time": 2} in the user action below.
        sdk::TapLog::eventDurations(name, statWholeMilliseconds(seconds));
        sdk::UserActionAnalytics::onUserAction(
            name, true, -1, 0, core::Json{{"time", core::Numbers::clampFromDouble<int64_t>(seconds)}});
    });
}

void MWStatHelper::reportEventDuration(const std::string& name, const std::string& label, double seconds) {
    if (name.empty() || label.empty()) {
        return;
    }
    statOnMain([name, label, seconds] {
        sdk::TapLog::eventDurations(name, label, statWholeMilliseconds(seconds));
        sdk::UserActionAnalytics::onUserAction(
            name, true, -1, 0, core::Json{{"time", core::Numbers::clampFromDouble<int64_t>(seconds)}});
    });
}

void MWStatHelper::beginEvent(const std::string& name) {
    if (name.empty()) {
        return;
    }
    // Read on the caller's thread, so a wait in the main run loop's queue does not move the start
    // of the period.
    const core::TimePoint now = core::Clock::current();
    statOnMain([name, now] {
        sdk::TapLog::beginEvent(name);
        vezaviDurationEvent(name, kStatDurationRunning, now);
    });
}

void MWStatHelper::endEvent(const std::string& name) {
    if (name.empty()) {
        return;
    }
    statOnMain([name] {
        sdk::TapLog::endEvent(name);
        // Runs in the posted work because the duration table has no lock and belongs to the main
        // thread.
        endEventVezavi(name);
    });
}

void MWStatHelper::beginEvent(const std::string& name, const std::string& label) {
    if (name.empty() || label.empty()) {
        return;
    }
    const core::TimePoint now = core::Clock::current();
    statOnMain([name, label, now] {
        sdk::TapLog::beginEvent(name, label);
        // The label is left out because the table is keyed by name alone: a begin with a label is
        // closed by an end of the same name without one.
        vezaviDurationEvent(name, kStatDurationRunning, now);
    });
}

void MWStatHelper::endEvent(const std::string& name, const std::string& label) {
    if (name.empty() || label.empty()) {
        return;
    }
    statOnMain([name, label] {
        sdk::TapLog::endEvent(name, label);
        endEventVezavi(name);
    });
}

void MWStatHelper::onServiceID(const std::string& serviceId, bool isSucceed, double costTime,
                               double packageSize, const core::Json& params) {
    if (serviceId.empty()) {
        return;
    }
    // Stays null unless the parameters pass the check below, so an array or a plain number is sent
    // as null.
    core::Json sent = nullptr;
    if (params.is_object()) {
        bool keysValid = true;
        for (const auto& item : params.items()) {
            // One empty key rejects the whole object, not just its own entry: {"": 3} is sent as
            // null. An empty object passes and is sent as it is.
            keysValid = keysValid && !item.key().empty();
        }
        if (keysValid) {
            sent = params;
        }
    }
    const int64_t elapsedMs = statWholeMilliseconds(costTime);
    // Whole kilobytes, cut off: 3000 bytes gives 2 and 1023 gives 0.
    const int64_t sizeKb = core::Numbers::clampFromDouble<int64_t>(packageSize / 1024.0);
    statOnMain([serviceId, isSucceed, elapsedMs, sizeKb, sent] {
        sdk::UserActionAnalytics::onUserAction(serviceId, isSucceed, elapsedMs, sizeKb, sent);
    });
}

void MWStatHelper::reportEventName(const std::string&, const std::string&, const std::string&) {}

// A running period ends with a user action carrying its whole seconds (when it lasted longer than 0), then
// the record takes the new state; `date` is the new start for a begin, nothing for an end.
void MWStatHelper::vezaviDurationEvent(const std::string& name, int state,
                                       std::optional<core::TimePoint> date) {
    // Creates the record on first use, with state 0 and no start. An end without a begin therefore
    // sends nothing, but leaves a record marked as ended.
    auto& record = statDurationTable()[name];
    if (record.state == kStatDurationRunning && record.begin) {
        const double elapsed = core::Clock::current() - *record.begin;
        // Tested before the cut to whole seconds, so 0.4 seconds still sends {"time": 0}, while a
        // clock that was set back sends nothing.
        if (elapsed > 0) {
            sdk::UserActionAnalytics::onUserAction(
                name, true, -1, 0, core::Json{{"time", core::Numbers::clampFromDouble<int64_t>(elapsed)}});
        }
    }
    // Overwritten only after the old start has been used. A begin, a second begin 3.9 seconds
    // later and an end 5 seconds after that send 3 and then 5.
    record.begin = date;
    record.state = state;
}

void MWStatHelper::beginEventVezavi(const std::string& name) {
    vezaviDurationEvent(name, kStatDurationRunning, core::Clock::current());
}

void MWStatHelper::endEventVezavi(const std::string& name) {
    vezaviDurationEvent(name, kStatDurationEnded, std::nullopt);
}

void MWStatHelper::clearTimedEvents() {
    // Periods still running are forgotten without being sent; a later end of such a name counts as
    // an end without a begin.
    statDurationTable().clear();
}
