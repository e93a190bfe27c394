/*
 * Builds and parses WAVE headers and moves 16-bit samples between memory and disk. One header
 * builder serves both the in-memory encoder and the streaming writer, and one chunk parser serves
 * the reader, on which the whole-file read functions are built. The writer puts down a provisional
 * header, appends samples and then overwrites the header with the final sizes, so both headers
 * must have the same length. The reader parses the header first and then stays within the sample
 * range it found.
 */
#include "platform/media/AudioFile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/core/Files.h"

namespace media {

// Samples go to and from files as raw memory, so a big-endian host would swap the bytes of each
// one.
static_assert(std::endian::native == std::endian::little, "samples are stored as the host's int16_t");

namespace {

constexpr uint32_t kPlainHeader = 44;
// A filler chunk needs at least its own 4-byte id and 4-byte size.
constexpr uint32_t kFillerChunkMin = 8;
constexpr size_t kStreamBufferBytes = 64 * 1024;

core::Error wavError(int64_t code, std::string message) {
    return core::Error{kDomain, code, std::move(message)};
}

void putU32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s.push_back(char((v >> (8 * i)) & 0xFF));
}
void putU16(std::string& s, uint16_t v) {
    s.push_back(char(v & 0xFF));
    s.push_back(char(v >> 8));
}
uint32_t getU32(std::string_view s, size_t at) {
    // Each char goes through uint8_t first: where char is signed, a byte of 0x80 or more would
    // otherwise set all the higher bits.
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}
uint16_t getU16(std::string_view s, size_t at) {
    return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8);
}

// Sizes from 45 to 51 leave too little room for a filler chunk, and 52 gives one with an empty
// body. Odd sizes are refused because RIFF chunks start on even bytes.
bool validHeaderBytes(uint32_t headerBytes) {
    return headerBytes == 0 || headerBytes == kPlainHeader ||
           (headerBytes >= kPlainHeader + kFillerChunkMin && headerBytes % 2 == 0);
}

} // namespace

std::string wavHeader(int sampleRate, int channels, uint64_t dataBytes, uint32_t headerBytes) {
    const uint32_t start = headerBytes == 0 ? kPlainHeader : headerBytes;
    // Capped so that the RIFF size below still fits 32 bits. With the plain header the cap is
    // 4294967251 and the RIFF size then 4294967287.
    const auto data32 = uint32_t(std::min<uint64_t>(dataBytes, 0xFFFFFFFFull - start));
    std::string h;
    h.reserve(start);
    h += "RIFF";
    // The RIFF size leaves out the first 8 bytes: 1000 bytes of samples after a 44-byte header
    // give 1036.
    putU32(h, start - 8 + data32);
    h += "WAVE";
    h += "fmt ";
    putU32(h, 16);
    putU16(h, 1); // PCM
    putU16(h, uint16_t(channels));
    putU32(h, uint32_t(sampleRate));
    // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
    putU32(h, uint32_t(sampleRate) * uint32_t(channels) * 2);
    putU16(h, uint16_t(channels * 2));
    putU16(h, 16);
    if (start > kPlainHeader) {
        // Filler chunk so that the samples start exactly at `start`.
        h += "FLLR";
        // For samples at byte 4096 the filler body is 4096 - 44 - 8 = 4044 bytes.
        putU32(h, start - kPlainHeader - kFillerChunkMin);
        h.append(start - kPlainHeader - kFillerChunkMin, '\0');
    }
    h += "data";
    putU32(h, data32);
    return h;
}

std::string encodeWav(const PcmBuffer& pcm, uint32_t headerBytes) {
    const uint64_t bytes = pcm.samples.size() * 2;
    std::string out = wavHeader(pcm.sampleRate, pcm.channels, bytes, headerBytes);
    out.append(reinterpret_cast<const char*>(pcm.samples.data()), bytes);
    return out;
}

