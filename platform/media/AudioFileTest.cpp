#include "platform/media/AudioFile.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/Files.h"
#include "platform/media/AudioConverter.h"
#include "platform/media/MediaTestSupport.h"
#include "platform/media/Mp3Decoder.h"
#include "testing/support/TempDirTestSupport.h"

namespace media {
namespace {

std::string readFile(const std::filesystem::path& p) {
    return core::files::readAll(p.string()).value_or("");
}

TEST(WavFileTest, RoundTripKeepsSamplesAndPutsThemAtTheReservedHeaderSize) {
    testing_support::TempDir dir;
    const PcmBuffer tone = makeTone(11025, 2, 440.0, 0.75, 0.6);
    for (uint32_t header : {0u, 4096u}) {
        SCOPED_TRACE(header);
        const auto path = (dir / ("tone" + std::to_string(header) + ".wav")).string();
        ASSERT_TRUE(writeWav(path, tone, header).ok());
        auto info = readWavInfo(path);
        ASSERT_TRUE(info.ok());
        EXPECT_EQ(info->dataOffset, header == 0 ? 44u : 4096u);
        EXPECT_EQ(info->frames(), tone.frames());
        auto back = readWav(path);
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(back->sampleRate, 11025);
        EXPECT_EQ(back->channels, 2);
        EXPECT_EQ(back->samples, tone.samples);
        // The bytes at the data offset are the first samples, as the MP3 converter reads them.
        const std::string bytes = readFile(path);
        EXPECT_EQ(bytes.size(), info->dataOffset + tone.samples.size() * 2);
        EXPECT_EQ(0, std::memcmp(bytes.data() + info->dataOffset, tone.samples.data(), 64));
    }
    EXPECT_FALSE(writeWav((dir / "odd.wav").string(), tone, 4095).ok());
}

TEST(WavFileTest, StreamingWriterLeavesAReadableFileEvenBeforeFinish) {
    testing_support::TempDir dir;
    const auto path = (dir / "growing.wav").string();
    const PcmBuffer tone = makeTone(8000, 1, 300.0, 0.5, 0.3);
    WavWriter writer;
    ASSERT_TRUE(writer.open(path, 8000, 1, 4096).ok());
    ASSERT_TRUE(writer.append(tone.samples.data(), 1000).ok());
    std::fflush(nullptr);
    // Unfinished: the sizes read 0, so the data runs to the end of the file.
    auto partial = readWav(path);
    ASSERT_TRUE(partial.ok());
    EXPECT_EQ(partial->frames(), 1000u);
    ASSERT_TRUE(writer.append(tone.samples.data() + 1000, tone.frames() - 1000).ok());
    ASSERT_TRUE(writer.finish().ok());
    auto whole = readWav(path);
    ASSERT_TRUE(whole.ok());
    EXPECT_EQ(whole->samples, tone.samples);
}

TEST(WavFileTest, DamagedHeadersAreRefusedWithoutReadingPastTheBytes) {
    const std::string good = encodeWav(makeTone(8000, 1, 300.0, 0.1, 0.3));
    std::string hugeChunk = good;
    hugeChunk[16] = char(0xFF); // fmt chunk size far beyond the bytes
    hugeChunk[17] = char(0xFF);
    std::string noData = good.substr(0, 36);
    std::string eightBit = good;
    eightBit[34] = 8;
    std::string zeroChannels = good;
    zeroChannels[22] = 0;
    const std::vector<std::pair<const char*, std::string>> cases{
        {"empty", ""},
        {"not RIFF", "RIFX" + good.substr(4)},
        {"huge format chunk", hugeChunk},
        {"no data chunk", noData},
        {"8-bit", eightBit},
        {"no channels", zeroChannels},
        {"cut header", good.substr(0, 30)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(parseWavHeader(bytes).ok());
    }
    // A data chunk that claims more than the file holds is clamped to the file.
    std::string lying = good;
    lying[40] = char(0xFF);
    lying[41] = char(0xFF);
    auto info = parseWavHeader(lying);
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info->dataBytes, good.size() - 44);
}

TEST(AudioConverterTest, ResamplingGivesTheExpectedLengthAndKeepsTheTone) {
    const PcmBuffer tone = makeTone(22050, 1, 440.0, 1.0, 0.5);
    for (int target : {11025, 44100, 8000, 22050}) {
        SCOPED_TRACE(target);
        auto out = AudioConverter::resample(tone, target);
        ASSERT_TRUE(out.ok());
        EXPECT_EQ(out->sampleRate, target);
        EXPECT_EQ(out->frames(), size_t(std::llround(tone.frames() * double(target) / 22050)));
        const PcmBuffer reference = makeTone(target, 1, 440.0, 1.0, 0.5);
        EXPECT_GT(testing::bestCorrelation(reference, *out, 200), 0.99);
    }
    EXPECT_FALSE(AudioConverter::resample(tone, 0).ok());

    auto stereo = AudioConverter::convert(tone, 11025, 2);
    ASSERT_TRUE(stereo.ok());
    EXPECT_EQ(stereo->channels, 2);
    EXPECT_EQ(stereo->samples[200], stereo->samples[201]); // both channels from channel 0
    auto mono = AudioConverter::convertChannels(*stereo, 1);
    ASSERT_TRUE(mono.ok());
    EXPECT_EQ(mono->samples[100], stereo->samples[200]);
    PcmBuffer three{8000, 3, std::vector<int16_t>(30)};
    EXPECT_FALSE(AudioConverter::convertChannels(three, 2).ok());
}

TEST(Mp3EncoderTest, WritesId3v2TagsThatAReReadFinds) {
    testing_support::TempDir dir;
    const PcmBuffer recording = makeTone(11025, 2, 440.0, 1.0, 0.5);
    Mp3EncoderSettings settings;
    settings.writeId3 = true;
    settings.tags.artist = "Mowlo";
    settings.tags.title = "我的故事01";
    settings.tags.album = "Bedtime";
    const auto path = (dir / "我的故事01.mp3").string();
    ASSERT_TRUE(Mp3Encoder::encodeToFile(recording, settings, path).ok());
    const std::string bytes = readFile(path);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    auto tags = readId3v2(data, bytes.size());
    ASSERT_TRUE(tags);
    EXPECT_EQ(tags->artist, "Mowlo");
    EXPECT_EQ(tags->title, "我的故事01");
    EXPECT_EQ(tags->album, "Bedtime");
    // Version 2 only: no version 1 tag at the end.
    EXPECT_NE(bytes.substr(bytes.size() - 128, 3), "TAG");

    // The file decodes back to the recording's tone.
    auto decoded = Mp3Decoder::decodeFile(path);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded->channels, 2);
    EXPECT_GT(testing::bestCorrelation(recording, *decoded), 0.95);

