#pragma once
// MWAccountCommonMethod: where every feature asks about the signed-in account. Keeps nothing in memory:
// each query reads the keychain login record anew (generic-password items of the service
// "garrow.mowlo" + "Tencent", one per key, the key as account and the value as data).
//
// Values are secrets (the ticket above all): never log them. Any thread.
#include <optional>
#include <string>

class MWAccountCommonMethod {
public:
    static constexpr const char* kLoginRecordService = "garrow.mowloTencent";

    // The server's user id as decimal text, or nothing when signed out.
    static std::optional<std::string> tencentGarrowUser();
    // The QQ open id, or nothing.
    static std::optional<std::string> tencentOpenID();
    // The server's login ticket, or nothing.
    static std::optional<std::string> tencentAccessToken();

    // Signed in: the login record holds a ticket, an open id and a server user id.
    static bool isLogin();

    // The value of one key of the login record; nothing when absent or empty.
    static std::optional<std::string> loginRecordValue(const std::string& key);

    // The avatar address ("userPic") of the local profile file Documents/daduZudod/userInfo/userInfo.plist;
    // nothing when the file, the key or its text is missing.
    static std::optional<std::string> userBabyPic();
};
