// What a hostile or broken peer can do to a reply: never end it, trickle it, announce gzip and send
// something else. Each ends in a clear failure with bounded memory.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "platform/core/Clock.h"
#include "platform/core/Gzip.h"
#include "platform/core/RunLoop.h"
#include "platform/net/BandwidthLimit.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/LoopbackServer.h"
#include "platform/net/NetError.h"
#include "platform/net/NetTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace net {
namespace {

using testing::runUntilFinished;

// Bytes that do not compress much, so that a cut gzip stream is really cut.
std::string varied(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        s[i] = static_cast<char>((i * i + 7 * i) % 251);
    }
    return s;
}

// Lets the server send one piece of a trickled reply each time the test ticks (bounded waits only).
class Ticker {
public:
    void tick() {
        std::lock_guard<std::mutex> lock(mutex_);
        ++ticks_;
        cv_.notify_all();
    }
    // Server side: waits for the next tick; false when none comes or the test ended.
    bool awaitTick() {
        std::unique_lock<std::mutex> lock(mutex_);
        bool ok = cv_.wait_for(lock, std::chrono::seconds(10), [this] { return ticks_ > used_ || closed_; });
        if (!ok || closed_) {
            return false;
        }
        ++used_;
        return true;
    }
    void close() {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        cv_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    int ticks_ = 0, used_ = 0;
    bool closed_ = false;
};

class ReplyLimitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& http = server.http();
        // A body that never ends: 64 KiB pieces for as long as the client reads.
        http.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
                static const std::string piece(64 * 1024, 'x');
                return sink.write(piece.data(), piece.size());
            });
        });
        http.Get("/announced", [](const httplib::Request& req, httplib::Response& res) {
            size_t size = std::stoul(req.get_param_value("size"));
            res.set_content(std::string(size, 'y'), "application/octet-stream");
        });
        http.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "application/octet-stream",
                [this](size_t, httplib::DataSink& sink) { return ticker.awaitTick() && sink.write("t", 1); });
        });
        http.Get("/gzip", [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("Content-Encoding", "gzip");
            std::string body = req.get_param_value("kind") == "good" ? core::gzip("the plain reply")
                               : req.get_param_value("kind") == "cut"
                                   ? core::gzip(varied(5000)).substr(0, 100)
                                   : std::string("plain text that only claims to be gzip");
            res.set_content(body, "application/octet-stream");
        });
        server.setKeepAlive(false);
        ASSERT_TRUE(server.start().ok());
    }
    void TearDown() override {
        ticker.close();
        server.stop();
    }
    std::string url(const std::string& path) const { return server.baseUrl() + path; }

    core::ManualClockScope clock;
    Ticker ticker;
    LoopbackServer server; // last: stops before what its handlers use goes away
};

