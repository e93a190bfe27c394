/*
 * Turns MP3 bytes into interleaved 16-bit samples through one mpg123 handle per decoder. create()
 * configures the handle and opens its feed; decode() then pushes bytes in and pulls samples out
 * until the library wants more input, noting the rate and channel count when the library reports
 * them. decodeAll() and decodeFile() are built on that path, while probeSampleRate() works on a
 * short-lived handle of its own.
 */
#include "platform/media/Mp3Decoder.h"

#include <mpg123.h>

#include <algorithm>
#include <mutex>

#include "platform/core/Files.h"

namespace media {

namespace {

core::Error mpgError(std::string message) {
    return core::Error{kDomain, kErrorLibrary, std::move(message)};
}

// Runs mpg123's global setup once, before a handle is made; threads arriving together wait in
// call_once until it has finished.
void initLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

} // namespace

core::Result<std::unique_ptr<Mp3Decoder>> Mp3Decoder::create() {
    return create(Mp3DecoderOptions{});
}

core::Result<std::unique_ptr<Mp3Decoder>> Mp3Decoder::create(const Mp3DecoderOptions& options) {
    initLibrary();
    std::unique_ptr<Mp3Decoder> decoder(new Mp3Decoder());
    int err = MPG123_OK;
    // Stored in the decoder at once, so that its destructor frees the handle on the early returns
    // below.
    decoder->handle_ = mpg123_new(nullptr, &err);
    if (!decoder->handle_) return mpgError("mpg123_new failed");
    mpg123_handle* h = decoder->handle_;
    mpg123_param(h, MPG123_FLAGS, MPG123_QUIET | (options.monoMix ? MPG123_MONO_MIX : 0), 0);
    if (options.downSample > 0 && canDownSample()) {
        // Values above 2 count as 2: a 44100 Hz stream then comes out at 11025 Hz.
        mpg123_param(h, MPG123_DOWN_SAMPLE, std::min(options.downSample, 2), 0);
    }
    // Always signed 16-bit output at the stream's own rate and channel count.
    mpg123_format_none(h);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    // With every format refused by the call above, each rate has to be allowed again. Offering
    // only the 16-bit encoding is what lets decode() read the output as int16_t.
    for (size_t i = 0; i < count; ++i) {
        mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    if (auto st = decoder->openFeed(); !st) return st.error();
    return decoder;
}

core::Status Mp3Decoder::openFeed() {
    if (mpg123_open_feed(handle_) != MPG123_OK) return mpgError(mpg123_strerror(handle_));
    return {};
}

Mp3Decoder::~Mp3Decoder() {
    if (handle_) {
        mpg123_close(handle_);
        mpg123_delete(handle_);
    }
}

// Closing drops the buffered input but keeps the handle's parameters and allowed formats, so
// reopening the feed is enough.
core::Status Mp3Decoder::reset() {
    mpg123_close(handle_);
    return openFeed();
}

core::Status Mp3Decoder::decode(const uint8_t* data, size_t size, std::vector<int16_t>& out) {
    // An empty piece is not fed; the loop then only drains what the handle can still deliver.
    if (size > 0 && mpg123_feed(handle_, data, size) != MPG123_OK) return mpgError(mpg123_strerror(handle_));
    unsigned char buffer[16384];
    for (;;) {
        size_t done = 0;
        const int rc = mpg123_read(handle_, buffer, sizeof buffer, &done);
        // Reported ahead of the samples it applies to, so the loop goes on reading after noting
        // it.
        if (rc == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            mpg123_getformat(handle_, &rate, &channels, &encoding);
            sampleRate_ = int(rate);
            channels_ = channels;
        }
        if (done > 0) {
            const auto* samples = reinterpret_cast<const int16_t*>(buffer);
            // done counts bytes: 4608 of them are 2304 samples, or 1152 stereo frames.
            out.insert(out.end(), samples, samples + done / sizeof(int16_t));
        }
        // The usual way out: an incomplete frame stays in the handle until the next call brings
        // the rest.
        if (rc == MPG123_NEED_MORE || rc == MPG123_DONE) return {};
        if (rc == MPG123_ERR) {
            // A damaged stream: mpg123 resyncs by itself on the next bytes; a hard failure stops decoding.
            const int code = mpg123_errcode(handle_);
            if (code == MPG123_OUT_OF_MEM || code == MPG123_BAD_HANDLE)
                return mpgError(mpg123_strerror(handle_));
            return {};
        }
        if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) return {};
    }
}

bool Mp3Decoder::canDownSample() {
    return mpg123_feature(MPG123_FEATURE_DECODE_DOWNSAMPLE) != 0;
}

int Mp3Decoder::probeSampleRate(const uint8_t* data, size_t size) {
    if (!data || size == 0) return 0;
    initLibrary();
    int err = MPG123_OK;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    if (!h) return 0;
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    mpg123_param(h, MPG123_FLAGS, MPG123_QUIET, 0);
    // The format comes from the first frame's header: nothing is decoded.
    const bool found = mpg123_open_feed(h) == MPG123_OK && mpg123_feed(h, data, size) == MPG123_OK &&
                       mpg123_getformat(h, &rate, &channels, &encoding) == MPG123_OK;
    // No Mp3Decoder owns this handle, so it is released here whether or not a frame was found.
    mpg123_close(h);
    mpg123_delete(h);
    return found ? int(rate) : 0;
}

core::Result<PcmBuffer> Mp3Decoder::decodeAll(const uint8_t* data, size_t size) {
    auto decoder = create();
    if (!decoder) return decoder.error();
    PcmBuffer pcm;
    // Fed in pieces so that one call never holds the whole file twice.
    constexpr size_t kPiece = 65536;
    // 150000 bytes go in as 65536, 65536 and 18928. Empty input makes one pass with n == 0 and
    // leaves through the break.
    for (size_t at = 0; at < size || at == 0; at += kPiece) {
        const size_t n = std::min(kPiece, size - std::min(at, size));
        if (auto st = (*decoder)->decode(data + at, n, pcm.samples); !st) return st.error();
        if (n == 0) break;
    }
    pcm.sampleRate = (*decoder)->sampleRate();
    pcm.channels = (*decoder)->channels();
    // The count is still 0 if no format was ever reported, which is how empty input and bytes
    // without a frame are told apart from audio.
    if (pcm.channels == 0) return core::Error{kDomain, kErrorInvalidData, "no MPEG audio found"};
    return pcm;
}

core::Result<PcmBuffer> Mp3Decoder::decodeFile(const std::string& path) {
    auto bytes = core::files::readAll(path);
    if (!bytes) return core::Error{kDomain, kErrorIo, "cannot read " + path};
    return decodeAll(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
}

} // namespace media
