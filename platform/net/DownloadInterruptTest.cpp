// A download whose connection the server drops part way: the request fails, the bytes that arrived stay in
// the temporary file, and the next request continues from there with a byte range until the file is whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Digest.h"
#include "platform/net/HttpClient.h"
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

constexpr size_t kContentSize = 1 << 20;
constexpr size_t kPiece = 64 * 1024;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class DownloadInterruptTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every byte value, in an order that repeats nowhere near a chunk size: a lost, doubled or shifted
        // piece changes the digest.
        uint32_t x = 12345;
        content.resize(kContentSize);
        for (auto& c : content) {
            x = x * 1103515245u + 12345u;
            c = static_cast<char>(x >> 24);
        }
        // Honours ranges. Closes the connection once the byte at the next cut point would be sent.
        server.http().Get("/story", [this](const httplib::Request& req, httplib::Response& res) {
            auto cut = nextCut(req);
            res.set_content_provider(content.size(), "audio/mpeg",
                                     [this, cut](size_t offset, size_t length, httplib::DataSink& sink) {
                                         size_t end = offset + std::min(length, kPiece);
                                         if (cut) end = std::min(end, *cut);
                                         if (end <= offset) return false; // drops the connection
                                         return sink.write(content.data() + offset, end - offset);
                                     });
        });
        // The first answer is chunked (no length announced) and cut; a ranged request is answered as above.
        server.http().Get("/chunked", [this](const httplib::Request& req, httplib::Response& res) {
            auto cut = nextCut(req);
            if (req.has_header("Range")) {
                res.set_content_provider(content.size(), "audio/mpeg",
                                         [this](size_t offset, size_t length, httplib::DataSink& sink) {
                                             return sink.write(content.data() + offset,
                                                               std::min(length, kPiece));
                                         });
                return;
            }
            auto sent = std::make_shared<size_t>(0);
            res.set_chunked_content_provider(
                "audio/mpeg", [this, cut, sent](size_t, httplib::DataSink& sink) {
                    size_t end = std::min(*sent + kPiece, content.size());
                    if (cut) end = std::min(end, *cut);
                    if (end <= *sent) {
                        if (cut) return false; // no closing chunk: the reply is cut short
                        sink.done();
                        return true;
                    }
                    bool ok = sink.write(content.data() + *sent, end - *sent);
                    *sent = end;
                    return ok;
                });
        });
        // Sends the file up to `stallAt`, then waits at the gate before the rest.
        server.http().Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            std::shared_ptr<testing::Gate> gate;
            size_t stall = 0;
            {
                std::lock_guard<std::mutex> lock(mutex);
                gate = stallGate;
                stall = stallAt;
            }
            res.set_content_provider(
                content.size(), "audio/mpeg",
                [this, gate, stall](size_t offset, size_t length, httplib::DataSink& sink) {
                    if (offset == stall) gate->enterAndWait();
                    size_t end = offset + std::min(length, kPiece);
                    if (offset < stall) end = std::min(end, stall);
                    return sink.write(content.data() + offset, end - offset);
                });
        });
        server.setKeepAlive(false);
        ASSERT_TRUE(server.start().ok());
    }

    // The cut point of this request (an offset into the whole file), recording the range it asked for.
    std::optional<size_t> nextCut(const httplib::Request& req) {
        std::lock_guard<std::mutex> lock(mutex);
        ranges.push_back(req.get_header_value("Range"));
        if (cuts.empty()) return std::nullopt;
        size_t cut = cuts.front();
        cuts.pop_front();
        return cut;
    }

    std::shared_ptr<HttpRequest> download(const std::string& path) {
        return downloadToFile(server.baseUrl() + path, destination.string(), temporary.string(), true);
    }

    core::ManualClockScope clock;
    testing_support::TempDir dir;
    fs::path destination = dir / "story.mp3";
    fs::path temporary = dir / "story.mp3.download";
    std::string content;
    std::mutex mutex;
    std::deque<size_t> cuts;
    std::vector<std::string> ranges;
    size_t stallAt = 0;                       // "/stall": where the reply waits
    std::shared_ptr<testing::Gate> stallGate; // and the gate it waits at
    // Last, so that it stops before what its handlers use goes away (a worker may still be in send()).
    LoopbackServer server;
};

