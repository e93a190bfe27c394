#include "platform/net/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <deque>
#include <filesystem>
#include <set>

#include "platform/core/Log.h"
#include "platform/net/NetError.h"

namespace net {

namespace {

constexpr const char* kLoopbackHost = "127.0.0.1";
// How long stop() lets busy connections finish before it shuts them down.
constexpr auto kStopGrace = std::chrono::seconds(1);

// httplib hands handlers its own request object, which is not const. Its parsed ranges are cleared so that
// its range code never touches a reply; the rules of applyByteRanges apply instead.
httplib::Request& mutableRequest(const httplib::Request& req) {
    return const_cast<httplib::Request&>(req);
}

using Clock = std::chrono::steady_clock;

uint16_t localPort(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        address.ss_family != AF_INET) {
        return 0;
    }
    return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

struct SocketId {
    int fd = -1;
    ino_t inode = 0; // tells a socket from a later one that reuses its descriptor
};

// This process's accepted connections on `port` (not the listening socket).
std::vector<SocketId> acceptedSockets(uint16_t port) {
    std::vector<int> fds;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        int fd = -1;
        auto name = entry.path().filename().string();
        if (std::from_chars(name.data(), name.data() + name.size(), fd).ec == std::errc()) fds.push_back(fd);
    }
    std::vector<SocketId> sockets;
    for (int fd : fds) {
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode) || localPort(fd) != port) continue;
        int listening = 0;
        socklen_t size = sizeof(listening);
        if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || listening) continue;
        sockets.push_back({fd, st.st_ino});
    }
    return sockets;
}

uint16_t peerPort(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        address.ss_family != AF_INET) {
        return 0;
    }
    return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

bool stillOpen(const SocketId& socket) {
    struct stat st {};
    return fstat(socket.fd, &st) == 0 && st.st_ino == socket.inode;
}

// Shuts down the accepted connections on `port`: their blocked reads and writes end at once, and their
// threads return.
void shutdownConnections(uint16_t port) {
    for (const SocketId& socket : acceptedSockets(port)) {
        ::shutdown(socket.fd, SHUT_RDWR);
    }
}

class RequestDeadlines;

// A connection being served, as its request deadline sees it.
struct Connection {
    RequestDeadlines* owner = nullptr;
    SocketId socket;
    Clock::time_point deadline = Clock::time_point::max(); // max: not reading a request
    // Since when a thread has been reading its request head (max: not reading a head, or still waiting for
    // a thread). While connections wait for a thread, a head gets kBusyRequestDeadline from here.
    Clock::time_point headSince = Clock::time_point::max();
};

// The connection served on this thread (set for the length of its job).
thread_local Connection* tConnection = nullptr;

