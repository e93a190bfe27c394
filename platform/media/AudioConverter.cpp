/*
 * Turns 16-bit PCM buffers into another sample rate and channel count, in memory. A conversion
 * settles the channels first and the rate second; the MP3 route decodes the whole file, runs that
 * conversion and writes the result as a WAVE file. The first step that fails ends the chain, and
 * its error is passed on.
 */
#include "platform/media/AudioConverter.h"

#include <samplerate.h>

#include <cmath>

#include "platform/media/AudioFile.h"
#include "platform/media/Mp3Decoder.h"

namespace media {

core::Result<PcmBuffer> AudioConverter::resample(const PcmBuffer& in, int targetRate) {
    if (in.sampleRate <= 0 || in.channels <= 0 || targetRate <= 0) {
        return core::Error{kDomain, kErrorInvalidArgument, "bad sample rate or channel count"};
    }
    PcmBuffer out;
    out.sampleRate = targetRate;
    out.channels = in.channels;
    // An empty buffer skips the converter but still comes back labelled with the target rate.
    if (in.sampleRate == targetRate || in.frames() == 0) {
        out.samples = in.samples;
        return out;
    }
    const double ratio = double(targetRate) / in.sampleRate;
    const size_t inFrames = in.frames();
    // 1000 frames from 44100 to 48000 Hz give 1088.4, so 1088 frames.
    const auto outFrames = size_t(std::llround(double(inFrames) * ratio));
    std::vector<float> input(inFrames * size_t(in.channels));
    src_short_to_float_array(in.samples.data(), input.data(), int(input.size()));
    // Room for the converter's own rounding; trimmed or padded to the exact length below.
    std::vector<float> output((outFrames + 64) * size_t(in.channels));
    SRC_DATA data{};
    data.data_in = input.data();
    data.input_frames = long(inFrames);
    data.data_out = output.data();
    data.output_frames = long(outFrames + 64);
    data.src_ratio = ratio;
    const int rc = src_simple(&data, SRC_SINC_MEDIUM_QUALITY, in.channels);
    if (rc != 0) return core::Error{kDomain, kErrorLibrary, src_strerror(rc)};
    // First drop the slack the converter did not fill, then trim or pad with silence, so the
    // length depends only on the input length and the two rates.
    output.resize(size_t(data.output_frames_gen) * size_t(in.channels));
    output.resize(outFrames * size_t(in.channels), 0.0f);
    out.samples.resize(output.size());
    src_float_to_short_array(output.data(), out.samples.data(), int(output.size()));
    return out;
}

core::Result<PcmBuffer> AudioConverter::convertChannels(const PcmBuffer& in, int targetChannels) {
    // Tested before the range check, so six channels to six pass through unchanged.
    if (in.channels == targetChannels) return in;
    if (in.channels < 1 || in.channels > 2 || targetChannels < 1 || targetChannels > 2) {
        return core::Error{kDomain, kErrorUnsupportedFormat, "only mono and stereo convert"};
    }
    PcmBuffer out;
    out.sampleRate = in.sampleRate;
    out.channels = targetChannels;
    const size_t frames = in.frames();
    out.samples.resize(frames * size_t(targetChannels));
    for (size_t f = 0; f < frames; ++f) {
        if (targetChannels == 2) {
            out.samples[2 * f] = out.samples[2 * f + 1] = in.samples[f];
        } else {
            // Added as int because two samples can exceed 16 bits: 30000 + 30000 = 60000, halved
            // to 30000.
            out.samples[f] = int16_t((int(in.samples[2 * f]) + int(in.samples[2 * f + 1])) / 2);
        }
    }
    return out;
}

core::Result<PcmBuffer> AudioConverter::convert(const PcmBuffer& in, int targetRate, int targetChannels) {
    auto channels = convertChannels(in, targetChannels);
    if (!channels) return channels.error();
    // The channels are settled by now, so stereo to mono resamples half as many values.
    return resample(*channels, targetRate);
}

core::Status AudioConverter::mp3FileToWav(const std::string& mp3Path, const std::string& wavPath, int rate,
                                          int channels, uint32_t headerBytes) {
    auto decoded = Mp3Decoder::decodeFile(mp3Path);
    if (!decoded) return decoded.error();
    auto converted = convert(*decoded, rate, channels);
    if (!converted) return converted.error();
    return writeWav(wavPath, *converted, headerBytes);
}

} // namespace media
