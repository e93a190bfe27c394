#include "app/account/GWLoginProfileService.h"

#include <charconv>

#include "app/account/MWAccountCommonMethod.h"

namespace {
// The record's user id as a number; 0 when it is absent or not a decimal number.
int64_t profileUserNumber() {
    auto text = MWAccountCommonMethod::tencentGarrowUser();
    if (!text) return 0;
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    return ec == std::errc() && end == text->data() + text->size() ? value : 0;
}
} // namespace

void GWLoginUserService::updateRequestHeader(core::Json& header) {
    header["user"] = profileUserNumber();
    header["ticket"] = MWAccountCommonMethod::tencentAccessToken().value_or("");
}

std::string GWLoginUserService::serverURL() {
    return MWServerHosts::jsonURL("/user/");
}

core::Json GWLoginSetService::requestObject(const MWGetActionUserInfo& profile) {
    core::Json request = core::Json::object();
    if (profile.userName) request["name"] = *profile.userName;
    if (profile.gender != -1) request["gender"] = profile.gender;
    if (profile.birthday != -1) request["birthday"] = profile.birthday;
    if (profile.district && profile.district->code()) {
        const std::string& code = *profile.district->code();
        int64_t value = 0;
        auto [end, ec] = std::from_chars(code.data(), code.data() + code.size(), value);
        // A code that is not a decimal number cannot be sent as one; it is left out rather than sent as 0.
        if (ec == std::errc() && end == code.data() + code.size()) request["district"] = value;
    }
    return request;
}

core::Json GWLoginSetService::postObject() {
    return requestObject(profile_);
}
