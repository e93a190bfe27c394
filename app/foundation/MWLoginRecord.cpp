/*
 * Looks up login items in the keychain: the named getters each supply a key and value() adds the
 * fixed sharer, so every read goes through that one call.
 */
#include "app/foundation/MWLoginRecord.h"

#include "app/foundation/GWLoginKeyChainHelper.h"

std::optional<std::string> MWLoginRecord::value(const std::string& key) {
    return GWLoginKeyChainHelper::getAuthValueForKey(key, GWLoginKeyChainHelper::kSharerTencent);
}

std::optional<std::string> MWLoginRecord::accessToken() {
    return value("accessToken");
}

std::optional<std::string> MWLoginRecord::openID() {
    return value("openID");
}

std::optional<std::string> MWLoginRecord::garrowUser() {
    return value("garrowUser");
}
