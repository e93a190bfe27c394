#include "platform/net/BandwidthThrottle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "platform/core/Clock.h"
#include "platform/core/Files.h"
#include "platform/net/BandwidthLimit.h"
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

// Two downloads carrying one limit share its bucket: per refill of L tokens the pair together receives
// about L bytes (never more than one chunk over), not L each. Replies kept in memory and downloads into files
// alike: a file download receives in larger reads, but hands the bucket the same chunks, and its file comes
// whole through the pauses.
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

        auto limit = BandwidthLimit::create(kLimit);
        // On a manual clock nothing would move again: a failed assertion below must not leave paused
        // transfers holding the server.
        struct Lift {
            BandwidthLimit& limit;
            ~Lift() { limit.setBytesPerSecond(0); }
        } lift{*limit};
        auto a = HttpRequest::create(server.baseUrl() + "/big");
        auto b = HttpRequest::create(server.baseUrl() + "/big");
        for (const auto& [request, name] : {std::pair{a, "a"}, std::pair{b, "b"}}) {
            request->setBandwidthLimit(limit);
            if (toFile) request->setDownloadDestinationPath((dir / name).string());
        }
        a->startAsynchronous();
        b->startAsynchronous();
        auto loop = core::RunLoop::main();
        auto bothWaiting = [&](uint64_t earned) {
            return loop->runUntil([&] {
                auto s = limit->stats();
                return s.pausedTransfers == 2 && s.tokensEarned >= earned;
            });
        };

        for (uint64_t round = 0; round < 4; ++round) {
            SCOPED_TRACE(round);
            ASSERT_TRUE(bothWaiting(round * kLimit));
            auto s = limit->stats();
            uint64_t granted = kLimit + s.tokensEarned; // the first full bucket plus refills
            EXPECT_EQ(s.tokensEarned, round * kLimit);
            EXPECT_GE(s.bytesAdmitted, granted);
            EXPECT_LE(s.bytesAdmitted, granted + kChunk);
            EXPECT_LE(a->totalBytesRead() + b->totalBytesRead(), s.bytesAdmitted);
            clock.advance(1.0);
        }
        EXPECT_GT(a->totalBytesRead(), 0u);
        EXPECT_GT(b->totalBytesRead(), 0u);

        limit->setBytesPerSecond(0);
        ASSERT_TRUE(testing::runUntilFinished(a));
        ASSERT_TRUE(testing::runUntilFinished(b));
        for (const auto& request : {a, b}) {
            EXPECT_EQ(toFile ? core::files::readAll(request->downloadDestinationPath()).value_or("")
                             : request->responseData(),
                      body);
        }
    }
}

