#pragma once
// MWIPhoneStartEngine: the application-wide object that the application delegate forwards every
// application event to. It launches the app (data initialisation, stores, SDK and push registration, the
// root tab bar with its four tabs, check-in and configuration requests), shows the launch splash or the
// welcome pages and the daily splash, and follows the life cycle: background, foreground, activation,
// termination, push token and payloads, URL callbacks, remote-control events, the review prompt and the
// forced-update alert.
//
// Links from outside (push "cmd", the check-in's update address) go through the deep-link router and open
// only http and https addresses. A push payload or URL callback that is not of the expected form is
// ignored with a log line.
//
// Ownership: a lazy singleton (a core::SharedSlot; every caller is on the main thread); releaseInstance()
// drops it. It keeps each action it starts in a slot and is that action's delegate; a new request of a
// kind cancels the one in its slot, an answer or error empties the slot.
//
// Thread contract: main thread. The telephony handler posts "phone_disconnected", "phone_connected" and
// "phone_incoming" from the telephony thread.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/foundation/MWRemoteControlNotifications.h"
#include "app/protocol/transport/MWBaseAction.h"
#include "app/shell/MWSplashAction.h"
#include "platform/core/Clock.h"
#include "platform/core/Json.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Timer.h"
#include "platform/sdk/QQ.h"
#include "platform/sdk/Telephony.h"
#include "platform/sdk/WeChat.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"

class MWTabBarController;
class MWCustomTabBarController;
class MWBabyshowUploadObserver;
class MWSplashView;
namespace ui {
class Button;
class Window;
} // namespace ui

inline constexpr int kMWForceUpdateAlertTag = 478;
inline constexpr const char* kSplashDisplayFinishedNotification = "splash_display_finished_notification";

