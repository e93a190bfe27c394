#include "testing/content-server/ProtocolDispatch.h"
#include "testing/content-server/WeiboApiServer.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "app/protocol/wire/ConfigSceneStructures.h"
#include "app/protocol/wire/GWCrypt.h"
#include "app/protocol/wire/LibraryStructures.h"
#include "app/protocol/wire/WupPacketCodec.h"
#include "platform/core/Clock.h"
#include "platform/core/Config.h"
#include "platform/core/Log.h"
#include "testing/content-server/AccountServant.h"
#include "testing/content-server/AgeServant.h"
#include "testing/content-server/AlbumServant.h"
#include "testing/content-server/CategoryServant.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/ContestCatalogue.h"
#include "testing/content-server/ContestJoinServant.h"
#include "testing/content-server/ContestPageServant.h"
#include "testing/content-server/ContestServant.h"
#include "testing/content-server/CourseCatalogue.h"
#include "testing/content-server/DiscoverServant.h"
#include "testing/content-server/HomeServant.h"
#include "testing/content-server/MessageServant.h"
#include "testing/content-server/PhotoWallServant.h"
#include "testing/content-server/RadioServant.h"
#include "testing/content-server/RecordingServant.h"
#include "testing/content-server/SceneServant.h"
#include "testing/content-server/UploadServant.h"
#include "testing/content-server/VideoServant.h"

