// The loopback video server over a cache file that a writer is still appending to: byte-exact ranges
// against the stored full length, waits that end when bytes arrive, when the connection is closed or after
// the idle time-out, and refusals of everything that is not a cache file inside the cache folder.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "app/foundation/MWUtilityClass.h"
#include "app/player/video/FileChangeHub.h"
#include "app/player/video/GrowingFileReply.h"
#include "app/player/video/LoopbackConnection.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Clock.h"
#include "platform/core/Files.h"
#include "platform/net/LoopbackServer.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

// Bytes that differ at every position modulo 251, so a shifted or repeated piece shows.
std::string loopbackTestBytes(size_t size) {
    // Each step adds 7 and each block of 251 bytes adds one more: byte 0 is 0, byte 1 is 7, byte
    // 251 is (1757 + 1) % 251 = 1. Two neighbouring blocks therefore never match, and the pattern
    // repeats only after 251 * 251 = 63001 bytes.
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) % 251);
    return bytes;
}

// What one client saw. The defaults double as the answer for a request that gave no result, so
// status 0 means that no usable response came.
struct LoopbackReply {
    int status = 0;
    std::string body;
    std::string contentRange;
    std::string retryAfter;
    bool failed = false; // the connection ended before the whole announced body came
};

// Runs a real server on the loopback interface over a cache folder inside a temporary home. Tests
// play the writer with writeCache() and append(), while get() runs each client on its own thread,
// since a reply may block until the file grows.
class LoopbackVideoServerTest : public ::testing::Test {
protected:
    // Also the length writeCache() stores for a file, however few bytes it puts on disk. The gap
    // between the two is what makes a reply wait.
    static constexpr size_t kFull = 300000; // more than one chunk of the reply

    // Members are built in the order of their declaration: home_ is in place before cache_ asks
    // for the folder path, and the folder exists before the connection is created on it. Handlers
    // are installed before the server starts to take requests.
    LoopbackVideoServerTest()
        : home_(dir_.str()), cache_(MWUtilityClass::getVideoCacheFolderPath()),
          data_(loopbackTestBytes(kFull)) {
        core::files::createFolders(cache_);
        connection_ = LoopbackConnection::create(cache_);
        connection_->install(server_);
        server_.setKeepAlive(false);
        EXPECT_TRUE(server_.start());
    }
    ~LoopbackVideoServerTest() override {
        // Ends replies that still wait for bytes first, so that the server is not stopped with a
        // handler blocked on a file nobody will append to.
        connection_->closeAll();
        server_.stop();
    }

    std::string cacheFile(const std::string& id) const { return cache_ + "/" + id + "_save.mp4"; }
    // Makes the file look like a download in progress: the first `bytes` bytes of data_ on disk,
    // kFull as its stored length. Returns void because ASSERT_TRUE leaves by a plain return, which
    // ends this helper and not the calling test.
    void writeCache(const std::string& id, size_t bytes, bool storeLength = true) {
        core::files::createFolders(cache_);
        ASSERT_TRUE(core::files::writeAtomically(cacheFile(id), data_.substr(0, bytes)));
        if (storeLength) MWUtilityClass::saveVideoCLWithID(id, std::to_string(kFull));
    }
    // Adds data_[from, to). `from` must equal the file's present size, or the bytes on disk no
    // longer line up with data_ and the comparisons fail.
    void append(const std::string& id, size_t from, size_t to) {
        ASSERT_TRUE(core::files::append(cacheFile(id), std::string_view(data_).substr(from, to - from)));
    }

