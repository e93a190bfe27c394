#include "app/protocol/transport/MWDeviceFacts.h"

#include <sys/utsname.h>

#include "app/foundation/MWUtilityClass.h"
#include "platform/ui/Screen.h"

std::string MWDeviceFacts::systemName() {
    struct utsname info {};
    if (::uname(&info) != 0) return "Unknown";
    return info.sysname;
}

std::string MWDeviceFacts::model() {
    std::string machine = MWUtilityClass::getDeviceVersion();
    return machine.empty() ? "Unknown Device" : machine;
}

core::Json MWDeviceFacts::deviceInfo() {
    // The screen object is read only; its size does not change while the process runs.
    const ui::Screen& screen = ui::Screen::main();
    auto bounds = screen.bounds();
    return core::Json{{"system_name", systemName()},
                      {"system_version", systemVersion()},
                      {"model", model()},
                      {"localized_model", model()},
                      {"screen_width", static_cast<int64_t>(bounds.size.width * screen.scale())},
                      {"screen_height", static_cast<int64_t>(bounds.size.height * screen.scale())}};
}
