#pragma once
// Plain audio descriptions shared by the media layer: the stream description a parser reports, packet
// descriptions, a PCM format and a buffer of interleaved 16-bit samples.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace media {

inline constexpr const char* kDomain = "media";

// Error codes of the media layer (core::Error{kDomain, code, message}).
enum ErrorCode : int64_t {
    kErrorInvalidArgument = 1,
    kErrorUnsupportedFormat = 2,
    kErrorInvalidData = 3,
    kErrorIo = 4,
    kErrorLibrary = 5, // mpg123, LAME or libsamplerate refused
    kErrorState = 6,   // the object is in a state that does not allow the call
    kErrorTimedOut = 7,
};

// Four-character format identifiers, as the platform writes them.
inline constexpr uint32_t fourCC(const char (&s)[5]) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
           (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}
inline constexpr uint32_t kFormatLinearPCM = fourCC("lpcm");
inline constexpr uint32_t kFormatMPEGLayer1 = fourCC(".mp1");
inline constexpr uint32_t kFormatMPEGLayer2 = fourCC(".mp2");
inline constexpr uint32_t kFormatMPEGLayer3 = fourCC(".mp3");

inline constexpr uint32_t kFormatFlagIsSignedInteger = 1u << 2;
inline constexpr uint32_t kFormatFlagIsPacked = 1u << 3;
inline constexpr uint32_t kFormatFlagIsNonInterleaved = 1u << 5;

// File types a parser may be told to expect. The parser recognises MP3 and WAVE by their bytes whatever
// the hint says; the other kinds are named so that callers can map extensions and MIME types.
enum class FileType { MP3, WAVE, AIFC, AIFF, M4A, MPEG4, CAF, AAC_ADTS };

// The platform's stream description. Compressed formats leave bytesPerPacket and bytesPerFrame 0.
struct StreamDescription {
    double sampleRate = 0;
    uint32_t formatId = 0;
    uint32_t formatFlags = 0;
    uint32_t bytesPerPacket = 0;
    uint32_t framesPerPacket = 0;
    uint32_t bytesPerFrame = 0;
    uint32_t channelsPerFrame = 0;
    uint32_t bitsPerChannel = 0;
    uint32_t reserved = 0;

    bool operator==(const StreamDescription&) const = default;
    bool isLinearPCM() const { return formatId == kFormatLinearPCM; }

    // Linear PCM, signed 16-bit, packed, interleaved: the only PCM layout this layer renders.
    static StreamDescription pcm16(double sampleRate, uint32_t channels) {
        StreamDescription d;
        d.sampleRate = sampleRate;
        d.formatId = kFormatLinearPCM;
        d.formatFlags = kFormatFlagIsSignedInteger | kFormatFlagIsPacked;
        d.bitsPerChannel = 16;
        d.channelsPerFrame = channels;
        d.framesPerPacket = 1;
        d.bytesPerFrame = 2 * channels;
        d.bytesPerPacket = 2 * channels;
        return d;
    }
};

// Where one packet lies inside a block of bytes.
struct PacketDescription {
    int64_t startOffset = 0;
    uint32_t variableFramesInPacket = 0;
    uint32_t dataByteSize = 0;
};

// Interleaved signed 16-bit samples.
struct PcmBuffer {
    int sampleRate = 0;
    int channels = 0;
    std::vector<int16_t> samples;

    size_t frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
    double duration() const { return sampleRate > 0 ? double(frames()) / sampleRate : 0.0; }
};

// Level of a block of samples: average (RMS) and peak, linear (0 to 1, full scale 1).
struct LevelMeterState {
    float averagePower = 0;
    float peakPower = 0;
};

// Decibels relative to full scale of a linear level; silence reads as -160 dB (the platform's floor).
inline float decibels(float linear) {
    if (!(linear > 0.0f)) return -160.0f;
    float db = 20.0f * std::log10(linear);
    return db < -160.0f ? -160.0f : db;
}

// Per-channel levels of interleaved samples (channels >= 1).
std::vector<LevelMeterState> measureLevels(const int16_t* samples, size_t frames, int channels);

// A sine tone (for generators and tests): amplitude 0..1 of full scale, the same on every channel.
PcmBuffer makeTone(int sampleRate, int channels, double frequency, double seconds, double amplitude);

} // namespace media
