#pragma once
// Test support for the account: a signed-in record and profile written directly. Tests that launch the app
// on them take the shell fixture from app/shell/ShellTestSupport.h.
#include <optional>
#include <string>

#include "app/account/MWGetActionUserInfo.h"
#include "app/foundation/GWLoginKeyChainHelper.h"

namespace account_test {

// The record items of a finished server login.
inline void writeLoginRecord(const std::optional<std::string>& ticket = "ticket-1",
                             const std::optional<std::string>& openID = "open-1",
                             const std::optional<std::string>& user = "4096") {
    GWLoginKeyChainHelper::setAuthValue(ticket, "accessToken", "Tencent");
    GWLoginKeyChainHelper::setAuthValue(openID, "openID", "Tencent");
    GWLoginKeyChainHelper::setAuthValue(user, "garrowUser", "Tencent");
}

inline void writeProfile(const std::optional<std::string>& name, int64_t birthday = 0,
                         const std::optional<std::string>& figure = std::nullopt) {
    MWGetActionUserInfo profile;
    profile.userName = name;
    profile.birthday = birthday;
    profile.figureURL = figure;
    profile.saveToLocal();
}

} // namespace account_test
