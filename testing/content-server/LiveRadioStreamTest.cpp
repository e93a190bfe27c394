// The live radio stream: an endless run of plain MP3 frames (no tag, no info frame) that a decoder plays as
// 22050 Hz mono, served without a length; a client takes what it needs and hangs up.
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "testing/content-server/ContentServerTestSupport.h"
#include "testing/content-server/LiveRadioStream.h"

namespace content_server {
namespace {

// One server for the suite, with the sample data.
class LiveRadioStreamTest : public ContentServerSuite {};

TEST_F(LiveRadioStreamTest, OneSecondIsBareFramesThatFollowThemselves) {
    const std::string& second = LiveRadioStream::secondOfAudio();
    ASSERT_GT(second.size(), 3000u);
    EXPECT_EQ(static_cast<unsigned char>(second[0]), 0xFF) << "starts with a frame, not a tag";
    EXPECT_EQ(second.find("Xing"), std::string::npos);
    EXPECT_EQ(second.find("Info"), std::string::npos);
    const DecodedMp3 three = decodeMp3(second + second + second);
    EXPECT_EQ(three.rate, 22050);
    EXPECT_EQ(three.channels, 1);
    EXPECT_NEAR(three.seconds, 3.0, 0.15);
}

TEST_F(LiveRadioStreamTest, ServerSendsTheStreamWithoutALengthUntilTheClientHangsUp) {
    auto http = client();
    std::string body;
    // The first seconds are sent at once (the server runs ahead of real time): take two and hang up.
    const size_t wanted = 2 * LiveRadioStream::secondOfAudio().size();
    std::string type;
    bool chunked = false;
    auto res = http.Get(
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
    const DecodedMp3 d = decodeMp3(body.substr(0, wanted));
    EXPECT_NEAR(d.seconds, 2.0, 0.15);
}

// The live playlist: a window that slides with the segment numbers and never ends; a segment is two seconds
// of the same frames; numbers not yet broadcast, negative or not numbers are not found.
TEST_F(LiveRadioStreamTest, PlaylistWindowSlidesAndSegmentsAreServedUpToTheNewest) {
    EXPECT_EQ(LiveRadioStream::playlist(0),
              "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n"
              "#EXTINF:2.0,\nlive-segment.mp3?n=0\n");
    const std::string later = LiveRadioStream::playlist(10);
    EXPECT_NE(later.find("#EXT-X-MEDIA-SEQUENCE:8\n#EXTINF:2.0,\nlive-segment.mp3?n=8\n"), std::string::npos);
    EXPECT_NE(later.find("live-segment.mp3?n=10\n"), std::string::npos);
    EXPECT_EQ(later.find("n=7"), std::string::npos);
    EXPECT_EQ(later.find("#EXT-X-ENDLIST"), std::string::npos);

    auto http = client();
    auto list = http.Get(LiveRadioStream::kPlaylistPath);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->status, 200);
    EXPECT_EQ(list->get_header_value("Content-Type"), "application/vnd.apple.mpegurl");
    EXPECT_EQ(list->body.rfind("#EXTM3U", 0), 0u);
    auto segment = http.Get(std::string(LiveRadioStream::kSegmentPath) + "?n=0");
    ASSERT_TRUE(segment);
    EXPECT_EQ(segment->status, 200);
    EXPECT_NEAR(decodeMp3(segment->body).seconds, 2.0, 0.15);
    for (const char* bad : {"?n=99999", "?n=-1", "?n=x1", "", "?n=123456789012345678901"}) {
        auto r = http.Get(std::string(LiveRadioStream::kSegmentPath) + bad);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 404) << bad;
    }
}

} // namespace
} // namespace content_server