// The bytes need to reach only as far as the data chunk's own header, not the samples. Running out
// of chunks before that is reported as kErrorInvalidData, which the stream parser takes as a sign
// to wait for more bytes.
core::Result<WavInfo> parseWavHeader(std::string_view bytes, uint64_t totalSize) {
    if (totalSize < bytes.size()) totalSize = bytes.size();
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") {
        return wavError(kErrorUnsupportedFormat, "not a WAVE file");
    }
    WavInfo info;
    bool haveFormat = false;
    size_t at = 12;
    // Walk the chunks; every read is checked against the bytes held.
    while (at + 8 <= bytes.size()) {
        const std::string_view id = bytes.substr(at, 4);
        const uint64_t size = getU32(bytes, at + 4);
        const size_t body = at + 8;
        if (id == "fmt ") {
            if (size < 16 || body + 16 > bytes.size())
                return wavError(kErrorInvalidData, "short format chunk");
            const uint16_t tag = getU16(bytes, body);
            const uint16_t channels = getU16(bytes, body + 2);
            const uint32_t rate = getU32(bytes, body + 4);
            const uint16_t bits = getU16(bytes, body + 14);
            bool pcm = tag == 1;
            if (tag == 0xFFFE && size >= 40 && body + 26 <= bytes.size()) {
                pcm = getU16(bytes, body + 24) == 1; // sub-format GUID starts with the PCM tag
            }
            if (!pcm || bits != 16) return wavError(kErrorUnsupportedFormat, "only 16-bit PCM is supported");
            if (channels < 1 || channels > 8 || rate < 1 || rate > 384000) {
                return wavError(kErrorInvalidData, "bad channel count or sample rate");
            }
            info.channels = channels;
            info.sampleRate = int(rate);
            haveFormat = true;
        } else if (id == "data") {
            // The frame size used below comes from the format chunk, so that chunk has to come
            // first.
            if (!haveFormat) return wavError(kErrorInvalidData, "data before format");
            info.dataOffset = body;
            const uint64_t available = totalSize > body ? totalSize - body : 0;
            uint64_t dataBytes = size;
            // Stereo samples from byte 44 of a 1047-byte file with a declared size of 0: 1003
            // bytes are available, and the cut to whole 4-byte frames leaves 1000.
            if (dataBytes == 0 || dataBytes > available) dataBytes = available; // unfinished file
            const uint64_t frameBytes = 2 * uint64_t(info.channels);
            info.dataBytes = dataBytes - dataBytes % frameBytes;
            return info;
        }
        // Chunk bodies are padded to an even length: a body of 5 bytes at 44 puts the next chunk
        // at 50.
        at = body + size + (size & 1);
        if (at < body) break; // overflow guard
    }
    return wavError(kErrorInvalidData, haveFormat ? "no data chunk" : "no format chunk");
}

core::Result<WavInfo> readWavInfo(const std::string& path) {
    WavReader reader;
    if (auto st = reader.open(path); !st) return st.error();
    return reader.info();
}

core::Result<PcmBuffer> readWav(const std::string& path) {
    WavReader reader;
    if (auto st = reader.open(path); !st) return st.error();
    PcmBuffer pcm;
    pcm.sampleRate = reader.info().sampleRate;
    pcm.channels = reader.info().channels;
    pcm.samples.resize(reader.info().frames() * size_t(pcm.channels));
    const size_t got = reader.read(pcm.samples.data(), reader.info().frames());
    // A read that ends early leaves a shorter buffer, not a tail of zeros.
    pcm.samples.resize(got * size_t(pcm.channels));
    return pcm;
}

core::Status writeWav(const std::string& path, const PcmBuffer& pcm, uint32_t headerBytes) {
    if (pcm.channels < 1 || pcm.sampleRate < 1 || !validHeaderBytes(headerBytes)) {
        return wavError(kErrorInvalidArgument, "bad format or header size");
    }
    return core::files::writeAtomically(path, encodeWav(pcm, headerBytes));
}

// WavWriter

WavWriter::~WavWriter() {
    (void)finish();
}

core::Status WavWriter::open(const std::string& path, int sampleRate, int channels, uint32_t headerBytes) {
    // A file still open is finished first. If that fails, the new file is not created, but the old
    // one is closed, so a second call can go ahead.
    if (auto st = finish(); !st) return st;
    if (channels < 1 || sampleRate < 1 || !validHeaderBytes(headerBytes)) {
        return wavError(kErrorInvalidArgument, "bad format or header size");
    }
    file_ = core::files::openFile(path, "wb");
    if (!file_) return wavError(kErrorIo, "cannot create " + path);
    failed_ = false;
    path_ = path;
    sampleRate_ = sampleRate;
    channels_ = channels;
    headerBytes_ = headerBytes;
    frames_ = 0;
    // Sizes stay 0 until finish(): a reader of an unfinished file takes everything up to its end.
    std::string header = wavHeader(sampleRate, channels, 0, headerBytes);
    // With no samples wavHeader still puts the header's own length into the RIFF size, 36 for the
    // plain header; clear it so that both sizes read 0.
    std::memset(header.data() + 4, 0, 4);
    if (!core::files::writeFile(file_, header.data(), header.size())) {
        std::fclose(file_);
        file_ = nullptr;
        return wavError(kErrorIo, "cannot write " + path);
    }
    return {};
}

