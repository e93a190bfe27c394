/*
 * Encodes, splits and signs the texts of OAuth 1.0 and turns a token reply into a token.
 * fromReplyBody relies on splitQuery for the pairs and takes their values as sent, without
 * unescaping. No state is kept between calls.
 */
#include "app/community/relay/RelayOAuth.h"

#include <set>

#include "platform/core/Base64.h"
#include "platform/core/Digest.h"

namespace relay_oauth {

std::string encode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    // Unsigned, so that UTF-8 bytes above 127 still give indexes 0 to 15 into kHex; byte 0xE4
    // becomes "%E4".
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> splitQuery(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t start = 0;
    // An end at the query's size sets start one past it and ends the loop: "a=1&b=2" is cut at 3
    // and 7, then start is 8.
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string_view::npos) end = query.size();
        const std::string_view piece = query.substr(start, end - start);
        const size_t eq = piece.find('=');
        if (eq != std::string_view::npos && piece.find('=', eq + 1) == std::string_view::npos) {
            pairs.emplace_back(std::string(piece.substr(0, eq)), std::string(piece.substr(eq + 1)));
        }
        start = end + 1;
    }
    return pairs;
}

// The digest takes the key first, the reverse of this method's order.
std::string HmacSha1Provider::sign(std::string_view base, std::string_view key) {
    return core::base64::encode(core::digest::hmacSha1(key, base));
}

} // namespace relay_oauth

std::optional<RelayOAuthToken> RelayOAuthToken::fromReplyBody(std::string_view body) {
    std::string text(body);
    // Without this a line end after the last pair would become part of its value.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    RelayOAuthToken token;
    std::set<std::string> seen;
    for (const auto& [name, value] : relay_oauth::splitQuery(text)) {
        // A repeated name, whichever it is, rejects the whole reply, as nothing tells which value
        // counts.
        if (!seen.insert(name).second) return std::nullopt;
        if (name == "oauth_token") token.key = value;
        if (name == "oauth_token_secret") token.secret = value;
        if (name == "oauth_session_handle") token.sessionHandle = value;
    }
    if (token.key.empty() || token.secret.empty()) return std::nullopt;
    return token;
}
