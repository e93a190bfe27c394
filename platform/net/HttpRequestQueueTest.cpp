#include "platform/net/HttpRequestQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/core/Clock.h"
#include "platform/core/Thread.h"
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

// An owner that finds, as a handed-over request begins on the network thread, that it needs it no more
// cancels it there: not a byte of it reaches the server, and the one handed over behind it still goes.
TEST_F(HttpRequestQueueTest, ARequestCancelledAsItBeginsSendsNothingAndTheNextGoes) {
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
    std::atomic<bool> askedOffMain{false};
    second->setStartedOnRequestThreadHandler([&](const std::shared_ptr<HttpRequest>& r) {
        askedOffMain = !core::RunLoop::main()->isCurrent();
        r->cancel();
    });
    for (const auto& r : {first, second, third}) {
        queue->addOperation(r);
    }

    ASSERT_TRUE(gate.waitForEntries(1));
    gate.open();
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return queueDone; }));
    EXPECT_TRUE(askedOffMain);
    EXPECT_EQ(finished, (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(order, (std::vector<std::string>{"1", "3"}));
    EXPECT_TRUE(HttpClient::shared().waitUntilIdle(std::chrono::seconds(5)));
}

// A start behind a request that asks about its reply: it begins on the network thread as that reply comes
// in (the main loop not running) when the condition answers yes. Otherwise, or when the request before it
// fails, nothing of it reaches the server, and its cancellation is delivered after the one before has
// ended. The condition is asked once, off the main thread, and never about a reply that did not come.
TEST_F(HttpRequestQueueTest, AConditionalStartGoesOnlyWhenTheReplyBeforeItAllowsIt) {
    struct Case {
        const char* name;
        const char* previous;    // its reply is its number; nullptr: a refused connection
        bool previousEndedFirst; // delivered before the start is handed over
        const char* allowed;     // the reply the condition answers yes to
        bool goes;
    };
    const Case cases[] = {
        {"the reply allows it (held by the server first)", "1", false, "1", true},
        {"the reply asks for something else", "2", false, "9", false},
        {"the request before fails", nullptr, false, "", false},
        {"the request before had ended; its reply allows it", "3", true, "3", true},
        {"the request before had ended; its reply does not", "4", true, "9", false},
    };
    int next = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> lock(mutex);
            order.clear();
        }
        const std::string nextName = std::to_string(next++);
        auto previous = HttpRequest::create(c.previous ? server.baseUrl() + "/q/" + c.previous : refusedUrl);
        auto following = HttpRequest::create(server.baseUrl() + "/q/" + nextName);
        std::vector<std::string> events;
        previous->setCompletionHandler([&](const auto&) { events.push_back("previous finished"); });
        previous->setFailedHandler([&](const auto&) { events.push_back("previous failed"); });
        following->setCompletionHandler(
            [&](const auto& r) { events.push_back("next " + r->responseData()); });
        following->setFailedHandler(
            [&](const auto& r) { events.push_back(r->isCancelled() ? "next cancelled" : "next failed"); });
        std::atomic<int> asked{0};
        std::atomic<bool> askedOnMain{false};
        const std::string allowed = c.allowed;
        previous->startAsynchronous();
        if (c.previousEndedFirst) ASSERT_TRUE(runUntilFinished(previous));
        following->startAsynchronousWhen(previous, [&, allowed](const std::shared_ptr<HttpRequest>& r) {
            ++asked;
            askedOnMain = core::isMainThread();
            return r->responseData() == allowed;
        });
        if (std::string(c.previous ? c.previous : "") == "1") {
            ASSERT_TRUE(gate.waitForEntries(1));
            EXPECT_EQ(HttpClient::shared().activeCount(), 2u);
            EXPECT_EQ(asked.load(), 0); // no reply yet
            gate.open();
            EXPECT_EQ(waitForRequests(2), (std::vector<std::string>{"1", nextName}));
        }
        ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return events.size() >= 2; }));
        EXPECT_TRUE(HttpClient::shared().waitUntilIdle(std::chrono::seconds(5)));
        core::RunLoop::main()->runUntilIdle();
        const std::vector<std::string> expected = {c.previous ? "previous finished" : "previous failed",
                                                   c.goes ? "next " + nextName : "next cancelled"};
        EXPECT_EQ(events, expected);
        EXPECT_EQ(asked.load(), c.previous ? 1 : 0);
        EXPECT_FALSE(askedOnMain.load());
        std::vector<std::string> seen;
        if (c.previous) seen.push_back(c.previous);
        if (c.goes) seen.push_back(nextName);
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(order, seen);
    }
}

// Behind a conditional start that does not go, the next conditional one cannot be asked about a reply and
// does not go either; a plain start behind it goes in its turn.
TEST_F(HttpRequestQueueTest, BehindAConditionalStartThatDoesNotGoNeitherDoesTheNextConditionalOne) {
    gate.open();
    auto first = HttpRequest::create(server.baseUrl() + "/q/2");
    auto second = HttpRequest::create(server.baseUrl() + "/q/3");
    auto third = HttpRequest::create(server.baseUrl() + "/q/4");
    auto fourth = HttpRequest::create(server.baseUrl() + "/q/5");
    std::vector<std::string> ended;
    for (const auto& r : {first, second, third, fourth}) {
        r->setCompletionHandler([&](const auto& q) { ended.push_back(q->responseData()); });
        r->setFailedHandler(
            [&](const auto& q) { ended.push_back(q->isCancelled() ? "cancelled" : "failed"); });
    }
    auto always = [](const std::shared_ptr<HttpRequest>&) { return true; };
    first->startAsynchronous();
    second->startAsynchronousWhen(first, [](const auto&) { return false; });
    third->startAsynchronousWhen(second, always);
    fourth->startAsynchronousAfter(third);
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return ended.size() >= 4; }));
    EXPECT_EQ(ended, (std::vector<std::string>{"2", "cancelled", "cancelled", "5"}));
    EXPECT_TRUE(HttpClient::shared().waitUntilIdle(std::chrono::seconds(5)));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(order, (std::vector<std::string>{"2", "5"}));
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
