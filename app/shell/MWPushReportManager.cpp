#include "app/shell/MWPushReportManager.h"

#include <optional>

#include "app/foundation/MWUtilityClass.h"
#include "app/home/MWBannerHelper.h"
#include "app/home/MWHomeBannerData.h"
#include "app/home/MWHomeController.h"
#include "app/statistics/MWRozAdazServantHelper.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Numbers.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/sdk/Analytics.h"
#include "platform/sdk/Push.h"

namespace {

constexpr const char* kPushReportTag = "push";
constexpr const char* kPushReportStatusKey = "UDKey_PushReportStatus_Status";
constexpr const char* kPushReportDateKey = "UDKey_PushReportStatus_Date";

core::Json& saved() {
    static core::Json payload;
    return payload;
}
std::optional<core::ObserverToken>& observer() {
    static std::optional<core::ObserverToken> token;
    return token;
}

} // namespace

int64_t MWPushReportManager::pushIdOf(const core::Json& payload) {
    if (!payload.is_object() || !payload.contains("id")) {
        return 0;
    }
    const auto& id = payload["id"];
    if (id.is_number()) {
        return core::Numbers::toInt64(id).value_or(0);
    }
    if (id.is_string()) {
        try {
            return std::stoll(id.get<std::string>());
        } catch (...) {
            return 0;
        }
    }
    return 0;
}

void MWPushReportManager::reportLaunchedFromRemoteNotification(const core::Json& launchOptions) {
    if (!launchOptions.is_object() || !launchOptions.contains("remoteNotification")) {
        return;
    }
    const auto& payload = launchOptions["remoteNotification"];
    core::RunLoop::main()->post([] { sdk::TapLog::event("80000-6200"); });
    if (!payload.is_object()) {
        LOG_WARN(kPushReportTag, "launch push payload is not a dictionary; ignored");
        return;
    }
    if (!observer()) {
        observer() = core::NotificationCenter::defaultCenter().addObserver(
            kMWHomeControllerWillAppearNotification,
            [](const core::Notification&) { handlePushNotificationWhenHomeControllerWillAppear(); });
    }
    saved() = payload;
    auto id = pushIdOf(payload);
    MWRozAdazServantHelper::sendCommReportWithType(1002, id);
    MWStatHelper::reportEvent("MWSubStat_4_6_StartApplicationWithPushID",
                              std::to_string(static_cast<int32_t>(id)));
}

void MWPushReportManager::handlePushNotificationWhenHomeControllerWillAppear() {
    observer().reset(); // the centre keeps a running handler alive until it returns
    if (saved().is_null()) {
        return;
    }
    auto payload = std::move(saved());
    saved() = nullptr;
    if (auto link = MWHomeBannerData::dataWithPushNotificationUserInfo(payload)) {
        MWBannerHelper::onClickPushNotification(link);
        link->deleteSelf();
    } else {
        LOG_INFO(kPushReportTag, "launch push without a link");
    }
}

bool MWPushReportManager::canReceiveNotification() {
    // The user's setting, not this process's registration: the launch's activation asks before the
    // registration under a downloaded splash has run, and pushes allowed since an earlier launch must
    // not read as turned off (that record is final).
    return sdk::PushService::shared().enabledRemoteNotificationTypes() != sdk::RemoteNotificationTypeNone;
}

void MWPushReportManager::start() {
    auto defaults = core::UserDefaults::standard();
    bool allowed = canReceiveNotification();
    int64_t status = defaults->integer(kPushReportStatusKey);
    auto date = defaults->string(kPushReportDateKey);
    auto today = MWUtilityClass::todayDateString();
    if (date != today) {
        (void)defaults->setString(kPushReportDateKey, today);
        if (status != 2 && allowed) {
            (void)defaults->setInteger(kPushReportStatusKey, 1);
        }
    }
    if (status == 1 && !allowed) {
        (void)defaults->setInteger(kPushReportStatusKey, 2);
    }
}

core::Json MWPushReportManager::savedPayload() {
    return saved();
}

void MWPushReportManager::reset() {
    observer().reset(); // the centre keeps a running handler alive until it returns
    saved() = nullptr;
}
