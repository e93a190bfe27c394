// Validated resumes: a partial file is continued only while the server still has the version it was begun
// with (its "ETag" or "Last-Modified" sent back in "If-Range", or the whole file's digest checked), and
// never stitched from two versions of the same length.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/core/Base64.h"
#include "platform/core/Clock.h"
#include "platform/core/Digest.h"
#include "platform/core/Files.h"
#include "platform/core/Json.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/LoopbackServer.h"
#include "platform/net/NetError.h"
#include "platform/net/NetTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace net {
namespace {

namespace fs = std::filesystem;
using testing::runUntilFinished;

std::string readAllBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string pattern(size_t size, int seed) {
    std::string s;
    for (size_t i = 0; i < size; ++i)
        s.push_back(static_cast<char>('a' + (i * 7 + seed * 3 + i / 97) % 26));
    return s;
}

// What the server sends with its file.
enum Validators { kTagAndDate, kDateOnly, kWeakTagOnly, kNone, kDigestOnly };

class DownloadValidatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.http().Get("/file", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            seenRange = req.get_header_value("Range");
            seenIfRange = req.get_header_value("If-Range");
            const std::string tag = "\"v" + std::to_string(version) + "\"";
            const std::string date =
                version == 1 ? "Mon, 07 Dec 2026 10:00:00 GMT" : "Tue, 15 Dec 2026 10:00:00 GMT";
            switch (validators) {
            case kTagAndDate:
                res.set_header("ETag", tag);
                res.set_header("Last-Modified", date);
                break;
            case kDateOnly:
                res.set_header("Last-Modified", date);
                break;
            case kWeakTagOnly:
                res.set_header("ETag", "W/" + tag);
                break;
            case kNone:
                break;
            case kDigestOnly:
                res.set_header("Content-MD5", core::base64::encode(core::digest::md5(body)));
                break;
            }
            // If-Range: a range only of the version it names; otherwise the whole file.
            if (honourIfRange && req.has_header("If-Range") && seenIfRange != tag && seenIfRange != date) {
                const_cast<httplib::Request&>(req).headers.erase("Range");
            }
            const std::string served = body;
            const size_t cut = cutAfter;
            cutAfter = 0;
            res.set_content_provider(served.size(), "application/octet-stream",
                                     [served, cut](size_t offset, size_t length, httplib::DataSink& sink) {
                                         if (cut && offset + length > cut) {
                                             if (offset < cut)
                                                 sink.write(served.data() + offset, cut - offset);
                                             return false; // the connection drops
                                         }
                                         return sink.write(served.data() + offset, length);
                                     });
        });
        server.setKeepAlive(false);
        ASSERT_TRUE(server.start().ok());
    }

    std::shared_ptr<HttpRequest> download() {
        auto request = HttpRequest::create(server.baseUrl() + "/file");
        request->setDownloadDestinationPath(destination.string());
        request->setTemporaryFileDownloadPath(temporary.string());
        request->setAllowResumeForFileDownloads(true);
        request->setValidatesResume(true);
        request->startAsynchronous();
        EXPECT_TRUE(runUntilFinished(request));
        return request;
    }

    // A first attempt that the connection cuts after `held` bytes of version 1.
    void cutFirstAttempt(size_t held) {
        {
            std::lock_guard lock(mutex);
            version = 1;
            body = v1;
            cutAfter = held;
        }
        auto first = download();
        ASSERT_EQ(first->state(), HttpRequest::State::Failed);
        ASSERT_EQ(fs::file_size(temporary), held);
    }

    std::string recordedTag() {
        auto json = core::Json::parse(readAllBytes(record), nullptr, false);
        return json.is_object() ? json.value("etag", "") : "";
    }

    void changeTo(int v, const std::string& bytes) {
        std::lock_guard lock(mutex);
        version = v;
        body = bytes;
    }

    core::ManualClockScope clock;
    testing_support::TempDir dir;
    fs::path destination = dir / "story.mp3";
    fs::path temporary = dir / "story.mp3.part";
    fs::path record = HttpRequest::resumeValidatorPath(temporary.string());
    const std::string v1 = pattern(90000, 1);
    const std::string v2 = pattern(90000, 2); // the file changed on the server, same length

    std::mutex mutex;
    int version = 1;
    std::string body;
    Validators validators = kTagAndDate;
    bool honourIfRange = true;
    size_t cutAfter = 0;
    std::string seenRange, seenIfRange;
    LoopbackServer server; // last: stops before what its handler uses goes away
};

