#pragma once
// GWSignUpManager: the sign-in object (one shared instance, made on first use, never destroyed) and the
// logout.
//
// Sign-in (signWithItem): an authorisation page (WebViewController) is presented over the root set with
// GWSignUpHelper::setRootViewController; its redirect to the registered callback carries a code and the
// state. The state is a fresh random text per page and must come back unchanged; the callback must match
// the registered address exactly (scheme, host and path); the query's values are percent-decoded. A
// redirect without a code or with another state ends the page with the sign-in alert and sends nothing.
// The code goes to the server login (command 423); its ticket, user id and open id are written into the
// login record; then the profile (702) and the photo list (524) are asked for side by side. With both
// answers in: a profile with a nickname is saved locally and "MWAccountLoginNotification" is posted; a
// profile without one opens the profile form (through the installed factory), whose save completes the
// sign-in. Every failure ends in the alert "服务器连接异常" whose retry re-enters the step that failed.
//
// logOutTencent() ends the login: it posts "MWAccountWillLogoutNotification", removes the login record
// (every item but "QQnum"), the cached avatar picture, the profile folder and the photo-wall files, then
// posts "MWAccountLogoutNotification" and "MWHideBadgeIconNotification". The guest birthday file and the
// device id stay.
//
// Thread contract: main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/account/GWSIgnUpItem.h"
#include "app/account/MWGetActionUserInfo.h"
#include "app/account/WebViewController.h"
#include "app/protocol/transport/MWBaseAction.h"
#include "platform/ui/Alert.h"
#include "platform/ui/NavigationController.h"

class GWLoginAction;
class GWLoginGetAction;
class MWPhotoWallGetListAction;

class GWSignUpManager : public std::enable_shared_from_this<GWSignUpManager>,
                        public signupCodeDelegate,
                        public MWBaseActionDelegate,
                        public ui::AlertViewDelegate {
public:
    static constexpr int kWaitingTag = 8990306;
    static constexpr int kAlertProfileTag = 900306;
    static constexpr int kAlertLoginTag = 900307;
    static constexpr int kAlertRejectedTag = 900308;

    static std::shared_ptr<GWSignUpManager> sharedInstance();

    static void signWithItem(const GWSIgnUpItem& item);
    // The app's one sign-in: the QQ page shown over `over` (GWSignUpHelper's root; null: the key window's).
    static void signInWithQQ(const std::shared_ptr<ui::ViewController>& over);
    static void logOutTencent();

    // Makes the profile form that a sign-in without a nickname pushes (the form owns its own save).
    using ProfileFormFactory = std::function<std::shared_ptr<ui::ViewController>(bool isAnimation)>;
    static void setProfileFormFactory(ProfileFormFactory factory);

    GWSignUpManager() = default;
    GWSignUpManager(const GWSignUpManager&) = delete;
    GWSignUpManager& operator=(const GWSignUpManager&) = delete;

    // The authorisation address of the current item with a new state.
    std::string authorizeURL();
    void showSignUp();
    // Dismisses and releases the page, if one is shown.
    void closePage();
    void requestInGWServer(const std::optional<std::string>& code, const std::optional<std::string>& uin);

    // signupCodeDelegate
    bool isCallbackURL(const std::string& url) override;
    void getCallbackURL(const std::string& url, const std::optional<std::string>& uin) override;
    // MWBaseActionDelegate
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    // ui::AlertViewDelegate
    void alertViewDidDismiss(ui::AlertView& alert, int buttonIndex) override;

    const GWSIgnUpItem& item() const { return item_; }
    const std::shared_ptr<WebViewController>& page() const { return page_; }
    bool isLoginInFlight() const { return action_ != nullptr; }
    // The answers collected after the server login, until both are in: the profile, the photo list.
    bool hasProfileAnswer() const { return returnUserInfo_ != nullptr; }
    bool photosActionHasFinished() const { return photosActionHasFinished_; }

private:
    void startProfileRequests();
    void finishIfComplete();
    void showAlert(int tag);

    GWSIgnUpItem item_;
    std::optional<std::string> code_;
    int64_t mode_ = 0;
    std::optional<std::string> uin_;
    std::string state_;
    std::shared_ptr<GWLoginAction> action_;
    std::shared_ptr<GWLoginGetAction> getInfoAction_;
    std::shared_ptr<MWPhotoWallGetListAction> getPhotosAction_;
    std::shared_ptr<MWGetActionUserInfo> returnUserInfo_;
    bool photosActionHasFinished_ = false;
    std::shared_ptr<WebViewController> page_;
};

// GWSignUpHelper: where the sign-in page is shown. The root is the caller's view controller (not retained);
// without one, the key window's root serves, or, when the key window is an overlay above the normal level
// (or there is none), the root of the first window at the normal level.
class GWSignUpHelper {
public:
    static void setRootViewController(const std::shared_ptr<ui::ViewController>& root);
    static std::shared_ptr<ui::ViewController> rootViewController();
    // Wraps the page in a navigation controller (held as the current view) and presents it, animated,
    // over the top-most presented controller reached from the root.
    static void showPage(const std::shared_ptr<ui::ViewController>& page);
    static std::shared_ptr<ui::NavigationController> currentView();
};
