/*
 * Reads each service setting from the shared configuration at the time of the call, with the
 * public hosts as fallback for the bases and an empty string for the rest, so an unset key or
 * account comes back as "" rather than as an error.
 */
#include "app/community/relay/RelayConfig.h"

#include "platform/core/Config.h"

namespace relay_config {

namespace {

// Trailing slashes go so that callers can append a path that starts with one; "x//" becomes "x".
std::string value(const char* key, const char* fallback) {
    std::string text = core::Config::shared().string(key, fallback);
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    return text;
}

} // namespace

std::string sinaApiBase() {
    return value("weibo.sina.api", "https://api.weibo.com");
}
std::string sinaAppKey() {
    return value("weibo.sina.app_key", "");
}
std::string sinaAppSecret() {
    return value("weibo.sina.app_secret", "");
}
// Read without value(), so a trailing slash in the registered address stays.
std::string sinaRedirectURI() {
    return core::Config::shared().string("weibo.sina.redirect_uri", "");
}
std::string sinaFollowUid() {
    return value("weibo.sina.follow_uid", "");
}
std::string sinaFollowScreenName() {
    return value("weibo.sina.follow_screen_name", "");
}
std::string tencentOAuthBase() {
    return value("weibo.tencent.oauth", "https://open.t.qq.com");
}
std::string tencentApiBase() {
    return value("weibo.tencent.api", "http://open.t.qq.com");
}
std::string tencentAppKey() {
    return value("weibo.tencent.app_key", "");
}
std::string tencentAppSecret() {
    return value("weibo.tencent.app_secret", "");
}
std::string tencentFollowName() {
    return value("weibo.tencent.follow_name", "");
}
std::string tencentHost() {
    return hostOf(tencentApiBase());
}
std::string storePageURL() {
    return core::Config::shared().string("url.app_store", "");
}

std::string hostOf(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos) return {};
    const auto start = scheme + 3;
    const auto end = url.find_first_of("/?#", start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

} // namespace relay_config
