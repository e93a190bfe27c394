#pragma once
// The content server's protocol dispatch: the app's server calls, answered from the sample catalogue.
//
// - WUP (POST ServerPaths::kWup): the body is deciphered (TEA, statistics key) and inflated as its headers
//   announce ("QQ-S-Encrypt"/"QQ-S-ZIP" or "Content-Encrypt"/"Content-Encoding"), decoded as a UniPacket
//   and dispatched on servant and function name; the reply packet carries the return code under "" and
//   the response under its attribute, gzipped and enciphered, with the statistics headers. A body that does
//   not decipher, inflate or decode is answered 400.
// - Command-id JSON (POST "/story/", "/micro_cloud/", "/user/"): the body is deciphered with the command-id
//   key when "Content-Encrypt" says so and inflated when "Content-Encoding" says gzip, the envelope's members
//   are checked (as each family defines them) and the command dispatched on "cid"; the reply is enciphered
//   when "Accept-Encrypt" asks for it. A bad envelope answers {"ret": 1, "msg": ...}; an unknown command
//   {"ret": 1}.
// - Plain JSON (POST ServerPaths::kStat): inflated when "Content-Encoding" says gzip, the request-name
//   envelope is checked and dispatched on "request_name"; "checkin" answers "ret" 100 with the configured
//   answer, the statistics reports ("accumulation_behavior_statistic", "user_behavior_statistic",
//   "user_behavior_statistic_ex") answer {"ret": 100}. A bad envelope answers {"ret": 900}.
// - The statistics servant "stat" (StatServant) answers its WUP functions.
// - The old JSON envelope (POST "/", the legacy host, which this server shares with WUP): a body sent with
//   "Content-Encrypt" (not the statistics headers) that deciphers with the command-id key into a JSON object
//   is an old envelope; its members are checked and the command dispatched on "cid" (312 the per-day play
//   records, 313 the push token, each answering {"ret": 0}). A bad envelope answers {"ret": 1, "msg": ...};
//   an unknown command {"ret": 1}. Any other body on "/" is taken for WUP.
// In both JSON families a body that does not decipher or inflate answers 400.
//
// Keys come from the configuration ("tea.key.stat", "tea.key.cid"), as the app's do.
// Thread contract: handlers run on the server's worker threads; every member is safe from any thread.
#include <httplib.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/protocol/wire/UniPacket.h"
#include "platform/core/Json.h"
#include "testing/content-server/StatServant.h"

namespace content_server {

class ContentServer;

// Where each protocol is served; the app's configuration keys that point at them.
struct ServerPaths {
    static constexpr const char* kWup = "/";
    static constexpr const char* kStoryJson = "/story/";
    static constexpr const char* kMicroCloudJson = "/micro_cloud/";
    static constexpr const char* kUserJson = "/user/";
    static constexpr const char* kStat = "/stat/";
    // The configuration values that point the app at a server on hostPort ("127.0.0.1:<port>"):
    // "host.wup", "host.json", "host.legacy_json", "host.stat", "path.stat", and "url.qq_oauth_authorize"
    // (the sign-in page, which the app otherwise asks for over HTTPS).
    static core::Json appConfig(const std::string& hostPort);
};

struct WupReply {
    WupReply() = default;
    WupReply(int32_t r, std::string attr, std::shared_ptr<JceObject> obj)
        : ret(r), attribute(std::move(attr)), object(std::move(obj)) {}

    int32_t ret = 0;
    std::string attribute = "resp";
    std::shared_ptr<JceObject> object;    // nothing: no response attribute
    std::map<std::string, int64_t> longs; // further attributes holding 64-bit integers
    // How the reply travels: as a packet, as bytes that are no packet (HTTP 200), or not at all (the
    // connection drops before any reply).
    enum class Transport { Packet, Garbage, Drop };
    Transport transport = Transport::Packet;
};

class ProtocolDispatch {
public:
    using WupHandler = std::function<WupReply(const UniPacket& request)>;
    using JsonHandler = std::function<core::Json(const core::Json& envelope)>;

    // Reads the sample catalogue of dataDir and registers the routes on the server.
    ProtocolDispatch(ContentServer& server, std::filesystem::path dataDir);

    // Replaces the answer of one WUP function / one command id / one request name.
    void handleWup(const std::string& servant, const std::string& function, WupHandler handler);
    void handleCommand(int64_t cid, JsonHandler handler);
    void handlePlain(const std::string& requestName, JsonHandler handler);
    void handleLegacyCommand(int64_t cid, JsonHandler handler);

    // Back to the sample answers and routes (undoes handle*() and replaced routes), forgetting what arrived.
    void reset();

    // What arrived last on a path, decoded (tests check what the app sent).
    struct Received {
        httplib::Headers headers;
        core::Json envelope;             // JSON families
        std::optional<UniPacket> packet; // WUP
        size_t wireSize = 0;
    };
    std::optional<Received> lastReceived(const std::string& path) const;
    size_t requestCount(const std::string& path) const;
    // Every plain JSON envelope that arrived under the request name, in order (checked or not).
    std::vector<core::Json> plainRequests(const std::string& requestName) const;
    // Every old envelope that arrived with the command id, in order (checked or not).
    std::vector<core::Json> legacyRequests(int64_t cid) const;

    // The statistics servant "stat" (its calls, its answers and its faults).
    StatServant& statServant() { return stat_; }

    // The envelope members a command-id family must carry; nothing when fine, else what is wrong.
    static std::optional<std::string> checkCommandEnvelope(const std::string& path,
                                                           const core::Json& envelope);
    // The members of a plain JSON request, by its request name (the check-in and "user_behavior_statistic"
    // carry the full envelope; "accumulation_behavior_statistic" only its name and a dictionary of counts;
    // "user_behavior_statistic_ex" the device members and a list of records).
    static std::optional<std::string> checkPlainEnvelope(const core::Json& envelope);
    // The members of the old envelope ("cid", "stamp", "machine", "version", "identifier", "os", "channel"
    // 213001, "app" 1, "request" an object or a list when present).
    static std::optional<std::string> checkLegacyEnvelope(const core::Json& envelope);

private:
    void onWup(const httplib::Request& req, httplib::Response& res);
    void onCommand(const httplib::Request& req, httplib::Response& res);
    void onPlain(const httplib::Request& req, httplib::Response& res);
    // Answers an old envelope on "/"; false when the body is none (then it is WUP).
    bool onLegacyCommand(const httplib::Request& req, httplib::Response& res);
    void record(const std::string& path, Received received);
    void registerRoutes();
    void installSampleHandlers();

    ContentServer* base_ = nullptr; // owns this dispatch
    mutable std::mutex mutex_;
    core::Json catalogue_;
    std::map<std::pair<std::string, std::string>, WupHandler> wup_;
    std::map<int64_t, JsonHandler> commands_;
    std::map<std::string, JsonHandler> plain_;
    std::map<int64_t, JsonHandler> legacy_;
    std::map<std::string, Received> received_;
    std::map<std::string, size_t> counts_;
    std::map<std::string, std::vector<core::Json>> plainRequests_;
    std::map<int64_t, std::vector<core::Json>> legacyRequests_;
    StatServant stat_;
};

} // namespace content_server
