// The request additions over real HTTP on loopback: body transforms and their headers, reply detection
// by header precedence, a reply read twice, the request-thread hook, and the background task a request
// holds while it runs.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>

#include "app/protocol/transport/MWNetCallRequest.h"
#include "app/protocol/wire/GWCrypt.h"
#include "app/protocol/wire/WupPacketCodec.h"
#include "platform/core/RunLoop.h"
#include "platform/net/LoopbackServer.h"
#include "platform/net/NetError.h"
#include "platform/ui/Application.h"

namespace {

const std::string kNetCallKey = "0123456789abcdef";

JceByteView byteViewOf(const std::string& s) {
    return JceByteView(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}
std::string textOfBytes(const JceBytes& b) {
    return std::string(b.begin(), b.end());
}

class MWNetCallRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.setKeepAlive(false);
        server.http().Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            lastBody = req.body;
            lastHeaders = req.headers;
            res.set_content("ok", "application/octet-stream");
        });
        server.http().Get("/reply", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex);
                lastHeaders = req.headers;
            }
            for (const auto& [k, v] : replyHeaders)
                res.set_header(k, v);
            res.set_content(replyBody, "application/octet-stream");
        });
        // Answers each request only once the test lets it go (held/release), so a case can look at a
        // request while it is on the wire.
        server.http().Get("/held", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex);
            const int ticket = ++heldArrivals;
            heldChanged.notify_all();
            heldChanged.wait_for(lock, std::chrono::seconds(20), [&] { return heldReleased >= ticket; });
            res.set_content("held reply", "application/octet-stream");
        });
        ASSERT_TRUE(server.start().ok());
    }
    void TearDown() override { releaseHeld(); }

    // Runs the main loop until `count` requests have reached /held (bounded: a stuck request fails).
    bool awaitHeld(int count) {
        return core::RunLoop::main()->runUntil(
            [&] {
                std::lock_guard lock(mutex);
                return heldArrivals >= count;
            },
            std::chrono::seconds(20));
    }
    void releaseHeld() {
        std::lock_guard lock(mutex);
        heldReleased = heldArrivals;
        heldChanged.notify_all();
    }

    std::shared_ptr<MWNetCallRequest> runRequest(std::shared_ptr<MWNetCallRequest> request) {
        bool done = false;
        request->setCompletionHandler([&](const auto&) { done = true; });
        request->setFailedHandler([&](const auto&) { done = true; });
        request->startAsynchronous();
        EXPECT_TRUE(core::RunLoop::main()->runUntil([&] { return done; }));
        return request;
    }
    std::string header(const char* name) {
        std::lock_guard lock(mutex);
        auto it = lastHeaders.find(name);
        return it == lastHeaders.end() ? "" : it->second;
    }

    net::LoopbackServer server;
    std::mutex mutex;
    std::string lastBody;
    httplib::Headers lastHeaders;
    std::vector<std::pair<std::string, std::string>> replyHeaders;
    std::string replyBody;
    std::condition_variable heldChanged;
    int heldArrivals = 0;
    int heldReleased = 0;
};

// The WUP form: TEA(gzip(body)) announced by the statistics pair only, which replaces the whole family.
TEST_F(MWNetCallRequestTest, WupBodyIsTeaOfGzipUnderTheStatisticsHeaders) {
    auto request = MWNetCallRequest::requestWithURL(server.baseUrl() + "/echo");
    request->setTeaKey(kNetCallKey);
    request->setShouldCompressRequestBody(true);
    request->setShouldTeaEncryptRequestBody(true);
    request->setAllowStatEncrypt(true);
    request->appendPostData("the packet bytes");
    runRequest(request);

    auto plain = GWCrypt::decrypt(byteViewOf(lastBody), kNetCallKey);
    ASSERT_TRUE(plain);
    auto inflated = WupPacketCodec::gunzip(*plain);
    ASSERT_TRUE(inflated);
    EXPECT_EQ(textOfBytes(*inflated), "the packet bytes");
    EXPECT_EQ(header("Content-Length"), std::to_string(lastBody.size()));
    EXPECT_EQ(request->teaEncryptedPostBody(), lastBody);
    EXPECT_EQ(header("QQ-S-Encrypt"), "mttecr2");
    EXPECT_EQ(header("QQ-S-ZIP"), "gzip");
    for (const char* absent : {"Accept-Encoding", "Content-Encoding", "Accept-Encrypt", "Content-Encrypt"}) {
        EXPECT_EQ(header(absent), "") << absent;
    }
}

