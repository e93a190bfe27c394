#include "testing/content-server/ContentServer.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "app/protocol/wire/GWCrypt.h"
#include "app/protocol/wire/WupPacketCodec.h"
#include "platform/core/Config.h"
#include "platform/core/Files.h"
#include "platform/core/Gzip.h"
#include "platform/core/Json.h"
#include "testing/content-server/ContentServerTestSupport.h"
#include "testing/content-server/SampleData.h"
#include "testing/support/TempDirTestSupport.h"

namespace content_server {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
    return core::files::readAll(p.string()).value_or("");
}

// One server with generated data for the whole suite (generation encodes and draws every sample), and a
// secret beside its data folder for the requests that try to leave it.
class ContentServerTest : public ContentServerSuite {
protected:
    static void SetUpTestSuite() {
        startServer(SampleData::Options(), [](const fs::path& root, SampleData::Options&) {
            std::ofstream(root / "secret.txt") << "top secret";
        });
    }
    static httplib::Client client() {
        auto c = ContentServerSuite::client();
        c.set_url_encode(false); // send paths exactly as written, hostile ones included
        return c;
    }
};

TEST_F(ContentServerTest, StartsOnAFreeLoopbackPortWithAGeneratedCatalogue) {
    EXPECT_GT(server_->port(), 0);
    EXPECT_EQ(server_->baseUrl(), "http://127.0.0.1:" + std::to_string(server_->port()));
    auto res = client().Get("/catalogue.json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
    auto catalogue = core::Json::parse(res->body);
    EXPECT_FALSE(catalogue["ages"].empty());
    EXPECT_EQ(catalogue["albums"].size(), 2u);
    ASSERT_EQ(catalogue["stories"].size(), 4u);
    for (const auto& story : catalogue["stories"]) {
        EXPECT_TRUE(fs::is_regular_file(data() / story["audio"].get<std::string>()));
        EXPECT_TRUE(fs::is_regular_file(data() / story["picture"].get<std::string>()));
    }
}

// Resuming downloads and players ask for ranges; answers follow the HTTP rules, never a length that
// underflows.
TEST_F(ContentServerTest, ServesByteRangesOfAnMp3ByTheHttpRules) {
    const std::string mp3 = readFile(data() / "audio/1001.mp3");
    ASSERT_GT(mp3.size(), 1000u);
    const std::string size = std::to_string(mp3.size());
    expectRanges(
        "/audio/1001.mp3", "audio/mpeg",
        {
            {"bytes=100-599", 206, "bytes 100-599/" + size, mp3.substr(100, 500)},
            {"bytes=" + std::to_string(mp3.size() - 10) + "-", 206,
             "bytes " + std::to_string(mp3.size() - 10) + "-" + std::to_string(mp3.size() - 1) + "/" + size,
             mp3.substr(mp3.size() - 10)},
            {"bytes=-10", 206,
             "bytes " + std::to_string(mp3.size() - 10) + "-" + std::to_string(mp3.size() - 1) + "/" + size,
             mp3.substr(mp3.size() - 10)},
            // A resume from a file already complete, or from past its end.
            {"bytes=" + size + "-", 416, "bytes */" + size, ""},
            {"bytes=" + std::to_string(mp3.size() + 5000) + "-", 416, "bytes */" + size, ""},
            {"bytes=-0", 416, "bytes */" + size, ""},
            {"bytes=9-3", 200, "", mp3}, // not a range: ignored
            {"", 200, "", mp3},
        });
}

TEST_F(ContentServerTest, SeveralRangesGiveEachPartWithTheFileSize) {
    const std::string mp3 = readFile(data() / "audio/1001.mp3");
    const std::string size = std::to_string(mp3.size());
    auto res = client().Get("/audio/1001.mp3", {{"Range", "bytes=0-9,500-599,-20"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 206);
    EXPECT_EQ(res->get_header_value("Content-Type").rfind("multipart/byteranges; boundary=", 0), 0u);
    EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(res->body.size()));
    size_t from = 0;
    for (auto [first, length] : {std::pair<size_t, size_t>{0, 10}, {500, 100}, {mp3.size() - 20, 20}}) {
        std::string part = "Content-Type: audio/mpeg\r\nContent-Range: bytes " + std::to_string(first) + "-" +
                           std::to_string(first + length - 1) + "/" + size + "\r\n\r\n" +
                           mp3.substr(first, length) + "\r\n--";
        size_t at = res->body.find(part, from);
        EXPECT_NE(at, std::string::npos) << "part at " << first;
        from = at == std::string::npos ? from : at + part.size();
    }
}

// A body may not cost memory without bound; the handler never sees one past the limit.
TEST_F(ContentServerTest, RefusesBodiesPastTheLimitWith413) {
    size_t before = server_->protocol().requestCount(ServerPaths::kWup);
    auto res = client().Post("/", std::string(net::LoopbackServer::kDefaultPayloadMaxLength + 1, 'x'),
                             "application/octet-stream");
    ASSERT_TRUE(res) << "no answer: " << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 413);
    EXPECT_EQ(server_->protocol().requestCount(ServerPaths::kWup), before);
}

// "Content-Encoding: gzip" beside "Content-Encrypt" names the layer under the cipher: the body reaches the
// dispatch as it came (an HTTP server that inflated it first would find only ciphertext).
TEST_F(ContentServerTest, DecodesBodiesGzippedUnderTheCipher) {
    UniPacket packet;
    packet.sServantName = "story";
    packet.sFuncName = "getLCConfig";
    const std::string key = core::Config::shared().string("tea.key.stat");
    auto wire = WupPacketCodec::encode(packet, key);
    ASSERT_TRUE(wire);
    auto res = client().Post("/", {{"Content-Encrypt", "qencrypt"}, {"Content-Encoding", "gzip"}},
                             std::string(wire->begin(), wire->end()), "application/octet-stream");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    auto received = server_->protocol().lastReceived(ServerPaths::kWup);
    ASSERT_TRUE(received && received->packet);
    EXPECT_EQ(received->packet->sFuncName, "getLCConfig");
    auto reply = WupPacketCodec::decode(
        JceByteView(reinterpret_cast<const uint8_t*>(res->body.data()), res->body.size()), key);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->sFuncName, "getLCConfig");

    // The same layers on a command-id JSON call.
    const core::Json envelope = {
        {"cid", 532},     {"stamp", 0},      {"lc", 141},
        {"user", 7},      {"device", "d"},   {"ticket", ""},
        {"condition", 0}, {"definition", 0}, {"request", {{"user", 7}, {"lastid", 0}, {"percount", 20}}}};
    const std::string zipped = core::gzip(envelope.dump());
    auto sealed =
        GWCrypt::encrypt(JceByteView(reinterpret_cast<const uint8_t*>(zipped.data()), zipped.size()),
                         core::Config::shared().string("tea.key.cid"));
    auto json = client().Post(ServerPaths::kStoryJson,
                              {{"Content-Encrypt", "qencrypt"}, {"Content-Encoding", "gzip"}},
                              std::string(sealed.begin(), sealed.end()), "application/octet-stream");
    ASSERT_TRUE(json);
    ASSERT_EQ(json->status, 200);
    EXPECT_EQ(core::Json::parse(json->body, nullptr, false).value("ret", -1), 0) << json->body;
    auto command = server_->protocol().lastReceived(ServerPaths::kStoryJson);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->envelope, envelope);
}

