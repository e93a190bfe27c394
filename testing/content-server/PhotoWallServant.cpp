/*
 * Keeps each user's photo wall in memory in one process-wide servant and answers the list, delete
 * and cover commands from it. install() empties that servant and then registers the three command
 * handlers and the upload route. An upload is decoded, deciphered and checked against its digests
 * before it gets a wall entry, and only then are its image files written to the data folder. Walls
 * are reached through wallLocked() with the mutex held, and a user's first access creates the
 * wall.
 */
#include "testing/content-server/PhotoWallServant.h"

#include <httplib.h>

#include <algorithm>
#include <filesystem>

#include "app/protocol/wire/GWCrypt.h"
#include "platform/core/Base64.h"
#include "platform/core/Config.h"
#include "platform/core/Digest.h"
#include "platform/core/Files.h"
#include "testing/content-server/CommunitySamples.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/ProtocolDispatch.h"

namespace content_server {

namespace {

std::string photoWallCidKey() {
    return core::Config::shared().string("tea.key.cid");
}

// The signed-in caller of an envelope, or 0 when the envelope is not the photo wall's.
int64_t photoWallCaller(const core::Json& envelope) {
    // The result 0 stands for "not signed in", so an envelope whose "user" is 0 is refused in the
    // same way as one with the wrong version or an empty ticket.
    if (!envelope.contains("api_version") || envelope["api_version"] != 3) return 0;
    if (!envelope["user"].is_number_integer() || !envelope["ticket"].is_string()) return 0;
    if (envelope["ticket"].get<std::string>().empty()) return 0;
    return envelope["user"].get<int64_t>();
}

// An empty result means no integer id was given, which keeps a missing id apart from an id of 0.
std::optional<int64_t> photoWallRequestedId(const core::Json& envelope) {
    if (!envelope.contains("request") || !envelope["request"].is_object()) return std::nullopt;
    const auto& request = envelope["request"];
    if (!request.contains("id") || !request["id"].is_number_integer()) return std::nullopt;
    return request["id"].get<int64_t>();
}

// "a=1&b=2" as a map (values as they are: the text is the app's, never percent-encoded).
std::map<std::string, std::string> uploadQueryFields(const std::string& text) {
    std::map<std::string, std::string> out;
    size_t start = 0;
    // The bound is <= because start ends one past the text: for "a=1&b=2" (7 characters) it goes
    // 0, 4, 8 and the loop stops. Empty text makes one pass and yields nothing.
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string::npos) end = text.size();
        const std::string part = text.substr(start, end - start);
        // Splitting at the first '=' leaves any later '=' in the value. A part without '=' is
        // dropped, and a repeated key keeps its last value.
        const size_t eq = part.find('=');
        if (eq != std::string::npos) out[part.substr(0, eq)] = part.substr(eq + 1);
        start = end + 1;
    }
    return out;
}

// The reply is enciphered only for a caller whose Accept-Encrypt names qencrypt, with the same key
// that opens the upload's query; Content-Encrypt then tells the caller to decipher it.
void answerPhotoWall(const httplib::Request& req, httplib::Response& res, const core::Json& reply) {
    std::string body = reply.dump();
    if (req.has_header("Accept-Encrypt") &&
        req.get_header_value("Accept-Encrypt").find("qencrypt") != std::string::npos) {
        auto cipher = GWCrypt::encrypt(
            JceByteView(reinterpret_cast<const uint8_t*>(body.data()), body.size()), photoWallCidKey());
        body.assign(cipher.begin(), cipher.end());
        res.set_header("Content-Encrypt", "qencrypt");
    }
    res.set_content(body, "application/octet-stream");
}

} // namespace

