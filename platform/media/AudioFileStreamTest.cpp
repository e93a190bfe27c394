/*
 * Drives the stream parser with encoded tones, damaged files and made-up headers cut into uneven
 * pieces, then compares what its listeners reported with the bytes that went in. A Collector owns
 * one parser and also receives its callbacks; since these run inside parseBytes(), the results are
 * complete as soon as feed() returns. Tests that damage a file usually run an undamaged copy
 * through a second Collector and use its packet sizes as the reference. Seek tests must feed the
 * file first, because exact offsets exist only for packets the parser has already reported.
 */
#include "platform/media/AudioFileStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "platform/media/AudioFile.h"
#include "platform/media/MediaTestSupport.h"
#include "platform/media/Mp3Decoder.h"

namespace media {
namespace {

// Feeds bytes to a parser in pieces of varying size and records what it reports.
struct Collector {
    std::vector<StreamProperty> properties;
    std::vector<uint8_t> packetBytes; // every packet's bytes, in order
    // Filled only for packets that come with descriptions, so it stays empty for PCM; there
    // packetBytes and callsWithoutDescriptions are what a test can check.
    std::vector<uint32_t> packetSizes;
    size_t callsWithoutDescriptions = 0;
    std::unique_ptr<AudioFileStream> stream;
    core::Status lastStatus;

    // Both listeners capture `this`, so a Collector must stay where it was built: after a move the
    // callbacks would still write to the old object.
    Collector() {
        stream = AudioFileStream::open([this](StreamProperty p, uint32_t&) { properties.push_back(p); },
                                       [this](const uint8_t* data, uint32_t bytes, uint32_t packets,
                                              const PacketDescription* descriptions) {
                                           if (!descriptions) {
                                               ++callsWithoutDescriptions;
                                               packetBytes.insert(packetBytes.end(), data, data + bytes);
                                               return;
                                           }
                                           for (uint32_t i = 0; i < packets; ++i) {
                                               const auto& d = descriptions[i];
                                               // Checked before the copy, so a description that
                                               // reaches past the block is never read. A failed
                                               // ASSERT returns from this listener only; the test
                                               // goes on with the packet missing.
                                               ASSERT_LE(d.startOffset + d.dataByteSize, bytes);
                                               packetBytes.insert(packetBytes.end(), data + d.startOffset,
                                                                  data + d.startOffset + d.dataByteSize);
                                               packetSizes.push_back(d.dataByteSize);
                                           }
                                       });
    }

    // Cycles through `pieces` until the bytes run out. The list must not be empty and needs at
    // least one non-zero size, or the loop cannot advance. Empty `bytes` means parseBytes() is not
    // called at all.
    void feed(const std::vector<uint8_t>& bytes, std::vector<size_t> pieces = {1, 7, 333, 2048, 5}) {
        size_t at = 0;
        for (size_t i = 0; at < bytes.size(); ++i) {
            const size_t n = std::min(pieces[i % pieces.size()], bytes.size() - at);
            // A copy, so that reading past the piece would be caught by the address sanitizer.
            std::vector<uint8_t> piece(bytes.begin() + std::ptrdiff_t(at),
                                       bytes.begin() + std::ptrdiff_t(at + n));
            // Each piece overwrites the status of the one before, so after feed() a test sees the
            // result of the last piece alone.
            lastStatus = stream->parseBytes(piece.data(), piece.size());
            at += n;
        }
    }
};

// Encodes a two-second mono tone with an ID3v2 tag in front. id3Size is then the offset where the
// first frame must be found.
class Mp3StreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        tone = makeTone(44100, 1, 440.0, 2.0, 0.5);
        Mp3EncoderSettings settings;
        settings.bitRate = 64;
        settings.writeId3 = true;
        settings.tags.title = "小熊过河";
        settings.tags.artist = "Mowlo";
        mp3 = testing::encodeTone(tone, settings);
        ASSERT_FALSE(mp3.empty());
        id3Size = id3v2TagSize(mp3.data(), mp3.size());
        // The tag header alone takes 10 bytes, so this makes sure the tag has a body to skip.
        ASSERT_GT(id3Size, 10u);
    }
    PcmBuffer tone;
    std::vector<uint8_t> mp3;
    size_t id3Size = 0;
};

