#include "platform/net/HttpRequest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "platform/core/Clock.h"
#include "platform/core/Thread.h"
#include "platform/net/Gzip.h"
#include "platform/net/HttpClient.h"
#include "platform/net/LoopbackServer.h"
#include "platform/net/NetError.h"
#include "platform/net/NetTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace net {
namespace {

using testing::Gate;
using testing::runUntilFinished;

// Records every callback with the thread it ran on.
class RecordingDelegate : public HttpRequestDelegate {
public:
    std::vector<std::string> events;
    bool allOnMain = true;
    bool startedOffMain = false;

    void note(const std::string& e) {
        events.push_back(e);
        allOnMain = allOnMain && core::isMainThread();
    }
    void requestStartedOnRequestThread(const std::shared_ptr<HttpRequest>& r) override {
        startedOffMain = !core::isMainThread();
        r->addRequestHeader("X-Hooked", "yes"); // the hook may still shape the request
    }
    void requestStarted(const std::shared_ptr<HttpRequest>&) override { note("started"); }
    void requestDidReceiveResponseHeaders(const std::shared_ptr<HttpRequest>&, const HeaderMap&) override {
        note("headers");
    }
    void requestFinished(const std::shared_ptr<HttpRequest>&) override { note("finished"); }
    void requestFailed(const std::shared_ptr<HttpRequest>&) override { note("failed"); }
};

class HttpRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& http = server.http();
        http.Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("X-Served", "hello");
            res.set_header("X-Seen-Hook", req.get_header_value("X-Hooked"));
            res.set_header("X-Seen-Custom", req.get_header_value("X-Custom"));
            res.set_content("hello world", "application/octet-stream");
        });
        auto echo = [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("X-Method", req.method);
            res.set_header("X-Content-Type", req.get_header_value("Content-Type"));
            res.set_header("X-Content-Encoding", req.get_header_value("Content-Encoding"));
            res.set_content(req.body, "application/octet-stream");
        };
        http.Post("/echo", echo);
        http.Put("/echo", echo);
        http.Get("/inspect", [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("X-Method", req.method);
            res.set_header("X-Body-Length", std::to_string(req.body.size()));
            for (const char* name : {"Cookie", "X-Custom", "Range", "Content-Type", "Content-Encoding"})
                res.set_header(std::string("X-Seen-") + name, req.get_header_value(name));
            res.set_content("inspected", "application/octet-stream");
        });
        http.Get("/cookies", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Cookie"), "application/octet-stream");
        });
        http.Get("/login", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", "session=abc123; Path=/");
            res.set_content("ok", "application/octet-stream");
        });
        http.Get("/gzipped", [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("X-Accept-Encoding", req.get_header_value("Accept-Encoding"));
            res.set_header("Content-Encoding", "gzip");
            res.set_content(core::gzip("a compressed reply"), "application/octet-stream");
        });
        http.Get("/redirect",
                 [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
        http.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "application/octet-stream");
        });
        // Answers "late", or the body it was sent.
        auto slow = [this](const httplib::Request& req, httplib::Response& res) {
            int n = ++slowHits;
            if (n <= blockFirst) {
                gate.enterAndWait();
            }
            res.set_content(req.body.empty() ? "late" : req.body, "application/octet-stream");
        };
        http.Get("/slow", slow);
        http.Post("/slow", slow);
        server.setKeepAlive(false);
        ASSERT_TRUE(server.start().ok());
        HttpClient::shared().clearCookies();
    }
    void TearDown() override {
        gate.open();
        server.stop();
    }
    std::string url(const std::string& path) const { return server.baseUrl() + path; }

    core::ManualClockScope clock;
    Gate gate;
    std::atomic<int> slowHits{0};
    int blockFirst = 1;
    // Last, so that it stops before what its handlers use goes away.
    LoopbackServer server;
};