TEST_F(ContentServerTest, RefusesPathsThatLeaveTheDataFolder) {
    std::error_code ec;
    fs::create_symlink(root_->path() / "secret.txt", data() / "link.txt", ec);
    ASSERT_FALSE(ec);
    for (const char* path :
         {"/../secret.txt", "/audio/../../secret.txt", "/audio/%2e%2e/%2e%2e/secret.txt",
          "/audio/..%2f..%2fsecret.txt", "/..%5csecret.txt", "/link.txt", "/audio/.%00/x"}) {
        SCOPED_TRACE(path);
        auto res = client().Get(path);
        if (res) { // the server may also drop the connection outright
            EXPECT_NE(res->status, 200);
            EXPECT_EQ(res->body.find("top secret"), std::string::npos);
        }
    }
    fs::remove(data() / "link.txt");

    const fs::path base = data();
    EXPECT_EQ(ContentServer::resolveDataPath(base, "/audio/1001.mp3"), base / "audio/1001.mp3");
    EXPECT_EQ(ContentServer::resolveDataPath(base, "//audio//1001.mp3"), base / "audio/1001.mp3");
    for (const std::string& bad :
         std::vector<std::string>{"/", "/../x", "/./x", "/a\\b", "/a\nb", std::string("/a\0b", 4)}) {
        EXPECT_FALSE(ContentServer::resolveDataPath(base, bad)) << bad;
    }
    EXPECT_EQ(client().Get("/audio/none.mp3")->status, 404);
}

