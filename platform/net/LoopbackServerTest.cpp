// The loopback server's listening socket: bound to 127.0.0.1 only, and with Nagle's algorithm off (accepted
// connections inherit it), without which every small reply waits tens of milliseconds for a delayed
// acknowledgement.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <optional>

#include "platform/net/LoopbackServer.h"

namespace net {
namespace {

// The descriptor of this process's listening TCP socket on `port`, if there is one.
std::optional<int> listeningSocketOn(uint16_t port) {
    for (int fd = 0; fd < 4096; ++fd) {
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
        sockaddr_storage address{};
        socklen_t length = sizeof(address);
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) continue;
        if (address.ss_family != AF_INET) continue;
        if (ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port) != port) continue;
        int listening = 0;
        socklen_t size = sizeof(listening);
        if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening) return fd;
    }
    return std::nullopt;
}

TEST(LoopbackServer, ListensOnLoopbackOnlyWithNagleOff) {
    LoopbackServer server;
    ASSERT_TRUE(server.start().ok());
    auto fd = listeningSocketOn(server.port());
    ASSERT_TRUE(fd) << "no listening socket on port " << server.port();

    sockaddr_in address{};
    socklen_t length = sizeof(address);
    ASSERT_EQ(getsockname(*fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    EXPECT_EQ(ntohl(address.sin_addr.s_addr), INADDR_LOOPBACK);

    int noDelay = 0;
    socklen_t size = sizeof(noDelay);
    ASSERT_EQ(getsockopt(*fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &size), 0);
    EXPECT_NE(noDelay, 0);
}

} // namespace
} // namespace net
