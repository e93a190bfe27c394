#pragma once
// MWAccountCommonMethod: where every feature asks about the signed-in account. Keeps nothing in memory:
// each query reads the keychain login record (GWLoginKeyChainHelper, sharer "Tencent") or the local profile
// file (MWGetActionUserInfo) anew.
//
// Signed in (isLogin) means: the record holds a ticket, an open id and a server user id, and the local
// profile has a nickname (an empty one counts). After a sign-in whose server profile has no nickname the
// user is therefore not signed in until the profile form is saved.
//
// Values are secrets (the ticket above all): never log them. Thread contract: main thread (the profile
// queries read the region table); the record queries may be called from any thread.
#include <cstdint>
#include <optional>
#include <string>

#include "app/account/MWRegion.h"

class MWAccountCommonMethod {
public:
    // "garrow.mowlo" + "Tencent": the service of every login record item.
    static constexpr const char* kLoginRecordService = "garrow.mowloTencent";

    static bool isLogin();

    // Record items (nothing when absent).
    static std::optional<std::string> tencentAccessToken(); // "accessToken", sent as the ticket
    static std::optional<std::string> tencentOpenID();      // "openID"
    static std::optional<std::string> tencentGarrowUser();  // "garrowUser", the user id as decimal text
    // That id as a number: 0 without one or when it does not read as a number, clamped to 32 bits.
    static int32_t tencentGarrowUserNumber();
    static std::optional<std::string> QQnum();      // "QQnum"
    static std::optional<std::string> userName();   // "nickname"
    static std::optional<std::string> userPicStr(); // "QQfigureUrl"
    // The value of one record item; nothing when absent or empty.
    static std::optional<std::string> loginRecordValue(const std::string& key);

    // The local profile (an empty profile when there is no file).
    static std::optional<std::string> userBabyName();
    // The avatar address; nothing when the file, the key or its text is missing (an empty text included).
    static std::optional<std::string> userBabyPic();
    static int64_t userBabySex();
    static int64_t userBabyBirthDay();
    static std::optional<MWRegion> userBabyRegion();
};