// A cap belongs to the requests that carry it. Beside a capped download, on a clock that never moves (its
// bucket never refills), a download and an upload without the limit run to their end; the capped one
// receives no more than its one bucket until its cap is lifted while it waits, and then it ends too. A
// limit that starts uncapped and is capped while its transfer runs slows it from then on.
TEST(BandwidthThrottle, ACapHoldsOnlyTheRequestsCarryingIt) {
    core::ManualClockScope clock;
    constexpr uint64_t kLimit = 20000;
    constexpr uint64_t kChunk = 16 * 1024;
    const std::string body(400 * 1024, 'y');
    LoopbackServer server;
    server.setKeepAlive(false);
    server.http().Get("/big", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "application/octet-stream");
    });
    std::atomic<size_t> uploaded{0};
    server.http().Post("/up", [&](const httplib::Request& req, httplib::Response& res) {
        uploaded = req.body.size();
        res.set_content("stored", "text/plain");
    });
    ASSERT_TRUE(server.start().ok());

    auto limit = BandwidthLimit::create(kLimit);
    struct Lift {
        BandwidthLimit& limit;
        ~Lift() { limit.setBytesPerSecond(0); }
    } lift{*limit};
    auto capped = HttpRequest::create(server.baseUrl() + "/big");
    capped->setBandwidthLimit(limit);
    capped->startAsynchronous();
    auto loop = core::RunLoop::main();
    ASSERT_TRUE(loop->runUntil([&] { return limit->stats().pausedTransfers == 1; }));

    auto free = HttpRequest::create(server.baseUrl() + "/big");
    auto upload = HttpRequest::create(server.baseUrl() + "/up");
    upload->setPostBody(std::string(300 * 1024, 'u'));
    free->startAsynchronous();
    upload->startAsynchronous();
    ASSERT_TRUE(testing::runUntilFinished(free));
    ASSERT_TRUE(testing::runUntilFinished(upload));
    EXPECT_EQ(free->responseStatusCode(), 200);
    EXPECT_TRUE(free->responseData() == body);
    EXPECT_EQ(upload->responseData(), "stored");
    EXPECT_EQ(uploaded.load(), 300u * 1024);

    // Their bytes never went through the capped bucket, which still holds back its own transfer.
    auto s = limit->stats();
    EXPECT_EQ(s.transfers, 1u);
    EXPECT_EQ(s.pausedTransfers, 1u);
    EXPECT_EQ(s.tokensEarned, 0u);
    EXPECT_GE(s.bytesAdmitted, kLimit);
    EXPECT_LE(s.bytesAdmitted, kLimit + kChunk);
    EXPECT_FALSE(capped->isFinished());
    EXPECT_LE(capped->totalBytesRead(), kLimit + kChunk);

    // Lifted while it waits: it goes on at once, the clock still standing.
    limit->setBytesPerSecond(0);
    ASSERT_TRUE(testing::runUntilFinished(capped));
    EXPECT_TRUE(capped->responseData() == body);
    // The network thread publishes the limit's figures after it hands the finish over: wait for them.
    EXPECT_TRUE(loop->runUntil([&] { return limit->stats().transfers == 0; }))
        << "a limit no transfer carries is published idle";
}

// The limit of a running transfer is capped while it runs (a story starts streaming while the download
// queue fetches): the bytes after that wait for tokens; lifting the cap lets them come.
TEST(BandwidthThrottle, ACapSetWhileATransferRunsHoldsItFromThen) {
    core::ManualClockScope clock;
    constexpr uint64_t kLimit = 20000;
    constexpr uint64_t kChunk = 16 * 1024;
    constexpr size_t kFirst = 30000; // more than the bucket: not a byte of it may count against the cap
    const std::string body(400 * 1024, 'z');
    testing::Gate gate;
    LoopbackServer server;
    server.setKeepAlive(false);
    server.http().Get("/held", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(body.size(), "application/octet-stream",
                                 [&](size_t offset, size_t length, httplib::DataSink& sink) {
                                     if (offset == 0) {
                                         sink.write(body.data(), kFirst);
                                         gate.enterAndWait(); // the rest once the cap is on
                                         return true;
                                     }
                                     sink.write(body.data() + offset, std::min<size_t>(length, 64 * 1024));
                                     return true;
                                 });
    });
    ASSERT_TRUE(server.start().ok());

    auto limit = BandwidthLimit::create(); // not capping yet
    struct Lift {
        BandwidthLimit& limit;
        testing::Gate& gate;
        ~Lift() {
            limit.setBytesPerSecond(0);
            gate.open();
        }
    } lift{*limit, gate};
    auto request = HttpRequest::create(server.baseUrl() + "/held");
    request->setBandwidthLimit(limit);
    request->startAsynchronous();
    auto loop = core::RunLoop::main();
    ASSERT_TRUE(gate.waitForEntries(1));
    ASSERT_TRUE(loop->runUntil([&] { return request->totalBytesRead() >= kFirst; }));

    limit->setBytesPerSecond(kLimit);
    gate.open();
    ASSERT_TRUE(loop->runUntil([&] { return limit->stats().pausedTransfers == 1; }));
    auto s = limit->stats();
    EXPECT_GE(s.bytesAdmitted, kLimit);
    EXPECT_LE(s.bytesAdmitted, kLimit + kChunk);
    EXPECT_LE(request->totalBytesRead(), kFirst + kLimit + kChunk);
    EXPECT_FALSE(request->isFinished());

    limit->setBytesPerSecond(0);
    ASSERT_TRUE(testing::runUntilFinished(request));
    EXPECT_TRUE(request->responseData() == body);
}

} // namespace
} // namespace net