// A request must arrive whole within `limit` of the moment its connection became ready for it (accepted,
// or its previous reply sent): silence time-outs restart with every byte, so a client trickling a request
// would otherwise hold its thread for as long as it likes. A watchdog thread shuts the connection down at
// the deadline. httplib does not tell which descriptor a job serves, so a connection is found by its
// socket: the accepted socket on our port that no connection holds yet.
// While every connection thread is taken and connections wait for one (busy), a client still sending its
// request head is given kBusyRequestDeadline: a crowd of slow clients would otherwise keep every further
// client waiting until their silence time-outs or request deadlines (seconds). Clients that send their
// head at once, and connections in a handler or reading a body, are not touched.
class RequestDeadlines {
public:
    RequestDeadlines(uint16_t port, std::chrono::milliseconds limit)
        : port_(port), limit_(limit), watchdog_([this] { watch(); }) {}
    ~RequestDeadlines() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        cv_.notify_all();
        watchdog_.join();
    }
    RequestDeadlines(const RequestDeadlines&) = delete;
    RequestDeadlines& operator=(const RequestDeadlines&) = delete;

    // On the accept thread, right after an accept: tracks the new connection, its deadline running. The
    // newest untracked socket is taken (socket inodes grow). Null when none is found.
    std::shared_ptr<Connection> track() {
        auto sockets = acceptedSockets(port_);
        std::lock_guard<std::mutex> lock(mutex_);
        const SocketId* newest = nullptr;
        for (const SocketId& socket : sockets) {
            bool tracked = std::any_of(connections_.begin(), connections_.end(),
                                       [&](const auto& c) { return c->socket.inode == socket.inode; });
            if (!tracked && (!newest || socket.inode > newest->inode)) newest = &socket;
        }
        if (!newest) return nullptr;
        auto connection = std::make_shared<Connection>(Connection{this, *newest, Clock::now() + limit_});
        connections_.push_back(connection);
        wakeIfEarlier(connection->deadline);
        return connection;
    }

    void forget(const std::shared_ptr<Connection>& connection) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::erase(connections_, connection);
    }

    // `running`: the connection reads a body (its deadline runs); else it is being served.
    void set(Connection& connection, bool running) {
        std::lock_guard<std::mutex> lock(mutex_);
        connection.deadline = running ? Clock::now() + limit_ : Clock::time_point::max();
        connection.headSince = Clock::time_point::max();
        wakeIfEarlier(connection.deadline);
    }

    // The connection's thread reads a request head: the first (from a thread taking the connection; its
    // deadline has run since the accept) or the next one after a reply (the deadline starts again).
    void headBegins(Connection& connection, bool restartDeadline) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto now = Clock::now();
        if (restartDeadline) connection.deadline = now + limit_;
        connection.headSince = now;
        wakeIfEarlier(effectiveDeadline(connection));
    }

    void setBusy(bool busy) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (busy_ == busy) return;
        busy_ = busy;
        if (busy) {
            wakeAt_ = Clock::time_point::min();
            cv_.notify_all();
        }
    }

private:
    // The watchdog sleeps until the earliest deadline it saw; it is woken only for an earlier one (a deadline
    // that moves later, or stops, is found when it wakes). Every request moves its deadline several times.
    void wakeIfEarlier(Clock::time_point deadline) {
        if (deadline < wakeAt_) {
            wakeAt_ = deadline;
            cv_.notify_all();
        }
    }

    Clock::time_point effectiveDeadline(const Connection& connection) const {
        if (!busy_ || connection.headSince == Clock::time_point::max()) return connection.deadline;
        return std::min(connection.deadline, connection.headSince + LoopbackServer::kBusyRequestDeadline);
    }

    void watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stopping_) {
            auto next = Clock::time_point::max();
            auto now = Clock::now();
            size_t dropped = 0;
            for (const auto& connection : connections_) {
                if (effectiveDeadline(*connection) <= now) {
                    // A job closes its socket before its connection is forgotten: check the descriptor is
                    // still that socket.
                    if (stillOpen(connection->socket)) {
                        ++dropped;
                        ::shutdown(connection->socket.fd, SHUT_RDWR);
                    }
                    connection->deadline = Clock::time_point::max();
                    connection->headSince = Clock::time_point::max();
                }
                next = std::min(next, effectiveDeadline(*connection));
            }
            if (dropped > 0) {
                LOG_WARN("net", "loopback server drops "
                                    << dropped << " connection(s) whose request is late"
                                    << (busy_ ? " (every connection thread taken)" : ""));
            }
            wakeAt_ = next;
            if (next == Clock::time_point::max()) {
                cv_.wait(lock);
            } else {
                cv_.wait_until(lock, next);
            }
        }
    }

    const uint16_t port_;
    const std::chrono::milliseconds limit_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::shared_ptr<Connection>> connections_;
    // When the watchdog looks next (min: it has not gone to sleep yet).
    Clock::time_point wakeAt_ = Clock::time_point::min();
    bool busy_ = false; // connections wait for a thread
    bool stopping_ = false;
    std::thread watchdog_; // last: starts once the rest is set up
};

// Marks of the connection served on this thread (no effect on other threads).
void requestDeadlineRuns(bool running) {
    if (tConnection) tConnection->owner->set(*tConnection, running);
}
void requestHeadBegins(bool restartDeadline) {
    if (tConnection) tConnection->owner->headBegins(*tConnection, restartDeadline);
}