core::Status WavWriter::append(const int16_t* samples, size_t frames) {
    if (!file_) return wavError(kErrorState, "writer not open");
    if (frames == 0) return {};
    // After a failed write (a full disk) nothing more is added: later samples would follow a gap, and the
    // header written at the end counts only what went before.
    if (failed_) return wavError(kErrorIo, "cannot write " + path_);
    const size_t count = frames * size_t(channels_);
    if (!core::files::writeFile(file_, samples, count * sizeof(int16_t))) {
        failed_ = true;
        return wavError(kErrorIo, "cannot write " + path_);
    }
    // Counted only after the whole block is written, so the final header leaves out a block that
    // was cut short.
    frames_ += frames;
    return {};
}

core::Status WavWriter::finish() {
    if (!file_) return {};
    const std::string header =
        wavHeader(sampleRate_, channels_, frames_ * 2 * uint64_t(channels_), headerBytes_);
    // The same header size as in open() makes this header exactly as long as the first, so it
    // replaces that one and touches no sample.
    bool ok = std::fseek(file_, 0, SEEK_SET) == 0 &&
              core::files::writeFile(file_, header.data(), header.size()) && core::files::flushFile(file_);
    // fclose stands first in the condition so that the file is closed even when an earlier step
    // failed.
    ok = std::fclose(file_) == 0 && ok && !failed_;
    // Cleared on failure too, so that the destructor or a second finish() does not close the file
    // again.
    file_ = nullptr;
    if (!ok) return wavError(kErrorIo, "cannot finish " + path_);
    return {};
}

// WavReader

WavReader::~WavReader() {
    close();
}

core::Status WavReader::open(const std::string& path) {
    close();
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) return wavError(kErrorIo, "cannot open " + path);
    // Readers take small blocks (the mixer reads 1 KB at a time): fill them from large reads. The buffer
    // must be given: without one the C library keeps its own small size.
    if (!buffer_) buffer_ = std::make_unique<char[]>(kStreamBufferBytes);
    // setvbuf has to come before the first read, and the buffer has to outlive the open stream.
    std::setvbuf(file_, buffer_.get(), _IOFBF, kStreamBufferBytes);
    // An unknown size counts as 0, which leaves the header empty and makes the parse below fail.
    const auto total = core::files::fileSize(path).value_or(0);
    // The header area is small except for filler chunks; 64 KiB covers every file this layer writes.
    std::string head(size_t(std::min<uint64_t>(total, 65536)), '\0');
    // Cut to the bytes really read, so the parser does not take the zero fill for file content.
    head.resize(std::fread(head.data(), 1, head.size(), file_));
    auto info = parseWavHeader(head, total);
    if (!info) {
        close();
        return info.error();
    }
    info_ = *info;
    // The header read went past the first sample; go back, which needs the offset just stored in
    // info_.
    rewind();
    return {};
}

size_t WavReader::read(int16_t* out, size_t frames) {
    if (!file_ || info_.channels < 1) return 0;
    // The minimum keeps the unsigned subtraction from wrapping.
    const uint64_t left = info_.frames() - std::min(position_, info_.frames());
    const size_t want = size_t(std::min<uint64_t>(frames, left));
    if (want == 0) return 0;
    // One item is a whole frame, so the result counts frames. The limit above keeps chunks that
    // follow the samples from being read as audio.
    const size_t got = std::fread(out, 2 * size_t(info_.channels), want, file_);
    position_ += got;
    return got;
}

void WavReader::rewind() {
    if (!file_) return;
    std::fseek(file_, long(info_.dataOffset), SEEK_SET);
    position_ = 0;
}

// info_ keeps its values after closing, while read() answers 0 because there is no file.
void WavReader::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    position_ = 0;
}

} // namespace media
