#pragma once
// SigMutableURLRequest: an OAuth 1.0 request signer with the parameter rules of the Tencent Weibo open
// platform. For a request to the Tencent host the call's own parameters ("clientip", "content",
// "pic_url", the music fields, "format", "name") are signed together with the OAuth parameters, which
// then travel in the query or the body (getURLParmas()); a request to any other host is signed by the
// default rule and carries an "Authorization" header after prepare().
//
//   auto signer = SigMutableURLRequest::withContent(url, consumer, accessToken, "", status);
//   signer.setHTTPMethod("POST");
//   signer.prepare();
//   body = "clientip=127.0.0.1&content=" + encode(status) + "&" + signer.getURLParmas();
//
// Which of content, imageUrl, musicUrl and friendName are unset and which are set (possibly empty)
// selects the signing rule, so each factory's defaults matter. The nonce and timestamp are made at
// creation and never change: getURLParmas() repeats prepare()'s signature.
//
// Thread contract: a value; one thread at a time.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/community/relay/RelayOAuth.h"

class SigMutableURLRequest {
public:
    // initWithURL:consumer:token:realm:signatureProvider: (no token: an empty one).
    static SigMutableURLRequest withURL(std::string url, RelayOAuthConsumer consumer,
                                        std::optional<RelayOAuthToken> token, std::string realm);
    static SigMutableURLRequest withContent(std::string url, RelayOAuthConsumer consumer,
                                            std::optional<RelayOAuthToken> token, std::string realm,
                                            std::string content);
    static SigMutableURLRequest withContentImage(std::string url, RelayOAuthConsumer consumer,
                                                 std::optional<RelayOAuthToken> token, std::string realm,
                                                 std::string content, std::string imageUrl);
    static SigMutableURLRequest withMusic(std::string url, RelayOAuthConsumer consumer,
                                          std::optional<RelayOAuthToken> token, std::string realm,
                                          std::string content, std::string imageUrl, std::string musicUrl,
                                          std::string musicTitle, std::string musicAuthor);
    static SigMutableURLRequest withFriendName(std::string url, RelayOAuthConsumer consumer,
                                               std::optional<RelayOAuthToken> token, std::string realm,
                                               std::string friendName);
    static SigMutableURLRequest withStatus(std::string url, RelayOAuthConsumer consumer,
                                           std::optional<RelayOAuthToken> token, std::string realm,
                                           std::string status);
    // initWithURL:…:nonce:timestamp: (fixed values, for known vectors).
    static SigMutableURLRequest withNonce(std::string url, RelayOAuthConsumer consumer,
                                          std::optional<RelayOAuthToken> token, std::string realm,
                                          std::string nonce, std::string timestamp);

    // The request itself.
    const std::string& URL() const { return url_; }
    void setURL(std::string url) { url_ = std::move(url); }
    const std::string& HTTPMethod() const { return method_; }
    void setHTTPMethod(std::string method) { method_ = std::move(method); }
    const std::string& HTTPBody() const { return body_; }
    void setHTTPBody(std::string body) { body_ = std::move(body); }
    void setValueForHTTPHeaderField(const std::string& value, const std::string& field);
    std::optional<std::string> valueForHTTPHeaderField(const std::string& field) const;
    const std::vector<std::pair<std::string, std::string>>& allHTTPHeaderFields() const { return headers_; }
    // Seconds; 10 at creation.
    double timeoutInterval() const { return timeout_; }
    void setTimeoutInterval(double seconds) { timeout_ = seconds; }

    // OAuth state.
    const RelayOAuthConsumer& consumer() const { return consumer_; }
    const RelayOAuthToken& token() const { return token_; }
    const std::string& realm() const { return realm_; }
    const std::string& signature() const { return signature_; }
    const std::string& nonce() const { return nonce_; }
    const std::string& timestamp() const { return timestamp_; }
    bool didPrepare() const { return didPrepare_; }
    // Replaces the nonce and the timestamp made at creation (fixed values for known vectors of the call
    // rules, which the fixed-nonce factory cannot make); before prepare().
    void setNonceAndTimestamp(std::string nonce, std::string timestamp) {
        nonce_ = std::move(nonce);
        timestamp_ = std::move(timestamp);
    }
    // Adds an extra OAuth parameter; an empty name or value adds nothing.
    void setOAuthParameterName(const std::string& name, const std::string& value);

    // Signs once (later calls do nothing); a request to another host than the Tencent host gets the
    // "Authorization" header.
    void prepare();
    // Signs and answers the standard OAuth 1.0 header value.
    std::string getOauthHeader();
    // Signs again (same nonce and timestamp, so the same signature) and answers the OAuth parameters as a
    // query or body fragment.
    std::string getURLParmas();
    // The signature base string by the first rule that applies.
    std::string signatureBaseString() const;

    // Whether the address's host is the Tencent host (relay_config::tencentHost()).
    bool isTencentHost() const;

    // The nonce rules: the Tencent host's decimal nonce (123400 up to 123400 + 9876599, excluded) and a
    // UUID string for any other host.
    static std::string generateTencentNonce();
    static std::string generateTimestamp();

private:
    SigMutableURLRequest(std::string url, RelayOAuthConsumer consumer, std::optional<RelayOAuthToken> token,
                         std::string realm);
    void sign();
    std::string urlWithoutQuery() const;
    std::vector<std::pair<std::string, std::string>> ownParameters() const;

    std::string url_;
    std::string method_ = "GET";
    std::string body_;
    std::vector<std::pair<std::string, std::string>> headers_;
    double timeout_ = 10;

    RelayOAuthConsumer consumer_;
    RelayOAuthToken token_;
    std::string realm_;
    std::string signature_;
    std::string nonce_;
    std::string timestamp_;
    std::map<std::string, std::string> extraOAuthParameters_;
    bool didPrepare_ = false;

    std::optional<std::string> content_;
    std::optional<std::string> status_;
    std::optional<std::string> friendName_;
    std::optional<std::string> imageUrl_;
    std::optional<std::string> musicUrl_;
    std::optional<std::string> musicTitle_;
    std::optional<std::string> musicAuthor_;
};
