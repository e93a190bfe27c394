/*
 * Wraps the platform's digest and file-size calls and builds query addresses from JSON objects,
 * keeping nothing between calls.
 */
#include "app/foundation/MWMCCommon.h"

#include "platform/core/Digest.h"
#include "platform/core/Files.h"
#include "platform/core/Url.h"

std::optional<std::string> MWMCCommon::md5WithFilePath(const std::string& path) {
    return core::digest::md5HexOfFile(path);
}

std::optional<std::string> MWMCCommon::SHA1WithFilePath(const std::string& path) {
    return core::digest::sha1HexOfFile(path);
}

uint64_t MWMCCommon::fileSizeWithFilePath(const std::string& path) {
    // An empty file also gives 0, so 0 alone does not show that the file is missing.
    return core::files::fileSize(path).value_or(0);
}

std::string MWMCCommon::generateURL(const std::string& base, const core::Json& params) {
    if (!params.is_object()) return base;
    std::string query;
    for (const auto& [key, value] : params.items()) {
        // dump() would put quotes around a string, so strings are taken bare: {"a":"x&y","n":5} on
        // base B gives B?a=x%26y&n=5.
        std::string text = value.is_string() ? value.get<std::string>() : value.dump();
        if (!query.empty()) query += "&";
        query += key + "=" + core::url::percentEscape(text, "!*'();:@&=+$,/?%#[]");
    }
    return base + "?" + query;
}
