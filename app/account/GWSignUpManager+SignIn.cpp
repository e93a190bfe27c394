// GWSignUpManager: the sign-in flow.
#include <algorithm>
#include <cmath>
#include <iomanip>
#include <map>
#include <optional>
#include <sstream>

#include "app/account/GWLoginAction.h"
#include "app/account/GWLoginGetAction.h"
#include "app/account/GWSignInCallback.h"
#include "app/account/GWSignUpManager.h"
#include "app/account/MWAccountNotifications.h"
#include "app/account/MWAccountProgressOverlay.h"
#include "app/account/photowall/MWPhotoWallActions.h"
#include "app/foundation/GWLoginKeyChainHelper.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/Clock.h"
#include "platform/core/Config.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Numbers.h"
#include "platform/core/Random.h"
#include "platform/core/ThreadChecker.h"
#include "platform/core/Url.h"
#include "platform/ui/Application.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

namespace {

constexpr const char* kSignInTag = "signin";

GWSignUpManager::ProfileFormFactory& profileFormFactory() {
    static auto* factory = new GWSignUpManager::ProfileFormFactory();
    return *factory;
}

std::weak_ptr<ui::ViewController>& signInRoot() {
    static auto* root = new std::weak_ptr<ui::ViewController>();
    return *root;
}

std::weak_ptr<ui::NavigationController>& signInCurrentView() {
    static auto* current = new std::weak_ptr<ui::NavigationController>();
    return *current;
}

std::string freshState() {
    auto bytes = core::secureRandomBytes(16);
    std::ostringstream hex;
    for (uint8_t b : bytes)
        hex << std::hex << std::setw(2) << std::setfill('0') << int(b);
    return hex.str();
}

// The authorisation page carries the state and, on its way back, the code: over HTTPS unless an address is
// configured (the local content server's is, by the program's --server).
std::string authorizeEndpoint() {
    const std::string configured = core::Config::shared().string("url.qq_oauth_authorize");
    if (!configured.empty()) return configured;
    const std::string host = core::Config::shared().string("host.json");
    return "https://" + host + "/oauth2.0/authorize";
}

} // namespace

// ---- GWSignUpHelper -------------------------------------------------------------------------------------

void GWSignUpHelper::setRootViewController(const std::shared_ptr<ui::ViewController>& root) {
    signInRoot() = root;
}

std::shared_ptr<ui::ViewController> GWSignUpHelper::rootViewController() {
    if (auto root = signInRoot().lock()) return root;
    // The app's own window: the key window, unless that is an overlay (an alert's, a sheet's) above the
    // normal level, which has no screen of its own to present over.
    const auto normal = static_cast<double>(ui::WindowLevel::Normal);
    auto window = ui::Application::shared().keyWindow();
    if (!window || window->windowLevel() != normal) {
        window.reset();
        for (const auto& candidate : ui::Application::shared().windows()) {
            if (candidate->windowLevel() == normal) {
                window = candidate;
                break;
            }
        }
    }
    return window ? window->rootViewController() : nullptr;
}

void GWSignUpHelper::showPage(const std::shared_ptr<ui::ViewController>& page) {
    auto root = rootViewController();
    if (!root) {
        LOG_WARN(kSignInTag, "no view controller to show the sign-in page over");
        return;
    }
    auto presenter = root;
    while (auto next = presenter->presentedViewController())
        presenter = next;
    auto navigation = ui::NavigationController::create(page);
    signInCurrentView() = navigation;
    presenter->presentViewController(navigation, true);
}

std::shared_ptr<ui::NavigationController> GWSignUpHelper::currentView() {
    return signInCurrentView().lock();
}

// ---- GWSignUpManager ------------------------------------------------------------------------------------

void GWSignUpManager::setProfileFormFactory(ProfileFormFactory factory) {
    profileFormFactory() = std::move(factory);
}

void GWSignUpManager::signInWithQQ(const std::shared_ptr<ui::ViewController>& over) {
    GWSignUpHelper::setRootViewController(over);
    GWSIgnUpItem item;
    item.setPlatform(1);
    signWithItem(item);
}

