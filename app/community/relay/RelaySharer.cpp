#include "app/community/relay/RelaySharer.h"

#include <algorithm>
#include <vector>

#include "app/kit/common/MWLocalizedString.h"
#include "platform/core/Keychain.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/ThreadChecker.h"
#include "platform/core/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Alert.h"

namespace {

constexpr const char* kCredentialService = "RelayCredentials";
constexpr const char* kFavoritesKeyPrefix = "RelayFavorites_";
constexpr size_t kFavoritesKept = 10;

// Moves the sharer id to the front of the type's favourites (kept short, no repeats).
void relayRememberFavorite(int type, const std::string& sharerId) {
    if (sharerId.empty()) return;
    auto ids = RelaySharer::favoriteSharersForType(type);
    ids.erase(std::remove(ids.begin(), ids.end(), sharerId), ids.end());
    ids.insert(ids.begin(), sharerId);
    if (ids.size() > kFavoritesKept) ids.resize(kFavoritesKept);
    core::Json list = core::Json::array();
    for (const auto& id : ids)
        list.push_back(id);
    if (auto status = core::UserDefaults::standard()->set(kFavoritesKeyPrefix + std::to_string(type), list);
        !status)
        LOG_WARN("relay", "cannot keep the favourite sharers");
}

struct IndicatorState {
    RelayActivityIndicator::State state = RelayActivityIndicator::State::Hidden;
    std::string text;
    std::vector<std::string> history;
    std::shared_ptr<ui::Toast> toast;
};

IndicatorState& indicator() {
    static auto* state = new IndicatorState();
    return *state;
}

std::vector<std::shared_ptr<RelaySharer>>& heldSharers() {
    static auto* held = new std::vector<std::shared_ptr<RelaySharer>>();
    return *held;
}

void relayAlert(const std::string& title, const std::string& message, const std::string& button) {
    auto alert =
        std::make_shared<ui::AlertView>(title, message, std::weak_ptr<ui::AlertViewDelegate>(), button);
    alert->show();
}

} // namespace

std::string RelayLocalized(const std::string& english, const std::string& argument) {
    std::string text = MWLocalizedString(english);
    if (auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, argument);
    return text;
}

// ---- RelayActivityIndicator -----------------------------------------------------------------------------

void RelayActivityIndicator::displayActivity(const std::string& text) {
    auto& s = indicator();
    s.state = State::Activity;
    s.text = text;
    s.history.push_back(text);
    if (s.toast) s.toast->dismiss();
    s.toast = ui::Toast::show(text, 30.0);
}

void RelayActivityIndicator::displayCompleted(const std::string& text) {
    auto& s = indicator();
    s.state = State::Completed;
    s.text = text;
    s.history.push_back(text);
    if (s.toast) s.toast->dismiss();
    s.toast = ui::Toast::show(text, 1.5);
}

void RelayActivityIndicator::hide() {
    auto& s = indicator();
    s.state = State::Hidden;
    s.text.clear();
    if (s.toast) s.toast->dismiss();
    s.toast.reset();
}

RelayActivityIndicator::State RelayActivityIndicator::state() {
    return indicator().state;
}

std::string RelayActivityIndicator::text() {
    return indicator().text;
}

const std::vector<std::string>& RelayActivityIndicator::history() {
    return indicator().history;
}

void RelayActivityIndicator::resetHistory() {
    indicator().history.clear();
    hide();
}

// ---- RelayCredentials -----------------------------------------------------------------------------------

std::optional<std::string> RelayCredentials::get(const std::string& sharerId, const std::string& key) {
    auto found = core::Keychain::shared()->find(core::KeychainQuery{kCredentialService, sharerId, key});
    if (!found) return std::nullopt;
    return found->data;
}

bool RelayCredentials::set(const std::string& sharerId, const std::string& key, const std::string& value) {
    core::KeychainItem item{kCredentialService, sharerId, key, value};
    auto status = core::Keychain::shared()->set(core::KeychainQuery{kCredentialService, sharerId, key}, item);
    if (!status) LOG_WARN("relay", "cannot keep a credential of " << sharerId << " in the keychain");
    return status.ok();
}

void RelayCredentials::remove(const std::string& sharerId, const std::string& key) {
    (void)core::Keychain::shared()->remove(core::KeychainQuery{kCredentialService, sharerId, key});
}

