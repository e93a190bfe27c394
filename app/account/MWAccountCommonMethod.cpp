/*
 * Answers questions about the account by forwarding each one to the login record or to the local
 * profile. Sign-in is judged from both sources together, so a change to either can alter the
 * answer on the next call.
 */
#include "app/account/MWAccountCommonMethod.h"

#include <algorithm>
#include <charconv>
#include <climits>

#include "app/account/MWGetActionUserInfo.h"
#include "app/foundation/MWLoginRecord.h"

std::optional<std::string> MWAccountCommonMethod::loginRecordValue(const std::string& key) {
    return MWLoginRecord::value(key);
}

std::optional<std::string> MWAccountCommonMethod::tencentGarrowUser() {
    return MWLoginRecord::garrowUser();
}

int32_t MWAccountCommonMethod::tencentGarrowUserNumber() {
    auto text = tencentGarrowUser();
    int64_t value = 0;
    // Missing text, text that does not start with a number and a number too large for 64 bits all
    // give 0; the last case therefore never reaches the clamp.
    if (!text || std::from_chars(text->data(), text->data() + text->size(), value).ec != std::errc())
        return 0;
    // For example "3000000000" fits 64 bits but not 32, and comes back as 2147483647 instead of
    // wrapping to a negative id.
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}
std::optional<std::string> MWAccountCommonMethod::tencentOpenID() {
    return MWLoginRecord::openID();
}
std::optional<std::string> MWAccountCommonMethod::tencentAccessToken() {
    return MWLoginRecord::accessToken();
}
std::optional<std::string> MWAccountCommonMethod::QQnum() {
    return loginRecordValue("QQnum");
}
std::optional<std::string> MWAccountCommonMethod::userName() {
    return loginRecordValue("nickname");
}
std::optional<std::string> MWAccountCommonMethod::userPicStr() {
    return loginRecordValue("QQfigureUrl");
}

bool MWAccountCommonMethod::isLogin() {
    // The checks stop at the first missing value, so the profile is only read once the ticket and
    // the open id are present.
    return tencentAccessToken().has_value() && tencentOpenID().has_value() && userBabyName().has_value() &&
           tencentGarrowUser().has_value();
}

std::optional<std::string> MWAccountCommonMethod::userBabyName() {
    return MWGetActionUserInfo::getInfoFromLocal()->userName;
}

std::optional<std::string> MWAccountCommonMethod::userBabyPic() {
    auto address = MWGetActionUserInfo::getInfoFromLocal()->figureURL;
    // Unlike the nickname, an empty address becomes no value, so callers need a single test.
    if (!address || address->empty()) return std::nullopt;
    return address;
}

int64_t MWAccountCommonMethod::userBabySex() {
    return MWGetActionUserInfo::getInfoFromLocal()->gender;
}
int64_t MWAccountCommonMethod::userBabyBirthDay() {
    return MWGetActionUserInfo::getInfoFromLocal()->birthday;
}
std::optional<MWRegion> MWAccountCommonMethod::userBabyRegion() {
    return MWGetActionUserInfo::getInfoFromLocal()->district;
}
