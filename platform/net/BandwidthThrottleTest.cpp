#include "platform/net/BandwidthThrottle.h"

#include <gtest/gtest.h>

#include "platform/core/Clock.h"
#include "platform/core/Files.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/LoopbackServer.h"
#include "platform/net/NetTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace net {
namespace {

TEST(BandwidthThrottle, BucketRefillsAtTheLimitUpToOneSecond) {
    BandwidthThrottle t;
    EXPECT_TRUE(t.admit(1 << 20)); // off: everything passes
    t.setLimit(1000, 100.0);
    EXPECT_TRUE(t.admit(600));
    EXPECT_TRUE(t.admit(600)); // a token left: the chunk passes and leaves debt
    EXPECT_EQ(t.tokens(), -200);
    EXPECT_FALSE(t.admit(1));
    t.refill(100.1); // 100 tokens earned: still in debt
    EXPECT_FALSE(t.admit(1));
    t.refill(100.5);
    EXPECT_EQ(t.tokens(), 300);
    t.refill(99.0); // a clock that goes back earns nothing
    EXPECT_EQ(t.tokens(), 300);
    t.refill(150.0); // never more than one second's worth
    EXPECT_EQ(t.tokens(), 1000);
    EXPECT_EQ(t.bytesAdmitted(), 1200u);
    EXPECT_EQ(t.tokensEarned(), 1200u);
}

// Two downloads at once share one bucket: per refill of L tokens the pair together receives about L
// bytes (never more than one chunk over), not L each. Replies kept in memory and downloads into files alike:
// a file download receives in larger reads, but hands the bucket the same chunks, and its file comes whole
// through the pauses.
TEST(BandwidthThrottle, TwoDownloadsShareTheLimit) {
    for (const bool toFile : {false, true}) {
        SCOPED_TRACE(toFile ? "into files" : "in memory");
        core::ManualClockScope clock;
        constexpr uint64_t kLimit = 64 * 1024;
        constexpr uint64_t kChunk = 16 * 1024; // the largest piece curl hands over at once
        const std::string body(600 * 1024, 'x');
        LoopbackServer server;
        server.setKeepAlive(false);
        server.http().Get("/big", [&](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "application/octet-stream");
        });
        ASSERT_TRUE(server.start().ok());
        testing_support::TempDir dir;

        auto& client = HttpClient::shared();
        client.setMaxBandwidthPerSecond(kLimit);
        // The client is shared by every test of the process: a failed assertion below must not leave it
        // throttled (on a manual clock nothing would move again) with paused transfers holding the server.
        struct Unthrottle {
            HttpClient& client;
            ~Unthrottle() { client.setMaxBandwidthPerSecond(0); }
        } unthrottle{client};
        auto a = HttpRequest::create(server.baseUrl() + "/big");
        auto b = HttpRequest::create(server.baseUrl() + "/big");
        if (toFile) {
            a->setDownloadDestinationPath((dir / "a").string());
            b->setDownloadDestinationPath((dir / "b").string());
        }
        a->startAsynchronous();
        b->startAsynchronous();
        auto loop = core::RunLoop::main();
        auto bothWaiting = [&](uint64_t earned) {
            return loop->runUntil([&] {
                auto s = client.throttleStats();
                return s.pausedTransfers == 2 && s.tokensEarned >= earned;
            });
        };

        for (uint64_t round = 0; round < 4; ++round) {
            SCOPED_TRACE(round);
            ASSERT_TRUE(bothWaiting(round * kLimit));
            auto s = client.throttleStats();
            uint64_t granted = kLimit + s.tokensEarned; // the first full bucket plus refills
            EXPECT_EQ(s.tokensEarned, round * kLimit);
            EXPECT_GE(s.bytesAdmitted, granted);
            EXPECT_LE(s.bytesAdmitted, granted + kChunk);
            EXPECT_LE(a->totalBytesRead() + b->totalBytesRead(), s.bytesAdmitted);
            clock.advance(1.0);
        }
        EXPECT_GT(a->totalBytesRead(), 0u);
        EXPECT_GT(b->totalBytesRead(), 0u);

        client.setMaxBandwidthPerSecond(0);
        ASSERT_TRUE(testing::runUntilFinished(a));
        ASSERT_TRUE(testing::runUntilFinished(b));
        for (const auto& request : {a, b}) {
            EXPECT_EQ(toFile ? core::files::readAll(request->downloadDestinationPath()).value_or("")
                             : request->responseData(),
                      body);
        }
    }
}

} // namespace
} // namespace net
