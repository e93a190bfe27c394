/*
 * Measures and synthesizes interleaved 16-bit samples, where channel c of frame f sits at index f
 * * channels + c; both functions are stateless and answer non-positive counts with zero levels or
 * an empty buffer, not an error.
 */
#include "platform/media/AudioFormat.h"

#include <algorithm>
#include <cstdlib>
#include <numbers>

namespace media {

std::vector<LevelMeterState> measureLevels(const int16_t* samples, size_t frames, int channels) {
    std::vector<LevelMeterState> levels(size_t(std::max(channels, 0)));
    // Null or empty input still yields one zeroed entry per channel; only a non-positive channel
    // count yields an empty vector.
    if (channels <= 0 || frames == 0 || samples == nullptr) return levels;
    for (int c = 0; c < channels; ++c) {
        double sumSquares = 0;
        int peak = 0;
        for (size_t f = 0; f < frames; ++f) {
            // Widened to int so that the absolute value of -32768 is representable; it gives a
            // peak of exactly 1.0.
            int v = samples[f * size_t(channels) + size_t(c)];
            sumSquares += double(v) * double(v);
            peak = std::max(peak, std::abs(v));
        }
        levels[size_t(c)].averagePower =
            float(std::min(1.0, std::sqrt(sumSquares / double(frames)) / 32768.0));
        levels[size_t(c)].peakPower = float(std::min(1.0, peak / 32768.0));
    }
    return levels;
}

PcmBuffer makeTone(int sampleRate, int channels, double frequency, double seconds, double amplitude) {
    PcmBuffer pcm;
    pcm.sampleRate = sampleRate;
    pcm.channels = channels;
    // The negated comparison also rejects a NaN duration.
    if (sampleRate <= 0 || channels <= 0 || !(seconds > 0)) return pcm;
    const auto frames = size_t(std::llround(seconds * sampleRate));
    pcm.samples.resize(frames * size_t(channels));
    // Scaling by 32767, not 32768, keeps a full positive peak within int16_t.
    const double a = std::clamp(amplitude, 0.0, 1.0) * 32767.0;
    for (size_t f = 0; f < frames; ++f) {
        auto v =
            int16_t(std::lround(a * std::sin(2.0 * std::numbers::pi * frequency * double(f) / sampleRate)));
        for (int c = 0; c < channels; ++c)
            pcm.samples[f * size_t(channels) + size_t(c)] = v;
    }
    return pcm;
}

} // namespace media