TEST_F(HttpRequestTest, GetDeliversHeadersAndBodyOnTheMainThreadInOrder) {
    auto request = HttpRequest::create(url("/hello"));
    auto delegate = std::make_shared<RecordingDelegate>();
    request->setDelegate(delegate);
    request->addRequestHeader("X-Custom", "42");
    request->startAsynchronous();
    ASSERT_TRUE(runUntilFinished(request));

    EXPECT_EQ(request->state(), HttpRequest::State::Finished);
    EXPECT_EQ(request->responseStatusCode(), 200);
    EXPECT_EQ(request->responseData(), "hello world");
    EXPECT_EQ(request->responseHeader("x-served"), "hello"); // names compare without case
    EXPECT_EQ(request->responseHeader("X-Seen-Custom"), "42");
    EXPECT_EQ(request->responseHeader("X-Seen-Hook"), "yes");
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"started", "headers", "finished"}));
    EXPECT_TRUE(delegate->allOnMain);
    EXPECT_TRUE(delegate->startedOffMain);
}

// Requests chained on the network thread end and begin in one of its turns, whose deliveries reach the
// main loop together: each request's callbacks still come whole and in order, before the next one's.
TEST_F(HttpRequestTest, ChainedRequestsDeliverTheirCallbacksOneRequestAfterAnother) {
    struct Named : RecordingDelegate {
        explicit Named(std::vector<std::string>* all, std::string name) : all_(all), name_(std::move(name)) {}
        void requestStarted(const std::shared_ptr<HttpRequest>&) override {
            all_->push_back(name_ + " started");
        }
        void requestDidReceiveResponseHeaders(const std::shared_ptr<HttpRequest>&,
                                              const HeaderMap&) override {
            all_->push_back(name_ + " headers");
        }
        void requestFinished(const std::shared_ptr<HttpRequest>& r) override {
            all_->push_back(name_ + " finished " + r->responseData());
        }
        void requestFailed(const std::shared_ptr<HttpRequest>&) override {
            all_->push_back(name_ + " failed");
        }
        std::vector<std::string>* all_;
        std::string name_;
    };
    std::vector<std::string> events;
    std::vector<std::shared_ptr<HttpRequest>> requests;
    std::vector<std::shared_ptr<Named>> delegates;
    for (const char* name : {"a", "b", "c"}) {
        auto request = HttpRequest::create(url("/echo"));
        request->setPostBody(std::string("body ") + name);
        delegates.push_back(std::make_shared<Named>(&events, name));
        request->setDelegate(delegates.back());
        if (requests.empty())
            request->startAsynchronous();
        else
            request->startAsynchronousAfter(requests.back());
        requests.push_back(request);
    }
    // All three run to their end before the main loop turns once.
    ASSERT_TRUE(HttpClient::shared().waitUntilIdle(std::chrono::seconds(10)));
    EXPECT_TRUE(events.empty());
    ASSERT_TRUE(runUntilFinished(requests.back()));
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(events, (std::vector<std::string>{"a started", "a headers", "a finished body a", "b started",
                                                "b headers", "b finished body b", "c started", "c headers",
                                                "c finished body c"}));
}

TEST_F(HttpRequestTest, BodiesPickTheMethodAndRoundTrip) {
    testing_support::TempDir dir;
    std::string filePath = (dir / "body.bin").string();
    std::string fileBody(100000, 'f');
    std::ofstream(filePath, std::ios::binary) << fileBody;

    struct Case {
        std::string method;
        std::string body;
        bool fromFile;
        bool gzip;
        std::string wantMethod;
    };
    const Case cases[] = {
        {"POST", "plain body", false, false, "POST"},
        {"GET", "a body turns GET into POST", false, false, "POST"},
        {"PUT", "put body", false, false, "PUT"},
        {"POST", std::string(50000, 'z'), false, true, "POST"},
        {"POST", fileBody, true, false, "POST"},
        {"POST", fileBody, true, true, "POST"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + (c.fromFile ? " file" : " memory") + (c.gzip ? " gzip" : ""));
        auto request = HttpRequest::create(url("/echo"));
        request->setRequestMethod(c.method);
        if (c.fromFile) {
            request->setPostBodyFilePath(filePath);
        } else {
            request->setPostBody(c.body);
        }
        request->setShouldCompressRequestBody(c.gzip);
        uint64_t uploaded = 0;
        request->setUploadProgressHandler([&](uint64_t done, uint64_t) { uploaded = done; });
        request->startAsynchronous();
        ASSERT_TRUE(runUntilFinished(request));
        ASSERT_EQ(request->responseStatusCode(), 200)
            << (request->error() ? request->error()->describe() : "");
        EXPECT_EQ(request->responseHeader("X-Method"), c.wantMethod);
        EXPECT_EQ(request->responseHeader("X-Content-Encoding"), c.gzip ? "gzip" : "");
        EXPECT_EQ(request->responseHeader("X-Content-Type"), ""); // no made-up form type
        // The server inflates a gzip body itself, so equality also proves the gzip was valid.
        EXPECT_EQ(request->responseData(), c.body);
        EXPECT_GT(uploaded, 0u);
        if (!c.gzip) {
            EXPECT_EQ(uploaded, c.body.size());
        }
    }
}

