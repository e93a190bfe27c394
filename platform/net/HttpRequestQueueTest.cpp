#include "platform/net/HttpRequestQueue.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "platform/core/Clock.h"
#include "platform/net/HttpClient.h"
#include "platform/net/LoopbackServer.h"
#include "platform/net/NetTestSupport.h"

namespace net {
namespace {

class HttpRequestQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.setKeepAlive(false);
        server.http().Get(R"(/q/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                order.push_back(req.matches[1]);
            }
            arrived.notify_all();
            if (req.matches[1] == "1") {
                gate.enterAndWait();
            }
            res.set_content(req.matches[1], "text/plain");
        });
        ASSERT_TRUE(server.start().ok());
        LoopbackServer closed;
        ASSERT_TRUE(closed.start().ok());
        refusedUrl = closed.baseUrl() + "/";
    }
    void TearDown() override { gate.open(); }

    // Waits (bounded, without running the main loop) until the server has seen `count` requests.
    std::vector<std::string> waitForRequests(size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        arrived.wait_for(lock, std::chrono::seconds(10), [&] { return order.size() >= count; });
        return order;
    }

    core::ManualClockScope clock;
    testing::Gate gate;
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> order;
    std::string refusedUrl;
    // Last, so it stops (and its handlers finish) before the state they use is destroyed.
    LoopbackServer server;
};

TEST_F(HttpRequestQueueTest, RunsOneAtATimeAndAFailureDoesNotStopTheRest) {
    auto queue = HttpRequestQueue::create();
    std::vector<std::string> finished, failed;
    bool queueDone = false;
    queue->setRequestDidFinishHandler([&](const auto& r) { finished.push_back(r->responseData()); });
    queue->setRequestDidFailHandler([&](const auto& r) { failed.push_back(r->url()); });
    queue->setQueueDidFinishHandler([&] { queueDone = true; });

    auto first = HttpRequest::create(server.baseUrl() + "/q/1");
    auto refused = HttpRequest::create(refusedUrl);
    auto third = HttpRequest::create(server.baseUrl() + "/q/3");
    queue->addOperation(first);
    queue->addOperation(refused);
    queue->addOperation(third);

    ASSERT_TRUE(gate.waitForEntries(1));
    // While the first is held by the server, nothing else has been handed to the client.
    EXPECT_EQ(queue->runningCount(), 1u);
    EXPECT_EQ(queue->operationCount(), 3u);
    EXPECT_EQ(HttpClient::shared().activeCount(), 1u);
    EXPECT_FALSE(refused->isExecuting() || third->isExecuting());
    gate.open();

    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return queueDone; }));
    EXPECT_EQ(finished, (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(failed, (std::vector<std::string>{refusedUrl}));
    EXPECT_EQ(order, (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(queue->operationCount(), 0u);
}

// With the next requests handed to the network thread: still one transfer at a time and in order, but each
// begins as the last one ends, while the main loop is not running at all; no more than the limit wait there.
TEST_F(HttpRequestQueueTest, TheNextRequestsBeginOnTheNetworkThreadAsTheLastEnds) {
    auto queue = HttpRequestQueue::create();
    queue->setStartsNextOnNetworkThread(true);
    std::vector<std::string> finished;
    bool queueDone = false;
    queue->setRequestDidFinishHandler([&](const auto& r) { finished.push_back(r->responseData()); });
    queue->setQueueDidFinishHandler([&] { queueDone = true; });
    constexpr int kHanded = HttpRequestQueue::kHandedOverAtMost;
    std::vector<std::string> all;
    for (int n = 1; n <= kHanded + 2; ++n) {
        all.push_back(std::to_string(n));
        queue->addOperation(HttpRequest::create(server.baseUrl() + "/q/" + all.back()));
    }

    ASSERT_TRUE(gate.waitForEntries(1));
    // The next ones are handed over and wait on the network thread; none has reached the server.
    EXPECT_EQ(queue->runningCount(), static_cast<size_t>(1 + kHanded));
    EXPECT_EQ(HttpClient::shared().activeCount(), static_cast<size_t>(1 + kHanded));
    EXPECT_EQ(waitForRequests(1), (std::vector<std::string>{"1"}));
    gate.open();
    // The main loop has not turned: the handed-over ones ran on the network thread alone, and the last,
    // which only the main thread hands over, has not.
    const std::vector<std::string> handed(all.begin(), all.begin() + 1 + kHanded);
    EXPECT_EQ(waitForRequests(handed.size()), handed);

    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return queueDone; }));
    EXPECT_EQ(finished, all);
    EXPECT_EQ(order, all);
    EXPECT_TRUE(HttpClient::shared().waitUntilIdle(std::chrono::seconds(5)));
}

