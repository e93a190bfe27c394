#pragma once
// Where the Weibo sharers find the services: the addresses, app keys and accounts of Sina Weibo and
// Tencent Weibo come from the configuration file ("weibo.*" keys), so that the program and tests can point
// them at the local content server. App secrets are read here and never logged.
//
// Thread contract: any thread (reads core::Config).
#include <string>

namespace relay_config {

// "https://api.weibo.com" style bases, without a trailing slash.
std::string sinaApiBase();
std::string sinaAppKey();
std::string sinaAppSecret();
// The redirect address registered for the Sina Weibo application.
std::string sinaRedirectURI();
std::string sinaFollowUid();
std::string sinaFollowScreenName();

// The Tencent Weibo open platform: sign-in over HTTPS, API calls over HTTP, one host.
std::string tencentOAuthBase();
std::string tencentApiBase();
std::string tencentAppKey();
std::string tencentAppSecret();
std::string tencentFollowName();
// The host ("name[:port]") of the Tencent addresses: requests to it are signed by its rules.
std::string tencentHost();

// The product's store page address (the OAuth 1.0a callback).
std::string storePageURL();

// The "host[:port]" part of an absolute address ("" when it has none).
std::string hostOf(const std::string& url);

} // namespace relay_config
