// The loopback server under clients that misbehave: its listening socket (loopback only, Nagle off, a listen
// queue wide enough for parallel downloads, a port that is taken stays taken), byte ranges by the HTTP
// rules, bounded request bodies, and clients that hold connections without finishing a request.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <thread>

#include "platform/core/Gzip.h"
#include "platform/net/LoopbackServer.h"
#include "platform/net/NetTestSupport.h"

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

// A raw client socket: sends what a test writes, byte for byte.
class RawClient {
public:
    explicit RawClient(uint16_t port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~RawClient() { close(fd_); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return connected_; }
    bool send(const std::string& bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Whether the server closed the connection within `wait` (anything it sends first is dropped).
    bool closedWithin(std::chrono::milliseconds wait) {
        pollfd p{fd_, POLLIN, 0};
        char buffer[4096];
        while (poll(&p, 1, static_cast<int>(wait.count())) == 1) {
            if (recv(fd_, buffer, sizeof(buffer), 0) <= 0) return true;
        }
        return false;
    }
    // What arrives until `marker` has come (or the server closes, or nothing comes for 10 s).
    std::string receiveUntil(const std::string& marker) {
        std::string received;
        char buffer[4096];
        pollfd p{fd_, POLLIN, 0};
        while (received.find(marker) == std::string::npos && poll(&p, 1, 10000) == 1) {
            ssize_t n = recv(fd_, buffer, sizeof(buffer), 0);
            if (n <= 0) break;
            received.append(buffer, static_cast<size_t>(n));
        }
        return received;
    }
    // What arrives until the server closes, or until nothing comes for `silence`.
    std::string receiveAll(std::chrono::milliseconds silence = std::chrono::seconds(10)) {
        std::string received;
        char buffer[4096];
        pollfd p{fd_, POLLIN, 0};
        while (poll(&p, 1, static_cast<int>(silence.count())) == 1) {
            ssize_t n = recv(fd_, buffer, sizeof(buffer), 0);
            if (n <= 0) break;
            received.append(buffer, static_cast<size_t>(n));
        }
        return received;
    }

    // The client's own port.
    uint16_t localPort() const {
        sockaddr_in address{};
        socklen_t length = sizeof(address);
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }

private:
    int fd_;
    bool connected_ = false;
};

std::string sampleBody(size_t size) {
    std::string body;
    for (size_t i = 0; i < size; ++i)
        body.push_back(static_cast<char>('a' + i % 26));
    return body;
}

TEST(LoopbackServer, ListensOnLoopbackOnlyWithNagleOffAndAWideQueue) {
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

    // Linux reports a listening socket's queue limit in tcpi_sacked.
    tcp_info info{};
    socklen_t infoSize = sizeof(info);
    ASSERT_EQ(getsockopt(*fd, IPPROTO_TCP, TCP_INFO, &info, &infoSize), 0);
    EXPECT_GE(info.tcpi_sacked, static_cast<uint32_t>(LoopbackServer::kListenBacklog));

    // The port stays ours: a second server cannot share it.
    LoopbackServer second;
    EXPECT_FALSE(second.start(server.port()).ok());
}

TEST(LoopbackServer, AnswersThirtyTwoClientsConnectingAtOnce) {
    LoopbackServer server;
    server.http().Get("/ping", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("pong", "text/plain");
    });
    ASSERT_TRUE(server.start().ok());
    constexpr int kClients = 32;
    std::atomic<int> answered{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([&] {
            httplib::Client client("127.0.0.1", server.port());
            client.set_connection_timeout(std::chrono::seconds(10));
            auto res = client.Get("/ping");
            if (res && res->status == 200 && res->body == "pong") ++answered;
        });
    }
    for (auto& t : clients)
        t.join();
    EXPECT_EQ(answered.load(), kClients);
}

// Clients that open a connection and send part of a request head hold a connection each, yet the next
// client is answered at once (httplib's fixed pool of eight made it wait for their read time-outs).
TEST(LoopbackServer, ClientsHoldingUnfinishedRequestsDoNotBlockOthers) {
    LoopbackServer server;
    server.http().Get("/ping", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("pong", "text/plain");
    });
    ASSERT_TRUE(server.start().ok());
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < 12; ++i) {
        slow.push_back(std::make_unique<RawClient>(server.port()));
        ASSERT_TRUE(slow.back()->connected());
        ASSERT_TRUE(slow.back()->send("GET /ping HTTP/1.1\r\nHost: 127"));
    }
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(std::chrono::seconds(3)); // under the server's silence time-out
    auto res = client.Get("/ping");
    ASSERT_TRUE(res) << "no answer while slow clients hold connections";
    EXPECT_EQ(res->body, "pong");

    // A slow client that finishes its request is answered too.
    ASSERT_TRUE(slow.front()->send(".0.0.1\r\nConnection: close\r\n\r\n"));
    std::string reply = slow.front()->receiveAll();
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
}

