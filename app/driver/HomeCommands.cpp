/*
 * Wraps the address in a banner record marked as a push's, hands it to the router and, after a
 * pump of the loop, turns the router's answer into a reply.
 */
#include "app/driver/HomeCommands.h"

#include "app/home/MWBannerHelper.h"
#include "app/home/MWHomeBannerData.h"

CommandMode::Reply routeDeepLink(const std::string& url) {
    if (url.empty()) return {false, "link: the address is missing"};
    auto link = std::make_shared<MWHomeBannerData>();
    link->setBannerType(MWHomeBannerData::OriginPush);
    link->openURL = url;
    const bool opened = MWBannerHelper::jumpWithData(link);
    link->deleteSelf();
    CommandMode::pump(0.5);
    if (!opened) return {false, "link: refused (malformed, or its screen is not available)"};
    return {};
}
