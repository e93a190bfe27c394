#include "app/shell/MWAppWiring.h"

#include <memory>

#include "app/account/GWSignUpManager.h"
#include "app/account/MWLoginUserModifyController.h"
#include "app/account/MWMyPageViewController.h"
#include "app/account/MWSomebodyHomePageController.h"
#include "app/account/photowall/MWPhotoWallViewController.h"
#include "app/catalogue/MWCatalogueHandOffs.h"
#include "app/catalogue/MWOneBookStoryActionsBridge.h"
#include "app/catalogue/MWOneBookStorysController.h"
#include "app/catalogue/MWStoryBookViewController.h"
#include "app/catalogue/MWTab2CommonMethods.h"
#include "app/community/MWShareCountAction.h"
#include "app/contest/entry/MWEntryPageOpener.h"
#include "app/contest/screens/MWActivityZoneController.h"
#include "app/contest/screens/MWRankListController.h"
#include "app/courses/MWEducationController.h"
#include "app/courses/MWEducationPlayController.h"
#include "app/courses/MWNewEducationController.h"
#include "app/home/MWBannerHelper.h"
#include "app/home/MWHomeScreens.h"
#include "app/home/discover/MWDiscoverScreens.h"
#include "app/kit/common/MWShareNavigationController.h"
#include "app/library/MWCacheCleanController.h"
#include "app/library/MWCustomListChooseController.h"
#include "app/player/radioui/MWRadioController.h"
#include "app/player/radioui/MWStreamingColumnView.h"
#include "app/player/video/ClipDeck.h"
#include "app/player/video/VideoCacheRoad.h"
#include "app/protocol/transport/MWGVData.h"
#include "app/recording/page/MWMyHomePageController.h"
#include "app/recording/page/MWNewRecordChooseView.h"
#include "app/recording/screens/MWRecordController.h"
#include "app/recording/screens/MWRecordPlayPageController.h"
#include "app/recording/upload/MWUploadManager.h"
#include "app/settings/MWConfigViewController.h"
#include "app/settings/MWFeedbackViewController.h"
#include "app/settings/MWSotfWareListController.h"
#include "app/shell/MWGiftEggsCounter.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "app/shell/MWScreenHandOffs.h"
#include "app/shell/wiring/FloorHooks.h"
#include "app/shell/wiring/PlayingScreenHooks.h"
#include "platform/ui/NavigationController.h"

