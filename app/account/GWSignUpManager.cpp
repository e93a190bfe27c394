/*
 * Ends a login by erasing what it left on the device, between notifications: one goes out before
 * anything is erased, two after everything has been attempted. The shared sign-in object is
 * created here on first use.
 */
#include "app/account/GWSignUpManager.h"

#include <filesystem>
#include <system_error>

#include "app/account/MWAccountNotifications.h"
#include "app/account/MWGetActionUserInfo.h"
#include "app/account/photowall/MWPhotoWallDownloader.h"
#include "app/foundation/GWLoginKeyChainHelper.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/SharedSlot.h"
#include "platform/core/ThreadChecker.h"
#include "platform/net/ImageCache.h"

std::shared_ptr<GWSignUpManager> GWSignUpManager::sharedInstance() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Lives for the whole run (pages and requests call back into it); dropped only between tests and at
    // exit.
    static auto* slot = new core::SharedSlot<GWSignUpManager>();
    return slot->get();
}

void GWSignUpManager::logOutTencent() {
    STORYAPP_DCHECK_MAIN_THREAD();
    (void)sharedInstance();
    auto& centre = core::NotificationCenter::defaultCenter();
    centre.post(kMWAccountWillLogoutNotificationName);

    // A key missing from this list outlives the logout, so a new login record item must be added
    // here too.
    for (const char* key : {"accessToken", "garrowUser", "openID", "expiryTime", "nickname", "QQfigureUrl"}) {
        GWLoginKeyChainHelper::removeAuthValueForKey(key, GWLoginKeyChainHelper::kSharerTencent);
    }
    // Read before the folder is deleted below, because the profile supplies the address under
    // which the avatar is cached.
    const auto profile = MWGetActionUserInfo::getInfoFromLocal();
    if (profile->figureURL && !profile->figureURL->empty()) {
        net::ImageCache::shared()->removeURL(*profile->figureURL, true);
    }
    // With an error code remove_all reports failure instead of throwing, so the photo clearing and
    // the closing notifications still follow.
    std::error_code ec;
    std::filesystem::remove_all(MWGetActionUserInfo::userInfoFolder(), ec);
    if (ec) LOG_WARN("account", "cannot remove the profile folder: " << ec.message());
    MWPhotoWallDownloader::clearPhotos();

    centre.post(kMWAccountLogoutNotification);
    centre.post(kMWHideBadgeIconNotification);
}
