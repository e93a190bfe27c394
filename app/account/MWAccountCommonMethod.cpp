#include "app/account/MWAccountCommonMethod.h"

#include "app/foundation/MWUtilityClass.h"
#include "platform/core/Keychain.h"
#include "platform/core/PropertyList.h"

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

std::optional<std::string> MWAccountCommonMethod::userBabyPic() {
    auto profile = core::PropertyList::read(MWUtilityClass::fileWithPath("userInfo/userInfo.plist"));
    if (!profile || !profile->is_object()) {
        return std::nullopt;
    }
    auto it = profile->find("userPic");
    if (it == profile->end() || !it->is_string() || it->get<std::string>().empty()) {
        return std::nullopt;
    }
    return it->get<std::string>();
}
