#include "app/community/relay/RelayOAuthView.h"

#include <cmath>
#include <set>
#include <utility>

#include "app/community/relay/RelayConfig.h"
#include "app/community/relay/RelayOAuth.h"
#include "app/community/relay/RelayOAuthSharer.h"
#include "platform/core/Clock.h"
#include "platform/core/ThreadChecker.h"
#include "platform/core/Url.h"
#include "platform/core/UserDefaults.h"
#include "platform/net/NetError.h"
#include "platform/ui/NavigationItem.h"

namespace {

// Whether `url` is `registered` exactly, optionally followed by one of `continuations`.
bool isRegisteredAddress(const std::string& url, const std::string& registered, const char* continuations) {
    if (registered.empty() || url.compare(0, registered.size(), registered) != 0) return false;
    if (url.size() == registered.size()) return true;
    return std::string_view(continuations).find(url[registered.size()]) != std::string_view::npos;
}

// A positive whole number of seconds written in decimal digits only (at most ten years' worth).
std::optional<int64_t> expirySeconds(const std::string& text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value <= 0 || value > int64_t{10} * 366 * 86400) return std::nullopt;
    return value;
}

} // namespace

class RelayOAuthView::Catcher : public signupCodeDelegate {
public:
    bool isCallbackURL(const std::string& url) override {
        auto view = view_.lock();
        return view && view->claim(url);
    }
    void getCallbackURL(const std::string&, const std::optional<std::string>&) override {}
    std::weak_ptr<RelayOAuthView> view_;
};

RelayOAuthView::RelayOAuthView(const std::string& url, std::shared_ptr<Catcher> catcher)
    : WebViewController(url, catcher), catcher_(std::move(catcher)) {}

std::shared_ptr<RelayOAuthView> RelayOAuthView::create(const std::string& url,
                                                       const std::shared_ptr<RelayOAuthSharer>& delegate) {
    auto catcher = std::make_shared<Catcher>();
    auto view = std::shared_ptr<RelayOAuthView>(new RelayOAuthView(url, catcher));
    catcher->view_ = view;
    view->delegate_ = delegate;
    return view;
}

std::shared_ptr<RelayOAuthSharer> RelayOAuthView::takeDelegate() {
    return std::exchange(delegate_, {}).lock();
}

void RelayOAuthView::viewDidLoad() {
    WebViewController::viewDidLoad();
    auto weak = std::weak_ptr<RelayOAuthView>(std::static_pointer_cast<RelayOAuthView>(shared_from_this()));
    auto cancelItem = std::make_shared<ui::BarButtonItem>("取消");
    cancelItem->setHandler([weak](ui::BarButtonItem&) {
        if (auto self = weak.lock()) self->cancelSignIn();
    });
    navigationItem()->setLeftBarButtonItem(cancelItem);
}

void RelayOAuthView::cancelSignIn() {
    STORYAPP_DCHECK_MAIN_THREAD();
    stopLoading();
    if (auto delegate = takeDelegate()) delegate->tokenAuthorizeCancelledView();
}

void RelayOAuthView::startSpinner() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!spinner_) {
        spinner_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::White);
        spinner_->setHidesWhenStopped(true);
        // Where the bar puts a right item: 8 points from its right end, centred in its 44 points.
        const double side = spinner_->frame().width();
        spinner_->setFrame(ui::Rect(view()->bounds().width() - 8 - side, (44 - side) / 2, side, side));
        navigationItem()->setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(spinner_));
    }
    spinner_->startAnimating();
}

void RelayOAuthView::stopSpinner() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (spinner_) spinner_->stopAnimating();
}

void RelayOAuthView::webViewDidFailLoad(const core::Error& error) {
    // The page's own load failed (its request, or a redirect loop); a cancelled one was replaced.
    if (error.domain == net::kHttpErrorDomain && error.code == net::kRequestCancelledError) return;
    stopSpinner();
    if (auto delegate = takeDelegate()) delegate->tokenAuthorizeView(false, {}, error);
}

bool RelayOAuthView::claim(const std::string& url) {
    if (url.find('#') != std::string::npos) {
        // An address with a fragment is never loaded; only the registered redirect is read.
        auto delegate = delegate_.lock();
        if (delegate && delegate->requestURL_.empty() &&
            isRegisteredAddress(url, relay_config::sinaRedirectURI(), "#?")) {
            dialogDidSucceed(url);
        }
        return true;
    }
    if (auto delegate = delegate_.lock();
        !delegate || !isRegisteredAddress(url, delegate->authorizeCallbackURL_, "?"))
        return false;
    const auto mark = url.find('?');
    std::map<std::string, std::string> params;
    bool repeated = false;
    if (mark != std::string::npos) {
        for (const auto& [name, value] : relay_oauth::splitQuery(std::string_view(url).substr(mark + 1))) {
            if (!params.emplace(name, value).second) repeated = true;
        }
    }
    auto delegate = takeDelegate();
    if (repeated) {
        delegate->tokenAuthorizeView(
            false, {}, core::Error{RelaySharer::kErrorDomain, RelaySharer::kAuthorizeError, ""});
    } else {
        delegate->tokenAuthorizeView(true, params, std::nullopt);
    }
    return true;
}

std::optional<std::string> RelayOAuthView::getStringFromUrl(const std::string& url,
                                                            const std::string& needle) {
    const auto at = url.find(needle);
    if (at == std::string::npos) return std::nullopt;
    const auto start = at + needle.size();
    const auto end = url.find('&', start);
    return core::url::percentUnescape(
        url.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

bool RelayOAuthView::dialogDidSucceed(const std::string& url) {
    auto delegate = delegate_.lock();
    if (!delegate) return false;
    const std::string fragment = url.substr(url.find('#') + 1);
    std::optional<std::string> token, expires;
    for (const auto& [name, value] : relay_oauth::splitQuery(fragment)) {
        auto* slot = name == "access_token" ? &token : name == "expires_in" ? &expires : nullptr;
        if (!slot) continue;
        if (*slot) return false; // a key given twice: nothing is taken
        auto plain = core::url::percentUnescape(value);
        if (!plain) return false;
        *slot = *plain;
    }
    if (!token || token->empty()) return false;
    std::optional<int64_t> seconds;
    if (expires) {
        seconds = expirySeconds(*expires);
        if (!seconds) return false;
    }
    const std::string sharerId = delegate->sharerId();
    if (sharerId == "RelaySina") {
        if (!RelayCredentials::set(sharerId, "accessToken", *token)) return false;
        if (seconds) {
            // A margin of an hour keeps a token from expiring mid-share; a short-lived one keeps its n.
            const int64_t lifetime = *seconds > 3600 ? *seconds - 3600 : *seconds;
            auto defaults = core::UserDefaults::standard();
            (void)defaults->setDouble(kSinaExpirationDateKey,
                                      std::floor(core::Clock::current()) + double(lifetime));
            (void)defaults->synchronize();
        }
    }
    delegate_.reset();
    stopLoading();
    delegate->hideAuthorizeView();
    delegate->tryPendingAction();
    return true;
}
