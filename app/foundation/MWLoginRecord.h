#pragma once
// MWLoginRecord: the items of the signed-in account's login record (GWLoginKeyChainHelper, sharer
// "Tencent") that the request headers and the statistics packets carry. Keeps nothing in memory: each query
// reads the keychain anew. Whether the user counts as signed in also depends on the local profile, which
// belongs to the account floor (MWAccountCommonMethod::isLogin).
//
// Values are secrets (the ticket above all): never log them. Thread contract: any thread.
#include <optional>
#include <string>

class MWLoginRecord {
public:
    MWLoginRecord() = delete;

    // The value of one record item; nothing when absent or empty.
    static std::optional<std::string> value(const std::string& key);
    static std::optional<std::string> accessToken(); // "accessToken", sent as the ticket
    static std::optional<std::string> openID();      // "openID"
    static std::optional<std::string> garrowUser();  // "garrowUser", the user id as decimal text
};
