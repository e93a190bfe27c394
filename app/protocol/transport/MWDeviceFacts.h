#pragma once
// The device facts that envelopes carry: the system's name and version, the model and the screen in
// pixels. The system version is fixed (the app behaves as on the "7.0 and later" system); name and model
// come from the host. Any thread.
#include <string>

#include "platform/core/Json.h"

struct MWDeviceFacts {
    static std::string systemName();
    static std::string systemVersion() { return "7.0"; }
    static std::string model();
    // {"system_name", "system_version", "model", "localized_model", "screen_width", "screen_height"}.
    static core::Json deviceInfo();
};
