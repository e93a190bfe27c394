#pragma once
// The two Weibo sharers.
//
// RelaySina posts to the Sina Weibo open API (version 2) after the OAuth 2.0 sign-in, the access token as
// a form field: a status ("/2/statuses/update.json"), a status with a picture address
// ("/2/statuses/upload_url_text.json") or with a picture ("/2/statuses/upload.json", PNG), and the follow
// of the product's account ("/2/friendships/create.json"). A reply completes the share only when it is 2xx
// and a JSON object without "error"; "already followed" is silent; any other reply shows "发送失败！".
//
// RelayTencent posts to the Tencent Weibo open platform after the OAuth 1.0a sign-in, every call signed by
// SigMutableURLRequest with the OAuth parameters in the body: "/api/t/add" (status), "/api/t/add_pic_url"
// (link item: status and picture address), "/api/t/add_multi" (music item), "/api/t/add_pic" (picture,
// multipart) and "/api/friends/add" (follow). A reply below 400 succeeds; the item's own call completes
// the share (a text item too); an image item without a picture fails without sending anything.
//
// Both: one sharer per share (RelaySharer::shareItem), the compose form before sending.
//
// Thread contract: main thread only.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/community/relay/RelayOAuthSharer.h"
#include "app/community/relay/RelayWeiboForm.h"

namespace net {
class HttpRequest;
}
class WebViewController;

// Registers "RelaySina" and "RelayTencent" with Relay (the callers' entry), once at start-up.
void RelayRegisterWeiboSharers();

class RelaySina : public RelayOAuthSharer, public RelayWeiboFormDelegate {
public:
    static constexpr const char* kTitle = "新浪微博";
    RelaySina();
    static std::shared_ptr<RelaySina> create() { return std::make_shared<RelaySina>(); }

    std::string sharerTitle() const override { return kTitle; }
    std::string sharerId() const override { return "RelaySina"; }
    bool canShareText() const override { return true; }
    bool canShareURL() const override { return true; }
    bool canShareImage() const override { return true; }
    bool shouldAutoShare() const override { return false; }

    void show() override;
    void showSinaForm();
    bool validate();
    bool send() override;
    // False when there was nothing to post (the failure is reported; nothing was sent).
    bool sendImageOauth2();
    void sendTextOauth2();
    void followMeOauth2();
    std::shared_ptr<RelayWeiboForm> form() const { return form_; }

    void sendForm(RelayWeiboForm& form) override;
    void followAccount() override { followMeOauth2(); }
    void hideFromForm() override { hideSharer(true); }

    void requestFinished(const std::shared_ptr<net::HttpRequest>& request);
    void requestFailed(const std::shared_ptr<net::HttpRequest>& request);

private:
    void post(const std::string& path, const std::string& body, const std::string& contentType);
    std::shared_ptr<RelayWeiboForm> form_;
};

class RelayTencent : public RelayOAuthSharer, public RelayWeiboFormDelegate {
public:
    static constexpr const char* kTitle = "腾讯微博";
    static constexpr const char* kErrorDomainTencent = "Tencent";
    RelayTencent();
    static std::shared_ptr<RelayTencent> create() { return std::make_shared<RelayTencent>(); }

    std::string sharerTitle() const override { return kTitle; }
    std::string sharerId() const override { return "RelayTencent"; }
    bool canShareText() const override { return true; }
    bool canShareURL() const override { return true; }
    bool canShareImage() const override { return true; }
    bool shouldAutoShare() const override { return false; }

    void show() override;
    void showTencentForm();
    bool validate();
    bool send() override;
    void sendStatus(bool completesShare);
    void sendImageWithUrl();
    // False when there was no picture to upload (the failure is reported; nothing was sent).
    bool sendImage();
    void sendMusicUrl();
    void followMe();
    std::shared_ptr<RelayWeiboForm> form() const { return form_; }

    void sendForm(RelayWeiboForm& form) override;
    void followAccount() override { followMe(); }
    void hideFromForm() override { hideSharer(true); }

    // The error text of an unsuccessful status or follow reply ("Unknown Error" without the marker).
    static std::string errorTextOf(const std::string& reply);

private:
    enum class Call { Status, StatusOnly, ImageWithUrl, Image, Music, Follow };
    void start(const std::shared_ptr<net::HttpRequest>& request, Call call);
    void finished(const std::shared_ptr<net::HttpRequest>& request, Call call);
    std::shared_ptr<RelayWeiboForm> form_;
};

// A page reader for a sign-in page that shows its verifier as text. Nothing in the app calls it.
class RelaySinaUtils {
public:
    RelaySinaUtils() = delete;
    // The verifier shown on the page: the first run of exactly six ASCII digits in the page's body text
    // that a non-digit ends; nothing when the page is empty or has no such run.
    static std::optional<std::string> getOAuthVerifier(const WebViewController& webView);
    // The same rule over a text (a run at the very end of the text is not taken).
    static std::optional<std::string> verifierInText(std::string_view text);
};