namespace content_server {

namespace {

constexpr int64_t kClientLC = 141;
constexpr int64_t kPlainChannel = 213001;

JceByteView viewOf(const std::string& s) {
    return JceByteView(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}
std::string textOf(const JceBytes& b) {
    return std::string(b.begin(), b.end());
}

bool headerHas(const httplib::Request& req, const char* name, const char* token) {
    return req.has_header(name) && req.get_header_value(name).find(token) != std::string::npos;
}

std::string statKey() {
    return core::Config::shared().string("tea.key.stat");
}
std::string cidKey() {
    return core::Config::shared().string("tea.key.cid");
}

void answerJson(httplib::Response& res, const core::Json& reply, bool encipher) {
    std::string body = reply.dump();
    if (encipher) {
        body = textOf(GWCrypt::encrypt(viewOf(body), cidKey()));
        res.set_header("Content-Encrypt", "qencrypt");
    }
    res.set_content(body, "application/octet-stream");
}

bool isInteger(const core::Json& envelope, const char* key) {
    return envelope.contains(key) && envelope[key].is_number_integer();
}
bool isString(const core::Json& envelope, const char* key) {
    return envelope.contains(key) && envelope[key].is_string();
}

// The server hands bodies over as they came: a JSON body sent with "Content-Encoding: gzip" is inflated
// here (after deciphering), within the codec's cap. False when it does not inflate.
bool inflateIfAnnounced(const httplib::Request& req, std::string& body) {
    if (!headerHas(req, "Content-Encoding", "gzip")) return true;
    auto inflated = WupPacketCodec::gunzip(viewOf(body));
    if (!inflated) return false;
    body = textOf(*inflated);
    return true;
}

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

core::Json ServerPaths::appConfig(const std::string& hostPort) {
    return core::Json{{"host.wup", hostPort},
                      {"host.json", hostPort},
                      {"host.legacy_json", hostPort},
                      {"host.stat", hostPort},
                      {"path.stat", kStat},
                      // The sign-in page is served here too, over plain HTTP.
                      {"url.qq_oauth_authorize", "http://" + hostPort + "/oauth2.0/authorize"},
                      // So are the Weibo services (WeiboApiServer).
                      {"weibo.sina.api", "http://" + hostPort},
                      {"weibo.tencent.oauth", "http://" + hostPort},
                      {"weibo.tencent.api", "http://" + hostPort}};
}

ProtocolDispatch::ProtocolDispatch(ContentServer& server, std::filesystem::path dataDir) {
    catalogue_ = core::Json::parse(readFile(dataDir / "catalogue.json"), nullptr, false);
    if (catalogue_.is_discarded() || !catalogue_.is_object()) {
        LOG_WARN("content-server", "no readable catalogue.json; answering with an empty catalogue");
        catalogue_ = core::Json::object();
    }
    base_ = &server;
    registerRoutes();
    installSampleHandlers();
}

void ProtocolDispatch::registerRoutes() {
    auto self = this;
    base_->handle("POST", ServerPaths::kWup, [self](const httplib::Request& req, httplib::Response& res) {
        if (!self->onLegacyCommand(req, res)) self->onWup(req, res);
    });
    for (const char* path : {ServerPaths::kStoryJson, ServerPaths::kMicroCloudJson, ServerPaths::kUserJson}) {
        base_->handle("POST", path, [self](const httplib::Request& req, httplib::Response& res) {
            self->onCommand(req, res);
        });
    }
    base_->handle("POST", ServerPaths::kStat,
                  [self](const httplib::Request& req, httplib::Response& res) { self->onPlain(req, res); });
}

void ProtocolDispatch::reset() {
    {
        std::lock_guard lock(mutex_);
        wup_.clear();
        commands_.clear();
        plain_.clear();
        legacy_.clear();
        received_.clear();
        counts_.clear();
        plainRequests_.clear();
        legacyRequests_.clear();
    }
    stat_.reset();
    registerRoutes();
    installSampleHandlers();
}

void ProtocolDispatch::handleWup(const std::string& servant, const std::string& function,
                                 WupHandler handler) {
    std::lock_guard lock(mutex_);
    wup_[{servant, function}] = std::move(handler);
}
void ProtocolDispatch::handleCommand(int64_t cid, JsonHandler handler) {
    std::lock_guard lock(mutex_);
    commands_[cid] = std::move(handler);
}
void ProtocolDispatch::handlePlain(const std::string& requestName, JsonHandler handler) {
    std::lock_guard lock(mutex_);
    plain_[requestName] = std::move(handler);
}
void ProtocolDispatch::handleLegacyCommand(int64_t cid, JsonHandler handler) {
    std::lock_guard lock(mutex_);
    legacy_[cid] = std::move(handler);
}

std::optional<ProtocolDispatch::Received> ProtocolDispatch::lastReceived(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = received_.find(path);
    if (it == received_.end()) return std::nullopt;
    return it->second;
}
std::vector<core::Json> ProtocolDispatch::plainRequests(const std::string& requestName) const {
    std::lock_guard lock(mutex_);
    auto it = plainRequests_.find(requestName);
    return it == plainRequests_.end() ? std::vector<core::Json>{} : it->second;
}
std::vector<core::Json> ProtocolDispatch::legacyRequests(int64_t cid) const {
    std::lock_guard lock(mutex_);
    auto it = legacyRequests_.find(cid);
    return it == legacyRequests_.end() ? std::vector<core::Json>{} : it->second;
}
size_t ProtocolDispatch::requestCount(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = counts_.find(path);
    return it == counts_.end() ? 0 : it->second;
}
void ProtocolDispatch::record(const std::string& path, Received received) {
    std::lock_guard lock(mutex_);
    received_[path] = std::move(received);
    ++counts_[path];
}

// --- WUP -----------------------------------------------------------------------------------------------

void ProtocolDispatch::onWup(const httplib::Request& req, httplib::Response& res) {
    std::string body = req.body;
    Received received{req.headers, nullptr, std::nullopt, body.size()};
    bool enciphered =
        headerHas(req, "QQ-S-Encrypt", "mttecr2") || headerHas(req, "Content-Encrypt", "qencrypt");
    bool zipped = headerHas(req, "QQ-S-ZIP", "gzip") || headerHas(req, "Content-Encoding", "gzip");
    if (enciphered) {
        auto plain = GWCrypt::decrypt(viewOf(body), statKey());
        if (!plain) {
            record(ServerPaths::kWup, std::move(received));
            res.status = 400;
            return;
        }
        body = textOf(*plain);
    }
    if (zipped) {
        auto inflated = WupPacketCodec::gunzip(viewOf(body));
        if (!inflated) {
            record(ServerPaths::kWup, std::move(received));
            res.status = 400;
            return;
        }
        body = textOf(*inflated);
    }
    auto packet = UniPacket::fromData(viewOf(body));
    received.packet = packet;
    record(ServerPaths::kWup, received);
    if (!packet) {
        res.status = 400;
        return;
    }
    WupHandler handler;
    {
        std::lock_guard lock(mutex_);
        auto it = wup_.find({packet->sServantName, packet->sFuncName});
        if (it != wup_.end()) handler = it->second;
    }
    WupReply reply;
    if (handler) {
        reply = handler(*packet);
    } else {
        reply.ret = 1; // unknown function
    }
    if (reply.transport == WupReply::Transport::Garbage) {
        res.set_header("QQ-S-ZIP", "gzip");
        res.set_content("\x1f\x8b not a packet", "application/octet-stream");
        return;
    }
    if (reply.transport == WupReply::Transport::Drop) {
        // A length is announced and nothing follows: the client sees the connection end without a reply.
        res.set_content_provider(64, "application/octet-stream",
                                 [](size_t, size_t, httplib::DataSink&) { return false; });
        return;
    }
    UniPacket answer;
    answer.iVersion = packet->iVersion;
    answer.iRequestId = packet->iRequestId;
    answer.sServantName = packet->sServantName;
    answer.sFuncName = packet->sFuncName;
    answer.attributes().setInt(reply.ret, "");
    if (reply.object && !answer.putObjectAttr(reply.attribute, *reply.object)) {
        res.status = 500;
        return;
    }
    for (const auto& [name, value] : reply.longs) {
        answer.attributes().setLonglong(value, name);
    }
    auto wire = WupPacketCodec::encode(answer, statKey());
    if (!wire) {
        res.status = 500;
        return;
    }
    res.set_header("QQ-S-Encrypt", "mttecr2");
    res.set_header("QQ-S-ZIP", "gzip");
    res.set_content(textOf(*wire), "application/octet-stream");
}

// --- Command-id JSON -----------------------------------------------------------------------------------

std::optional<std::string> ProtocolDispatch::checkCommandEnvelope(const std::string& path,
                                                                  const core::Json& envelope) {
    if (!envelope.is_object()) return "the envelope is not an object";
    for (const char* key : {"cid", "stamp", "lc", "user"}) {
        if (!isInteger(envelope, key)) return std::string("missing integer member ") + key;
    }
    for (const char* key : {"device", "ticket"}) {
        if (!isString(envelope, key)) return std::string("missing text member ") + key;
    }
    if (envelope["lc"].get<int64_t>() != kClientLC) return "lc is not 141";
    if (envelope["device"].get<std::string>().empty()) return "empty device";
    if (path == ServerPaths::kMicroCloudJson) {
        if (!isInteger(envelope, "api_version")) return "missing integer member api_version";
        if (!isString(envelope, "openid")) return "missing text member openid";
        if (envelope.contains("condition")) return "condition is not a micro-cloud member";
    } else {
        for (const char* key : {"condition", "definition"}) {
            if (!isInteger(envelope, key)) return std::string("missing integer member ") + key;
        }
    }
    if (envelope.contains("request") && !envelope["request"].is_object() && !envelope["request"].is_array()) {
        return "request is neither an object nor an array";
    }
    return std::nullopt;
}

void ProtocolDispatch::onCommand(const httplib::Request& req, httplib::Response& res) {
    bool encipherReply = headerHas(req, "Accept-Encrypt", "qencrypt");
    std::string body = req.body;
    Received received{req.headers, nullptr, std::nullopt, body.size()};
    if (headerHas(req, "Content-Encrypt", "qencrypt")) {
        auto plain = GWCrypt::decrypt(viewOf(body), cidKey());
        if (!plain) {
            record(req.path, std::move(received));
            res.status = 400;
            return;
        }
        body = textOf(*plain);
    }
    if (!inflateIfAnnounced(req, body)) {
        record(req.path, std::move(received));
        res.status = 400;
        return;
    }
    core::Json envelope = core::Json::parse(body, nullptr, false);
    received.envelope = envelope.is_discarded() ? core::Json(nullptr) : envelope;
    record(req.path, received);
    if (auto problem = checkCommandEnvelope(req.path, received.envelope)) {
        answerJson(res, core::Json{{"ret", 1}, {"msg", *problem}}, encipherReply);
        return;
    }
    JsonHandler handler;
    {
        std::lock_guard lock(mutex_);
        auto it = commands_.find(envelope["cid"].get<int64_t>());
        if (it != commands_.end()) handler = it->second;
    }
    core::Json reply = handler ? handler(envelope) : core::Json{{"ret", 1}, {"msg", "unknown command"}};
    answerJson(res, reply, encipherReply);
}

// --- Plain JSON ----------------------------------------------------------------------------------------

namespace {

bool isUnsigned(const core::Json& object, const char* key) {
    return isInteger(object, key) && object[key].get<int64_t>() >= 0;
}

// "accumulation_behavior_statistic": {"request_name", "request_info": {key: count >= 0}}.
std::optional<std::string> checkCountsEnvelope(const core::Json& envelope) {
    if (!envelope.contains("request_info") || !envelope["request_info"].is_object()) return "no request_info";
    if (envelope["request_info"].empty()) return "no counts";
    for (const auto& item : envelope["request_info"].items()) {
        if (item.key().empty()) return "an empty key";
        if (!item.value().is_number_integer() || item.value().get<int64_t>() < 0) {
            return "count of " + item.key() + " is not a whole number";
        }
    }
    return std::nullopt;
}

// "user_behavior_statistic_ex": the device members and a list of records.
std::optional<std::string> checkRecordsEnvelope(const core::Json& envelope) {
    for (const char* key :
         {"app_name", "app_version", "identifier", "model", "system_name", "system_version"}) {
        if (!isString(envelope, key)) return std::string("missing text member ") + key;
    }
    if (envelope["identifier"].get<std::string>().empty()) return "empty identifier";
    if (!isInteger(envelope, "channel") || envelope["channel"].get<int64_t>() != kPlainChannel) {
        return "channel is not 213001";
    }
    if (!envelope.contains("request_info") || !envelope["request_info"].is_array())
        return "request_info is no list";
    for (const auto& record : envelope["request_info"]) {
        if (!record.is_object()) return "a record is not an object";
        if (!isInteger(record, "action_id") || !isInteger(record, "object_id")) return "a record without ids";
        if (!isUnsigned(record, "timestamp")) return "a record without a timestamp";
        if (record.contains("message") && !record["message"].is_string() && !record["message"].is_null()) {
            return "a message that is not text";
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> ProtocolDispatch::checkPlainEnvelope(const core::Json& envelope) {
    if (!envelope.is_object()) return "the envelope is not an object";
    if (!isString(envelope, "request_name")) return "missing text member request_name";
    const std::string name = envelope["request_name"].get<std::string>();
    if (name == "accumulation_behavior_statistic") return checkCountsEnvelope(envelope);
    if (name == "user_behavior_statistic_ex") return checkRecordsEnvelope(envelope);
    if (name == "user_behavior_statistic") {
        for (const char* key : {"app_name", "app_version", "identifier"}) {
            if (!isString(envelope, key)) return std::string("missing text member ") + key;
        }
        if (!envelope.contains("request_info") || !envelope["request_info"].is_object())
            return "no request_info";
        return std::nullopt;
    }
    for (const char* key : {"app_name", "identifier", "app_version", "api_version", "request_name"}) {
        if (!isString(envelope, key)) return std::string("missing text member ") + key;
    }
    if (envelope["api_version"].get<std::string>() != "1.2") return "api_version is not 1.2";
    if (!envelope.contains("request_info") || !envelope["request_info"].is_object()) return "no request_info";
    if (!isInteger(envelope, "channel") || envelope["channel"].get<int64_t>() != kPlainChannel) {
        return "channel is not 213001";
    }
    if (envelope.contains("index_id") && !envelope["index_id"].is_string()) return "index_id is not text";
    if (name == "checkin") {
        const core::Json& info = envelope["request_info"];
        if (!info.contains("device_info") || !info["device_info"].is_object()) return "no device_info";
        for (const char* key : {"system_name", "system_version", "model", "localized_model"}) {
            if (!isString(info["device_info"], key)) return std::string("device_info lacks ") + key;
        }
        for (const char* key : {"screen_width", "screen_height"}) {
            if (!isInteger(info["device_info"], key)) return std::string("device_info lacks ") + key;
        }
        if (!isString(info, "Statistics") || !isString(info, "last_update_date"))
            return "checkin fields missing";
    }
    return std::nullopt;
}

void ProtocolDispatch::onPlain(const httplib::Request& req, httplib::Response& res) {
    std::string body = req.body;
    if (!inflateIfAnnounced(req, body)) {
        record(ServerPaths::kStat, Received{req.headers, nullptr, std::nullopt, req.body.size()});
        res.status = 400;
        return;
    }
    core::Json envelope = core::Json::parse(body, nullptr, false);
    Received received{req.headers, envelope.is_discarded() ? core::Json(nullptr) : envelope, std::nullopt,
                      req.body.size()};
    record(ServerPaths::kStat, received);
    if (received.envelope.is_object() && received.envelope.contains("request_name") &&
        received.envelope["request_name"].is_string()) {
        std::lock_guard lock(mutex_);
        plainRequests_[received.envelope["request_name"].get<std::string>()].push_back(received.envelope);
    }
    if (auto problem = checkPlainEnvelope(received.envelope)) {
        answerJson(res, core::Json{{"ret", 900}, {"msg", *problem}}, false);
        return;
    }
    JsonHandler handler;
    {
        std::lock_guard lock(mutex_);
        auto it = plain_.find(envelope["request_name"].get<std::string>());
        if (it != plain_.end()) handler = it->second;
    }
    answerJson(res, handler ? handler(envelope) : core::Json{{"ret", 900}}, false);
}

// --- Old JSON envelope ---------------------------------------------------------------------------------

std::optional<std::string> ProtocolDispatch::checkLegacyEnvelope(const core::Json& envelope) {
    if (!envelope.is_object()) return "the envelope is not an object";
    for (const char* key : {"cid", "stamp", "channel", "app"}) {
        if (!isInteger(envelope, key)) return std::string("missing integer member ") + key;
    }
    for (const char* key : {"machine", "version", "identifier", "os"}) {
        if (!isString(envelope, key) || envelope[key].get<std::string>().empty())
            return std::string("missing text member ") + key;
    }
    if (envelope["channel"].get<int64_t>() != kPlainChannel) return "channel is not 213001";
    if (envelope["app"].get<int64_t>() != 1) return "app is not 1";
    if (envelope.contains("request") && !envelope["request"].is_object() && !envelope["request"].is_array()) {
        return "request is neither an object nor a list";
    }
    return std::nullopt;
}

bool ProtocolDispatch::onLegacyCommand(const httplib::Request& req, httplib::Response& res) {
    // WUP travels with the statistics headers or the statistics key; the old envelope with the command-id
    // key, so a body that does not decipher with it is left to WUP.
    if (headerHas(req, "QQ-S-Encrypt", "mttecr2") || !headerHas(req, "Content-Encrypt", "qencrypt"))
        return false;
    auto plain = GWCrypt::decrypt(viewOf(req.body), cidKey());
    if (!plain) return false;
    std::string body = textOf(*plain);
    if (!inflateIfAnnounced(req, body)) return false;
    core::Json envelope = core::Json::parse(body, nullptr, false);
    if (envelope.is_discarded() || !envelope.is_object()) return false;
    const bool encipherReply = headerHas(req, "Accept-Encrypt", "qencrypt");
    if (isInteger(envelope, "cid")) {
        std::lock_guard lock(mutex_);
        legacyRequests_[envelope["cid"].get<int64_t>()].push_back(envelope);
    }
    if (auto problem = checkLegacyEnvelope(envelope)) {
        answerJson(res, core::Json{{"ret", 1}, {"msg", *problem}}, encipherReply);
        return true;
    }
    JsonHandler handler;
    {
        std::lock_guard lock(mutex_);
        auto it = legacy_.find(envelope["cid"].get<int64_t>());
        if (it != legacy_.end()) handler = it->second;
    }
    answerJson(res, handler ? handler(envelope) : core::Json{{"ret", 1}, {"msg", "unknown command"}},
               encipherReply);
    return true;
}

// --- Sample answers ------------------------------------------------------------------------------------

namespace {

// A sample catalogue story as the story servant sends it; its one audio file serves both qualities.
} // namespace

void ProtocolDispatch::installSampleHandlers() {
    ContentServer* server = base_;
    const core::Json catalogue = catalogue_;
    // Contest entries play the first sample story's audio (as the contest servant gives them).
    int64_t firstStory = 0;
    if (catalogue.contains("stories") && catalogue["stories"].is_array() && !catalogue["stories"].empty())
        firstStory = catalogue["stories"][0].value("id", int64_t{0});

    handleWup("story", "getLCConfig", [](const UniPacket&) {
        auto config = std::make_shared<SGetLCConfigResp>();
        config->uRequestInterval = 86400;
        config->uSyncInterval = 3600;
        return WupReply{0, "resp", config};
    });

    // A user's works (command 532): the user's own uploads, newest first, then the user's entries in the
    // contests, a page of "percount" after the work "lastid"; the totals count all
    // of them. A user with no works gets an empty list and zero totals.
    handleCommand(532, [server, firstStory](const core::Json& envelope) {
        const core::Json* request = envelope.contains("request") ? &envelope["request"] : nullptr;
        auto number = [request](const char* key) -> std::optional<int64_t> {
            if (!request || !request->is_object() || !request->contains(key) ||
                !(*request)[key].is_number_integer())
                return std::nullopt;
            return (*request)[key].get<int64_t>();
        };
        const auto user = number("user");
        const auto last = number("lastid");
        const auto count = number("percount");
        if (!user || !last || !count || *count <= 0) return core::Json{{"ret", 1}};
        const std::string base = server->baseUrl();
        auto works = UploadServant::shared().entriesOf(*user);
        const ContestCatalogue contests(core::Clock::current(),
                                        base + "/audio/" + std::to_string(firstStory) + ".mp3", base);
        // Every contest's entries by the user, newest first within a contest (the lists show the upcoming
        // contest's entries too).
        for (int32_t contest : {ContestCatalogue::kRunningContest, ContestCatalogue::kEndedContest,
                                ContestCatalogue::kUpcomingContest})
            for (auto& entry : contests.rankedEntries(contest, 3))
                if (entry["user"].value("id", int64_t{0}) == *user) works.push_back(std::move(entry));
        int64_t praise = 0, listens = 0, comments = 0, shares = 0;
        for (const auto& w : works) {
            praise += w.value("praise", int64_t{0});
            listens += w.value("count", int64_t{0});
            comments += w.value("comment_count", int64_t{0});
            shares += w.value("sharecount", int64_t{0});
        }
        return core::Json{{"ret", 0},
                          {"stamp", 1},
                          {"domain", base.substr(std::string("http://").size())},
                          {"response",
                           {{"total", works.size()},
                            {"totalcount", listens},
                            {"totalpraise", praise},
                            {"total_comment", comments},
                            {"total_share", shares},
                            {"itemlist", ContestCatalogue::page(works, *last, *count)}}}};
    });

    // A share of an item: {"id": unsigned number} is counted; anything else is a bad request.
    handleCommand(519, [](const core::Json& envelope) {
        const core::Json* request = envelope.contains("request") ? &envelope["request"] : nullptr;
        if (!request || !request->is_object() || !request->contains("id") ||
            !(*request)["id"].is_number_unsigned()) {
            return core::Json{{"ret", 1}};
        }
        return core::Json{{"ret", 0}};
    });

    CourseCatalogue::install(*this, *server, catalogue);
    DiscoverServant::install(*this, *server, catalogue);
    AlbumServant::install(*this, *server, catalogue);
    AgeServant::install(*this, *server, catalogue);
    CategoryServant::install(*this, *server, catalogue);
    VideoServant::install(*server);
    RecordingServant::install(*this, *server);
    UploadServant::install(*this, *server);
    RadioServant::install(*this, *server, catalogue);
    AccountServant::install(*this, *server);
    PhotoWallServant::install(*this, *server);
    ContestServant::install(*this, *server, catalogue);
    ContestPageServant::install(*this, *server, catalogue);
    ContestJoinServant::install();
    WeiboApiServer::install(*server);
    SceneServant::install(*this, *server);
    MessageServant::install(*this, *server, catalogue);

    stat_.install(*this);
    for (const char* name :
         {"accumulation_behavior_statistic", "user_behavior_statistic", "user_behavior_statistic_ex"}) {
        handlePlain(name, [](const core::Json&) { return core::Json{{"ret", 100}}; });
    }

    // The old reports: the per-day play records ([{"date", "itemlist": [{"id", "count"}]}]) and the push
    // token ({"token": text}).
    handleLegacyCommand(312, [](const core::Json& envelope) {
        const core::Json records = envelope.value("request", core::Json());
        if (!records.is_array() || records.empty()) return core::Json{{"ret", 1}, {"msg", "no records"}};
        for (const auto& record : records) {
            if (!isString(record, "date") || !record.contains("itemlist") || !record["itemlist"].is_array())
                return core::Json{{"ret", 1}, {"msg", "a record without its date or items"}};
            for (const auto& item : record["itemlist"]) {
                if (!isInteger(item, "id") || !isInteger(item, "count") || item["count"].get<int64_t>() < 1)
                    return core::Json{{"ret", 1}, {"msg", "an item without its id or count"}};
            }
        }
        return core::Json{{"ret", 0}};
    });
    handleLegacyCommand(313, [](const core::Json& envelope) {
        const core::Json request = envelope.value("request", core::Json());
        if (!isString(request, "token") || request["token"].get<std::string>().empty())
            return core::Json{{"ret", 1}, {"msg", "no token"}};
        return core::Json{{"ret", 0}};
    });

    handlePlain("checkin", [server](const core::Json&) {
        return core::Json{{"ret", 100},
                          {"response_info",
                           {{"popularize", core::Json::array()},
                            {"recommend", core::Json::array()},
                            {"splash", core::Json::array()},
                            {"update_type", 0},
                            {"url", server->baseUrl() + "/update"},
                            {"recommend_url", core::Json::object()},
                            {"msg", ""}}}};
    });
    HomeServant::install(*this, *server); // after the plain check-in: its answer carries the banners
}

} // namespace content_server