TEST_F(ReplyLimitsTest, ReplyKeptInMemoryIsCappedWhetherAnnouncedOrNot) {
    struct Case {
        std::string path;
        uint64_t cap;
        bool fails;
    };
    const Case cases[] = {
        {"/endless", 1024 * 1024, true},           // never ends: stopped at the cap
        {"/announced?size=300000", 200000, true},  // "Content-Length" above the cap: refused at once
        {"/announced?size=200000", 200000, false}, // exactly the cap is allowed
        {"/announced?size=100000", kDefaultMaxResponseBytes, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto request = HttpRequest::create(url(c.path));
        if (c.cap != kDefaultMaxResponseBytes) {
            request->setMaxResponseBytes(c.cap);
        }
        request->startAsynchronous();
        ASSERT_TRUE(runUntilFinished(request));
        if (c.fails) {
            EXPECT_EQ(request->state(), HttpRequest::State::Failed);
            ASSERT_TRUE(request->error());
            EXPECT_EQ(request->error()->code, kResponseTooLargeError);
            EXPECT_LE(request->rawResponseData().size(), c.cap);
        } else {
            EXPECT_EQ(request->state(), HttpRequest::State::Finished);
            EXPECT_EQ(request->responseData().size(), std::stoul(c.path.substr(c.path.find('=') + 1)));
        }
    }
}

// A reply that never ends, with no cap set: the default cap (32 MiB) stops it with a clear error, and the
// failed request lets the bytes it kept go (its owner may keep it around).
TEST_F(ReplyLimitsTest, AnEndlessReplyStopsAtTheDefaultCapAndKeepsNothing) {
    constexpr uint64_t kCap = 32ull * 1024 * 1024;
    auto request = HttpRequest::create(url("/endless"));
    EXPECT_EQ(request->maxResponseBytes(), kCap);
    request->startAsynchronous();
    ASSERT_TRUE(runUntilFinished(request));
    EXPECT_EQ(request->state(), HttpRequest::State::Failed);
    ASSERT_TRUE(request->error());
    EXPECT_EQ(request->error()->code, kResponseTooLargeError);
    EXPECT_NE(request->error()->message.find("larger than the 33554432 bytes allowed in memory"),
              std::string::npos)
        << request->error()->message;
    // It ran up to the cap (64 KiB pieces: the last one would have passed it), not beyond.
    EXPECT_LE(request->totalBytesRead(), kCap);
    EXPECT_GT(request->totalBytesRead(), kCap - 64 * 1024);
    EXPECT_TRUE(request->rawResponseData().empty());
    EXPECT_TRUE(request->responseData().empty());
}

// A download to a file with a cap: a reply announced past it is refused before the file is touched; one
// that goes on past it (an endless body) stops there, with the file never past the cap and never moved to
// the destination.
TEST_F(ReplyLimitsTest, FileDownloadIsCappedWhetherAnnouncedOrNot) {
    testing_support::TempDir dir;
    struct Case {
        std::string path;
        uint64_t cap;
        bool fails;
    };
    const Case cases[] = {
        {"/endless", 300000, true},
        {"/announced?size=300000", 200000, true},
        {"/announced?size=200000", 200000, false},
        {"/announced?size=300000", 0, false}, // no cap
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " cap " + std::to_string(c.cap));
        const std::string destination = (dir / ("file" + std::to_string(n++))).string();
        auto request = HttpRequest::create(url(c.path));
        request->setDownloadDestinationPath(destination);
        request->setMaxDownloadBytes(c.cap);
        request->startAsynchronous();
        ASSERT_TRUE(runUntilFinished(request));
        const std::string temporary = destination + ".download";
        if (c.fails) {
            ASSERT_TRUE(request->error());
            EXPECT_EQ(request->error()->code, kResponseTooLargeError);
            EXPECT_FALSE(std::filesystem::exists(destination)) << "a cut file never passes for the whole";
            std::error_code ec;
            auto size = std::filesystem::file_size(temporary, ec);
            EXPECT_LE(ec ? 0 : size, c.cap);
        } else {
            EXPECT_EQ(request->state(), HttpRequest::State::Finished);
            EXPECT_EQ(std::filesystem::file_size(destination),
                      std::stoul(c.path.substr(c.path.find('=') + 1)));
        }
    }
}

// A download that asked for the bytes as they are (no compressed reply) refuses one that comes encoded
// anyway: its file is never written, so encoded bytes never pass for the file.
TEST_F(ReplyLimitsTest, AnEncodedReplyToADownloadThatAskedForNoneIsRefused) {
    testing_support::TempDir dir;
    const std::string destination = (dir / "video.mp4").string();
    auto request = HttpRequest::create(url("/gzip?kind=good"));
    request->setDownloadDestinationPath(destination);
    request->setAllowCompressedResponse(false);
    request->startAsynchronous();
    ASSERT_TRUE(runUntilFinished(request));
    ASSERT_TRUE(request->error());
    EXPECT_EQ(request->error()->code, kCompressionError);
    EXPECT_FALSE(std::filesystem::exists(destination));
    EXPECT_FALSE(std::filesystem::exists(destination + ".download"));
}

TEST_F(ReplyLimitsTest, StreamedRepliesAreNotCapped) {
    auto request = HttpRequest::create(url("/announced?size=300000"));
    request->setMaxResponseBytes(1000);
    request->setStreamsResponseData(true);
    size_t streamed = 0;
    request->setDataHandler(
        [&](const std::shared_ptr<HttpRequest>&, const std::string& c) { streamed += c.size(); });
    request->startAsynchronous();
    ASSERT_TRUE(runUntilFinished(request));
    EXPECT_EQ(request->state(), HttpRequest::State::Finished);
    EXPECT_EQ(streamed, 300000u);
}

