/*
 * Plays the web interfaces of two microblog services, Sina and Tencent, on the content server, so
 * that sign-in, posting and following can be tested without the real ones. Sina's approval hands
 * out an access token in a redirect, and the calls then present it; Tencent goes from a request
 * token through approval and a verifier to an access token, whose secret signs each later call.
 * Handlers hold one mutex for their whole run over a process-wide State, and they record each
 * request with the status it gets. install() empties that state before it registers the handlers.
 */
#include "testing/content-server/WeiboApiServer.h"

#include "testing/content-server/WebPages.h"

#include <algorithm>

#include "platform/core/Base64.h"
#include "platform/core/Digest.h"
#include "platform/core/Text.h"
#include "platform/core/Url.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/WebPages.h"

namespace content_server {

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Values stay percent-encoded here, and only the first '=' of a piece splits it: "a=b=c" gives "a"
// and "b=c". Pieces without '=' are dropped, so empty text gives no pairs.
Pairs splitPairs(const std::string& text) {
    Pairs pairs;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string::npos) end = text.size();
        const std::string piece = text.substr(start, end - start);
        const auto eq = piece.find('=');
        if (eq != std::string::npos) pairs.emplace_back(piece.substr(0, eq), piece.substr(eq + 1));
        start = end + 1;
    }
    return pairs;
}

std::string decode(const std::string& text) {
    std::string plus = text;
    // Must come before the unescaping, so that an encoded plus survives: "a+b%2Bc" becomes "a
    // b+c". A value that cannot be unescaped becomes the single byte 0x01.
    std::replace(plus.begin(), plus.end(), '+', ' ');
    return core::url::percentUnescape(plus).value_or("\x01");
}

// The decoded value of each name; empty when a name repeats or a pair is malformed.
std::map<std::string, std::string> uniqueFields(const Pairs& pairs, bool& ok) {
    std::map<std::string, std::string> fields;
    ok = true;
    for (const auto& [name, value] : pairs) {
        // emplace keeps the first value of a repeated name and only clears `ok`, so callers have
        // to test `ok` before they trust the map. Names are used as received; only values are
        // decoded.
        if (!fields.emplace(name, decode(value)).second) ok = false;
    }
    return fields;
}

// Makes the OAuth 1.0 text to sign. Pairs are given plain, encoded, sorted in their encoded form
// and joined, and the result is encoded once more. With b=2 and a="x y" the joined text is
// "a=x%20y&b=2", which enters the base string as "a%3Dx%2520y%26b%3D2". Because of the sort,
// callers may list pairs in any order.
std::string baseString(const std::string& method, const std::string& url, const Pairs& plainPairs) {
    std::vector<std::string> encoded;
    for (const auto& [name, value] : plainPairs)
        encoded.push_back(WeiboApiServer::encode(name) + "=" + WeiboApiServer::encode(value));
    std::sort(encoded.begin(), encoded.end());
    std::string joined;
    for (const auto& pair : encoded)
        joined += (joined.empty() ? "" : "&") + pair;
    return method + "&" + WeiboApiServer::encode(url) + "&" + WeiboApiServer::encode(joined);
}

void json(httplib::Response& res, int status, const core::Json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

// Takes the query from the raw target, not from the parsed parameters, because the Tencent checks
// compare its exact text, order and escapes included.
std::string queryOf(const httplib::Request& req) {
    const auto mark = req.target.find('?');
    return mark == std::string::npos ? std::string() : req.target.substr(mark + 1);
}

// The address a client must have signed: the Host header as sent, port included, and the path
// without the query.
std::string selfUrl(const httplib::Request& req) {
    return "http://" + req.get_header_value("Host") + req.path;
}

// Multipart parts "name" -> content (the loopback server has parsed them); a name given twice fails.
std::map<std::string, std::string> multipartFields(const httplib::Request& req, bool& ok) {
    // Stays false until the end, so a body that is not multipart, has no parts or repeats a name
    // is refused on each early way out.
    ok = false;
    if (!req.is_multipart_form_data()) return {};
    std::map<std::string, std::string> fields;
    for (const auto& [name, part] : req.files) {
        if (!fields.emplace(name, part.content).second) return {};
    }
    ok = !fields.empty();
    return fields;
}

} // namespace

