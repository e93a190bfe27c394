// MWIPhoneStartEngine: the life cycle after launch, pushes, URL callbacks, remote control, review prompt,
// forced update and action bookkeeping.
#include <cstdio>

#include "app/community/MWMessageCenterManage.h"
#include "app/companion/MWCompanionLaunch.h"
#include "app/contest/BGVCacheHelper.h"
#include "app/contest/MWMatchRankDataManager.h"
#include "app/foundation/MWDataManager.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/home/MWBannerHelper.h"
#include "app/home/MWHomeBannerData.h"
#include "app/player/MWPlayerHelper.h"
#include "app/settings/MWFeedbackViewController.h"
#include "app/shell/MWCheckinManager.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "app/shell/MWPushReportManager.h"
#include "app/shell/MWSplashManager.h"
#include "app/statistics/MWRozAdazServantHelper.h"
#include "app/statistics/MWStatHelper.h"
#include "app/statistics/MWUMengStatisticsHelper.h"
#include "platform/core/Config.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "platform/media/PictureBuffers.h"
#include "platform/sdk/Analytics.h"
#include "platform/sdk/Feedback.h"
#include "platform/sdk/Push.h"

namespace {
constexpr const char* kLifecycleTag = "lifecycle";
constexpr const char* kTotalTimeEvent = "MWStat_4_3_total_time";

// Settings are saved at the end of a loop turn; leaving the foreground must not wait for one.
void flushSettings() {
    if (auto status = core::UserDefaults::standard()->synchronize(); !status) {
        LOG_WARN(kLifecycleTag, "settings not saved: " << status.error().message);
    }
}
} // namespace

void MWIPhoneStartEngine::didReceiveMemoryWarning() {
    // The download engine's lists are the live state of the downloads, not a cache: the engine reads its
    // store only when it is made, so a list emptied here would lose every queued story until the next
    // launch (no pause, resume or delete, no row on the downloading screen). They are kept.
    // The pages kept for the next video's pictures are given back, and so are the contest cache's records
    // kept for its next writes.
    media::PictureAllocator::releaseKept();
    BGVCacheHelper::releaseKeptObjects();
}

void MWIPhoneStartEngine::applicationWillResignActive() {
    isFromBackground_ = true;
}

void MWIPhoneStartEngine::applicationDidEnterBackground() {
    isAppBackgroundNow_ = true;
    MWMessageCenterManage::initMessageManage()->stop();
    MWRozAdazServantHelper::sendReports();
    MWStatHelper::appUsedEnd();
    if (MWPlayerHelper::isCurrentPlaying()) {
        MWStatHelper::appUsedBegin();
    }
    // The system may end a process in the background without another turn of the loop.
    flushSettings();
}

void MWIPhoneStartEngine::applicationWillEnterForeground() {
    if (forceUpdateAlertView_) {
        cancelForceUpdateAlert();
    }
    // A fresh fetch of the online configuration with its observation, so that a changed message interval,
    // ad switches or rank default apply now rather than at the next launch.
    MWUMengStatisticsHelper::umengSetup();
    resetGiftEggsCount(); // the counters start again on the first return of a day
    if (MWUtilityClass::isNowDateEqualsToDateString(lastDisplaySplashDate_)) {
        notificationForceUpdateAlert();
    } else {
        MWUserDefaults::GDT_resetFullScreenCloseCount();
        displaySplash();
        lastDisplaySplashDate_ = MWUtilityClass::todayDateString();
    }
    const double now = MWUtilityClass::nowTimeDouble();
    const double interval = MWUserDefaults::doubleForKey("next_clear_catch");
    if (now - dataStartTime_ >= interval) {
        note("dropCaches");
        MWDataManager::destroyInstance();
        MWMatchRankDataManager::destroyInstance();
        dataStartTime_ = now;
    }
    ui::Application::shared().setStatusBarHidden(false);
    MWMessageCenterManage::initMessageManage()->start();
}

void MWIPhoneStartEngine::applicationDidBecomeActive() {
    isAppBackgroundNow_ = false;
    MWUtilityClass::showReviewLogic();
    MWStatHelper::reportCountOfLocalStory();
    refreshPhotoWallOnActivation();
    MWStatHelper::appUsedEnd();
    MWStatHelper::appUsedBegin();
    MWStatHelper::beginEvent(kTotalTimeEvent);
    MWStatHelper::reportCounts();
    MWPushReportManager::start();
    MWFeedbackCheck::check();
    ui::Application::shared().setApplicationIconBadgeNumber(0);
    if (isFromBackground_) {
        sendCheckinRequest();
        configurationRequest();
        isFromBackground_ = false;
    }
    sendStatisticsReport();
    MWCompanionLaunch::didBecomeActive();
    // The queued played counts and recommendation records; they stay queued until the servant accepts them.
    MWStatHelper::reportPlayedCount();
    MWStatHelper::reportRecommModel();
}

