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

class Mp3Decoder {
public:
    static core::Result<std::unique_ptr<Mp3Decoder>> create();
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
