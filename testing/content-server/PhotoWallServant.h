#pragma once
// The content server's photo walls: the list (command 524, the caller's own wall or {"user": id}'s), delete
// (521), set cover (526) and the photo upload (a raw JPEG POST to kUploadPath).
//
// Rules a real server keeps and the app relies on: a wall holds at most kWallLimit photos (an upload
// beyond answers "ret" 5); the last photo cannot be deleted (5); a photo that is not allowed cannot be the
// cover (3); unknown photos answer 1. The envelope must carry "api_version" 3 and a signed-in user
// (non-zero "user", non-empty "ticket").
//
// The upload's query "path" must be Base64 of the TEA-enciphered (command-id key) text
// "user=..&ticket=..&md5=..&sha=..", whose digests match the body, and the body must be a JPEG; anything
// else answers "ret" 1 and stores nothing. The stored photo is served from the data folder as
// "photowall/<id>.jpg" (url) and "photowall/<id>_icon210" (zoomurl "…_icon" + "210").
//
// A server whose sample options ask for the full community (the program) gives every user it is asked
// about a sample wall (CommunitySamples::wall, pictures of its pool) the first time, whose oldest photo is
// not allowed ("state" 1) when the wall holds four or more; tests' servers start every wall empty.
//
// Thread contract: every member may be called from any thread. The state is process-wide and reset by
// install().
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"

namespace content_server {

class ContentServer;
class ProtocolDispatch;

class PhotoWallServant {
public:
    static constexpr const char* kUploadPath = "/BabyShowUpload/babyshow_upload.php";
    static constexpr size_t kWallLimit = 8;

    struct Photo {
        uint32_t id = 0;
        bool allowed = true;
        bool cover = false;
        // A sample photo's pool picture (CommunitySamples::wallPicture); empty for an uploaded photo.
        std::string picture = {};
    };
    // What the last upload carried, decoded (tests check it).
    struct Upload {
        std::string user, ticket, md5, sha;
        bool digestsMatch = false;
        std::string rawQuery; // the "path" value as it arrived
    };

    static void install(ProtocolDispatch& dispatch, ContentServer& server);
    static PhotoWallServant& shared();

    void reset();
    // Replaces a user's wall (ids must be unique); the newest first, as the list answers.
    void setPhotos(int64_t user, std::vector<Photo> photos);
    std::vector<Photo> photos(int64_t user) const;
    std::optional<Upload> lastUpload() const;
    // The list reply of a user's wall ({"ret", "response": {"photos"}}), newest first.
    core::Json list(int64_t user, const std::string& baseUrl) const;

private:
    // A user's wall, made from the samples when the full community is asked for and the user has none.
    std::vector<Photo>& wallLocked(int64_t user) const;
    core::Json remove(int64_t user, int64_t id);
    core::Json setCover(int64_t user, int64_t id);

    mutable std::mutex mutex_;
    mutable std::map<int64_t, std::vector<Photo>> walls_; // grows on reads too (sample walls)
    bool full_ = false;
    uint32_t nextId_ = 5001;
    std::optional<Upload> lastUpload_;
    friend struct PhotoWallRoutes;
};

} // namespace content_server
