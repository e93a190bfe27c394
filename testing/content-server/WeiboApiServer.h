#pragma once
// The content server's Weibo services, as plain routes: the Sina Weibo open API (version 2) with its
// OAuth 2.0 implicit-grant sign-in page, and the Tencent Weibo open platform with its OAuth 1.0a dance.
// Every request is checked as the services document it, independently of the app's code:
//
// - Sina: GET kSinaAuthorize (client_id, response_type "token", redirect_uri, display) answers a page whose
//   form goes to kSinaApprove, which redirects (302) to "<redirect>#access_token=…&remind_in=…&
//   expires_in=<sinaExpiresIn>&uid=…". Another client or redirect: 400 and no form. The API paths take a
//   URL-encoded form (upload.json: multipart) with exactly their fields; an unknown token answers 400
//   {"error": "invalid_access_token"}; a second follow answers 400 {"error": "already followed"}.
// - Tencent: request token, authorisation page (redirect to the callback with "oauth_token" and
//   "oauth_verifier") and access token, then "/api/t/add", "/api/t/add_pic_url", "/api/t/add_multi",
//   "/api/t/add_pic" (multipart) and "/api/friends/add". Each query or body must be byte for byte the
//   platform's order and encoding, signed HMAC-SHA1 over the platform's pairs with the right secrets; a
//   nonce is good once ("Invalid / used nonce") and lies from 123400 to 123400 + 9876599.
//   Failures answer 401 with {"error": "<reason>"} (token steps: "oauth_problem=<reason>").
//
// What arrived is kept for tests (requests()). Thread contract: any thread; handlers run on the server's
// workers. The state is process-wide (shared()); install() resets it.
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Json.h"

namespace content_server {

class ContentServer;

class WeiboApiServer {
public:
    static constexpr const char* kSinaAppKey = "3817264059";
    static constexpr const char* kSinaAppSecret = "5d2f0b8a9c4e7f1a3b6d8e0c2a4f6b19";
    static constexpr const char* kSinaRedirect = "https://api.weibo.com/oauth2/default.html";
    static constexpr const char* kTencentAppKey = "801372645";
    static constexpr const char* kTencentAppSecret = "9a1c3e5f7b2d4f6a8c0e1b3d5f7a9c2e";
    // The product's store page: the OAuth 1.0a callback (the app's "url.app_store").
    static constexpr const char* kCallback = "https://itunes.apple.com/app/id0";
    static constexpr const char* kSinaFollowUid = "2736150948";
    static constexpr const char* kSinaFollowName = "故事星球";
    static constexpr const char* kTencentFollowName = "gushixingqiu";

    struct Request {
        std::string method;
        std::string path;
        std::string query;
        std::string contentType;
        std::string body;
        int status = 0;
    };

    static void install(ContentServer& server);
    static WeiboApiServer& shared();
    // The configuration values that point the app's Weibo sharers at `baseUrl` ("http://127.0.0.1:port").
    static core::Json appConfig(const std::string& baseUrl);

    void reset();
    void setSinaExpiresIn(std::string value);
    std::vector<Request> requests() const;
    // Statuses posted so far (both services), in order.
    std::vector<std::string> statuses() const;

    // The OAuth 1.0 signature of a base string under the two secrets (Base64 of HMAC-SHA1).
    static std::string sign(const std::string& base, const std::string& consumerSecret,
                            const std::string& tokenSecret);
    // RFC 3986 encoding of OAuth 1.0.
    static std::string encode(const std::string& text);

    // Handlers' helpers (public for the route set-up in the .cpp).
    struct State;
    State& state() { return *state_; }

private:
    WeiboApiServer();
    State* state_;
};

} // namespace content_server
