/*
 * Gives alarm notifications one common payload on the default centre. A post carries the alarm
 * both as sender object, which observers can filter on, and inside MWAlarmUserInfo; alarmOf()
 * tries the latter first. A post without an alarm has neither, and alarmOf() then returns null.
 */
#include "app/player/alarm/MWAlarmNotifications.h"

#include "app/player/alarm/MWAlarm.h"

void MWAlarmNotifications::postNotificationName(const std::string& name,
                                                const std::shared_ptr<MWAlarm>& alarm) {
    auto& center = core::NotificationCenter::defaultCenter();
    if (!alarm) {
        center.post(name);
        return;
    }
    center.post(name, core::NotificationObject(alarm), nullptr, MWAlarmUserInfo{alarm});
}

core::ObserverToken MWAlarmNotifications::addObserver(core::NotificationCenter::Handler handler,
                                                      const std::shared_ptr<MWAlarm>& object,
                                                      const std::string& name) {
    // Only the raw address is handed over as the sender filter, so this argument does not keep the
    // alarm alive; a null object becomes a null filter.
    return core::NotificationCenter::defaultCenter().addObserver(name, std::move(handler),
                                                                 static_cast<const void*>(object.get()));
}

void MWAlarmNotifications::removeObserver(core::ObserverToken& token) {
    token.reset();
}

std::shared_ptr<MWAlarm> MWAlarmNotifications::alarmOf(const core::Notification& notification) {
    if (const auto* info = notification.userObjectAs<MWAlarmUserInfo>(); info && info->alarm) {
        return info->alarm;
    }
    return notification.objectAs<MWAlarm>();
}
