#include "app/account/GWSignInCallback.h"

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>

#include "platform/core/Url.h"

namespace {

// The address without its query or fragment.
std::string withoutQuery(const std::string& url) {
    return url.substr(0, url.find_first_of("?#"));
}

// The query's keys, each percent-decoded, with their decoded values (nothing for a value that is absent,
// holds a second "=" or does not decode). Pieces whose key does not decode are skipped. A key given twice
// (also once plain and once encoded, and whatever its values) makes the whole query unusable: nothing.
std::optional<std::map<std::string, std::optional<std::string>>> queryPairs(const std::string& url) {
    std::map<std::string, std::optional<std::string>> pairs;
    const auto mark = url.find('?');
    if (mark == std::string::npos) return pairs;
    std::string query = url.substr(mark + 1);
    query = query.substr(0, query.find('#'));
    std::stringstream pieces(query);
    for (std::string piece; std::getline(pieces, piece, '&');) {
        if (piece.empty()) continue;
        const auto eq = piece.find('=');
        auto key = core::url::percentUnescape(piece.substr(0, eq));
        if (!key) continue;
        std::optional<std::string> value;
        if (eq != std::string::npos && piece.find('=', eq + 1) == std::string::npos)
            value = core::url::percentUnescape(piece.substr(eq + 1));
        if (!pairs.emplace(std::move(*key), std::move(value)).second) return std::nullopt;
    }
    return pairs;
}

bool hasControlCharacter(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

} // namespace

bool GWSignInCallback::isCallbackURL(const std::string& url, const std::string& callbackURL) {
    return !callbackURL.empty() && withoutQuery(url) == callbackURL;
}

GWSignInCallback GWSignInCallback::judge(const std::string& url, const std::string& callbackURL,
                                         const std::string& expectedState) {
    GWSignInCallback result;
    if (!isCallbackURL(url, callbackURL)) return result;
    const auto pairs = queryPairs(url).value_or(std::map<std::string, std::optional<std::string>>{});
    const auto state = pairs.find("state");
    const auto code = pairs.find("code");
    if (expectedState.empty() || state == pairs.end() || state->second != expectedState) {
        result.verdict = Verdict::StateMismatch;
    } else if (code == pairs.end() || !code->second || code->second->empty() ||
               hasControlCharacter(*code->second)) {
        // A code is a printable token: one that decodes to a NUL, a line break or another control
        // character would be cut or split by whatever carries it on.
        result.verdict = Verdict::NoCode;
    } else {
        result.verdict = Verdict::Accepted;
        result.code = *code->second;
    }
    return result;
}
