// MWIPhoneStartEngine: launch, splash and welcome pages.
#include "app/shell/MWIPhoneStartEngine.h"

#include <algorithm>
#include <cmath>

#include "app/account/GWSignUpManager.h"
#include "app/account/MWAccountCommonMethod.h"
#include "app/account/MWAccountStartup.h"
#include "app/account/MWLoginUserModifyController.h"
#include "app/account/MWMyPageViewController.h"
#include "app/catalogue/MWAgeConfirmView.h"
#include "app/catalogue/MWGetAgesAction.h"
#include "app/catalogue/MWOneBookStoryActionsBridge.h"
#include "app/catalogue/MWStoryCategoryViewController.h"
#include "app/catalogue/MWTab2CommonMethods.h"
#include "app/community/MWMessageCenterManage.h"
#include "app/community/MWShareCountAction.h"
#include "app/community/MWSharePreparingView.h"
#include "app/community/MWShareView.h"
#include "app/companion/MWCompanionLaunch.h"
#include "app/contest/MWBabyShowViewController.h"
#include "app/contest/MWGVMatchListAction.h"
#include "app/contest/MWMatchRankDataManager.h"
#include "app/courses/MWEducationPlayController.h"
#include "app/foundation/GWStore.h"
#include "app/foundation/MWFileLog.h"
#include "app/foundation/MWHelper.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWNetworkStatusManager.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/home/MWHomeController.h"
#include "app/home/MWHomeScreens.h"
#include "app/home/discover/MWDiscoverScreens.h"
#include "app/library/MWCacheCleanController.h"
#include "app/library/MWCustomListChooseController.h"
#include "app/library/MWDownLoadManager.h"
#include "app/player/MWPlayerVolumemanager.h"
#include "app/player/MWStoryPlayerStatHelper.h"
#include "app/player/MWStreamingRadioController.h"
#include "app/player/radioui/MWRadioController.h"
#include "app/player/radioui/MWStreamingColumnView.h"
#include "app/player/video/VideoCacheRoad.h"
#include "app/protocol/MWCompatibilityAction.h"
#include "app/recording/MWRecordBgMusicManager.h"
#include "app/recording/MWStoryRecorder.h"
#include "app/recording/page/MWNewRecordChooseView.h"
#include "app/recording/upload/MWShareUploadManager.h"
#include "app/recording/upload/MWUploadManager.h"
#include "app/shell/MWAppWiring.h"
#include "app/shell/MWCheckinManager.h"
#include "app/shell/MWConfigurationRequestAction.h"
#include "app/shell/MWNewSplash40View.h"
#include "app/shell/MWPushReportManager.h"
#include "app/shell/MWSplashManager.h"
#include "app/shell/MWSplashView.h"
#include "app/shell/MWVersionUpdateManager.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "app/statistics/MWBabyshowUploadObserver.h"
#include "app/statistics/MWRozAdazServantHelper.h"
#include "app/statistics/MWStatHelper.h"
#include "app/statistics/MWStatisticsHelper.h"
#include "app/statistics/MWStoryDownloadedCountAction.h"
#include "app/statistics/MWUMengStatisticsHelper.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Config.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedSlot.h"
#include "platform/core/UserDefaults.h"
#include "platform/media/AudioSession.h"
#include "platform/sdk/Analytics.h"
#include "platform/sdk/Push.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

// Never destroyed: the engine tears down other shared instances, whose holders may already be gone when
// the process exits with an engine nobody released (releaseInstance is the orderly way out).
core::SharedSlot<MWIPhoneStartEngine>& startEngineSlot() {
    static auto* slot = new core::SharedSlot<MWIPhoneStartEngine>();
    return *slot;
}

double startEngineNowSeconds() {
    return core::Clock::current();
}

// The store that holds the local library: once it is known, the entity classes were registered (by an
// earlier launch of this process or by whoever set the stores up). Registering twice would declare every
// model's entities twice.
constexpr const char* kLibraryStoreName = "CDLocalStorys";
} // namespace