TEST_F(Mp3StreamTest, ReportsPropertiesAndEveryFrameOfAnEncodedFile) {
    Collector c;
    c.feed(mp3);
    ASSERT_TRUE(c.lastStatus.ok());
    const std::vector<StreamProperty> expected{
        StreamProperty::FileFormat, StreamProperty::DataFormat, StreamProperty::DataOffset,
        StreamProperty::AudioDataPacketCount, StreamProperty::ReadyToProducePackets};
    EXPECT_EQ(c.properties, expected);
    EXPECT_EQ(c.stream->dataOffset(), int64_t(id3Size));
    const auto format = c.stream->dataFormat();
    ASSERT_TRUE(format);
    EXPECT_EQ(format->formatId, kFormatMPEGLayer3);
    EXPECT_EQ(format->sampleRate, 44100);
    EXPECT_EQ(format->channelsPerFrame, 1u);
    EXPECT_EQ(format->framesPerPacket, 1152u);

    // Nothing lost, nothing invented: the packets are exactly the bytes after the tag.
    EXPECT_EQ(c.packetBytes, std::vector<uint8_t>(mp3.begin() + std::ptrdiff_t(id3Size), mp3.end()));
    // The Info frame counts the audio frames after it.
    ASSERT_TRUE(c.stream->audioDataPacketCount());
    // The Info frame is itself reported as a packet but is not in its own count, hence the one
    // extra.
    EXPECT_EQ(c.packetSizes.size(), *c.stream->audioDataPacketCount() + 1);
    // A 64 kbit/s frame at 44100 Hz works out at 208.98 bytes, and frames are whole bytes long, so
    // the measured average can only come close to 64000.
    EXPECT_NEAR(c.stream->bitRate(), 64000, 1500);
    EXPECT_LE(c.stream->maximumPacketSize(), c.stream->packetSizeUpperBound());
    const double duration = c.stream->estimatedDuration(mp3.size());
    // Two seconds are 88200 samples, or 76.6 frames of 1152. Whole frames make that at least 77
    // (2.011 s), and the limit of 2.1 s leaves room for encoder delay and padding up to 80 frames.
    EXPECT_GE(duration, 2.0);
    EXPECT_LT(duration, 2.1);
}

TEST_F(Mp3StreamTest, DurationWithoutInfoFrameComesFromByteCountAndBitRate) {
    Mp3EncoderSettings settings;
    settings.bitRate = 32;
    // With an Info frame the duration would come from its count, and the estimate from the bit
    // rate would go untested.
    settings.writeInfoTag = false;
    const auto bytes = testing::encodeTone(makeTone(22050, 2, 300.0, 3.0, 0.3), settings);
    Collector c;
    c.feed(bytes);
    EXPECT_FALSE(c.stream->audioDataPacketCount());
    EXPECT_EQ(c.stream->dataOffset(), 0);
    EXPECT_EQ(c.stream->dataFormat()->framesPerPacket, 576u); // MPEG-2 layer III
    // At 32 kbit/s a second takes 4000 bytes, so three seconds are about 12000. The tolerance of
    // 0.1 s is a little under four frames of 576 samples.
    EXPECT_NEAR(c.stream->estimatedDuration(bytes.size()), 3.0, 0.1);
    EXPECT_EQ(c.stream->estimatedDuration(0), 0.0);
}