// The servant's friend, so it may use the private wall, id counter and mutex. It must stay outside
// the unnamed namespace, or it would no longer be the type the header befriends.
struct PhotoWallRoutes {
    static void upload(PhotoWallServant& self, ContentServer& server, const httplib::Request& req,
                       httplib::Response& res) {
        const core::Json refused{{"ret", 1}};
        if (!req.has_param("path")) return answerPhotoWall(req, res, refused);
        PhotoWallServant::Upload upload;
        upload.rawQuery = req.get_param_value("path");
        auto cipher = core::base64::decode(upload.rawQuery);
        if (!cipher) return answerPhotoWall(req, res, refused);
        auto plain = GWCrypt::decrypt(
            JceByteView(reinterpret_cast<const uint8_t*>(cipher->data()), cipher->size()), photoWallCidKey());
        if (!plain) return answerPhotoWall(req, res, refused);
        auto fields = uploadQueryFields(std::string(plain->begin(), plain->end()));
        // A field missing from the text reads as an empty string here, and the checks below then
        // refuse the upload.
        upload.user = fields["user"];
        upload.ticket = fields["ticket"];
        upload.md5 = fields["md5"];
        upload.sha = fields["sha"];
        upload.digestsMatch = !req.body.empty() && upload.md5 == core::digest::md5Hex(req.body) &&
                              upload.sha == core::digest::sha1Hex(req.body);
        int64_t user = 0;
        try {
            // stoll throws on text that does not start with a number or is out of range; both
            // become user 0, which is refused below.
            user = std::stoll(upload.user);
        } catch (...) {
            user = 0;
        }
        const bool jpeg = req.body.size() > 3 && static_cast<unsigned char>(req.body[0]) == 0xFF &&
                          static_cast<unsigned char>(req.body[1]) == 0xD8;
        uint32_t id = 0;
        {
            // One lock spans the limit check and the insert, so two uploads at once cannot both
            // take the eighth place. It is released before the files are written.
            std::lock_guard lock(self.mutex_);
            // Recorded before the checks, so a refused upload can be inspected too. One whose
            // query could not be decoded or deciphered returned earlier and leaves the previous
            // record in place.
            self.lastUpload_ = upload;
            if (user <= 0 || upload.ticket.empty() || !upload.digestsMatch || !jpeg) {
                res.status = 200;
                return answerPhotoWall(req, res, refused);
            }
            auto& wall = self.wallLocked(user);
            if (wall.size() >= PhotoWallServant::kWallLimit)
                return answerPhotoWall(req, res, core::Json{{"ret", 5}});
            id = self.nextId_++;
            // Inserting at the front keeps the newest first. The first photo of an empty wall
            // becomes its cover, and the picture name stays empty, which list() takes as the mark
            // of an uploaded photo.
            wall.insert(wall.begin(), PhotoWallServant::Photo{id, true, wall.empty()});
        }
        const auto folder = server.dataDir() / "photowall";
        core::files::createFolders(folder.string());
        // Both files hold the body unchanged; no smaller icon is made. Id 5001 gives 5001.jpg and
        // 5001_icon210, while the reply's zoomurl ends in 5001_icon.
        const std::string name = std::to_string(id);
        (void)core::files::writeAtomically((folder / (name + ".jpg")).string(), req.body);
        (void)core::files::writeAtomically((folder / (name + "_icon210")).string(), req.body);
        answerPhotoWall(req, res,
                        core::Json{{"ret", 0},
                                   {"id", id},
                                   {"url", server.baseUrl() + "/photowall/" + name + ".jpg"},
                                   {"zoomurl", server.baseUrl() + "/photowall/" + name + "_icon"}});
    }
};

PhotoWallServant& PhotoWallServant::shared() {
    // Never deleted, so no destructor runs at exit while a worker thread may still be in a
    // handler.
    static auto* instance = new PhotoWallServant();
    return *instance;
}

void PhotoWallServant::install(ProtocolDispatch& dispatch, ContentServer& server) {
    auto& self = shared();
    self.reset();
    {
        std::lock_guard lock(self.mutex_);
        self.full_ = server.sampleOptions().fullCommunity;
    }
    // The handlers keep this pointer, so the server must outlive them. The base address is asked
    // for at each call, not fixed at install.
    ContentServer* base = &server;
    dispatch.handleCommand(524, [base](const core::Json& envelope) {
        int64_t user = photoWallCaller(envelope);
        if (user == 0) return core::Json{{"ret", 1}, {"msg", "not signed in"}};
        // The caller must be signed in even to see another user's wall; without a "user" in the
        // request the caller's own wall is listed.
        if (envelope.contains("request") && envelope["request"].is_object() &&
            envelope["request"].contains("user")) {
            if (!envelope["request"]["user"].is_number_integer()) return core::Json{{"ret", 1}};
            user = envelope["request"]["user"].get<int64_t>();
        }
        return shared().list(user, base->baseUrl());
    });
    dispatch.handleCommand(521, [](const core::Json& envelope) {
        const int64_t user = photoWallCaller(envelope);
        auto id = photoWallRequestedId(envelope);
        // A negative id is refused here. Command 526 lets it through, but it matches no photo and
        // so also answers 1.
        if (user == 0 || !id || !envelope["request"]["id"].is_number_unsigned())
            return core::Json{{"ret", 1}};
        return shared().remove(user, *id);
    });
    dispatch.handleCommand(526, [](const core::Json& envelope) {
        const int64_t user = photoWallCaller(envelope);
        auto id = photoWallRequestedId(envelope);
        if (user == 0 || !id) return core::Json{{"ret", 1}};
        return shared().setCover(user, *id);
    });
    server.handle("POST", kUploadPath, [base](const httplib::Request& req, httplib::Response& res) {
        PhotoWallRoutes::upload(shared(), *base, req, res);
    });
}