// A handed-over request cancelled before it began never reaches the server; the queue goes on.
TEST_F(HttpRequestQueueTest, AHandedOverRequestCancelledBeforeItBeginsNeverRuns) {
    auto queue = HttpRequestQueue::create();
    queue->setStartsNextOnNetworkThread(true);
    std::vector<std::string> finished;
    int cancelled = 0;
    bool queueDone = false;
    queue->setRequestDidFinishHandler([&](const auto& r) { finished.push_back(r->responseData()); });
    queue->setRequestDidFailHandler([&](const auto& r) { cancelled += r->isCancelled() ? 1 : 0; });
    queue->setQueueDidFinishHandler([&] { queueDone = true; });
    auto first = HttpRequest::create(server.baseUrl() + "/q/1");
    auto second = HttpRequest::create(server.baseUrl() + "/q/2");
    auto third = HttpRequest::create(server.baseUrl() + "/q/3");
    for (const auto& r : {first, second, third}) {
        queue->addOperation(r);
    }

    ASSERT_TRUE(gate.waitForEntries(1));
    second->cancel();
    gate.open();
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return queueDone; }));
    EXPECT_EQ(finished, (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(order, (std::vector<std::string>{"1", "3"}));
    EXPECT_TRUE(HttpClient::shared().waitUntilIdle(std::chrono::seconds(5)));
}

TEST_F(HttpRequestQueueTest, CancelAllCancelsRunningAndWaitingRequests) {
    auto queue = HttpRequestQueue::create();
    int failures = 0;
    bool queueDone = false;
    queue->setRequestDidFailHandler([&](const auto& r) {
        EXPECT_TRUE(r->isCancelled());
        ++failures;
    });
    queue->setQueueDidFinishHandler([&] { queueDone = true; });
    auto first = HttpRequest::create(server.baseUrl() + "/q/1");
    auto second = HttpRequest::create(server.baseUrl() + "/q/2");
    queue->addOperation(first);
    queue->addOperation(second);
    ASSERT_TRUE(gate.waitForEntries(1));
    queue->cancelAllOperations();
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return queueDone; }));
    EXPECT_EQ(failures, 2);
    gate.open();
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(order, (std::vector<std::string>{"1"})); // the second never went out
}

// Cancelled requests report on the main loop after cancelAllOperations returns: the queue is finished once,
// when the last of them has reported, not when the first does.
TEST_F(HttpRequestQueueTest, QueueFinishesOnceAfterEveryCancelledRequestReported) {
    auto queue = HttpRequestQueue::create();
    queue->setSuspended(true);
    int failures = 0;
    std::vector<int> failuresAtFinish;
    queue->setRequestDidFailHandler([&](const auto&) { ++failures; });
    queue->setQueueDidFinishHandler([&] { failuresAtFinish.push_back(failures); });
    for (int i = 2; i <= 4; ++i) {
        queue->addOperation(HttpRequest::create(server.baseUrl() + "/q/" + std::to_string(i)));
    }
    queue->cancelAllOperations();
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(failures, 3);
    EXPECT_EQ(failuresAtFinish, (std::vector<int>{3}));
    EXPECT_EQ(queue->operationCount(), 0u);
}

} // namespace
} // namespace net