std::shared_ptr<MWIPhoneStartEngine> MWIPhoneStartEngine::sharedInstance() {
    return startEngineSlot().get();
}

void MWIPhoneStartEngine::releaseInstance() {
    startEngineSlot().reset();
}

MWIPhoneStartEngine::MWIPhoneStartEngine() = default;

MWIPhoneStartEngine::~MWIPhoneStartEngine() {
    splashTimer_.invalidate();
    if (startedFreshnessCheck_) {
        // The shared check outlives the engine: an answer after this point must not land in a library
        // the next engine (a new home) owns. It runs again at the next launch while the mark is unset.
        MWCompatibilityAction::instance()->cancel();
    }
    observers_.clear();
    for (auto& slot : actionSlots_) {
        if (slot) {
            slot->setActionDelegate({});
            slot->cancel();
        }
    }
    cleanSplashAction();
    tabCtr_.reset();
    if (callCenter_) {
        callCenter_->setCallEventHandler(nullptr);
    }
    ui::Application::shared().endReceivingRemoteControlEvents();
    MWDownLoadManager::destorySharedInstance();
    MWSplashManager::destorySharedInstance();
    MWMessageCenterManage::destroyInstance();
    MWShareView::destroyInstance();
    MWSharePreparingView::destroyInstance();
    MWRecordBgMusicManager::destroyInstance();
    MWRadioManager::destroyInstance();
    MWMatchRankDataManager::destroyInstance();
    MWShareUploadManager::destoryInstance();
    MWUploadManager::destorySharedInstance();
}

std::shared_ptr<ui::Window> MWIPhoneStartEngine::window() const {
    return MWHelper::window();
}

std::shared_ptr<MWSplashView> MWIPhoneStartEngine::splashView() const {
    auto w = window();
    return w ? std::dynamic_pointer_cast<MWSplashView>(w->viewWithTag(kMWSplashViewTag)) : nullptr;
}

void MWIPhoneStartEngine::showStatusBar() {
    auto& app = ui::Application::shared();
    app.setStatusBarHidden(false);
    app.setStatusBarStyle(ui::StatusBarStyle::Default);
}

double MWIPhoneStartEngine::getUserInfoBirthday() const {
    return MWAgeConfirmView::profileBirthday(); // 0 when signed out or no profile is stored
}

// ---- Launch ----

