#pragma once
// MP3 decoding over mpg123's feed interface: compressed bytes are handed over in pieces of any size (whole
// packets from the file-stream parser, or raw file bytes) and decoded to interleaved signed 16-bit PCM as
// far as they go.
//
// Thread contract: a decoder is used by one thread at a time. Decoders are independent of each other.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Error.h"
#include "platform/media/AudioFormat.h"

struct mpg123_handle_struct;

namespace media {

// How a decoder shapes its output. Both ways cost the decoder less than decoding the stream whole.
struct Mp3DecoderOptions {
    // Both channels of a stereo stream are averaged by the decoder into one channel.
    bool monoMix = false;
    // 0: the stream's own rate; 1: half of it; 2: a quarter. The decoder then synthesises only the lower
    // half or quarter of the frequency bands, which is what those rates can hold. Ignored where mpg123 was
    // built without down-sampling (see canDownSample()).
    int downSample = 0;
};

class Mp3Decoder {
public:
    static core::Result<std::unique_ptr<Mp3Decoder>> create();
    static core::Result<std::unique_ptr<Mp3Decoder>> create(const Mp3DecoderOptions& options);
    ~Mp3Decoder();
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    // Hands bytes to the decoder and appends every sample that can now be decoded to `out` (interleaved,
    // channels() a frame). Damaged frames are skipped by the decoder; only a refusal of the library fails.
    core::Status decode(const uint8_t* data, size_t size, std::vector<int16_t>& out);
    // Forgets held bytes (after a seek: the next bytes do not follow the previous ones). The format stays.
    core::Status reset();

    // The output format, once the first frame was decoded (0 until then).
    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }

    // Whether this mpg123 decodes at a half or a quarter of the stream's rate.
    static bool canDownSample();
    // The sample rate of the first frame found in the bytes (after any ID3v2 tag, which must be whole in
    // them), without decoding anything; 0 when the bytes hold no frame.
    static int probeSampleRate(const uint8_t* data, size_t size);

    // Decodes a whole MP3 file held in memory.
    static core::Result<PcmBuffer> decodeAll(const uint8_t* data, size_t size);
    static core::Result<PcmBuffer> decodeFile(const std::string& path);

private:
    Mp3Decoder() = default;
    core::Status openFeed();
    mpg123_handle_struct* handle_ = nullptr;
    int sampleRate_ = 0;
    int channels_ = 0;
};

} // namespace media