void MWIPhoneStartEngine::applicationWillTerminate() {
    MWStatHelper::endEvent(kTotalTimeEvent);
    flushSettings();
}

void MWIPhoneStartEngine::applicationdidRegisterForRemoteNotificationsWithDeviceToken(
    const std::vector<uint8_t>& token) {
    auto text = sdk::PushService::describeToken(token);
    std::string cleaned;
    for (char c : text) {
        if (c != '<' && c != '>') {
            cleaned.push_back(c);
        }
    }
    tokenString_ = cleaned;
    MWRozAdazServantHelper::sendReportToken(tokenString_);
}

void MWIPhoneStartEngine::applicationDidReceiveRemoteNotification(const core::Json& payload) {
    if (!isFromBackground_) {
        LOG_INFO(kLifecycleTag, "push while active ignored");
        return;
    }
    if (!payload.is_object()) {
        LOG_WARN(kLifecycleTag, "malformed push payload ignored");
        return;
    }
    if (auto link = MWHomeBannerData::dataWithPushNotificationUserInfo(payload)) {
        MWBannerHelper::onClickPushNotification(link);
        link->deleteSelf();
    } else {
        LOG_INFO(kLifecycleTag, "push without a link");
    }
    auto id = MWPushReportManager::pushIdOf(payload);
    MWRozAdazServantHelper::sendCommReportWithType(1002, id);
    MWStatHelper::reportEvent("MWSubStat_4_6_StartApplicationWithPushID",
                              std::to_string(static_cast<int32_t>(id)));
}

bool MWIPhoneStartEngine::applicationHandleOpenURL(const std::string& url) {
    if (url.empty() || url.find_first_of(" \r\n\t") != std::string::npos ||
        url.find(':') == std::string::npos) {
        LOG_WARN(kLifecycleTag, "malformed URL callback ignored");
        return false;
    }
    if (url.starts_with("tencent")) {
        return sdk::TencentOAuth::HandleOpenURL(url);
    }
    return sdk::WXApi::handleOpenURL(url, weak_from_this());
}

bool MWIPhoneStartEngine::applicationOpenURL(const std::string& url, const std::string& sourceApplication) {
    (void)sourceApplication;
    if (url.empty() || url.find_first_of(" \r\n\t") != std::string::npos ||
        url.find(':') == std::string::npos) {
        LOG_WARN(kLifecycleTag, "malformed URL callback ignored");
        return false;
    }
    const auto shareId = core::Config::shared().string("sdk.qq.share_id");
    if (!shareId.empty() && url.starts_with(shareId)) {
        return true;
    }
    if (!url.starts_with("tencent")) {
        return sdk::WXApi::handleOpenURL(url, weak_from_this());
    }
    if (url.find('?') == std::string::npos) {
        core::NotificationCenter::defaultCenter().post("MWShareQzoneLoginCancel");
    }
    return sdk::TencentOAuth::HandleOpenURL(url);
}

void MWIPhoneStartEngine::onResp(const sdk::BaseResp& resp) {
    if (resp.errCode == 0) {
        core::NotificationCenter::defaultCenter().post("MWShareStroySucceedNotifation");
    }
}

void MWIPhoneStartEngine::remoteControlReceivedWithEvent(const ui::Event& event) {
    core::NotificationCenter::defaultCenter().post(kRemoteControlChangedNotification, {}, nullptr, event);
}

void MWIPhoneStartEngine::remoteControlNotification(const ui::Event& event) {
    if (!isAppBackgroundNow_ || event.type != ui::kEventTypeRemoteControl) {
        return;
    }
    switch (event.subtype) {
    case 100:
    case 104:
    case 105:
        MWStatHelper::appUsedEnd();
        MWStatHelper::appUsedBegin();
        break;
    case 101:
    case 102:
        MWStatHelper::appUsedEnd();
        break;
    case 103: {
        bool playing = MWPlayerHelper::isCurrentPlaying();
        MWStatHelper::appUsedEnd();
        if (!playing) {
            MWStatHelper::appUsedBegin();
        }
        break;
    }
    default:
        break;
    }
}

void MWIPhoneStartEngine::sendAppContent(const sdk::WXMediaMessage& message, bool isMulti) {
    sdk::SendMessageToWXReq request;
    request.bText = false;
    request.message = message;
    request.scene = isMulti ? sdk::WXSceneTimeline : sdk::WXSceneSession;
    sdk::WXApi::sendReq(request);
}

// ---- Review prompt ----