bool MWIPhoneStartEngine::applicationDidFinishLaunchingWithOptions(const core::Json& launchOptions) {
    note("launch");
    registerStores();
    MWAppWiring::installAll(); // every hand-off between the subsystems' screens, before anything runs
    MWCompanionLaunch::didFinishLaunching();
    MWFileLog::initialize();
    MWStatHelper::init();
    MWUMengStatisticsHelper::umengSetup();
    MWStoryPlayerStatHelper::initialize();

    std::weak_ptr<MWIPhoneStartEngine> weak = weak_from_this();
    auto& center = core::NotificationCenter::defaultCenter();
    // Registered before any player's handler, so that it sees the playing state from before a toggle.
    observers_.push_back(
        center.addObserver(kRemoteControlChangedNotification, [weak](const core::Notification& n) {
            auto self = weak.lock();
            if (auto event = n.userObjectAs<ui::Event>(); self && event) {
                self->remoteControlNotification(*event);
            }
        }));
    observers_.push_back(center.addObserver("showReviewAlert", [weak](const core::Notification&) {
        if (auto self = weak.lock()) {
            self->showReviewAlert();
        }
    }));
    // The last known system volume: read now, then followed through every volume change (the keys' and
    // the app's own), so that the start-of-play ramp climbs back to what the listener last heard.
    systemVolume_ = MWPlayerVolumemanager::volume();
    observers_.push_back(MWPlayerVolumemanager::addHardKeyVolumeListener([weak](const core::Notification& n) {
        auto self = weak.lock();
        const core::Json value =
            n.userInfo.is_object() ? n.userInfo.value(media::kAudioVolumeNotificationParameter, core::Json())
                                   : core::Json();
        if (self && value.is_number()) {
            self->setSystemVolume(static_cast<float>(std::clamp(value.get<double>(), 0.0, 1.0)));
        }
    }));
    uploadObserver_ = MWBabyshowUploadObserver::create();

    MWPushReportManager::reportLaunchedFromRemoteNotification(launchOptions);
    MWAccountStartup::installAtLaunch(observers_); // logout clean-up observers, userLogout
    isFromBackground_ = false;

    if (MWUserDefaults::newVersionWelcomeFlag()) {
        showSplash();
    } else {
        showWelcomeView();
        if (!MWUtilityClass::isExistsAgePlist()) {
            auto w = window();
            auto welcome = w ? w->viewWithTag(kMWNewSplash40ViewTag) : nullptr;
            if (welcome) {
                MWAgeConfirmView::showBelowView(welcome, getUserInfoBirthday());
            } else {
                MWAgeConfirmView::show(getUserInfoBirthday());
            }
        }
    }

    resetGiftEggsCount(); // a new process has shown no splash yet: the counters start again
    lastDisplaySplashDate_ = MWUtilityClass::todayDateString();
    startAppDate_ = core::Clock::current();
    dataStartTime_ = MWUtilityClass::nowTimeDouble();

    ui::Application::shared().beginReceivingRemoteControlEvents();
    keepAction(ActionSlot::matchList, MWGVMatchListAction::initActionWith(0, 100)); // fills the contest cache
    matchListAction()->start();
    MWUserDefaults::setBool(false, "needShowDetail");
    MWMessageCenterManage::initMessageManage()->start();
    MWUserDefaults::GDT_resetFullScreenCloseCount();
    isCategoryGDT_ = true;
    isEducationGDT_ = true;

    callCenter_ = sdk::CallCenter::create();
    callCenter_->setCallEventHandler([](const sdk::CTCall& call) {
        const char* name = nullptr;
        switch (call.callState) {
        case sdk::CallState::Disconnected:
            name = "phone_disconnected";
            break;
        case sdk::CallState::Connected:
            name = "phone_connected";
            break;
        case sdk::CallState::Incoming:
            name = "phone_incoming";
            break;
        case sdk::CallState::Dialing:
            break;
        }
        if (name) {
            core::NotificationCenter::defaultCenter().post(name);
        }
    });
    return true;
}

void MWIPhoneStartEngine::showSplash() {
    note("splash");
    splashShowFinished_ = false;
    auto splash = std::make_shared<MWSplashView>(!isFromBackground_);
    if (auto w = window()) {
        w->addSubview(splash);
        w->bringSubviewToFront(splash);
    }
    splashAddTime_ = startEngineNowSeconds();
    if (!splash->bIsDefaultSplash()) {
        MWRozAdazServantHelper::sendCommReportWithType(1000, splash->splashID());
    }
    if (splash->guoduImageView()) {
        splash->guoduImageView()->setAlpha(1);
    }
    std::weak_ptr<MWIPhoneStartEngine> weak = weak_from_this();
    auto afterCover = [weak] {
        if (auto self = weak.lock()) {
            self->showStatusBar();
            self->startInitDataUnderSplash();
            self->manageSplash();
        }
    };
    if (splash->bIsDefaultSplash()) {
        afterCover();
        return;
    }
    splash->imageView()->setAlpha(1);
    // Animations are kept by their views: their blocks hold views weakly, or a view and its running
    // animation would keep each other alive once the splash is dropped.
    std::weak_ptr<ui::View> cover = splash->guoduImageView();
    ui::View::animate(
        0.5,
        [cover] {
            if (auto view = cover.lock()) {
                view->setAlpha(0);
            }
        },
        [afterCover](bool) { afterCover(); });
}

void MWIPhoneStartEngine::showWelcomeView() {
    note("welcome");
    startInitDataUnderSplash();
    MWUserDefaults::setNewVersionWelcomeFlag(true);
    MWNewSplash40View::show();
}