TEST_F(ContentServerTest, RegisteredHandlersAnswerTheirPathsFirst) {
    // The dispatch's own handler of the path again afterwards, for the tests after this one.
    struct Restore {
        ~Restore() { server_->protocol().reset(); }
    } restore;
    server_->handle("POST", "/story/", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("echo:" + req.body, "application/octet-stream");
    });
    auto c = client();
    auto res = c.Post("/story/", "packet", "application/octet-stream");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "echo:packet");
    auto unknown = c.Post("/nothing/", "x", "application/octet-stream");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
}

// Walks the MPEG audio frames of a file: every frame header must follow the previous frame exactly.
TEST_F(ContentServerTest, GeneratedMp3IsA32kbpsMonoFrameStreamThatDecodes) {
    std::string mp3 = readFile(data() / "audio/1002.mp3");
    auto byte = [&](size_t i) { return static_cast<unsigned char>(mp3[i]); };
    size_t pos = 0;
    if (mp3.compare(0, 3, "ID3") == 0) { // skip the ID3v2 tag (syncsafe size)
        pos =
            10 + ((byte(6) & 0x7f) << 21 | (byte(7) & 0x7f) << 14 | (byte(8) & 0x7f) << 7 | (byte(9) & 0x7f));
    }
    size_t end = mp3.size();
    if (end >= 128 && mp3.compare(end - 128, 3, "TAG") == 0) {
        end -= 128;
    }
    int frames = 0;
    while (pos + 4 <= end) {
        ASSERT_EQ(byte(pos), 0xFF) << "frame " << frames << " at " << pos;
        ASSERT_EQ(byte(pos + 1) & 0xE0, 0xE0);
        int version = (byte(pos + 1) >> 3) & 3; // 2 = MPEG-2
        int layer = (byte(pos + 1) >> 1) & 3;   // 1 = layer III
        int bitrateIndex = byte(pos + 2) >> 4;
        int rateIndex = (byte(pos + 2) >> 2) & 3;
        int padding = (byte(pos + 2) >> 1) & 1;
        int channelMode = byte(pos + 3) >> 6;
        ASSERT_EQ(version, 2);
        ASSERT_EQ(layer, 1);
        ASSERT_EQ(rateIndex, 0);   // 22050 Hz
        ASSERT_EQ(channelMode, 3); // mono
        if (frames > 0) {
            ASSERT_EQ(bitrateIndex, 4); // 32 kbps in MPEG-2 layer III (the first frame is the info frame)
        }
        int bitrate =
            std::array{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}[bitrateIndex] * 1000;
        pos += 72 * bitrate / 22050 + padding;
        ++frames;
    }
    EXPECT_EQ(pos, end);
    EXPECT_GE(frames, 3 * 22050 / 576);

    // And a real decoder agrees: about three seconds of 22050 Hz mono.
    const DecodedMp3 decoded = decodeMp3(mp3);
    EXPECT_FALSE(decoded.failed);
    EXPECT_EQ(decoded.rate, 22050);
    EXPECT_EQ(decoded.channels, 1);
    EXPECT_NEAR(decoded.seconds, 3.0, 0.1);
}

TEST_F(ContentServerTest, PicturesArePngsOfTheirSize) {
    struct Case {
        const char* file;
        int size;
    };
    for (auto c : {Case{"images/album_101.png", 200}, Case{"images/story_1003.png", 160},
                   Case{"images/category_12.png", 120}}) {
        SCOPED_TRACE(c.file);
        std::string png = readFile(data() / c.file);
        ASSERT_GE(png.size(), 8u);
        EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        cairo_surface_t* s = cairo_image_surface_create_from_png((data() / c.file).c_str());
        ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
        EXPECT_EQ(cairo_image_surface_get_width(s), c.size);
        EXPECT_EQ(cairo_image_surface_get_height(s), c.size);
        cairo_surface_destroy(s);
    }
}

TEST(ContentServerData, AFolderWithContentIsLeftAlone) {
    testing_support::TempDir dir;
    std::ofstream(dir / "mine.txt") << "mine";
    ContentServer server;
    ASSERT_TRUE(server.start(dir.str()).ok());
    EXPECT_FALSE(fs::exists(dir / "catalogue.json"));
    httplib::Client c("127.0.0.1", server.port());
    auto res = c.Get("/mine.txt");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "mine");
}