// A thread for each connection: httplib's fixed pool lets a few slow clients (each holding its worker for
// as long as it trickles its request) stop every other client. Threads are started when no idle one is
// left, up to `cap`; beyond it, connections wait for a thread. Idle threads stay until shutdown.
class ConnectionThreads final : public httplib::TaskQueue {
public:
    ConnectionThreads(size_t initial, size_t cap, uint16_t port, std::chrono::milliseconds requestDeadline,
                      std::shared_ptr<std::atomic<size_t>> started)
        : cap_(std::max<size_t>(cap, 1)), deadlines_(port, requestDeadline), started_(std::move(started)) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (size_t i = 0; i < std::min(initial, cap_); ++i) {
            startThread();
        }
    }
    ~ConnectionThreads() override { shutdown(); }

    void enqueue(std::function<void()> fn) override {
        auto connection = deadlines_.track();
        bool busy = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back([this, connection, fn = std::move(fn)] {
                tConnection = connection.get();
                if (connection) awaitFirstRequest(connection->socket);
                requestHeadBegins(false);
                fn();
                tConnection = nullptr;
                if (connection) deadlines_.forget(connection);
            });
            if (idle_ < jobs_.size() && threads_.size() < cap_) startThread();
            busy = isBusy();
            cv_.notify_one();
        }
        deadlines_.setBusy(busy);
    }

    // Runs what is queued (httplib closes those connections at once, the server being stopped), then joins.
    void shutdown() override {
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            shutdown_ = true;
            stopping_ = true;
            threads.swap(threads_);
        }
        cv_.notify_all();
        for (auto& t : threads) {
            t.join();
        }
        if (started_) started_->store(0);
    }

private:
    void startThread() {
        try {
            threads_.emplace_back([this] { run(); });
            if (started_) started_->store(threads_.size());
        } catch (const std::system_error& e) {
            LOG_WARN("net", "loopback server cannot start a connection thread: " << e.what());
        }
    }

    // httplib gives a connection its keep-alive time (1 s, kept short so that stop() does not wait long for
    // idle connections) to start every request, the first one included: a client that connected but whose
    // request is late by a second (a loaded machine) had its connection closed unanswered, and found it
    // closed while it wrote. The first request is waited for here as for any silent socket
    // (kSocketTimeoutSeconds), or until the server stops or the request deadline shuts the socket down.
    void awaitFirstRequest(const SocketId& socket) {
        const auto until = Clock::now() + std::chrono::seconds(LoopbackServer::kSocketTimeoutSeconds);
        pollfd p{socket.fd, POLLIN, 0};
        while (!stopping_.load() && Clock::now() < until) {
            const int ready = ::poll(&p, 1, 100);
            if (ready != 0) return; // readable, closed or failed: httplib takes it from here
        }
    }

    // Connections wait for a thread and no thread can be added. Under mutex_.
    bool isBusy() const { return jobs_.size() > idle_ && threads_.size() >= cap_; }

    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            ++idle_;
            cv_.wait(lock, [this] { return !jobs_.empty() || shutdown_; });
            --idle_;
            if (jobs_.empty()) return;
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            const bool busy = isBusy();
            lock.unlock();
            deadlines_.setBusy(busy);
            job();
            lock.lock();
        }
    }

    const size_t cap_;
    RequestDeadlines deadlines_;
    const std::shared_ptr<std::atomic<size_t>> started_; // the thread count, for the server's owner
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    size_t idle_ = 0;
    bool shutdown_ = false;
    std::atomic<bool> stopping_{false}; // shutdown_, read without the lock by jobs waiting for a request
};

} // namespace

// --- Routes --------------------------------------------------------------------------------------------

LoopbackRoutes& LoopbackRoutes::Get(const std::string& pattern, Handler handler) {
    Handler wrapped = [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        mutableRequest(req).ranges.clear();
        handler(req, res);
        applyByteRanges(req, res);
    };
    {
        std::lock_guard<std::mutex> lock(mutex_);
        getRoutes_.emplace_back(std::regex(pattern), wrapped);
    }
    httplib::Server::Get(pattern, std::move(wrapped));
    return *this;
}