void MWIPhoneStartEngine::showReviewAlert() {
    auto alert = std::make_shared<ui::AlertView>(
        "\u2764求好评\u2764", "喜欢蓝豆豆呀，就来给个好评吧~\n宝宝需要鼓励，蓝豆豆呀也需要~",
        std::weak_ptr<ui::AlertViewDelegate>{}, "",
        std::vector<std::string>{"去鼓励一下", "稍后再说", "不再提示"});
    std::weak_ptr<MWIPhoneStartEngine> weak = weak_from_this();
    alert->setClickHandler([weak](ui::AlertView& a, int index) {
        auto title = a.buttonTitleAtIndex(index);
        if (title == "去鼓励一下") {
            MWStatHelper::reportEvent("MWStat_4_5_GoToAppStoreReviewClicked");
            if (auto self = weak.lock()) {
                self->gotoAppStoreForReview();
            }
            MWUtilityClass::setShowReviewEnable(false);
        } else if (title == "稍后再说") {
            MWUtilityClass::resetReviewInfo();
        } else if (title == "不再提示") {
            MWUtilityClass::setShowReviewEnable(false);
        }
    });
    alert->show();
    auto info = MWUserDefaults::reviewInfo();
    int64_t later =
        info.is_object() && info.contains("reviewLaterCount") && info["reviewLaterCount"].is_number()
            ? info["reviewLaterCount"].get<int64_t>()
            : 0;
    MWStatHelper::reportEvent("MWStat_4_5_AppStoreReviewAlertPopCount",
                              "弹" + std::to_string(later + 1) + "次");
}

void MWIPhoneStartEngine::gotoAppStoreForReview() {
    MWBannerHelper::jumpWithExternalUrl(core::Config::shared().string("url.app_store"));
}

// ---- Forced update ----

void MWIPhoneStartEngine::modifyForceUpdateState(int64_t updateType) {
    const bool forced = updateType == 2;
    if (forced == MWUserDefaults::forceUpdate()) {
        return;
    }
    MWUserDefaults::setForceUpdate(forced);
    auto holder = MWCheckinManager::shareInstance();
    MWUserDefaults::setForceUpdateMessage(holder && holder->updateMsg ? *holder->updateMsg : "");
    notificationForceUpdateAlert();
}

void MWIPhoneStartEngine::notificationForceUpdateAlert() {
    if (MWUserDefaults::forceUpdate() && splashShowFinished_) {
        if (forceUpdateAlertView_ && forceUpdateAlertView_->isVisible()) {
            return;
        }
        forceUpdateAlertView_ = std::make_shared<ui::AlertView>(
            "更新提示", MWUserDefaults::forceUpdateMessage().value_or(""),
            std::static_pointer_cast<ui::AlertViewDelegate>(shared_from_this()), "立即更新");
        forceUpdateAlertView_->setTag(kMWForceUpdateAlertTag);
        forceUpdateAlertView_->show();
    } else if (forceUpdateAlertView_) {
        cancelForceUpdateAlert();
    }
}

void MWIPhoneStartEngine::cancelForceUpdateAlert() {
    auto alert = std::move(forceUpdateAlertView_);
    forceUpdateAlertView_.reset();
    if (alert) {
        alert->dismissWithClickedButtonIndex(0, false);
    }
}

void MWIPhoneStartEngine::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    forceUpdateAlertView_.reset();
    if (alert.tag() == kMWForceUpdateAlertTag && buttonIndex == 0) {
        openUpdateAddress();
    }
}

void MWIPhoneStartEngine::openUpdateAddress() {
    // Only an http(s) address of the check-in is opened (through the router); else the store page.
    MWBannerHelper::jumpWithExternalUrl(MWCheckinManager::updateURL());
}

// ---- Actions ----

void MWIPhoneStartEngine::onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) {
    (void)data;
    if (action && action == checkinAction()) {
        auto holder = MWCheckinManager::shareInstance();
        modifyForceUpdateState(holder ? holder->updateTypeValue : 0);
        MWHomeBannerData::updateBanners(holder ? holder->popularizes : core::Json::array());
        MWSplashManager::sharedInstance()->checkSplashInfos();
    }
    releaseAction(action);
}

void MWIPhoneStartEngine::onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) {
    LOG_INFO(kLifecycleTag, "request failed: " << error.describe());
    releaseAction(action);
}

void MWIPhoneStartEngine::releaseAction(const std::shared_ptr<MWBaseAction>& action) {
    if (!action) {
        return;
    }
    // The slots in their bookkeeping order (the order of ActionSlot).
    for (auto& slot : actionSlots_) {
        if (slot == action) {
            auto held = std::move(slot);
            slot.reset();
            held->setActionDelegate({});
            held->cancel();
            return;
        }
    }
}

void MWIPhoneStartEngine::keepAction(ActionSlot slot, std::shared_ptr<MWBaseAction> action) {
    auto replaced = actionInSlot(slot); // a copy: releasing empties the slot it refers to
    cancelAction(replaced);
    if (action) {
        action->setActionDelegate(weak_from_this());
    }
    actionSlots_[static_cast<size_t>(slot)] = std::move(action);
}

void MWIPhoneStartEngine::cancelAction(const std::shared_ptr<MWBaseAction>& action) {
    if (action) {
        releaseAction(action);
    }
}
