#pragma once
// MWBannerHelper: the deep-link router. Every link from outside (banners, pushes, check-in answers) is
// opened here and only here, and only http and https addresses ever reach the system.
//
// Thread contract: main thread; onClickPushNotification holds a class-wide lock for its whole run.
#include <memory>
#include <string>

class MWHomeBannerData;

class MWBannerHelper {
public:
    MWBannerHelper() = delete;
    // Opens the target of the link record; nothing for type 0 or an absent record.
    static void jumpWithData(const std::shared_ptr<MWHomeBannerData>& data);
    // Only when an age has been chosen: closes the playing screen, pauses the players, then jumps.
    static void onClickPushNotification(const std::shared_ptr<MWHomeBannerData>& data);
    // Opens an http or https address in the system when it can be opened; anything else is refused (false).
    static bool jumpWithExternalUrl(const std::string& address);
};