class MWIPhoneStartEngine : public MWBaseActionDelegate,
                            public sdk::WXApiDelegate,
                            public sdk::TencentSessionDelegate,
                            public ui::AlertViewDelegate,
                            public MWSplashActionnDelegate,
                            public std::enable_shared_from_this<MWIPhoneStartEngine> {
public:
    static std::shared_ptr<MWIPhoneStartEngine> sharedInstance();
    static void releaseInstance();
    MWIPhoneStartEngine();
    ~MWIPhoneStartEngine() override;

    // ---- Life cycle (called by the application delegate) ----
    void didReceiveMemoryWarning();
    bool applicationDidFinishLaunchingWithOptions(const core::Json& launchOptions);
    void applicationdidRegisterForRemoteNotificationsWithDeviceToken(const std::vector<uint8_t>& token);
    void applicationDidReceiveRemoteNotification(const core::Json& payload);
    void applicationWillResignActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationDidBecomeActive();
    // Signed in and no refresh running: starts the photo-wall list refresh (getPhotoListAction).
    void refreshPhotoWallOnActivation();
    // Stops observing the list notification and releases the refresh.
    void clearGetPhotoListAction();
    void applicationWillTerminate();
    bool applicationHandleOpenURL(const std::string& url);
    bool applicationOpenURL(const std::string& url, const std::string& sourceApplication);
    void remoteControlReceivedWithEvent(const ui::Event& event);

    // ---- Launch steps ----
    void showSplash();
    void showWelcomeView();
    void startInitDataUnderSplash();
    void initData();
    // The empty property lists of the story folder ("localStoryListNew", "hasReadStory",
    // "ziruDaziSkinNew", "bookFile"), each written when missing on the main loop's next turn.
    static void seedPropertyListsAfterFirstScreen();
    // Registers the entity classes with their stores unless that was done already.
    static void registerStores();
    // The six built-in library folders (each made only when missing).
    static void createLibraryFolders();
    // While the story database is not marked up to date: asks the server for fresh records of the stored
    // stories whose age plan is unknown (the shared MWCompatibilityAction marks it after the update), or
    // marks it at once when there are none.
    void checkStoredStoriesFreshness();
    void initUIControllers();
    void sendCheckinRequest();
    void configurationRequest();
    // The daily downloaded-story report: replaces a running one (slot storyDowned) and starts it.
    void sendStatisticsReport();
    // Tells the server an item was shared: replaces a running share count (slot shareCount) and starts it.
    void sendShareCountAction(uint64_t shareId);
    // Starts an upload of the behaviour records when they may go (nothing in the app calls it).
    void reportStatistics();
    void manageSplash();
    void removeSplash();
    void displaySplash();

    // ---- Forced update and review ----
    void modifyForceUpdateState(int64_t updateType);
    void notificationForceUpdateAlert();
    void cancelForceUpdateAlert();
    void showReviewAlert();
    void gotoAppStoreForReview();

    // ---- Services for other subsystems ----
    std::shared_ptr<ui::Window> window() const;
    const std::shared_ptr<MWTabBarController>& tabBarController() const { return tabBarController_; }
    const std::string& tokenString() const { return tokenString_; }
    bool isFromBackground() const { return isFromBackground_; }
    bool isAppBackgroundNow() const { return isAppBackgroundNow_; }
    bool splashShowFinished() const { return splashShowFinished_; }
    float systemVolume() const { return systemVolume_; }
    void setSystemVolume(float v) { systemVolume_ = v; }
    bool volumeHasChange() const { return volumeHasChange_; }
    void setVolumeHasChange(bool v) { volumeHasChange_ = v; }
    bool isCategoryGDT() const { return isCategoryGDT_; }
    bool isEducationGDT() const { return isEducationGDT_; }
    const std::string& lastDisplaySplashDate() const { return lastDisplaySplashDate_; }
    void setLastDisplaySplashDate(const std::string& day) { lastDisplaySplashDate_ = day; }
    double dataStartTime() const { return dataStartTime_; }
    double splashAddTime() const { return splashAddTime_; }
    const std::shared_ptr<ui::AlertView>& forceUpdateAlertView() const { return forceUpdateAlertView_; }
    // ---- Action slots ----
    // The engine keeps every action whose delegate it is in a slot of its own. An answer or an error of
    // a slot's action empties that slot (releaseAction: delegate cleared, action cancelled and
    // released); keepAction() puts a new action in its slot, first releasing the one it replaces.
    // releaseAction() compares an action with the slots in the order of this list.
    enum class ActionSlot {
        checkin,
        localCount,
        storyDowned,
        configurationRequest,
        bannerReport,
        matchList,
        getPhotoList,
        shareCount,
    };
    static constexpr size_t kActionSlotCount = 8;
    const std::shared_ptr<MWBaseAction>& actionInSlot(ActionSlot slot) const {
        return actionSlots_[static_cast<size_t>(slot)];
    }
    // Releases what `slot` holds, then holds `action` there with the engine as its delegate (not started).
    void keepAction(ActionSlot slot, std::shared_ptr<MWBaseAction> action);
    const std::shared_ptr<MWBaseAction>& checkinAction() const { return actionInSlot(ActionSlot::checkin); }
    const std::shared_ptr<MWBaseAction>& localCountAction() const {
        return actionInSlot(ActionSlot::localCount);
    }
    const std::shared_ptr<MWBaseAction>& storyDownedAction() const {
        return actionInSlot(ActionSlot::storyDowned);
    }
    const std::shared_ptr<MWBaseAction>& configurationRequestAction() const {
        return actionInSlot(ActionSlot::configurationRequest);
    }
    const std::shared_ptr<MWBaseAction>& bannerReportAction() const {
        return actionInSlot(ActionSlot::bannerReport);
    }
    const std::shared_ptr<MWBaseAction>& matchListAction() const {
        return actionInSlot(ActionSlot::matchList);
    }
    void setMatchListAction(std::shared_ptr<MWBaseAction> action) {
        actionSlots_[static_cast<size_t>(ActionSlot::matchList)] = std::move(action);
    }
    const std::shared_ptr<MWBaseAction>& getPhotoListAction() const {
        return actionInSlot(ActionSlot::getPhotoList);
    }
    const std::shared_ptr<MWBaseAction>& shareCountAction() const {
        return actionInSlot(ActionSlot::shareCount);
    }
    void sendAppContent(const sdk::WXMediaMessage& message, bool isMulti);

    // The older custom tab bar controller; the launch leaves the slot empty, so the two operations on it
    // change nothing on screen unless someone fills it.
    const std::shared_ptr<MWCustomTabBarController>& tabCtr() const { return tabCtr_; }
    void setTabCtr(std::shared_ptr<MWCustomTabBarController> c) { tabCtr_ = std::move(c); }
    // Refits every subview of tabCtr's view at once: its tab bar keeps x, width and height and goes to the
    // screen's bottom edge (hide) or 49 points above it (show); any other subview keeps its origin and
    // width and gets the screen's height (hide) or the screen's height less 49 (show).
    void hideTabBar(bool hide);
    // Clears the gift-eggs retry-cancel flag; when no splash was shown today yet (lastDisplaySplashDate is
    // not today) and "giftEggs.plist" exists, also sets its "played_count" and "done_times" to 0. Never
    // creates the file.
    void resetGiftEggsCount();
    // The local-notification test, a button's action (target the engine, the button as sender): gives the
    // button's normal title a random colour (MWViewCategories::randomColor, core::Random::shared()).
    void testLocalPushNotification(ui::Button& button);
    // Would put the local-notification test's button on screen; the shipped app shows none, so it does
    // nothing.
    void testPushButton();

    // The older splash download action's slot (the launch never fills it). Filling it makes the engine the
    // action's splash delegate; an answer or an error empties it (cleanSplashAction).
    const std::shared_ptr<MWSplashAction>& splashAction() const { return splashAction_; }
    void setSplashAction(std::shared_ptr<MWSplashAction> action);
    // Clears the action's delegates, cancels and releases it, empties the slot.
    void cleanSplashAction();
    void didFinishGetSplashAction(const std::shared_ptr<MWSplashAction>& action) override;
    void didGetSplashError(const core::Error& error) override;

    // ---- Delegates ----
    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;
    void onResp(const sdk::BaseResp& resp) override;
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

    // Event counters of the launch, in order (for the program's log and tests): "initData",
    // "initUIControllers", "checkin", "configuration", "splash", "welcome", "removeSplash",
    // "freshnessCheck" (a request for stored stories was sent), ...
    const std::vector<std::string>& launchLog() const { return launchLog_; }

private:
    void note(const std::string& step) { launchLog_.push_back(step); }
    void releaseAction(const std::shared_ptr<MWBaseAction>& action);
    void cancelAction(const std::shared_ptr<MWBaseAction>& action);
    void remoteControlNotification(const ui::Event& event);
    void splashFinished(const std::shared_ptr<ui::View>& splash);
    void showStatusBar();
    double getUserInfoBirthday() const;
    void openUpdateAddress();
    std::shared_ptr<MWSplashView> splashView() const;

    bool isAppBackgroundNow_ = false;
    bool isFromBackground_ = false;
    bool splashShowFinished_ = false;
    bool volumeHasChange_ = false;
    bool isCategoryGDT_ = false;
    bool isEducationGDT_ = false;
    bool initDone_ = false;
    bool startedFreshnessCheck_ = false;
    float systemVolume_ = 1.0f;
    double dataStartTime_ = 0;
    double splashAddTime_ = 0;
    core::TimePoint startAppDate_ = 0;
    std::string lastDisplaySplashDate_;
    std::string tokenString_;
    std::shared_ptr<MWTabBarController> tabBarController_;
    std::shared_ptr<MWCustomTabBarController> tabCtr_;
    std::shared_ptr<MWSplashAction> splashAction_;
    std::shared_ptr<ui::AlertView> forceUpdateAlertView_;
    std::array<std::shared_ptr<MWBaseAction>, kActionSlotCount> actionSlots_;
    std::shared_ptr<sdk::TencentOAuth> qqShare_;
    std::shared_ptr<sdk::CallCenter> callCenter_;
    core::Timer splashTimer_;
    std::vector<core::ObserverToken> observers_;
    core::ObserverToken photoListObserver_; // while a photo-wall refresh runs
    // Reports recording uploads for the life of the process (made at launch).
    std::shared_ptr<MWBabyshowUploadObserver> uploadObserver_;
    std::vector<std::string> launchLog_;
};
