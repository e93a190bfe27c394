/*
 * Looks up one query parameter by walking the text after the first "?" pair by pair; the first
 * pair with a matching name wins.
 */
#include "platform/sdk/CallbackUrl.h"

namespace sdk {

std::optional<std::string> callbackQueryValue(const std::string& url, const std::string& key) {
    const auto q = url.find('?');
    if (q == std::string::npos) {
        return std::nullopt;
    }
    size_t pos = q + 1;
    // The test is <= because substr accepts a start equal to the size: "a?" yields one empty pair,
    // then ends.
    while (pos <= url.size()) {
        size_t end = url.find('&', pos);
        if (end == std::string::npos) {
            end = url.size();
        }
        const std::string pair = url.substr(pos, end - pos);
        const auto eq = pair.find('=');
        if (pair.substr(0, eq) == key) {
            return eq == std::string::npos ? std::string() : pair.substr(eq + 1);
        }
        pos = end + 1;
    }
    return std::nullopt;
}

} // namespace sdk