// Requests run one after another reuse the client's connection handles: nothing of one request may reach
// the next (method, body, headers, cookies, a head-only answer, compression).
TEST_F(HttpRequestTest, ARequestCarriesNothingOfTheOnesBeforeIt) {
    auto put = HttpRequest::create(url("/echo"));
    put->setRequestMethod("PUT");
    put->setPostBody(std::string(70000, 'p'));
    put->setShouldCompressRequestBody(true);
    put->addRequestHeader("X-Custom", "left over?");
    put->addRequestCookie("lang", "zh");
    put->setUseCookiePersistence(false);
    put->startAsynchronous();
    ASSERT_TRUE(runUntilFinished(put));
    ASSERT_EQ(put->responseHeader("X-Method"), "PUT");

    auto head = HttpRequest::create(url("/hello"));
    head->setRequestMethod("HEAD");
    head->startAsynchronous();
    ASSERT_TRUE(runUntilFinished(head));
    ASSERT_EQ(head->responseStatusCode(), 200);
    EXPECT_EQ(head->responseData(), "");

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto get = HttpRequest::create(url("/inspect"));
        get->startAsynchronous();
        ASSERT_TRUE(runUntilFinished(get));
        EXPECT_EQ(get->responseStatusCode(), 200);
        EXPECT_EQ(get->responseData(), "inspected");
        EXPECT_EQ(get->responseHeader("X-Method"), "GET");
        EXPECT_EQ(get->responseHeader("X-Body-Length"), "0");
        for (const char* name : {"Cookie", "X-Custom", "Range", "Content-Type", "Content-Encoding"})
            EXPECT_EQ(get->responseHeader(std::string("X-Seen-") + name), "") << name;
    }
}

TEST_F(HttpRequestTest, CookiesAreSentAndKeptInTheSharedStore) {
    auto login = HttpRequest::create(url("/login"));
    login->startAsynchronous();
    ASSERT_TRUE(runUntilFinished(login));
    EXPECT_EQ(login->responseCookies().at("session"), "abc123");

    auto withStore = HttpRequest::create(url("/cookies"));
    withStore->addRequestCookie("lang", "zh");
    withStore->startAsynchronous();
    ASSERT_TRUE(runUntilFinished(withStore));
    std::string sent = withStore->responseData();
    EXPECT_NE(sent.find("session=abc123"), std::string::npos) << sent;
    EXPECT_NE(sent.find("lang=zh"), std::string::npos) << sent;

    auto withoutStore = HttpRequest::create(url("/cookies"));
    withoutStore->setUseCookiePersistence(false);
    withoutStore->startAsynchronous();
    ASSERT_TRUE(runUntilFinished(withoutStore));
    EXPECT_EQ(withoutStore->responseData().find("session"), std::string::npos);

    HttpClient::shared().clearCookies();
    auto afterClear = HttpRequest::create(url("/cookies"));
    afterClear->startAsynchronous();
    ASSERT_TRUE(runUntilFinished(afterClear));
    EXPECT_EQ(afterClear->responseData(), "");
}