TEST_F(DownloadValidatorTest, AResumeContinuesOnlyTheVersionItBegan) {
    struct Case {
        const char* name;
        Validators validators;
        bool changed;        // the server's file changed between the attempts
        bool honourIfRange;  // false: a server that answers the range whatever "If-Range" says
        const char* range;   // what the resume asks for ("" = the file starts over)
        const char* ifRange; // "tag", "date" or ""
        int64_t error;       // 0: finishes with the server's current file
    };
    const Case cases[] = {
        {"same tag: continued", kTagAndDate, false, true, "bytes=30000-", "tag", 0},
        {"changed tag: the 200 starts over", kTagAndDate, true, true, "bytes=30000-", "tag", 0},
        {"changed date: the 200 starts over", kDateOnly, true, true, "bytes=30000-", "date", 0},
        {"a weak tag cannot vouch: starts over", kWeakTagOnly, false, true, "", "", 0},
        {"no validator: starts over", kNone, true, true, "", "", 0},
        {"digest only, same file: continued and checked", kDigestOnly, false, true, "bytes=30000-", "", 0},
        {"digest only, changed file: discarded", kDigestOnly, true, true, "bytes=30000-", "",
         kResumeMismatchError},
        {"a range of another tag is refused", kTagAndDate, true, false, "bytes=30000-", "tag",
         kBadContentRangeError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(destination);
        fs::remove(temporary);
        fs::remove(record);
        validators = c.validators;
        honourIfRange = c.honourIfRange;
        cutFirstAttempt(30000);
        if (c.changed) changeTo(2, v2);

        auto request = download();
        EXPECT_EQ(seenRange, c.range);
        const std::string expectedIfRange = std::string(c.ifRange) == "tag" ? "\"v1\""
                                            : std::string(c.ifRange) == "date"
                                                ? "Mon, 07 Dec 2026 10:00:00 GMT"
                                                : "";
        EXPECT_EQ(seenIfRange, expectedIfRange);
        if (c.error) {
            ASSERT_EQ(request->state(), HttpRequest::State::Failed);
            ASSERT_TRUE(request->error());
            EXPECT_EQ(request->error()->code, c.error);
            EXPECT_FALSE(fs::exists(destination)) << "two versions are never stitched into one file";
            continue;
        }
        ASSERT_EQ(request->state(), HttpRequest::State::Finished);
        EXPECT_TRUE(readAllBytes(destination) == (c.changed ? v2 : v1)) << "never the old start and new rest";
        EXPECT_FALSE(fs::exists(record)) << "the record goes with its file";
    }
}

// The record is beside the file before its first byte, survives the request (a relaunch reads it), and is
// replaced when the file starts over with another version.
TEST_F(DownloadValidatorTest, TheRecordBesideThePartialFileNamesTheVersionOfItsBytes) {
    cutFirstAttempt(30000);
    ASSERT_TRUE(fs::exists(record));
    EXPECT_EQ(record.parent_path(), temporary.parent_path());
    EXPECT_EQ(recordedTag(), "\"v1\"");

    // The file changed: the resume starts over, and the new beginning is recorded with the new tag.
    changeTo(2, v2);
    {
        std::lock_guard lock(mutex);
        cutAfter = 40000;
    }
    auto second = download();
    ASSERT_EQ(second->state(), HttpRequest::State::Failed);
    ASSERT_EQ(fs::file_size(temporary), 40000u);
    EXPECT_EQ(recordedTag(), "\"v2\"");

    auto third = download();
    ASSERT_EQ(third->state(), HttpRequest::State::Finished);
    EXPECT_EQ(seenRange, "bytes=40000-");
    EXPECT_EQ(seenIfRange, "\"v2\"");
    EXPECT_TRUE(readAllBytes(destination) == v2);
}

// No room for the record: the download fails as a full disk, like a write of the file itself.
TEST_F(DownloadValidatorTest, ARecordThatFindsNoRoomFailsTheDownloadAsDiskFull) {
    {
        core::files::ScopedWriteFault full(
            {.call = core::files::WriteCall::Any, .pathContains = ".validator"});
        changeTo(1, v1);
        auto request = download();
        ASSERT_EQ(request->state(), HttpRequest::State::Failed);
        EXPECT_EQ(request->error()->code, kDiskFullError);
        EXPECT_FALSE(fs::exists(destination));
    }
    auto again = download();
    ASSERT_EQ(again->state(), HttpRequest::State::Finished);
    EXPECT_TRUE(readAllBytes(destination) == v1);
}

} // namespace
} // namespace net
