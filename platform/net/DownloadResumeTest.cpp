// File downloads: byte-range resume into the temporary file, and what an answer must look like before
// its bytes may touch the files.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/core/Clock.h"
#include "platform/net/Gzip.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/LoopbackServer.h"
#include "platform/net/NetError.h"
#include "platform/net/NetTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace net {
namespace {

namespace fs = std::filesystem;
using testing::downloadToFile;
using testing::runUntilFinished;

std::string readResumeFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
void writeResumeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

class DownloadResumeTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 70000; ++i) {
            content.push_back(static_cast<char>('a' + (i * 7) % 26));
        }
        auto& http = server.http();
        // Honours ranges (206 with "Content-Range").
        http.Get("/file", [this](const httplib::Request& req, httplib::Response& res) {
            seenRange = req.get_header_value("Range");
            res.set_content_provider(content.size(), "application/octet-stream",
                                     [this](size_t offset, size_t length, httplib::DataSink& sink) {
                                         sink.write(content.data() + offset, length);
                                         return true;
                                     });
        });
        // Ignores ranges: always the whole file with 200.
        http.Get("/whole", [this](const httplib::Request& req, httplib::Response& res) {
            seenRange = req.get_header_value("Range");
            res.status = 200;
            res.set_chunked_content_provider("application/octet-stream",
                                             [this](size_t, httplib::DataSink& sink) {
                                                 sink.write(content.data(), content.size());
                                                 sink.done();
                                                 return true;
                                             });
        });
        // Answers 206 from the wrong place.
        http.Get("/wrongrange", [this](const httplib::Request&, httplib::Response& res) {
            res.status = 206;
            res.set_header("Content-Range", "bytes 0-99/" + std::to_string(content.size()));
            res.set_chunked_content_provider("application/octet-stream",
                                             [this](size_t, httplib::DataSink& sink) {
                                                 sink.write(content.data(), 100);
                                                 sink.done();
                                                 return true;
                                             });
        });
        http.Get("/error", [](const httplib::Request&, httplib::Response& res) {
            res.status = 503;
            res.set_content("<html>busy</html>", "text/html");
        });
        http.Get("/complete", [this](const httplib::Request&, httplib::Response& res) {
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(content.size()));
        });
        http.Get("/gz", [this](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Encoding", "gzip");
            res.set_content(core::gzip(content), "application/octet-stream");
        });
        server.setKeepAlive(false);
        ASSERT_TRUE(server.start().ok());
    }

    std::shared_ptr<HttpRequest> download(const std::string& path, bool resume) {
        return downloadToFile(server.baseUrl() + path, destination.string(), temporary.string(), resume);
    }

    core::ManualClockScope clock;
    testing_support::TempDir dir;
    fs::path destination = dir / "story.mp3";
    fs::path temporary = dir / "story.mp3.part";
    std::string content;
    std::string seenRange;
    // Last, so that it stops before what its handlers use goes away (a worker may still be in send()).
    LoopbackServer server;
};

TEST_F(DownloadResumeTest, PartialFileContinuesWithA206) {
    writeResumeFile(temporary, content.substr(0, 30000));
    uint64_t lastDone = 0, lastTotal = 0;
    auto request = HttpRequest::create(server.baseUrl() + "/file");
    request->setDownloadDestinationPath(destination.string());
    request->setTemporaryFileDownloadPath(temporary.string());
    request->setAllowResumeForFileDownloads(true);
    request->setDownloadProgressHandler([&](uint64_t done, uint64_t total) {
        lastDone = done;
        lastTotal = total;
    });
    request->startAsynchronous();
    ASSERT_TRUE(runUntilFinished(request));

    ASSERT_EQ(request->state(), HttpRequest::State::Finished);
    EXPECT_EQ(seenRange, "bytes=30000-");
    EXPECT_EQ(request->responseStatusCode(), 206);
    EXPECT_EQ(request->partialDownloadSize(), 30000u);
    EXPECT_EQ(request->contentLength(), content.size());
    EXPECT_EQ(request->totalBytesRead(), content.size() - 30000);
    EXPECT_EQ(lastDone, content.size()); // progress counts the resumed part
    EXPECT_EQ(lastTotal, content.size());
    EXPECT_EQ(readResumeFile(destination), content);
    EXPECT_FALSE(fs::exists(temporary));
}

TEST_F(DownloadResumeTest, A200StartsTheFileOver) {
    writeResumeFile(temporary, content.substr(0, 30000));
    auto request = download("/whole", true);
    ASSERT_EQ(request->state(), HttpRequest::State::Finished);
    EXPECT_EQ(seenRange, "bytes=30000-");
    EXPECT_EQ(request->partialDownloadSize(), 0u);
    EXPECT_EQ(readResumeFile(destination), content); // not the old part followed by the whole file
}

