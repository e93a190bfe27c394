#include "app/statistics/MWStatHelper.h"

#include "platform/core/RunLoop.h"
#include "platform/sdk/Analytics.h"

void MWStatHelper::reportEvent(const std::string& name) {
    if (name.empty()) {
        return;
    }
    core::RunLoop::main()->post([name] {
        sdk::TapLog::event(name);
        sdk::UserActionAnalytics::onUserAction(name, true, -1, 0);
    });
}

void MWStatHelper::reportEvent(const std::string& name, const std::string& label) {
    if (name.empty() || label.empty()) {
        return;
    }
    core::RunLoop::main()->post([name, label] {
        sdk::TapLog::event(name, label);
        sdk::UserActionAnalytics::onUserAction(name, true, -1, 0, core::Json{{"name", label}});
    });
}

void MWStatHelper::reportEvent(const std::string& name, int32_t count) {
    if (name.empty()) {
        return;
    }
    core::RunLoop::main()->post([name, count] {
        sdk::UserActionAnalytics::onUserAction(name, true, -1, 0, core::Json{{"count", count}});
    });
}

void MWStatHelper::onServiceID(const std::string& serviceId, bool isSucceed, double costTime,
                               double packageSize, const core::Json& params) {
    if (serviceId.empty()) {
        return;
    }
    core::Json sent = nullptr;
    if (params.is_object()) {
        bool keysValid = true;
        for (const auto& item : params.items()) {
            keysValid = keysValid && !item.key().empty();
        }
        if (keysValid) {
            sent = params;
        }
    }
    const auto elapsedMs = static_cast<int64_t>(costTime * 1000);
    const auto sizeKb = static_cast<int64_t>(packageSize / 1024);
    core::RunLoop::main()->post([serviceId, isSucceed, elapsedMs, sizeKb, sent] {
        sdk::UserActionAnalytics::onUserAction(serviceId, isSucceed, elapsedMs, sizeKb, sent);
    });
}
