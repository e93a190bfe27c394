/*
 * Keeps one process-wide record of the registered app id, the simulated WeChat installation, the
 * requests sent and a call log, and answers the WXApi calls from it. Registering comes first:
 * until an id is stored, sendReq refuses requests and handleOpenURL claims no address. The shared
 * fields are read and written under one mutex, while the log is used outside it.
 */
#include "platform/sdk/WeChat.h"

#include <mutex>

#include "platform/sdk/CallbackUrl.h"

namespace sdk {

namespace {

struct WeChatState {
    std::mutex mutex;
    std::string appId;
    bool installed = true;
    bool supportsApi = true;
    std::vector<SendMessageToWXReq> sent;
    CallLog log;
};

WeChatState& weChatState() {
    static auto* s = new WeChatState; // never destroyed: used from any thread, also while statics go at exit
    return *s;
}

bool hasContent(const SendMessageToWXReq& r) {
    if (r.bText) {
        return !r.text.empty();
    }
    return !std::holds_alternative<std::monostate>(r.message.mediaObject) || !r.message.title.empty();
}

} // namespace

// The attempt is logged even when the id is empty, and an empty id leaves an earlier registration
// in place.
bool WXApi::registerApp(const std::string& appId) {
    auto& s = weChatState();
    s.log.record("registerApp", {{"appId", appId}});
    if (appId.empty()) {
        return false;
    }
    std::lock_guard lock(s.mutex);
    s.appId = appId;
    return true;
}

bool WXApi::handleOpenURL(const std::string& url, const std::weak_ptr<WXApiDelegate>& delegate) {
    auto& s = weChatState();
    std::string appId;
    {
        // The id is copied so that the lock is released before the delegate runs; a delegate that
        // calls sendReq from its callback would otherwise block on the same mutex.
        std::lock_guard lock(s.mutex);
        appId = s.appId;
    }
    const bool ours = !appId.empty() && url.rfind(appId + "://", 0) == 0;
    s.log.record("handleOpenURL", {{"url", url}, {"handled", ours}});
    if (!ours) {
        return false;
    }
    auto d = delegate.lock();
    // The address still counts as handled when the delegate is gone; nobody is told of it.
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
    auto& s = weChatState();
    bool sent = false;
    {
        std::lock_guard lock(s.mutex);
        // The check and the recording share one lock, so setInstalled or reset cannot come between
        // them.
        sent = !s.appId.empty() && s.installed && s.supportsApi && hasContent(request);
        if (sent) {
            s.sent.push_back(request);
        }
    }
    s.log.record("sendReq", {{"scene", request.scene}, {"bText", request.bText}, {"sent", sent}});
    return sent;
}

bool WXApi::isWXAppInstalled() {
    std::lock_guard lock(weChatState().mutex);
    return weChatState().installed;
}

bool WXApi::isWXAppSupportApi() {
    std::lock_guard lock(weChatState().mutex);
    return weChatState().installed && weChatState().supportsApi;
}

void WXApi::setInstalled(bool installed, bool supportsApi) {
    std::lock_guard lock(weChatState().mutex);
    weChatState().installed = installed;
    weChatState().supportsApi = supportsApi;
}

std::string WXApi::registeredAppId() {
    std::lock_guard lock(weChatState().mutex);
    return weChatState().appId;
}

std::vector<SendMessageToWXReq> WXApi::sentRequests() {
    std::lock_guard lock(weChatState().mutex);
    return weChatState().sent;
}

CallLog& WXApi::log() {
    return weChatState().log;
}

void WXApi::reset() {
    auto& s = weChatState();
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
