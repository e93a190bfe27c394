/*
 * Checks the cache first by itself, through its storing rules, eviction order and size count, and
 * then through real requests to a loopback server. The server's handler records the validators
 * each request carried and answers 304 when one matches, so the tests can tell a revalidated reply
 * from a full one. The last test covers when a request picks up the default cache.
 */
#include "platform/net/DownloadCache.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/net/HttpRequest.h"
#include "platform/net/LoopbackServer.h"
#include "platform/net/NetTestSupport.h"

namespace net {
namespace {

using testing::runUntilFinished;

TEST(DownloadCache, StoresValidatedRepliesWithinItsCapacity) {
    // Room for two bodies of 40 bytes but not three, so the third one stored below forces an
    // eviction.
    DownloadCache cache(100);
    auto entry = [](const char* validator, std::string body, int status = 200) {
        DownloadCache::Entry e;
        e.status = status;
        if (validator) {
            e.headers[validator] = "v";
        }
        e.body = std::move(body);
        return e;
    };
    cache.storeResponse("a", entry("ETag", std::string(40, 'a'))); // header names compare without case
    cache.storeResponse("b", entry("Last-Modified", std::string(40, 'b')));
    cache.storeResponse("none", entry(nullptr, "no validator"));
    cache.storeResponse("error", entry("Etag", "an error page", 404));
    // One byte over the capacity.
    cache.storeResponse("huge", entry("Etag", std::string(101, 'h')));
    EXPECT_TRUE(cache.cachedResponse("a"));
    EXPECT_TRUE(cache.cachedResponse("b"));
    for (const char* absent : {"none", "error", "huge"}) {
        EXPECT_FALSE(cache.cachedResponse(absent)) << absent;
    }

    // The checks above read "b" last, so without this lookup "a" would be the one evicted.
    ASSERT_TRUE(cache.cachedResponse("a")); // "a" is now the most recently used
    cache.storeResponse("c", entry("Etag", std::string(40, 'c')));
    EXPECT_TRUE(cache.cachedResponse("a"));
    EXPECT_FALSE(cache.cachedResponse("b"));
    EXPECT_EQ(cache.sizeInBytes(), 80u);

    cache.storeResponse("a", entry("Etag", "short")); // replacing counts the new size only
    // "c" still holds 40 bytes and the new "a" holds 5; the old 40 of "a" are gone.
    EXPECT_EQ(cache.sizeInBytes(), 45u);
    EXPECT_EQ(cache.cachedResponse("a")->body, "short");
}

// The handler runs on the server's side and writes `conditional` before it answers; the tests read
// it only after run() has seen the request finish. The server is declared last, so it is destroyed
// before the members its handler uses.
class DownloadCacheHttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto serve = [this](const httplib::Request& req, httplib::Response& res) {
            conditional =
                req.get_header_value("If-None-Match") + "|" + req.get_header_value("If-Modified-Since");
            if (req.get_header_value("If-None-Match") == "\"v1\"" ||
                req.get_header_value("If-Modified-Since") == "Sat, 12 Dec 2026 10:00:00 GMT") {
                res.status = 304;
                return;
            }
            ++fullReplies;
            if (req.path == "/etag") {
                res.set_header("ETag", "\"v1\"");
            } else {
                res.set_header("Last-Modified", "Sat, 12 Dec 2026 10:00:00 GMT");
            }
            // Sent only with full replies, so finding it after a 304 shows that the headers came
            // from the stored entry.
            res.set_header("X-Kind", req.path);
            res.set_content("the stored reply", "text/plain");
        };
        server.http().Get("/etag", serve);
        server.http().Get("/modified", serve);
        // The same handler serves POST, so validators sent by mistake would show up in
        // `conditional`.
        server.http().Post("/etag", serve);
        server.setKeepAlive(false);
        ASSERT_TRUE(server.start().ok());
    }

    std::shared_ptr<HttpRequest> run(const std::string& path, const std::string& method = "GET") {
        auto request = HttpRequest::create(server.baseUrl() + path);
        request->setRequestMethod(method);
        // Set on each request, so these tests do not depend on the class default.
        request->setDownloadCache(cache);
        request->startAsynchronous();
        EXPECT_TRUE(runUntilFinished(request));
        return request;
    }

    std::shared_ptr<DownloadCache> cache = std::make_shared<DownloadCache>();
    std::atomic<int> fullReplies{0};
    std::string conditional;
    LoopbackServer server;
};

TEST_F(DownloadCacheHttpTest, SecondGetRevalidatesAndIsAnsweredFromTheCache) {
    struct Case {
        std::string path;
        std::string sent;
    };
    for (const Case& c : {Case{"/etag", "\"v1\"|"}, Case{"/modified", "|Sat, 12 Dec 2026 10:00:00 GMT"}}) {
        SCOPED_TRACE(c.path);
        fullReplies = 0;
        auto first = run(c.path);
        EXPECT_FALSE(first->didUseCachedResponse());
        // A lone separator means that neither validator was sent: nothing is stored for this URL
        // yet.
        EXPECT_EQ(conditional, "|");

        auto second = run(c.path);
        EXPECT_EQ(conditional, c.sent);
        // Still 1 after two requests, so the second was answered with 304; the status of 200 below
        // is the stored one.
        EXPECT_EQ(fullReplies.load(), 1);
        EXPECT_EQ(second->state(), HttpRequest::State::Finished);
        EXPECT_TRUE(second->didUseCachedResponse());
        EXPECT_EQ(second->responseStatusCode(), 200);
        EXPECT_EQ(second->responseHeader("X-Kind"), c.path);
        EXPECT_EQ(second->responseData(), "the stored reply");
    }
}

TEST_F(DownloadCacheHttpTest, OtherMethodsDoNotUseTheCache) {
    // Fills the cache for this URL, so the POST would have a validator to send if it used the
    // cache.
    run("/etag");
    auto post = run("/etag", "POST");
    EXPECT_EQ(conditional, "|");
    EXPECT_FALSE(post->didUseCachedResponse());
    EXPECT_EQ(post->config().downloadCache, nullptr); // dropped when the request was built
}

TEST_F(DownloadCacheHttpTest, RequestsTakeTheClassDefaultCacheAtCreation) {
    EXPECT_EQ(HttpRequest::create("http://127.0.0.1/")->downloadCache(), nullptr);
    DownloadCache::setDefaultCache(cache);
    auto request = HttpRequest::create("http://127.0.0.1/");
    // Clearing the default after creation must not affect the request, and it also keeps this
    // cache from leaking into other tests.
    DownloadCache::setDefaultCache(nullptr);
    EXPECT_EQ(request->downloadCache(), cache);
}

} // namespace
} // namespace net
