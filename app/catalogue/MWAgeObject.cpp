#include "app/catalogue/MWAgeObject.h"

#include "platform/core/Numbers.h"

namespace {

// The stored numbers are signed 32-bit values; reading them back as unsigned ones wraps, as writing them
// wrapped, so every 32-bit value comes back as it was. Anything that is no number reads as 0.
uint32_t readAgeNumber(const core::Json& dic, const char* key) {
    auto it = dic.find(key);
    if (it == dic.end()) return 0;
    if (auto v = core::Numbers::toInt64(*it)) return static_cast<uint32_t>(*v);
    return 0;
}

std::string readAgeText(const core::Json& dic, const char* key) {
    auto it = dic.find(key);
    return it != dic.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

core::Json MWAgeObject::toDic() const {
    core::Json dic = core::Json::object();
    dic[kAgeID] = static_cast<int32_t>(ageID);
    dic[kAgeName] = ageName;
    dic[kBeginAge] = static_cast<int32_t>(beginAge);
    dic[kEndAge] = static_cast<int32_t>(endAge);
    dic[kIconURL] = iconURL;
    dic[kPicVersion] = static_cast<int32_t>(picVersion);
    return dic;
}

std::shared_ptr<MWAgeObject> MWAgeObject::getObjectWithDic(const core::Json& dic) {
    auto plan = std::make_shared<MWAgeObject>();
    if (!dic.is_object()) return plan;
    plan->ageID = readAgeNumber(dic, kAgeID);
    plan->ageName = readAgeText(dic, kAgeName);
    plan->beginAge = readAgeNumber(dic, kBeginAge);
    plan->endAge = readAgeNumber(dic, kEndAge);
    plan->iconURL = readAgeText(dic, kIconURL);
    plan->picVersion = readAgeNumber(dic, kPicVersion);
    return plan;
}
