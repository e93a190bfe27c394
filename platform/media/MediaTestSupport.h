#pragma once
// Helpers shared by the media layer's tests: MP3 files made with LAME from a known tone, and a measure of
// how closely decoded audio follows the source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/media/AudioFormat.h"
#include "platform/media/Mp3Encoder.h"

namespace media::testing {

inline std::vector<uint8_t> encodeTone(const PcmBuffer& tone, Mp3EncoderSettings settings = {}) {
    auto bytes = Mp3Encoder::encodeAll(tone, settings);
    EXPECT_TRUE(bytes.ok()) << (bytes.ok() ? "" : bytes.error().describe());
    return bytes.ok() ? *bytes : std::vector<uint8_t>{};
}

// The highest normalised correlation between a window of `source` (first channel) taken from its middle
// and `decoded` (first channel) shifted by 0..maxLag frames. 1 means the same wave.
inline double bestCorrelation(const PcmBuffer& source, const PcmBuffer& decoded, size_t maxLag = 4000) {
    const size_t window = 4096;
    const size_t start = source.frames() / 2 - window / 2;
    double best = -1;
    for (size_t lag = 0; lag <= maxLag; ++lag) {
        if (start + lag + window > decoded.frames()) break;
        double sxy = 0, sxx = 0, syy = 0;
        for (size_t i = 0; i < window; ++i) {
            const double x = source.samples[(start + i) * size_t(source.channels)];
            const double y = decoded.samples[(start + lag + i) * size_t(decoded.channels)];
            sxy += x * y;
            sxx += x * x;
            syy += y * y;
        }
        if (sxx > 0 && syy > 0) best = std::max(best, sxy / std::sqrt(sxx * syy));
    }
    return best;
}

} // namespace media::testing
