#pragma once
// WAVE files of signed 16-bit little-endian PCM: whole-file read and write, and streaming reader and writer.
//
// The writer can reserve a header area of a fixed size (a filler chunk before the data chunk), so that the
// samples start at a known byte: the recorder's files keep their samples from byte 4096 on, which the MP3
// converter of the recordings relies on.
//
// Thread contract: a WavReader or WavWriter is used by one thread at a time. The free functions may be
// called from any thread.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/media/AudioFormat.h"

namespace media {

struct WavInfo {
    int sampleRate = 0;
    int channels = 0;
    uint64_t dataOffset = 0; // byte where the samples start
    uint64_t dataBytes = 0;  // bytes of samples (clamped to what the file holds; whole frames)

    uint64_t frames() const { return channels > 0 ? dataBytes / (2 * uint64_t(channels)) : 0; }
    double duration() const { return sampleRate > 0 ? double(frames()) / sampleRate : 0.0; }
};

// Reads the header of a WAVE file held in memory (the file's first bytes; `totalSize` is the whole file's
// size when known, else the bytes' size). A data chunk whose size is 0 or larger than the file (a recording
// that was never finished) reaches to the end of the file.
core::Result<WavInfo> parseWavHeader(std::string_view bytes, uint64_t totalSize = 0);
core::Result<WavInfo> readWavInfo(const std::string& path);

core::Result<PcmBuffer> readWav(const std::string& path);
// Writes the whole buffer atomically (temporary file, flush, rename). `headerBytes` 0 writes the plain
// 44-byte header; otherwise the samples start at that byte (even, at least 52).
core::Status writeWav(const std::string& path, const PcmBuffer& pcm, uint32_t headerBytes = 0);
// The bytes of a WAVE file (header and samples).
std::string encodeWav(const PcmBuffer& pcm, uint32_t headerBytes = 0);
// The header alone, for `dataBytes` bytes of samples.
std::string wavHeader(int sampleRate, int channels, uint64_t dataBytes, uint32_t headerBytes = 0);

// Streams samples into a WAVE file that grows while it is written; finish() writes the final sizes.
// Until then the sizes in the header read as 0 (readers take the data up to the end of the file).
class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    core::Status open(const std::string& path, int sampleRate, int channels, uint32_t headerBytes = 0);
    // After a failed write (a full disk) every later append fails too: the file never holds a gap.
    core::Status append(const int16_t* samples, size_t frames);
    // Writes the sizes of what was appended and closes the file; an error when any write failed (the file
    // then holds the samples before the failure, with a header that counts them). Idempotent.
    core::Status finish();
    bool isOpen() const { return file_ != nullptr; }
    uint64_t framesWritten() const { return frames_; }
    const std::string& path() const { return path_; }

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    int sampleRate_ = 0;
    int channels_ = 0;
    uint32_t headerBytes_ = 0;
    uint64_t frames_ = 0;
    bool failed_ = false;
};

// Reads the samples of a WAVE file in pieces.
class WavReader {
public:
    WavReader() = default;
    ~WavReader();
    WavReader(const WavReader&) = delete;
    WavReader& operator=(const WavReader&) = delete;

    core::Status open(const std::string& path);
    const WavInfo& info() const { return info_; }
    // Reads up to `frames` frames into `out` (room for frames x channels samples); answers the frames read,
    // 0 at the end.
    size_t read(int16_t* out, size_t frames);
    // Back to the first sample.
    void rewind();
    void close();

private:
    std::FILE* file_ = nullptr;
    std::unique_ptr<char[]> buffer_; // the stream's buffer, kept while the file is open
    WavInfo info_;
    uint64_t position_ = 0; // frames read
};

} // namespace media
