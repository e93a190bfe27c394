#pragma once
// GWSignUpManager: the sign-in object (one shared instance, made on first use, never destroyed) and the
// logout.
//
// logOutTencent() ends the login: it posts "MWAccountWillLogoutNotification", removes the login record
// (every item but "QQnum"), the cached avatar picture, the profile folder and the photo-wall files, then
// posts "MWAccountLogoutNotification" and "MWHideBadgeIconNotification". The guest birthday file and the
// device id stay. Callers: the profile form's Log out, the version migration and every account-bound
// action whose reply rejects the login (codes 11 and 12).
//
// Thread contract: main thread only.
#include <memory>

class GWSignUpManager : public std::enable_shared_from_this<GWSignUpManager> {
public:
    static std::shared_ptr<GWSignUpManager> sharedInstance();

    static void logOutTencent();

    GWSignUpManager() = default;
    GWSignUpManager(const GWSignUpManager&) = delete;
    GWSignUpManager& operator=(const GWSignUpManager&) = delete;
};
