#pragma once
// A content server for a whole test suite, the calls its servants' tests make on it as the app does, and
// the decoding that tests of the server's MP3s share.
//
// ContentServerSuite starts one server with generated sample data (the options given, tones by default)
// in a temporary folder before the suite's first test and stops it after its last; its tests find the
// server as the tests before them left it. A suite with other sample options, or whose folder needs
// something before the start, defines its own SetUpTestSuite() that calls startServer(options, prepare); a
// suite that needs only the sample videos calls startVideoServer(). ServantSuite, for the servants' tests
// that change answers and count requests, also starts every test with the protocol dispatch's recordings
// and answers reset. The suites of a test program run one after another, so one slot serves them all.
//
// Thread contract: the test's thread.
#include <gtest/gtest.h>
#include <httplib.h>
#include <mpg123.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/protocol/wire/GWCrypt.h"
#include "app/protocol/wire/WupPacketCodec.h"
#include "platform/core/Config.h"
#include "platform/core/Gzip.h"
#include "platform/core/Json.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/SampleData.h"
#include "testing/content-server/VideoServant.h"
#include "testing/support/TempDirTestSupport.h"

namespace content_server {

// What mpg123 makes of a whole MP3 held in memory: the format it announced and the seconds of 16-bit audio
// it decoded; `failed` when it gave up before the end (an MP3 cut short ends without failing).
struct DecodedMp3 {
    long rate = 0;
    int channels = 0;
    double seconds = 0;
    bool failed = false;
};

inline DecodedMp3 decodeMp3(const std::string& mp3) {
    DecodedMp3 d;
    mpg123_handle* h = mpg123_init() == MPG123_OK ? mpg123_new(nullptr, nullptr) : nullptr;
    if (!h || mpg123_open_feed(h) != MPG123_OK) {
        if (h) mpg123_delete(h);
        d.failed = true;
        return d;
    }
    std::vector<unsigned char> out(1 << 16);
    size_t decoded = 0, got = 0;
    int encoding = 0;
    int rc = mpg123_decode(h, reinterpret_cast<const unsigned char*>(mp3.data()), mp3.size(), out.data(),
                           out.size(), &got);
    decoded += got;
    while (rc != MPG123_ERR && rc != MPG123_NEED_MORE) {
        if (rc == MPG123_NEW_FORMAT) mpg123_getformat(h, &d.rate, &d.channels, &encoding);
        rc = mpg123_decode(h, nullptr, 0, out.data(), out.size(), &got);
        decoded += got;
    }
    mpg123_delete(h);
    d.failed = rc == MPG123_ERR;
    if (d.rate > 0 && d.channels > 0) {
        d.seconds = static_cast<double>(decoded) / 2 / d.channels / static_cast<double>(d.rate);
    }
    return d;
}

// Who sends a command and how: the signed-in user, the family's "api_version" (3: the photo wall's and the
// community's commands, 4: the micro-cloud services'), and whether the body goes plain or gzipped and sealed
// (with "Content-Encoding" and "Content-Encrypt" saying so).
struct CommandCaller {
    int64_t user = 4242;
    int apiVersion = 3;
    bool sealed = false;
};

class ContentServerSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { startServer(SampleData::Options()); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
        delete root_;
        root_ = nullptr;
    }
    // Called with the suite's folder, whose "data" is the server's data folder (made, empty), and the
    // sample options, before the server starts: for files of the suite's own and options that name places
    // in the folder.
    using Prepare = std::function<void(const std::filesystem::path& root, SampleData::Options& options)>;

    static void startServer(SampleData::Options options, const Prepare& prepare = {}) {
        root_ = new testing_support::TempDir();
        std::filesystem::create_directories(data());
        if (prepare) prepare(root_->path(), options);
        server_ = new ContentServer();
        server_->setSampleOptions(std::move(options));
        ASSERT_TRUE(server_->start(data().string()).ok());
    }
    // A server with the sample videos and nothing else: a stand-in catalogue keeps the rest of the samples
    // from being generated.
    static void startVideoServer() {
        startServer(SampleData::Options(), [](const std::filesystem::path& root, SampleData::Options&) {
            std::ofstream(root / "data" / "catalogue.json") << "{}";
        });
        prepareVideos();
    }
    // Encodes the sample videos into the started server's folder now rather than at their first request.
    static void prepareVideos() {
        if (::testing::Test::HasFatalFailure()) return; // the server did not start
        ASSERT_TRUE(VideoServant::shared().prepareFiles(server_->dataDir().string()).ok());
    }

