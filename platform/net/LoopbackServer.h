#pragma once
// A small HTTP server on the loopback interface (cpp-httplib). It binds 127.0.0.1 only, never every
// interface, and publishes nothing. Register handlers on http() before start(); start() binds (port 0 =
// a free port), then serves on a thread of its own; stop() ends it and joins. Handlers run on the
// connection threads, several at once.
//
//     net::LoopbackServer server;
//     server.http().Get("/story.mp3", [&](const httplib::Request&, httplib::Response& res) {
//         res.set_content_provider(size, "audio/mpeg", readFileAt); // ranges are answered for it
//     });
//     server.start();
//
// The one rule: register handlers through http() as a LoopbackRoutes (not through a plain
// httplib::Server reference), or they lose the range rules and the body limit below; and leave its error
// handler, pre-routing handler and logger as they are (they carry the range rules for requests httplib
// refuses, and the request deadline).
//
// What a client can make the server do is bounded:
// - each connection has a thread of its own, up to the server's thread cap (kMaxConnectionThreads at most);
//   a client that trickles a request holds its own thread only, never the service (further connections
//   wait in a listen queue of kListenBacklog); a socket silent for kSocketTimeoutSeconds in either
//   direction is closed, and a request that has not arrived whole within the request deadline
//   (kDefaultRequestDeadline) of the moment its connection was ready for it has its connection shut down,
//   however it trickles; while every thread is taken and connections wait for one, a request head still
//   coming after kBusyRequestDeadline on its thread has its connection shut down, so that a crowd of slow
//   clients cannot hold the others off;
// - a request body is read into memory up to payloadMaxLength() (counted after inflating a gzip body,
//   unless setInflateRequestBodies(false)); a larger one is answered 413 without calling the handler;
// - the "Range" of a GET is answered by the HTTP rules (selectByteRanges below), whatever the handler set:
//   206 with "Content-Range", multipart/byteranges for several ranges, 416 with "bytes */<total>" when none
//   is satisfiable. Other methods ignore "Range".
//
// Files including this header (or httplib.h) must be compiled with cpp-httplib's pkg-config flags; the
// platform_net target carries them.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/core/Error.h"

namespace net {

// One range of bytes of a representation, both ends included and inside it.
struct ByteRange {
    uint64_t first = 0;
    uint64_t last = 0;
    uint64_t length() const { return last - first + 1; }
    bool operator==(const ByteRange&) const = default;
};

// What a "Range" header selects of a representation of `total` bytes:
// - Whole: the header is ignored and the whole is sent with 200: another unit than "bytes", bad syntax (a
//   range whose last byte is before its first included), more than kMaxByteRanges ranges, or an empty
//   representation asked for by suffix only;
// - Unsatisfiable (416): no range starts inside the representation (a first byte at or past the end, a
//   suffix of length 0);
// - Partial (206): the satisfiable ranges, each clamped to the end ("-N" is the last N bytes, or all of
//   them); when ranges overlap or touch they are merged in ascending order, else they keep the order asked.
struct RangeSelection {
    enum class Kind { Whole, Partial, Unsatisfiable };
    Kind kind = Kind::Whole;
    std::vector<ByteRange> ranges; // Partial only
};
inline constexpr size_t kMaxByteRanges = 16;
RangeSelection selectByteRanges(std::string_view header, uint64_t total);

// Applies the request's "Range" to a reply that a handler of a GET made whole (status unset or 200, a body
// or a content provider of known length); any other reply is left as it is. Done by LoopbackRoutes for
// every GET; exposed for handlers registered elsewhere.
void applyByteRanges(const httplib::Request& req, httplib::Response& res);

// The socket of the connection that carries `req` (an accepted connection of this process whose ports are
// the request's), or -1 when it cannot be found. For a handler whose reply waits (a growing file): it may
// poll the socket for POLLRDHUP to learn that the client went away. The descriptor stays valid while the
// handler (or its content provider) runs; never read, write or close it.
int connectionSocket(const httplib::Request& req);

// httplib's route table, with every handler registered through these overloads wrapped: httplib's own range
// code never runs (it answers past-the-end ranges with an underflowed length), GET replies get
// applyByteRanges, and bodies are read within the server's limit. The content-reader overloads of httplib
// stay available and unwrapped.
class LoopbackRoutes : public httplib::Server {
public:
    using httplib::Server::Delete;
    using httplib::Server::Patch;
    using httplib::Server::Post;
    using httplib::Server::Put;