namespace MWAppWiring {

namespace {

// The router's screens whose owners register nothing themselves: album and category lists, the baby-show
// rank list, the recommended apps and the activity zone.
void registerListScreens() {
    MWBannerHelper::registerScreen(kMWScreenAlbum, [](const MWScreenRequest& r) {
        return MWOneBookStorysController::initWithAlbumidID<MWOneCategoryController>(
            static_cast<uint32_t>(r.mainID), r.isVideo, r.title, static_cast<uint32_t>(r.ageID));
    });
    MWBannerHelper::registerScreen(kMWScreenCategory, [](const MWScreenRequest& r) {
        return MWStoryBookViewController::initWithCategoryID(r.mainID, static_cast<uint32_t>(r.ageID),
                                                             r.title, r.isVideo);
    });
    MWBannerHelper::registerScreen(kMWScreenBabyshowRank, [](const MWScreenRequest& r) {
        auto rankClass = std::make_shared<MWRankClassMetaData>();
        rankClass->baseID = r.mainID;
        rankClass->title = r.title;
        rankClass->type = r.typeID;
        rankClass->ctype = r.subID;
        auto screen = std::make_shared<MWRankListController>();
        screen->setRankClass(rankClass);
        return screen;
    });
    // From a link the apps page has no bar colour; from a home entry it takes the entry's.
    MWBannerHelper::registerScreen(
        kMWScreenApps, [](const MWScreenRequest& r) -> std::shared_ptr<ui::ViewController> {
            if (r.color) return MWSotfWareListController::initWithHomeDataColorcolor(*r.color);
            return std::make_shared<MWSotfWareListController>();
        });
    // Links to a user's page (the user id as main id).
    MWBannerHelper::registerScreen(
        kMWScreenUserPage, [](const MWScreenRequest& r) -> std::shared_ptr<ui::ViewController> {
            if (r.mainID <= 0) return nullptr;
            return MWSomebodyHomePageController::initWithUserId(static_cast<uint32_t>(r.mainID));
        });
    MWBannerHelper::registerScreen(kMWScreenActivityZone, [](const MWScreenRequest& r) {
        auto zone = r.color ? MWActivityZoneController::initWithColor(*r.color)
                            : std::make_shared<MWActivityZoneController>();
        if (!r.title.empty()) zone->setTheTitle(r.title);
        return zone;
    });
}

// The pages that screens of one subsystem open in another.
void registerPageMakers() {
    // The My tab's "设置" row: the settings root.
    MWMyPageViewController::settingsPageMaker() = [] { return std::make_shared<MWConfigViewController>(); };
    // The course list's feedback button: the course feedback page with its back button, presented in a
    // portrait-only navigation controller.
    MWNewEducationController::feedbackPageMaker() = []() -> std::shared_ptr<ui::ViewController> {
        auto page = MWFeedbackViewController::initWithEducation();
        page->setShowLeftBack(true);
        return MWShareNavigationController::create(page);
    };
    // The recording screens' photo and "add photos" (signed in): the own photo wall.
    MWRecordPlayPageController::setPhotoWallScreenMaker(
        [] { return std::make_shared<MWPhotoWallViewController>(); });
    // The own baby-show page invites a new recording.
    MWMyHomePageController::recordScreenMaker() = []() -> std::shared_ptr<ui::ViewController> {
        return std::make_shared<MWRecordController>();
    };
    // Another user's baby-show page plays a work on the entry play page.
    MWSomebodyHomePageController::playWorks() = [](const std::shared_ptr<ui::ViewController>& from,
                                                   const std::vector<std::shared_ptr<MWGVMetaData>>& works,
                                                   int index) {
        auto nav = from ? from->navigationController() : nullptr;
        if (!nav) return;
        MWEntryPageOpener::openEntryPage(nav, {works.begin(), works.end()}, index, MWEntryPageOpening{});
    };
    // The category tab's banner follows the engine's advertising switch.
    MWCatalogueHandOffs::categoryBannerAllowed() = [] {
        auto engine = MWIPhoneStartEngine::sharedInstance();
        return engine && engine->isCategoryGDT();
    };
    // The specialist screens' banner hook follows the engine's course advertising switch.
    MWEducationController::courseBannerAllowed() = [] {
        auto engine = MWIPhoneStartEngine::sharedInstance();
        return engine && engine->isEducationGDT();
    };
    // Share counts go through the engine, which keeps the running one and cancels it for a newer one.
    MWShareCountAction::sender() = [](uint64_t shareId) {
        if (auto engine = MWIPhoneStartEngine::sharedInstance()) engine->sendShareCountAction(shareId);
    };
}

} // namespace

void installAll() {
    installFloorHooks(); // what the lower floors ask of the higher ones
    installPlayingScreenHooks();
    GWSignUpManager::setProfileFormFactory(
        [](bool animation) { return MWLoginUserModifyController::initWithBackButton(false, animation); });
    MWUploadManager::installSignOutHandler();
    MWNewRecordChooseView::installAsAfterSaveScreen();
    MWTab2CommonMethods::installAsAgeSource();
    MWCacheCleanController::registerAsDiskAlertOpener();
    MWCustomListChooseController::registerListChooser();
    MWOneBookStoryActionsBridge::install();
    MWEducationPlayController::registerPageMakers();
    MWHomeScreens::registerScreens();
    MWDiscoverScreens::registerScreens();
    MWRadioController::registerScreens();
    MWStreamingColumnView::registerPicker();
    ClipDeck::setVideoCacheSource(std::make_shared<VideoCacheRoad>());
    MWScreenHandOffs::registerHandOffs();
    registerListScreens();
    registerPageMakers();
    MWGiftEggsCounter::install(); // the players' plays counted for the gift-eggs campaign
}

} // namespace MWAppWiring