// A client whose first request comes a while after it connected (longer than the keep-alive time the server
// gives between requests, as on a loaded machine) is answered: the connection used to be closed unanswered
// after one second, and the client found it closed while it wrote. A server stopped while a client is
// connected and silent still stops.
TEST(LoopbackServer, AFirstRequestComingLateAfterTheConnectIsAnswered) {
    LoopbackServer server;
    server.http().Get("/ping", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("pong", "text/plain");
    });
    ASSERT_TRUE(server.start().ok());
    RawClient late(server.port());
    ASSERT_TRUE(late.connected());
    ASSERT_FALSE(late.closedWithin(std::chrono::milliseconds(1500)));
    ASSERT_TRUE(late.send("GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    const std::string reply = late.receiveAll();
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
    EXPECT_NE(reply.find("pong"), std::string::npos);

    RawClient silent(server.port());
    ASSERT_TRUE(silent.connected());
    server.stop();
    EXPECT_FALSE(server.isRunning());
    EXPECT_TRUE(silent.closedWithin(std::chrono::seconds(10)));
}

// More clients than there are connection threads open connections and send part of a request head (a
// crowd of slow clients): a further client is still answered at once. While connections wait for a thread,
// heads still coming after kBusyRequestDeadline are cut (they used to hold every thread until their
// silence time-out, or, trickling, until their request deadline).
TEST(LoopbackServer, ACrowdOfSlowClientsPastTheThreadCapDoesNotBlockOthers) {
    // A small thread cap: the rule is the same at any cap, and the answer's time then does not hang on how
    // fast the machine starts 256 threads (seconds under the sanitizers on a loaded machine).
    constexpr size_t kThreads = 16;
    LoopbackServer server(8, kThreads);
    server.setRequestDeadline(std::chrono::minutes(10)); // only the crowd rule may cut them
    server.http().Get("/ping", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("pong", "text/plain");
    });
    ASSERT_TRUE(server.start().ok());
    std::vector<std::unique_ptr<RawClient>> slow;
    for (size_t i = 0; i < kThreads + 44; ++i) {
        slow.push_back(std::make_unique<RawClient>(server.port()));
        ASSERT_TRUE(slow.back()->connected());
        ASSERT_TRUE(slow.back()->send("GET /ping HTTP/1.1\r\nHost: 127"));
    }
    // One more byte each: no silence time-out can free a thread for the next kSocketTimeoutSeconds.
    for (auto& client : slow)
        ASSERT_TRUE(client->send("."));
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(std::chrono::seconds(LoopbackServer::kSocketTimeoutSeconds - 1));
    auto res = client.Get("/ping");
    ASSERT_TRUE(res) << "no answer while slow clients hold every connection thread";
    EXPECT_EQ(res->body, "pong");
}