TEST_F(HttpRequestTest, GzipReplyIsInflatedOnceAndRawBytesStayAvailable) {
    auto request = HttpRequest::create(url("/gzipped"));
    request->startAsynchronous();
    ASSERT_TRUE(runUntilFinished(request));
    EXPECT_EQ(request->responseHeader("X-Accept-Encoding"), "gzip");
    EXPECT_TRUE(request->isResponseCompressed());
    EXPECT_EQ(request->responseData(), "a compressed reply");
    EXPECT_EQ(request->responseData(), "a compressed reply"); // reading twice answers the same bytes
    EXPECT_EQ(*core::gunzip(request->rawResponseData()), "a compressed reply");
}

TEST_F(HttpRequestTest, RedirectsAreFollowedAndErrorStatusesStillFinish) {
    auto redirected = HttpRequest::create(url("/redirect"));
    redirected->startAsynchronous();
    ASSERT_TRUE(runUntilFinished(redirected));
    EXPECT_EQ(redirected->responseStatusCode(), 200);
    EXPECT_EQ(redirected->responseData(), "hello world");

    // A memory request reports every completed reply as finished; the caller reads the status.
    auto missing = HttpRequest::create(url("/missing"));
    missing->startAsynchronous();
    ASSERT_TRUE(runUntilFinished(missing));
    EXPECT_EQ(missing->state(), HttpRequest::State::Finished);
    EXPECT_EQ(missing->responseStatusCode(), 404);
    EXPECT_EQ(missing->responseData(), "not here");
}

// The retry sends the request again as it was built: a memory body goes whole a second time, and the
// request still tells its body afterwards.
TEST_F(HttpRequestTest, TimeOutRetriesThenSucceeds) {
    for (const std::string& body : {std::string(), std::string(100000, 'b')}) {
        SCOPED_TRACE(body.empty() ? "without a body" : "with a body");
        slowHits = 0;
        auto request = HttpRequest::create(url("/slow"));
        request->setTimeOutSeconds(5);
        request->setNumberOfTimesToRetryOnTimeout(1);
        // The body's last bytes count as activity when the transfer reports them sent, which may come
        // after the server holds the request: the clock moves only once the whole body is reported.
        uint64_t uploaded = 0;
        if (!body.empty()) {
            request->setPostBody(body);
            request->setUploadProgressHandler([&](uint64_t done, uint64_t) { uploaded = done; });
        }
        request->startAsynchronous();
        ASSERT_TRUE(gate.waitForEntries(body.empty() ? 1 : 2));
        ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return uploaded == body.size(); },
                                                    std::chrono::seconds(10)));
        clock.advance(4); // not yet a time-out
        clock.advance(2);
        ASSERT_TRUE(runUntilFinished(request));
        EXPECT_EQ(request->state(), HttpRequest::State::Finished);
        EXPECT_EQ(request->retryCount(), 1);
        EXPECT_EQ(request->responseData(), body.empty() ? "late" : body);
        EXPECT_EQ(request->postBody(), body);
        EXPECT_EQ(slowHits.load(), 2);
    }
}

TEST_F(HttpRequestTest, TimeOutFailsOnceRetriesAreSpent) {
    blockFirst = 2;
    auto request = HttpRequest::create(url("/slow"));
    request->setTimeOutSeconds(5);
    request->setNumberOfTimesToRetryOnTimeout(1);
    request->startAsynchronous();
    ASSERT_TRUE(gate.waitForEntries(1));
    clock.advance(6);
    ASSERT_TRUE(gate.waitForEntries(2));
    clock.advance(6);
    ASSERT_TRUE(runUntilFinished(request));
    EXPECT_EQ(request->state(), HttpRequest::State::Failed);
    ASSERT_TRUE(request->error());
    EXPECT_EQ(request->error()->domain, kHttpErrorDomain);
    EXPECT_EQ(request->error()->code, kRequestTimedOutError);
}

