#include "app/account/MWAccountCommonMethod.h"

#include "platform/core/Keychain.h"

std::optional<std::string> MWAccountCommonMethod::loginRecordValue(const std::string& key) {
    core::KeychainQuery query{std::string(kLoginRecordService), std::nullopt, key};
    auto item = core::Keychain::shared()->find(query);
    if (!item || item->data.empty()) {
        return std::nullopt;
    }
    return item->data;
}

std::optional<std::string> MWAccountCommonMethod::tencentGarrowUser() {
    return loginRecordValue("garrowUser");
}
std::optional<std::string> MWAccountCommonMethod::tencentOpenID() {
    return loginRecordValue("openID");
}
std::optional<std::string> MWAccountCommonMethod::tencentAccessToken() {
    return loginRecordValue("accessToken");
}

bool MWAccountCommonMethod::isLogin() {
    return tencentAccessToken().has_value() && tencentOpenID().has_value() && tencentGarrowUser().has_value();
}