void GWSignUpManager::signWithItem(const GWSIgnUpItem& item) {
    auto self = sharedInstance();
    self->item_ = item;
    self->showSignUp();
}

std::string GWSignUpManager::authorizeURL() {
    state_ = freshState();
    const std::string escape = "!*'();:@&=+$,/?%#[]";
    return authorizeEndpoint() + "?client_id=" + core::url::percentEscape(item_.appID, escape) +
           "&redirect_uri=" + core::url::percentEscape(item_.callBackURL, escape) +
           "&response_type=code&scope=" +
           core::url::percentEscape("get_user_info,upload_photo,add_share,upload_pic,add_pic_t,add_idol",
                                    escape) +
           "&state=" + state_;
}

void GWSignUpManager::showSignUp() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (item_.platform != 1) return;
    const std::string url = authorizeURL();
    photosActionHasFinished_ = false;
    returnUserInfo_.reset();
    closePage();
    page_ = std::make_shared<WebViewController>(url, weak_from_this());
    page_->setShowsLoadingIndicator(true);
    GWSignUpHelper::showPage(page_);
}

void GWSignUpManager::closePage() {
    if (auto page = std::move(page_)) {
        page_.reset();
        page->stopLoading();
        if (page->presentingViewController() || page->navigationController())
            page->dismissViewController(true);
    }
}

bool GWSignUpManager::isCallbackURL(const std::string& url) {
    return GWSignInCallback::isCallbackURL(url, item_.callBackURL);
}

void GWSignUpManager::getCallbackURL(const std::string& url, const std::optional<std::string>& uin) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!isCallbackURL(url)) return;
    closePage();
    const auto callback = GWSignInCallback::judge(url, item_.callBackURL, state_);
    state_.clear(); // each state is good for one return
    if (callback.verdict != GWSignInCallback::Verdict::Accepted) {
        // A forged or stale redirect, or the provider gave no code: nothing goes to the server, and the
        // retry asks for a new authorisation.
        const char* problem = callback.verdict == GWSignInCallback::Verdict::NoCode
                                  ? "the callback carries no code"
                                  : "the callback's state does not match";
        LOG_WARN(kSignInTag, problem);
        showAlert(kAlertRejectedTag);
        return;
    }
    requestInGWServer(callback.code, uin);
}

void GWSignUpManager::requestInGWServer(const std::optional<std::string>& code,
                                        const std::optional<std::string>& uin) {
    STORYAPP_DCHECK_MAIN_THREAD();
    MWAccountProgressOverlay::show("登录中", kWaitingTag);
    code_ = code;
    mode_ = item_.platform == 1 ? 1 : 0;
    uin_ = uin;
    if (action_) return; // the stored code serves a later retry
    action_ = std::make_shared<GWLoginAction>(mode_, code_, uin_);
    action_->setActionDelegate(weak_from_this());
    action_->start();
}

void GWSignUpManager::startProfileRequests() {
    if (!getInfoAction_) {
        getInfoAction_ = std::make_shared<GWLoginGetAction>();
        getInfoAction_->setActionDelegate(weak_from_this());
        getInfoAction_->start();
    }
    if (!getPhotosAction_) {
        getPhotosAction_ = std::make_shared<MWPhotoWallGetListAction>();
        getPhotosAction_->setActionDelegate(weak_from_this());
        getPhotosAction_->start();
    }
}

