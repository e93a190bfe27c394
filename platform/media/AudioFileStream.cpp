/*
 * Splits a byte stream that arrives in pieces of any size into audio packets, for MPEG audio and
 * 16-bit WAVE. New bytes join a pending buffer, the first four decide between the two formats, and
 * the parser for that format hands complete packets to the listener and leaves the rest for the
 * next call. The format is announced through the property listener before the first packet. The
 * pending buffer's start is tracked as a stream offset, so after a seek the caller must feed bytes
 * from the position the seek answered.
 */
#include "platform/media/AudioFileStream.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/media/AudioFile.h"
#include "platform/media/Mp3Encoder.h"

namespace media {

namespace {

// Bit rates in kbit/s by [MPEG-1 ? 0 : 1][layer - 1][index].
constexpr int kBitRates[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
};
// Sample rates by [version: 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5][index].
constexpr int kSampleRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

constexpr size_t kMaxRun = 512;          // packet descriptions handed over per call at most
// Once this much is held without a complete header, parseWave gives up with an error.
constexpr size_t kMaxWaveHeader = 65536; // a WAVE header larger than this is not waited for

// Takes bits per second and rounds down before adding the padding. MPEG-1 layer 3 at 128000 and
// 44100 Hz: 144 * 128000 / 44100 = 417, or 418 with padding. Layer 1 counts in units of 4 bytes,
// hence the multiplication after the division.
uint32_t frameBytes(int version, int layer, int bitRate, int sampleRate, int padding) {
    if (layer == 1) return uint32_t((12 * bitRate / sampleRate + padding) * 4);
    if (layer == 3 && version != 0) return uint32_t(72 * bitRate / sampleRate + padding);
    return uint32_t(144 * bitRate / sampleRate + padding);
}

} // namespace

struct AudioFileStream::Frame {
    int version = 0; // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5
    int layer = 0;   // 1..3
    int bitRate = 0; // bits per second
    int sampleRate = 0;
    int channels = 0;
    uint32_t bytes = 0;
    uint32_t samples = 0;

    // The bit rate is left out because it may change from frame to frame within one stream.
    bool sameStream(const Frame& o) const {
        return version == o.version && layer == o.layer && sampleRate == o.sampleRate &&
               channels == o.channels;
    }

