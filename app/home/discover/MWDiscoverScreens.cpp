#include "app/home/discover/MWDiscoverScreens.h"

#include "app/home/MWBannerHelper.h"
#include "app/home/MWHomeController.h"
#include "app/home/discover/MWNewestStoriesController.h"
#include "app/home/discover/MWRanksController.h"
#include "app/home/discover/MWSearchController.h"
#include "app/home/discover/MWWellChosenController.h"

void MWDiscoverScreens::registerScreens() {
    MWBannerHelper::registerScreen(kMWScreenNewest, [](const MWScreenRequest& r) {
        return MWNewestStoriesController::initWithHomeDataColor(r.mainID, r.title, r.color);
    });
    MWBannerHelper::registerScreen(kMWScreenRanks, [](const MWScreenRequest& r) {
        return MWRanksController::initWithHomeDataColor(r.mainID, r.color);
    });
    MWBannerHelper::registerScreen(kMWScreenCollections, [](const MWScreenRequest& r) {
        return MWWellChosenController::initWithHomeDataColor(r.mainID, r.title, r.color);
    });
    MWBannerHelper::registerScreen(kMWScreenCollectionStories, [](const MWScreenRequest& r) {
        return MWOneCollectionStorysController::initWithAlbumidID(std::to_string(r.mainID), r.isVideo,
                                                                  r.title);
    });
    MWBannerHelper::registerScreen(
        kMWScreenSearch, [](const MWScreenRequest&) { return std::make_shared<MWSearchController>(); });
}