// nextId_ is not rewound, so photos uploaded after a reset do not reuse the ids, and thus the file
// names, of earlier ones in this process.
void PhotoWallServant::reset() {
    std::lock_guard lock(mutex_);
    walls_.clear();
    lastUpload_.reset();
}

// Even an empty list creates the map entry, so a wall set to empty here is not filled with samples
// later. kWallLimit is not applied.
void PhotoWallServant::setPhotos(int64_t user, std::vector<Photo> photos) {
    std::lock_guard lock(mutex_);
    walls_[user] = std::move(photos);
}

// The caller must hold mutex_, which is not recursive, and use the reference only while holding
// it. Samples are added only when the entry is new, and user ids of 0 or below get an empty wall.
std::vector<PhotoWallServant::Photo>& PhotoWallServant::wallLocked(int64_t user) const {
    auto [it, added] = walls_.try_emplace(user);
    if (added && full_ && user > 0) {
        const auto samples = CommunitySamples::wall(user);
        for (size_t i = 0; i < samples.size(); ++i) {
            const auto& p = samples[i];
            // Review held back the oldest photo of a wall of four or more: the app marks it on the own
            // wall, leaves it out of the page's strip and refuses it as the cover.
            const bool allowed = samples.size() < 4 || i + 1 < samples.size();
            // With five samples, indices 0 to 3 are allowed and index 4 is not, since 5 < 5 fails;
            // with three, all are allowed.
            it->second.push_back(Photo{p.id, allowed, p.cover, p.picture});
        }
    }
    return it->second;
}

std::vector<PhotoWallServant::Photo> PhotoWallServant::photos(int64_t user) const {
    std::lock_guard lock(mutex_);
    return wallLocked(user);
}

std::optional<PhotoWallServant::Upload> PhotoWallServant::lastUpload() const {
    std::lock_guard lock(mutex_);
    return lastUpload_;
}

core::Json PhotoWallServant::list(int64_t user, const std::string& baseUrl) const {
    core::Json photos = core::Json::array();
    // photos() takes the lock and returns a copy, so the reply is built without holding the mutex;
    // list() must not be called with it held.
    for (const auto& p : this->photos(user)) {
        const std::string name = std::to_string(p.id);
        const bool sample = !p.picture.empty();
        photos.push_back({{"id", p.id},
                          {"url", sample ? CommunitySamples::photoUrl(baseUrl, p.picture)
                                         : baseUrl + "/photowall/" + name + ".jpg"},
                          {"zoomurl", sample ? CommunitySamples::zoomUrl(baseUrl, p.picture)
                                             : baseUrl + "/photowall/" + name + "_icon"},
                          {"state", p.allowed ? 0 : 1},
                          {"default", p.cover ? 1 : 0}});
    }
    return core::Json{{"ret", 0}, {"response", {{"photos", photos}}}};
}

core::Json PhotoWallServant::remove(int64_t user, int64_t id) {
    std::lock_guard lock(mutex_);
    auto& wall = wallLocked(user);
    auto it = std::find_if(wall.begin(), wall.end(), [id](const Photo& p) { return p.id == id; });
    if (it == wall.end()) return core::Json{{"ret", 1}};
    // Checked after the search, so an unknown id answers 1 even on a wall of one photo.
    if (wall.size() == 1) return core::Json{{"ret", 5}};
    // Read before the erase, which makes the iterator invalid. At least one photo remains, so
    // front() exists and the newest one left takes over as cover.
    const bool wasCover = it->cover;
    wall.erase(it);
    if (wasCover) wall.front().cover = true;
    return core::Json{{"ret", 0}};
}

core::Json PhotoWallServant::setCover(int64_t user, int64_t id) {
    std::lock_guard lock(mutex_);
    auto& wall = wallLocked(user);
    auto it = std::find_if(wall.begin(), wall.end(), [id](const Photo& p) { return p.id == id; });
    if (it == wall.end()) return core::Json{{"ret", 1}};
    if (!it->allowed) return core::Json{{"ret", 3}};
    // Reached only after both refusals, so a failed call leaves the old cover. Setting every flag
    // anew leaves exactly one cover, as ids are unique within a wall.
    for (auto& p : wall)
        p.cover = p.id == id;
    return core::Json{{"ret", 0}};
}

} // namespace content_server