// A request has a deadline, however it trickles; a handler that takes long after its request arrived does
// not.
TEST(LoopbackServer, ARequestThatTricklesPastItsDeadlineIsCut) {
    LoopbackServer server;
    server.setRequestDeadline(std::chrono::milliseconds(300));
    testing::Gate gate;
    server.http().Get("/slow-handler", [&](const httplib::Request&, httplib::Response& res) {
        gate.enterAndWait();
        res.set_content("done", "text/plain");
    });
    ASSERT_TRUE(server.start().ok());
    httplib::Result slowHandler{nullptr, httplib::Error::Unknown};
    std::thread waiting([&] {
        httplib::Client client("127.0.0.1", server.port());
        // A "Range" that httplib refuses before routing takes the other road to the handler.
        slowHandler = client.Get("/slow-handler", {{"Range", "bytes=9-3"}});
    });
    ASSERT_TRUE(gate.waitForEntries(1));

    RawClient trickler(server.port());
    ASSERT_TRUE(trickler.connected());
    ASSERT_TRUE(trickler.send("GET /ping HTTP/1.1\r\nX-Slow: "));
    bool closedByServer = false;
    for (int i = 0; i < 100 && !closedByServer; ++i) { // gives up after about 5 s
        closedByServer = !trickler.send("x") || trickler.closedWithin(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(closedByServer);

    gate.open();
    waiting.join();
    ASSERT_TRUE(slowHandler);
    EXPECT_EQ(slowHandler->status, 200);
    EXPECT_EQ(slowHandler->body, "done");
}

// A request body trickled byte by byte is cut at the request deadline too, whether a route reads it or
// httplib does (a path without a handler: it used to read such a body for as long as it came, and one
// without a length until the connection ended).
TEST(LoopbackServer, ABodyThatTricklesPastTheDeadlineIsCutWhateverThePath) {
    struct Case {
        const char* path;
        const char* length; // the head's length line
    };
    for (const Case& c : {Case{"/echo", "Content-Length: 1000\r\n"},
                          Case{"/nowhere", "Content-Length: 1000\r\n"}, Case{"/nowhere", ""}}) {
        SCOPED_TRACE(std::string(c.path) + " " + c.length);
        LoopbackServer server;
        server.setRequestDeadline(std::chrono::milliseconds(300));
        server.http().Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.body, "text/plain");
        });
        ASSERT_TRUE(server.start().ok());
        RawClient trickler(server.port());
        ASSERT_TRUE(trickler.connected());
        ASSERT_TRUE(trickler.send(std::string("POST ") + c.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                                  c.length + "\r\nabc"));
        bool closedByServer = false;
        for (int i = 0; i < 100 && !closedByServer; ++i) { // gives up after about 5 s
            closedByServer = !trickler.send("x") || trickler.closedWithin(std::chrono::milliseconds(50));
        }
        EXPECT_TRUE(closedByServer);
    }
}

// A client that keeps a request coming, byte by byte, defeats every silence time-out; stop() shuts its
// connection down after a short grace instead of waiting for it.
TEST(LoopbackServer, StopEndsConnectionsOfClientsThatNeverFinish) {
    LoopbackServer server;
    server.http().Get("/ping", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("pong", "text/plain");
    });
    ASSERT_TRUE(server.start().ok());
    RawClient trickler(server.port());
    ASSERT_TRUE(trickler.connected());
    // One whole request first, so that the connection is being served (not waiting to be accepted).
    ASSERT_TRUE(trickler.send("GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    ASSERT_NE(trickler.receiveUntil("pong").find("pong"), std::string::npos);
    ASSERT_TRUE(trickler.send("GET /ping HTTP/1.1\r\nX-Slow: "));
    // Some trickling before the stop, so that the server is reading this request (between two requests it
    // would close the connection anyway).
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(trickler.send("x"));
        ASSERT_FALSE(trickler.closedWithin(std::chrono::milliseconds(100)));
    }
    std::thread stopper([&] { server.stop(); });
    bool closedByServer = false;
    for (int i = 0; i < 200 && !closedByServer; ++i) { // gives up after about 20 s
        closedByServer = !trickler.send("x") || trickler.closedWithin(std::chrono::milliseconds(100));
    }
    stopper.join();
    EXPECT_TRUE(closedByServer);
    EXPECT_FALSE(server.isRunning());
}

// --- Byte ranges -----------------------------------------------------------------------------------------

// A handler finds the socket of its own connection (not another client's) and sees the client hang up on it.
TEST(LoopbackServer, AHandlerFindsTheSocketOfItsOwnConnection) {
    LoopbackServer server;
    server.setKeepAlive(false);
    server.http().Get("/who", [](const httplib::Request& req, httplib::Response& res) {
        int fd = connectionSocket(req);
        sockaddr_in peer{};
        socklen_t length = sizeof(peer);
        if (fd < 0 || getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
            res.set_content("none", "text/plain");
            return;
        }
        res.set_content("peer " + std::to_string(ntohs(peer.sin_port)) + "<end>", "text/plain");
    });
    ASSERT_TRUE(server.start());
    RawClient first(server.port());
    RawClient second(server.port());
    ASSERT_TRUE(first.connected() && second.connected());
    const std::string request = "GET /who HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_TRUE(second.send(request));
    ASSERT_TRUE(first.send(request));
    EXPECT_NE(first.receiveUntil("<end>").find("peer " + std::to_string(first.localPort()) + "<end>"),
              std::string::npos);
    EXPECT_NE(second.receiveUntil("<end>").find("peer " + std::to_string(second.localPort()) + "<end>"),
              std::string::npos);

    httplib::Request unknown;
    EXPECT_EQ(connectionSocket(unknown), -1);
    server.stop();
}

