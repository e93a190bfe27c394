#pragma once
// The disk-full alerts of the app. The downloads' general one ("哎呀，设备空间已满啦，…") yields to a
// specific one, which says what the full disk stopped (a recording): a specific alert carries
// kSpecificAlertTag, and the general one is not shown while a specific one is up. A specific alert shown
// later comes on top of the general one by itself.
//
//     alert->setTag(MWDiskFullAlerts::kSpecificAlertTag);          // the recording's alert
//     if (!MWDiskFullAlerts::specificAlertVisible()) general->show(); // the downloads'
//
// Thread contract: main thread (the alerts live there).
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"

struct MWDiskFullAlerts {
    static constexpr int kSpecificAlertTag = 222222;

    static bool specificAlertVisible() {
        for (const auto& alert : ui::Application::shared().visibleAlerts()) {
            if (alert && alert->isVisible() && alert->tag() == kSpecificAlertTag) return true;
        }
        return false;
    }
};
