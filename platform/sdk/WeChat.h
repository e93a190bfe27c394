#pragma once
// Stand-in of the WeChat client SDK: app registration, the callback addresses the WeChat application opens
// us with, and message requests (text, music and web-page objects) sent to a chat or the timeline.
// Nothing leaves the process: requests are recorded so that tests can read them.
//
// Callback addresses have the form "<app id>://<path>[?errCode=<n>]": with "errCode" they carry the answer
// to a request we sent (delivered as onResp), otherwise a request from WeChat (onReq).
//
// Thread contract: any thread; the delegate is called synchronously inside handleOpenURL, on the caller's
// thread (the main thread in the app). The delegate is not retained.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/sdk/CallLog.h"

namespace sdk {

enum WXScene : int { WXSceneSession = 0, WXSceneTimeline = 1 };
enum WXErrCode : int {
    WXSuccess = 0,
    WXErrCodeCommon = -1,
    WXErrCodeUserCancel = -2,
    WXErrCodeSentFail = -3
};

struct WXMusicObject {
    std::string musicUrl;
    std::string musicLowBandUrl;
    std::string musicDataUrl;
    std::string musicLowBandDataUrl;
};

struct WXWebpageObject {
    std::string webpageUrl;
};

struct WXMediaMessage {
    std::string title;
    std::string description;
    std::vector<uint8_t> thumbData;
    std::variant<std::monostate, WXMusicObject, WXWebpageObject> mediaObject;
};

struct SendMessageToWXReq {
    bool bText = false;
    std::string text;       // when bText
    WXMediaMessage message; // otherwise
    int scene = WXSceneSession;
};

struct BaseReq {
    std::string openID;
};

struct BaseResp {
    int errCode = WXSuccess;
    std::string errStr;
};

class WXApiDelegate {
public:
    virtual ~WXApiDelegate() = default;
    virtual void onReq(const BaseReq&) {}
    virtual void onResp(const BaseResp&) {}
};

class WXApi {
public:
    WXApi() = delete;

    // Registers the app id; false for an empty id.
    static bool registerApp(const std::string& appId);
    // Handles a callback address of the registered app id (see above); false for any other address.
    static bool handleOpenURL(const std::string& url, const std::weak_ptr<WXApiDelegate>& delegate);
    // Sends a message request: false unless registered, WeChat is installed and supports the API, and the
    // request has content. Sent requests are recorded.
    static bool sendReq(const SendMessageToWXReq& request);
    static bool isWXAppInstalled();
    static bool isWXAppSupportApi();

    // ---- Test side ----
    static void setInstalled(bool installed, bool supportsApi = true);
    static std::string registeredAppId();
    static std::vector<SendMessageToWXReq> sentRequests();
    // "registerApp" {appId}, "handleOpenURL" {url, handled}, "sendReq" {scene, bText, sent}.
    static CallLog& log();
    // Forgets the registration, the sent requests and the log; WeChat counts as installed again.
    static void reset();
};

} // namespace sdk