TEST(ByteRanges, SelectionFollowsTheHttpRules) {
    using Kind = RangeSelection::Kind;
    struct Case {
        const char* header;
        uint64_t total;
        Kind kind;
        std::vector<ByteRange> ranges;
    };
    const std::vector<Case> cases = {
        {"bytes=0-99", 1000, Kind::Partial, {{0, 99}}},
        {"bytes=900-", 1000, Kind::Partial, {{900, 999}}},
        {"bytes=900-5000", 1000, Kind::Partial, {{900, 999}}},              // the end clamped
        {"bytes=-10", 1000, Kind::Partial, {{990, 999}}},                   // a suffix
        {"bytes=-5000", 1000, Kind::Partial, {{0, 999}}},                   // a suffix longer than the whole
        {"BYTES=1-2", 1000, Kind::Partial, {{1, 2}}},                       // the unit ignores case
        {"bytes= 1-2 ,, 5-6", 1000, Kind::Partial, {{1, 2}, {5, 6}}},       // spaces and empty elements
        {"bytes=500-599,0-9", 1000, Kind::Partial, {{500, 599}, {0, 9}}},   // apart: the order asked
        {"bytes=0-9,5-20,100-", 200, Kind::Partial, {{0, 20}, {100, 199}}}, // overlapping: merged
        {"bytes=10-19,0-9", 1000, Kind::Partial, {{0, 19}}},                // touching: merged
        {"bytes=0-0,-1", 1, Kind::Partial, {{0, 0}}},
        {"bytes=2000-,0-1", 1000, Kind::Partial, {{0, 1}}}, // the unsatisfiable one dropped
        {"bytes=1000-", 1000, Kind::Unsatisfiable, {}},     // starts at the end
        {"bytes=5000-6000", 1000, Kind::Unsatisfiable, {}},
        {"bytes=-0", 1000, Kind::Unsatisfiable, {}},
        {"bytes=99999999999999999999-", 1000, Kind::Unsatisfiable, {}}, // past any 64-bit length
        {"bytes=18446744073709551615-", 1000, Kind::Unsatisfiable, {}},
        {"bytes=0-18446744073709551615", 1000, Kind::Partial, {{0, 999}}},
        {"bytes=0-", 0, Kind::Unsatisfiable, {}},
        {"bytes=-5", 0, Kind::Whole, {}},     // nothing to cut from an empty whole
        {"bytes=5-3", 1000, Kind::Whole, {}}, // last before first: invalid, ignored
        {"bytes=a-b", 1000, Kind::Whole, {}},
        {"bytes=-", 1000, Kind::Whole, {}},
        {"bytes=1-2-3", 1000, Kind::Whole, {}},
        {"bytes=", 1000, Kind::Whole, {}},
        {"items=0-9", 1000, Kind::Whole, {}}, // a unit we do not serve
        {"bytes 0-9", 1000, Kind::Whole, {}},
        {"", 1000, Kind::Whole, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        auto selection = selectByteRanges(c.header, c.total);
        EXPECT_EQ(selection.kind, c.kind);
        EXPECT_EQ(selection.ranges, c.ranges);
    }

    // At most kMaxByteRanges ranges; more and the header is ignored.
    std::string many = "bytes=0-0";
    for (size_t i = 1; i < kMaxByteRanges; ++i)
        many += "," + std::to_string(2 * i) + "-" + std::to_string(2 * i);
    EXPECT_EQ(selectByteRanges(many, 1000).ranges.size(), kMaxByteRanges);
    EXPECT_EQ(selectByteRanges(many + ",500-500", 1000).kind, Kind::Whole);
}

struct Part {
    std::string contentType;
    std::string contentRange;
    std::string data;
};

// The parts of a multipart/byteranges body; nothing when it is not framed as announced.
std::optional<std::vector<Part>> multipartParts(const std::string& body, const std::string& contentType) {
    const std::string prefix = "multipart/byteranges; boundary=";
    if (contentType.rfind(prefix, 0) != 0) return std::nullopt;
    const std::string delimiter = "--" + contentType.substr(prefix.size());
    std::vector<Part> parts;
    size_t pos = body.find(delimiter);
    if (pos != 0) return std::nullopt;
    while (true) {
        pos += delimiter.size();
        if (body.compare(pos, 4, "--\r\n") == 0 && pos + 4 == body.size()) return parts;
        if (body.compare(pos, 2, "\r\n") != 0) return std::nullopt;
        size_t headEnd = body.find("\r\n\r\n", pos);
        if (headEnd == std::string::npos) return std::nullopt;
        Part part;
        std::string head = body.substr(pos + 2, headEnd - pos - 2);
        for (size_t start = 0; start < head.size();) {
            size_t end = head.find("\r\n", start);
            std::string line = head.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (line.rfind("Content-Type: ", 0) == 0) part.contentType = line.substr(14);
            if (line.rfind("Content-Range: ", 0) == 0) part.contentRange = line.substr(15);
            start = end == std::string::npos ? head.size() : end + 2;
        }
        size_t next = body.find("\r\n" + delimiter, headEnd + 4);
        if (next == std::string::npos) return std::nullopt;
        part.data = body.substr(headEnd + 4, next - headEnd - 4);
        parts.push_back(part);
        pos = next + 2;
    }
}

// One server for the range cases: the same 1000 bytes from a content provider and from an in-memory body.
class LoopbackRangesTest : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() {
        server = new LoopbackServer();
        server->http().Get("/provided", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(
                content().size(), "audio/mpeg", [](size_t offset, size_t length, httplib::DataSink& sink) {
                    // Never past the end, whatever it is asked.
                    if (offset >= content().size()) return false;
                    length = std::min(length, content().size() - offset);
                    return sink.write(content().data() + offset, std::min<size_t>(length, 300));
                });
        });
        server->http().Get("/memory", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(content(), "text/plain");
        });
        server->http().Post("/memory", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(content(), "text/plain");
        });
        server->http().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such story", "text/plain");
        });
        ASSERT_TRUE(server->start().ok());
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    static const std::string& content() {
        static const std::string bytes = sampleBody(1000);
        return bytes;
    }
    httplib::Result get(const std::string& range, const std::string& path = "") {
        httplib::Client client("127.0.0.1", server->port());
        return client.Get(path.empty() ? GetParam() : path, {{"Range", range}});
    }

    static LoopbackServer* server;
};
LoopbackServer* LoopbackRangesTest::server = nullptr;

