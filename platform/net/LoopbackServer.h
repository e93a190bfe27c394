#pragma once
// A small HTTP server on the loopback interface (cpp-httplib). It binds 127.0.0.1 only, never every
// interface, and publishes nothing. Register handlers on http() before start(); start() binds (port 0 =
// a free port), then serves on a thread of its own with a pool of worker threads; stop() ends it and
// joins. Handlers run on the worker threads.
//
// Files including this header (or httplib.h) must be compiled with cpp-httplib's pkg-config flags; the
// platform_net target carries them.
#include <httplib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "platform/core/Error.h"

namespace net {

class LoopbackServer {
public:
    // `workers`: handler threads; a handler that blocks (a growing file) holds one of them.
    explicit LoopbackServer(size_t workers = 8);
    ~LoopbackServer(); // stops
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& http() { return server_; }
    // Closes every connection after one reply, so that stop() never waits for idle connections (tests).
    void setKeepAlive(bool on) { server_.set_keep_alive_max_count(on ? CPPHTTPLIB_KEEPALIVE_MAX_COUNT : 1); }

    // Binds 127.0.0.1:port (0 = any free port) and starts serving. Fails when the port is taken.
    core::Status start(uint16_t port = 0);
    void stop();
    bool isRunning() const { return thread_.joinable(); }
    uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port>"
    std::string baseUrl() const;

private:
    httplib::Server server_;
    std::thread thread_;
    uint16_t port_ = 0;
};

} // namespace net