    // Starts the request at once and returns before it is answered. The lambda copies port, path
    // and range, so it does not touch the fixture from the other thread.
    std::future<LoopbackReply> get(const std::string& path, const std::string& range = "") {
        uint16_t port = server_.port();
        return std::async(std::launch::async, [port, path, range] {
            httplib::Client client("127.0.0.1", port);
            // Longer than the 15 seconds await() allows, so a hung reply is reported there before
            // the client itself gives up.
            client.set_read_timeout(20, 0);
            httplib::Headers headers;
            if (!range.empty()) headers.emplace("Range", range);
            LoopbackReply reply;
            auto result = client.Get(path.c_str(), headers);
            // No result covers a refused or cut connection as well as a body shorter than
            // announced. Status stays 0 then, and the bytes received so far are not kept.
            if (!result) {
                reply.failed = true;
                return reply;
            }
            reply.status = result->status;
            reply.body = result->body;
            reply.contentRange = result->get_header_value("Content-Range");
            reply.retryAfter = result->get_header_value("Retry-After");
            return reply;
        });
    }
    // Takes the result out of the future, so call it once per request.
    static LoopbackReply await(std::future<LoopbackReply>& reply) {
        EXPECT_EQ(reply.wait_for(std::chrono::seconds(15)), std::future_status::ready) << "the reply hung";
        // EXPECT_EQ does not stop the function, and get() on an unfinished future would block. The
        // second, zero-length wait keeps a hung reply from hanging the test here; it yields an
        // empty LoopbackReply instead.
        return reply.valid() && reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready
                   ? reply.get()
                   : LoopbackReply{};
    }
    // Waits (bounded) until the server holds `count` replies.
    bool waitForReplies(size_t count) {
        // steady_clock runs in real time even in tests that hold a ManualClockScope, so this bound
        // works there too.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (connection_->liveReplyCount() < count) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::yield();
        }
        return true;
    }

    // The order matters: home_ needs the folder of dir_, and cache_ needs home_. Destruction runs
    // backwards, so the connection and the server go before the temporary folder does.
    testing_support::TempDir dir_;
    core::AppHomeScope home_;
    std::string cache_;
    std::string data_;
    net::LoopbackServer server_;
    std::shared_ptr<LoopbackConnection> connection_;
};

// Four clients ask at once while 100000 of 300000 bytes exist. One can be answered straight away,
// and the other three depend on the appends below.
TEST_F(LoopbackVideoServerTest, RangesAreAnsweredAgainstTheStoredFullLengthWhileTheFileGrows) {
    writeCache("123", 100000);
    struct Case {
        std::string range;
        size_t first;
        size_t last; // included
    };
    // Expected positions count from the stored length: "-10" means 299990 to 299999, although the
    // file ends at 99999 when the request is made.
    const Case cases[] = {
        {"bytes=1000-1999", 1000, 1999},         // wholly within the written part
        {"bytes=99000-", 99000, kFull - 1},      // runs past it: waits for the rest
        {"bytes=250000-260000", 250000, 260000}, // starts beyond it
        {"bytes=-10", kFull - 10, kFull - 1},    // a suffix of the full length, not of the file
    };
    std::vector<std::future<LoopbackReply>> replies;
    for (const Case& c : cases)
        replies.push_back(get("/123_save.mp4", c.range));
    // The first range is answered before any byte more is written.
    LoopbackReply first = await(replies[0]);
    EXPECT_EQ(first.status, 206);
    EXPECT_EQ(first.body, data_.substr(1000, 1000));
    // The writer appends the rest in pieces, as a download does.
    for (size_t at = 100000; at < kFull; at += 40000)
        append("123", at, std::min(kFull, at + 40000));
    // Starts at 1 because the future of the first range has already been consumed.
    for (size_t i = 1; i < std::size(cases); ++i) {
        LoopbackReply reply = await(replies[i]);
        const Case& c = cases[i];
        EXPECT_EQ(reply.status, 206) << c.range;
        EXPECT_EQ(reply.contentRange, "bytes " + std::to_string(c.first) + "-" + std::to_string(c.last) +
                                          "/" + std::to_string(kFull))
            << c.range;
        EXPECT_TRUE(reply.body == data_.substr(c.first, c.last - c.first + 1))
            << c.range << ": not byte-exact";
    }
}

// Without a Range header the answer is 200 and not 206. Waiting for the live reply before
// appending makes sure that it began with 10 bytes on disk and had to follow the growth.
TEST_F(LoopbackVideoServerTest, AWholeGetOfAGrowingFileIsByteExact) {
    writeCache("-45", 10); // a course video
    auto pending = get("/-45_save.mp4");
    ASSERT_TRUE(waitForReplies(1));
    append("-45", 10, kFull);
    LoopbackReply reply = await(pending);
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.body == data_) << "got " << reply.body.size() << " bytes";
}

