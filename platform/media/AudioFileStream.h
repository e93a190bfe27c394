#pragma once
// A file-stream parser: it is handed the bytes of an audio file in pieces of any size (as they arrive from
// the network or a memory buffer) and reports the stream's properties and its packets as soon as it can.
// MP3 (MPEG audio layers I to III, MPEG-1, 2 and 2.5) is the format of every story; 16-bit PCM WAVE files
// are recognised by their header as well (recordings and their mixes).
//
// MP3: an ID3v2 tag at the start is skipped (its declared size is trusted only as far as bytes arrive; the
// parser never reads past what it was given). Frames are found by their sync word; before the first frame
// is accepted, and again after garbage or a discontinuity, a frame counts only when the next frame's header
// follows it where its length says and has the same version, layer, rate and channel count, so stray sync
// bytes in garbage or in a tag are not taken for audio. A frame is reported once all its bytes are there.
//
// Properties are announced once, when the first frame (or the WAVE data chunk) is found, in this order:
// FileFormat, DataFormat, DataOffset, AudioDataByteCount (WAVE with a declared size) and
// AudioDataPacketCount (MP3 with a Xing/Info frame) when known, then ReadyToProducePackets.
//
// Thread contract: one thread at a time (the feeding thread). The listeners run synchronously inside
// parseBytes() on that thread; they may read the stream's properties but must not call parseBytes() or
// seek(), nor destroy the stream. The packet bytes passed to the listener are valid only during the call.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Error.h"
#include "platform/media/AudioFormat.h"

namespace media {

enum class StreamProperty {
    ReadyToProducePackets,
    FileFormat,
    DataFormat,
    AudioDataByteCount,
    AudioDataPacketCount,
    DataOffset,
};

class AudioFileStream {
public:
    // ioFlags is the platform's in/out flag word; nothing in this layer sets it.
    using PropertyListener = std::function<void(StreamProperty property, uint32_t& ioFlags)>;
    // Packets found in one contiguous block: `descriptions` is null for constant-size packets (PCM), else
    // one description a packet with its start relative to `data`.
    using PacketsListener =
        std::function<void(const uint8_t* data, uint32_t numberBytes, uint32_t numberPackets,
                           const PacketDescription* descriptions)>;

    struct SeekResult {
        int64_t byteOffset = 0; // relative to dataOffset()
        bool estimated = false; // true when the offset is an estimate from the average packet size
    };

    // `hint` names the expected type; the bytes decide (MP3 unless a WAVE header starts the stream).
    static std::unique_ptr<AudioFileStream>
    open(PropertyListener propertyListener, PacketsListener packetsListener, FileType hint = FileType::MP3);
    ~AudioFileStream();
    AudioFileStream(const AudioFileStream&) = delete;
    AudioFileStream& operator=(const AudioFileStream&) = delete;

    // Parses the next piece. `discontinuity` says the piece does not follow the previous one (bytes held
    // from before are dropped and the next frame is checked before it is accepted). Fails with
    // kErrorUnsupportedFormat for a WAVE header of a kind this layer cannot play; garbage is skipped.
    core::Status parseBytes(const void* data, size_t size, bool discontinuity = false);

    // Where packet `packetIndex` starts. Afterwards the caller feeds bytes from dataOffset() + byteOffset;
    // bytes held from before are dropped. Fails before the data format is known.
    core::Result<SeekResult> seek(int64_t packetIndex);

    bool readyToProducePackets() const { return announced_; }
    std::optional<StreamDescription> dataFormat() const;
    FileType fileFormat() const { return isWave_ ? FileType::WAVE : FileType::MP3; }
    // Byte offset of the first audio packet in the file; 0 until known.
    int64_t dataOffset() const { return dataOffset_; }
    std::optional<uint64_t> audioDataByteCount() const { return audioDataByteCount_; }
    std::optional<uint64_t> audioDataPacketCount() const { return audioDataPacketCount_; }
    // Average bit rate of the packets reported so far (constant for PCM), bits per second; 0 until known.
    uint32_t bitRate() const;
    // Largest packet reported so far, and the largest any packet of this stream can be.
    uint32_t maximumPacketSize() const { return maximumPacketSize_; }
    uint32_t packetSizeUpperBound() const { return packetSizeUpperBound_; }
    uint64_t packetsProduced() const { return packetsProduced_; }
    // Length in seconds of a file of `fileLength` bytes: from the Xing/Info frame count when there is one,
    // else from the byte count and the bit rate; 0 when it cannot be told or the file holds no audio.
    double estimatedDuration(uint64_t fileLength) const;

private:
    AudioFileStream(PropertyListener propertyListener, PacketsListener packetsListener);
    struct Frame;
    void announce(const Frame& first, const uint8_t* firstBytes, int64_t offset);
    void announceWave(int64_t dataOffset, std::optional<uint64_t> declaredBytes);
    core::Status parseMp3(size_t& pos);
    core::Status parseWave(size_t& pos);
    void emitRun(size_t runStart, size_t runEnd);
    void notify(StreamProperty property);

    PropertyListener propertyListener_;
    PacketsListener packetsListener_;

    std::vector<uint8_t> pending_; // bytes given but not yet consumed
    int64_t pendingStart_ = 0;     // file offset of pending_[0]
    uint64_t skip_ = 0;            // bytes of an ID3 tag still to skip
    bool announced_ = false;
    bool locked_ = false; // the last frame was followed by a valid header: trust the next one as is
    bool isWave_ = false;
    bool waveChecked_ = false;

    StreamDescription format_;
    int mpegVersion_ = -1;
    int mpegLayer_ = 0;
    int64_t dataOffset_ = 0;
    std::optional<uint64_t> audioDataByteCount_;
    std::optional<uint64_t> audioDataPacketCount_;
    uint32_t maximumPacketSize_ = 0;
    uint32_t packetSizeUpperBound_ = 0;
    uint64_t packetsProduced_ = 0;
    uint64_t bytesProduced_ = 0;
    uint64_t waveBytesLeft_ = UINT64_MAX;

    // Packet starts (relative to dataOffset_) known exactly, in order from the first packet.
    std::vector<uint32_t> packetOffsets_;
    std::optional<uint64_t> nextPacketIndex_ = 0;

    std::vector<PacketDescription> runDescriptions_;
};

} // namespace media
