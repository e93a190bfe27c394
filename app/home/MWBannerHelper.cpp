#include "app/home/MWBannerHelper.h"

#include <map>
#include <mutex>

#include "app/foundation/MWHelper.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/foundation/MWWebAddress.h"
#include "app/home/MWHomeBannerData.h"
#include "app/player/MWPlayerHelper.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/Dates.h"
#include "platform/core/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

namespace {

constexpr const char* kRouterLogTag = "router";

// The registry is filled at start-up and read on the main thread; the lock only guards the map.
std::mutex& screenRegistryMutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::map<std::string, MWScreenMaker>& screenRegistry() {
    static auto* makers = new std::map<std::string, MWScreenMaker>;
    return *makers;
}

// The link as a log line: cut short and without control characters, so a hostile link cannot forge lines.
std::string routerLogText(const std::string& link) {
    std::string out;
    for (unsigned char c : link.substr(0, 120))
        out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
    if (link.size() > 120) out += "...";
    return out;
}

} // namespace

void MWBannerHelper::registerScreen(const std::string& screen, MWScreenMaker maker) {
    std::lock_guard lock(screenRegistryMutex());
    if (maker)
        screenRegistry()[screen] = std::move(maker);
    else
        screenRegistry().erase(screen);
}

bool MWBannerHelper::hasScreen(const std::string& screen) {
    std::lock_guard lock(screenRegistryMutex());
    return screenRegistry().count(screen) != 0;
}

void MWBannerHelper::resetScreens() {
    std::lock_guard lock(screenRegistryMutex());
    screenRegistry().clear();
}

std::shared_ptr<ui::ViewController> MWBannerHelper::makeScreen(const MWScreenRequest& request) {
    MWScreenMaker maker;
    {
        std::lock_guard lock(screenRegistryMutex());
        auto it = screenRegistry().find(request.screen);
        if (it != screenRegistry().end()) maker = it->second;
    }
    if (!maker) {
        LOG_INFO(kRouterLogTag,
                 "refused: the screen \"" << request.screen << "\" is not available in this build");
        return nullptr;
    }
    auto screen = maker(request);
    if (!screen)
        LOG_INFO(kRouterLogTag, "refused: the screen \"" << request.screen << "\" could not be made");
    return screen;
}

bool MWBannerHelper::openScreen(const MWScreenRequest& request) {
    auto screen = makeScreen(request);
    return screen && currentPushViewController(screen);
}

bool MWBannerHelper::currentPushViewController(const std::shared_ptr<ui::ViewController>& controller) {
    auto nav = MWHelper::selectedNavigationController();
    if (!nav || !controller) return false;
    nav->pushViewController(controller, true);
    return true;
}

MWBannerHelper::EntryPlayPage& MWBannerHelper::entryPlayPage() {
    // Set once at launch and kept for the whole run.
    static auto* page = new EntryPlayPage();
    return *page;
}

std::shared_ptr<ui::ViewController> MWBannerHelper::hasVideRadurPlayer() {
    auto nav = MWHelper::selectedNavigationController();
    if (!nav) return nullptr;
    const auto& isEntryPage = entryPlayPage().isOne;
    if (!isEntryPage) return nullptr;
    for (const auto& c : nav->viewControllers())
        if (isEntryPage(c)) return c;
    return nullptr;
}

double MWBannerHelper::doubleFromTimeString(const std::string& text) {
    auto t = core::parseDate(text, "yyyy-MM-dd HH:mm:ss", core::TimeZone::defaultZone());
    return t.value_or(0);
}

bool MWBannerHelper::jumpWithExternalUrl(const std::string& address) {
    // The same rule the check-in applies to its update address (scheme case-insensitive, a host, no
    // spaces or control characters), so an address accepted there is not refused here.
    if (!MWIsWebAddress(address)) {
        LOG_INFO(kRouterLogTag, "refused to open an address that is not http or https");
        return false;
    }
    auto& app = ui::Application::shared();
    return app.canOpenURL(address) && app.openURL(address);
}