TEST_F(Mp3StreamTest, DecodedPacketsFollowTheSourceTone) {
    Collector c;
    c.feed(mp3);
    auto decoder = Mp3Decoder::create();
    ASSERT_TRUE(decoder.ok());
    PcmBuffer decoded;
    // Packets handed over one at a time, as an output queue does.
    size_t at = 0;
    // packetBytes holds the packets back to back, so adding up the sizes finds the start of each
    // one.
    for (uint32_t size : c.packetSizes) {
        ASSERT_TRUE((*decoder)->decode(c.packetBytes.data() + at, size, decoded.samples).ok());
        at += size;
    }
    decoded.sampleRate = (*decoder)->sampleRate();
    decoded.channels = (*decoder)->channels();
    EXPECT_EQ(decoded.sampleRate, 44100);
    EXPECT_EQ(decoded.channels, 1);
    // Encoder and decoder delay and the padding of the last frame change the length; the allowance
    // is 3504 samples, about 80 ms.
    EXPECT_NEAR(double(decoded.frames()), double(tone.frames()), 2 * 1152.0 + 1200);
    EXPECT_GT(testing::bestCorrelation(tone, decoded), 0.97);
    // Measures the middle half only, from one quarter in, so that delay and padding at the ends do
    // not lower the level. Samples and frames can be mixed here because the tone is mono.
    const auto levels =
        measureLevels(decoded.samples.data() + decoded.samples.size() / 4, decoded.frames() / 2, 1);
    // The mean level of a sine is its peak divided by the square root of 2: 0.5 gives about 0.354.
    EXPECT_NEAR(levels[0].averagePower, 0.5 / std::sqrt(2.0), 0.03);

    // The whole-file helper gives the same audio.
    auto whole = Mp3Decoder::decodeAll(mp3.data(), mp3.size());
    ASSERT_TRUE(whole.ok());
    EXPECT_NEAR(double(whole->frames()), double(decoded.frames()), 1152.0);
}

TEST_F(Mp3StreamTest, SeekAnswersExactOffsetsForSeenPacketsAndEstimatesBeyond) {
    Collector c;
    c.feed(mp3);
    auto exact = c.stream->seek(10);
    ASSERT_TRUE(exact.ok());
    EXPECT_FALSE(exact->estimated);
    uint32_t expected = 0;
    // Packet 10 starts where packets 0 to 9 end. The Info frame is packet 0, so its size belongs
    // in the sum.
    for (size_t i = 0; i < 10; ++i)
        expected += c.packetSizes[i];
    EXPECT_EQ(exact->byteOffset, int64_t(expected));

    // Feeding from there reports the packets from the tenth on.
    Collector fresh;
    fresh.feed(mp3);
    ASSERT_TRUE(fresh.stream->seek(10).ok());
    // Drops what the first pass collected, so that the counts below cover only packets reported
    // after the seek.
    fresh.packetBytes.clear();
    fresh.packetSizes.clear();
    // seek() answers relative to dataOffset(), so the tag size has to be added to get a position
    // in the file.
    std::vector<uint8_t> rest(mp3.begin() + std::ptrdiff_t(id3Size + expected), mp3.end());
    fresh.feed(rest);
    EXPECT_EQ(fresh.packetSizes.size(), c.packetSizes.size() - 10);

    auto estimated = c.stream->seek(100000);
    ASSERT_TRUE(estimated.ok());
    EXPECT_TRUE(estimated->estimated);
    EXPECT_FALSE(c.stream->seek(-1).ok());
    // Nothing was fed, so the data format is unknown and even packet 0 has no answer.
    auto unopened = AudioFileStream::open(nullptr, nullptr);
    EXPECT_FALSE(unopened->seek(0).ok());
}