    // A "Range" header (none when empty) and what the server answers to it by the HTTP rules.
    struct RangeCase {
        std::string range;
        int status;
        std::string contentRange; // "" when the answer has none
        std::string body;
    };
    // GETs `path` once a case and checks the answer's status, "Content-Range", "Content-Length" and body,
    // and that each answer but a 416 has the file's `type`.
    static void expectRanges(const std::string& path, const std::string& type,
                             const std::vector<RangeCase>& cases) {
        auto c = client();
        for (const auto& expected : cases) {
            SCOPED_TRACE(expected.range.empty() ? "no range" : expected.range);
            auto res = expected.range.empty() ? c.Get(path) : c.Get(path, {{"Range", expected.range}});
            ASSERT_TRUE(res);
            EXPECT_EQ(res->status, expected.status);
            EXPECT_EQ(res->get_header_value("Content-Range"), expected.contentRange);
            EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(expected.body.size()));
            EXPECT_TRUE(res->body == expected.body) << res->body.size() << " bytes";
            if (expected.status != 416) EXPECT_EQ(res->get_header_value("Content-Type"), type);
        }
    }

    // The server's data folder.
    static std::filesystem::path data() { return root_->path() / "data"; }
    static httplib::Client client() { return httplib::Client("127.0.0.1", server_->port()); }

    // `bytes` enciphered with `key` (the command-id key by default), as the app seals its JSON bodies.
    static std::string seal(const std::string& bytes,
                            const std::string& key = core::Config::shared().string("tea.key.cid")) {
        auto sealed =
            GWCrypt::encrypt(JceByteView(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), key);
        return std::string(sealed.begin(), sealed.end());
    }

    // Calls a story-servant function on the server as the app does (a WUP packet, enciphered and zipped);
    // the reply packet, or nothing when none came back.
    template <typename Request>
    static std::optional<UniPacket> storyCall(const std::string& function, const Request& req) {
        UniPacket packet;
        packet.sServantName = "story";
        packet.sFuncName = function;
        if (!packet.putObjectAttr("req", req)) return std::nullopt;
        const std::string key = core::Config::shared().string("tea.key.stat");
        auto wire = WupPacketCodec::encode(packet, key);
        if (!wire) return std::nullopt;
        auto res = client().Post("/", {{"Content-Encrypt", "qencrypt"}, {"Content-Encoding", "gzip"}},
                                 std::string(wire->begin(), wire->end()), "application/octet-stream");
        if (!res || res->status != 200) return std::nullopt;
        return WupPacketCodec::decode(
            JceByteView(reinterpret_cast<const uint8_t*>(res->body.data()), res->body.size()), key);
    }

    // A command on the micro-cloud path with the envelope members the app sends; the whole reply, or null
    // when no 200 reply came.
    static core::Json command(int64_t cid, const core::Json& request, const CommandCaller& caller = {}) {
        const core::Json envelope = {
            {"cid", cid},      {"stamp", 0},        {"lc", 141},     {"user", caller.user},
            {"device", "d"},   {"ticket", "tk"},    {"openid", "o"}, {"api_version", caller.apiVersion},
            {"definition", 2}, {"request", request}};
        auto res =
            caller.sealed
                ? client().Post(ServerPaths::kMicroCloudJson,
                                {{"Content-Encrypt", "qencrypt"}, {"Content-Encoding", "gzip"}},
                                seal(core::gzip(envelope.dump())), "application/octet-stream")
                : client().Post(ServerPaths::kMicroCloudJson, envelope.dump(), "application/octet-stream");
        // A missing answer names its cause, so that a failure on a loaded machine says what the client met.
        if (!res) {
            ADD_FAILURE() << "command " << cid << ": no answer: " << httplib::to_string(res.error());
            return nullptr;
        }
        if (res->status != 200) {
            ADD_FAILURE() << "command " << cid << ": status " << res->status;
            return nullptr;
        }
        return core::Json::parse(res->body, nullptr, false);
    }

    static inline testing_support::TempDir* root_ = nullptr;
    static inline ContentServer* server_ = nullptr;
};

// A reset installs every servant again (tens of milliseconds under the sanitizers), so only the suites whose
// tests change answers or count requests pay for it.
class ServantSuite : public ContentServerSuite {
protected:
    void SetUp() override { server_->protocol().reset(); }
};

} // namespace content_server
