#include "platform/net/LoopbackServer.h"

#include <chrono>

#include "platform/core/Log.h"
#include "platform/net/NetError.h"

namespace net {

namespace {
constexpr const char* kLoopbackHost = "127.0.0.1";
}

LoopbackServer::LoopbackServer(size_t workers) {
    server_.new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
    // A client that stops reading must not hold a worker for ever.
    server_.set_read_timeout(30, 0);
    server_.set_write_timeout(30, 0);
    // stop() waits for idle kept-alive connections to time out; loopback reconnects are cheap.
    server_.set_keep_alive_timeout(1);
    // Replies go out as separate writes (status and headers, then the body). With Nagle's algorithm the
    // body waits for the client's delayed acknowledgement of the headers: tens of milliseconds on every
    // small reply. Set on the listening socket; accepted connections inherit it.
    server_.set_tcp_nodelay(true);
}

LoopbackServer::~LoopbackServer() {
    stop();
}

core::Status LoopbackServer::start(uint16_t port) {
    if (thread_.joinable()) {
        return makeHttpError(kInternalErrorWhileBuildingRequest, "loopback server already running");
    }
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
    // The socket already listens: connections made before the thread runs wait in the backlog.
    thread_ = std::thread([this] {
        if (!server_.listen_after_bind()) {
            LOG_WARN("net", "loopback server on port " << port_ << " stopped with an error");
        }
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
    thread_.join();
}

std::string LoopbackServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

} // namespace net