std::optional<MWScreenRequest> MWBannerHelper::screenRequestForLink(MWHomeBannerData& d) {
    const int type = d.type();
    MWScreenRequest r;
    r.mainID = d.mainID;
    r.listID = std::to_string(d.mainID);
    r.title = d.name;
    r.typeID = d.typeID;
    r.ageID = d.ageID;
    r.subID = d.subID;
    r.isVideo = d.typeID != 0;
    switch (type) {
    case 1:
        r.screen = kMWScreenRadio;
        break;
    case 2:
        r.screen = kMWScreenNewest;
        break;
    case 3:
        r.screen = kMWScreenRanks;
        break;
    case 4:
        r.screen = kMWScreenCollections;
        break;
    case 6:
        r.screen = kMWScreenAlbum;
        break;
    case 7:
        r.screen = kMWScreenCollectionStories;
        break;
    case 8:
        r.screen = kMWScreenCategory;
        break;
    case 9:
        r.screen = kMWScreenBabyshowRank;
        break;
    case 10:
        r.screen = kMWScreenContest;
        r.desc = d.desc;
        r.beginTime = doubleFromTimeString(d.subBeginTime);
        r.endTime = doubleFromTimeString(d.subEndTime);
        break;
    case 11:
        r.screen = kMWScreenActivityDetail;
        r.hideBottomTabBar = true;
        r.notShowJumpLink = true;
        break;
    case 12:
        r.screen = kMWScreenUserPage;
        break;
    case 13:
        r.screen = kMWScreenActivityDetail;
        break;
    case 14:
        r.screen = kMWScreenWebPage;
        r.url = d.realURL;
        r.title = d.webTitle;
        break;
    case 16:
        r.screen = kMWScreenApps;
        break;
    case 18:
        r.screen = kMWScreenCourses;
        break;
    default: // 0, 5, 15, 17
        return std::nullopt;
    }
    return r;
}

bool MWBannerHelper::jumpWithData(const std::shared_ptr<MWHomeBannerData>& data) {
    if (!data) return false;
    int type = data->type();
    if (type == 0) {
        LOG_INFO(kRouterLogTag, "refused a link outside the grammar: " << routerLogText(data->openURL));
        return false;
    }
    if (type == 15) return jumpWithExternalUrl(data->realURL);
    if (type == 5 || type == 17) {
        LOG_INFO(kRouterLogTag, "link of type " << type << " opens nothing");
        return false;
    }
    auto request = screenRequestForLink(*data);
    if (!request) return false;
    if (!openScreen(*request)) return false;
    if (type == 7) {
        const auto& pause = entryPlayPage().pause;
        if (auto page = hasVideRadurPlayer(); page && pause) pause(page);
    }
    return true;
}

void MWBannerHelper::onClickBanner(const std::shared_ptr<MWHomeBannerData>& data) {
    if (!data) return;
    MWStatHelper::reportEvent("MWSubStat_4_3_OneBannerClicked", std::to_string(data->bannerID));
    jumpWithData(data);
}

void MWBannerHelper::onClickActivity(const std::shared_ptr<MWHomeBannerData>& data) {
    jumpWithData(data);
}

std::function<void()>& MWBannerHelper::playingViewCloser() {
    // Set once at launch and kept for the whole run.
    static auto* closer = new std::function<void()>();
    return *closer;
}

void MWBannerHelper::onClickPushNotification(const std::shared_ptr<MWHomeBannerData>& data) {
    static auto* lock = new std::recursive_mutex;
    std::lock_guard guard(*lock);
    if (!MWUtilityClass::isExistsAgePlist()) return;
    if (const auto& close = playingViewCloser()) close();
    // Every player, not only the story player: a video, radio, course or contest player would otherwise
    // play on under the screen the link opens.
    MWPlayerHelper::pauseAllPlayer();
    jumpWithData(data);
}
