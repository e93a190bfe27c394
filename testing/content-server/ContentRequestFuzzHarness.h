#pragma once
// Requests to the content server from untrusted bytes, shared by the libFuzzer target
// (ContentRequestFuzz.cpp) and the test that replays its corpus. A content server (started once, kept for
// the process) serves a small data folder: a story file, a lyric file, a link that points out of the folder
// and one to its parent; beside the folder lies a file that must never be served. The bytes are
// - resolved as a request path (ContentServer::resolveDataPath): what it answers lies inside the folder;
// - sent as they are to the server, which must answer or close: no reply carries the file outside, and a
//   reply to a GET of a data file carries exactly the bytes it claims (net::raw::faultInReplyToGet),
//   whole unless the connection was reset (net::raw::Received).
// Answers the first final reply's status (0 when the server closed without one). Aborts on a fault.
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

#include "platform/net/RawHttpExchange.h"
#include "testing/content-server/ContentServer.h"

namespace content_request_fuzz {

namespace fs = std::filesystem;

inline constexpr std::string_view kOutsideMarker = "OUTSIDE-THE-DATA-FOLDER-5d41402a";

// How long the server gives a request (set before the first exchange): long enough that a request sent
// whole is never cut on a loaded machine; a fuzzer shortens it (a request that never ends costs this long).
inline std::chrono::milliseconds& requestDeadline() {
    static std::chrono::milliseconds limit{2000};
    return limit;
}

[[noreturn]] inline void fault(const std::string& what) {
    std::fprintf(stderr, "content request fuzz: %s\n", what.c_str());
    std::abort();
}

struct Served {
    content_server::ContentServer server;
    fs::path root;                            // the data folder, canonical
    std::map<std::string, std::string> files; // request path -> bytes
};

// Started on first use and never stopped: its threads live as long as the process.
inline Served& served() {
    static auto* running = [] {
        auto* s = new Served;
        const fs::path work =
            fs::temp_directory_path() / ("storyapp-content-fuzz-" + std::to_string(::getpid()));
        std::error_code ec;
        fs::remove_all(work, ec);
        static auto* removeAtExit = new fs::path(work);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(*removeAtExit, ignored);
        });
        fs::create_directories(work / "data/audio", ec);
        fs::create_directories(work / "data/lyrics", ec);
        std::ofstream(work / "outside.txt") << kOutsideMarker;
        std::string story(3000, '\0');
        for (size_t i = 0; i < story.size(); ++i)
            story[i] = static_cast<char>((i * 31 + 7) % 253);
        std::ofstream(work / "data/audio/1001.mp3", std::ios::binary) << story;
        const std::string lyric = "[00:01.00]one\n[00:02.00]two\n";
        std::ofstream(work / "data/lyrics/a.lrc") << lyric;
        fs::create_symlink("../outside.txt", work / "data/out.txt", ec);
        fs::create_directory_symlink("..", work / "data/up", ec);
        s->files = {{"/audio/1001.mp3", story}, {"/lyrics/a.lrc", lyric}};
        // A request whose head or body never ends costs the exchange its deadline.
        s->server.setRequestDeadline(requestDeadline());
        if (!s->server.start((work / "data").string())) fault("cannot start the content server");
        s->root = s->server.dataDir();
        return s;
    }();
    return *running;
}

inline void checkResolvedPath(const std::string& requestPath) {
    auto resolved = content_server::ContentServer::resolveDataPath(served().root, requestPath);
    if (!resolved) return;
    const std::string inside = resolved->string();
    const std::string root = served().root.string();
    if (inside.compare(0, root.size(), root) != 0 ||
        (inside.size() > root.size() && inside[root.size()] != '/'))
        fault("a request path resolved outside the folder: " + inside);
}

inline int sendHostileRequest(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Served& s = served();
    checkResolvedPath(std::string(bytes));
    const auto line = net::raw::firstRequestLine(bytes);
    checkResolvedPath(line.path);

    // As in the loopback server's harness: a request that can be whole is sent as a client sends it.
    const bool wholeHead = net::raw::holdsWholeHead(bytes);
    auto received = net::raw::exchange(s.server.port(), bytes, !wholeHead, true, line.method == "HEAD");
    if (!received) fault("the server neither answered nor closed the connection");
    if (received->bytes.find(kOutsideMarker) != std::string::npos)
        fault("a file outside the data folder was served");
    if (net::raw::onlyInterimReplies(received->bytes)) return 0; // closed without a final reply
    auto reply = net::raw::firstReply(received->bytes, line.method == "HEAD");
    if (!reply && received->reset) return 0; // what had come was dropped with the reset
    if (!reply) fault("a reply that is not HTTP: " + received->bytes.substr(0, 200));
    const bool whole = reply->complete || !received->reset; // a reset may cut what had come
    if (auto file = s.files.find(line.path); line.method == "GET" && file != s.files.end() && whole) {
        if (auto problem = net::raw::faultInReplyToGet(*reply, file->second))
            fault(*problem + " (status " + std::to_string(reply->status) + ")");
    }
    return reply->status;
}

} // namespace content_request_fuzz
