#pragma once
// The content server's live radio: an endless MP3 stream at kPath ("GET /radio/live.mp3"), as a radio
// station's streaming server sends it: "audio/mpeg", no length, no ranges, chunked, paced to real time
// (kept a few seconds ahead of it, as such servers buffer), until the client goes away or the server stops.
//
// The audio is a tone sequence encoded once with LAME (22050 Hz mono, 32 kbit/s, no tag, no bit reservoir,
// so the same second of frames can follow itself without a seam the decoder notices).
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

    // One second of the stream's frames (made on first use; empty when the encoder failed).
    static const std::string& secondOfAudio();
    // Registers the route on the server.
    static void install(ContentServer& server);
};

} // namespace content_server