    LoopbackRoutes& Get(const std::string& pattern, Handler handler);
    LoopbackRoutes& Post(const std::string& pattern, Handler handler);
    LoopbackRoutes& Put(const std::string& pattern, Handler handler);
    LoopbackRoutes& Patch(const std::string& pattern, Handler handler);
    LoopbackRoutes& Delete(const std::string& pattern, Handler handler);
    LoopbackRoutes& Options(const std::string& pattern, Handler handler);

    // The largest request body a handler is given; 413 beyond it.
    void setPayloadMaxLength(size_t bytes);
    size_t payloadMaxLength() const { return payloadMaxLength_.load(); }
    // Whether a body sent with "Content-Encoding: gzip" (or deflate, br) is inflated before the handler
    // sees it (default). Off for peers whose protocol encodes bodies in layers of its own (enciphered after
    // gzip): the handler gets the body as it came and "Content-Encoding" stays in the headers.
    void setInflateRequestBodies(bool on) { inflate_ = on; }
    // Request paths whose "multipart/form-data" bodies reach the handler as they came (req.body), not
    // split into req.files: for peers whose layout only looks like multipart. Process-wide; any thread.
    static void keepRawBodyForPath(const std::string& path);
    static bool keepsRawBodyForPath(const std::string& path);

    // Runs the GET route that matches req.path (the first registered wins, as in httplib). Used for
    // requests that httplib refused before routing.
    bool routeGet(const httplib::Request& req, httplib::Response& res);

private:
    HandlerWithContentReader withBody(Handler handler);

    std::atomic<size_t> payloadMaxLength_{0};
    std::atomic<bool> inflate_{true};
    std::mutex mutex_;
    std::vector<std::pair<std::regex, Handler>> getRoutes_; // wrapped, as registered with httplib
};

class LoopbackServer {
public:
    static constexpr size_t kMaxConnectionThreads = 256;
    static constexpr int kListenBacklog = 128;
    static constexpr int kSocketTimeoutSeconds = 5;
    static constexpr size_t kDefaultPayloadMaxLength = size_t{16} << 20;
    static constexpr std::chrono::milliseconds kDefaultRequestDeadline{15000};
    // A request head's deadline while connections wait for a thread.
    static constexpr std::chrono::milliseconds kBusyRequestDeadline{250};
    // Requests served on one kept-alive connection before the server closes it.
    static constexpr size_t kKeepAliveMaxRequests = 1000;

    // `workers`: connection threads started at once (more are started as connections arrive, up to
    // `maxThreads`, at most kMaxConnectionThreads); a handler that blocks (a growing file) holds its
    // connection's thread. Past `maxThreads`, accepted connections wait for a thread (and a crowd of them
    // makes slow request heads give way, see above); the thread count never passes it.
    explicit LoopbackServer(size_t workers = 8, size_t maxThreads = kMaxConnectionThreads);
    ~LoopbackServer(); // stops
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    LoopbackRoutes& http() { return server_; }
    // Closes every connection after one reply, so that stop() never waits for idle connections (tests).
    void setKeepAlive(bool on) { server_.set_keep_alive_max_count(on ? kKeepAliveMaxRequests : 1); }
    // The largest request body (default kDefaultPayloadMaxLength); raise it for uploads.
    void setPayloadMaxLength(size_t bytes) { server_.setPayloadMaxLength(bytes); }
    void setInflateRequestBodies(bool on) { server_.setInflateRequestBodies(on); }
    // How long a client has to send a whole request (default kDefaultRequestDeadline). Before start().
    void setRequestDeadline(std::chrono::milliseconds limit) { requestDeadline_ = limit; }

    // Binds 127.0.0.1:port (0 = any free port) and starts serving. Fails when the port is taken.
    core::Status start(uint16_t port = 0);
    // Stops accepting and joins. Connections still busy after a short grace (a client trickling a request,
    // a client that stopped reading) are shut down rather than waited for.
    void stop();
    bool isRunning() const { return thread_.joinable(); }
    uint16_t port() const { return port_; }
    // Connection threads of the current (or last) run; any thread.
    size_t connectionThreadCount() const { return threadCount_->load(); }
    size_t maxConnectionThreads() const { return maxThreads_; }
    // "http://127.0.0.1:<port>"
    std::string baseUrl() const;

private:
    LoopbackRoutes server_;
    std::thread thread_;
    uint16_t port_ = 0;
    std::atomic<int> listeningSocket_{-1};
    std::atomic<std::chrono::milliseconds> requestDeadline_{kDefaultRequestDeadline};
    std::mutex doneMutex_;
    std::condition_variable doneCv_;
    bool done_ = false;
    const size_t maxThreads_;
    const std::shared_ptr<std::atomic<size_t>> threadCount_ = std::make_shared<std::atomic<size_t>>(0);
};

} // namespace net
