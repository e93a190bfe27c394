/*
 * Checks the content server's video addresses end to end: clips on disk are opened with FFmpeg's
 * demuxer, and HTTP replies are compared byte for byte with those same files. The suite shares one
 * server and one data folder, whose clips are made in the suite's set-up, so a test that removes a
 * clip must have it made again for the tests after it. The request count lives in the process-wide
 * VideoServant, so it is reset before each test.
 */
#include "testing/content-server/VideoServant.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/core/Files.h"
#include "testing/content-server/ContentServerTestSupport.h"
#include "testing/content-server/VideoFiles.h"
#include "testing/support/TempDirTestSupport.h"

namespace content_server {
namespace {

namespace fs = std::filesystem;

std::string wholeFile(const fs::path& p) {
    return core::files::readAll(p.string()).value_or("");
}

// The two error fields hold FFmpeg's return codes, negative on failure. After a failure the other
// fields keep their defaults, so an unreadable file reads as having no video, no sound and a
// length of 0.
struct ClipProbe {
    int openError = 0;
    int infoError = 0;
    bool hasVideo = false;
    bool hasAudio = false;
    double seconds = 0;
    int width = 0;
    int height = 0;
};

ClipProbe probe(const fs::path& file) {
    ClipProbe p;
    AVFormatContext* ctx = nullptr;
    p.openError = avformat_open_input(&ctx, file.c_str(), nullptr, nullptr);
    // avformat_open_input() frees the context itself when it fails, so this return needs no close;
    // past this point the close below must run on every path.
    if (p.openError < 0) return p;
    p.infoError = avformat_find_stream_info(ctx, nullptr);
    if (p.infoError >= 0) {
        for (unsigned i = 0; i < ctx->nb_streams; ++i) {
            const AVCodecParameters* par = ctx->streams[i]->codecpar;
            if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
                p.hasVideo = true;
                p.width = par->width;
                p.height = par->height;
            }
            if (par->codec_type == AVMEDIA_TYPE_AUDIO) p.hasAudio = true;
        }
        // FFmpeg counts the duration in units of 1/AV_TIME_BASE second, so 3000000 gives 3.0. An
        // unknown duration is a negative marker, which the test for > 0 leaves out.
        if (ctx->duration > 0) p.seconds = double(ctx->duration) / AV_TIME_BASE;
    }
    avformat_close_input(&ctx);
    return p;
}

// One server for the suite, with the sample data (its catalogue names course videos); its clips are encoded
// once.
class VideoServantTest : public ContentServerSuite {
protected:
    // This static function hides the base's, so the base's is called by hand, and first: the clips
    // go into the data folder it sets up.
    static void SetUpTestSuite() {
        ContentServerSuite::SetUpTestSuite();
        prepareVideos();
    }
    void SetUp() override { VideoServant::shared().reset(); }
    static fs::path file(const std::string& name) { return data() / VideoFiles::relativePath(name); }
};

TEST_F(VideoServantTest, ClipsAreRealVideosWithSoundOfTheirLength) {
    for (const auto& clip : VideoFiles::clips()) {
        SCOPED_TRACE(clip.name);
        const ClipProbe p = probe(file(clip.name));
        ASSERT_GE(p.openError, 0);
        ASSERT_GE(p.infoError, 0);
        EXPECT_TRUE(p.hasVideo);
        EXPECT_TRUE(p.hasAudio);
        EXPECT_EQ(p.width, VideoFiles::kWidth);
        EXPECT_EQ(p.height, VideoFiles::kHeight);
        // The tolerance leaves room for rounding to whole frames: a 3 s clip passes from 2.85 to
        // 3.15 s.
        EXPECT_NEAR(p.seconds, clip.seconds, 0.15);
    }
}

TEST_F(VideoServantTest, BadFilesDoNotOpenAsVideos) {
    const ClipProbe broken = probe(file(VideoFiles::kBrokenName));
    // Any of the three stages may turn the file down: FFmpeg can open a file by guessing its
    // format and only then find no usable stream.
    EXPECT_TRUE(broken.openError < 0 || broken.infoError < 0 || !broken.hasVideo);
    const ClipProbe truncated = probe(file(VideoFiles::kTruncatedName));
    EXPECT_TRUE(truncated.openError < 0 || truncated.infoError < 0 || !truncated.hasVideo);
    // The size shows that the file does hold data, so it fails to open for its missing index and
    // not for being empty.
    EXPECT_GT(fs::file_size(file(VideoFiles::kTruncatedName)), 1000u);
}

TEST_F(VideoServantTest, ASecondStartReusesTheFiles) {
    const auto before = fs::last_write_time(file("pattern-a"));
    // Gives ensure() something to make, while the unchanged time of "pattern-a" shows that a clip
    // already there is not written again.
    fs::remove(file("pattern-b"));
    // Called directly because VideoServant::prepareFiles() works once per folder in a process and
    // would not look at this folder again.
    ASSERT_TRUE(VideoFiles::ensure(data().string()).ok());
    EXPECT_EQ(fs::last_write_time(file("pattern-a")), before);
    EXPECT_TRUE(fs::exists(file("pattern-b"))) << "a missing clip is made again";
}

TEST_F(VideoServantTest, AFreshFolderGetsItsFilesOnTheFirstVideoRequest) {
    testing_support::TempDir other;
    std::ofstream(other.path() / "catalogue.json") << "{}"; // no sample data generation
    ContentServer second;
    ASSERT_TRUE(second.start(other.path().string()).ok());
    EXPECT_FALSE(fs::exists(other.path() / VideoFiles::relativePath("pattern-b")));
    httplib::Client c("127.0.0.1", second.port());
    auto res = c.Get(VideoServant::path("pattern-b"));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // EXPECT_TRUE on a comparison, not EXPECT_EQ, keeps a failure from printing whole binary
    // files.
    EXPECT_TRUE(res->body == wholeFile(other.path() / VideoFiles::relativePath("pattern-b")));
    EXPECT_GT(res->body.size(), 1000u);
}

TEST_F(VideoServantTest, ServesWholeFilesAndRanges) {
    const std::string whole = wholeFile(file("pattern-a"));
    const std::string size = std::to_string(whole.size());
    const std::vector<RangeCase> cases = {
        {"", 200, "", whole},
        {"bytes=0-99", 206, "bytes 0-99/" + size, whole.substr(0, 100)},
        {"bytes=1000-", 206, "bytes 1000-" + std::to_string(whole.size() - 1) + "/" + size,
         whole.substr(1000)},
        {"bytes=" + size + "-", 416, "bytes */" + size, ""},
        {"bytes=" + std::to_string(whole.size() + 500) + "-" + std::to_string(whole.size() + 900), 416,
         "bytes */" + size, ""},
    };
    expectRanges(VideoServant::path("pattern-a"), "video/mp4", cases);
    // Holds only if each case sends one GET and the refused ranges count too. It is checked before
    // the request for an unknown name, so that one cannot change the number.
    EXPECT_EQ(VideoServant::shared().requestCount(), cases.size());

    auto missing = client().Get(VideoServant::path("no-such-clip"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

TEST_F(VideoServantTest, CatalogueVideoAddressesAnswerAClip) {
    // The sample catalogue's course videos: stand-in files on disk, a good clip over HTTP (never the broken
    // or the truncated file, which some ids once answered), each the clip of its id.
    std::set<std::string> clips;
    for (const auto& entry : fs::directory_iterator(data() / "video")) {
        const std::string course = entry.path().filename().string();
        if (course.rfind("course_", 0) != 0 || entry.path().extension() != ".mp4") continue;
        SCOPED_TRACE(course);
        // Skips the seven characters of "course_"; stoul stops at the first non-digit, so
        // "course_12.mp4" gives 12.
        const auto id = static_cast<uint32_t>(std::stoul(course.substr(7)));
        const std::string clip = VideoFiles::courseClip(id).name;
        EXPECT_NE(clip, VideoFiles::kBrokenName);
        EXPECT_NE(clip, VideoFiles::kTruncatedName);
        clips.insert(clip);
        auto res = client().Get("/video/" + course, {{"Range", "bytes=0-99"}});
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 206);
        EXPECT_TRUE(res->body == wholeFile(file(clip)).substr(0, 100));
    }
    EXPECT_EQ(clips.size(), VideoFiles::clips().size()) << "the course videos use every good clip";
}

TEST_F(VideoServantTest, CutDropsTheConnectionMidFile) {
    const std::string whole = wholeFile(file("pattern-b"));
    auto c = client();
    std::string got;
    // The bytes are gathered by a receiver because httplib returns no response when the connection
    // drops inside the body.
    auto res = c.Get(VideoServant::path("pattern-b") + "?cut=5000", [&](const char* data, size_t n) {
        got.append(data, n);
        return true;
    });
    EXPECT_FALSE(res && res->status == 200 && got.size() == whole.size()) << "the reply must not complete";
    EXPECT_EQ(got.size(), 5000u);
    EXPECT_TRUE(got == whole.substr(0, got.size()));

    // The cut is a place in the file: a range that starts before it ends there too.
    got.clear();
    auto ranged = c.Get(VideoServant::path("pattern-b") + "?cut=5000", {{"Range", "bytes=4000-"}},
                        [&](const char* data, size_t n) {
                            got.append(data, n);
                            return true;
                        });
    // From byte 4000 up to the cut at byte 5000 leaves 1000 bytes.
    EXPECT_TRUE(got == whole.substr(4000, 1000));
}

TEST_F(VideoServantTest, ThrottledRepliesCarryTheSameBytes) {
    const std::string whole = wholeFile(file("pattern-c"));
    auto c = client();
    // Small pieces at a high rate: the pacing path runs without making the test slow.
    auto res = c.Get(VideoServant::path("pattern-c") + "?bps=4000000", {{"Range", "bytes=100-60099"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 206);
    // Both ends of a range are included: 100 to 60099 is 60000 bytes, about 15 ms at this rate.
    EXPECT_TRUE(res->body == whole.substr(100, 60000));
}

} // namespace
} // namespace content_server