TEST_P(LoopbackRangesTest, OneRangeGivesItsBytes) {
    struct Case {
        const char* range;
        size_t first;
        size_t last;
    };
    for (auto c : {Case{"bytes=100-599", 100, 599}, Case{"bytes=990-", 990, 999}, Case{"bytes=-10", 990, 999},
                   Case{"bytes=900-5000", 900, 999}, Case{"bytes=0-9,5-20", 0, 20}}) {
        SCOPED_TRACE(c.range);
        auto res = get(c.range);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 206);
        EXPECT_EQ(res->get_header_value("Content-Range"),
                  "bytes " + std::to_string(c.first) + "-" + std::to_string(c.last) + "/1000");
        EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(c.last - c.first + 1));
        EXPECT_EQ(res->body, content().substr(c.first, c.last - c.first + 1));
    }
}

TEST_P(LoopbackRangesTest, UnsatisfiableRangesAnswer416WithTheTotal) {
    for (const char* range : {"bytes=1000-", "bytes=5000-", "bytes=-0", "bytes=99999999999999999999-"}) {
        SCOPED_TRACE(range);
        auto res = get(range);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 416);
        EXPECT_EQ(res->get_header_value("Content-Range"), "bytes */1000");
        EXPECT_EQ(res->get_header_value("Content-Length"), "0");
        EXPECT_TRUE(res->body.empty());
    }
}

TEST_P(LoopbackRangesTest, SeveralRangesGiveAMultipartReplyWithTheRealTotal) {
    auto res = get("bytes=500-599,0-9,-5");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 206);
    EXPECT_FALSE(res->has_header("Content-Range"));
    EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(res->body.size()));
    auto parts = multipartParts(res->body, res->get_header_value("Content-Type"));
    ASSERT_TRUE(parts) << res->body;
    ASSERT_EQ(parts->size(), 3u);
    const std::string type = std::string(GetParam()) == "/provided" ? "audio/mpeg" : "text/plain";
    struct Expected {
        const char* contentRange;
        size_t first;
        size_t length;
    };
    const Expected expected[] = {
        {"bytes 500-599/1000", 500, 100}, {"bytes 0-9/1000", 0, 10}, {"bytes 995-999/1000", 995, 5}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ((*parts)[i].contentType, type);
        EXPECT_EQ((*parts)[i].contentRange, expected[i].contentRange);
        EXPECT_EQ((*parts)[i].data, content().substr(expected[i].first, expected[i].length));
    }
}