TEST_F(Mp3StreamTest, GarbageBetweenFramesIsSkippedAndTruncationNeverReportsAPartialFrame) {
    Collector clean;
    clean.feed(mp3);
    const size_t frames = clean.packetSizes.size();

    // Garbage (with stray sync bytes) between the third and fourth frame.
    std::vector<uint8_t> dirty(mp3.begin(), mp3.end());
    size_t third = id3Size + clean.packetSizes[0] + clean.packetSizes[1] + clean.packetSizes[2];
    // The last three bytes begin with a sync word and touch the real frame, so a header read there
    // takes its fourth byte from that frame. The parser must reject it without losing the frame.
    const std::vector<uint8_t> junk{0xFF, 0xFB, 0x00, 0x12, 0xFF, 0xE0, 0x55, 0xFF, 0xFF, 0xFB, 0x90};
    dirty.insert(dirty.begin() + std::ptrdiff_t(third), junk.begin(), junk.end());
    Collector withJunk;
    withJunk.feed(dirty);
    EXPECT_EQ(withJunk.packetSizes.size(), frames);
    // Equal sizes in the same order show that no frame was dropped, added or cut short around the
    // junk.
    EXPECT_EQ(withJunk.packetSizes, clean.packetSizes);

    // Cut in the middle of a frame: the frames before it are all there, the cut one never is.
    const size_t cut = third + clean.packetSizes[3] / 2;
    Collector truncated;
    truncated.feed(std::vector<uint8_t>(mp3.begin(), mp3.begin() + std::ptrdiff_t(cut)));
    EXPECT_EQ(truncated.packetSizes.size(), 3u);
}

TEST(AudioFileStreamGarbageTest, HostileInputNeverCrashesOrReportsBytesItWasNotGiven) {
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<uint8_t> noise(20000);
    for (auto& b : noise)
        b = uint8_t(random());
    std::vector<uint8_t> syncs;
    for (int i = 0; i < 3000; ++i)
        syncs.insert(syncs.end(), {0xFF, 0xFB, 0x90, 0x64});
    const std::vector<uint8_t> allFF(5000, 0xFF);
    // An ID3 header that claims far more than the bytes that follow.
    std::vector<uint8_t> lyingTag{'I', 'D', '3', 3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F};
    // A syncsafe size carries 7 bits a byte, so four bytes of 0x7F claim 268435455 bytes while
    // only 400 follow.
    lyingTag.insert(lyingTag.end(), syncs.begin(), syncs.begin() + 400);
    // An ID3 header whose size is not syncsafe (not a tag at all).
    std::vector<uint8_t> badTag{'I', 'D', '3', 3, 0, 0, 0x80, 0xFF, 0xFF, 0xFF};
    badTag.insert(badTag.end(), noise.begin(), noise.begin() + 1000);
    const std::vector<uint8_t> riffOnly{'R', 'I', 'F', 'F', 0xFF, 0xFF, 0xFF, 0xFF, 'W',  'A',
                                        'V', 'E', 'f', 'm', 't',  ' ',  0xFF, 0xFF, 0xFF, 0x7F};
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases{
        {"noise", noise},
        {"bare sync headers", syncs},
        {"all 0xFF", allFF},
        {"lying ID3 size", lyingTag},
        {"bad ID3 size", badTag},
        {"truncated RIFF", riffOnly},
        {"empty", {}},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // Single bytes split every header across calls; the mixed sizes also give the parser long
        // stretches at once.
        for (std::vector<size_t> pieces : {std::vector<size_t>{1}, std::vector<size_t>{3, 2048, 17}}) {
            Collector c;
            c.feed(bytes, pieces);
            // Noise may happen to look like frames, so no packet count is expected, only that no
            // more bytes come out than went in.
            EXPECT_LE(c.packetBytes.size(), bytes.size());
            (void)c.stream->estimatedDuration(bytes.size());
            (void)c.stream->seek(3);
        }
    }
}

