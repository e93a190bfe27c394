/*
 * Sign-in and sharing both work on one process-wide state under one mutex: create puts a weak
 * reference to the new object there, HandleOpenURL finds it to apply a sign-in answer, and send
 * refuses requests once it is gone. Token, open id and the pending flag live in each TencentOAuth
 * instead and are not guarded by that mutex. The mutex is not recursive, so delegates are called
 * and the log is written only after it has been released.
 */
#include "platform/sdk/QQ.h"

#include <mutex>

#include "platform/core/Url.h"
#include "platform/sdk/CallbackUrl.h"

namespace sdk {

namespace {

struct QQState {
    std::mutex mutex;
    bool installed = true;
    bool addShareAccepted = true;
    std::vector<AddShareParams> addedShares;
    // Weak, so the caller must keep the object from create; once the last owner lets go, send
    // answers EQQAPIAPPNOTREGISTED and no address counts as ours.
    std::weak_ptr<TencentOAuth> live;
    std::vector<QQApiInterface::Sent> sent;
    CallLog log;
};

QQState& qqState() {
    static auto* s = new QQState; // never destroyed: used from any thread, also while statics go at exit
    return *s;
}

// The order of the checks decides which code a request with several problems gets. An empty text
// for Qzone, for example, answers EQQAPIQZONENOTSUPPORTTEXT, not EQQAPIMESSAGECONTENTNULL. Only
// accepted requests enter sent.
QQApiSendResultCode send(const SendMessageToQQReq& request, bool toQZone) {
    auto& s = qqState();
    std::lock_guard lock(s.mutex);
    if (!s.installed) {
        return EQQAPIQQNOTINSTALLED;
    }
    if (!s.live.lock()) {
        return EQQAPIAPPNOTREGISTED;
    }
    const auto& m = request.message;
    if (toQZone && m.kind == QQApiObject::Text) {
        return EQQAPIQZONENOTSUPPORTTEXT;
    }
    if ((m.kind == QQApiObject::Text && m.text.empty()) || (m.kind != QQApiObject::Text && m.url.empty())) {
        return EQQAPIMESSAGECONTENTNULL;
    }
    s.sent.push_back({toQZone, request});
    return EQQAPISENDSUCESS;
}

} // namespace

TencentOAuth::TencentOAuth(std::string appId, std::weak_ptr<TencentSessionDelegate> delegate)
    : appId_(std::move(appId)), delegate_(std::move(delegate)) {}

TencentOAuth::~TencentOAuth() = default;

std::shared_ptr<TencentOAuth> TencentOAuth::create(const std::string& appId,
                                                   std::weak_ptr<TencentSessionDelegate> delegate) {
    // The constructor is private, so std::make_shared could not reach it.
    std::shared_ptr<TencentOAuth> oauth(new TencentOAuth(appId, std::move(delegate)));
    auto& s = qqState();
    {
        std::lock_guard lock(s.mutex);
        s.live = oauth;
    }
    s.log.record("create", {{"appId", appId}});
    return oauth;
}

bool TencentOAuth::authorize(const std::vector<std::string>& permissions) {
    // Recorded before the installed check, so refused attempts show in the log too.
    log().record("authorize", {{"permissions", permissions}});
    if (!iphoneQQInstalled()) {
        return false;
    }
    authorizing_ = true;
    return true;
}

bool TencentOAuth::isSessionValid() const {
    return !accessToken_.empty() && expirationDate_ > core::Clock::current();
}

bool TencentOAuth::HandleOpenURL(const std::string& url) {
    auto& s = qqState();
    std::shared_ptr<TencentOAuth> oauth;
    {
        std::lock_guard lock(s.mutex);
        oauth = s.live.lock();
    }
    const bool ours = oauth && url.rfind("tencent" + oauth->appId() + "://", 0) == 0;
    s.log.record("HandleOpenURL", {{"url", url}, {"handled", ours}});
    // Without a pending sign-in the address is still answered as ours, but its token is ignored; a
    // repeated callback therefore cannot log in twice.
    if (!ours || !oauth->authorizing_) {
        return ours;
    }
    auto decoded = [&](const char* key) {
        auto raw = callbackQueryValue(url, key);
        return raw ? core::url::percentUnescape(*raw) : std::nullopt;
    };
    auto token = decoded("access_token");
    auto openId = decoded("openid");
    if (token && openId && !token->empty() && !openId->empty()) {
        double expiresIn = 0;
        if (auto e = decoded("expires_in")) {
            try {
                expiresIn = std::stod(*e);
            } catch (const std::exception&) {
                // A missing or unreadable expires_in leaves 0: the login is still announced, but
                // the expiry equals the current time and isSessionValid is false.
                expiresIn = 0;
            }
        }
        oauth->completeLogin(*token, *openId, expiresIn);
    } else {
        // Only the presence of "cancel" counts, not its value.
        oauth->failLogin(callbackQueryValue(url, "cancel").has_value());
    }
    return true;
}

bool TencentOAuth::iphoneQQInstalled() {
    std::lock_guard lock(qqState().mutex);
    return qqState().installed;
}

bool TencentOAuth::iphoneQQSupportSSOLogin() {
    return iphoneQQInstalled();
}

void TencentOAuth::completeLogin(const std::string& accessToken, const std::string& openId,
                                 double expiresIn) {
    // All fields are set before the delegate is called, so it can read the new token or start
    // another sign-in from inside the callback.
    authorizing_ = false;
    accessToken_ = accessToken;
    openId_ = openId;
    expirationDate_ = core::Clock::current() + expiresIn;
    if (auto d = delegate_.lock()) {
        d->tencentDidLogin();
    }
}

void TencentOAuth::failLogin(bool cancelled) {
    // Ends the pending state only; a token from an earlier login stays in place.
    authorizing_ = false;
    if (auto d = delegate_.lock()) {
        d->tencentDidNotLogin(cancelled);
    }
}

void TencentOAuth::failNetwork() {
    authorizing_ = false;
    if (auto d = delegate_.lock()) {
        d->tencentDidNotNetWork();
    }
}

void TencentOAuth::logout() {
    accessToken_.clear();
    openId_.clear();
    expirationDate_ = 0;
    log().record("logout");
    if (auto d = delegate_.lock()) {
        d->tencentDidLogout();
    }
}

bool TencentOAuth::addShareWithParams(const AddShareParams& params) {
    auto& s = qqState();
    bool accepted = false;
    {
        std::lock_guard lock(s.mutex);
        // Called with the mutex held, so isSessionValid must not take it itself.
        accepted = s.addShareAccepted && isSessionValid() && !params.url.empty();
        if (accepted) {
            s.addedShares.push_back(params);
        }
    }
    s.log.record("addShare", {{"title", params.title}, {"url", params.url}, {"accepted", accepted}});
    return accepted;
}

void TencentOAuth::setAddShareAccepted(bool accepted) {
    std::lock_guard lock(qqState().mutex);
    qqState().addShareAccepted = accepted;
}

std::vector<AddShareParams> TencentOAuth::addedShares() {
    std::lock_guard lock(qqState().mutex);
    return qqState().addedShares;
}

void TencentOAuth::setInstalled(bool installed) {
    std::lock_guard lock(qqState().mutex);
    qqState().installed = installed;
}

CallLog& TencentOAuth::log() {
    return qqState().log;
}

void TencentOAuth::reset() {
    auto& s = qqState();
    {
        std::lock_guard lock(s.mutex);
        s.installed = true;
        s.addShareAccepted = true;
        s.addedShares.clear();
        // An object a test still holds keeps its token, but gets no more callbacks until create
        // makes a new live one.
        s.live.reset();
        s.sent.clear();
    }
    s.log.clear();
}

QQApiSendResultCode QQApiInterface::sendReq(const SendMessageToQQReq& request) {
    return send(request, false);
}

QQApiSendResultCode QQApiInterface::SendReqToQZone(const SendMessageToQQReq& request) {
    return send(request, true);
}

std::vector<QQApiInterface::Sent> QQApiInterface::sentRequests() {
    std::lock_guard lock(qqState().mutex);
    return qqState().sent;
}

void QQApiInterface::reset() {
    // Both classes share one state, so this also clears the live object, the added shares and the
    // log.
    TencentOAuth::reset();
}

} // namespace sdk