// Shared by the handlers of both services and by the accessors; `mutex` guards all the fields
// below it.
struct WeiboApiServer::State {
    mutable std::mutex mutex;
    // Kept as text and put into the approval redirect unchanged, so it need not be a number.
    std::string sinaExpiresIn = "86400";
    std::set<std::string> sinaTokens;
    // Holds the access tokens that have followed the account, not user ids.
    std::set<std::string> sinaFollowed;
    std::map<std::string, std::string> requestTokens; // key -> secret
    std::map<std::string, std::string> verifiers;     // request token -> verifier
    std::map<std::string, std::string> accessTokens;  // key -> secret
    // One set for Tencent's token steps and its API calls: a nonce spent in one cannot be used in
    // another.
    std::set<std::string> usedNonces;
    std::vector<Request> requests;
    std::vector<std::string> statuses;
    // Numbers the tokens of both services.
    int serial = 0;
};

WeiboApiServer::WeiboApiServer() : state_(new State()) {}

WeiboApiServer& WeiboApiServer::shared() {
    // Never deleted, so the State that the handlers refer to stays valid until the process ends.
    static auto* server = new WeiboApiServer();
    return *server;
}

// `serial` is left running on purpose of uniqueness: a token handed out before a reset can't come
// up again, and after the reset it is unknown and refused.
void WeiboApiServer::reset() {
    std::lock_guard lock(state_->mutex);
    state_->sinaExpiresIn = "86400";
    state_->sinaTokens.clear();
    state_->sinaFollowed.clear();
    state_->requestTokens.clear();
    state_->verifiers.clear();
    state_->accessTokens.clear();
    state_->usedNonces.clear();
    state_->requests.clear();
    state_->statuses.clear();
}

// Takes effect for approvals from now on; a redirect already sent keeps its old value.
void WeiboApiServer::setSinaExpiresIn(std::string value) {
    std::lock_guard lock(state_->mutex);
    state_->sinaExpiresIn = std::move(value);
}

// Returns a copy made under the lock, so the caller can read it while handlers go on adding
// requests.
std::vector<WeiboApiServer::Request> WeiboApiServer::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

std::vector<std::string> WeiboApiServer::statuses() const {
    std::lock_guard lock(state_->mutex);
    return state_->statuses;
}

// Both services share one base address, since their paths differ. The keys, the redirect address
// and the names to follow are the same constants the handlers compare with, so a program set up
// from this passes those checks.
core::Json WeiboApiServer::appConfig(const std::string& baseUrl) {
    return core::Json{{"weibo.sina.api", baseUrl},
                      {"weibo.sina.app_key", kSinaAppKey},
                      {"weibo.sina.app_secret", kSinaAppSecret},
                      {"weibo.sina.redirect_uri", kSinaRedirect},
                      {"weibo.sina.follow_uid", kSinaFollowUid},
                      {"weibo.sina.follow_screen_name", kSinaFollowName},
                      {"weibo.tencent.oauth", baseUrl},
                      {"weibo.tencent.api", baseUrl},
                      {"weibo.tencent.app_key", kTencentAppKey},
                      {"weibo.tencent.app_secret", kTencentAppSecret},
                      {"weibo.tencent.follow_name", kTencentFollowName},
                      {"url.app_store", kCallback}};
}

std::string WeiboApiServer::encode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // unsigned char matters: a negative char would be undefined for isalnum and would give a wrong
    // index in c >> 4. Byte 0xE6 becomes "%E6", and a space becomes "%20", not '+'. The digits are
    // upper case because the encoded text is compared and signed as it stands.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// The HMAC key is both secrets, each encoded, joined by '&'; the '&' is there even when the token
// secret is empty. The Base64 result can hold '+', '/' and '=', so it has to be encoded again
// before it goes into a query or form.
std::string WeiboApiServer::sign(const std::string& base, const std::string& consumerSecret,
                                 const std::string& tokenSecret) {
    return core::base64::encode(
        core::digest::hmacSha1(encode(consumerSecret) + "&" + encode(tokenSecret), base));
}