    // And converts to a background file for the mixer.
    const auto wav = (dir / "bg").string();
    ASSERT_TRUE(AudioConverter::mp3FileToWav(path, wav, 11025, 2, 4096).ok());
    auto info = readWavInfo(wav);
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info->dataOffset, 4096u);
    EXPECT_NEAR(info->duration(), 1.0, 0.15);
    EXPECT_FALSE(AudioConverter::mp3FileToWav((dir / "missing.mp3").string(), wav, 11025, 2).ok());

    // Tags whose frames run past the bytes are read as far as they go, never beyond.
    const size_t tagSize = id3v2TagSize(data, bytes.size());
    for (size_t cut : {size_t(3), size_t(10), size_t(25), tagSize - 1}) {
        std::vector<uint8_t> piece(data, data + cut);
        (void)readId3v2(piece.data(), piece.size());
    }
    // A tag larger than a piece's frames comes out whole with them, in one piece or in a short stream.
    Mp3EncoderSettings large = settings;
    large.tags.comment = std::string(40000, 'c');
    for (size_t frames : {size_t(11025), size_t(100)}) {
        PcmBuffer piece = recording;
        piece.samples.resize(frames * 2);
        auto encoded = Mp3Encoder::encodeAll(piece, large);
        ASSERT_TRUE(encoded.ok()) << frames;
        EXPECT_GT(id3v2TagSize(encoded->data(), encoded->size()), 40000u);
        auto back = readId3v2(encoded->data(), encoded->size());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->comment, large.tags.comment);
        EXPECT_EQ(back->artist, "Mowlo");
    }
    Mp3EncoderSettings threeChannels;
    threeChannels.channels = 3;
    EXPECT_FALSE(Mp3Encoder::create(threeChannels).ok());
}

} // namespace
} // namespace media

// A write that fails for want of room ends what the file takes: a later append that would succeed is
// refused (no gap in the middle of the samples), the header counts what went before, and finish() says so.
TEST(WavWriterDiskFullTest, AFailedAppendEndsTheFileWithItsHeaderCountingWhatWentBefore) {
    testing_support::TempDir dir;
    const std::string path = (dir / "rec.wav").string();
    media::WavWriter writer;
    ASSERT_TRUE(writer.open(path, 8000, 1).ok());
    const std::vector<int16_t> first(800, 100), second(800, 200), third(800, 300);
    ASSERT_TRUE(writer.append(first.data(), first.size()).ok());
    {
        // The disk is full for one write only, as when another program frees room at once.
        core::files::ScopedWriteFault once(
            {.call = core::files::WriteCall::Write, .nth = 1, .sticky = false});
        EXPECT_FALSE(writer.append(second.data(), second.size()).ok());
    }
    EXPECT_FALSE(writer.append(third.data(), third.size()).ok());
    EXPECT_FALSE(writer.finish().ok());
    auto pcm = media::readWav(path);
    ASSERT_TRUE(pcm);
    EXPECT_EQ(pcm->samples, first);
}
