#pragma once
// Sample-rate and channel conversion of 16-bit PCM (libsamplerate for the rate), and the file conversions
// the recording features need: an MP3 decoded to a WAVE file in a given format.
//
// Thread contract: pure functions, any thread.
#include <string>

#include "platform/core/Error.h"
#include "platform/media/AudioFormat.h"

namespace media {

class AudioConverter {
public:
    // Resamples to `targetRate` (the same channels). Length: round(frames x target / source).
    static core::Result<PcmBuffer> resample(const PcmBuffer& in, int targetRate);
    // Mono to stereo copies the channel into both (the channel map 0, 0); stereo to mono averages.
    // Other channel counts are refused.
    static core::Result<PcmBuffer> convertChannels(const PcmBuffer& in, int targetChannels);
    // Both, as needed.
    static core::Result<PcmBuffer> convert(const PcmBuffer& in, int targetRate, int targetChannels);

    // Decodes an MP3 file and writes it as a WAVE file at the given rate and channel count, the samples
    // starting at `headerBytes` (0: the plain header). Written atomically.
    static core::Status mp3FileToWav(const std::string& mp3Path, const std::string& wavPath, int rate,
                                     int channels, uint32_t headerBytes = 0);
};

} // namespace media
