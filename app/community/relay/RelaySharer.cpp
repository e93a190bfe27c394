#include "app/community/relay/RelaySharer.h"

#include <algorithm>
#include <vector>

#include "platform/core/Keychain.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/ThreadChecker.h"
#include "platform/core/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Alert.h"

namespace {

constexpr const char* kCredentialService = "RelayCredentials";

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
    std::string text = english;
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
    heldSharers().push_back(sharer);
    sharer->setItem(item);
    sharer->share();
    sharer->releaseIfIdle();
    return sharer;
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
    relayAlert(RelayLocalized("Offline"), RelayLocalized("You must be online to login to %@", sharerTitle()),
               RelayLocalized("Close"));
}

void RelaySharer::tryToSend() {
    if (net::Reachability::networkStatus() == net::NotReachable) {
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
}

void RelaySharer::sendDidFinish() {
    sharerFinishedSending();
}

void RelaySharer::sendDidFailWithError(const std::optional<core::Error>& error, bool shouldRelogin) {
    lastError_ = error;
    sharerFailedWithError(error, shouldRelogin);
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
