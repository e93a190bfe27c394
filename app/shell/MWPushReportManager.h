#pragma once
// MWPushReportManager: a launch caused by a push, and a daily record of whether pushes are allowed.
//
// At launch the engine hands over the launch options; when a push launched the application its event and
// report go out at once, and its link is followed only when the home screen is first about to appear
// (the root screens do not exist before). Links go through the deep-link router (http and https only).
// A payload that is not an object, or whose "cmd" is not a string, jumps nowhere (logged).
//
// Daily record in the standard settings: "UDKey_PushReportStatus_Status" (0 unknown, 1 allowed seen,
// 2 turned off after being allowed; final) and "UDKey_PushReportStatus_Date" ("yyyy-MM-dd").
//
// Thread contract: main thread.
#include <cstdint>

#include "platform/core/Json.h"

class MWPushReportManager {
public:
    MWPushReportManager() = delete;
    static void reportLaunchedFromRemoteNotification(const core::Json& launchOptions);
    static void handlePushNotificationWhenHomeControllerWillAppear();
    // Whether the user allows this app any push type (the system's setting, kept across launches; none
    // before the app's first registration), whether or not this process has registered yet.
    static bool canReceiveNotification();
    static void start();

    // The push id of a payload: "id" as a number, or as text holding one; 0 otherwise.
    static int64_t pushIdOf(const core::Json& payload);
    // The launch payload still waiting for the home screen (null when none). Tests.
    static core::Json savedPayload();
    static void reset();
};