// The range starts at 300000, one past the last byte 299999. It is refused at once instead of
// waiting, since no growth up to the stored length could satisfy it, while a start at 5000 would
// be a valid wait.
TEST_F(LoopbackVideoServerTest, ARangePastTheEndIsRefusedWithTheFullLength) {
    writeCache("7", 5000);
    auto pending = get("/7_save.mp4", "bytes=" + std::to_string(kFull) + "-");
    LoopbackReply reply = await(pending);
    EXPECT_EQ(reply.status, 416);
    EXPECT_EQ(reply.contentRange, "bytes */" + std::to_string(kFull));
    EXPECT_TRUE(reply.body.empty());
}

// The 5000 bytes on disk stay unsent: with no stored length the full size is unknown, and a
// partial file must not be announced as the whole.
TEST_F(LoopbackVideoServerTest, WithoutAStoredLengthNothingIsHandedOut) {
    writeCache("8", 5000, /*storeLength=*/false);
    auto pending = get("/8_save.mp4");
    LoopbackReply reply = await(pending);
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.body.empty());
}

// Each trap is made to look as servable as possible, so that only the check it aims at can refuse
// it.
TEST_F(LoopbackVideoServerTest, OnlyCacheFilesInsideTheCacheFolderAreServed) {
    writeCache("1", 100);
    // A file with a good name outside the folder, reached by "..", by a link, or by a folder of that name.
    std::string outside = std::filesystem::path(cache_).parent_path().string() + "/2_save.mp4";
    ASSERT_TRUE(core::files::writeAtomically(outside, "secret"));
    // 6 is the size of "secret". With a stored length, a missing length cannot be what keeps the
    // file back.
    MWUtilityClass::saveVideoCLWithID("2", "6");
    // The link has a valid cache name and sits inside the folder; only its destination lies
    // outside.
    std::filesystem::create_symlink(outside, cacheFile("3"));
    MWUtilityClass::saveVideoCLWithID("3", "6");
    core::files::createFolders(cacheFile("4"));
    ASSERT_TRUE(core::files::writeAtomically(cache_ + "/5_other.mp4", "other"));
    ASSERT_TRUE(core::files::writeAtomically(cache_ + "/videoContentLength_cache.plist.bak", "x"));

    // The list mixes escapes from the folder, plain and percent-encoded, with a link, a directory,
    // a well-named file that does not exist, and names or paths that differ slightly from the
    // accepted form.
    const std::string refused[] = {
        "/../2_save.mp4",
        "/%2e%2e/2_save.mp4",
        "/3_save.mp4",
        "/4_save.mp4",
        "/5_other.mp4",
        "/",
        "/9_save.mp4",
        "/x1_save.mp4",
        "/1_save.mp4x",
        "/sub/1_save.mp4",
        "//1_save.mp4",
        "/1_save.mp4/",
        "/videoContentLength_cache.plist",
    };
    for (const std::string& path : refused) {
        // Asks the connection directly as well as over HTTP, so that the refusal does not rest on
        // what the server's routing does to a path first.
        EXPECT_EQ(connection_->httpResponseForMethod("GET", path), nullptr) << path;
        auto pending = get(path);
        LoopbackReply reply = await(pending);
        EXPECT_EQ(reply.status, 404) << path;
        EXPECT_EQ(reply.body.find("secret"), std::string::npos) << path;
    }
    // The control: a server that refused everything would pass the loop above. Bytes 0 to 99 are
    // all on disk, so this does not wait.
    auto pending = get("/1_save.mp4", "bytes=0-99");
    EXPECT_EQ(await(pending).body, data_.substr(0, 100)) << "the real cache file is still served";
}

