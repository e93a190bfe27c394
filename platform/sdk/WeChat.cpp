#include "platform/sdk/WeChat.h"

#include <mutex>

#include "platform/sdk/CallbackUrl.h"

namespace sdk {

namespace {

struct State {
    std::mutex mutex;
    std::string appId;
    bool installed = true;
    bool supportsApi = true;
    std::vector<SendMessageToWXReq> sent;
    CallLog log;
};

State& state() {
    static auto* s = new State; // never destroyed: used from any thread, also while statics go at exit
    return *s;
}

bool hasContent(const SendMessageToWXReq& r) {
    if (r.bText) {
        return !r.text.empty();
    }
    return !std::holds_alternative<std::monostate>(r.message.mediaObject) || !r.message.title.empty();
}

} // namespace

bool WXApi::registerApp(const std::string& appId) {
    auto& s = state();
    s.log.record("registerApp", {{"appId", appId}});
    if (appId.empty()) {
        return false;
    }
    std::lock_guard lock(s.mutex);
    s.appId = appId;
    return true;
}

bool WXApi::handleOpenURL(const std::string& url, const std::weak_ptr<WXApiDelegate>& delegate) {
    auto& s = state();
    std::string appId;
    {
        std::lock_guard lock(s.mutex);
        appId = s.appId;
    }
    const bool ours = !appId.empty() && url.rfind(appId + "://", 0) == 0;
    s.log.record("handleOpenURL", {{"url", url}, {"handled", ours}});
    if (!ours) {
        return false;
    }
    auto d = delegate.lock();
    if (!d) {
        return true;
    }
    if (auto code = callbackQueryValue(url, "errCode")) {
        BaseResp resp;
        try {
            resp.errCode = std::stoi(*code);
        } catch (const std::exception&) {
            resp.errCode = WXErrCodeCommon;
        }
        d->onResp(resp);
    } else {
        d->onReq(BaseReq{});
    }
    return true;
}

bool WXApi::sendReq(const SendMessageToWXReq& request) {
    auto& s = state();
    bool sent = false;
    {
        std::lock_guard lock(s.mutex);
        sent = !s.appId.empty() && s.installed && s.supportsApi && hasContent(request);
        if (sent) {
            s.sent.push_back(request);
        }
    }
    s.log.record("sendReq", {{"scene", request.scene}, {"bText", request.bText}, {"sent", sent}});
    return sent;
}

bool WXApi::isWXAppInstalled() {
    std::lock_guard lock(state().mutex);
    return state().installed;
}

bool WXApi::isWXAppSupportApi() {
    std::lock_guard lock(state().mutex);
    return state().installed && state().supportsApi;
}

void WXApi::setInstalled(bool installed, bool supportsApi) {
    std::lock_guard lock(state().mutex);
    state().installed = installed;
    state().supportsApi = supportsApi;
}

std::string WXApi::registeredAppId() {
    std::lock_guard lock(state().mutex);
    return state().appId;
}

std::vector<SendMessageToWXReq> WXApi::sentRequests() {
    std::lock_guard lock(state().mutex);
    return state().sent;
}

CallLog& WXApi::log() {
    return state().log;
}

void WXApi::reset() {
    auto& s = state();
    {
        std::lock_guard lock(s.mutex);
        s.appId.clear();
        s.installed = true;
        s.supportsApi = true;
        s.sent.clear();
    }
    s.log.clear();
}

} // namespace sdk