// The JSON form: TEA(body) with the separate cipher headers.
TEST_F(MWNetCallRequestTest, JsonBodyIsTeaWithTheCipherHeaders) {
    auto request = MWNetCallRequest::requestWithURL(server.baseUrl() + "/echo");
    request->setTeaKey(kNetCallKey);
    request->setShouldTeaEncryptRequestBody(true);
    request->appendPostData("{\"cid\":1}");
    runRequest(request);
    auto plain = GWCrypt::decrypt(byteViewOf(lastBody), kNetCallKey);
    ASSERT_TRUE(plain);
    EXPECT_EQ(textOfBytes(*plain), "{\"cid\":1}");
    EXPECT_EQ(header("Content-Encrypt"), "qencrypt");
    EXPECT_EQ(header("Accept-Encrypt"), "qencrypt");
    EXPECT_EQ(header("Accept-Encoding"), "gzip");
    EXPECT_EQ(header("Content-Encoding"), "");
    EXPECT_EQ(header("QQ-S-Encrypt"), "");
}

// "Content-Encrypt" follows the cipher flag alone (not whether there is a body), and the statistics pair
// replaces it.
TEST_F(MWNetCallRequestTest, ContentEncryptIsSentWheneverTheBodyIsToBeEnciphered) {
    struct Case {
        bool tea;
        bool stat;
        std::string body;
        std::string contentEncrypt;
    };
    const Case cases[] = {
        {true, false, "", "qencrypt"}, // a GET without a body still announces it
        {true, false, "{}", "qencrypt"},
        {false, false, "{}", ""},
        {true, true, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tea ? "tea" : "plain") + (c.stat ? " stat" : "") + " body=" + c.body);
        auto request =
            MWNetCallRequest::requestWithURL(server.baseUrl() + (c.body.empty() ? "/reply" : "/echo"));
        request->setTeaKey(kNetCallKey);
        request->setShouldTeaEncryptRequestBody(c.tea);
        request->setAllowStatEncrypt(c.stat);
        if (!c.body.empty()) {
            request->appendPostData(c.body);
        }
        runRequest(request);
        EXPECT_EQ(request->responseStatusCode(), 200);
        EXPECT_EQ(header("Content-Encrypt"), c.contentEncrypt);
        EXPECT_EQ(request->requestMethod(), c.body.empty() ? "GET" : "POST");
    }
}

// Setters of the request additions are refused once the request has started, like the base's.
TEST_F(MWNetCallRequestTest, CipherSettingsAreFixedAtStart) {
    auto request = MWNetCallRequest::requestWithURL(server.baseUrl() + "/echo");
    request->setTeaKey(kNetCallKey);
    request->setShouldTeaEncryptRequestBody(true);
    request->appendPostData("secret");
    runRequest(request);
    request->setTeaKey("another key");
    request->setShouldTeaEncryptRequestBody(false);
    EXPECT_EQ(request->teaKey(), kNetCallKey);
    EXPECT_TRUE(request->shouldTeaEncryptRequestBody());
    auto plain = GWCrypt::decrypt(byteViewOf(lastBody), kNetCallKey);
    ASSERT_TRUE(plain);
    EXPECT_EQ(textOfBytes(*plain), "secret");
}

TEST_F(MWNetCallRequestTest, RequestThreadHookMaySetTheBody) {
    struct Hook : MWNetCallDelegate {
        void requestStartedOnRquestThread(const std::shared_ptr<MWNetCallRequest>& r) override {
            onMain = core::RunLoop::main()->isCurrent();
            r->setPostBody("set on the request thread");
        }
        bool onMain = true;
    };
    auto hook = std::make_shared<Hook>();
    auto request = MWNetCallRequest::requestWithURL(server.baseUrl() + "/echo");
    request->setMowloNetCallDelegate(hook);
    request->appendPostData("original");
    runRequest(request);
    EXPECT_FALSE(hook->onMain);
    EXPECT_EQ(lastBody, "set on the request thread");
}

