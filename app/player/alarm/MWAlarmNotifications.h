#pragma once
// MWAlarmNotifications: the sleep timer's notifications on the default centre. Each carries the timer as
// its object and, when there is a timer, the user object MWAlarmUserInfo ({"alarm.key.alarm": the timer}).
//
//   auto token = MWAlarmNotifications::addObserver(
//       [weak](const core::Notification& n) { ... }, nullptr, kMWAlarmDidFinishedNotification);
//
// Thread contract: any thread (the default centre delivers on the posting thread; the timer posts on the
// main thread).
#include <memory>
#include <string>

#include "platform/core/NotificationCenter.h"

class MWAlarm;

inline constexpr const char* kMWAlarmDidStartedNotification = "MWAlarmDidStartedNotification";
inline constexpr const char* kMWAlarmValueChangedNotification = "MWAlarmValueChangedNotification";
inline constexpr const char* kMWAlarmDidFinishedNotification = "MWAlarmDidFinishedNotification";
inline constexpr const char* kMWAlarmDidStopedNotification = "MWAlarmDidStopedNotification";
// Nothing posts it; MWAlarmButton observes it.
inline constexpr const char* kMWAlarmButtonDidClickedNotification = "MWAlarmButtonDidClickedNotification";

// The user information key of the timer.
inline constexpr const char* kMWAlarmKeyAlarm = "alarm.key.alarm";

// The user object of every alarm notification (posted only when there is a timer).
struct MWAlarmUserInfo {
    std::shared_ptr<MWAlarm> alarm; // under kMWAlarmKeyAlarm
};

class MWAlarmNotifications {
public:
    MWAlarmNotifications() = delete;

    // Posts `name` with `alarm` as object and, when `alarm` is not null, MWAlarmUserInfo{alarm} as user
    // object.
    static void postNotificationName(const std::string& name, const std::shared_ptr<MWAlarm>& alarm);
    // Observes `name` (every name when empty) from `object` (any sender when null) on the default centre,
    // for as long as the token lives.
    [[nodiscard]] static core::ObserverToken addObserver(core::NotificationCenter::Handler handler,
                                                         const std::shared_ptr<MWAlarm>& object,
                                                         const std::string& name);
    // Ends the observation held by `token`.
    static void removeObserver(core::ObserverToken& token);

    // The timer an alarm notification carries (its user object, else its object), or null.
    static std::shared_ptr<MWAlarm> alarmOf(const core::Notification& notification);
};
