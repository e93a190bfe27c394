/*
 * Keeps login values in the keychain, one item for each pair of sharer and key. Reading, writing
 * and removing build the same query from that pair, so a change to how the service name is formed
 * would leave items already stored out of reach. Nothing is cached here: each call asks the shared
 * keychain again.
 */
#include "app/foundation/GWLoginKeyChainHelper.h"

#include "platform/core/Keychain.h"
#include "platform/core/Log.h"

namespace {
constexpr const char* kRecordTag = "login-record";

core::KeychainQuery queryFor(const std::string& key, const std::string& sharer) {
    return core::KeychainQuery{GWLoginKeyChainHelper::serviceForSharer(sharer), std::nullopt, key};
}
} // namespace

std::string GWLoginKeyChainHelper::serviceForSharer(const std::string& sharer) {
    return std::string(kServicePrefix) + sharer;
}

std::optional<std::string> GWLoginKeyChainHelper::getAuthValueForKey(const std::string& key,
                                                                     const std::string& sharer) {
    auto item = core::Keychain::shared()->find(queryFor(key, sharer));
    // An item with empty data reads as absent, so storing an empty string gives the same answer as
    // storing nothing.
    if (!item || item->data.empty()) return std::nullopt;
    return item->data;
}

void GWLoginKeyChainHelper::setAuthValue(const std::optional<std::string>& value, const std::string& key,
                                         const std::string& sharer) {
    // A missing value does not delete; that takes removeAuthValueForKey().
    if (!value || key.empty()) return;
    auto keychain = core::Keychain::shared();
    const auto query = queryFor(key, sharer);
    auto existing = keychain->find(query);
    if (existing && existing->data == *value) return;
    // An existing item only gets the new data; a new one is labelled with its service.
    const std::string service = serviceForSharer(sharer);
    // Starting from the found item keeps its other fields as they were.
    core::KeychainItem item = existing ? *existing : core::KeychainItem{service, "", key, "", service};
    item.data = *value;
    // Only the key is named in the log: the value is a secret.
    if (auto status = keychain->set(query, item); !status) {
        LOG_WARN(kRecordTag, "cannot store the record item " << key);
    }
}

void GWLoginKeyChainHelper::removeAuthValueForKey(const std::string& key, const std::string& sharer) {
    (void)core::Keychain::shared()->remove(queryFor(key, sharer));
}
