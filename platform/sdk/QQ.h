#pragma once
// Stand-in of the QQ Connect client SDK: the OAuth object made with the app id (sign-in through the QQ
// application), the callback addresses QQ opens us with, and share requests (text, audio and news objects)
// to QQ and Qzone. Nothing leaves the process: calls are recorded for tests, which also play the QQ
// application's part (completeLogin, failLogin).
//
// Callback addresses begin with "tencent<app id>://"; HandleOpenURL answers whether an address belongs to
// the live OAuth object. A sign-in answer in the address ("access_token", "openid", "expires_in" in the
// query) completes the pending authorisation; "cancel" in the query cancels it.
//
// Thread contract: main thread for TencentOAuth and its delegate; QQApiInterface from any thread.
// The delegate is not retained.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/sdk/CallLog.h"

namespace sdk {

class TencentSessionDelegate {
public:
    virtual ~TencentSessionDelegate() = default;
    virtual void tencentDidLogin() {}
    virtual void tencentDidNotLogin(bool cancelled) { (void)cancelled; }
    virtual void tencentDidNotNetWork() {}
    virtual void tencentDidLogout() {}
};

// The parameters of the Qzone add-share call: what the share shows and where it links.
struct AddShareParams {
    std::string title;
    std::string comment;
    std::string summary;
    std::vector<std::string> images;
    std::string url;
    std::string nswb; // "1": not also posted to Tencent Weibo
};

class TencentOAuth : public std::enable_shared_from_this<TencentOAuth> {
public:
    // initWithAppId:andDelegate:. The newest object made is the one callback addresses go to.
    static std::shared_ptr<TencentOAuth> create(const std::string& appId,
                                                std::weak_ptr<TencentSessionDelegate> delegate);
    ~TencentOAuth();

    const std::string& appId() const { return appId_; }
    void setDelegate(std::weak_ptr<TencentSessionDelegate> d) { delegate_ = std::move(d); }
    // Starts a sign-in through the QQ application; false when QQ is not installed (the delegate then
    // hears nothing). The answer arrives as a callback address or through completeLogin/failLogin.
    bool authorize(const std::vector<std::string>& permissions);
    bool isAuthorizing() const { return authorizing_; }

    const std::string& accessToken() const { return accessToken_; }
    void setAccessToken(const std::string& t) { accessToken_ = t; }
    const std::string& openId() const { return openId_; }
    void setOpenId(const std::string& id) { openId_ = id; }
    core::TimePoint expirationDate() const { return expirationDate_; }
    void setExpirationDate(core::TimePoint t) { expirationDate_ = t; }
    // The token is present and not expired (on core::Clock).
    bool isSessionValid() const;
    // Forgets the token and open id; the delegate hears tencentDidLogout.
    void logout();
    // Sends a share to Qzone with the signed-in session; false (refused, nothing sent) without a valid
    // session, without a page address or when the test side refuses it.
    bool addShareWithParams(const AddShareParams& params);

    // Whether the address is a callback of the live object's app id; a sign-in answer in it is applied.
    static bool HandleOpenURL(const std::string& url);
    static bool iphoneQQInstalled();
    static bool iphoneQQSupportSSOLogin();

    // ---- Test side: the QQ application's answers ----
    void completeLogin(const std::string& accessToken, const std::string& openId, double expiresIn);
    void failLogin(bool cancelled);
    // The QQ application finds no network during a sign-in.
    void failNetwork();
    static void setInstalled(bool installed);
    // Whether the next add-share calls are accepted (true after reset).
    static void setAddShareAccepted(bool accepted);
    static std::vector<AddShareParams> addedShares();
    // "create" {appId}, "authorize" {permissions}, "HandleOpenURL" {url, handled}, "logout",
    // "addShare" {title, url, accepted}.
    static CallLog& log();
    static void reset();

private:
    TencentOAuth(std::string appId, std::weak_ptr<TencentSessionDelegate> delegate);
    std::string appId_;
    std::weak_ptr<TencentSessionDelegate> delegate_;
    bool authorizing_ = false;
    std::string accessToken_;
    std::string openId_;
    core::TimePoint expirationDate_ = 0;
};

// Share objects.
struct QQApiObject {
    enum Kind { Text, Audio, News };
    Kind kind = Text;
    std::string text; // Text
    std::string title;
    std::string description;
    std::string url;      // Audio: the page address; News: the article address
    std::string flashURL; // Audio: the stream address
    std::string previewImageURL;
};

struct SendMessageToQQReq {
    QQApiObject message;
};

enum QQApiSendResultCode : int {
    EQQAPISENDSUCESS = 0,
    EQQAPIQQNOTINSTALLED = 1,
    EQQAPIQQNOTSUPPORTAPI = 2,
    EQQAPIMESSAGETYPEINVALID = 3,
    EQQAPIMESSAGECONTENTNULL = 4,
    EQQAPIMESSAGECONTENTINVALID = 5,
    EQQAPIAPPNOTREGISTED = 6,
    EQQAPISENDFAILD = -1,
    EQQAPIQZONENOTSUPPORTTEXT = 10000,
    EQQAPIQZONENOTSUPPORTIMAGE = 10001,
};

class QQApiInterface {
public:
    QQApiInterface() = delete;
    static QQApiSendResultCode sendReq(const SendMessageToQQReq& request);
    static QQApiSendResultCode SendReqToQZone(const SendMessageToQQReq& request);

    // ---- Test side ----
    struct Sent {
        bool toQZone = false;
        SendMessageToQQReq request;
    };
    static std::vector<Sent> sentRequests();
    static void reset();
};

} // namespace sdk