// A feeder may hand over an empty read (end of a download, a zero-length chunk) before any byte.
TEST(AudioFileStreamGarbageTest, EmptyReadsBeforeAnyByteAreAccepted) {
    Collector c;
    EXPECT_TRUE(c.stream->parseBytes(nullptr, 0, false).ok());
    EXPECT_TRUE(c.stream->parseBytes(nullptr, 0, true).ok());
    // Two bytes are too few to recognise a WAVE header, so nothing may be announced yet.
    const std::vector<uint8_t> riff{'R', 'I'};
    EXPECT_TRUE(c.stream->parseBytes(riff.data(), riff.size(), false).ok());
    EXPECT_TRUE(c.properties.empty());
    EXPECT_TRUE(c.packetBytes.empty());
}

TEST(AudioFileStreamGarbageTest, ATagThatUnderstatesItsSizeIsScannedPastToTheFirstFrame) {
    const auto tone = makeTone(44100, 2, 440.0, 0.5, 0.5);
    Mp3EncoderSettings settings;
    settings.writeId3 = true;
    settings.tags.artist = "An artist with a fairly long name";
    auto mp3 = testing::encodeTone(tone, settings);
    // Must be read before the size bytes are overwritten below, as it is the true offset of the
    // first frame.
    const size_t real = id3v2TagSize(mp3.data(), mp3.size());
    Collector honest;
    honest.feed(mp3);
    // Claim 20 bytes of tag body: the rest of the tag reads as garbage, then the frames follow.
    mp3[6] = mp3[7] = mp3[8] = 0;
    // Bytes 6 to 9 hold the size, so the tag now seems to end at 10 + 20 = 30, well inside its
    // real body.
    mp3[9] = 20;
    Collector lying;
    lying.feed(mp3);
    EXPECT_EQ(lying.stream->dataOffset(), int64_t(real));
    EXPECT_EQ(lying.packetSizes, honest.packetSizes);
}

TEST(AudioFileStreamWaveTest, WaveStreamsGiveConstantSizePacketsAndTheirByteCount) {
    const auto tone = makeTone(11025, 2, 500.0, 1.0, 0.25);
    const std::string wav = encodeWav(tone, 4096);
    Collector c;
    // The first two pieces end at byte 1099, inside the 4096-byte header. The third ends at 5099,
    // which is 1003 bytes into the samples and three bytes into a 4-byte packet, so the parser has
    // to carry both a partial header and a partial packet over to the next call.
    c.feed(std::vector<uint8_t>(wav.begin(), wav.end()), {100, 999, 4000});
    ASSERT_TRUE(c.lastStatus.ok());
    EXPECT_EQ(c.stream->dataOffset(), 4096);
    EXPECT_EQ(c.stream->dataFormat(), StreamDescription::pcm16(11025, 2));
    EXPECT_EQ(c.stream->audioDataByteCount(), tone.samples.size() * 2);
    EXPECT_EQ(c.stream->fileFormat(), FileType::WAVE);
    EXPECT_GT(c.callsWithoutDescriptions, 0u);
    ASSERT_EQ(c.packetBytes.size(), tone.samples.size() * 2);
    EXPECT_EQ(0, std::memcmp(c.packetBytes.data(), tone.samples.data(), c.packetBytes.size()));
    // The file length includes the header, which must not count: 48196 - 4096 = 44100 bytes, at
    // 44100 bytes a second, is exactly one second.
    EXPECT_NEAR(c.stream->estimatedDuration(wav.size()), 1.0, 1e-9);
    EXPECT_EQ(c.stream->bitRate(), 11025u * 4 * 8);

    // A 24-bit WAVE is refused, not misread.
    std::string deep = wav;
    // Offset 34 is the low byte of the bits per sample in the format chunk.
    deep[34] = 24;
    Collector refused;
    // The 48196 bytes go in as six pieces and only the last status is kept, so the refusal has to
    // hold for the pieces after the header too.
    refused.feed(std::vector<uint8_t>(deep.begin(), deep.end()), {8192});
    EXPECT_FALSE(refused.lastStatus.ok());
    EXPECT_TRUE(refused.packetBytes.empty());
}

} // namespace
} // namespace media