void MWIPhoneStartEngine::startInitDataUnderSplash() {
    if (initDone_) {
        return; // once per process on either path
    }
    initDone_ = true;
    showStatusBar();
    auto& config = core::Config::shared();
    sdk::WXApi::registerApp(config.string("sdk.wechat.app_id"));
    qqShare_ = sdk::TencentOAuth::create(config.string("sdk.qq.app_id"), weak_from_this());
    const unsigned types = sdk::RemoteNotificationTypeBadge | sdk::RemoteNotificationTypeSound |
                           sdk::RemoteNotificationTypeAlert;
    ui::Application::shared().registerForRemoteNotificationTypes(types);
    sdk::PushService::shared().registerForRemoteNotificationTypes(types);
    initData();
    initUIControllers();
    sendCheckinRequest();
    MWRecordBgMusicManager::shareInstance()->start();
    configurationRequest();
    if (MWUserDefaults::integerForKey("gwretstat") < 1) {
        MWRozAdazServantHelper::sendRegist();
    }
}

void MWIPhoneStartEngine::initData() {
    note("initData");
    const auto now = static_cast<int64_t>(MWUtilityClass::nowTimeDouble());
    for (const char* key : {"LanchTime2", "updateStamp"}) {
        if (MWUserDefaults::valueForKey(key).is_null()) {
            MWUserDefaults::setInteger(now, key);
        }
    }
    if (MWUserDefaults::valueForKey("next_change_res").is_null()) {
        MWUserDefaults::setInteger(0, "next_change_res");
    }
    if (MWUserDefaults::valueForKey("videoEnable").is_null()) {
        MWUserDefaults::setBool(true, "videoEnable");
    }
    auto defaults = core::UserDefaults::standard();
    if (!defaults->has("eyeCareUserSetCount")) {
        (void)defaults->setInteger("eyeCareUserSetCount", -1);
    }
    MWUserDefaults::resetDateOfLastJumpInPlayingController();

    for (const auto& folder :
         {MWUtilityClass::getDaduZudodFolderPath(), MWUtilityClass::getStoryCacheFolderPath()}) {
        if (!core::files::exists(folder)) {
            core::files::createFolders(folder);
        }
        MWUtilityClass::addSkipBackupAttributeToItemAtURL(folder);
    }
    seedPropertyListsAfterFirstScreen();
    createLibraryFolders();
    // The recordings folder exists from here on: recordings left unsaved go, and recordings whose MP3 a
    // stop cut short convert again.
    MWStoryRecorder::sharedInstance()->removeUnsavedRecordings();
    MWStoryRecorder::sharedInstance()->resumeUnfinishedConversions();
    MWUploadManager::setAllUploadToPause();
    MWVersionUpdateManager::handleWhenVersionUpdate();
    MWDownLoadManager::sharedInstance()->breakPointDownLoad();
    MWGetAgesAction::instance()->start();
    checkStoredStoriesFreshness();
}

void MWIPhoneStartEngine::seedPropertyListsAfterFirstScreen() {
    // Each list is written (flushed, renamed, its folder flushed) only when missing, so a later launch
    // writes none. On a first launch they wait for the main loop's next turn, after the first screen:
    // until then every reader takes a missing list for an empty one, and whatever writes a list first keeps
    // its entries. A launch that ends before leaves them to the next launch.
    const uint64_t home = core::AppFolders::generation();
    core::RunLoop::main()->post([home] {
        if (home != core::AppFolders::generation()) {
            return; // another home by now (tests): its own launch seeds it
        }
        const std::pair<const char*, core::Json> files[] = {{"localStoryListNew", core::Json::array()},
                                                            {"hasReadStory", core::Json::array()},
                                                            {"ziruDaziSkinNew", core::Json::array()},
                                                            {"bookFile", core::Json::object()}};
        for (const auto& [name, empty] : files) {
            if (!core::files::exists(MWUtilityClass::fileWithPath(std::string(name) + ".plist"))) {
                MWUtilityClass::writeDataToPlistFile(empty, name);
            }
        }
    });
}

void MWIPhoneStartEngine::registerStores() {
    if (!GWStore::storeForName(kLibraryStoreName)) {
        GWStore::init();
    }
}

