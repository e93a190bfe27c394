#pragma once
// GWLoginKeyChainHelper: the login record's storage. Each record item is one keychain generic-password
// item whose service is "garrow.mowlo" followed directly by the sharer name, whose account is the key and
// whose data is the value as UTF-8 text. A new item is labelled with its service.
//
//   GWLoginKeyChainHelper::setAuthValue(ticket, "accessToken", "Tencent");
//   auto ticket = GWLoginKeyChainHelper::getAuthValueForKey("accessToken", "Tencent");
//
// Values are secrets: never log them. Failures of the keychain are not reported: a failed read is an
// absent value, so a damaged record reads as signed out. Class operations only, no state in memory.
// Thread contract: any thread (the keychain guards itself); the app calls it from the main thread.
#include <optional>
#include <string>

class GWLoginKeyChainHelper {
public:
    static constexpr const char* kServicePrefix = "garrow.mowlo";
    static constexpr const char* kSharerTencent = "Tencent";

    // "garrow.mowlo" + sharer.
    static std::string serviceForSharer(const std::string& sharer);

    // The value, or nothing when there is no item (or it holds no text).
    static std::optional<std::string> getAuthValueForKey(const std::string& key, const std::string& sharer);
    // Adds the item, or replaces the data of an existing item when it differs; an equal item is left
    // alone. No value (or an empty key) stores nothing and leaves an existing item as it was.
    static void setAuthValue(const std::optional<std::string>& value, const std::string& key,
                             const std::string& sharer);
    // Deletes the item; a missing item is no error.
    static void removeAuthValueForKey(const std::string& key, const std::string& sharer);
};