// Headers that are ignored give the whole with 200: bad syntax (which httplib refuses before routing), too
// many ranges, another unit.
TEST_P(LoopbackRangesTest, IgnoredRangeHeadersGiveTheWhole) {
    std::string many = "bytes=0-0";
    for (int i = 1; i <= 16; ++i)
        many += "," + std::to_string(10 * i) + "-" + std::to_string(10 * i);
    for (const std::string& range :
         {std::string("bytes=5-3"), std::string("bytes=x-"), many, std::string("items=0-9")}) {
        SCOPED_TRACE(range);
        auto res = get(range);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_FALSE(res->has_header("Content-Range"));
        EXPECT_EQ(res->body, content());
    }
}

// Replies that are not a whole representation keep their bytes: errors, and other methods than GET.
TEST_P(LoopbackRangesTest, RangesApplyOnlyToWholeGetReplies) {
    httplib::Client client("127.0.0.1", server->port());
    auto missing = client.Get("/missing", {{"Range", "bytes=0-1"}});
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(missing->body, "no such story");

    auto post = client.Post("/memory", {{"Range", "bytes=0-1"}}, "x", "text/plain");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 200);
    EXPECT_EQ(post->body, content());

    auto head = client.Head(GetParam(), {{"Range", "bytes=5-3"}});
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
}

INSTANTIATE_TEST_SUITE_P(Bodies, LoopbackRangesTest, ::testing::Values("/provided", "/memory"));

// --- Request bodies ---------------------------------------------------------------------------------------

class LoopbackBodyTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.setPayloadMaxLength(kLimit);
        server.http().Post("/upload", [this](const httplib::Request& req, httplib::Response& res) {
            ++calls;
            size_t size = req.body.size();
            for (const auto& [name, file] : req.files)
                size += file.content.size();
            res.set_content(std::to_string(size), "text/plain");
        });
        ASSERT_TRUE(server.start().ok());
    }

    static constexpr size_t kLimit = 64 * 1024;
    std::atomic<int> calls{0};
    LoopbackServer server;
};

TEST_F(LoopbackBodyTest, BodiesPastTheLimitAre413WithoutCallingTheHandler) {
    httplib::Client client("127.0.0.1", server.port());
    auto fits = client.Post("/upload", sampleBody(kLimit), "application/octet-stream");
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->status, 200);
    EXPECT_EQ(fits->body, std::to_string(kLimit));
    ASSERT_EQ(calls.load(), 1);

    // Announced by length.
    auto declared = client.Post("/upload", sampleBody(kLimit + 1), "application/octet-stream");
    ASSERT_TRUE(declared);
    EXPECT_EQ(declared->status, 413);

    // Chunked: no length announced, httplib would read it all into memory.
    const std::string big = sampleBody(4 * kLimit);
    auto chunked = client.Post(
        "/upload",
        [&](size_t offset, httplib::DataSink& sink) {
            size_t n = std::min<size_t>(8192, big.size() - offset);
            sink.write(big.data() + offset, n);
            if (offset + n == big.size()) sink.done();
            return true;
        },
        "application/octet-stream");
    ASSERT_TRUE(chunked);
    EXPECT_EQ(chunked->status, 413);

    // Small on the wire, large once inflated.
    std::string zipped = core::gzip(std::string(64 * kLimit, '\0'));
    ASSERT_LT(zipped.size(), kLimit);
    auto inflated =
        client.Post("/upload", {{"Content-Encoding", "gzip"}}, zipped, "application/octet-stream");
    ASSERT_TRUE(inflated);
    EXPECT_EQ(inflated->status, 413);

    // Form parts count together.
    httplib::MultipartFormDataItems form = {{"a", sampleBody(kLimit / 2), "a.mp3", "audio/mpeg"},
                                            {"b", sampleBody(kLimit / 2 + 10), "b.mp3", "audio/mpeg"}};
    auto parts = client.Post("/upload", form);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->status, 413);
    EXPECT_EQ(calls.load(), 1);

    // The connection stays usable after a refused body.
    auto after = client.Post("/upload", "small", "text/plain");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->body, "5");
}

TEST_F(LoopbackBodyTest, FormPartsWithinTheLimitReachTheHandler) {
    httplib::Client client("127.0.0.1", server.port());
    httplib::MultipartFormDataItems form = {{"audio", sampleBody(1000), "story.mp3", "audio/mpeg"},
                                            {"title", "Moon", "", ""}};
    auto res = client.Post("/upload", form);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "1004");
}

} // namespace
} // namespace net