// ---- RelaySharer ----------------------------------------------------------------------------------------

RelaySharer::RelaySharer() = default;
RelaySharer::~RelaySharer() = default;

std::shared_ptr<RelaySharer> RelaySharer::shareItem(const std::shared_ptr<RelaySharer>& sharer,
                                                    const RelayItem& item) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!sharer) return nullptr;
    relayRememberFavorite(item.shareType, sharer->sharerId());
    startSharing(sharer, item);
    return sharer;
}

void RelaySharer::startSharing(const std::shared_ptr<RelaySharer>& sharer, RelayItem item) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!sharer) return;
    heldSharers().push_back(sharer);
    sharer->setItem(std::move(item));
    sharer->share();
    sharer->releaseIfIdle();
}

std::vector<std::string> RelaySharer::favoriteSharersForType(int type) {
    std::vector<std::string> ids;
    const core::Json list =
        core::UserDefaults::standard()->object(kFavoritesKeyPrefix + std::to_string(type));
    if (!list.is_array()) return ids;
    for (const auto& id : list)
        if (id.is_string()) ids.push_back(id.get<std::string>());
    return ids;
}

void RelaySharer::logout(const std::string& sharerId) {
    STORYAPP_DCHECK_MAIN_THREAD();
    for (const char* key : {"username", "password"})
        RelayCredentials::remove(sharerId, key);
}

std::vector<std::shared_ptr<RelaySharer>> RelaySharer::liveSharers() {
    return heldSharers();
}

void RelaySharer::resetLiveSharers() {
    auto held = std::move(heldSharers());
    heldSharers().clear();
    held.clear();
}

bool RelaySharer::canShareType(int type) const {
    switch (type) {
    case RelayItem::kLink:
        return canShareURL();
    case RelayItem::kText:
        return canShareText();
    case RelayItem::kImage:
        return canShareImage();
    case RelayItem::kFile:
        return canShareFile();
    default:
        return false;
    }
}

bool RelaySharer::shouldAutoShare() const {
    return core::UserDefaults::standard()->boolean(sharerId() + "_shouldAutoShare");
}

void RelaySharer::setShouldAutoShare(bool on) {
    if (auto status = core::UserDefaults::standard()->setBoolean(sharerId() + "_shouldAutoShare", on);
        !status)
        LOG_WARN("relay", "cannot keep the auto-share choice of " << sharerId());
}

bool RelaySharer::isAuthorized() {
    if (!requiresAuthentication()) return true;
    for (const auto& field : authorizationFormFields())
        if (getAuthValueForKey(field.key)) return true;
    return false;
}

std::optional<std::string> RelaySharer::getAuthValueForKey(const std::string& key) const {
    return RelayCredentials::get(sharerId(), key);
}

std::vector<RelayFormField> RelaySharer::authorizationFormFields() const {
    return {{"username", "Username", false, {}}, {"password", "Password", true, {}}};
}

std::string RelaySharer::authorizationFormCaption() const {
    return RelayLocalized("Login to %@", sharerTitle());
}

void RelaySharer::authorizationFormShow() {
    STORYAPP_DCHECK_MAIN_THREAD();
    std::weak_ptr<RelaySharer> weak = std::static_pointer_cast<RelaySharer>(shared_from_this());
    pendingForm_ =
        std::make_shared<RelayFieldsForm>(authorizationFormFields(), authorizationFormCaption(), "Login");
    pendingForm_->setSubmitHandler([weak](RelayFieldsForm& form) {
        if (auto self = weak.lock(); self && self->authorizationFormValidate(form))
            self->authorizationFormSave(form);
    });
    pendingForm_->setCancelHandler([weak](RelayFieldsForm&) {
        if (auto self = weak.lock()) self->authorizationFormCancelled();
    });
    setViewControllers({pendingForm_}, false);
    presentSharer();
}

bool RelaySharer::authorizationFormValidate(RelayFieldsForm& form) {
    for (const auto& [key, value] : form.formValues()) {
        if (value.empty()) {
            relayAlert(RelayLocalized("Login Error"), RelayLocalized("Please fill in all of the fields"),
                       RelayLocalized("Close"));
            return false;
        }
    }
    return true;
}