// An id is digits with at most one leading minus, directly after a leading slash. "/123" shows
// that the suffix is optional for the parser, so a parsed id alone does not mean that a file is
// served.
TEST_F(LoopbackVideoServerTest, VideoIdsOfRequestPaths) {
    struct Case {
        std::string path;
        std::optional<std::string> id;
    };
    const Case cases[] = {
        {"/123_save.mp4", "123"},
        {"/-45_save.mp4", "-45"},
        {"/123", "123"},
        {"/", std::nullopt},
        {"123_save.mp4", std::nullopt},
        {"/-_save.mp4", std::nullopt},
        {"/1-2_save.mp4", std::nullopt},
        {"/../1_save.mp4", std::nullopt},
        {"/_save.mp4", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoopbackConnection::videoIDFromRequestPath(c.path), c.id) << c.path;
}

// The clock must be replaced before the request starts, so that the reply's idle wait is measured
// on it.
TEST_F(LoopbackVideoServerTest, AReplyWaitingForAStoppedDownloadGivesUpAfterTheIdleTimeOut) {
    core::ManualClockScope clock;
    connection_->setIdleTimeoutSeconds(30);
    writeCache("11", 50000);
    auto pending = get("/11_save.mp4");
    ASSERT_TRUE(waitForReplies(1));
    // The written part arrives; then nothing more. The clock, not real time, ends the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The clock is moved repeatedly because the test cannot tell when the reply has sent its 50000
    // bytes and begun to wait; a single step might come too early. The 20 ms of real time between
    // steps let the reply's thread run.
    while (pending.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline) {
        clock.advance(10);
    }
    LoopbackReply reply = await(pending);
    EXPECT_TRUE(reply.failed || reply.body.size() < kFull) << "a short body must not pass for the video";
}

// The range 5000-5999 lies wholly past the 1000 bytes written, so the reply has nothing to send
// and must be waiting when the connection closes.
TEST_F(LoopbackVideoServerTest, ClosingTheConnectionEndsAWaitAtOnce) {
    core::ManualClockScope clock; // never advanced: only the close can end the wait
    writeCache("12", 1000);
    auto pending = get("/12_save.mp4", "bytes=5000-5999");
    ASSERT_TRUE(waitForReplies(1));
    // The fixture's destructor calls closeAll() again, so it has to bear a second call.
    connection_->closeAll();
    LoopbackReply reply = await(pending);
    EXPECT_TRUE(reply.failed || reply.body.empty());
    EXPECT_EQ(connection_->httpResponseForMethod("GET", "/12_save.mp4"), nullptr) << "closed for good";
}

// Uses a bare socket because the client's Get() blocks until it has an answer, and this test has
// to leave in the middle of the wait.
TEST_F(LoopbackVideoServerTest, AClientThatHangsUpWhileTheReplyWaitsReleasesIt) {
    core::ManualClockScope clock; // never advanced: only the hang-up can end the wait
    writeCache("13", 1000);
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server_.port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string request = "GET /13_save.mp4 HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=5000-\r\n\r\n";
    // MSG_NOSIGNAL turns a send on a closed connection into an error return; otherwise SIGPIPE
    // would end the whole test program.
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    // Without this the loop below could see a count of 0 simply because the reply had not started
    // yet.
    ASSERT_TRUE(waitForReplies(1));
    ::close(fd);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (connection_->liveReplyCount() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(connection_->liveReplyCount(), 0u) << "the reply still waits for a client that is gone";
}

// Drives the reply object without a server, to pin down its lengths and offsets.
TEST(GrowingFileReplyTest, ReadsStopAtTheAnnouncedLengthAndNeverPassTheWrittenBytes) {
    testing_support::TempDir dir;
    core::AppHomeScope home(dir.str());
    std::string cache = MWUtilityClass::getVideoCacheFolderPath();
    core::files::createFolders(cache);
    std::string path = cache + "/5_save.mp4";
    ASSERT_TRUE(core::files::writeAtomically(path, "0123456789"));

    // An empty path or a missing file gives no reply object at all, so callers have to check for
    // null.
    EXPECT_EQ(GrowingFileReply::create("", std::nullopt), nullptr);
    EXPECT_EQ(GrowingFileReply::create(cache + "/missing_save.mp4", std::nullopt), nullptr);

    MWUtilityClass::saveVideoCLWithID("5", "6"); // shorter than the file: the reply stops at 6
    auto reply = GrowingFileReply::create(path, "/5_save.mp4");
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->contentLength(), 6u);
    char buffer[64];
    reply->setOffset(4);
    // 64 bytes are asked for, but 6 - 4 = 2 remain before the announced end. The file's bytes 6 to
    // 9 stay unread.
    ASSERT_EQ(reply->readDataOfLength(buffer, sizeof buffer), 2u);
    EXPECT_EQ(std::string(buffer, 2), "45");
    EXPECT_TRUE(reply->isDone());
    // Reading on after the end gives 0 bytes and not an error.
    EXPECT_EQ(reply->readDataOfLength(buffer, sizeof buffer), 0u);

    // A length of 6 is still stored for this id. Without a request path it is not looked up, so
    // all 10 bytes count.
    auto whole = GrowingFileReply::create(path, std::nullopt);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->contentLength(), 10u) << "without a request path the file's size is announced";
    ASSERT_EQ(whole->readDataOfLength(buffer, 3), 3u) << "never more than asked";
    EXPECT_EQ(std::string(buffer, 3), "012");
}