void MWIPhoneStartEngine::createLibraryFolders() {
    // Each call makes its folder only when it is missing, so a later launch adds none. They run here on
    // the main thread, in the main context, because the migration and the download engine that follow
    // read the folders at once. Their saves (and the launch's other saves in that context) are written at
    // once, so a killed process keeps them, and flushed to disk together, with the new library file on a
    // first launch, on the main loop's next turn, after the first screen: one flush, not one a folder.
    auto library = GWStore::storeForName(kLibraryStoreName);
    auto context = library ? library->mainManagedObjectContext() : nullptr;
    if (context) {
        context->beginFlushBatch();
        // The batch ends as the posted task goes, whether the loop runs it or drops it (a loop cleared at
        // the end of a run), so the context never stays without flushes.
        struct EndFlushBatch {
            explicit EndFlushBatch(std::shared_ptr<store::Context> c) : context(std::move(c)) {}
            EndFlushBatch(const EndFlushBatch&) = delete;
            EndFlushBatch& operator=(const EndFlushBatch&) = delete;
            std::shared_ptr<store::Context> context;
            ~EndFlushBatch() {
                if (auto flushed = context->endFlushBatch(); !flushed) {
                    LOG_ERROR("startEngine",
                              "the library folders were not flushed: " << flushed.error().describe());
                }
            }
        };
        core::RunLoop::main()->post([end = std::make_shared<EndFlushBatch>(context)] {});
    }
    MWLocalStoryHandler::createDownloadFolder();
    MWLocalStoryHandler::createHistoryFolder();
    MWLocalStoryHandler::createMyLoveFolder();
    MWLocalStoryHandler::createLocalFolder();
    MWLocalStoryHandler::createLocalVideoFolder();
    MWLocalStoryHandler::createVideoHistoryFolder();
}

void MWIPhoneStartEngine::checkStoredStoriesFreshness() {
    if (MWUserDefaults::isDBUpdateToLastest()) {
        return;
    }
    auto ids = MWLocalStoryHandler::needUpdataStorysID_4_3();
    if (ids.empty()) {
        MWUserDefaults::setIsUpdateToLastest(true);
        return;
    }
    note("freshnessCheck");
    // The shared instance sets the mark itself once the stored records were brought up to date; a
    // failed request leaves it unset, so the next launch asks again.
    auto action = MWCompatibilityAction::instance();
    action->setArray(std::move(ids));
    action->start();
    startedFreshnessCheck_ = true;
}

void MWIPhoneStartEngine::initUIControllers() {
    note("initUIControllers");
    auto home = ui::NavigationController::create(std::make_shared<MWHomeController>());
    home->navigationBar()->setTranslucent(true);
    auto category = ui::NavigationController::create(std::make_shared<MWStoryCategoryViewController>());
    auto babyShow = ui::NavigationController::create(std::make_shared<MWBabyShowViewController>());
    auto myPage = ui::NavigationController::create(std::make_shared<MWMyPageViewController>());
    tabBarController_ = std::make_shared<MWTabBarController>();
    tabBarController_->setViewControllers({home, category, babyShow, myPage});
    if (auto w = window()) {
        w->setRootViewController(tabBarController_);
        if (auto splash = w->viewWithTag(kMWSplashViewTag)) {
            w->bringSubviewToFront(splash);
        }
    }
}

void MWIPhoneStartEngine::sendCheckinRequest() {
    note("checkin");
    keepAction(ActionSlot::checkin, std::make_shared<MWCheckinAction>());
    auto action = checkinAction();
    action->start();
}

void MWIPhoneStartEngine::sendStatisticsReport() {
    keepAction(ActionSlot::storyDowned, std::make_shared<MWStoryDownloadedCountAction>());
    auto action = storyDownedAction();
    action->start();
}

void MWIPhoneStartEngine::sendShareCountAction(uint64_t shareId) {
    keepAction(ActionSlot::shareCount, std::make_shared<MWShareCountAction>(shareId));
    auto action = shareCountAction();
    action->start();
}