// The enciphered story files: each the container the app reads (tag, algorithm, a, b, c, body) around the
// story's MP3; that the app's decipher gives the MP3 back is checked by the app's loader tests.
TEST_F(ContentServerTest, ServesEachStoryInEveryContainerForm) {
    const std::string mp3 = readFile(data() / "audio/1002.mp3");
    const std::string tag(reinterpret_cast<const char*>(SampleData::kFormatTag), 16);
    using Kind = SampleData::SealedKind;
    for (auto kind : {Kind::Algorithm0, Kind::Algorithm2, Kind::Algorithm3, Kind::Headerless}) {
        const auto settings = SampleData::sealSettings(kind);
        const std::string path = SampleData::sealedPath(1002, kind);
        SCOPED_TRACE(path);
        auto res = client().Get("/" + path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        const std::string& file = res->body;
        EXPECT_TRUE(file == readFile(data() / path));
        if (!settings.header) {
            ASSERT_EQ(file.size(), mp3.size());
            EXPECT_NE(file.substr(0, 16), tag);
            for (size_t i = 0; i < mp3.size(); i += 97) {
                EXPECT_EQ(static_cast<unsigned char>(file[i]), static_cast<unsigned char>(~mp3[i] & 0xff));
            }
            continue;
        }
        ASSERT_EQ(file.size(), mp3.size() + 20);
        EXPECT_EQ(file.substr(0, 16), tag);
        EXPECT_EQ(static_cast<int>(static_cast<unsigned char>(file[16])), settings.algorithm);
        EXPECT_EQ(static_cast<unsigned char>(file[17]), settings.a);
        EXPECT_EQ(static_cast<unsigned char>(file[18]), settings.b);
        EXPECT_EQ(static_cast<unsigned char>(file[19]), settings.c);
        EXPECT_NE(file.substr(20, 64), mp3.substr(0, 64)); // the body is transformed
    }
    // Algorithm 3 is its own inverse; algorithm 2 needs c != 0.
    auto three = SampleData::sealSettings(Kind::Algorithm3);
    three.header = false;
    EXPECT_TRUE(SampleData::sealStory(SampleData::sealStory(mp3, three), three) == mp3);
    EXPECT_NE(SampleData::sealSettings(Kind::Algorithm2).c, 0);
}

// What each fault mode puts on the wire for a ranged and an unranged GET.
TEST_F(ContentServerTest, FaultModesMisbehaveAsTold) {
    const std::string path = "/" + SampleData::sealedPath(1001, SampleData::SealedKind::Algorithm2);
    const std::string file = readFile(data() / path.substr(1));
    const std::string size = std::to_string(file.size());
    using Mode = FileFault::Mode;
    struct Case {
        std::string name;
        FileFault fault;
        std::string range;
        bool complete; // the reply arrives whole
        int status;
        std::string contentRange;
        std::string contentLength; // "" = none
        std::string body;          // what arrives (a prefix when cut)
    };
    const std::vector<Case> cases = {
        {"cut", {Mode::CutAfter, 1000}, "", false, 0, "", "", file.substr(0, 1000)},
        {"cut in a range", {Mode::CutAfter, 700}, "bytes=300-", false, 0, "", "", file.substr(300, 700)},
        {"200 to a range", {Mode::IgnoreRange}, "bytes=300-", true, 200, "", size, file},
        {"error page", {Mode::ErrorPage}, "bytes=300-", true, 500, "", "", ""},
        {"no length", {Mode::None, 0, 500, true}, "", true, 200, "", "", file},
        {"no length, range",
         {Mode::None, 0, 500, true},
         "bytes=300-",
         true,
         206,
         "bytes 300-" + std::to_string(file.size() - 1) + "/" + size,
         "",
         file.substr(300)},
        {"no length, cut", {Mode::CutAfter, 900, 500, true}, "", false, 0, "", "", file.substr(0, 900)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_->setFileFault(path, c.fault);
        std::string body;
        httplib::Headers headers;
        if (!c.range.empty()) headers.emplace("Range", c.range);
        auto res = client().Get(path, headers, [&](const char* data, size_t n) {
            body.append(data, n);
            return true;
        });
        if (!c.complete) {
            EXPECT_FALSE(res) << "the connection should have dropped";
            EXPECT_TRUE(body == c.body) << body.size() << " bytes";
            continue;
        }
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        EXPECT_EQ(res->get_header_value("Content-Range"), c.contentRange);
        if (c.status == 500) {
            EXPECT_EQ(res->get_header_value("Content-Type"), "text/html");
            EXPECT_NE(body.find("<html>"), std::string::npos);
        } else {
            EXPECT_EQ(res->get_header_value("Content-Length"), c.contentLength);
            EXPECT_TRUE(body == c.body) << body.size() << " bytes";
        }
    }
    // A fault lasts for its number of requests, then the file is served normally; every GET is logged.
    auto res = client().Get(path, {{"Range", "bytes=10-"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 206);
    EXPECT_TRUE(res->body == file.substr(10));
    auto log = server_->filesRequested(path);
    ASSERT_EQ(log.size(), cases.size() + 1);
    EXPECT_EQ(log[1], "bytes=300-");
    EXPECT_EQ(log.back(), "bytes=10-");
    server_->clearFileFaults();
    EXPECT_TRUE(server_->filesRequested(path).empty());
}

// File replies carry validators as a web server's do, and a range is served only of the version that
// "If-Range" names: a file changed on the server (another body, the same length) comes whole.
TEST_F(ContentServerTest, FileRepliesCarryValidatorsAndHonourIfRange) {
    server_->clearFileFaults();
    const std::string path = "/" + SampleData::sealedPath(1001, SampleData::SealedKind::Algorithm2);
    const std::string file = readFile(data() / path.substr(1));
    auto plain = client().Get(path);
    ASSERT_TRUE(plain);
    const std::string etag = plain->get_header_value("ETag");
    const std::string modified = plain->get_header_value("Last-Modified");
    ASSERT_GE(etag.size(), 3u);
    EXPECT_EQ(etag.front(), '"') << "a strong tag";
    EXPECT_EQ(modified.substr(modified.size() - 4), " GMT");

    FileFault changed;
    changed.body = std::string(file.size(), 'x');
    FileFault bare;
    bare.withoutValidators = true;
    struct Case {
        const char* name;
        std::optional<FileFault> fault;
        std::string ifRange;
        int status;
        bool tagged;
    };
    const Case cases[] = {
        {"the same tag: the range", std::nullopt, etag, 206, true},
        {"the same date: the range", std::nullopt, modified, 206, true},
        {"another tag: the whole file", std::nullopt, "\"other\"", 200, true},
        {"the file changed: the whole new file", changed, etag, 200, true},
        {"no validators: the whole file", bare, etag, 200, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault) server_->setFileFault(path, *c.fault);
        auto res = client().Get(path, {{"Range", "bytes=300-"}, {"If-Range", c.ifRange}});
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        EXPECT_EQ(res->has_header("ETag"), c.tagged);
        EXPECT_EQ(res->has_header("Last-Modified"), c.tagged);
        const std::string& served = c.fault && c.fault->body ? *c.fault->body : file;
        EXPECT_TRUE(res->body == (c.status == 206 ? served.substr(300) : served)) << res->body.size();
        if (c.fault && c.fault->body) EXPECT_NE(res->get_header_value("ETag"), etag);
    }
    server_->clearFileFaults();
}

// The request log keeps the paths asked for most recently: a server that serves many files for hours keeps
// kMaxPathsLogged of them, and the one asked for least recently is the one forgotten.
TEST_F(ContentServerTest, RequestLogForgetsThePathAskedForLeastRecently) {
    server_->clearFileFaults();
    const size_t paths = ContentServer::kMaxPathsLogged + 1;
    fs::create_directories(data() / "log-bound");
    auto pathOf = [](size_t i) { return "/log-bound/" + std::to_string(i) + ".txt"; };
    for (size_t i = 0; i < paths; ++i) {
        std::ofstream(data() / "log-bound" / (std::to_string(i) + ".txt")) << i;
    }
    auto c = client();
    c.set_keep_alive(true);
    // Every path but the last, the first of them again (now the most recent), then the last.
    for (size_t i = 0; i + 1 < paths; ++i) {
        ASSERT_EQ(c.Get(pathOf(i))->status, 200) << pathOf(i);
    }
    ASSERT_EQ(c.Get(pathOf(0), {{"Range", "bytes=0-0"}})->status, 206);
    ASSERT_EQ(c.Get(pathOf(paths - 1))->status, 200);

    EXPECT_EQ(server_->filesRequested(pathOf(0)), (std::vector<std::string>{"", "bytes=0-0"}));
    EXPECT_TRUE(server_->filesRequested(pathOf(1)).empty()) << "the least recent path is forgotten";
    EXPECT_EQ(server_->filesRequested(pathOf(2)).size(), 1u);
    EXPECT_EQ(server_->filesRequested(pathOf(paths - 1)).size(), 1u);
    // A forgotten path asked for again starts a log of its own.
    ASSERT_EQ(c.Get(pathOf(1))->status, 200);
    EXPECT_EQ(server_->filesRequested(pathOf(1)).size(), 1u);
    EXPECT_TRUE(server_->filesRequested(pathOf(2)).empty());
    server_->clearFileFaults();
    EXPECT_TRUE(server_->filesRequested(pathOf(0)).empty());
}

// A file that changed between attempts: the next GETs get the new body (its own length, ranges against
// it), then the file again.
TEST_F(ContentServerTest, AChangedFileServesItsNewBodyForItsAttempts) {
    const std::string path = "/audio/1002.mp3";
    const std::string file = readFile(data() / "audio/1002.mp3");
    const std::string changed = std::string(file.size() + 5000, 'x').replace(0, 6, "second");
    FileFault fault;
    fault.body = changed;
    fault.times = 2;
    server_->setFileFault(path, fault);
    auto whole = client().Get(path);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->get_header_value("Content-Length"), std::to_string(changed.size()));
    EXPECT_TRUE(whole->body == changed);
    auto ranged = client().Get(path, {{"Range", "bytes=100-"}});
    ASSERT_TRUE(ranged);
    EXPECT_EQ(ranged->status, 206);
    EXPECT_EQ(ranged->get_header_value("Content-Range"),
              "bytes 100-" + std::to_string(changed.size() - 1) + "/" + std::to_string(changed.size()));
    EXPECT_TRUE(ranged->body == changed.substr(100));
    auto after = client().Get(path);
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->body == file);
    // With a cut: the new body's first bytes, then the connection drops.
    fault.mode = FileFault::Mode::CutAfter;
    fault.bytes = 50;
    fault.times = 1;
    server_->setFileFault(path, fault);
    std::string body;
    auto cut = client().Get(path, [&](const char* d, size_t n) {
        body.append(d, n);
        return true;
    });
    EXPECT_FALSE(cut);
    EXPECT_TRUE(body == changed.substr(0, 50));
    server_->clearFileFaults();
}

// A stalled reply sends its first bytes and then nothing until released; releasing drops the connection.
TEST_F(ContentServerTest, StallHoldsTheReplyUntilReleased) {
    const std::string path = "/audio/1003.mp3";
    const std::string file = readFile(data() / "audio/1003.mp3");
    server_->setFileFault(path, {FileFault::Mode::Stall, 2000});
    std::mutex mutex;
    std::condition_variable cv;
    std::string body;
    bool done = false;
    bool ok = true;
    std::thread reader([&] {
        auto c = client();
        c.set_read_timeout(20, 0); // a stall must not end by itself within the test
        auto res = c.Get(path, [&](const char* data, size_t n) {
            std::lock_guard<std::mutex> lock(mutex);
            body.append(data, n);
            cv.notify_all();
            return true;
        });
        std::lock_guard<std::mutex> lock(mutex);
        ok = static_cast<bool>(res);
        done = true;
        cv.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return body.size() >= 2000; }));
        EXPECT_FALSE(done);
    }
    server_->releaseStalls();
    {
        std::unique_lock<std::mutex> lock(mutex);
        EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return done; }));
    }
    reader.join();
    EXPECT_FALSE(ok);
    EXPECT_TRUE(body == file.substr(0, 2000));
    server_->clearFileFaults();
}

// The pages the program points the app's web links at (the settings' about and feedback pages) answer with
// their page, and every link on them leads to a page of the server.
TEST_F(ContentServerTest, TheWebLinksPagesAnswerAndTheirLinksStayOnTheServer) {
    const std::vector<std::pair<std::string, std::string>> pages = {{"/web/site", "官方网站"},
                                                                    {"/web/weibo/tencent", "腾讯官方微博"},
                                                                    {"/web/weibo/sina", "新浪官方微博"},
                                                                    {"/web/faq", "常见问题"}};
    for (const auto& [path, title] : pages) {
        auto res = client().Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 200) << path;
        EXPECT_NE(res->body.find("<title>" + title + "</title>"), std::string::npos) << path;
        for (size_t at = res->body.find("href=\""); at != std::string::npos;
             at = res->body.find("href=\"", at + 1)) {
            const size_t from = at + 6;
            const std::string link = res->body.substr(from, res->body.find('"', from) - from);
            auto linked = client().Get(link);
            ASSERT_TRUE(linked) << path << " -> " << link;
            EXPECT_EQ(linked->status, 200) << path << " -> " << link;
        }
    }
}

} // namespace
} // namespace content_server