void GWSignUpManager::onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    if (action_ && action == action_) {
        if (mode_ == 1) {
            const auto info = data.as<GWLoginInfo>();
            const GWLoginInfo login = info ? *info : GWLoginInfo{};
            const char* sharer = GWLoginKeyChainHelper::kSharerTencent;
            GWLoginKeyChainHelper::setAuthValue(login.ticket, "accessToken", sharer);
            GWLoginKeyChainHelper::setAuthValue(login.user, "garrowUser", sharer);
            GWLoginKeyChainHelper::setAuthValue(login.openID, "openID", sharer);
            GWLoginKeyChainHelper::setAuthValue(uin_, "QQnum", sharer);
            // The text's leading number; one that is no finite number (absent, "nan", "inf", past the
            // double range) reads as 0, so the record never holds a time that is not one.
            double expiry = login.expiry ? core::Numbers::doubleValue(core::Json(*login.expiry)) : 0;
            if (!std::isfinite(expiry)) expiry = 0;
            char text[64];
            std::snprintf(text, sizeof text, "%f", core::Clock::current() + expiry);
            GWLoginKeyChainHelper::setAuthValue(std::string(text), "expiryTime", sharer);
        }
        action_.reset();
        startProfileRequests();
        return;
    }
    if (getInfoAction_ && action == getInfoAction_) {
        returnUserInfo_ = data.as<MWGetActionUserInfo>();
        if (!returnUserInfo_) returnUserInfo_ = std::make_shared<MWGetActionUserInfo>();
        getInfoAction_->cancel();
        getInfoAction_.reset();
    } else if (getPhotosAction_ && action == getPhotosAction_) {
        photosActionHasFinished_ = true;
        getPhotosAction_->cancel();
        getPhotosAction_.reset();
    } else {
        return;
    }
    finishIfComplete();
}

void GWSignUpManager::finishIfComplete() {
    if (!photosActionHasFinished_ || !returnUserInfo_) return;
    auto profile = std::move(returnUserInfo_);
    returnUserInfo_.reset();
    if (profile->userName && !profile->userName->empty()) {
        // The child's birthday the parent set on this device is kept: the account's replaces it only
        // where none was set.
        if (auto stored = MWGetActionUserInfo::storedBirthday()) profile->birthday = *stored;
        profile->saveToLocal();
        core::NotificationCenter::defaultCenter().post(kMWAccountLoginNotification);
        MWAccountProgressOverlay::remove(kWaitingTag);
        MWStatHelper::reportEvent("MWStat_4_3_MyLoginSuccessClicked");
        return;
    }
    MWAccountProgressOverlay::remove(kWaitingTag);
    auto root = GWSignUpHelper::rootViewController();
    auto navigation = root ? root->navigationController() : nullptr;
    if (!navigation) navigation = std::dynamic_pointer_cast<ui::NavigationController>(root);
    if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(root); !navigation && tabs) {
        navigation = std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController());
    }
    auto& factory = profileFormFactory();
    if (!factory || !navigation) {
        LOG_WARN(kSignInTag, "no profile form to complete the sign-in");
        return;
    }
    auto form = factory(item_.isAnimation);
    form->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(form, true);
}

void GWSignUpManager::onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    if (action_ && action == action_) {
        action_.reset();
        MWAccountProgressOverlay::remove(kWaitingTag);
        showAlert(error.code == 12 ? kAlertRejectedTag : kAlertLoginTag);
        return;
    }
    if (getInfoAction_ && action == getInfoAction_) {
        getInfoAction_->cancel();
        getInfoAction_.reset();
    } else if (getPhotosAction_ && action == getPhotosAction_) {
        getPhotosAction_->cancel();
        getPhotosAction_.reset();
    } else {
        return;
    }
    MWAccountProgressOverlay::remove(kWaitingTag);
    showAlert(kAlertProfileTag);
}

void GWSignUpManager::showAlert(int tag) {
    auto alert = std::make_shared<ui::AlertView>("服务器连接异常", "登录失败，请重试。", weak_from_this(),
                                                 "取消", std::vector<std::string>{"重试"});
    alert->setTag(tag);
    alert->show();
}

void GWSignUpManager::alertViewDidDismiss(ui::AlertView& alert, int buttonIndex) {
    if (buttonIndex != 1) return;
    switch (alert.tag()) {
    case kAlertProfileTag:
        MWAccountProgressOverlay::show("登录中", kWaitingTag);
        startProfileRequests();
        break;
    case kAlertLoginTag:
        if (code_ && !action_) {
            MWAccountProgressOverlay::show("登录中", kWaitingTag);
            action_ = std::make_shared<GWLoginAction>(mode_, code_, uin_);
            action_->setActionDelegate(weak_from_this());
            action_->start();
        }
        break;
    case kAlertRejectedTag:
        showSignUp();
        break;
    default:
        break;
    }
}