void RelaySharer::authorizationFormSave(RelayFieldsForm& form) {
    STORYAPP_DCHECK_MAIN_THREAD();
    bool kept = true;
    const auto values = form.formValues();
    for (const auto& [key, value] : values)
        kept = RelayCredentials::set(sharerId(), key, value) && kept;
    if (!kept) {
        // Half a sign-in is never used: nothing of it stays.
        for (const auto& [key, value] : values)
            RelayCredentials::remove(sharerId(), key);
        sendDidFailWithError(
            core::Error{kErrorDomain, kAuthorizeError, RelayLocalized("There was an error while sharing")});
        return;
    }
    // The form gives way to whatever the pending share shows next (the sharer stays alive through it);
    // when that shows nothing in its place, the sharer hides.
    auto self = std::static_pointer_cast<RelaySharer>(shared_from_this());
    pendingForm_.reset();
    tryPendingAction();
    if (topViewController().get() == &form) hideSharer(true);
}

void RelaySharer::show() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto fields = shareFormFieldsForType(item_.shareType);
    if (fields.empty()) return;
    for (auto& field : fields)
        field.value = field.key == "text" ? item_.text : item_.title;
    std::weak_ptr<RelaySharer> weak = std::static_pointer_cast<RelaySharer>(shared_from_this());
    auto form = std::make_shared<RelayFieldsForm>(std::move(fields), sharerTitle(), "Send");
    form->setSubmitHandler([weak](RelayFieldsForm& f) {
        if (auto self = weak.lock(); self && self->shareFormValidate(f)) self->shareFormSave(f);
    });
    form->setCancelHandler([weak](RelayFieldsForm&) {
        if (auto self = weak.lock()) {
            self->hideSharer(true);
            self->sendDidCancel();
        }
    });
    setViewControllers({form}, false);
    presentSharer();
}

std::vector<RelayFormField> RelaySharer::shareFormFieldsForType(int type) const {
    switch (type) {
    case RelayItem::kText:
        return {{"text", "Message", false, {}}};
    case RelayItem::kLink:
    case RelayItem::kImage:
    case RelayItem::kFile:
        return {{"title", "Title", false, {}}};
    default:
        return {};
    }
}

bool RelaySharer::shareFormValidate(RelayFieldsForm& form) {
    RelayItem edited = item_;
    for (const auto& [key, value] : form.formValues())
        (key == "text" ? edited.text : edited.title) = value;
    if (edited.validateItem()) return true;
    relayAlert(RelayLocalized("Error"), RelayLocalized("There was an error while sharing"),
               RelayLocalized("Close"));
    return false;
}

void RelaySharer::shareFormSave(RelayFieldsForm& form) {
    STORYAPP_DCHECK_MAIN_THREAD();
    for (const auto& [key, value] : form.formValues())
        (key == "text" ? item_.text : item_.title) = value;
    auto self = std::static_pointer_cast<RelaySharer>(shared_from_this());
    hideSharer(true);
    tryToSend();
}

void RelaySharer::authorizationFormCancelled() {
    STORYAPP_DCHECK_MAIN_THREAD();
    pendingForm_.reset();
    pendingAction_ = 0;
    hideSharer(true);
}

void RelaySharer::share() {
    if (!authorize()) {
        pendingAction_ = 1;
        return;
    }
    if (shouldAutoShare()) {
        tryToSend();
    } else {
        show();
    }
}

bool RelaySharer::authorize() {
    if (isAuthorized()) return true;
    promptAuthorization();
    return false;
}

void RelaySharer::promptAuthorization() {
    if (net::Reachability::networkStatus() != net::NotReachable) {
        authorizationFormShow();
        return;
    }
    relayAlert(RelayLocalized("Offline"), RelayLocalized("You must be online to login to %@", sharerTitle()),
               RelayLocalized("Close"));
}

void RelaySharer::tryToSend() {
    if (shareRequiresInternetConnection() && net::Reachability::networkStatus() == net::NotReachable) {
        // Nothing would ever send a queued share: say it failed, so the user can share again online.
        sendDidFailWithError(core::Error{kErrorDomain, kOfflineError,
                                         RelayLocalized("You must be online to share to %@", sharerTitle())});
        return;
    }
    if (!send()) show();
}

void RelaySharer::tryPendingAction() {
    if (pendingAction_ == 1) share();
}