TEST_F(HttpRequestTest, CancelFailsOnceWithTheCancelledKindAndNothingElse) {
    auto delegate = std::make_shared<RecordingDelegate>();
    auto running = HttpRequest::create(url("/slow"));
    running->setDelegate(delegate);
    running->startAsynchronous();
    ASSERT_TRUE(gate.waitForEntries(1));
    core::RunLoop::main()->runUntilIdle();
    running->cancel();
    running->cancel(); // a second cancel changes nothing
    ASSERT_TRUE(runUntilFinished(running));
    gate.open();
    EXPECT_EQ(running->state(), HttpRequest::State::Cancelled);
    EXPECT_EQ(running->error()->code, kRequestCancelledError);
    EXPECT_EQ(std::count(delegate->events.begin(), delegate->events.end(), "failed"), 1);
    EXPECT_EQ(std::count(delegate->events.begin(), delegate->events.end(), "finished"), 0);

    // Cancelled before it started: it never reaches the server.
    int failures = 0;
    auto never = HttpRequest::create(url("/hello"));
    never->setFailedHandler([&](const std::shared_ptr<HttpRequest>&) { ++failures; });
    never->cancel();
    never->startAsynchronous();
    ASSERT_TRUE(runUntilFinished(never));
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(never->responseStatusCode(), 0);

    // clearDelegatesAndCancel: nothing is delivered at all.
    auto silent = HttpRequest::create(url("/hello"));
    bool called = false;
    silent->setFailedHandler([&](const std::shared_ptr<HttpRequest>&) { called = true; });
    silent->setCompletionHandler([&](const std::shared_ptr<HttpRequest>&) { called = true; });
    silent->startAsynchronous();
    silent->clearDelegatesAndCancel();
    ASSERT_TRUE(runUntilFinished(silent));
    EXPECT_FALSE(called);
}

// A request counts as active from its start until its end is delivered: whoever waits for an idle client
// must never be told so while one runs. The network thread takes the queued starts in one batch and moves
// each from the pending starts to its transfers; the thread is held here just after it moved one (the
// next start's hook waits), where a count kept up to date only at the end of its turn has lost it.
TEST_F(HttpRequestTest, ActiveCountHoldsEveryRequestFromItsStartToItsEnd) {
    blockFirst = 2; // the server holds the first two
    auto firstHook = std::make_shared<Gate>();
    auto lastHook = std::make_shared<Gate>();
    auto first = HttpRequest::create(url("/slow"));
    first->setStartedOnRequestThreadHandler([firstHook](const auto&) { firstHook->enterAndWait(); });
    first->startAsynchronous();
    ASSERT_TRUE(firstHook->waitForEntries(1));
    // While the network thread waits in the first start, the next two are queued: it takes them together.
    auto second = HttpRequest::create(url("/slow"));
    second->startAsynchronous();
    auto third = HttpRequest::create(url("/hello"));
    third->setStartedOnRequestThreadHandler([lastHook](const auto&) { lastHook->enterAndWait(); });
    third->startAsynchronous();
    EXPECT_EQ(HttpClient::shared().activeCount(), 3u);
    firstHook->open();
    ASSERT_TRUE(lastHook->waitForEntries(1));
    EXPECT_EQ(HttpClient::shared().activeCount(), 3u) << "the second request, just started, still counts";
    lastHook->open();
    gate.open();
    for (const auto& request : {first, second, third}) {
        ASSERT_TRUE(runUntilFinished(request));
        EXPECT_EQ(request->responseStatusCode(), 200);
    }
}

// Commands that reach the network thread while others wait there share one wake-up: a burst of starts from
// the main thread, with cancels from another thread among them, still has every request end (a command
// left waiting without a wake-up would hang its request), the cancelled ones cancelled and the rest served.
TEST_F(HttpRequestTest, ABurstOfStartsWithCancelsFromAnotherThreadAllEnd) {
    constexpr int kRequests = 40;
    std::vector<std::shared_ptr<HttpRequest>> requests;
    for (int i = 0; i < kRequests; ++i)
        requests.push_back(HttpRequest::create(url("/hello")));
    std::atomic<int> started{0};
    std::thread canceller([&] {
        for (int i = 1; i < kRequests; i += 2) {
            while (started.load() <= i)
                std::this_thread::yield();
            requests[static_cast<size_t>(i)]->cancel();
        }
    });
    for (int i = 0; i < kRequests; ++i) {
        requests[static_cast<size_t>(i)]->startAsynchronous();
        started = i + 1;
    }
    canceller.join();
    for (int i = 0; i < kRequests; ++i) {
        SCOPED_TRACE(i);
        const auto& request = requests[static_cast<size_t>(i)];
        ASSERT_TRUE(runUntilFinished(request));
        if (i % 2 == 1) {
            EXPECT_TRUE(request->isCancelled());
        } else {
            EXPECT_EQ(request->state(), HttpRequest::State::Finished);
            EXPECT_EQ(request->responseString(), "hello world");
        }
    }
}

