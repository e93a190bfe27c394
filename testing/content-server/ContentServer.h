#pragma once
// The local content server: the app's peer in integration tests and in scripts/run. It listens on
// 127.0.0.1 only (a free port when asked for 0), generates its sample data into an empty data folder,
// and answers
// - requests for which a handler is registered (method + exact path): the protocol dispatch
//   (ProtocolDispatch: WUP packets, command-id JSON envelopes, plain JSON requests), installed by start(),
//   registers its paths (ServerPaths) there; tests may replace any route;
// - any other GET/HEAD with a file of the data folder. "Range" is answered by the HTTP rules of
//   net::selectByteRanges: 206 with "Content-Range", multipart/byteranges for several ranges, 416 with
//   "bytes */<size>" when none is satisfiable, the whole file when the header is ignored. Paths that would
//   leave the folder ("..", ".", backslashes, control characters, links pointing out) are refused with
//   403; missing files answer 404. Each file reply carries a strong "ETag" (length and modification
//   time) and "Last-Modified", and "If-Range" is honoured: a range only of the version it names, else the
//   whole file with 200.
//
// Fault modes (for tests of the app's fetching): setFileFault() makes the next GETs of one file path
// misbehave in one of the ways a real network or server does (FileFault); filesRequested() tells what
// each GET of a file asked for ("Range" header). releaseStalls() and stop() end every stalled reply.
//
// Hostile clients are bounded by net::LoopbackServer: a thread per connection (slow clients hold only
// their own), request bodies up to net::LoopbackServer::kDefaultPayloadMaxLength as they came on the wire
// (413 beyond; the protocol dispatch inflates them itself, within its own cap), a listen queue for many
// parallel downloads.
//
// Thread contract: start()/stop() from one thread; handle() from any thread, at any time. Handlers run on
// the server's worker threads, several at once.
#include <httplib.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Error.h"
#include "platform/net/LoopbackServer.h"
#include "testing/content-server/ProtocolDispatch.h"
#include "testing/content-server/SampleData.h"

namespace content_server {

// How the server misbehaves for a file (one GET at a time, `times` GETs, then it serves normally again).
struct FileFault {
    enum class Mode {
        None,
        CutAfter,    // sends `bytes` of the body (after any range), then drops the connection
        IgnoreRange, // answers 200 with the whole file, whatever "Range" asked
        ErrorPage,   // answers `status` (500 by default) with a small HTML page
        Stall,       // sends `bytes` of the body, then nothing until releaseStalls() or stop()
        Endless,     // answers 200, chunked, with the body's bytes over and over for as long as the client
                     // reads (a reply that never ends); ranges are not honoured
    };
    Mode mode = Mode::None;
    uint64_t bytes = 0;
    int status = 500;
    // Without "Content-Length": the body goes out chunked (ranges are still honoured, 206 with
    // "Content-Range"). May be combined with any mode; with Mode::None it is the only change.
    bool withoutLength = false;
    // Without "ETag" and "Last-Modified" (a server that gives no validators; "If-Range" is then never
    // satisfied). May be combined with any mode.
    bool withoutValidators = false;
    // How many GETs of the path it applies to; -1 = every one until cleared.
    int times = 1;
    // Serves these bytes instead of the file's, with the same range rules (the file changed on the server
    // between two attempts: another body, another length). May be combined with any mode.
    std::optional<std::string> body = std::nullopt;
};

class ContentServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    static constexpr const char* kSampleCacheVariable = "STORYAPP_SAMPLE_CACHE";

    ContentServer();
    ~ContentServer(); // stops
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    // Generates the sample data when `dataDir` is empty (with the options set before, tones by default), then
    // serves on 127.0.0.1:port. Without a cover cache in the options, the folder named by the environment
    // variable kSampleCacheVariable (when set) keeps the drawn pictures for the next server.
    core::Status start(const std::string& dataDir, uint16_t port = 0);
    void setSampleOptions(SampleData::Options options) { sampleOptions_ = std::move(options); }
    const SampleData::Options& sampleOptions() const { return sampleOptions_; }
    // How long a client has to send a whole request (net::LoopbackServer::setRequestDeadline). Before
    // start().
    void setRequestDeadline(std::chrono::milliseconds limit) { server_.setRequestDeadline(limit); }
    void stop();
    uint16_t port() const { return server_.port(); }
    std::string baseUrl() const { return server_.baseUrl(); }
    const std::filesystem::path& dataDir() const { return dataDir_; }
    // The protocol dispatch (valid after a successful start()).
    ProtocolDispatch& protocol() { return *protocol_; }
    // The configuration values that point the app at this server (ServerPaths::appConfig).
    core::Json appConfig() const { return ServerPaths::appConfig("127.0.0.1:" + std::to_string(port())); }

    // Registers (or replaces) the handler of `method` ("GET", "POST", ...) on the exact `path`.
    void handle(const std::string& method, const std::string& path, Handler handler);
    // Removes what handle() registered on `method` and `path`: the path is served as before it.
    void unhandle(const std::string& method, const std::string& path);

    // Fault modes (any thread). A request path as the client sends it ("/audio/1001.mp3").
    void setFileFault(const std::string& requestPath, FileFault fault);
    void clearFileFaults();
    // Lets every stalled reply end (its connection is then dropped).
    void releaseStalls();
    // The "Range" header of every GET of a file of the data folder at this path, in order ("" without
    // one), since the start or the last clearFileFaults(): the last kMaxRequestsLogged of each path, for
    // the kMaxPathsLogged paths requested most recently (a path asked for less recently is forgotten, so a
    // server that runs for hours keeps a bounded log however many files it serves).
    std::vector<std::string> filesRequested(const std::string& requestPath) const;
    static constexpr size_t kMaxRequestsLogged = 256;
    static constexpr size_t kMaxPathsLogged = 1024;

    // The file under `root` that a request path names, or nothing when the path is not acceptable.
    static std::optional<std::filesystem::path> resolveDataPath(const std::filesystem::path& root,
                                                                const std::string& requestPath);

private:
    void dispatch(const httplib::Request& req, httplib::Response& res);
    void serveFile(const httplib::Request& req, httplib::Response& res);
    // Takes one use of the path's fault (if any) and records the request.
    FileFault takeFault(const httplib::Request& req);
    void serveWithFault(const httplib::Request& req, httplib::Response& res,
                        const std::filesystem::path& path, uint64_t size, const FileFault& fault);

    net::LoopbackServer server_;
    std::filesystem::path dataDir_;
    SampleData::Options sampleOptions_;
    std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, Handler> handlers_;
    std::unique_ptr<ProtocolDispatch> protocol_;

    mutable std::mutex faultMutex_;
    std::condition_variable stallCv_;
    uint64_t stallGeneration_ = 0; // bumped by releaseStalls(): stalls started before it end
    std::map<std::string, FileFault> faults_;
    // The request log: each path's "Range" headers and its place in requestOrder_ (least recent first).
    struct PathLog {
        std::vector<std::string> ranges;
        std::list<std::string>::iterator place;
    };
    std::unordered_map<std::string, PathLog> requested_;
    std::list<std::string> requestOrder_;
};

} // namespace content_server
