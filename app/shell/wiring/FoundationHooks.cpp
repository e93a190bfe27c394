// The foundation floor's questions, answered by the root's check-in, the home floor's router, the player
// manager, the download engine and the statistics; and the stores of the floors above, registered with the
// store registry.
#include "app/companion/CompanionStoreModels.h"
#include "app/contest/BGVCacheModel.h"
#include "app/foundation/GWStore.h"
#include "app/foundation/MWHelper.h"
#include "app/foundation/MWNetworkStatusManager.h"
#include "app/foundation/MWSaveFailureNotice.h"
#include "app/foundation/MWStatSink.h"
#include "app/foundation/MWUpdateOffer.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/home/MWBannerHelper.h"
#include "app/library/MWDownLoadManager.h"
#include "app/player/MWPlayerManager.h"
#include "app/shell/MWCheckinManager.h"
#include "app/shell/wiring/FloorHooks.h"
#include "app/statistics/MWStatHelper.h"

void installFoundationHooks() {
    auto& offer = MWUpdateOffer::source();
    offer.updateType = [] { return MWCheckinManager::updateType(); };
    offer.updateURL = [] { return MWCheckinManager::updateURL(); };
    // A preferences save that fails tells the user.
    MWSaveFailureNotice::start();
    // The companion character's stores and the contest cache open with their tables from the first launch.
    GWStore::subsystemModels() = [] {
        GWStore::registerModel("ZireModel", declareZireModel);
        GWStore::registerModel("MWZiruDaziModel", declareZiruDaziModel);
        GWStore::registerModel("VideRadurCacheModel", declareVideRadurCacheModel);
    };
    MWHelper::bannerOpener() = [](const std::shared_ptr<MWHomeBannerData>& banner) {
        MWBannerHelper::onClickBanner(banner);
    };
    MWUtilityClass::playingIds() = {[] { return MWPlayerManager::sharedInstance()->playingStoryId(); },
                                    [] { return MWPlayerManager::sharedInstance()->playingRecordId(); }};
    MWNetworkStatusManager::downloadsPauser() = [] { MWDownLoadManager::sharedInstance()->pauseAll(); };
    // What the foundation and protocol floors report goes to the statistics.
    auto& stat = MWStatSink::slots();
    stat.reportEvent = [](const std::string& name, const std::string& label) {
        MWStatHelper::reportEvent(name, label);
    };
    stat.indRecomm = [](int64_t storyID, int32_t statType) {
        MWStatHelper::indRecommWithStoryID(storyID, statType);
    };
    stat.onServiceID = [](const std::string& serviceId, bool isSucceed, double costTime, double packageSize,
                          const core::Json& params) {
        MWStatHelper::onServiceID(serviceId, isSucceed, costTime, packageSize, params);
    };
}