    // Reads a frame header from 4 bytes; nothing when they are not one.
    static std::optional<Frame> parse(const uint8_t* p) {
        if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return std::nullopt;
        const int versionBits = (p[1] >> 3) & 3;
        const int layerBits = (p[1] >> 1) & 3;
        const int bitRateIndex = p[2] >> 4;
        const int rateIndex = (p[2] >> 2) & 3;
        // Reserved values are refused, and so is bit rate index 0, which gives no rate to compute
        // the frame length from. Each refusal makes it less likely that audio data passes for a
        // header.
        if (versionBits == 1 || layerBits == 0 || bitRateIndex == 0 || bitRateIndex == 15 || rateIndex == 3 ||
            (p[3] & 3) == 2) {
            return std::nullopt;
        }
        // The bytes FF FB 90 00 give version bits 3 (MPEG-1), layer bits 1 (layer 3), bit rate
        // index 9 (128000) and rate index 0 (44100): a stereo frame of 417 bytes and 1152 samples.
        Frame f;
        f.version = versionBits == 3 ? 0 : versionBits == 2 ? 1 : 2;
        f.layer = 4 - layerBits;
        f.bitRate = kBitRates[f.version == 0 ? 0 : 1][f.layer - 1][bitRateIndex] * 1000;
        f.sampleRate = kSampleRates[f.version][rateIndex];
        f.channels = (p[3] >> 6) == 3 ? 1 : 2;
        f.bytes = frameBytes(f.version, f.layer, f.bitRate, f.sampleRate, (p[2] >> 1) & 1);
        f.samples = f.layer == 1 ? 384 : (f.layer == 3 && f.version != 0) ? 576 : 1152;
        if (f.bytes < 4) return std::nullopt;
        return f;
    }
};

// Whatever type the caller passes, parseBytes tells the format from the stream's first bytes.
std::unique_ptr<AudioFileStream> AudioFileStream::open(PropertyListener propertyListener,
                                                       PacketsListener packetsListener, FileType) {
    return std::unique_ptr<AudioFileStream>(
        new AudioFileStream(std::move(propertyListener), std::move(packetsListener)));
}

AudioFileStream::AudioFileStream(PropertyListener propertyListener, PacketsListener packetsListener)
    : propertyListener_(std::move(propertyListener)), packetsListener_(std::move(packetsListener)) {}

AudioFileStream::~AudioFileStream() = default;

std::optional<StreamDescription> AudioFileStream::dataFormat() const {
    if (!announced_) return std::nullopt;
    return format_;
}

// Exact for WAVE. For MPEG it is the average over the packets so far, so it can change as more
// arrive: 100 packets of 1152 samples at 44100 Hz with 41796 bytes in total give 128000.
uint32_t AudioFileStream::bitRate() const {
    if (!announced_) return 0;
    if (isWave_) return uint32_t(format_.sampleRate * format_.bytesPerFrame * 8);
    if (packetsProduced_ == 0 || format_.framesPerPacket == 0) return 0;
    return uint32_t(double(bytesProduced_) * 8.0 * format_.sampleRate /
                    (double(packetsProduced_) * format_.framesPerPacket));
}

// Uses the best source at hand: the sample bytes for WAVE, then the packet count from the first
// frame, then the average bit rate. 1000 packets of 1152 samples at 44100 Hz last 26.12 seconds.
// Without a count, MPEG answers 0 until a packet has been produced.
double AudioFileStream::estimatedDuration(uint64_t fileLength) const {
    if (!announced_ || format_.sampleRate <= 0 || fileLength <= uint64_t(dataOffset_)) return 0;
    uint64_t audioBytes = fileLength - uint64_t(dataOffset_);
    if (isWave_) {
        if (audioDataByteCount_) audioBytes = std::min(audioBytes, *audioDataByteCount_);
        return double(audioBytes / format_.bytesPerFrame) / format_.sampleRate;
    }
    if (audioDataPacketCount_ && *audioDataPacketCount_ > 0) {
        return double(*audioDataPacketCount_) * format_.framesPerPacket / format_.sampleRate;
    }
    const uint32_t rate = bitRate();
    return rate == 0 ? 0.0 : double(audioBytes) * 8.0 / rate;
}

void AudioFileStream::notify(StreamProperty property) {
    uint32_t flags = 0;
    if (propertyListener_) propertyListener_(property, flags);
}

// The fields are all set before the first notification, so a listener can ask for the format from
// inside its callback. firstBytes must hold the whole frame, which parseMp3 makes sure of before
// it calls.
void AudioFileStream::announce(const Frame& first, const uint8_t* firstBytes, int64_t offset) {
    announced_ = true;
    mpegVersion_ = first.version;
    mpegLayer_ = first.layer;
    format_ = StreamDescription{};
    format_.sampleRate = first.sampleRate;
    format_.formatId = first.layer == 3   ? kFormatMPEGLayer3
                       : first.layer == 2 ? kFormatMPEGLayer2
                                          : kFormatMPEGLayer1;
    format_.framesPerPacket = first.samples;
    format_.channelsPerFrame = uint32_t(first.channels);
    dataOffset_ = offset;
    // Index 14 is the highest bit rate of the layer. MPEG-1 layer 3 at 44100 Hz gives 1044 bytes
    // plus 1 of padding, so 1045.
    const int maxRate = kBitRates[first.version == 0 ? 0 : 1][first.layer - 1][14] * 1000;
    packetSizeUpperBound_ = frameBytes(first.version, first.layer, maxRate, first.sampleRate, 1);

    // A Xing/Info frame (written by encoders in place of the first audio frame) carries the frame count.
    const uint32_t sideInfo =
        first.version == 0 ? (first.channels == 1 ? 17 : 32) : (first.channels == 1 ? 9 : 17);
    // The tag follows the 4-byte header and the side information, at byte 36 for MPEG-1 stereo.
    // The 12 bytes checked are the tag, the flags and the frame count.
    const uint32_t at = 4 + sideInfo;
    if (at + 12 <= first.bytes &&
        (std::memcmp(firstBytes + at, "Xing", 4) == 0 || std::memcmp(firstBytes + at, "Info", 4) == 0)) {
        const uint8_t* f = firstBytes + at + 4;
        const uint32_t flags = uint32_t(f[0]) << 24 | uint32_t(f[1]) << 16 | uint32_t(f[2]) << 8 | f[3];
        // Bit 0 of the flags says that a frame count follows. A count of 0 is ignored, which
        // leaves the duration to the bit rate estimate.
        if (flags & 1) {
            const uint8_t* c = f + 4;
            const uint32_t frames = uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | c[3];
            if (frames > 0) audioDataPacketCount_ = frames;
        }
    }

    notify(StreamProperty::FileFormat);
    notify(StreamProperty::DataFormat);
    notify(StreamProperty::DataOffset);
    if (audioDataPacketCount_) notify(StreamProperty::AudioDataPacketCount);
    notify(StreamProperty::ReadyToProducePackets);
}

// format_ must be filled in before this call, since the packet sizes are taken from it. Without a
// declared size, waveBytesLeft_ holds UINT64_MAX, which stands for no limit.
void AudioFileStream::announceWave(int64_t dataOffset, std::optional<uint64_t> declaredBytes) {
    announced_ = true;
    dataOffset_ = dataOffset;
    audioDataByteCount_ = declaredBytes;
    waveBytesLeft_ = declaredBytes.value_or(UINT64_MAX);
    packetSizeUpperBound_ = format_.bytesPerPacket;
    maximumPacketSize_ = format_.bytesPerPacket;
    notify(StreamProperty::FileFormat);
    notify(StreamProperty::DataFormat);
    notify(StreamProperty::DataOffset);
    if (audioDataByteCount_) notify(StreamProperty::AudioDataByteCount);
    notify(StreamProperty::ReadyToProducePackets);
}

// The listener gets pointers into pending_, and these hold only during its call: the bytes used
// are erased at the end, and the next insert may move the buffer.
core::Status AudioFileStream::parseBytes(const void* data, size_t size, bool discontinuity) {
    // The leftover bytes do not continue into the new ones, so they are dropped and counted as
    // passed. The new bytes may begin inside a frame, so the frame search starts again.
    if (discontinuity) {
        pendingStart_ += int64_t(pending_.size());
        pending_.clear();
        locked_ = false;
    }
    if (size > 0 && data != nullptr) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        pending_.insert(pending_.end(), bytes, bytes + size);
    }
    // Only the very start of the stream can make it a WAVE. A first piece of "RI" waits for more,
    // while any other start settles on MPEG at once.
    if (!waveChecked_ && pendingStart_ == 0) {
        const size_t n = std::min<size_t>(pending_.size(), 4);
        if (!std::equal(pending_.begin(), pending_.begin() + std::ptrdiff_t(n), "RIFF")) { // empty: a prefix
            waveChecked_ = true;
        } else if (n == 4) {
            waveChecked_ = true;
            isWave_ = true;
        } else {
            return {}; // a prefix of "RIFF": wait for more
        }
    } else {
        waveChecked_ = true;
    }
    size_t pos = 0;
    // The parser moves pos over what it used up. Bytes from pos on, such as half a frame, stay for
    // the next call.
    core::Status status = isWave_ ? parseWave(pos) : parseMp3(pos);
    pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(std::min(pos, pending_.size())));
    pendingStart_ += int64_t(pos);
    return status;
}

