// The live radio stream: an endless run of plain MP3 frames (no tag, no info frame) that a decoder plays as
// 22050 Hz mono, served without a length; a client takes what it needs and hangs up.
#include <gtest/gtest.h>
#include <httplib.h>
#include <mpg123.h>

#include <string>
#include <vector>

#include "testing/content-server/ContentServer.h"
#include "testing/content-server/LiveRadioStream.h"
#include "testing/support/TempDirTestSupport.h"

namespace content_server {
namespace {

struct Decoded {
    long rate = 0;
    int channels = 0;
    double seconds = 0;
};

Decoded decodeMp3(const std::string& mp3) {
    Decoded d;
    if (mpg123_init() != MPG123_OK) return d;
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    if (!h) return d;
    mpg123_open_feed(h);
    std::vector<unsigned char> out(1 << 16);
    size_t got = 0, decoded = 0;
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
    if (d.rate > 0 && d.channels > 0) d.seconds = static_cast<double>(decoded) / 2 / d.channels / d.rate;
    return d;
}

TEST(LiveRadioStreamTest, OneSecondIsBareFramesThatFollowThemselves) {
    const std::string& second = LiveRadioStream::secondOfAudio();
    ASSERT_GT(second.size(), 3000u);
    EXPECT_EQ(static_cast<unsigned char>(second[0]), 0xFF) << "starts with a frame, not a tag";
    EXPECT_EQ(second.find("Xing"), std::string::npos);
    EXPECT_EQ(second.find("Info"), std::string::npos);
    const Decoded three = decodeMp3(second + second + second);
    EXPECT_EQ(three.rate, 22050);
    EXPECT_EQ(three.channels, 1);
    EXPECT_NEAR(three.seconds, 3.0, 0.15);
}

TEST(LiveRadioStreamTest, ServerSendsTheStreamWithoutALengthUntilTheClientHangsUp) {
    testing_support::TempDir dir;
    ContentServer server;
    auto status = server.start((dir.path() / "data").string());
    ASSERT_TRUE(status.ok()) << status.error().message;

    httplib::Client client("127.0.0.1", server.port());
    std::string body;
    // The first seconds are sent at once (the server runs ahead of real time): take two and hang up.
    const size_t wanted = 2 * LiveRadioStream::secondOfAudio().size();
    std::string type;
    bool chunked = false;
    auto res = client.Get(
        LiveRadioStream::kPath,
        [&](const httplib::Response& r) {
            type = r.get_header_value("Content-Type");
            chunked = !r.has_header("Content-Length");
            return true;
        },
        [&](const char* data, size_t length) {
            body.append(data, length);
            return body.size() < wanted;
        });
    EXPECT_EQ(type, "audio/mpeg");
    EXPECT_TRUE(chunked);
    ASSERT_GE(body.size(), wanted);
    const Decoded d = decodeMp3(body.substr(0, wanted));
    EXPECT_NEAR(d.seconds, 2.0, 0.15);
    server.stop();
}

// The live playlist: a window that slides with the segment numbers and never ends; a segment is two seconds
// of the same frames; numbers not yet broadcast, negative or not numbers are not found.
TEST(LiveRadioStreamTest, PlaylistWindowSlidesAndSegmentsAreServedUpToTheNewest) {
    EXPECT_EQ(LiveRadioStream::playlist(0),
              "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n"
              "#EXTINF:2.0,\nlive-segment.mp3?n=0\n");
    const std::string later = LiveRadioStream::playlist(10);
    EXPECT_NE(later.find("#EXT-X-MEDIA-SEQUENCE:8\n#EXTINF:2.0,\nlive-segment.mp3?n=8\n"), std::string::npos);
    EXPECT_NE(later.find("live-segment.mp3?n=10\n"), std::string::npos);
    EXPECT_EQ(later.find("n=7"), std::string::npos);
    EXPECT_EQ(later.find("#EXT-X-ENDLIST"), std::string::npos);

    testing_support::TempDir dir;
    ContentServer server;
    auto status = server.start((dir.path() / "data").string());
    ASSERT_TRUE(status.ok()) << status.error().message;
    httplib::Client client("127.0.0.1", server.port());
    auto list = client.Get(LiveRadioStream::kPlaylistPath);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->status, 200);
    EXPECT_EQ(list->get_header_value("Content-Type"), "application/vnd.apple.mpegurl");
    EXPECT_EQ(list->body.rfind("#EXTM3U", 0), 0u);
    auto segment = client.Get(std::string(LiveRadioStream::kSegmentPath) + "?n=0");
    ASSERT_TRUE(segment);
    EXPECT_EQ(segment->status, 200);
    EXPECT_NEAR(decodeMp3(segment->body).seconds, 2.0, 0.15);
    for (const char* bad : {"?n=99999", "?n=-1", "?n=x1", "", "?n=123456789012345678901"}) {
        auto r = client.Get(std::string(LiveRadioStream::kSegmentPath) + bad);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 404) << bad;
    }
    server.stop();
}

} // namespace
} // namespace content_server
