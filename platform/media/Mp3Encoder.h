#pragma once
// MP3 encoding over LAME, with ID3 version 2 tags written through LAME's id3tag_* calls before the first
// frame. One encoder encodes one stream; each encoder owns its own LAME state, so several may run side by
// side on different threads.
//
// Thread contract: an Mp3Encoder is used by one thread at a time.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/media/AudioFormat.h"

struct lame_global_struct;

namespace media {

struct Id3Tags {
    std::string title;
    std::string artist;
    std::string album;
    std::string year;
    std::string comment;
};

struct Mp3EncoderSettings {
    int inSampleRate = 44100;
    int channels = 2;         // of the input: 1 or 2
    int outSampleRate = 0;    // 0: LAME's choice for the input rate
    int bitRate = 0;          // kbit/s for constant bit rate; 0: LAME's default
    bool vbr = false;         // variable bit rate (LAME's default VBR mode)
    int quality = -1;         // 0 (best) to 9; -1 leaves LAME's default
    bool writeId3 = false;    // write an ID3v2 tag (version 2 only, no version 1 tag)
    Id3Tags tags;             // UTF-8 texts; empty fields are left out
    bool writeInfoTag = true; // LAME's Xing/Info frame at the start (frame count for exact durations)
};

class Mp3Encoder {
public:
    static core::Result<std::unique_ptr<Mp3Encoder>> create(const Mp3EncoderSettings& settings);
    ~Mp3Encoder();
    Mp3Encoder(const Mp3Encoder&) = delete;
    Mp3Encoder& operator=(const Mp3Encoder&) = delete;

    // Encodes interleaved samples (frames x channels) and appends the MP3 bytes LAME produced to `out`.
    core::Status encode(const int16_t* interleaved, size_t frames, std::vector<uint8_t>& out);
    // Encodes what LAME still holds; the stream is complete afterwards.
    core::Status flush(std::vector<uint8_t>& out);
    // The Xing/Info frame with the final counts (to overwrite the first frame after the ID3 tag); empty
    // when there is none.
    std::vector<uint8_t> infoTagFrame() const;
    int outSampleRate() const;
    const Mp3EncoderSettings& settings() const { return settings_; }

    // Encodes a whole buffer into MP3 bytes (Info frame patched with the final counts).
    static core::Result<std::vector<uint8_t>> encodeAll(const PcmBuffer& pcm, Mp3EncoderSettings settings);
    // Same, written atomically to a file.
    static core::Status encodeToFile(const PcmBuffer& pcm, const Mp3EncoderSettings& settings,
                                     const std::string& path);

private:
    explicit Mp3Encoder(const Mp3EncoderSettings& settings) : settings_(settings) {}
    lame_global_struct* lame_ = nullptr;
    Mp3EncoderSettings settings_;
    bool flushed_ = false;
    size_t tagBytes_ = 0; // the ID3v2 tag LAME puts before the first frame, until it was written
};

// Reads the text frames of an ID3 version 2 tag (2.3 or 2.4) at the start of the bytes. Answers nothing
// when there is no well-formed tag; frames that run past the bytes are ignored.
std::optional<Id3Tags> readId3v2(const uint8_t* data, size_t size);
// The size in bytes of an ID3v2 tag at the start of the bytes (header, body and footer), or 0 when the
// bytes do not start with a well-formed tag header.
size_t id3v2TagSize(const uint8_t* data, size_t size);

} // namespace media