void AudioFileStream::emitRun(size_t runStart, size_t runEnd) {
    if (runDescriptions_.empty()) return;
    if (packetsListener_) {
        packetsListener_(pending_.data() + runStart, uint32_t(runEnd - runStart),
                         uint32_t(runDescriptions_.size()), runDescriptions_.data());
    }
    runDescriptions_.clear();
}

// Walks the pending bytes frame by frame and gathers neighbouring frames into runs. It stops when
// the bytes held cannot settle the next step; skip_ and locked_ carry the state over to the next
// call.
core::Status AudioFileStream::parseMp3(size_t& pos) {
    size_t runStart = 0;
    size_t runEnd = 0;
    runDescriptions_.clear();
    for (;;) {
        const size_t avail = pending_.size() - pos;
        // A tag can be longer than the bytes held: with 5000 to skip and 1000 here, the other 4000
        // are taken off in later calls.
        if (skip_ > 0) {
            const size_t n = size_t(std::min<uint64_t>(skip_, avail));
            pos += n;
            skip_ -= n;
            if (skip_ > 0) break;
            continue;
        }
        if (avail < 4) break;
        const uint8_t* p = pending_.data() + pos;
        // Tags are looked for only until the first frame is announced. A tag size of 0 falls
        // through to the frame check, which moves on by one byte.
        if (!announced_ && p[0] == 'I' && p[1] == 'D' && p[2] == '3') {
            if (avail < 10) break; // wait for the whole tag header
            if (const size_t tag = id3v2TagSize(p, avail); tag > 0) {
                skip_ = tag;
                locked_ = false;
                continue;
            }
        }
        const std::optional<Frame> frame = Frame::parse(p);
        const bool fits =
            frame && (!announced_ || (frame->version == mpegVersion_ && frame->layer == mpegLayer_ &&
                                      frame->sampleRate == int(format_.sampleRate) &&
                                      frame->channels == int(format_.channelsPerFrame)));
        // Once a format is announced, a header that disagrees with it is taken for chance bytes,
        // and the search goes on one byte later.
        if (!fits) {
            ++pos;
            locked_ = false;
            continue;
        }
        const size_t need = frame->bytes;
        bool nextKnown = avail >= need + 4;
        // Whether the header after this frame belongs to the same stream (false when it cannot be seen yet).
        bool nextMatches = false;
        if (nextKnown) {
            if (const auto next = Frame::parse(p + need)) nextMatches = next->sameStream(*frame);
        }
        if (!locked_) {
            // Not yet in step with the frames: accept only a frame followed by a matching header.
            if (!nextKnown) break;
            if (!nextMatches) {
                ++pos;
                continue;
            }
        } else if (avail < need) {
            // When in step, a complete frame is enough and the next header is not waited for, so
            // the last frame of a stream also comes out.
            break; // the rest of the frame has not arrived
        }
        const int64_t offset = pendingStart_ + int64_t(pos);
        if (!announced_) announce(*frame, p, offset);
        // A run must be one unbroken stretch of bytes, so skipped bytes between two frames end it,
        // as does reaching kMaxRun packets.
        if (runDescriptions_.empty() || runEnd != pos || runDescriptions_.size() >= kMaxRun) {
            emitRun(runStart, runEnd);
            runStart = pos;
        }
        // Offsets count from the start of the run, because emitRun passes a pointer to that byte.
        runDescriptions_.push_back(PacketDescription{int64_t(pos - runStart), 0, uint32_t(need)});
        runEnd = pos + need;
        ++packetsProduced_;
        bytesProduced_ += need;
        maximumPacketSize_ = std::max(maximumPacketSize_, uint32_t(need));
        if (nextPacketIndex_) {
            const int64_t relative = offset - dataOffset_;
            // Only the first packet not yet listed is added, so a packet's number is its place in
            // the list. After a seek back to packet 3 with 10 listed, packets 3 to 9 are passed
            // over and 10 is added.
            if (*nextPacketIndex_ == packetOffsets_.size() && relative >= 0 &&
                relative <= int64_t(UINT32_MAX)) {
                packetOffsets_.push_back(uint32_t(relative));
            }
            ++*nextPacketIndex_;
        }
        pos += need;
        // Stay in step while the next header matches (or cannot be seen yet).
        locked_ = !nextKnown || nextMatches;
    }
    // The last run must go out before parseBytes erases the bytes it points to.
    emitRun(runStart, runEnd);
    return {};
}

