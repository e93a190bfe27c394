/*
 * Signs a user in to a sharing service, keeps the resulting credential and carries on with the
 * share that was waiting. With a request address set, control runs through three steps:
 * tokenRequest fetches a request token, tokenAuthorize shows the sign-in page, and tokenAccess
 * trades the approved token for an access token, which is stored before the pending action runs.
 * Without one, getOAuthAccessToken opens the sign-in page directly. requestToken_, queryVars_ and
 * accessToken_ carry the data between steps. As replies come later, requestStarted and
 * requestEnded mark how long a request needs the sharer.
 */
#include "app/community/relay/RelayOAuthSharer.h"

#include <functional>

#include "app/community/relay/RelayConfig.h"
#include "app/community/relay/RelayOAuthView.h"
#include "app/community/relay/SigMutableURLRequest.h"
#include "platform/core/Clock.h"
#include "platform/core/ThreadChecker.h"
#include "platform/core/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"
#include "platform/ui/Alert.h"

namespace {

void oauthAlert(const std::string& title, const std::string& message, const std::string& button) {
    auto view =
        std::make_shared<ui::AlertView>(title, message, std::weak_ptr<ui::AlertViewDelegate>(), button);
    view->show();
}

std::string oauthText(const char* chinese, const char* english, const std::string& argument = {}) {
    return RelayLocalized(RelayOAuthSharer::usesChinese() ? chinese : english, argument);
}

// A failed sign-in step: the indicator goes and an alert tells the error's message, else the fallback.
void oauthStepFailedAlert(const std::string& title, const std::optional<core::Error>& error,
                          const char* fallbackChinese, const char* fallbackEnglish) {
    RelayActivityIndicator::hide();
    oauthAlert(title,
               error && !error->message.empty() ? error->message
                                                : oauthText(fallbackChinese, fallbackEnglish),
               oauthText("关闭", "Close"));
}

} // namespace

// Tencent gets the signed parameters in the query of a GET, other hosts get them as headers of a
// POST.
std::shared_ptr<net::HttpRequest> RelayOAuthSharer::signedRequest(SigMutableURLRequest& signer) {
    // The method is part of what is signed: set it before signing, as the request goes out.
    const bool tencent = signer.isTencentHost();
    signer.setHTTPMethod(tencent ? "GET" : "POST");
    signer.prepare();
    std::shared_ptr<net::HttpRequest> request;
    if (tencent) {
        // The old query is cut off so that the address gets a single "?"; when there is none, find
        // gives npos and the whole address stays.
        const std::string base = signer.URL().substr(0, signer.URL().find('?'));
        request = net::HttpRequest::create(base + "?" + signer.getURLParmas());
        request->setRequestMethod("GET");
    } else {
        request = net::HttpRequest::create(signer.URL());
        request->setRequestMethod("POST");
        for (const auto& [name, value] : signer.allHTTPHeaderFields())
            request->addRequestHeader(name, value);
    }
    request->setTimeOutSeconds(signer.timeoutInterval());
    return request;
}

// Only the first preferred language counts and it must be exactly "zh-Hans"; a missing or
// malformed setting gives English.
bool RelayOAuthSharer::usesChinese() {
    const auto languages = core::UserDefaults::standard()->object("AppleLanguages");
    return languages.is_array() && !languages.empty() && languages[0].is_string() &&
           languages[0].get<std::string>() == "zh-Hans";
}

// More than a question: an expired Sina token is deleted here together with its date. With an
// expiry of 1000 the token is good at 999 and gone at 1000. Other sharers get true at once, so
// restoreAccessToken goes on to their key and secret.
bool RelayOAuthSharer::isNeedToRefreshTheToken() {
    if (sharerId() != "RelaySina") return true;
    auto defaults = core::UserDefaults::standard();
    if (!defaults->has(kSinaExpirationDateKey)) return true;
    if (defaults->doubleValue(kSinaExpirationDateKey) > core::Clock::current()) return false;
    (void)defaults->remove(kSinaExpirationDateKey);
    RelayCredentials::remove(sharerId(), "accessToken");
    return true;
}

// True can come with accessToken_ still empty, when a stored "accessToken" is in date, so a caller
// must not count on the member. Otherwise both key and secret must be stored, while session handle
// and verifier may be absent.
bool RelayOAuthSharer::restoreAccessToken() {
    if (accessToken_) return true;
    if (RelayCredentials::get(sharerId(), "accessToken") && !isNeedToRefreshTheToken()) return true;
    auto key = RelayCredentials::get(sharerId(), "accessKey");
    auto secret = RelayCredentials::get(sharerId(), "accessSecret");
    if (!key || !secret) return false;
    RelayOAuthToken token{*key, *secret, RelayCredentials::get(sharerId(), "sessionHandle").value_or(""),
                          RelayCredentials::get(sharerId(), "accessPin").value_or("")};
    accessToken_ = token;
    return true;
}