// Many clients waiting on a file that does not grow: they share one watch of it, at most
// kMaxWaitingReplies wait, the rest are refused plainly (503 with "Retry-After", or a closed connection),
// never answered 2xx with a cut body; a client asking for bytes on disk is served meanwhile, and the
// waiting ones get every byte once the file grows.
TEST_F(LoopbackVideoServerTest, WaitingRepliesShareOneWatchAndAreBoundedWithAPlainRefusal) {
    core::ManualClockScope clock; // never advanced: only bytes (or the end) end a wait
    writeCache("124", 100000);
    // Three times the limit, so that two thirds of the clients find the waiting slots taken.
    constexpr size_t kClients = 3 * LoopbackConnection::kMaxWaitingReplies;
    // The last 1000 bytes, from 299000 on, are far past the 100000 on disk, so none of these
    // clients can be answered before the append.
    const std::string tailRange = "bytes=" + std::to_string(kFull - 1000) + "-";
    std::vector<std::future<LoopbackReply>> waiting;
    for (size_t i = 0; i < kClients; ++i)
        waiting.push_back(get("/124_save.mp4", tailRange));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (connection_->waitingReplyCount() < LoopbackConnection::kMaxWaitingReplies &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // An exact match: the count has reached the limit and not gone beyond it, although more
    // clients are asking.
    ASSERT_EQ(connection_->waitingReplyCount(), LoopbackConnection::kMaxWaitingReplies);
    ASSERT_TRUE(connection_->fileChangeHub());
    EXPECT_EQ(connection_->fileChangeHub()->watchCount(), 1u)
        << "one watch for the file, whatever the replies";

    // The limit counts replies that wait, not replies as such, so a range already on disk must get
    // through.
    auto head = get("/124_save.mp4", "bytes=0-999");
    LoopbackReply onDisk = await(head);
    EXPECT_EQ(onDisk.status, 206);
    EXPECT_TRUE(onDisk.body == data_.substr(0, 1000)) << "bytes on disk are served while the slots are taken";

    append("124", 100000, kFull);
    size_t served = 0, refused = 0;
    for (auto& pending : waiting) {
        LoopbackReply reply = await(pending);
        if (reply.status == 206) {
            EXPECT_TRUE(reply.body == data_.substr(kFull - 1000)) << "a 206 carries every byte";
            ++served;
        } else if (reply.status == 503) {
            EXPECT_EQ(reply.retryAfter, std::to_string(LoopbackConnection::kRetryAfterSeconds));
            ++refused;
        } else {
            EXPECT_TRUE(reply.failed)
                << "status " << reply.status << " with " << reply.body.size() << " bytes";
            ++refused;
        }
    }
    // At least, not exactly: a client whose request is handled only after the append finds its
    // bytes on disk and is served without needing a slot.
    EXPECT_GE(served, LoopbackConnection::kMaxWaitingReplies);
    EXPECT_EQ(served + refused, kClients);
    EXPECT_EQ(connection_->waitingReplyCount(), 0u);
}

} // namespace
