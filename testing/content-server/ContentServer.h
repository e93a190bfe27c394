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
//   403; missing files answer 404.
//
// Hostile clients are bounded by net::LoopbackServer: a thread per connection (slow clients hold only
// their own), request bodies up to net::LoopbackServer::kDefaultPayloadMaxLength as they came on the wire
// (413 beyond; the protocol dispatch inflates them itself, within its own cap), a listen queue for many
// parallel downloads.
//
// Thread contract: start()/stop() from one thread; handle() from any thread, at any time. Handlers run on
// the server's worker threads, several at once.
#include <httplib.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/core/Error.h"
#include "platform/net/LoopbackServer.h"
#include "testing/content-server/ProtocolDispatch.h"

namespace content_server {

class ContentServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    ContentServer();
    ~ContentServer(); // stops
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    // Generates the sample data when `dataDir` is empty, then serves on 127.0.0.1:port.
    core::Status start(const std::string& dataDir, uint16_t port = 0);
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

    // The file under `root` that a request path names, or nothing when the path is not acceptable.
    static std::optional<std::filesystem::path> resolveDataPath(const std::filesystem::path& root,
                                                                const std::string& requestPath);

private:
    void dispatch(const httplib::Request& req, httplib::Response& res);
    void serveFile(const httplib::Request& req, httplib::Response& res);

    net::LoopbackServer server_;
    std::filesystem::path dataDir_;
    std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, Handler> handlers_;
    std::unique_ptr<ProtocolDispatch> protocol_;
};

} // namespace content_server