TEST_F(DownloadInterruptTest, CutDownloadsResumeToAByteExactFile) {
    struct Case {
        const char* name;
        const char* path;
        std::vector<size_t> cuts; // one failed attempt per cut, then the attempt that completes
    };
    const Case cases[] = {
        {"cut once mid-body", "/story", {300001}},
        {"cut right after the headers, then twice more", "/story", {0, 65537, 700000}},
        {"cut one byte short of the end", "/story", {kContentSize - 1}},
        {"chunked answer cut", "/chunked", {123457}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(destination);
        fs::remove(temporary);
        {
            std::lock_guard<std::mutex> lock(mutex);
            cuts.assign(c.cuts.begin(), c.cuts.end());
            ranges.clear();
        }

        size_t held = 0;
        for (size_t cut : c.cuts) {
            auto request = download(c.path);
            ASSERT_EQ(request->state(), HttpRequest::State::Failed);
            ASSERT_TRUE(request->error());
            EXPECT_EQ(request->error()->domain, kHttpErrorDomain);
            EXPECT_EQ(request->error()->code, kConnectionFailureError);
            EXPECT_EQ(request->partialDownloadSize(), held);
            // What arrived before the cut is kept, exactly, and nothing reaches the destination.
            EXPECT_EQ(readFile(temporary), content.substr(0, cut));
            EXPECT_FALSE(fs::exists(destination));
            held = cut;
        }

        auto request = download(c.path);
        ASSERT_EQ(request->state(), HttpRequest::State::Finished);
        EXPECT_EQ(request->responseStatusCode(), held > 0 ? 206 : 200);
        EXPECT_EQ(request->partialDownloadSize(), held);
        EXPECT_EQ(request->totalBytesRead(), content.size() - held);
        EXPECT_EQ(request->contentLength(), content.size());
        EXPECT_EQ(core::digest::md5HexOfFile(destination.string()), core::digest::md5Hex(content));
        EXPECT_EQ(fs::file_size(destination), content.size());
        EXPECT_FALSE(fs::exists(temporary));

        // Each attempt asked for the bytes from where the file ended (none while it was empty).
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_EQ(ranges.size(), c.cuts.size() + 1);
        size_t from = 0;
        for (size_t i = 0; i < ranges.size(); ++i) {
            EXPECT_EQ(ranges[i], from > 0 ? "bytes=" + std::to_string(from) + "-" : "") << "attempt " << i;
            if (i < c.cuts.size()) from = c.cuts[i];
        }
    }
}

// A file download gathers what curl hands over before writing it in large batches, but what the socket held
// reaches the file once the socket has nothing more, and before any figure says it arrived: while a reply
// stalls, the file holds every byte received (a kill loses none of them) and the counts say no more than the
// file holds, whether or not anyone listens to the progress; a cancel then writes nothing more.
TEST_F(DownloadInterruptTest, WhileAReplyStallsTheFileHoldsWhatArrived) {
    struct Case {
        size_t stall;
        bool listens; // a progress handler is set
    };
    std::vector<Case> cases;
    for (bool listens : {true, false})
        for (size_t stall : {size_t{1}, size_t{40000}, size_t{256 * 1024}, size_t{300001}})
            cases.push_back({stall, listens});
    for (const Case& c : cases) {
        const size_t stall = c.stall;
        const bool listens = c.listens;
        SCOPED_TRACE(::testing::Message()
                     << "stall " << stall << (listens ? ", progress handler" : ", none"));
        fs::remove(temporary);
        auto gate = std::make_shared<testing::Gate>();
        {
            std::lock_guard<std::mutex> lock(mutex);
            stallAt = stall;
            stallGate = gate;
        }
        struct Seen {
            uint64_t done = 0, inFile = 0;
        };
        auto seen = std::make_shared<std::vector<Seen>>();
        auto request = HttpRequest::create(server.baseUrl() + "/stall");
        request->setDownloadDestinationPath(destination.string());
        request->setTemporaryFileDownloadPath(temporary.string());
        request->setAllowResumeForFileDownloads(true);
        if (listens) {
            request->setDownloadProgressHandler([this, seen](uint64_t done, uint64_t) {
                std::error_code ec;
                seen->push_back({done, static_cast<uint64_t>(fs::file_size(temporary, ec))});
            });
        }
        request->startAsynchronous();
        // Whatever fails below, the reply is let go and the request ends.
        struct Release {
            std::shared_ptr<testing::Gate> gate;
            std::shared_ptr<HttpRequest> request;
            ~Release() {
                request->cancel();
                gate->open();
            }
        } release{gate, request};
        ASSERT_TRUE(gate->waitForEntries(1));
        ASSERT_TRUE(core::RunLoop::main()->runUntil(
            [&] {
                return request->totalBytesRead() >= stall &&
                       (!listens || (!seen->empty() && seen->back().done >= stall));
            },
            std::chrono::seconds(10)));
        EXPECT_EQ(request->totalBytesRead(), stall);
        EXPECT_TRUE(readFile(temporary) == content.substr(0, stall));
        for (const auto& figure : *seen) {
            EXPECT_LE(figure.done, figure.inFile) << "a figure said more had arrived than the file held";
        }
        request->cancel();
        ASSERT_TRUE(HttpClient::shared().waitUntilIdle(std::chrono::seconds(10)));
        gate->open();
        EXPECT_TRUE(readFile(temporary) == content.substr(0, stall)) << "nothing is written after a cancel";
        EXPECT_FALSE(fs::exists(destination));
    }
}

} // namespace
} // namespace net