TEST_F(MWNetCallRequestTest, ReplyTransformsFollowHeaderPrecedenceAndReadTheSameTwice) {
    std::string payload = "plain reply";
    auto gz = WupPacketCodec::gzip(byteViewOf(payload));
    auto sealedGz = GWCrypt::encrypt(gz, kNetCallKey);
    auto sealed = GWCrypt::encrypt(byteViewOf(payload), kNetCallKey);
    struct Case {
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        std::string expected;
        bool bad;
    };
    const std::vector<Case> cases = {
        {{{"QQ-S-Encrypt", "mttecr2"}, {"QQ-S-ZIP", "gzip"}}, textOfBytes(sealedGz), payload, false},
        {{{"Content-Encrypt", "qencrypt"}}, textOfBytes(sealed), payload, false},
        // A present "Content-Encrypt" without "qencrypt" wins over "QQ-S-Encrypt": not deciphered.
        {{{"Content-Encrypt", "none"}, {"QQ-S-Encrypt", "mttecr2"}},
         textOfBytes(sealed),
         textOfBytes(sealed),
         false},
        {{{"QQ-S-ZIP", "gzip"}}, textOfBytes(gz), payload, false},
        {{{"Content-Encrypt", "qencrypt"}}, std::string(24, '\x33'), "", true},
        {{{"QQ-S-ZIP", "gzip"}}, "not gzip at all", "", true},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        replyHeaders = cases[i].headers;
        replyBody = cases[i].body;
        auto request = MWNetCallRequest::requestWithURL(server.baseUrl() + "/reply");
        request->setTeaKey(kNetCallKey); // fixed at start: the reply is decoded before finished is delivered
        runRequest(request);
        EXPECT_EQ(request->responseData(), cases[i].expected) << i;
        EXPECT_EQ(request->responseData(), cases[i].expected) << "second read, case " << i;
        EXPECT_EQ(request->responseDecodeError().has_value(), cases[i].bad) << i;
    }
}

// A request that continues in the background holds a task of the application from its start until it
// ends, whichever way it ends; a task that expires first gives up the request. Without the flag none.
TEST_F(MWNetCallRequestTest, ABackgroundRequestHoldsATaskUntilItEndsHoweverItEnds) {
    using ui::Application;
    using Request = std::shared_ptr<MWNetCallRequest>;
    struct Case {
        const char* what;
        bool continueInBackground;
        std::function<void(const Request&)> configure;
        std::function<void(const Request&)> end;
        MWNetCallRequest::State endState;
        int errorCode; // of the HTTP client's domain; 0: none
    };
    const auto letGo = [this](const Request&) { releaseHeld(); };
    const Case cases[] = {
        {"finished", true, nullptr, letGo, MWNetCallRequest::State::Finished, 0},
        {"failed", true, [](const Request& r) { r->setMaxResponseBytes(4); }, letGo,
         MWNetCallRequest::State::Failed, net::kResponseTooLargeError},
        {"cancelled by its owner", true, nullptr, [](const Request& r) { r->cancel(); },
         MWNetCallRequest::State::Cancelled, net::kRequestCancelledError},
        {"given up when the task expires", true, nullptr,
         [](const Request&) { Application::expireBackgroundTasks(); }, MWNetCallRequest::State::Cancelled,
         net::kRequestCancelledError},
        {"not asked for", false, nullptr, letGo, MWNetCallRequest::State::Finished, 0},
    };
    int sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Application::reset();
        auto request = MWNetCallRequest::requestWithURL(server.baseUrl() + "/held");
        request->setShouldContinueWhenAppEntersBackground(c.continueInBackground);
        if (c.configure) c.configure(request);
        int ended = 0;
        request->setCompletionHandler([&](const auto&) { ++ended; });
        request->setFailedHandler([&](const auto&) { ++ended; });
        request->startAsynchronous();
        ASSERT_TRUE(awaitHeld(++sent));

        const auto task = request->backgroundTask();
        if (c.continueInBackground) {
            EXPECT_TRUE(Application::isBackgroundTaskRunning(task)) << "the request is on the wire";
        } else {
            EXPECT_EQ(task, Application::kInvalidBackgroundTask);
        }
        EXPECT_EQ(Application::runningBackgroundTaskCount(), c.continueInBackground ? 1u : 0u);

        c.end(request);
        ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return ended > 0; }, std::chrono::seconds(20)));
        releaseHeld();
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(request->state(), c.endState);
        EXPECT_EQ(request->error() ? request->error()->code : 0, c.errorCode);
        EXPECT_FALSE(Application::isBackgroundTaskRunning(task));
        EXPECT_EQ(request->backgroundTask(), Application::kInvalidBackgroundTask);
        EXPECT_EQ(Application::runningBackgroundTaskCount(), 0u);
    }
    Application::reset();
}

TEST(NxRequestLoaderCheck, LengthsAreComparedOnlyWhenAnnounced) {
    EXPECT_FALSE(NxRequestLoaderCheck::isDownloadShort(1200, std::nullopt));
    EXPECT_FALSE(NxRequestLoaderCheck::isDownloadShort(1200, 1200));
    EXPECT_TRUE(NxRequestLoaderCheck::isDownloadShort(1000, 1200));
    EXPECT_EQ(NxRequestLoaderCheck::downloadUnFinishError().domain, "GWNx.downloadUnFinish");
    EXPECT_EQ(NxRequestLoaderCheck::downloadUnFinishError().code, 1);
}

} // namespace