void MWIPhoneStartEngine::reportStatistics() {
    MWStatisticsHelper::tryToSendAfterLaunching();
}

void MWIPhoneStartEngine::configurationRequest() {
    note("configuration");
    keepAction(ActionSlot::configurationRequest, std::make_shared<MWConfigurationRequestAction>());
    auto action = configurationRequestAction();
    action->start();
}

void MWIPhoneStartEngine::manageSplash() {
    auto splash = splashView();
    double hold = !splash ? 0 : splash->bIsDefaultSplash() ? 1.0 : static_cast<double>(splash->showTime());
    double delay = std::max(0.0, hold - (startEngineNowSeconds() - splashAddTime_));
    std::weak_ptr<MWIPhoneStartEngine> weak = weak_from_this();
    splashTimer_.start(delay, false, [weak] {
        if (auto self = weak.lock()) {
            self->removeSplash();
        }
    });
}

void MWIPhoneStartEngine::removeSplash() {
    auto splash = splashView();
    if (!splash) {
        return;
    }
    note("removeSplash");
    if (!MWUtilityClass::isExistsAgePlist()) {
        MWAgeConfirmView::showBelowView(splash, getUserInfoBirthday());
    }
    std::weak_ptr<MWIPhoneStartEngine> weak = weak_from_this();
    std::weak_ptr<ui::View> weakSplash = splash;
    auto done = [weak, weakSplash](bool) {
        if (auto self = weak.lock()) {
            self->splashFinished(weakSplash.lock());
        }
    };
    if (splash->bIsDefaultSplash()) {
        std::weak_ptr<ui::View> cover = splash->guoduImageView();
        ui::View::animate(
            0.3,
            [cover] {
                if (auto view = cover.lock()) {
                    view->setAlpha(0);
                }
            },
            done);
    } else {
        std::weak_ptr<ui::View> picture = splash->imageView();
        ui::View::animate(
            1.0,
            [picture] {
                if (auto view = picture.lock()) {
                    view->setAlpha(0);
                    view->setTransform(ui::AffineTransform::scale(1.5, 1.5));
                }
            },
            done);
    }
    MWNetworkStatusManager::observerStatusChanged();
}

void MWIPhoneStartEngine::splashFinished(const std::shared_ptr<ui::View>& splash) {
    if (splash) {
        splash->removeFromSuperview();
    }
    splashShowFinished_ = true;
    notificationForceUpdateAlert();
    core::NotificationCenter::defaultCenter().post(kSplashDisplayFinishedNotification);
}

void MWIPhoneStartEngine::displaySplash() {
    note("dailySplash");
    splashShowFinished_ = false;
    auto splash = std::make_shared<MWSplashView>(!isFromBackground_);
    if (auto w = window()) {
        w->addSubview(splash);
        w->bringSubviewToFront(splash);
    }
    const bool builtIn = splash->bIsDefaultSplash();
    const double hold = builtIn ? 1.0 : std::max(0.0, static_cast<double>(splash->showTime()) - 1.0);
    const double fade = builtIn ? 0.3 : 1.0;
    if (!builtIn) {
        MWRozAdazServantHelper::sendCommReportWithType(1000, splash->splashID());
    }
    // The picture shows at once (the picture layer at full alpha), holds, then fades.
    auto picture = splash->imageView();
    picture->setAlpha(1.0);
    std::weak_ptr<MWIPhoneStartEngine> weak = weak_from_this();
    splashTimer_.start(hold, false, [weak, splash, picture, builtIn, fade] {
        std::weak_ptr<ui::View> weakPicture = picture;
        std::weak_ptr<ui::View> weakSplash = splash;
        ui::View::animate(
            fade,
            [weakPicture, builtIn] {
                auto view = weakPicture.lock();
                if (!view) {
                    return;
                }
                view->setAlpha(0);
                if (!builtIn) {
                    view->setTransform(ui::AffineTransform::scale(1.5, 1.5));
                }
            },
            [weak, weakSplash](bool) {
                if (auto self = weak.lock()) {
                    self->splashFinished(weakSplash.lock());
                }
            });
    });
}