// A streamed reply that never ends while the main loop does not run (the command mode between two
// commands): the network thread stops once 4 MiB wait for the main loop, instead of piling the reply up in
// memory, and goes on once the main loop has taken them.
TEST_F(ReplyLimitsTest, AStreamedReplyWaitsForTheMainLoopInsteadOfPilingUp) {
    constexpr uint64_t kInFlight = 4 * 1024 * 1024;
    // Not capping: it only lets the test see the transfer wait.
    auto limit = BandwidthLimit::create();
    auto request = HttpRequest::create(url("/endless"));
    request->setStreamsResponseData(true);
    request->setBandwidthLimit(limit);
    uint64_t delivered = 0;
    request->setDataHandler(
        [&](const std::shared_ptr<HttpRequest>&, const std::string& c) { delivered += c.size(); });
    request->startAsynchronous();
    ASSERT_TRUE(limit->waitForStats([](const BandwidthLimit::Stats& s) { return s.pausedTransfers == 1; },
                                    std::chrono::seconds(20)))
        << "the reply never waited; " << request->totalBytesRead() << " bytes posted";
    const uint64_t posted = request->totalBytesRead();
    EXPECT_GE(posted, kInFlight);
    EXPECT_LE(posted, kInFlight + 64 * 1024);
    EXPECT_EQ(delivered, 0u);

    ASSERT_TRUE(
        core::RunLoop::main()->runUntil([&] { return delivered > posted; }, std::chrono::seconds(20)));
    EXPECT_EQ(request->state(), HttpRequest::State::Running);
    request->cancel();
    ASSERT_TRUE(runUntilFinished(request));
}

// The silence time-out never fires on a reply that keeps moving; the total time-out ends it.
TEST_F(ReplyLimitsTest, TrickledReplyEndsAtTheTotalTimeOut) {
    auto request = HttpRequest::create(url("/trickle"));
    request->setTimeOutSeconds(5);
    request->setTotalTimeOutSeconds(12);
    uint64_t seen = 0;
    request->setDownloadProgressHandler([&](uint64_t done, uint64_t) { seen = done; });
    request->startAsynchronous();
    auto loop = core::RunLoop::main();
    for (uint64_t piece = 1; piece <= 3; ++piece) {
        ticker.tick();
        ASSERT_TRUE(loop->runUntil([&] { return seen >= piece; }, std::chrono::seconds(10)));
        clock.advance(3.5); // 3.5 s of silence at most, 10.5 s in all
        loop->runUntilIdle();
        ASSERT_FALSE(request->isFinished()) << "piece " << piece;
    }
    ticker.tick();
    ASSERT_TRUE(loop->runUntil([&] { return seen >= 4; }, std::chrono::seconds(10)));
    clock.advance(2); // 12.5 s since the start
    ASSERT_TRUE(runUntilFinished(request));
    EXPECT_EQ(request->state(), HttpRequest::State::Failed);
    ASSERT_TRUE(request->error());
    EXPECT_EQ(request->error()->code, kRequestTimedOutError);
    EXPECT_EQ(request->retryCount(), 0);
}

// Deadlines on the system clock wake the network thread by themselves (it no longer looks every 20 ms,
// and an idle wait is a minute long).
TEST_F(ReplyLimitsTest, TimeOutOnTheSystemClockFiresFromItsDeadline) {
    core::Clock::setShared(nullptr); // the scope puts the manual clock's predecessor back at the end
    auto request = HttpRequest::create(url("/trickle"));
    request->setTimeOutSeconds(0.2);
    request->startAsynchronous();
    ASSERT_TRUE(runUntilFinished(request));
    EXPECT_EQ(request->state(), HttpRequest::State::Failed);
    ASSERT_TRUE(request->error());
    EXPECT_EQ(request->error()->code, kRequestTimedOutError);
}

TEST_F(ReplyLimitsTest, ReplyAnnouncedAsGzipThatDoesNotInflateFails) {
    struct Case {
        std::string kind;
        bool ok;
    };
    for (const Case& c : {Case{"good", true}, Case{"plain", false}, Case{"cut", false}}) {
        SCOPED_TRACE(c.kind);
        auto request = HttpRequest::create(url("/gzip?kind=" + c.kind));
        request->startAsynchronous();
        ASSERT_TRUE(runUntilFinished(request));
        if (c.ok) {
            EXPECT_EQ(request->state(), HttpRequest::State::Finished);
            EXPECT_EQ(request->responseData(), "the plain reply");
        } else {
            EXPECT_EQ(request->state(), HttpRequest::State::Failed);
            ASSERT_TRUE(request->error());
            EXPECT_EQ(request->error()->code, kCompressionError);
            EXPECT_EQ(request->responseData(), ""); // never the raw bytes
        }
    }
}

} // namespace
} // namespace net