bool LoopbackRoutes::routeGet(const httplib::Request& req, httplib::Response& res) {
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [pattern, h] : getRoutes_) {
            std::smatch matches;
            if (std::regex_match(req.path, matches, pattern)) {
                mutableRequest(req).matches = matches;
                handler = h;
                break;
            }
        }
    }
    if (!handler) return false;
    handler(req, res);
    if (res.status == -1) res.status = 200;
    return true;
}

// Reads the body within the limit (form parts into req.files, as httplib would; inflated unless told not
// to), then calls the handler.
// Past the limit the rest of the body is read and dropped, so that the connection stays in step, and the
// handler is not called: 413.
namespace {
std::mutex& rawBodyPathsMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::set<std::string>& rawBodyPaths() {
    static auto* paths = new std::set<std::string>;
    return *paths;
}
} // namespace

void LoopbackRoutes::keepRawBodyForPath(const std::string& path) {
    std::lock_guard lock(rawBodyPathsMutex());
    rawBodyPaths().insert(path);
}

bool LoopbackRoutes::keepsRawBodyForPath(const std::string& path) {
    std::lock_guard lock(rawBodyPathsMutex());
    return rawBodyPaths().count(path) != 0;
}

httplib::Server::HandlerWithContentReader LoopbackRoutes::withBody(Handler handler) {
    return [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res,
                                                const httplib::ContentReader& reader) {
        httplib::Request& request = mutableRequest(req);
        request.ranges.clear(); // "Range" means nothing to these methods
        const size_t limit = payloadMaxLength();
        size_t received = 0;
        bool tooLarge = false;
        auto admit = [&](size_t length) {
            if (tooLarge || length > limit - received) {
                tooLarge = true;
                return false;
            }
            received += length;
            return true;
        };
        // httplib inflates whatever "Content-Encoding" announces; hidden while reading when it must not.
        std::vector<std::string> encodings;
        if (!inflate_) {
            auto [begin, end] = request.headers.equal_range("Content-Encoding");
            for (auto it = begin; it != end; ++it) {
                encodings.push_back(it->second);
            }
            request.headers.erase("Content-Encoding");
        }
        // httplib parses any "multipart/form-data" body as such: hidden while reading a raw one.
        std::vector<std::string> contentTypes;
        if (req.is_multipart_form_data() && keepsRawBodyForPath(req.path)) {
            auto [begin, end] = request.headers.equal_range("Content-Type");
            for (auto it = begin; it != end; ++it) {
                contentTypes.push_back(it->second);
            }
            request.headers.erase("Content-Type");
        }
        requestDeadlineRuns(true);
        bool complete = false;
        if (req.is_multipart_form_data()) {
            httplib::MultipartFormDataMap files;
            auto current = files.end();
            complete = reader(
                [&](const httplib::MultipartFormData& file) {
                    if (tooLarge) return true;
                    current = files.emplace(file.name, file);
                    return true;
                },
                [&](const char* data, size_t length) {
                    if (admit(length) && current != files.end()) current->second.content.append(data, length);
                    return true;
                });
            request.files = std::move(files);
        } else {
            std::string body;
            // Room for the announced length at once (within the limit, and never more than 64 MiB ahead of
            // the bytes): grown piece by piece, a large body is copied again at every doubling.
            constexpr uint64_t kMaxReserved = uint64_t{64} << 20;
            const auto announced = req.get_header_value<uint64_t>("Content-Length");
            if (announced > 0 && announced <= limit && announced <= kMaxReserved)
                body.reserve(static_cast<size_t>(announced));
            complete = reader([&](const char* data, size_t length) {
                if (admit(length)) body.append(data, length);
                return true;
            });
            request.body = std::move(body);
        }
        requestDeadlineRuns(false);
        for (auto& encoding : encodings) {
            request.headers.emplace("Content-Encoding", std::move(encoding));
        }
        for (auto& type : contentTypes) {
            request.headers.emplace("Content-Type", std::move(type));
        }
        if (tooLarge || res.status == 413) { // httplib refuses a declared length past the limit itself
            request.body.clear();
            request.files.clear();
            res.status = 413;
            return;
        }
        if (!complete) { // httplib says why when it knows (an encoding it cannot inflate)
            if (res.status < 400) res.status = 400;
            return;
        }
        handler(req, res);
    };
}