void RelayOAuthSharer::promptAuthorization() {
    if (requestURL_.empty()) {
        getOAuthAccessToken();
    } else {
        tokenRequest();
    }
}

std::map<std::string, std::string> RelayOAuthSharer::getOauthCodeUrl() const {
    if (sharerId() != "RelaySina") return {};
    return {{"client_id", consumerKey_},
            {"response_type", "token"},
            {"redirect_uri", relay_config::sinaRedirectURI()},
            {"display", "mobile"}};
}

// Only values are encoded, names go as they are: (a, "1 2") and (b, "3") add "?a=1%202&b=3". The
// base must not have a query of its own.
std::string RelayOAuthSharer::generateURL(const std::string& base,
                                          const std::vector<std::pair<std::string, std::string>>& params) {
    if (params.empty()) return base;
    std::string query;
    for (const auto& [name, value] : params) {
        if (!query.empty()) query += "&";
        query += name + "=" + relay_oauth::encode(value);
    }
    return base + "?" + query;
}

void RelayOAuthSharer::getOAuthAccessToken() {
    const auto params = getOauthCodeUrl();
    // The order the service documents: client, response type, redirect, display.
    std::vector<std::pair<std::string, std::string>> ordered;
    // The map is sorted by name and would put display second, hence the separate list.
    for (const char* name : {"client_id", "response_type", "redirect_uri", "display"}) {
        if (auto it = params.find(name); it != params.end()) ordered.emplace_back(it->first, it->second);
    }
    presentAuthorizeView(generateURL(authorizeURL_, ordered));
}

void RelayOAuthSharer::presentAuthorizeView(const std::string& url) {
    auto self = std::static_pointer_cast<RelayOAuthSharer>(shared_from_this());
    view_ = RelayOAuthView::create(url, self);
    if (auto root = Relay::rootViewController()) {
        root->presentViewController(ui::NavigationController::create(view_), false);
    }
}

// Moving view_ out empties the member first, so a second call, or one made during the dismissal,
// does nothing.
void RelayOAuthSharer::hideAuthorizeView() {
    if (auto view = std::move(view_)) {
        if (auto nav = view->navigationController(); nav && nav->presentingViewController()) {
            nav->dismissViewController(false);
        }
    }
}

void RelayOAuthSharer::tokenAuthorizeCancelledView() {
    hideAuthorizeView();
    releaseIfIdle();
}

// Shared by the request and access steps: signs and sends, then calls received with the token read
// from the reply, or fail. A status of 400 or more, or a reply without a usable token, is a
// failure whose error carries the status as its code; a failed request passes on its own error.
void RelayOAuthSharer::sendTokenStep(const std::string& url, const std::optional<RelayOAuthToken>& token,
                                     const TokenStepProblem& problem, StepFailure fail,
                                     TokenReceiver received) {
    auto signer = SigMutableURLRequest::withURL(url, consumer(), token, "");
    auto request = signedRequest(signer);
    auto weak =
        std::weak_ptr<RelayOAuthSharer>(std::static_pointer_cast<RelayOAuthSharer>(shared_from_this()));
    request->setCompletionHandler(
        [weak, problem, fail, received](const std::shared_ptr<net::HttpRequest>& r) {
            auto self = weak.lock();
            if (!self) return;
            // Ends the request's hold on the sharer once the next step holds it (or nothing does).
            struct End {
                std::shared_ptr<RelayOAuthSharer> sharer;
                ~End() { sharer->requestEnded(); }
            } end{self};
            auto token = r->responseStatusCode() < 400 ? RelayOAuthToken::fromReplyBody(r->responseString())
                                                       : std::nullopt;
            if (!token) {
                std::invoke(fail, self,
                            core::Error{kErrorDomain, r->responseStatusCode(),
                                        oauthText(problem.chinese, problem.english, self->sharerTitle())});
                return;
            }
            std::invoke(received, self, std::move(*token));
        });
    request->setFailedHandler([weak, fail](const std::shared_ptr<net::HttpRequest>& r) {
        if (auto self = weak.lock()) {
            self->requestEnded();
            std::invoke(fail, self, r->error());
        }
    });
    // Counted before the start, so that no handler can end the hold before it began.
    requestStarted();
    request->startAsynchronous();
}

void RelayOAuthSharer::tokenRequest() {
    sendTokenStep(requestURL_, std::nullopt,
                  {"从%@请求授权时遇到一个错误.", "There was a problem requesting authorization from %@"},
                  &RelayOAuthSharer::failRequestStep, &RelayOAuthSharer::requestTokenReceived);
}

void RelayOAuthSharer::requestTokenReceived(RelayOAuthToken token) {
    requestToken_ = std::move(token);
    tokenAuthorize();
}

void RelayOAuthSharer::failRequestStep(const std::optional<core::Error>& error) {
    oauthStepFailedAlert(oauthText("请求错误", "Request Error"), error, "分享时出现一个错误.",
                         "There was an error while sharing");
    core::NotificationCenter::defaultCenter().post(kTokenRequestTicketErrorNotification);
}