namespace {

// Records the request and its answer's status.
void record(WeiboApiServer::State& s, const httplib::Request& req, int status) {
    // The caller must hold s.mutex. The status is passed in because handlers record the request
    // before they set it on the response.
    s.requests.push_back(
        {req.method, req.path, queryOf(req), req.get_header_value("Content-Type"), req.body, status});
}

bool nonceInRange(const std::string& nonce) {
    // At most eight digits keep stol from throwing or overflowing, even where long has 32 bits.
    if (nonce.empty() || nonce.size() > 8 || !std::all_of(nonce.begin(), nonce.end(), ::isdigit))
        return false;
    const long value = std::stol(nonce);
    // The upper end is excluded, so the accepted values run from 123400 to 9999998.
    return value >= 123400 && value < 123400 + 9876599;
}

// The OAuth fragment of a Tencent API call, checked: the expected text rebuilt in the platform's order
// from the values received, then the nonce and the signature over `signed` pairs (plain values).
std::string checkOAuth(WeiboApiServer::State& s, const std::string& received, const std::string& prefix,
                       const std::map<std::string, std::string>& f, const Pairs& callPairs,
                       const std::string& url) {
    // Gives an empty value for a missing name without adding it to `f`, which is const here.
    const auto get = [&f](const char* name) {
        auto it = f.find(name);
        return it == f.end() ? std::string() : it->second;
    };
    // The values are put back as decoded, and only the signature is encoded again. A nonce sent as
    // "%31" therefore differs from the rebuilt "1" and is refused, as is a changed order or an
    // extra field.
    const std::string expected =
        prefix + "oauth_consumer_key=" + WeiboApiServer::kTencentAppKey +
        "&oauth_nonce=" + get("oauth_nonce") +
        "&oauth_signature_method=HMAC-SHA1&oauth_timestamp=" + get("oauth_timestamp") +
        "&oauth_token=" + get("oauth_token") +
        "&oauth_version=1.0&oauth_signature=" + WeiboApiServer::encode(get("oauth_signature"));
    if (received != expected) return "Malformed request";
    auto token = s.accessTokens.find(get("oauth_token"));
    if (token == s.accessTokens.end()) return "Invalid token";
    // insert() both tests and spends the nonce, and runs only for a nonce in range. It comes
    // before the signature check, so a call refused for its signature needs a new nonce when it is
    // tried again, while an unknown token spends none.
    if (!nonceInRange(get("oauth_nonce")) || !s.usedNonces.insert(get("oauth_nonce")).second)
        return "Invalid / used nonce";
    // The signature itself is left out of the signed pairs. The order used here does not matter,
    // as baseString() sorts them.
    Pairs pairs = callPairs;
    for (const char* name : {"oauth_consumer_key", "oauth_nonce", "oauth_timestamp", "oauth_token"})
        pairs.emplace_back(name, get(name));
    pairs.emplace_back("oauth_signature_method", "HMAC-SHA1");
    pairs.emplace_back("oauth_version", "1.0");
    if (WeiboApiServer::sign(baseString("POST", url, pairs), WeiboApiServer::kTencentAppSecret,
                             token->second) != get("oauth_signature"))
        return "Invalid signature";
    return {};
}

// Registers Sina's sign-in pages and its four POST calls. The approval link leads to a redirect
// that carries the token, so there is no separate step to exchange it.
void installSina(ContentServer& server, WeiboApiServer::State& s) {
    server.handle("GET", "/oauth2/authorize", [&s](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(s.mutex);
        const bool ok = req.get_param_value("client_id") == WeiboApiServer::kSinaAppKey &&
                        req.get_param_value("response_type") == "token" &&
                        req.get_param_value("redirect_uri") == WeiboApiServer::kSinaRedirect;
        record(s, req, ok ? 200 : 400);
        if (!ok) {
            res.status = 400;
            res.set_content(WebPages::errorPage("错误", "redirect_uri_mismatch"), "text/html; charset=utf-8");
            return;
        }
        // The redirect address travels inside another address's query, so its own reserved
        // characters are escaped: an unescaped & or # in it would end the parameter early.
        const char* kReserved = "!*'();:@&=+$,/?%#[]";
        res.set_content(
            WebPages::signInPage(
                "微博登录", "授权故事应用访问你的微博帐号", "授权",
                std::string("/oauth2/authorize/approve?client_id=") +
                    core::url::percentEscape(WeiboApiServer::kSinaAppKey, kReserved) +
                    "&redirect_uri=" + core::url::percentEscape(WeiboApiServer::kSinaRedirect, kReserved)),
            "text/html; charset=utf-8");
    });
    server.handle(
        "GET", "/oauth2/authorize/approve", [&s](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(s.mutex);
            // Checked again because this address can be requested without the page that links to
            // it.
            if (req.get_param_value("client_id") != WeiboApiServer::kSinaAppKey ||
                req.get_param_value("redirect_uri") != WeiboApiServer::kSinaRedirect) {
                record(s, req, 400);
                res.status = 400;
                return;
            }
            const std::string token = "2.00sample" + std::to_string(++s.serial);
            s.sinaTokens.insert(token);
            record(s, req, 302);
            res.status = 302;
            // Everything after '#' is a fragment, which browsers do not send to a server, so the
            // program has to read the token from the redirect address itself. Both lifetime fields
            // get the same value.
            res.set_header("Location", std::string(WeiboApiServer::kSinaRedirect) + "#access_token=" + token +
                                           "&remind_in=" + s.sinaExpiresIn +
                                           "&expires_in=" + s.sinaExpiresIn + "&uid=1914700001");
        });

    // `fields` names exactly the fields a call must carry, no more and no fewer.
    struct Call {
        const char* path;
        std::vector<std::string> fields;
    };
    for (const Call& call : {Call{"/2/statuses/update.json", {"access_token", "status"}},
                             Call{"/2/statuses/upload_url_text.json", {"access_token", "status", "url"}},
                             Call{"/2/statuses/upload.json", {"access_token", "status", "pic"}},
                             Call{"/2/friendships/create.json", {"access_token", "uid", "screen_name"}}}) {
        // The Call objects last only as long as the loop, so the handler gets its own copies of
        // the path and the names.
        const std::string path = call.path;
        auto wanted = call.fields;
        // The map in the handler gives names in sorted order and the vectors are compared place by
        // place, so {access_token, uid, screen_name} has to become {access_token, screen_name,
        // uid}.
        std::sort(wanted.begin(), wanted.end());
        server.handle("POST", path, [&s, path, wanted](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(s.mutex);
            bool ok = true;
            // Only the picture upload comes as multipart; the other three calls are form text.
            // Unlike the Tencent calls, the fields may come in any order.
            std::map<std::string, std::string> f = path == "/2/statuses/upload.json"
                                                       ? multipartFields(req, ok)
                                                       : uniqueFields(splitPairs(req.body), ok);
            std::vector<std::string> names;
            for (const auto& [name, value] : f)
                names.push_back(name);
            // Keeps the recorded status equal to the one sent. It returns nothing, so "return
            // answer(...)" simply ends the handler.
            const auto answer = [&](int status, const core::Json& body) {
                record(s, req, status);
                json(res, status, body);
            };
            // `ok` is false for a repeated name, and the comparison turns down both a missing and
            // an unexpected field.
            if (!ok || names != wanted)
                return answer(400, {{"error", "miss required parameter"}, {"error_code", 10016}});
            // Tested before the content, so a call with an unknown token gets this error even when
            // its text is too long as well.
            if (!s.sinaTokens.count(f["access_token"]))
                return answer(400, {{"error", "invalid_access_token"}, {"error_code", 21332}});
            if (path == "/2/friendships/create.json") {
                if (f["uid"] != WeiboApiServer::kSinaFollowUid ||
                    f["screen_name"] != WeiboApiServer::kSinaFollowName)
                    return answer(400, {{"error", "User does not exists!"}, {"error_code", 20003}});
                // insert() reports whether the token is new: its first follow succeeds and the
                // next gets 20506. A token from a new sign-in can follow again.
                if (!s.sinaFollowed.insert(f["access_token"]).second)
                    return answer(400, {{"error", "already followed"}, {"error_code", 20506}});
                return answer(200, {{"id", 2736150948}, {"following", true}});
            }
            // The limit counts UTF-16 units, not bytes or characters: a Chinese character usually
            // counts one and an emoji outside the basic plane two, so 70 such emoji pass and 71 do
            // not. Empty text gets the same error.
            const auto length = core::utf16Length(f["status"]);
            if (length == 0 || length > 140)
                return answer(400, {{"error", "text too long"}, {"error_code", 20012}});
            // rfind() with position 0 tests for a prefix, here the first four bytes of the PNG
            // signature, so the picture's content decides and not its declared type.
            if (path == "/2/statuses/upload.json" && f["pic"].rfind("\x89PNG", 0) != 0)
                return answer(400, {{"error", "unsupported image type"}, {"error_code", 20005}});
            // Reached only after every check, so statuses() holds accepted posts alone. The id
            // below uses the size after this push: 4000000001 for the first post. Tencent posts
            // join the same list and move the number on too.
            s.statuses.push_back(f["status"]);
            answer(200, {{"id", 4000000000 + s.statuses.size()}, {"text", f["status"]}});
        });
    }
}

// Registers Tencent's OAuth 1.0 steps, in which each token request is signed, and then its API
// calls, which go through checkOAuth().
void installTencent(ContentServer& server, WeiboApiServer::State& s) {
    server.handle("GET", "/cgi-bin/request_token", [&s](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(s.mutex);
        bool unique = true;
        auto f = uniqueFields(splitPairs(queryOf(req)), unique);
        // Rebuilds the one accepted query from the received values. A field missing from the
        // request reads as empty through f[], and any other order, extra field or other way of
        // escaping makes the texts differ.
        const std::string expected =
            "oauth_callback=" + WeiboApiServer::encode(WeiboApiServer::kCallback) +
            "&oauth_consumer_key=" + WeiboApiServer::kTencentAppKey + "&oauth_nonce=" + f["oauth_nonce"] +
            "&oauth_signature_method=HMAC-SHA1&oauth_timestamp=" + f["oauth_timestamp"] +
            "&oauth_version=1.0&oauth_signature=" + WeiboApiServer::encode(f["oauth_signature"]);
        // Plain values, because baseString() does the encoding; passing the encoded callback would
        // encode it once too often.
        const Pairs pairs = {{"oauth_callback", WeiboApiServer::kCallback},
                             {"oauth_consumer_key", WeiboApiServer::kTencentAppKey},
                             {"oauth_nonce", f["oauth_nonce"]},
                             {"oauth_signature_method", "HMAC-SHA1"},
                             {"oauth_timestamp", f["oauth_timestamp"]},
                             {"oauth_version", "1.0"}};
        std::string problem;
        // The first failure decides the answer. A query with the wrong text spends no nonce, but
        // one that fails only on its signature has spent it, so the next try needs another.
        if (!unique || queryOf(req) != expected) {
            problem = "parameter_rejected";
        } else if (!nonceInRange(f["oauth_nonce"]) || !s.usedNonces.insert(f["oauth_nonce"]).second) {
            problem = "nonce_used";
        } else if (WeiboApiServer::sign(baseString("GET", selfUrl(req), pairs),
                                        WeiboApiServer::kTencentAppSecret, "") != f["oauth_signature"]) {
            problem = "signature_invalid";
        }
        record(s, req, problem.empty() ? 200 : 401);
        if (!problem.empty()) {
            res.status = 401;
            res.set_content("oauth_problem=" + problem, "text/plain");
            return;
        }
        const std::string key = "rt" + std::to_string(++s.serial);
        // Key and secret share one number: "rt1" goes with "rts1".
        s.requestTokens[key] = "rts" + std::to_string(s.serial);
        res.set_content("oauth_token=" + key + "&oauth_token_secret=" + s.requestTokens[key] +
                            "&oauth_callback_confirmed=true",
                        "text/plain");
    });
    server.handle("GET", "/cgi-bin/authorize", [&s](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(s.mutex);
        const std::string token = req.get_param_value("oauth_token");
        // Known tokens are those issued since the last reset and not yet exchanged, because the
        // exchange erases them.
        const bool ok = s.requestTokens.count(token) > 0;
        record(s, req, ok ? 200 : 400);
        if (!ok) {
            res.status = 400;
            return;
        }
        res.set_content(WebPages::signInPage("腾讯微博授权", "授权故事应用", "授权",
                                             "/cgi-bin/authorize/approve?oauth_token=" +
                                                 core::url::percentEscape(token, "!*'();:@&=+$,/?%#[]")),
                        "text/html; charset=utf-8");
    });
    server.handle(
        "GET", "/cgi-bin/authorize/approve", [&s](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(s.mutex);
            const std::string token = req.get_param_value("oauth_token");
            if (!s.requestTokens.count(token)) {
                record(s, req, 400);
                res.status = 400;
                return;
            }
            // Uses the current serial without raising it: 100001 if one token has been issued so
            // far. The verifier is stored per request token, so approving the same token again
            // replaces the earlier one.
            const std::string verifier = std::to_string(100000 + s.serial);
            s.verifiers[token] = verifier;
            record(s, req, 302);
            res.status = 302;
            res.set_header("Location", std::string(WeiboApiServer::kCallback) + "?oauth_token=" + token +
                                           "&oauth_verifier=" + verifier + "&openid=5A1E&openkey=9F3B");
        });
    server.handle("GET", "/cgi-bin/access_token", [&s](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(s.mutex);
        bool unique = true;
        auto f = uniqueFields(splitPairs(queryOf(req)), unique);
        // Here the verifier stands after the signature in the text, yet it is one of the signed
        // pairs below.
        const std::string expected =
            std::string("oauth_consumer_key=") + WeiboApiServer::kTencentAppKey +
            "&oauth_nonce=" + f["oauth_nonce"] +
            "&oauth_signature_method=HMAC-SHA1&oauth_timestamp=" + f["oauth_timestamp"] +
            "&oauth_token=" + f["oauth_token"] +
            "&oauth_version=1.0&oauth_signature=" + WeiboApiServer::encode(f["oauth_signature"]) +
            "&oauth_verifier=" + f["oauth_verifier"];
        std::string problem;
        // Looked up before the checks because the token's secret is part of the signing key. The
        // iterator stays valid until the erase below, as nothing in between changes requestTokens.
        auto secret = s.requestTokens.find(f["oauth_token"]);
        if (!unique || queryOf(req) != expected) {
            problem = "parameter_rejected";
        } else if (secret == s.requestTokens.end() || s.verifiers[f["oauth_token"]] != f["oauth_verifier"]) {
            problem = "token_rejected";
        } else if (!nonceInRange(f["oauth_nonce"]) || !s.usedNonces.insert(f["oauth_nonce"]).second) {
            problem = "nonce_used";
        } else {
            const Pairs pairs = {{"oauth_consumer_key", WeiboApiServer::kTencentAppKey},
                                 {"oauth_signature_method", "HMAC-SHA1"},
                                 {"oauth_timestamp", f["oauth_timestamp"]},
                                 {"oauth_nonce", f["oauth_nonce"]},
                                 {"oauth_version", "1.0"},
                                 {"oauth_token", f["oauth_token"]},
                                 {"oauth_verifier", f["oauth_verifier"]}};
            if (WeiboApiServer::sign(baseString("GET", selfUrl(req), pairs),
                                     WeiboApiServer::kTencentAppSecret,
                                     secret->second) != f["oauth_signature"])
                problem = "signature_invalid";
        }
        record(s, req, problem.empty() ? 200 : 401);
        if (!problem.empty()) {
            res.status = 401;
            res.set_content("oauth_problem=" + problem, "text/plain");
            return;
        }
        // A request token can be exchanged once; a second try finds none and gets
        // "token_rejected". A failed exchange does not get here, so the token can be tried again
        // with a new nonce.
        s.requestTokens.erase(secret);
        // Goes on from the same serial as the request tokens: if "rt1" was the only token so far,
        // this one is "at2".
        const std::string key = "at" + std::to_string(++s.serial);
        s.accessTokens[key] = "ats" + std::to_string(s.serial);
        res.set_content("oauth_token=" + key + "&oauth_token_secret=" + s.accessTokens[key] + "&name=sample",
                        "text/plain");
    });

    // The API calls: each rebuilds the body it expects from the values received.
    const auto api = [&s, &server](
                         const std::string& path,
                         std::function<std::string(const httplib::Request&, std::string& call,
                                                   std::map<std::string, std::string>& f, Pairs& signedPairs)>
                             parse) {
        // `path` and `parse` are captured by value because the handler outlives this function;
        // `server` is needed only while registering.
        server.handle("POST", path, [&s, path, parse](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(s.mutex);
            std::string fragment;
            std::map<std::string, std::string> f;
            Pairs signedPairs;
            std::string problem = parse(req, fragment, f, signedPairs);
            if (problem.empty())
                problem = checkOAuth(s, fragment.substr(fragment.find("oauth_consumer_key")), "", f,
                                     signedPairs, selfUrl(req));
            record(s, req, problem.empty() ? 200 : 401);
            if (!problem.empty()) return json(res, 401, {{"ret", 3}, {"error", problem}});
            // Following carries no "content", so only posts are added. The id below is 5001 when
            // the list holds one post; a follow raises nothing and repeats the current number.
            if (f.count("content")) s.statuses.push_back(f["content"]);
            core::Json data = {{"id", std::to_string(5000 + s.statuses.size())}};
            if (path == "/api/t/add_pic")
                data["imgurl"] = "<url>http://app.qpic.cn/mblogpic/sample/460</url>";
            json(res, 200, {{"ret", 0}, {"msg", "ok"}, {"errcode", 0}, {"data", data}});
        });
    };
    // Makes the parser for form calls whose own fields come first, in the order of `callNames`,
    // with the OAuth part behind them.
    const auto formCall = [](std::vector<std::string> callNames, bool musicOrder) {
        return [callNames, musicOrder](const httplib::Request& req, std::string& fragment,
                                       std::map<std::string, std::string>& f,
                                       Pairs& signedPairs) -> std::string {
            bool unique = true;
            f = uniqueFields(splitPairs(req.body), unique);
            if (!unique || req.get_header_value("Content-Type") != "application/x-www-form-urlencoded")
                return "Malformed request";
            std::string expected;
            for (const auto& name : callNames) {
                // These two fields have one accepted value each. Expecting the constant instead of
                // the received value makes any other "clientip" or "format" fail the comparison
                // below.
                const std::string value = name == "clientip" ? "127.0.0.1"
                                          : name == "format" ? "json"
                                                             : f[name];
                // The comparison text takes the encoded value and the signature the plain one. A
                // content of "a b" is expected as "content=a%20b&", so a body that writes the
                // space as '+' is refused although it decodes to the same text.
                expected += name + "=" + WeiboApiServer::encode(value) + "&";
                signedPairs.emplace_back(name, value);
            }
            (void)musicOrder;
            // A body shorter than the expected text compares unequal too, so the substr() below
            // starts within the body or at its end.
            if (req.body.compare(0, expected.size(), expected) != 0) return "Malformed request";
            fragment = req.body.substr(expected.size());
            return {};
        };
    };
    api("/api/t/add", formCall({"clientip", "content"}, false));
    api("/api/t/add_pic_url", formCall({"clientip", "content", "pic_url"}, false));
    api("/api/t/add_multi",
        formCall({"format", "content", "clientip", "music_url", "music_title", "music_author"}, true));
    api("/api/friends/add",
        [](const httplib::Request& req, std::string& fragment, std::map<std::string, std::string>& f,
           Pairs& signedPairs) -> std::string {
            bool unique = true;
            f = uniqueFields(splitPairs(req.body), unique);
            const std::string prefix = "format=json&name=" + f["name"] + "&";
            // This call must send the same text twice, as the query and as the body. The pairs are
            // still signed once, because selfUrl() leaves the query out.
            if (!unique || queryOf(req) != req.body || req.body.compare(0, prefix.size(), prefix) != 0 ||
                f["name"] != WeiboApiServer::kTencentFollowName)
                return "Malformed request";
            signedPairs = {{"format", "json"}, {"name", f["name"]}};
            fragment = req.body.substr(prefix.size());
            return {};
        });
    api("/api/t/add_pic",
        [](const httplib::Request& req, std::string& fragment, std::map<std::string, std::string>& f,
           Pairs& signedPairs) -> std::string {
            bool ok = false;
            f = multipartFields(req, ok);
            // FF D8 are the bytes every JPEG starts with, so this call takes JPEG where Sina's
            // upload takes PNG. `ok` is also false when a part name repeats.
            if (!ok || !f.count("pic") || f["pic"].rfind("\xFF\xD8", 0) != 0 || f["clientip"] != "127.0.0.1")
                return "Malformed request";
            // The picture is not among the signed pairs; the signature covers only the two text
            // fields and the OAuth values.
            signedPairs = {{"clientip", "127.0.0.1"}, {"content", f["content"]}};
            // Multipart has no single text whose order could be checked, so one is put together
            // from the parts in the order checkOAuth() expects. Its comparison then still checks
            // the consumer key, the signature method and the version.
            fragment = "oauth_consumer_key=" + f["oauth_consumer_key"] + "&oauth_nonce=" + f["oauth_nonce"] +
                       "&oauth_signature_method=" + f["oauth_signature_method"] +
                       "&oauth_timestamp=" + f["oauth_timestamp"] + "&oauth_token=" + f["oauth_token"] +
                       "&oauth_version=" + f["oauth_version"] +
                       "&oauth_signature=" + WeiboApiServer::encode(f["oauth_signature"]);
            return {};
        });
}

} // namespace

// The state belongs to the process, not to the server: installing on a second server also clears
// the tokens and records of the first, and from then on both work on the same state.
void WeiboApiServer::install(ContentServer& server) {
    auto& self = shared();
    self.reset();
    installSina(server, self.state());
    installTencent(server, self.state());
}

} // namespace content_server
