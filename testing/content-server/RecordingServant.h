#pragma once
// The content server's background musics for recordings: the micro-cloud command 535 lists them, and their
// MP3 files are served from the data folder under "bgmusic/".
//
// The sample list, in order: "森林" (forest.mp3, 3 s of tones, 22050 Hz mono), "小河" (river.mp3, 2 s,
// 8000 Hz mono), and "钢琴" whose address ends in ".m4a" (a format the app must leave out). Every entry
// carries "id", "name", "size", "audiourl" and "picurl". A request whose "request" member is not an object
// answers return code 1.
//
// Tests steer the answer through shared() until the dispatch is reset (installing resets it): another list
// of music entries (their "audiourl" taken as it stands, or "<base>/" prepended when it starts with
// "bgmusic/"), or a failure return code.
//
// Thread contract: every member may be called from any thread (handlers run on the server's workers).
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/Json.h"

namespace content_server {

class ContentServer;
class ProtocolDispatch;

class RecordingServant {
public:
    static constexpr int64_t kMusicListCID = 535;
    static constexpr int64_t kForestID = 41;
    static constexpr int64_t kRiverID = 42;
    static constexpr int64_t kPianoID = 43;

    // Writes the sample music files into `dir`.
    static core::Status generate(const std::string& dir);
    // Registers command 535 and resets the shared state.
    static void install(ProtocolDispatch& dispatch, ContentServer& server);
    static RecordingServant& shared();

    void reset();
    // Replaces the listed entries (nothing: the sample list).
    void setMusics(std::optional<core::Json> musics);
    // Answers with this return code instead (0: normal answers).
    void setFailCode(int64_t code);
    // The reply for a server reachable at `baseUrl`.
    core::Json reply(const std::string& baseUrl) const;
    static core::Json sampleMusics();

private:
    mutable std::mutex mutex_;
    std::optional<core::Json> musics_;
    int64_t failCode_ = 0;
};

} // namespace content_server
