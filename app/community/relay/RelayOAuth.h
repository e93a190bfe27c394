#pragma once
// The OAuth 1.0 building blocks the Weibo sharers sign with: the consumer (app key and secret), a token
// (key, secret, session handle and the verifier kept as `pin`), OAuth percent-encoding, a reader of token
// reply bodies, and the HMAC-SHA1 signature provider.
//
// Never log a secret, a token or a signature.
//
// Thread contract: plain values and pure functions, any thread.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct RelayOAuthConsumer {
    std::string key;
    std::string secret;
};

struct RelayOAuthToken {
    std::string key;
    std::string secret;
    std::string sessionHandle;
    std::string pin; // the verifier of the authorisation ("oauth_verifier")

    // A token reply body ("oauth_token=…&oauth_token_secret=…[&oauth_session_handle=…]"). Nothing when the
    // body lacks the key or the secret, names one of them twice, or has a malformed pair: a half-read
    // token is never used.
    static std::optional<RelayOAuthToken> fromReplyBody(std::string_view body);
};

namespace relay_oauth {

// OAuth percent-encoding: UTF-8, every byte outside "A-Z a-z 0-9 - . _ ~" as "%XX" (upper case).
std::string encode(std::string_view text);

// Splits "a=1&b=2" into pairs in order, without unescaping. Pieces that are not exactly "name=value"
// are skipped.
std::vector<std::pair<std::string, std::string>> splitQuery(std::string_view query);

// The HMAC-SHA1 signature provider: Base64 of HMAC-SHA1(base, key).
struct HmacSha1Provider {
    static constexpr const char* kName = "HMAC-SHA1";
    static std::string sign(std::string_view base, std::string_view key);
};

} // namespace relay_oauth
