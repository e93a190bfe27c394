/*
 * Answers the app's recording uploads, shares, changes and deletes with replies that a test can
 * steer. An upload body is taken apart, checked against its file, recorded, and, if accepted,
 * given an id and written under the data folder; entriesOf later builds a user's list from those
 * records. One process-wide servant holds the records, counters and forced return codes behind
 * mutex_, which route handlers and test code both lock. install must run first: it clears that
 * state and registers the two POST routes and commands 505 and 534.
 */
#include "testing/content-server/UploadServant.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <utility>

#include "app/protocol/wire/GWCrypt.h"
#include "platform/core/Base64.h"
#include "platform/core/Config.h"
#include "platform/core/Digest.h"
#include "platform/core/Gzip.h"
#include "platform/net/LoopbackServer.h"
#include "testing/content-server/CloudStoreServant.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/ContestJoinServant.h"
#include "testing/content-server/ProtocolDispatch.h"
#include "testing/content-server/SampleData.h"

namespace content_server {

namespace {

constexpr const char* kUploadBoundary = "----KidsFormBoundary";

// Read from the configuration at each call, so a key set after the server started is used from the
// next message on.
std::string uploadCidKey() {
    return core::Config::shared().string("tea.key.cid");
}

// Gives nullopt when GWCrypt rejects the bytes, which callers report as a problem of the request
// instead of throwing.
std::optional<std::string> decipherWithCidKey(const std::string& bytes) {
    auto plain = GWCrypt::decrypt(JceByteView(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                                  uploadCidKey());
    if (!plain) return std::nullopt;
    return std::string(plain->begin(), plain->end());
}

std::string encipherWithCidKey(const std::string& bytes) {
    auto sealed = GWCrypt::encrypt(JceByteView(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                                   uploadCidKey());
    return std::string(sealed.begin(), sealed.end());
}

// Tests object, key and type in that order, so a caller may use o[key] and get<int64_t>() after a
// true result. A number written as 5.0 is not an integer here.
bool uploadIsInt(const core::Json& o, const char* key) {
    return o.is_object() && o.contains(key) && o[key].is_number_integer();
}
bool uploadIsText(const core::Json& o, const char* key) {
    return o.is_object() && o.contains(key) && o[key].is_string();
}

// The body is enciphered only if the request's Accept-Encrypt header mentions qencrypt, and
// Content-Encrypt then tells the client to decipher it. Otherwise the same JSON goes out in plain
// form under the same content type.
void answerUploadJson(const httplib::Request& req, httplib::Response& res, const core::Json& reply) {
    std::string body = reply.dump();
    if (req.has_header("Accept-Encrypt") &&
        req.get_header_value("Accept-Encrypt").find("qencrypt") != std::string::npos) {
        body = encipherWithCidKey(body);
        res.set_header("Content-Encrypt", "qencrypt");
    }
    res.set_content(body, "application/octet-stream");
}

// Reads `expected` at `at`; false (and the problem named) when the body holds something else.
bool expectText(const std::string& body, size_t& at, const std::string& expected,
                std::optional<std::string>& problem, const char* what) {
    // A body that ends too early also compares as different. `at` moves only on a match, so the
    // reported byte is where the expected piece should have begun, not the first differing
    // character.
    if (body.compare(at, expected.size(), expected) != 0) {
        problem = std::string("bad ") + what + " at byte " + std::to_string(at);
        return false;
    }
    at += expected.size();
    return true;
}

} // namespace

// The servant is created on first use and not deleted, so a handler still running at process exit
// finds it intact.
UploadServant& UploadServant::shared() {
    static auto* servant = new UploadServant;
    return *servant;
}

// Brings back the accepting behaviour and empties the records, so ids start again at kFirstID and
// shares at 1. held_ is left alone because each waiting upload takes back its own increment.
void UploadServant::reset() {
    std::lock_guard lock(mutex_);
    uploadCode_ = 0;
    uploadWithoutID_ = false;
    shareCode_ = 0;
    shareEmptyBody_ = false;
    modifyCode_ = 0;
    deleteCode_ = 0;
    hold_ = false;
    nextID_ = kFirstID;
    nextShare_ = 1;
    uploads_.clear();
    shares_.clear();
    modifies_.clear();
    deletes_.clear();
}

// A non-zero code becomes the `ret` of well-formed uploads, which then get no id and no files. 0
// accepts them again.
void UploadServant::setUploadReturnCode(int64_t code) {
    std::lock_guard lock(mutex_);
    uploadCode_ = code;
}
// Takes effect only while the forced upload code is 0: the reply says `ret` 0 but its `response`
// object is empty.
void UploadServant::setUploadWithoutID(bool on) {
    std::lock_guard lock(mutex_);
    uploadWithoutID_ = on;
}
void UploadServant::setShareReturnCode(int64_t code) {
    std::lock_guard lock(mutex_);
    shareCode_ = code;
}
// Wins over the forced share code and over a problem in the request: the answer is a bare status
// 200 with no body.
void UploadServant::setShareEmptyBody(bool on) {
    std::lock_guard lock(mutex_);
    shareEmptyBody_ = on;
}
void UploadServant::setModifyReturnCode(int64_t code) {
    std::lock_guard lock(mutex_);
    modifyCode_ = code;
}
// Reads 0 as soon as the hold is lifted, even if some handlers have not yet woken up and lowered
// held_.
size_t UploadServant::heldUploads() const {
    std::lock_guard lock(mutex_);
    return hold_ ? held_ : 0;
}

void UploadServant::holdUploads(bool on) {
    {
        std::lock_guard lock(mutex_);
        hold_ = on;
    }
    // Notified after the lock is released, so woken handlers can take the mutex at once. Without
    // the notification they would sleep until their ten-second limit.
    holdCv_.notify_all();
}
void UploadServant::setDeleteReturnCode(int64_t code) {
    std::lock_guard lock(mutex_);
    deleteCode_ = code;
}
// Returns a copy taken under the lock, so a test can inspect it while later requests add to the
// original.
std::vector<UploadServant::Upload> UploadServant::uploads() const {
    std::lock_guard lock(mutex_);
    return uploads_;
}
std::vector<UploadServant::Share> UploadServant::shares() const {
    std::lock_guard lock(mutex_);
    return shares_;
}
std::vector<core::Json> UploadServant::modifies() const {
    std::lock_guard lock(mutex_);
    return modifies_;
}
std::vector<core::Json> UploadServant::deletes() const {
    std::lock_guard lock(mutex_);
    return deletes_;
}

// Walks the body with one cursor: boundary and message header, sealed message, closing boundary,
// file header with the name, content type, then the file. The first mismatch sets `problem` and
// returns what was read so far, with the raw body kept for inspection.
UploadServant::Upload UploadServant::parseUploadBody(const std::string& body) {
    Upload upload;
    upload.body = body;
    upload.envelope = nullptr;
    auto& problem = upload.problem;
    const std::string boundary = kUploadBoundary;
    size_t at = 0;
    if (!expectText(body, at, boundary + "\r\nContent-Disposition: form-data;name=\"msg\"\r\n\r\n", problem,
                    "message header")) {
        return upload;
    }
    // The closing boundary comes straight after the message, before the file part, so it marks
    // where the sealed bytes end and not where the body ends.
    const std::string closing = "\r\n" + boundary + "--\r\n";
    const size_t end = body.find(closing, at);
    if (end == std::string::npos) {
        problem = "no closing boundary after the message";
        return upload;
    }
    const std::string sealed = body.substr(at, end - at);
    at = end + closing.size();
    // The layers come off in reverse order: the sender zips the JSON and then enciphers it, so
    // deciphering comes before gunzip.
    auto zipped = decipherWithCidKey(sealed);
    if (!zipped) {
        problem = "the message does not decipher";
        return upload;
    }
    auto plain = core::gunzip(*zipped);
    if (!plain) {
        problem = "the message is not gzip";
        return upload;
    }
    // With exceptions turned off, bad JSON gives a discarded value. It is replaced by null below
    // so that the stored upload holds an ordinary JSON value.
    upload.envelope = core::Json::parse(plain.value(), nullptr, false);
    if (upload.envelope.is_discarded()) {
        upload.envelope = nullptr;
        problem = "the message is not JSON";
        return upload;
    }
    if (!expectText(body, at, "Content-Disposition: form-data;name=\"audio\";filename=\"", problem,
                    "file header")) {
        return upload;
    }
    const size_t nameEnd = body.find("\"\r\n", at);
    if (nameEnd == std::string::npos) {
        problem = "the file name does not end";
        return upload;
    }
    upload.fileName = body.substr(at, nameEnd - at);
    // The search above stops at the first quote followed by a line break, so a lone quote can
    // still be inside the name: a"b.mp3 is cut out whole and refused here.
    if (upload.fileName.find_first_of("\"\r\n") != std::string::npos) {
        problem = "the file name holds a quote or a line break";
        return upload;
    }
    // Steps over three characters: the closing quote, the carriage return and the line feed.
    at = nameEnd + 3;
    if (!expectText(body, at, "Content-Type: application/octet-stream\r\n\r\n", problem,
                    "file content type")) {
        return upload;
    }
    // No boundary follows the file, so it is the whole rest of the body and may be empty. Stray
    // bytes at the end count as file content and show up as a size mismatch later.
    upload.file = body.substr(at);
    return upload;
}

// Returns the first rule broken, or nullopt if the envelope is good. Types are tested before
// values are read, because get<>() throws on a value of another type.
std::optional<std::string> UploadServant::checkUploadEnvelope(const core::Json& e, const std::string& file) {
    if (!e.is_object()) return "the envelope is not an object";
    if (!uploadIsInt(e, "cid") || e["cid"].get<int64_t>() != 501) return "cid is not 501";
    if (!uploadIsInt(e, "lc") || e["lc"].get<int64_t>() != 141) return "lc is not 141";
    // Parsed JSON marks whole numbers without a minus sign as unsigned, so 17 passes while -17 and
    // 17.0 do not.
    if (!e.contains("stamp") || !e["stamp"].is_number_unsigned()) return "stamp is not unsigned";
    if (!uploadIsInt(e, "api_version") || e["api_version"].get<int64_t>() != 4) return "api_version is not 4";
    if (!uploadIsInt(e, "user")) return "user is not a number";
    if (!uploadIsInt(e, "definition") || (e["definition"] != 1 && e["definition"] != 2))
        return "bad definition";
    for (const char* key : {"device", "ticket", "openid"})
        if (!uploadIsText(e, key)) return std::string("missing text member ") + key;
    if (!e.contains("request") || !e["request"].is_object()) return "no request object";
    const core::Json& request = e["request"];
    // gameid may be left out, but if present it must be a non-zero integer.
    if (request.contains("gameid") && (!uploadIsInt(request, "gameid") || request["gameid"] == 0))
        return "bad gameid";
    // A request without a story is valid only if no file came with it. With a file there would be
    // no size or digests to check it against.
    if (!request.contains("story"))
        return file.empty() ? std::nullopt : std::optional<std::string>("no story");
    const core::Json& story = request["story"];
    for (const char* key : {"seconds", "ctime", "utime", "share", "size"})
        if (!uploadIsInt(story, key)) return std::string("story member is not a number: ") + key;
    for (const char* key : {"name", "md5", "sha"})
        if (!uploadIsText(story, key)) return std::string("story member is not text: ") + key;
    // The author is optional, but an empty string is refused: a sender with no author has to omit
    // the key.
    if (story.contains("author") &&
        (!uploadIsText(story, "author") || story["author"].get<std::string>().empty())) {
        return "bad author";
    }
    if (story["share"] != 1) return "share is not 1";
    if (story["size"].get<int64_t>() != static_cast<int64_t>(file.size()))
        return "size differs from the file";
    // The digests are compared as exact text, so the case of the hex letters must match too.
    if (story["md5"] != core::digest::md5Hex(file)) return "md5 differs from the file";
    if (story["sha"] != core::digest::sha1Hex(file)) return "sha differs from the file";
    return std::nullopt;
}

// The route bodies, with access to the servant's state.
struct UploadServantRoutes {
    // Parsing and checking run before the lock is taken, so hashing a large file does not block
    // other requests or the test.
    static void upload(ContentServer& server, const httplib::Request& req, httplib::Response& res) {
        auto& self = UploadServant::shared();
        UploadServant::Upload upload = UploadServant::parseUploadBody(req.body);
        // The envelope is checked only after a clean parse. Otherwise the parse problem, which
        // came first, would be overwritten.
        if (!upload.problem)
            upload.problem = UploadServant::checkUploadEnvelope(upload.envelope, upload.file);
        core::Json reply;
        {
            // A unique_lock is needed because the wait releases the mutex while it sleeps, which
            // lets the test call holdUploads or heldUploads meanwhile.
            std::unique_lock lock(self.mutex_);
            ++self.held_;
            // Returns at once when nothing is held, and after ten seconds goes on even if the hold
            // remains, so a forgotten hold cannot block the server for good. The forced codes are
            // read after the wait, so one set during the hold still applies to this upload.
            self.holdCv_.wait_for(lock, std::chrono::seconds(10), [&self] { return !self.hold_; });
            --self.held_;
            // A malformed upload gets `ret` 1 with its problem even when another code is forced,
            // so a test sees its real mistake.
            if (upload.problem) {
                reply = core::Json{{"ret", 1}, {"msg", *upload.problem}};
            } else if (self.uploadCode_ != 0) {
                reply = core::Json{{"ret", self.uploadCode_}};
            } else if (self.uploadWithoutID_) {
                reply = core::Json{{"ret", 0}, {"response", core::Json::object()}};
            } else {
                // Only an accepted upload uses up a number: after ids n and n+1, a refused upload
                // in between leaves no gap.
                upload.id = self.nextID_++;
                reply = core::Json{{"ret", 0}, {"response", {{"id", upload.id}}}};
                // Known once the server listens (a server started on port 0 learns its port then).
                self.baseUrl_ = server.baseUrl();
            }
            // Refused uploads are recorded too, with their problem or with id 0, so tests can look
            // at what was sent.
            self.uploads_.push_back(upload);
        }
        // An accepted recording is heard at its audio address and shared by its page, as the list names them.
        if (upload.id != 0) {
            const std::filesystem::path folder = server.dataDir() / "upload";
            std::error_code ec;
            std::filesystem::create_directories(folder, ec);
            const std::string name = std::to_string(upload.id);
            // Written outside the lock but before the reply, so the files are in place by the time
            // the client learns the id. Binary mode keeps the audio bytes unchanged.
            std::ofstream(folder / (name + ".mp3"), std::ios::binary) << upload.file;
            std::ofstream(folder / (name + ".html"))
                << "<html><head><meta charset=\"utf-8\"><title>宝宝的录音"
                   "</title></head><body><audio controls src=\""
                << name << ".mp3\"></audio></body></html>";
        }
        answerUploadJson(req, res, reply);
    }

    // The body is the bare file, and its description travels in the `path` parameter as enciphered
    // text in base64. A missing parameter is treated as an empty path.
    static void share(ContentServer& server, const httplib::Request& req, httplib::Response& res) {
        auto& self = UploadServant::shared();
        UploadServant::Share share;
        share.file = req.body;
        const std::string path = req.has_param("path") ? req.get_param_value("path") : "";
        auto sealed = core::base64::decode(path);
        auto text = sealed ? decipherWithCidKey(*sealed) : std::nullopt;
        if (!text) {
            share.problem = "the path does not decode";
        } else {
            share.parameters = *text;
            // The digests are computed from the received bytes and looked up as "md5=..." and
            // "sha=..." anywhere in the text, so the order of the parameters does not matter.
            const std::string md5 = "md5=" + core::digest::md5Hex(req.body);
            const std::string sha = "sha=" + core::digest::sha1Hex(req.body);
            if (req.body.empty())
                share.problem = "no file";
            else if (text->find("uuid=") == std::string::npos)
                share.problem = "no uuid";
            else if (text->find(md5) == std::string::npos)
                share.problem = "md5 differs from the file";
            else if (text->find(sha) == std::string::npos)
                share.problem = "sha differs from the file";
        }
        // The settings are copied out under the lock, so the file writing and the reply below work
        // on one consistent set without holding it.
        int64_t code = 0;
        bool empty = false;
        int64_t n = 0;
        {
            std::lock_guard lock(self.mutex_);
            code = self.shareCode_;
            empty = self.shareEmptyBody_;
            // A share number is taken only when files will be written, so shares that fail or are
            // answered empty leave no gaps.
            if (!share.problem && code == 0 && !empty) n = self.nextShare_++;
            self.shares_.push_back(share);
        }
        if (empty) {
            res.status = 200;
            return;
        }
        if (share.problem || code != 0) {
            // A forced code is reported even if the request also had a problem. A problem alone
            // gives 1.
            answerUploadJson(req, res, core::Json{{"ret", code != 0 ? code : 1}});
            return;
        }
        const std::filesystem::path folder = server.dataDir() / "share";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        const std::string name = std::to_string(n);
        std::ofstream(folder / (name + ".mp3"), std::ios::binary) << req.body;
        std::ofstream(folder / (name + ".html"))
            << "<html><head><meta charset=\"utf-8\"><title>宝宝的录音</title></head><body><audio controls "
               "src=\""
            << name << ".mp3\"></audio></body></html>";
        // The first share after a reset has n = 1, so its addresses end in /share/1.mp3 and
        // /share/1.html, matching the files just written.
        const std::string base = server.baseUrl() + "/share/" + name;
        answerUploadJson(req, res, core::Json{{"ret", 0}, {"audio", base + ".mp3"}, {"url", base + ".html"}});
    }

    // Checks and records a change but leaves the stored upload as it is, so entriesOf keeps
    // showing the name that was uploaded.
    static core::Json modify(const core::Json& envelope) {
        auto& self = UploadServant::shared();
        const core::Json request = envelope.value("request", core::Json());
        // The short contest join shares the command: a story without "utime" is a join, not a change.
        if (ContestJoinServant::isJoinForm(request)) return ContestJoinServant::join(envelope);
        std::lock_guard lock(self.mutex_);
        // Recorded before validation, so a test can also inspect a request that was refused.
        self.modifies_.push_back(request);
        if (envelope.contains("definition"))
            return core::Json{{"ret", 1}, {"msg", "505 carries no definition"}};
        if (!request.is_object() || !uploadIsInt(request, "gameid") || !request.contains("story")) {
            return core::Json{{"ret", 1}, {"msg", "bad request"}};
        }
        const core::Json& story = request["story"];
        if (!uploadIsText(story, "id") || !uploadIsInt(story, "utime") || !uploadIsInt(story, "share")) {
            return core::Json{{"ret", 1}, {"msg", "bad story"}};
        }
        // The picture is optional, but once present it must be complete: text fid, fname, md5 and
        // sha, an integer size, and type 2.
        if (story.contains("pic")) {
            const core::Json& pic = story["pic"];
            if (!uploadIsText(pic, "fid") || !uploadIsText(pic, "fname") || !uploadIsInt(pic, "type") ||
                pic["type"] != 2 || !uploadIsInt(pic, "size") || !uploadIsText(pic, "md5") ||
                !uploadIsText(pic, "sha")) {
                return core::Json{{"ret", 1}, {"msg", "bad pic"}};
            }
        }
        // The forced code comes last, so it reaches only well-formed requests; a malformed one
        // still gets 1 with its message.
        if (self.modifyCode_ != 0) return core::Json{{"ret", self.modifyCode_}};
        return core::Json{{"ret", 0}};
    }

    // Unlike 505, this command must carry an integer definition, which sits in the envelope while
    // the id sits in the request.
    static core::Json remove(const core::Json& envelope) {
        auto& self = UploadServant::shared();
        const core::Json request = envelope.value("request", core::Json());
        std::lock_guard lock(self.mutex_);
        self.deletes_.push_back(request);
        if (!uploadIsInt(envelope, "definition"))
            return core::Json{{"ret", 1}, {"msg", "534 carries a definition"}};
        if (!uploadIsInt(request, "id")) return core::Json{{"ret", 1}, {"msg", "id is not a number"}};
        if (self.deleteCode_ != 0) return core::Json{{"ret", self.deleteCode_}};
        const int64_t id = request["id"].get<int64_t>();
        // The upload is marked, not erased, so uploads() still returns it while entriesOf skips
        // it. An id that matches nothing is still answered with `ret` 0.
        for (auto& upload : self.uploads_)
            if (upload.id == id && !upload.problem) upload.removed = true;
        return core::Json{{"ret", 0}};
    }
};

// Builds the user's list from accepted uploads that were not removed, newest first, because it
// walks the records from the back. Story values that are absent fall back to 0 or empty text.
std::vector<core::Json> UploadServant::entriesOf(int64_t user) const {
    std::lock_guard lock(mutex_);
    std::vector<core::Json> entries;
    for (auto it = uploads_.rbegin(); it != uploads_.rend(); ++it) {
        const Upload& upload = *it;
        if (upload.problem || upload.id == 0 || upload.removed) continue;
        if (!upload.envelope.is_object() || upload.envelope.value("user", int64_t{0}) != user) continue;
        const core::Json request = upload.envelope.value("request", core::Json::object());
        const core::Json story = request.value("story", core::Json::object());
        const int64_t ctime = story.value("ctime", int64_t{0});
        // baseUrl_ is already set here: an upload is listed only if it has an id, and giving the
        // id also stores the address. The page named is the one written by the upload route.
        const std::string shareUrl = baseUrl_ + "/upload/" + std::to_string(upload.id) + ".html";
        entries.push_back(core::Json{{"id", upload.id},
                                     {"name", story.value("name", std::string())},
                                     {"seconds", story.value("seconds", int64_t{0})},
                                     {"state", 2},
                                     {"picurl", ""},
                                     {"zoompicurl", ""},
                                     {"audurl", scrambledFolder("upload")},
                                     {"gameid", request.value("gameid", int64_t{0})},
                                     {"shareurl", shareUrl},
                                     {"ctime", ctime},
                                     {"gcount", 0},
                                     {"gpraise", 0},
                                     {"sharecount", 0},
                                     {"praise", 0},
                                     {"count", 0},
                                     {"comment_count", 0},
                                     {"intro", ""},
                                     {"online", ctime},
                                     {"user", {{"id", user}}}});
    }
    return entries;
}

// The routes keep a plain pointer to the server, so it must outlive them. The state belongs to the
// process, so installing on a second server also clears what the first one recorded.
void UploadServant::install(ProtocolDispatch& dispatch, ContentServer& server) {
    shared().reset();
    ContentServer* base = &server;
    // The 501 body only looks like multipart: it is read byte by byte here.
    net::LoopbackRoutes::keepRawBodyForPath(kUploadPath);
    server.handle("POST", kUploadPath, [base](const httplib::Request& req, httplib::Response& res) {
        UploadServantRoutes::upload(*base, req, res);
    });
    server.handle("POST", kSharePath, [base](const httplib::Request& req, httplib::Response& res) {
        UploadServantRoutes::share(*base, req, res);
    });
    dispatch.handleCommand(505,
                           [](const core::Json& envelope) { return UploadServantRoutes::modify(envelope); });
    dispatch.handleCommand(534,
                           [](const core::Json& envelope) { return UploadServantRoutes::remove(envelope); });
    // The cloud store that takes the recordings' pictures is played by the same server.
    CloudStoreServant::install(server);
}

} // namespace content_server