// Once started, the request runs with the configuration it was started with: later setters change
// nothing, neither what the getters answer nor what the network thread uses.
TEST_F(HttpRequestTest, ConfigurationIsFrozenOnceStarted) {
    auto request = HttpRequest::create(url("/slow"));
    request->setTimeOutSeconds(10);
    RequestConfig before = request->config();
    request->startAsynchronous();
    ASSERT_TRUE(gate.waitForEntries(1));
    request->setUrl(url("/hello"));
    request->addRequestHeader("X-Late", "1");
    request->setTimeOutSeconds(1);
    request->setConfig(RequestConfig{});
    EXPECT_EQ(request->url(), url("/slow"));
    EXPECT_EQ(request->requestHeaders().count("X-Late"), 0u);
    EXPECT_EQ(request->timeOutSeconds(), 10);

    clock.advance(2); // past the refused time-out, within the frozen one
    gate.open();
    ASSERT_TRUE(runUntilFinished(request));
    EXPECT_EQ(request->state(), HttpRequest::State::Finished);
    EXPECT_EQ(request->responseData(), "late");
    EXPECT_TRUE(request->isConfigurationFrozen());
    // The frozen copy is what was set, plus what building added (the default headers).
    EXPECT_EQ(request->config().url, before.url);
    EXPECT_EQ(request->config().headers.count("User-Agent"), 1u);
}

#ifndef NDEBUG
TEST(HttpRequestDeathTest, ConfiguringOffTheMainThreadAborts) {
    auto request = HttpRequest::create("http://127.0.0.1:1/");
    EXPECT_DEATH({ std::thread([&] { request->setTimeOutSeconds(3); }).join(); }, "thread check failed");
}
#endif

TEST_F(HttpRequestTest, ConnectionRefusedIsAConnectionFailure) {
    uint16_t port;
    {
        LoopbackServer closed;
        ASSERT_TRUE(closed.start().ok());
        port = closed.port();
    }
    auto request = HttpRequest::create("http://127.0.0.1:" + std::to_string(port) + "/");
    request->startAsynchronous();
    ASSERT_TRUE(runUntilFinished(request));
    EXPECT_EQ(request->state(), HttpRequest::State::Failed);
    EXPECT_EQ(request->error()->domain, kHttpErrorDomain);
    EXPECT_EQ(request->error()->code, kConnectionFailureError);
}

TEST_F(HttpRequestTest, UnreadableBodyFileFailsWithTheFileError) {
    auto request = HttpRequest::create(url("/echo"));
    request->setPostBodyFilePath("/nonexistent/body.bin");
    request->startAsynchronous();
    ASSERT_TRUE(runUntilFinished(request));
    EXPECT_EQ(request->state(), HttpRequest::State::Failed);
    EXPECT_EQ(request->error()->code, kFileManagementError);
    EXPECT_EQ(request->error()->message, "Failed to get attributes for file at path '/nonexistent/body.bin'");
}

TEST_F(HttpRequestTest, StreamedDataGoesToTheHandlerInsteadOfTheBuffer) {
    auto request = HttpRequest::create(url("/hello"));
    request->setStreamsResponseData(true);
    std::string streamed;
    request->setDataHandler(
        [&](const std::shared_ptr<HttpRequest>&, const std::string& chunk) { streamed += chunk; });
    request->startAsynchronous();
    ASSERT_TRUE(runUntilFinished(request));
    EXPECT_EQ(streamed, "hello world");
    EXPECT_EQ(request->rawResponseData(), "");
    EXPECT_EQ(request->totalBytesRead(), 11u);
}

} // namespace
} // namespace net