void RelayOAuthSharer::tokenAuthorize() {
    if (!requestToken_) return;
    presentAuthorizeView(authorizeURL_ + "?oauth_token=" + requestToken_->key);
}

void RelayOAuthSharer::tokenAuthorizeView(bool success, const std::map<std::string, std::string>& queryParams,
                                          const std::optional<core::Error>& error) {
    hideAuthorizeView();
    if (!success) {
        oauthStepFailedAlert(oauthText("授权错误", "Authorize Error"), error, "授权时出现了一个错误.",
                             "There was an error while authorizing");
        releaseIfIdle();
        return;
    }
    // Kept because accessTokenReceived reads the verifier from here again, after the request token
    // has been used.
    queryVars_ = queryParams;
    // The verifier must be on the request token before tokenAccess signs with it; when the page
    // gave none it is empty and the step still goes on.
    if (requestToken_ && relay_config::hostOf(requestURL_) == relay_config::tencentHost()) {
        auto it = queryParams.find("oauth_verifier");
        requestToken_->pin = it == queryParams.end() ? std::string() : it->second;
    }
    tokenAccess();
}

// Trades the request token for an access token, or with refresh renews the one held. A plain call
// without a request token returns silently, and a refresh shows no activity text.
void RelayOAuthSharer::tokenAccess(bool refresh) {
    if (!requestToken_ && !refresh) return;
    if (!refresh) RelayActivityIndicator::displayActivity(oauthText("授权中...", "Authenticating..."));
    auto token = refresh && accessToken_ ? *accessToken_ : *requestToken_;
    sendTokenStep(accessURL_, token,
                  {"从%@请求授权时出现了一个错误", "There was a problem requesting access from %@"},
                  &RelayOAuthSharer::failAccessStep, &RelayOAuthSharer::accessTokenReceived);
}

void RelayOAuthSharer::accessTokenReceived(RelayOAuthToken token) {
    if (relay_config::hostOf(accessURL_) == relay_config::tencentHost()) {
        // fromReplyBody leaves pin empty, so it is filled here before storeAccessToken saves it
        // for restoreAccessToken.
        auto it = queryVars_.find("oauth_verifier");
        token.pin = it == queryVars_.end() ? std::string() : it->second;
    }
    accessToken_ = std::move(token);
    // A token that can't be stored is dropped from memory too, so the sign-in fails as a whole.
    if (!storeAccessToken()) {
        accessToken_.reset();
        failAccessStep(std::nullopt);
        return;
    }
    RelayActivityIndicator::hide();
    requestToken_.reset();
    // Runs with accessToken_ already set and stored; the release comes after it, so that a send
    // started here can still hold the sharer.
    tryPendingAction();
    releaseIfIdle();
}

void RelayOAuthSharer::failAccessStep(const std::optional<core::Error>& error) {
    oauthStepFailedAlert(oauthText("访问错误", "Access Error"), error, "分享时出现了一个错误.",
                         "There was an error while sharing");
    releaseIfIdle();
}

// The chain stops at the first write that fails. An empty session handle or verifier is left out
// and counts as success.
bool RelayOAuthSharer::storeAccessToken() {
    if (!accessToken_) return false;
    const std::string id = sharerId();
    const bool stored =
        RelayCredentials::set(id, "accessKey", accessToken_->key) &&
        RelayCredentials::set(id, "accessSecret", accessToken_->secret) &&
        (accessToken_->sessionHandle.empty() ||
         RelayCredentials::set(id, "sessionHandle", accessToken_->sessionHandle)) &&
        (accessToken_->pin.empty() || RelayCredentials::set(id, "accessPin", accessToken_->pin));
    if (!stored) {
        // Never leave half a credential behind: the next share signs in again from the start.
        for (const char* key : {"accessKey", "accessSecret", "sessionHandle", "accessPin"})
            RelayCredentials::remove(id, key);
    }
    return stored;
}

void RelayOAuthSharer::refreshToken() {
    // Set before the request, since accessTokenReceived goes on to tryPendingAction, which takes 2
    // to mean sending again.
    pendingAction_ = 2;
    tokenAccess(true);
}

void RelayOAuthSharer::tryPendingAction() {
    if (pendingAction_ == 2) {
        tryToSend();
    } else {
        RelaySharer::tryPendingAction();
    }
}

// Works on the id passed in, whose name hides the sharerId() method, so the credentials of another
// sharer can be removed too.
void RelayOAuthSharer::deleteStoredAccessToken(const std::string& sharerId) {
    for (const char* key : {"accessKey", "accessSecret", "sessionHandle", "accessToken"})
        RelayCredentials::remove(sharerId, key);
}

void RelayOAuthSharer::logout(const std::string& sharerId) {
    // Both removals are needed: with the cookies left, a sign-in page could still recognise the
    // last account.
    deleteStoredAccessToken(sharerId);
    // The shared cookie store keeps no per-site list: the sign-in pages' cookies go with all the others.
    net::HttpClient::shared().clearCookies();
}
