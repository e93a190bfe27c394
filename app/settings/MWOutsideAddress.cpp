/*
 * Checks an address by scheme and shape before the system opener sees it: open() goes through
 * isAllowed() first, and an address that fails there never reaches ui::Application.
 */
#include "app/settings/MWOutsideAddress.h"

#include <cctype>

#include "app/foundation/MWWebAddress.h"
#include "platform/core/Log.h"
#include "platform/ui/Application.h"

namespace MWOutsideAddress {

namespace {

bool isMailAddress(const std::string& address) {
    constexpr size_t kSchemeLength = 7; // "mailto:"
    // Seven characters or fewer leave no recipient: "mailto:" is refused here, while "mailto:a"
    // goes on.
    if (address.size() <= kSchemeLength) return false;
    std::string scheme = address.substr(0, kSchemeLength);
    for (auto& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "mailto:") return false;
    for (unsigned char c : address) {
        // Reading bytes as unsigned keeps UTF-8 bytes from 0x80 up out of this test; as negative
        // chars they would be refused.
        if (c < 0x21 || c == 0x7f) return false;
    }
    return true;
}

} // namespace

bool isAllowed(const std::string& address) {
    return MWIsWebAddress(address) || isMailAddress(address);
}

bool open(const std::string& address) {
    if (!isAllowed(address)) {
        LOG_INFO("settings", "refused to open an address that is not http, https or mailto");
        return false;
    }
    auto& app = ui::Application::shared();
    return app.canOpenURL(address) && app.openURL(address);
}

} // namespace MWOutsideAddress