core::Status AudioFileStream::parseWave(size_t& pos) {
    if (!announced_) {
        const std::string_view head(reinterpret_cast<const char*>(pending_.data()), pending_.size());
        // The stream's length is not known here, so a huge total keeps the declared size from
        // being cut to the bytes held.
        auto info = parseWavHeader(head, UINT64_MAX / 2);
        if (!info) {
            // This code also covers a header that has not fully arrived. pos stays 0, so the bytes
            // are kept and parsed again from the start.
            if (info.error().code == kErrorInvalidData && pending_.size() < kMaxWaveHeader) return {}; // wait
            return core::Error{kDomain, kErrorUnsupportedFormat, "WAVE stream: " + info.error().message};
        }
        format_ = StreamDescription::pcm16(info->sampleRate, uint32_t(info->channels));
        const auto at = size_t(info->dataOffset);
        // The size field is the 4 bytes before the samples. It is read again because the parser
        // replaces a size of 0 with the available length.
        const uint32_t declared = uint32_t(pending_[at - 4]) | uint32_t(pending_[at - 3]) << 8 |
                                  uint32_t(pending_[at - 2]) << 16 | uint32_t(pending_[at - 1]) << 24;
        // Both values are taken to mean that the length is unknown, so the samples run on without
        // a limit. WavWriter leaves 0 there until it finishes.
        announceWave(int64_t(at), declared == 0 || declared == 0xFFFFFFFFu
                                      ? std::nullopt
                                      : std::optional<uint64_t>(declared));
        pos = at;
    }
    const size_t frameBytes = format_.bytesPerPacket;
    const size_t avail = pending_.size() - pos;
    // Whole frames only, and none past the declared end: 1003 bytes of stereo give 1000, and 3
    // wait for the next call.
    const size_t n = size_t(std::min<uint64_t>(avail, waveBytesLeft_)) / frameBytes * frameBytes;
    if (n > 0) {
        packetsProduced_ += n / frameBytes;
        bytesProduced_ += n;
        // PCM packets all have the same size, so no descriptions are passed.
        if (packetsListener_)
            packetsListener_(pending_.data() + pos, uint32_t(n), uint32_t(n / frameBytes), nullptr);
        pos += n;
        if (waveBytesLeft_ != UINT64_MAX) waveBytesLeft_ -= n;
    }
    if (waveBytesLeft_ == 0) pos = pending_.size(); // chunks after the samples are not audio
    return {};
}