void RelaySharer::presentSharer() {
    auto root = Relay::rootViewController();
    if (!root) {
        LOG_WARN("relay", "no root screen to show a sharer on");
        return;
    }
    auto self = std::static_pointer_cast<RelaySharer>(shared_from_this());
    if (auto held = heldSharers(); std::find(held.begin(), held.end(), self) == held.end())
        heldSharers().push_back(self);
    if (presentingViewController()) return;
    shown_ = true;
    root->presentViewController(self, true);
}

void RelaySharer::hideSharer(bool animated) {
    auto self = std::static_pointer_cast<RelaySharer>(shared_from_this());
    shown_ = false;
    if (presentingViewController()) dismissViewController(animated);
    // The form hides the sharer before it sends: the hold is looked at again once this turn is over.
    core::RunLoop::main()->post([self] { self->releaseIfIdle(); });
}

void RelaySharer::viewDidDisappear(bool animated) {
    ui::NavigationController::viewDidDisappear(animated);
    if (!presentingViewController()) shown_ = false;
}

void RelaySharer::requestEnded() {
    if (inFlight_ > 0) --inFlight_;
    releaseIfIdle();
}

void RelaySharer::releaseIfIdle() {
    if (shown_ || inFlight_ > 0 || presentedViewController() || isSigningIn()) return;
    auto& held = heldSharers();
    auto self = this;
    // Destroying the last hold may destroy this sharer: take it out first, drop it last.
    std::vector<std::shared_ptr<RelaySharer>> dropped;
    for (auto it = held.begin(); it != held.end();) {
        if (it->get() == self) {
            dropped.push_back(std::move(*it));
            it = held.erase(it);
        } else {
            ++it;
        }
    }
}

void RelaySharer::sendDidStart() {
    sharerStartedSending();
    postKitNotification(kRelaySendDidStartNotification);
}

void RelaySharer::sendDidFinish() {
    sharerFinishedSending();
    postKitNotification(kRelaySendDidFinishNotification);
}

void RelaySharer::sendDidCancel() {
    sharerCancelledSending();
    postKitNotification(kRelaySendDidCancelNotification);
}

void RelaySharer::sendDidFailWithError(const std::optional<core::Error>& error, bool shouldRelogin) {
    lastError_ = error;
    sharerFailedWithError(error, shouldRelogin);
    postKitNotification(kRelaySendDidFailWithErrorNotification);
}

void RelaySharer::postKitNotification(const char* name) {
    auto self = std::static_pointer_cast<RelaySharer>(weak_from_this().lock());
    core::NotificationCenter::defaultCenter().post(name, self ? core::NotificationObject(self)
                                                              : core::NotificationObject());
}

void RelaySharer::sendDidFailShouldRelogin() {
    sendDidFailWithError(core::Error{kErrorDomain, kReloginError,
                                     RelayLocalized("Could not authenticate you. Please relogin.")},
                         true);
}

void RelaySharer::sharerStartedSending() {
    if (!quiet_) RelayActivityIndicator::displayActivity(RelayLocalized("Saving to %@", sharerTitle()));
}

void RelaySharer::sharerFinishedSending() {
    auto weak = std::weak_ptr<RelaySharer>(std::static_pointer_cast<RelaySharer>(shared_from_this()));
    alertObserver_ = core::NotificationCenter::defaultCenter().addObserver(
        kWeiboShareAlertSuccessNotification, [weak](const core::Notification&) {
            if (auto self = weak.lock()) self->hasShowAlert();
        });
    if (m_showAlert_) return;
    if (!quiet_) RelayActivityIndicator::displayCompleted(RelayLocalized("Saved!"));
    if (s_) return;
    s_ = true;
    auto& center = core::NotificationCenter::defaultCenter();
    center.post(kWeiboShareSuccessNotification, {}, core::Json{{"weiboType", sharerTitle()}});
    center.post(kShareCountReportNotification);
}

void RelaySharer::sharerFailedWithError(const std::optional<core::Error>& error, bool shouldRelogin) {
    if (quiet_) return;
    RelayActivityIndicator::hide();
    const std::string message = error && !error->message.empty()
                                    ? error->message
                                    : RelayLocalized("There was an error while sharing");
    relayAlert(RelayLocalized("Error"), message, RelayLocalized("Close"));
    if (shouldRelogin) promptAuthorization();
}
