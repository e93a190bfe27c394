// Requests to one host, one after another, go over one kept-alive connection: memory replies, downloads to
// files (resumed or whole), error answers and HEAD answers alike. A connection whose reply was cut short (a
// cancel in the middle of a body) is not used again.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/LoopbackServer.h"
#include "platform/net/NetTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace net {
namespace {

using testing::runUntilFinished;

// The server records the client port of every request its handlers see. One server for the suite: its
// stop waits a moment for the connection the client keeps open.
struct RecordingServer {
    RecordingServer() {
        auto& http = server.http();
        // Longer than any pause between two requests of a busy test machine: a connection that the server
        // closed for idling would be replaced, and would look like one not kept.
        http.set_keep_alive_timeout(30);
        auto note = [this](const httplib::Request& req) {
            std::lock_guard<std::mutex> lock(mutex);
            ports.push_back(req.remote_port);
        };
        http.Get("/small", [note](const httplib::Request& req, httplib::Response& res) {
            note(req);
            res.set_content("small reply", "application/octet-stream");
        });
        http.Get("/missing", [note](const httplib::Request& req, httplib::Response& res) {
            note(req);
            res.status = 404;
            res.set_content("not here", "application/octet-stream");
        });
        http.Get("/file.bin", [this, note](const httplib::Request& req, httplib::Response& res) {
            note(req);
            res.set_header("ETag", "\"v1\"");
            res.set_content(fileBody, "application/octet-stream");
        });
        http.Get("/endless", [note](const httplib::Request& req, httplib::Response& res) {
            note(req);
            res.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
                static const std::string chunk(16384, 'e');
                return sink.write(chunk.data(), chunk.size());
            });
        });
        EXPECT_TRUE(server.start().ok());
    }
    ~RecordingServer() { server.stop(); }
    std::vector<int> takePorts() {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(ports, {});
    }

    const std::string fileBody = std::string(300000, 'b');
    std::mutex mutex;
    std::vector<int> ports;
    LoopbackServer server; // last: stops before what its handlers use goes away
};

class HttpConnectionReuseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { served = new RecordingServer; }
    static void TearDownTestSuite() {
        delete served;
        served = nullptr;
    }
    void SetUp() override {
        served->takePorts();
        std::filesystem::create_directories(dir.path() / "out");
    }

    static std::string url(const std::string& path) { return served->server.baseUrl() + path; }

    static RecordingServer* served;
    core::ManualClockScope clock;
    testing_support::TempDir dir;
};

RecordingServer* HttpConnectionReuseTest::served = nullptr;

TEST_F(HttpConnectionReuseTest, RequestsInARowShareOneConnection) {
    struct Step {
        const char* name;
        std::function<std::shared_ptr<HttpRequest>()> make;
        int status;
    };
    int n = 0;
    const std::vector<Step> steps = {
        {"memory reply", [&] { return HttpRequest::create(url("/small")); }, 200},
        {"error answer", [&] { return HttpRequest::create(url("/missing")); }, 404},
        {"head",
         [&] {
             auto r = HttpRequest::create(url("/small"));
             r->setRequestMethod("HEAD");
             return r;
         },
         200},
        {"download to a file",
         [&] {
             auto r = HttpRequest::create(url("/file.bin"));
             const auto name = "f" + std::to_string(++n);
             r->setDownloadDestinationPath((dir.path() / "out" / name).string());
             r->setTemporaryFileDownloadPath((dir.path() / "out" / (name + ".part")).string());
             r->setAllowResumeForFileDownloads(true);
             r->setValidatesResume(true);
             return r;
         },
         200},
        {"memory reply after a download", [&] { return HttpRequest::create(url("/small")); }, 200},
    };
    for (int round = 0; round < 2; ++round) {
        for (const auto& step : steps) {
            SCOPED_TRACE(step.name);
            auto request = step.make();
            request->startAsynchronous();
            ASSERT_TRUE(runUntilFinished(request));
            EXPECT_EQ(request->responseStatusCode(), step.status);
        }
    }
    const auto ports = served->takePorts();
    EXPECT_EQ(ports.size(), 2 * steps.size());
    EXPECT_EQ(std::set<int>(ports.begin(), ports.end()).size(), 1u)
        << "every request went over the first connection";
}

TEST_F(HttpConnectionReuseTest, AConnectionCutShortIsNotUsedAgain) {
    auto first = HttpRequest::create(url("/small"));
    first->startAsynchronous();
    ASSERT_TRUE(runUntilFinished(first));

    auto endless = HttpRequest::create(url("/endless"));
    bool cancelled = false;
    endless->setDownloadProgressHandler([&](uint64_t done, uint64_t) {
        if (done > 0 && !cancelled) {
            cancelled = true;
            endless->cancel();
        }
    });
    endless->startAsynchronous();
    ASSERT_TRUE(runUntilFinished(endless));
    EXPECT_TRUE(endless->isCancelled());
    ASSERT_TRUE(HttpClient::shared().waitUntilIdle(std::chrono::seconds(10)));

    auto after = HttpRequest::create(url("/small"));
    after->startAsynchronous();
    ASSERT_TRUE(runUntilFinished(after));
    EXPECT_EQ(after->responseData(), "small reply");
    const auto ports = served->takePorts();
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0], ports[1]) << "the endless reply came over the first connection";
    EXPECT_NE(ports[2], ports[1]) << "the connection whose reply was cut is not used again";
}

} // namespace
} // namespace net