LoopbackRoutes& LoopbackRoutes::Post(const std::string& pattern, Handler handler) {
    httplib::Server::Post(pattern, withBody(std::move(handler)));
    return *this;
}
LoopbackRoutes& LoopbackRoutes::Put(const std::string& pattern, Handler handler) {
    httplib::Server::Put(pattern, withBody(std::move(handler)));
    return *this;
}
LoopbackRoutes& LoopbackRoutes::Patch(const std::string& pattern, Handler handler) {
    httplib::Server::Patch(pattern, withBody(std::move(handler)));
    return *this;
}
LoopbackRoutes& LoopbackRoutes::Delete(const std::string& pattern, Handler handler) {
    httplib::Server::Delete(pattern, withBody(std::move(handler)));
    return *this;
}
LoopbackRoutes& LoopbackRoutes::Options(const std::string& pattern, Handler handler) {
    httplib::Server::Options(
        pattern, [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
            mutableRequest(req).ranges.clear();
            handler(req, res);
        });
    return *this;
}

void LoopbackRoutes::setPayloadMaxLength(size_t bytes) {
    payloadMaxLength_ = bytes;
    set_payload_max_length(bytes);
}

// --- Server --------------------------------------------------------------------------------------------

LoopbackServer::LoopbackServer(size_t workers, size_t maxThreads)
    : maxThreads_(std::clamp<size_t>(maxThreads, 1, kMaxConnectionThreads)) {
    server_.new_task_queue = [this, workers] {
        return new ConnectionThreads(workers, maxThreads_, port_, requestDeadline_.load(), threadCount_);
    };
    // The request deadline runs while a request is read: from the accept or the previous reply to the end
    // of the head, and again while a body is read (LoopbackRoutes). A body still to come keeps it running
    // here: for a request no route of ours takes (a path without a handler), httplib reads the body itself
    // (for these methods even without a length: until the connection ends), and a client trickling it
    // would otherwise hold its thread for as long as it trickles.
    server_.set_pre_routing_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request& req, httplib::Response&) {
            const std::string length = req.get_header_value("Content-Length");
            const bool bodyToCome =
                req.method == "POST" || req.method == "PUT" || req.method == "PATCH" ||
                req.method == "DELETE" || req.method == "PRI" || (!length.empty() && length != "0") ||
                req.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos;
            requestDeadlineRuns(bodyToCome);
            return httplib::Server::HandlerResponse::Unhandled;
        }));
    server_.set_logger([](const httplib::Request&, const httplib::Response&) { requestHeadBegins(true); });
    // A silent client (one that stops sending its request or stops reading the reply) is dropped soon; a
    // trickling one holds only its own connection's thread, until the request deadline.
    server_.set_read_timeout(kSocketTimeoutSeconds, 0);
    server_.set_write_timeout(kSocketTimeoutSeconds, 0);
    // stop() waits for idle kept-alive connections to time out; loopback reconnects are cheap.
    server_.set_keep_alive_timeout(1);
    // httplib closes a connection after 5 requests by default. A client that sends a run of requests (a
    // chunked upload) would then connect again every few requests, and each new connection costs the
    // accept, the request-deadline bookkeeping and a thread hand-over.
    server_.set_keep_alive_max_count(kKeepAliveMaxRequests);
    // Replies go out as separate writes (status and headers, then the body). With Nagle's algorithm the
    // body waits for the client's delayed acknowledgement of the headers: tens of milliseconds on every
    // small reply. Set on the listening socket; accepted connections inherit it.
    server_.set_tcp_nodelay(true);
    // Keeps the listening socket, whose backlog start() widens. No SO_REUSEPORT (httplib's default): with it
    // a second server could bind a port that is taken, and start() must fail then.
    server_.set_socket_options([this](socket_t fd) {
        int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        listeningSocket_ = fd;
    });
    server_.setPayloadMaxLength(kDefaultPayloadMaxLength);
    // httplib refuses a "Range" it cannot parse with a bare 416 before routing. A GET gets the range rules
    // instead: the request is routed here (and its "Range" judged by applyByteRanges). Other methods keep
    // the 416: their body is still unread.
    server_.set_error_handler(
        httplib::Server::HandlerWithResponse([this](const httplib::Request& req, httplib::Response& res) {
            bool refusedRange = res.status == 416 && req.matches.empty() && req.has_header("Range") &&
                                (req.method == "GET" || req.method == "HEAD");
            if (!refusedRange) return httplib::Server::HandlerResponse::Unhandled;
            requestDeadlineRuns(false); // the request has arrived (pre-routing was skipped)
            mutableRequest(req).ranges.clear();
            res = httplib::Response();
            if (!server_.routeGet(req, res)) res.status = 404;
            return httplib::Server::HandlerResponse::Handled;
        }));
}