// Answers an offset counted from the first audio byte, not from the start of the file. It also
// resets the parser, so the next bytes fed must be those at that offset.
core::Result<AudioFileStream::SeekResult> AudioFileStream::seek(int64_t packetIndex) {
    if (!announced_) return core::Error{kDomain, kErrorState, "no data format yet"};
    if (packetIndex < 0) return core::Error{kDomain, kErrorInvalidArgument, "negative packet index"};
    SeekResult result;
    if (isWave_) {
        result.byteOffset = packetIndex * int64_t(format_.bytesPerPacket);
        if (audioDataByteCount_) {
            // A target past the end stops at the end, which leaves 0 bytes to come, so whatever is
            // fed next is dropped.
            result.byteOffset = std::min<int64_t>(result.byteOffset, int64_t(*audioDataByteCount_));
            waveBytesLeft_ = *audioDataByteCount_ - uint64_t(result.byteOffset);
        }
    } else if (uint64_t(packetIndex) < packetOffsets_.size()) {
        result.byteOffset = packetOffsets_[size_t(packetIndex)];
    } else {
        // With 100 packets of 41796 bytes in total the average is 417.96, so packet 1000 is looked
        // for at byte 417960. Before any packet, the largest frame size stands in for the average.
        const double average = packetsProduced_ > 0 ? double(bytesProduced_) / double(packetsProduced_)
                                                    : double(packetSizeUpperBound_);
        result.byteOffset = int64_t(average * double(packetIndex));
        result.estimated = true;
    }
    pending_.clear();
    skip_ = 0;
    pendingStart_ = dataOffset_ + result.byteOffset;
    // A listed offset is the start of a frame, so parsing goes on in step. An estimate may land
    // inside one and needs the search for two matching headers.
    locked_ = !result.estimated;
    if (result.estimated) {
        // After an estimate the number of the next packet is unknown, so no offsets are listed
        // until an exact seek sets it again.
        nextPacketIndex_.reset();
    } else {
        nextPacketIndex_ = uint64_t(packetIndex);
    }
    return result;
}

} // namespace media
