// MWStatHelper: analytics set-up, usage-time periods and timed events.
#include <mutex>
#include <optional>

#include "app/statistics/MWStatHelper.h"
#include "platform/core/Clock.h"
#include "platform/core/Config.h"
#include "platform/sdk/Analytics.h"

namespace {
std::optional<core::TimePoint>& usedSince() {
    static std::optional<core::TimePoint> since;
    return since;
}
} // namespace

void MWStatHelper::init() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto& config = core::Config::shared();
        sdk::TapLog::setAppVersion(config.string("app.version"));
        sdk::TapLog::startWithAppkey(config.string("sdk.analytics.app_key"), 1,
                                     config.string("sdk.analytics.channel"));
        sdk::UserActionAnalytics::setAppKey(config.string("sdk.actions.app_key"));
        sdk::UserActionAnalytics::enableAnalytics();
        sdk::CrashReporter::start();
    });
}

void MWStatHelper::appUsedBegin() {
    usedSince() = core::Clock::current();
}

void MWStatHelper::appUsedEnd() {
    auto& since = usedSince();
    if (!since) {
        return;
    }
    auto ms = static_cast<int64_t>((core::Clock::current() - *since) * 1000);
    since.reset();
    sdk::TapLog::eventDurations("MWTimeStat_4_4_AppUsedTime", ms);
}

bool MWStatHelper::isAppUsedPeriodOpen() {
    return usedSince().has_value();
}

void MWStatHelper::beginEvent(const std::string& name) {
    if (!name.empty()) {
        sdk::TapLog::beginEvent(name);
    }
}

void MWStatHelper::endEvent(const std::string& name) {
    if (!name.empty()) {
        sdk::TapLog::endEvent(name);
    }
}

void MWStatHelper::beginEvent(const std::string& name, const std::string& label) {
    if (!name.empty() && !label.empty()) {
        sdk::TapLog::beginEvent(name, label);
    }
}

void MWStatHelper::endEvent(const std::string& name, const std::string& label) {
    if (!name.empty() && !label.empty()) {
        sdk::TapLog::endEvent(name, label);
    }
}