LoopbackServer::~LoopbackServer() {
    stop();
}

core::Status LoopbackServer::start(uint16_t port) {
    if (thread_.joinable()) {
        return makeHttpError(kInternalErrorWhileBuildingRequest, "loopback server already running");
    }
    listeningSocket_ = -1;
    int bound = 0;
    if (port == 0) {
        bound = server_.bind_to_any_port(kLoopbackHost);
    } else {
        bound = server_.bind_to_port(kLoopbackHost, port) ? port : -1;
    }
    if (bound <= 0) {
        return makeHttpError(kConnectionFailureError,
                             "cannot bind " + std::string(kLoopbackHost) + ":" + std::to_string(port));
    }
    port_ = static_cast<uint16_t>(bound);
    // httplib listens with a backlog of 5: more clients connecting at once have their connections dropped.
    // Listening again on the bound socket only widens its queue.
    if (int fd = listeningSocket_; fd < 0 || ::listen(fd, kListenBacklog) != 0) {
        LOG_WARN("net", "loopback server on port " << port_ << " keeps a short listen queue");
    }
    {
        std::lock_guard<std::mutex> lock(doneMutex_);
        done_ = false;
    }
    // The socket already listens: connections made before the thread runs wait in the backlog.
    thread_ = std::thread([this] {
        if (!server_.listen_after_bind()) {
            LOG_WARN("net", "loopback server on port " << port_ << " stopped with an error");
        }
        std::lock_guard<std::mutex> lock(doneMutex_);
        done_ = true;
        doneCv_.notify_all();
    });
    // stop() has no effect on a server whose accept loop has not begun, so start() returns only once it
    // runs. The loop begins at once; the wait is bounded all the same.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server_.is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!server_.is_running()) {
        LOG_ERROR("net", "loopback server on port " << port_ << " did not start");
    }
    return core::Status::success();
}

void LoopbackServer::stop() {
    if (!thread_.joinable()) {
        return;
    }
    server_.stop();
    bool finished = false;
    {
        std::unique_lock<std::mutex> lock(doneMutex_);
        finished = doneCv_.wait_for(lock, kStopGrace, [this] { return done_; });
    }
    if (!finished) {
        LOG_WARN("net", "loopback server on port " << port_ << " shuts down connections still busy");
        shutdownConnections(port_);
    }
    thread_.join();
}

std::string LoopbackServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

int connectionSocket(const httplib::Request& req) {
    if (req.local_port <= 0 || req.local_port > 65535 || req.remote_port <= 0 || req.remote_port > 65535)
        return -1;
    for (const SocketId& socket : acceptedSockets(static_cast<uint16_t>(req.local_port))) {
        if (peerPort(socket.fd) == req.remote_port) return socket.fd;
    }
    return -1;
}

} // namespace net