TEST_F(DownloadResumeTest, RejectedAnswersLeaveThePartialFileAlone) {
    struct Case {
        const char* path;
        int64_t code;
    };
    for (auto c : {Case{"/wrongrange", kBadContentRangeError}, Case{"/error", kHttpStatusError}}) {
        SCOPED_TRACE(c.path);
        writeResumeFile(temporary, content.substr(0, 30000));
        auto request = download(c.path, true);
        EXPECT_EQ(request->state(), HttpRequest::State::Failed);
        ASSERT_TRUE(request->error());
        EXPECT_EQ(request->error()->domain, kHttpErrorDomain);
        EXPECT_EQ(request->error()->code, c.code);
        EXPECT_EQ(readResumeFile(temporary), content.substr(0, 30000));
        EXPECT_FALSE(fs::exists(destination));
    }
}

TEST_F(DownloadResumeTest, ErrorAnswerWithoutAPartialFileCreatesNoFile) {
    auto request = download("/error", false);
    EXPECT_EQ(request->error()->code, kHttpStatusError);
    EXPECT_EQ(request->responseStatusCode(), 503);
    EXPECT_FALSE(fs::exists(destination));
    EXPECT_FALSE(fs::exists(temporary));
}

TEST_F(DownloadResumeTest, WithoutResumeAnOldPartialFileIsReplaced) {
    writeResumeFile(temporary, "stale bytes");
    auto request = download("/file", false);
    ASSERT_EQ(request->state(), HttpRequest::State::Finished);
    EXPECT_EQ(seenRange, "");
    EXPECT_EQ(readResumeFile(destination), content);
}

TEST_F(DownloadResumeTest, AFileThatIsAlreadyCompleteFinishes) {
    writeResumeFile(temporary, content);
    auto request = download("/complete", true);
    ASSERT_EQ(request->state(), HttpRequest::State::Finished);
    EXPECT_EQ(readResumeFile(destination), content);
}

// The owner sees an accepted reply's headers on the network thread before a byte of its body is in the
// file (the main thread does not run meanwhile); a refused reply never reaches it.
TEST_F(DownloadResumeTest, AcceptedHeadersReachTheRequestThreadHandlerBeforeTheBody) {
    struct Case {
        const char* path;
        size_t held; // bytes of the temporary file before the start
        int status;  // 0: the reply is refused and the handler is not called
    };
    for (const Case& c :
         {Case{"/file", 30000, 206}, Case{"/whole", 30000, 200}, Case{"/complete", 70000, 416},
          Case{"/error", 0, 0}, Case{"/wrongrange", 30000, 0}}) {
        SCOPED_TRACE(c.path);
        fs::remove(destination);
        writeResumeFile(temporary, content.substr(0, c.held));
        const auto mainThread = std::this_thread::get_id();
        std::atomic<int> calls{0};
        std::atomic<bool> offMain{false};
        std::atomic<int> seenStatus{0};
        std::atomic<uint64_t> fileAtCall{UINT64_MAX};
        auto request = HttpRequest::create(server.baseUrl() + c.path);
        request->setDownloadDestinationPath(destination.string());
        request->setTemporaryFileDownloadPath(temporary.string());
        request->setAllowResumeForFileDownloads(true);
        request->setHeadersOnRequestThreadHandler(
            [&](const std::shared_ptr<HttpRequest>& r, const HeaderMap&) {
                ++calls;
                offMain = std::this_thread::get_id() != mainThread;
                seenStatus = r->responseStatusCode();
                std::error_code ec;
                fileAtCall = fs::file_size(temporary, ec);
            });
        request->startAsynchronous();
        ASSERT_TRUE(runUntilFinished(request));
        if (c.status == 0) {
            EXPECT_EQ(request->state(), HttpRequest::State::Failed);
            EXPECT_EQ(calls, 0);
            continue;
        }
        ASSERT_EQ(request->state(), HttpRequest::State::Finished);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(offMain);
        EXPECT_EQ(seenStatus, c.status);
        // A 200 starts the file over: it is empty when the handler runs; a resume still holds its start.
        EXPECT_EQ(fileAtCall, c.status == 200 ? 0u : c.held);
        EXPECT_EQ(readResumeFile(destination), content);
    }
}

TEST_F(DownloadResumeTest, KeepingTheTemporaryFileAndInflatingGzip) {
    auto kept = HttpRequest::create(server.baseUrl() + "/file");
    kept->setDownloadDestinationPath(destination.string());
    kept->setTemporaryFileDownloadPath(temporary.string());
    kept->setNeedsRemoveTemporaryFileAfterDownload(false);
    kept->startAsynchronous();
    ASSERT_TRUE(runUntilFinished(kept));
    EXPECT_EQ(readResumeFile(temporary), content);
    EXPECT_FALSE(fs::exists(destination));

    fs::remove(temporary);
    auto gz = download("/gz", false);
    ASSERT_EQ(gz->state(), HttpRequest::State::Finished);
    EXPECT_EQ(readResumeFile(destination), content);
    EXPECT_FALSE(fs::exists(temporary));
}

} // namespace
} // namespace net
