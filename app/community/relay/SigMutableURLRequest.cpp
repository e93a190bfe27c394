/*
 * Computes OAuth 1.0 HMAC-SHA1 signatures and writes the parameters that go with them. A factory
 * stores the address, the keys and the optional fields of one kind of call; which of those have a
 * value selects the signed parameter set in signatureBaseString(). After the method and headers
 * are set, prepare() stores an Authorization header for hosts other than Tencent's, while
 * getURLParmas() returns the parameters for a Tencent body or query. Both sign the current fields,
 * with the nonce and timestamp fixed at construction, so signing again without a change gives the
 * same result.
 */
#include "app/community/relay/SigMutableURLRequest.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/community/relay/RelayConfig.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/Clock.h"
#include "platform/core/Random.h"
#include "platform/core/Url.h"

namespace {

using relay_oauth::encode;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// A text shorter than the prefix is no match. The casts to unsigned char are required because
// tolower() is undefined for negative char values.
bool sigStartsWithCaseless(const std::string& text, const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

} // namespace

// A missing token becomes a default one, so the later code tests for an empty key or pin and not
// for a missing token.
SigMutableURLRequest::SigMutableURLRequest(std::string url, RelayOAuthConsumer consumer,
                                           std::optional<RelayOAuthToken> token, std::string realm)
    : url_(std::move(url)), consumer_(std::move(consumer)), token_(token.value_or(RelayOAuthToken{})),
      realm_(std::move(realm)) {
    timestamp_ = generateTimestamp();
    // isTencentHost() reads url_, which the initializer list has already set. Tencent hosts get a
    // numeric nonce, others a UUID.
    nonce_ = isTencentHost() ? generateTencentNonce() : MWUtilityClass::generateUuidString();
}

// Sets none of the optional fields, so the signature covers the OAuth parameters and whatever
// ownParameters() finds.
SigMutableURLRequest SigMutableURLRequest::withURL(std::string url, RelayOAuthConsumer consumer,
                                                   std::optional<RelayOAuthToken> token, std::string realm) {
    return SigMutableURLRequest(std::move(url), std::move(consumer), std::move(token), std::move(realm));
}

// Having content_ without imageUrl_ is what selects the plain status set on a Tencent host.
SigMutableURLRequest SigMutableURLRequest::withContent(std::string url, RelayOAuthConsumer consumer,
                                                       std::optional<RelayOAuthToken> token,
                                                       std::string realm, std::string content) {
    SigMutableURLRequest r(std::move(url), std::move(consumer), std::move(token), std::move(realm));
    r.content_ = std::move(content);
    return r;
}

// The image address moves the request from the plain status set to the one with "pic_url". The
// test is whether a value was given, so even an empty address counts.
SigMutableURLRequest SigMutableURLRequest::withContentImage(std::string url, RelayOAuthConsumer consumer,
                                                            std::optional<RelayOAuthToken> token,
                                                            std::string realm, std::string content,
                                                            std::string imageUrl) {
    SigMutableURLRequest r(std::move(url), std::move(consumer), std::move(token), std::move(realm));
    r.content_ = std::move(content);
    r.imageUrl_ = std::move(imageUrl);
    return r;
}

// Fills all five fields. musicUrl_ selects the music set, but only because imageUrl_ has a value
// too; otherwise the content test, which comes first, would match.
SigMutableURLRequest SigMutableURLRequest::withMusic(std::string url, RelayOAuthConsumer consumer,
                                                     std::optional<RelayOAuthToken> token, std::string realm,
                                                     std::string content, std::string imageUrl,
                                                     std::string musicUrl, std::string musicTitle,
                                                     std::string musicAuthor) {
    SigMutableURLRequest r(std::move(url), std::move(consumer), std::move(token), std::move(realm));
    r.content_ = std::move(content);
    r.imageUrl_ = std::move(imageUrl);
    r.musicUrl_ = std::move(musicUrl);
    r.musicTitle_ = std::move(musicTitle);
    r.musicAuthor_ = std::move(musicAuthor);
    return r;
}

// Leaves content_ unset, which both signatureBaseString() and getURLParmas() rely on to recognise
// a friend request.
SigMutableURLRequest SigMutableURLRequest::withFriendName(std::string url, RelayOAuthConsumer consumer,
                                                          std::optional<RelayOAuthToken> token,
                                                          std::string realm, std::string friendName) {
    SigMutableURLRequest r(std::move(url), std::move(consumer), std::move(token), std::move(realm));
    r.friendName_ = std::move(friendName);
    return r;
}

// status_ is read only in the last branch of signatureBaseString(), where it adds "source" and
// "status" to the signature.
SigMutableURLRequest SigMutableURLRequest::withStatus(std::string url, RelayOAuthConsumer consumer,
                                                      std::optional<RelayOAuthToken> token, std::string realm,
                                                      std::string status) {
    SigMutableURLRequest r(std::move(url), std::move(consumer), std::move(token), std::move(realm));
    r.status_ = std::move(status);
    return r;
}

// Replaces the generated nonce and timestamp with the given ones. With all inputs fixed, the
// signature can be repeated exactly.
SigMutableURLRequest SigMutableURLRequest::withNonce(std::string url, RelayOAuthConsumer consumer,
                                                     std::optional<RelayOAuthToken> token, std::string realm,
                                                     std::string nonce, std::string timestamp) {
    SigMutableURLRequest r(std::move(url), std::move(consumer), std::move(token), std::move(realm));
    r.nonce_ = std::move(nonce);
    r.timestamp_ = std::move(timestamp);
    return r;
}

// Keeps one entry per name by replacing the old value. Names are compared with their case, so
// Content-Type must be written exactly that way for ownParameters() to find it.
void SigMutableURLRequest::setValueForHTTPHeaderField(const std::string& value, const std::string& field) {
    for (auto& [name, old] : headers_) {
        if (name == field) {
            old = value;
            return;
        }
    }
    headers_.emplace_back(field, value);
}

std::optional<std::string> SigMutableURLRequest::valueForHTTPHeaderField(const std::string& field) const {
    for (const auto& [name, value] : headers_) {
        if (name == field) return value;
    }
    return std::nullopt;
}

void SigMutableURLRequest::setOAuthParameterName(const std::string& name, const std::string& value) {
    // An empty name or value is ignored, so it neither adds a parameter nor clears one set before.
    // A repeated name replaces the earlier value.
    if (name.empty() || value.empty()) return;
    extraOAuthParameters_[name] = value;
}

bool SigMutableURLRequest::isTencentHost() const {
    const std::string host = relay_config::hostOf(url_);
    // The empty test keeps an address without a recognisable host from matching a configured host
    // that is empty as well.
    return !host.empty() && host == relay_config::tencentHost();
}

std::string SigMutableURLRequest::generateTencentNonce() {
    uint32_t random = 0;
    core::secureRandomBytes(&random, sizeof random);
    // The remainder runs from 0 to 9876598, so the nonce lies between 123400 and 9999998 and has
    // six or seven digits.
    return std::to_string(static_cast<uint64_t>(random % 9876599u) + 123400u);
}

std::string SigMutableURLRequest::generateTimestamp() {
    // OAuth timestamps are whole numbers, so the fraction is dropped: 12.9 gives "12".
    return std::to_string(static_cast<int64_t>(std::floor(core::Clock::current())));
}

std::string SigMutableURLRequest::urlWithoutQuery() const {
    // Without "?" or "#" the search returns npos, and substr() then gives the whole address. Query
    // parameters are not lost to the signature; for GET they come in through ownParameters().
    return url_.substr(0, url_.find_first_of("?#"));
}

// Returns the request's own parameters for signing: the query of a GET, the form body of any other
// method. A multipart body gives none, since OAuth 1.0 signs only form-encoded bodies.
Pairs SigMutableURLRequest::ownParameters() const {
    if (auto type = valueForHTTPHeaderField("Content-Type");
        type && sigStartsWithCaseless(*type, "multipart/form-data"))
        return {};
    std::string query;
    if (method_ == "GET") {
        const auto mark = url_.find('?');
        // For "h?a=1#x", mark is 1 and "#" is at 5, so the length is 3 and the query is "a=1".
        // Without a "#" the length becomes very large and substr() stops at the end of the
        // address.
        if (mark != std::string::npos) query = url_.substr(mark + 1, url_.find('#', mark) - mark - 1);
    } else {
        query = body_;
    }
    Pairs pairs;
    for (auto [name, value] : relay_oauth::splitQuery(query)) {
        // The parameters are signed in their plain form, encoded once by the OAuth rule.
        std::replace(value.begin(), value.end(), '+', ' ');
        auto plainName = core::url::percentUnescape(name);
        auto plainValue = core::url::percentUnescape(value);
        pairs.emplace_back(plainName.value_or(name), plainValue.value_or(value));
    }
    return pairs;
}

// Builds method, address and parameters, joined by "&", as the text to be signed. The first
// matching branch wins, so their order matters. Each set must agree with what getURLParmas() and
// the callers put into the request, because the server computes the signature from what it
// receives.
std::string SigMutableURLRequest::signatureBaseString() const {
    const std::string method = relay_oauth::HmacSha1Provider::kName;
    const bool tencent = isTencentHost();
    Pairs pairs;
    const auto oauthSix = [&](Pairs& out) {
        out.emplace_back("oauth_consumer_key", consumer_.key);
        out.emplace_back("oauth_nonce", nonce_);
        out.emplace_back("oauth_signature_method", method);
        out.emplace_back("oauth_timestamp", timestamp_);
        out.emplace_back("oauth_token", token_.key);
        out.emplace_back("oauth_version", "1.0");
    };
    // Without a pin, a Tencent request is signed with the callback address and without a token,
    // whatever other fields are set. getURLParmas() makes the same test first.
    if (tencent && token_.pin.empty()) {
        pairs = {{"oauth_callback", relay_config::storePageURL()},
                 {"oauth_consumer_key", consumer_.key},
                 {"oauth_nonce", nonce_},
                 {"oauth_signature_method", method},
                 {"oauth_timestamp", timestamp_},
                 {"oauth_version", "1.0"}};
    } else if (tencent && content_ && !imageUrl_) {
        pairs = {{"clientip", "127.0.0.1"}, {"content", *content_}};
        oauthSix(pairs);
    } else if (tencent && content_ && imageUrl_ && !musicUrl_) {
        pairs = {{"clientip", "127.0.0.1"}, {"content", *content_}};
        oauthSix(pairs);
        pairs.emplace_back("pic_url", *imageUrl_);
    } else if (tencent && musicUrl_) {
        pairs = {{"format", "json"},
                 {"content", content_.value_or("")},
                 {"clientip", "127.0.0.1"},
                 {"music_url", *musicUrl_},
                 {"music_title", musicTitle_.value_or("")},
                 {"music_author", musicAuthor_.value_or("")}};
        oauthSix(pairs);
    } else if (tencent && friendName_) {
        pairs = {{"format", "json"}, {"name", *friendName_}};
        oauthSix(pairs);
    } else {
        pairs = {{"oauth_consumer_key", consumer_.key},
                 {"oauth_signature_method", method},
                 {"oauth_timestamp", timestamp_},
                 {"oauth_nonce", nonce_},
                 {"oauth_version", "1.0"}};
        // The token and the verifier are signed only when present, so this branch serves requests
        // made before and after sign-in.
        if (!token_.key.empty()) pairs.emplace_back("oauth_token", token_.key);
        if (!token_.pin.empty()) pairs.emplace_back("oauth_verifier", token_.pin);
        if (status_) {
            pairs.emplace_back("source", relay_config::sinaAppKey());
            pairs.emplace_back("status", *status_);
        }
    }
    for (const auto& [name, value] : extraOAuthParameters_)
        pairs.emplace_back(name, value);
    for (auto& pair : ownParameters())
        pairs.push_back(std::move(pair));

    // Pairs are encoded before sorting, so the order in which the branches add them has no effect.
    // The joined text is then encoded once more: "b=2" and "a=1" become "a=1&b=2" and finally
    // "a%3D1%26b%3D2".
    std::vector<std::string> encoded;
    encoded.reserve(pairs.size());
    for (const auto& [name, value] : pairs)
        encoded.push_back(encode(name) + "=" + encode(value));
    std::sort(encoded.begin(), encoded.end());
    std::string joined;
    for (const auto& pair : encoded) {
        if (!joined.empty()) joined += '&';
        joined += pair;
    }
    return method_ + "&" + encode(urlWithoutQuery()) + "&" + encode(joined);
}

void SigMutableURLRequest::sign() {
    // The "&" stays even when the token secret is empty, as before a token has been issued; OAuth
    // requires it in the key.
    const std::string key = encode(consumer_.secret) + "&" + encode(token_.secret);
    signature_ = relay_oauth::HmacSha1Provider::sign(signatureBaseString(), key);
}

// Signs first, so the header reflects the current fields. The realm is written to the header but
// takes no part in the signature.
std::string SigMutableURLRequest::getOauthHeader() {
    sign();
    const auto quoted = [](const std::string& name, const std::string& value) {
        return name + "=\"" + encode(value) + "\"";
    };
    std::string header =
        "OAuth " + quoted("realm", realm_) + ", " + quoted("oauth_consumer_key", consumer_.key);
    if (!token_.key.empty()) header += ", " + quoted("oauth_token", token_.key);
    header += ", " + quoted("oauth_signature_method", relay_oauth::HmacSha1Provider::kName) + ", " +
              quoted("oauth_signature", signature_) + ", " + quoted("oauth_timestamp", timestamp_) + ", " +
              quoted("oauth_nonce", nonce_) + ", oauth_version=\"1.0\"";
    for (const auto& [name, value] : extraOAuthParameters_)
        header += ", " + quoted(name, value);
    return header;
}

// Works once; later calls return at once. The method and headers must be set before it, since the
// stored header is not renewed. On a Tencent host the signature is computed but no header is
// stored, because the parameters travel in the text from getURLParmas().
void SigMutableURLRequest::prepare() {
    if (didPrepare_) return;
    didPrepare_ = true;
    const std::string header = getOauthHeader();
    if (!isTencentHost()) setValueForHTTPHeaderField(header, "Authorization");
}

// Signs again, so it does not depend on prepare(). The cases follow the branches of
// signatureBaseString(): no pin adds the callback, a friend request adds "format" and "name", and
// a request without content adds the verifier. With content, only OAuth parameters are returned
// and the caller writes the other fields itself.
std::string SigMutableURLRequest::getURLParmas() {
    sign();
    const std::string method = encode(relay_oauth::HmacSha1Provider::kName);
    const std::string common = "oauth_consumer_key=" + encode(consumer_.key) + "&oauth_nonce=" + nonce_ +
                               "&oauth_signature_method=" + method + "&oauth_timestamp=" + timestamp_;
    if (token_.pin.empty()) {
        // The signature is encoded because Base64 text can contain "+", "/" and "=", which have a
        // meaning of their own in a form body.
        return "oauth_callback=" + encode(relay_config::storePageURL()) + "&" + common +
               "&oauth_version=1.0&oauth_signature=" + encode(signature_);
    }
    if (!content_ && friendName_) {
        return "format=json&name=" + *friendName_ + "&" + common + "&oauth_token=" + token_.key +
               "&oauth_version=1.0&oauth_signature=" + encode(signature_);
    }
    if (!content_) {
        return common + "&oauth_token=" + token_.key +
               "&oauth_version=1.0&oauth_signature=" + encode(signature_) + "&oauth_verifier=" + token_.pin;
    }
    return common + "&oauth_token=" + token_.key + "&oauth_version=1.0&oauth_signature=" + encode(signature_);
}
