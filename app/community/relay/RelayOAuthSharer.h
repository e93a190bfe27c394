#pragma once
// RelayOAuthSharer: a sharer that signs in through a web page, with OAuth 2.0 (implicit grant; chosen when
// requestURL is empty) or OAuth 1.0a (request token, authorisation page, access token; signed by
// SigMutableURLRequest), restores stored tokens, checks the Sina Weibo token's expiry and signs out.
//
// Stored state, per sharer id, only in the keychain (RelayCredentials): "accessToken" (OAuth 2.0),
// "accessKey", "accessSecret", "sessionHandle", "accessPin" (OAuth 1.0a). The user default
// "SinaExpirationDate" (seconds since 1970) is when the Sina Weibo token counts as expired. A sign-in
// either stores everything it obtained or nothing.
//
// Thread contract: main thread only.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/community/relay/RelayOAuth.h"
#include "app/community/relay/RelaySharer.h"

class RelayOAuthView;
class SigMutableURLRequest;
namespace net {
class HttpRequest;
}

inline constexpr const char* kSinaExpirationDateKey = "SinaExpirationDate";

class RelayOAuthSharer : public RelaySharer {
public:
    // Messages by the language rule ("AppleLanguages" first entry "zh-Hans": Chinese).
    static bool usesChinese();

    // OAuth configuration (set by the subclass at creation).
    std::string consumerKey_;
    std::string secretKey_;
    std::string authorizeCallbackURL_;
    std::string authorizeURL_;
    std::string requestURL_; // empty: OAuth 2.0
    std::string accessURL_;

    const std::optional<RelayOAuthToken>& accessToken() const { return accessToken_; }
    const std::optional<RelayOAuthToken>& requestToken() const { return requestToken_; }
    const std::map<std::string, std::string>& authorizeResponseQueryVars() const { return queryVars_; }
    std::shared_ptr<RelayOAuthView> authorizeView() const { return view_; }

    // Only "RelaySina" has an expiry date: a stored date later than now answers NO; a past date is removed
    // together with the stored "accessToken" (YES); no date or another sharer id answers YES.
    bool isNeedToRefreshTheToken();
    bool isAuthorized() override { return restoreAccessToken(); }
    bool restoreAccessToken();
    void promptAuthorization() override;

    // The OAuth 2.0 sign-in.
    std::map<std::string, std::string> getOauthCodeUrl() const;
    static std::string generateURL(const std::string& base,
                                   const std::vector<std::pair<std::string, std::string>>& params);
    void getOAuthAccessToken();

    // The OAuth 1.0a sign-in.
    // A token step's request, signed with the method it is sent with: for the Tencent host a GET to the
    // address without its query and the signer's query form of the OAuth parameters; for any other host a
    // POST to the address with the OAuth "Authorization" header.
    static std::shared_ptr<net::HttpRequest> signedRequest(SigMutableURLRequest& signer);
    void tokenRequest();
    void tokenAuthorize();
    void tokenAuthorizeView(bool success, const std::map<std::string, std::string>& queryParams,
                            const std::optional<core::Error>& error);
    void tokenAuthorizeCancelledView();
    void tokenAccess(bool refresh = false);
    bool storeAccessToken();
    void refreshToken();
    void tryPendingAction() override;

    // Removes the sharer's stored token and keys ("accessPin" and the expiry date stay) and the cookies of
    // the sign-in pages.
    static void logout(const std::string& sharerId);
    static void deleteStoredAccessToken(const std::string& sharerId);

    // The OAuth view hides itself through this.
    void hideAuthorizeView();

protected:
    bool isSigningIn() const override { return view_ != nullptr; }
    RelayOAuthConsumer consumer() const { return RelayOAuthConsumer{consumerKey_, secretKey_}; }
    void failRequestStep(const std::optional<core::Error>& error);
    void failAccessStep(const std::optional<core::Error>& error);
    void requestTokenReceived(RelayOAuthToken token);
    void accessTokenReceived(RelayOAuthToken token);
    // Presents the sign-in page at `url` over the root screen.
    void presentAuthorizeView(const std::string& url);

    // One signed step of the OAuth 1.0a sign-in, to `url` with `token`. The request holds the sharer until
    // its reply has been handled. A reply without a token (or a status of 400 and above) fails the step
    // through `fail` with the problem's text ("%@": the sharer's title); a token goes to `received`.
    struct TokenStepProblem {
        const char* chinese;
        const char* english;
    };
    using StepFailure = void (RelayOAuthSharer::*)(const std::optional<core::Error>&);
    using TokenReceiver = void (RelayOAuthSharer::*)(RelayOAuthToken);
    void sendTokenStep(const std::string& url, const std::optional<RelayOAuthToken>& token,
                       const TokenStepProblem& problem, StepFailure fail, TokenReceiver received);

    std::optional<RelayOAuthToken> requestToken_;
    std::optional<RelayOAuthToken> accessToken_;
    std::map<std::string, std::string> queryVars_;
    std::shared_ptr<RelayOAuthView> view_;
};
