// The decoder's reduced outputs (channels averaged, a half or a quarter of the stream's rate) and the rate
// probe that chooses them.
#include "platform/media/Mp3Decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/media/MediaTestSupport.h"

namespace media {
namespace {

// Root mean square of one channel over the middle half of the buffer (away from the encoder's edges).
double middleRms(const PcmBuffer& pcm, int channel) {
    const size_t frames = pcm.frames();
    double sum = 0;
    size_t count = 0;
    for (size_t f = frames / 4; f < frames * 3 / 4; ++f, ++count) {
        const double v = pcm.samples[f * size_t(pcm.channels) + size_t(channel)] / 32768.0;
        sum += v * v;
    }
    return count ? std::sqrt(sum / double(count)) : 0;
}

// A stereo tone on the left channel only.
PcmBuffer leftOnly(int rate, double frequency, double seconds, double amplitude) {
    PcmBuffer pcm = makeTone(rate, 2, frequency, seconds, amplitude);
    for (size_t f = 0; f < pcm.frames(); ++f)
        pcm.samples[2 * f + 1] = 0;
    return pcm;
}

PcmBuffer decodeWith(const std::vector<uint8_t>& mp3, const Mp3DecoderOptions& options) {
    auto decoder = Mp3Decoder::create(options);
    EXPECT_TRUE(decoder.ok());
    PcmBuffer pcm;
    if (!decoder.ok()) return pcm;
    // Fed in pieces, as the music decoding reads its file.
    for (size_t at = 0; at < mp3.size(); at += 16384) {
        const size_t n = std::min<size_t>(16384, mp3.size() - at);
        EXPECT_TRUE((*decoder)->decode(mp3.data() + at, n, pcm.samples).ok());
    }
    pcm.sampleRate = (*decoder)->sampleRate();
    pcm.channels = (*decoder)->channels();
    return pcm;
}

TEST(Mp3DecoderOptionsTest, ReducedOutputsKeepTheLengthTheWaveAndTheLevel) {
    ASSERT_TRUE(Mp3Decoder::canDownSample()) << "the music decoding counts on it here";
    struct Case {
        const char* what;
        int rate, channels;
        Mp3DecoderOptions options;
        int outRate, outChannels;
        double level; // RMS of the output's first channel for a left-only tone of amplitude 0.6
    };
    const double full = 0.6 / std::sqrt(2.0);
    const Case cases[] = {
        {"mixed to mono", 44100, 2, {true, 0}, 44100, 1, full / 2},
        {"mono at a quarter", 44100, 2, {true, 2}, 11025, 1, full / 2},
        {"mono at half", 22050, 2, {true, 1}, 11025, 1, full / 2},
        {"stereo at half", 22050, 2, {false, 1}, 11025, 2, full},
        {"a mono stream at half", 22050, 1, {true, 1}, 11025, 1, full},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double seconds = 2.0;
        const PcmBuffer source =
            c.channels == 2 ? leftOnly(c.rate, 440, seconds, 0.6) : makeTone(c.rate, 1, 440, seconds, 0.6);
        Mp3EncoderSettings settings;
        settings.inSampleRate = c.rate;
        settings.channels = c.channels;
        const PcmBuffer pcm = decodeWith(testing::encodeTone(source, settings), c.options);
        EXPECT_EQ(pcm.sampleRate, c.outRate);
        EXPECT_EQ(pcm.channels, c.outChannels);
        // Encoder delay and padding: a couple of frames of 1152 (576 below 32 kHz) at the stream's rate.
        const double expected = double(source.frames()) * c.outRate / c.rate;
        EXPECT_NEAR(double(pcm.frames()), expected, 2 * 1152.0 * c.outRate / c.rate + 600);
        EXPECT_NEAR(middleRms(pcm, 0), c.level, 0.03);
        const PcmBuffer reference = makeTone(c.outRate, 1, 440, seconds, 0.6);
        EXPECT_GT(testing::bestCorrelation(reference, pcm), 0.97);
    }
}

TEST(Mp3DecoderOptionsTest, DecodingAtHalfRateDropsWhatThatRateCannotHoldInsteadOfFoldingItBack) {
    // 6.5 kHz lies above the 5.5 kHz that 11025 Hz can hold: taking every other sample would fold it back to
    // 4.5 kHz at full strength.
    Mp3EncoderSettings settings;
    settings.inSampleRate = 22050;
    settings.channels = 1;
    settings.bitRate = 64; // keeps the encoder's own low-pass above the tone
    const auto mp3 = testing::encodeTone(makeTone(22050, 1, 6500, 2.0, 0.6), settings);
    const PcmBuffer whole = decodeWith(mp3, {});
    ASSERT_EQ(whole.sampleRate, 22050);
    EXPECT_GT(middleRms(whole, 0), 0.3) << "the tone itself survives the encoder";
    const PcmBuffer half = decodeWith(mp3, {false, 1});
    ASSERT_EQ(half.sampleRate, 11025);
    EXPECT_LT(middleRms(half, 0), 0.03);
}

TEST(Mp3DecoderOptionsTest, TheProbeReadsTheRateOfTheFirstFrameWithoutDecoding) {
    auto encoded = [](int rate, int channels, bool tag) {
        Mp3EncoderSettings settings;
        settings.inSampleRate = rate;
        settings.channels = channels;
        settings.writeId3 = tag;
        settings.tags.title = "Lullaby";
        return testing::encodeTone(makeTone(rate, channels, 440, 0.5, 0.5), settings);
    };
    const auto tagged = encoded(22050, 2, true);
    ASSERT_GT(id3v2TagSize(tagged.data(), tagged.size()), 0u);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int rate;
    };
    const Case cases[] = {
        {"44.1 kHz stereo", encoded(44100, 2, false), 44100},
        {"8 kHz mono", encoded(8000, 1, false), 8000},
        {"after an ID3v2 tag", tagged, 22050},
        {"a tag cut short", std::vector<uint8_t>(tagged.begin(), tagged.begin() + 20), 0},
        {"not MP3", std::vector<uint8_t>(5000, 'x'), 0},
        {"nothing", {}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Mp3Decoder::probeSampleRate(c.bytes.data(), c.bytes.size()), c.rate) << c.what;
    }
}

} // namespace
} // namespace media
