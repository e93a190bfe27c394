#pragma once
// Test support for the account: a signed-in record and profile written directly, and the shell fixture
// (fresh home, manual clock, empty store registry).
#include <optional>
#include <string>

#include "app/account/MWGetActionUserInfo.h"
#include "app/foundation/GWLoginKeyChainHelper.h"
#include "app/shell/ShellTestSupport.h"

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
