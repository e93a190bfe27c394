#pragma once
// The content server's live radio: an endless MP3 stream at kPath ("GET /radio/live.mp3"), as a radio
// station's streaming server sends it: "audio/mpeg", no length, no ranges, chunked, paced to real time
// (kept a few seconds ahead of it, as such servers buffer), until the client goes away or the server stops.
//
// The audio is a tone sequence encoded once with LAME (22050 Hz mono, 32 kbit/s, no tag, no bit reservoir,
// so the same second of frames can follow itself without a seam the decoder notices).
//
// The same audio is also served as a live HTTP playlist (kPlaylistPath): a window of the last
// kPlaylistWindow segments of kSegmentSeconds each, numbered from the route's installation on the server's
// steady clock and never ended, each segment plain MP3 frames at kSegmentPath?n=<number> (a segment
// from the future is 404).
//
// Thread contract: install() from the thread that starts the server; the replies run on its workers.
#include <string>

namespace content_server {

class ContentServer;

struct LiveRadioStream {
    static constexpr const char* kPath = "/radio/live.mp3";
    // kPath without the leading slash, for addresses made from the server's base URL with a slash.
    static std::string relativePath() { return std::string(kPath).substr(1); }
    // How far the stream runs ahead of real time, seconds.
    static constexpr int kLeadSeconds = 3;
    static constexpr const char* kPlaylistPath = "/radio/live.m3u8";
    static constexpr const char* kSegmentPath = "/radio/live-segment.mp3";
    static constexpr int kSegmentSeconds = 2;
    static constexpr int kPlaylistWindow = 3;

    // The playlist for the newest segment `newest` (the window ends with it; numbers below 0 are left out).
    static std::string playlist(long long newest);

    // One second of the stream's frames (made on first use; empty when the encoder failed).
    static const std::string& secondOfAudio();
    // Registers the route on the server.
    static void install(ContentServer& server);
};

} // namespace content_server
