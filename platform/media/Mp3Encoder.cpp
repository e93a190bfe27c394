/*
 * Encodes 16-bit PCM to MP3 with LAME and reads ID3v2 tags back from bytes. create() hands
 * settings and tag texts to LAME, encode() may then be called repeatedly, and flush() ends the
 * stream; the info frame has its final counts only after that. encodeAll() runs this sequence and
 * writes the info frame over its placeholder, which it finds with id3v2TagSize(). The reading half
 * does without LAME: readId3v2() walks the frames and decodeText() converts their texts to UTF-8.
 */
#include "platform/media/Mp3Encoder.h"

#include <lame/lame.h>

#include <algorithm>
#include <cstring>

#include "platform/core/Files.h"
#include "platform/core/Text.h"

namespace media {

namespace {

core::Error lameError(std::string message) {
    return core::Error{kDomain, kErrorLibrary, std::move(message)};
}

bool isAscii(const std::string& s) {
    // The cast matters where char is signed: the byte 0xC3 would be negative there and pass as
    // ASCII.
    return std::all_of(s.begin(), s.end(), [](char c) { return uint8_t(c) < 0x80; });
}

// Sets one text frame: plain ASCII through the Latin-1 setters, anything else as UTF-16 with a byte-order
// mark, which is what LAME's UTF-16 call expects.
void setTag(lame_t lame, const char* frameId, const std::string& text, void (*latin1)(lame_t, const char*)) {
    if (text.empty()) return;
    if (isAscii(text)) {
        latin1(lame, text.c_str());
        return;
    }
    std::u16string wide = core::toUtf16(text);
    // LAME takes unsigned short, a type distinct from char16_t, so the units are copied. The text
    // "é" becomes FEFF, 00E9, 0000; the closing zero is needed because no length is passed.
    std::vector<unsigned short> units;
    units.reserve(wide.size() + 2);
    units.push_back(0xFEFF);
    for (char16_t c : wide)
        units.push_back(static_cast<unsigned short>(c));
    units.push_back(0);
    id3tag_set_textinfo_utf16(lame, frameId, units.data());
}

} // namespace

core::Result<std::unique_ptr<Mp3Encoder>> Mp3Encoder::create(const Mp3EncoderSettings& settings) {
    if (settings.channels < 1 || settings.channels > 2 || settings.inSampleRate < 8000 ||
        settings.inSampleRate > 48000) {
        return core::Error{kDomain, kErrorInvalidArgument, "unsupported input format"};
    }
    std::unique_ptr<Mp3Encoder> encoder(new Mp3Encoder(settings));
    lame_t lame = lame_init();
    if (!lame) return lameError("lame_init failed");
    // Owned by the encoder from here on, so the error return further down closes it through the
    // destructor.
    encoder->lame_ = lame;
    lame_set_in_samplerate(lame, settings.inSampleRate);
    lame_set_num_channels(lame, settings.channels);
    if (settings.outSampleRate > 0) lame_set_out_samplerate(lame, settings.outSampleRate);
    if (settings.vbr) {
        lame_set_VBR(lame, vbr_default);
    } else {
        lame_set_VBR(lame, vbr_off);
        if (settings.bitRate > 0) lame_set_brate(lame, settings.bitRate);
    }
    // A negative quality keeps LAME's default and anything above 9 is lowered to 9.
    if (settings.quality >= 0) lame_set_quality(lame, std::min(settings.quality, 9));
    lame_set_bWriteVbrTag(lame, settings.writeInfoTag ? 1 : 0);
    if (settings.writeId3) {
        // Resets LAME's tag data, so it has to precede the setters; the texts in turn must be in
        // place before lame_init_params().
        id3tag_init(lame);
        id3tag_add_v2(lame);
        id3tag_v2_only(lame);
        setTag(lame, "TIT2", settings.tags.title, id3tag_set_title);
        setTag(lame, "TPE1", settings.tags.artist, id3tag_set_artist);
        setTag(lame, "TALB", settings.tags.album, id3tag_set_album);
        setTag(lame, "TYER", settings.tags.year, id3tag_set_year);
        setTag(lame, "COMM", settings.tags.comment, id3tag_set_comment);
    }
    if (lame_init_params(lame) < 0) return lameError("lame_init_params refused the settings");
    // The tag comes out with the first frames, in the same output buffer: its size is asked for up front.
    if (settings.writeId3) encoder->tagBytes_ = lame_get_id3v2_tag(lame, nullptr, 0);
    return encoder;
}

Mp3Encoder::~Mp3Encoder() {
    if (lame_) lame_close(lame_);
}

int Mp3Encoder::outSampleRate() const {
    return lame_get_out_samplerate(lame_);
}

// The input must hold frames x channels samples. Output of earlier slices stays in `out` when a
// later slice fails.
core::Status Mp3Encoder::encode(const int16_t* interleaved, size_t frames, std::vector<uint8_t>& out) {
    if (flushed_) return core::Error{kDomain, kErrorState, "encoder already flushed"};
    // LAME takes at most INT_MAX samples a call; feed it in slices with an output buffer of its worst case.
    constexpr size_t kSlice = 8192;
    std::vector<int16_t> left;
    while (frames > 0) {
        const size_t n = std::min(frames, kSlice);
        // LAME's worst case is 1.25 bytes a sample plus 7200: a full slice gets 8192 + 2048 + 7200
        // = 17440 bytes, and the tag's size on top while it is still to come.
        const size_t room = n + n / 4 + 7200 + tagBytes_;
        const size_t before = out.size();
        out.resize(before + room);
        int written;
        // The interleaved call expects two channels, so mono goes through the planar one, with the
        // same pointer standing in for the right channel.
        if (settings_.channels == 2) {
            written = lame_encode_buffer_interleaved(lame_, const_cast<short*>(interleaved), int(n),
                                                     out.data() + before, int(room));
        } else {
            written =
                lame_encode_buffer(lame_, interleaved, interleaved, int(n), out.data() + before, int(room));
        }
        if (written < 0) {
            out.resize(before);
            return lameError("lame_encode_buffer failed: " + std::to_string(written));
        }
        // Trims the unused room. Zero bytes is a normal result, since LAME holds samples back
        // until it can complete a frame.
        out.resize(before + size_t(written));
        // The first bytes to come out include the tag, so later calls need no room for it.
        if (written > 0) tagBytes_ = 0;
        // The pointer moves by samples, not frames: 16384 values for a full stereo slice.
        interleaved += n * size_t(settings_.channels);
        frames -= n;
    }
    return {};
}

core::Status Mp3Encoder::flush(std::vector<uint8_t>& out) {
    if (flushed_) return {};
    // Set before the call, so a failed flush is not repeated: a second flush() succeeds without
    // output, and encode() refuses from now on.
    flushed_ = true;
    const size_t before = out.size();
    // After a very short input nothing may have come out yet, so the tag can still be due here.
    const size_t room = 7200 + tagBytes_;
    out.resize(before + room);
    const int written = lame_encode_flush(lame_, out.data() + before, int(room));
    if (written < 0) {
        out.resize(before);
        return lameError("lame_encode_flush failed");
    }
    out.resize(before + size_t(written));
    return {};
}

std::vector<uint8_t> Mp3Encoder::infoTagFrame() const {
    if (!settings_.writeInfoTag) return {};
    std::vector<uint8_t> frame(2880);
    const size_t n = lame_get_lametag_frame(lame_, frame.data(), frame.size());
    // LAME answers 0 when it has no such frame and the needed size when the buffer is too small;
    // both end as an empty result.
    frame.resize(n <= frame.size() ? n : 0);
    return frame;
}

// The settings are taken by value because the rate and channel count are replaced by those of the
// buffer.
core::Result<std::vector<uint8_t>> Mp3Encoder::encodeAll(const PcmBuffer& pcm, Mp3EncoderSettings settings) {
    settings.inSampleRate = pcm.sampleRate;
    settings.channels = pcm.channels;
    auto encoder = create(settings);
    if (!encoder) return encoder.error();
    std::vector<uint8_t> out;
    if (auto st = (*encoder)->encode(pcm.samples.data(), pcm.frames(), out); !st) return st.error();
    if (auto st = (*encoder)->flush(out); !st) return st.error();
    // The first frame after the ID3 tag is the Info frame placeholder: give it the final counts.
    const std::vector<uint8_t> info = (*encoder)->infoTagFrame();
    // Without a tag this is 0 and the info frame goes to the very start.
    const size_t at = id3v2TagSize(out.data(), out.size());
    if (!info.empty() && at + info.size() <= out.size())
        std::memcpy(out.data() + at, info.data(), info.size());
    return out;
}

core::Status Mp3Encoder::encodeToFile(const PcmBuffer& pcm, const Mp3EncoderSettings& settings,
                                      const std::string& path) {
    // Encoding finishes in memory first, so a failure there leaves the file at `path` untouched.
    auto bytes = encodeAll(pcm, settings);
    if (!bytes) return bytes.error();
    return core::files::writeAtomically(
        path, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

// ID3v2 reading

namespace {

// Each byte carries seven bits: 00 00 02 01 is 2 * 128 + 1 = 257.
uint32_t syncsafe(const uint8_t* p) {
    return uint32_t(p[0]) << 21 | uint32_t(p[1]) << 14 | uint32_t(p[2]) << 7 | uint32_t(p[3]);
}

std::string latin1ToUtf8(const uint8_t* p, size_t n) {
    std::string s;
    for (size_t i = 0; i < n && p[i] != 0; ++i) {
        if (p[i] < 0x80) {
            s.push_back(char(p[i]));
        } else {
            // Latin-1 values equal their code points, so two UTF-8 bytes are enough: 0xE9 becomes
            // 0xC3 0xA9.
            s.push_back(char(0xC0 | (p[i] >> 6)));
            s.push_back(char(0x80 | (p[i] & 0x3F)));
        }
    }
    return s;
}

std::string utf16ToUtf8(const uint8_t* p, size_t n, bool bigEndianDefault) {
    bool big = bigEndianDefault;
    size_t i = 0;
    // A byte-order mark overrides the caller's default and is not part of the text.
    if (n >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))) {
        big = p[0] == 0xFE;
        i = 2;
    }
    std::u16string wide;
    // A single byte left over at the end is ignored.
    for (; i + 1 < n; i += 2) {
        const char16_t c = big ? char16_t(p[i] << 8 | p[i + 1]) : char16_t(p[i + 1] << 8 | p[i]);
        if (c == 0) break;
        wide.push_back(c);
    }
    return core::fromUtf16(wide);
}

// The first byte of a text frame names its encoding and the rest is the text, cut at the first
// NUL. An unknown encoding gives an empty string.
std::string decodeText(const uint8_t* p, size_t n) {
    if (n == 0) return {};
    const uint8_t encoding = p[0];
    ++p;
    --n;
    switch (encoding) {
    case 0:
        return latin1ToUtf8(p, n);
    case 1:
        return utf16ToUtf8(p, n, false);
    case 2:
        return utf16ToUtf8(p, n, true);
    case 3: {
        std::string s(reinterpret_cast<const char*>(p), n);
        if (auto z = s.find('\0'); z != std::string::npos) s.resize(z);
        return s;
    }
    default:
        return {};
    }
}

} // namespace

size_t id3v2TagSize(const uint8_t* data, size_t size) {
    if (!data || size < 10 || std::memcmp(data, "ID3", 3) != 0) return 0;
    if (data[3] == 0xFF || data[4] == 0xFF) return 0;
    if ((data[6] | data[7] | data[8] | data[9]) & 0x80) return 0; // not syncsafe: no tag
    const bool footer = (data[5] & 0x10) != 0;
    // The stored size leaves out the header and the footer: 257 with a footer makes 277. Only the
    // header is examined, so the result can exceed `size`, and callers have to compare.
    return 10 + size_t(syncsafe(data + 6)) + (footer ? 10 : 0);
}

std::optional<Id3Tags> readId3v2(const uint8_t* data, size_t size) {
    const size_t tagSize = id3v2TagSize(data, size);
    if (tagSize == 0) return std::nullopt;
    const uint8_t version = data[3];
    // Version 2.2 uses shorter frame headers with three-letter names, which the walk below does
    // not fit.
    if (version < 3 || version > 4) return std::nullopt;
    // Leaves out the footer and stops at the bytes at hand, so a tag cut short is read as far as
    // it goes.
    const size_t end = std::min(size, 10 + size_t(syncsafe(data + 6)));
    size_t at = 10;
    if (data[5] & 0x40) { // extended header
        if (at + 4 > end) return std::nullopt;
        // In 2.4 the size is syncsafe and counts its own four bytes; in 2.3 it is a plain number
        // that does not, hence the 4 added: a stored 6 skips 10 bytes.
        const size_t ext = version == 4 ? syncsafe(data + at)
                                        : (size_t(data[at]) << 24 | size_t(data[at + 1]) << 16 |
                                           size_t(data[at + 2]) << 8 | size_t(data[at + 3])) +
                                              4;
        at += ext;
    }
    Id3Tags tags;
    while (at + 10 <= end) {
        const uint8_t* f = data + at;
        if (f[0] == 0) break; // padding
        // The same bytes differ by version: 00 00 01 00 is 128 in 2.4 and 256 in 2.3.
        const size_t frameSize = version == 4
                                     ? syncsafe(f + 4)
                                     : (size_t(f[4]) << 24 | size_t(f[5]) << 16 | size_t(f[6]) << 8 | f[7]);
        const size_t body = at + 10;
        // The loop condition keeps body at or below end, so the subtraction cannot wrap, whereas
        // adding a huge frame size to body might. Tags read so far are kept.
        if (frameSize > end - body) break; // runs past the tag or the bytes
        const std::string id(reinterpret_cast<const char*>(f), 4);
        const uint8_t* p = data + body;
        // When a frame is repeated, the last one wins; TYER and TDRC share the year in the same
        // way.
        if (id == "TIT2")
            tags.title = decodeText(p, frameSize);
        else if (id == "TPE1")
            tags.artist = decodeText(p, frameSize);
        else if (id == "TALB")
            tags.album = decodeText(p, frameSize);
        else if (id == "TYER" || id == "TDRC")
            tags.year = decodeText(p, frameSize);
        else if (id == "COMM" && frameSize > 4) {
            // encoding, language (3), description, NUL, text
            const uint8_t encoding = p[0];
            const size_t n = frameSize - 4;
            const uint8_t* q = p + 4;
            // UTF-16 is searched in pairs, or the zero half of an ordinary letter would pass for
            // the end of the description.
            const size_t step = (encoding == 1 || encoding == 2) ? 2 : 1;
            size_t i = 0;
            while (i + step <= n && !(q[i] == 0 && (step == 1 || q[i + 1] == 0)))
                i += step;
            // Steps over the terminator. If none was found, i now lies beyond n and the comment is
            // left unset.
            i += step;
            if (i <= n) {
                // decodeText() expects the encoding byte in front, so it is put back: the body 00
                // "eng" 00 "Hi" is passed on as 00 "Hi".
                std::vector<uint8_t> text{encoding};
                text.insert(text.end(), q + i, q + n);
                tags.comment = decodeText(text.data(), text.size());
            }
        }
        // Unknown frames are passed over too, and even an empty frame advances by its 10-byte
        // header, so the loop ends.
        at = body + frameSize;
    }
    // A tag with none of these frames still gives a value, with all its fields empty.
    return tags;
}

} // namespace media
