#pragma once
// The content server's video files (VideoFiles), served over plain HTTP for the video player and the video
// cache.
//
// Addresses (GET and HEAD), on the server's base address:
//   /video/clips/<name>.mp4            names: "pattern-a" (3 s), "pattern-b" (2 s), "pattern-c" (4 s),
//                                      "broken" (a text file), "truncated" (half an MP4, no index)
//   /video/course_<id>.mp4             the catalogue's course videos and video stories: clip <id> modulo
//                                      the three good clips where the file on disk is the tests' stand-in
//                                      (a course file that is an MP4, spoken sample data, is served as
//                                      the data folder's other files are, and so are "video/story_*.mp4")
// Query parameters (each optional, combinable):
//   bps=<n>   throttle: the body goes out at about n bytes per second (wall clock), in pieces of about a
//             tenth of n, so a download grows slowly while it is played
//   cut=<n>   the server stops mid-file: the connection drops once the body reached byte n of the file
//             (a byte offset in the whole file, whatever range was asked)
// Replies: 200 with "Content-Length" and "Content-Type: video/mp4"; "Range" is answered by the server's
// range rules (206 with "Content-Range", 416 with "bytes */<size>" for a range past the end). Each reply
// carries a strong "ETag" (the file's length and modification time) and "Last-Modified"; "If-Range" is
// honoured: a range only of the version it names, else the whole file with 200 (a clip replaced on disk
// is a new version). A name not in the list answers 404. setThrottle() sets a throttle for every reply
// without "bps" (0: none).
//
// The files are made when the data folder lacks them, on the first request of a video address (or by
// prepareFiles()), so servers that never serve a video do not pay for encoding; they stay in the folder,
// and later servers on the same folder reuse them.
//
// Thread contract: every member may be called from any thread (handlers run on the server's workers). The
// state is process-wide: one content server per process steers it.
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

#include "platform/core/Error.h"

namespace content_server {

class ContentServer;

class VideoServant {
public:
    static constexpr const char* kPathPrefix = "/video/clips/";

    // Registers the addresses on the server.
    static void install(ContentServer& server);
    static VideoServant& shared();

    // "/video/clips/<name>.mp4".
    static std::string path(const std::string& name);

    void setThrottle(uint64_t bytesPerSecond);
    uint64_t throttle() const;
    // How many GETs of video files arrived since the last reset().
    uint64_t requestCount() const;
    void reset();
    // Counts one GET (the handlers do).
    void countRequest();
    // Makes the files missing from `dataDir`, once per folder for the life of the process. A failure to
    // encode is logged and answered; the files already there are still served.
    core::Status prepareFiles(const std::string& dataDir);

private:
    mutable std::mutex mutex_;
    uint64_t throttle_ = 0;
    uint64_t requests_ = 0;
    std::mutex filesMutex_; // held while encoding: the other requests wait for the files
    std::set<std::string> prepared_;
};

} // namespace content_server
