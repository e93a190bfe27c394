#include "app/home/MWBannerHelper.h"

#include <mutex>

#include "app/foundation/MWHelper.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/home/MWHomeBannerData.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/shell/MWCheckinManager.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "platform/core/Log.h"
#include "platform/core/Url.h"
#include "platform/ui/Application.h"

namespace {
constexpr const char* kTag = "router";
}

bool MWBannerHelper::jumpWithExternalUrl(const std::string& address) {
    // The same rule the check-in applies to its update address (scheme case-insensitive, a host, no
    // spaces or control characters), so an address accepted there is not refused here.
    if (!MWIsWebAddress(address)) {
        LOG_INFO(kTag, "refused to open an address that is not http or https");
        return false;
    }
    auto& app = ui::Application::shared();
    return app.canOpenURL(address) && app.openURL(address);
}

void MWBannerHelper::jumpWithData(const std::shared_ptr<MWHomeBannerData>& data) {
    if (!data) {
        return;
    }
    switch (data->type()) {
    case 15:
        jumpWithExternalUrl(data->realURL());
        break;
    case 14:
        // The in-app browser page belongs to the settings subsystem; until it exists nothing opens.
        LOG_INFO(kTag, "in-app web page link not opened (no browser screen yet)");
        break;
    default:
        LOG_INFO(kTag, "link of type " << data->type() << " opens nothing");
        break;
    }
}

void MWBannerHelper::onClickPushNotification(const std::shared_ptr<MWHomeBannerData>& data) {
    static std::recursive_mutex lock;
    std::lock_guard guard(lock);
    if (!MWUtilityClass::isExistsAgePlist()) {
        return;
    }
    if (auto tabs = MWHelper::tabBarController()) {
        tabs->hidePlayingView();
    }
    if (auto player = MWStoryPlayerAction::sharedPlayer(); player && player->state() == 1) {
        player->pause();
    }
    jumpWithData(data);
}
