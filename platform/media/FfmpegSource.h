#pragma once
// One media address (a local path, a "file://" or an http(s) address) opened and decoded with FFmpeg's
// libraries on a worker thread of its own. The player item uses it:
//
//     auto source = FfmpegSource::start(url, listener);    // opens on the worker
//     ...  listener.opened(info) / listener.failed(error) / listener.loaded(start, end), on the worker
//     auto frame = source->frameAt(player.currentTime()); // the picture to show now (RGBA)
//     source->seek(12.0);                                  // later frames come from 12 s on
//
// The worker demuxes ahead of the time last asked for (up to kDemuxAheadSeconds of media, and within a
// byte cap), decodes a few video frames ahead (converted to RGBA with libswscale) and, while audio is
// enabled, about a second of audio ahead (converted with libswresample to signed 16-bit interleaved, at
// most two channels, the stream's own rate). It never waits for the reader of the frames: with nothing
// to do it sleeps on a condition until a call gives it work. So decoding costs the caller nothing but a
// lock around a queue, and a source that is not asked for frames stops after filling its small queues.
//
// Media times are seconds from the start of the media (the container's start time is taken off).
// Failures reported through `failed` (once; nothing is reported after it):
// - kErrorIo: the address cannot be read (no such file, connection refused, an HTTP error status, a
//   server silent for kReadTimeoutSeconds), or reading broke off before the end of the media (a server
//   that stops mid-file);
// - kErrorUnsupportedFormat: the bytes are not a media file FFmpeg can open (not a video, a truncated
//   file without its index), or it holds neither video nor audio that can be decoded.
//
// Thread contract: start() and the destructor from the owner's thread; every other member from any
// thread. The listener runs on the worker and must not call back into the source (post instead). The
// destructor interrupts blocking reads and joins the worker.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Error.h"
#include "platform/media/PictureBuffers.h"

namespace media {

// A decoded picture, 8-bit RGBA rows of `stride` bytes.
struct VideoFrame {
    int width = 0;
    int height = 0;
    int stride = 0;
    double time = 0;                             // seconds from the start of the media
    std::vector<uint8_t, PictureAllocator> rgba; // large ones on large pages (PictureBuffers.h)
};

struct SourceInfo {
    // Seconds; negative when the media has no known length (a live stream).
    double duration = -1;
    bool hasVideo = false;
    bool hasAudio = false;
    int width = 0;
    int height = 0;
    int sampleRate = 0; // of the converted audio
    int channels = 0;   // of the converted audio (1 or 2)
};

class FfmpegSource {
public:
    struct Listener {
        std::function<void(const SourceInfo&)> opened;
        // The media from `start` to `end` seconds has been read (a new range after a seek).
        std::function<void(double start, double end)> loaded;
        std::function<void(core::Error)> failed;
        // Everything was read (after the last `loaded`); a live stream whose server closed it ends too.
        std::function<void()> ended;
    };
    static constexpr double kDemuxAheadSeconds = 30;
    static constexpr size_t kDemuxAheadBytes = 32u << 20;
    static constexpr size_t kFramesAhead = 8;
    // Bytes kept after a picture's last row: the scaler's vector code stores whole groups of pixels, so a
    // row whose bytes are not a multiple of its store width is written a little past its end (into the next
    // row, which is written after it, and, for the last row, past the picture).
    static constexpr size_t kScalerSlack = 256;
    static constexpr double kAudioAheadSeconds = 1.0;
    // A network read that gets nothing for this long fails (kErrorIo).
    static constexpr int kReadTimeoutSeconds = 30;
    // The demuxers tried on an address: MP4 videos, HLS live streams with their MPEG-TS, AAC or MP3
    // segments, plain MP3 streams. Anything else is kErrorUnsupportedFormat.
    static constexpr const char* kProbedFormats = "mov,mp4,m4a,hls,applehttp,mpegts,aac,mp3";
    // Probing reads at most this many bytes and this much media time before the streams are known.
    static constexpr int64_t kProbeBytes = 2 << 20;
    static constexpr int kAnalyzeSeconds = 5;

    static std::unique_ptr<FfmpegSource> start(std::string url, Listener listener);
    ~FfmpegSource();
    FfmpegSource(const FfmpegSource&) = delete;
    FfmpegSource& operator=(const FfmpegSource&) = delete;

    // Drops what was decoded and goes on from `seconds` (decoding from the key frame before it, showing
    // nothing earlier than the frame that covers it).
    void seek(double seconds);
    // The latest frame whose time is at or before `seconds` (frames before it are dropped), or the first
    // frame when none is that early yet; null before any frame is decoded. Tells the worker where the
    // reader is.
    std::shared_ptr<const VideoFrame> frameAt(double seconds);
    // While disabled (the default) audio is not decoded.
    void setAudioEnabled(bool enabled);
    // Appends the decoded audio samples (interleaved) that start before `seconds` to `out`, dropping those
    // that end before `from` (too late to be heard); answers the number of frames appended.
    size_t takeAudio(double from, double seconds, std::vector<int16_t>& out);

    // For tests and benchmarks: waits (bounded by `timeout`) until the frame that covers `seconds` is
    // known: a decoded frame at or after it is queued, or the media ended (or failed) after some frame.
    // Answers whether it became known before the timeout; frames wholly before it are let go meanwhile.
    // The worker wakes a waiting reader when its pass refilling the queues ends (or before it reads from a
    // server): a reader ahead of the decoder wakes once for a queue of frames, not once a frame.
    bool waitForFrame(double seconds, std::chrono::milliseconds timeout);
    // The same for audio (while enabled): decoded audio reaches `seconds`, or no more will come.
    bool waitForAudio(double seconds, std::chrono::milliseconds timeout);

private:
    struct Impl;
    explicit FfmpegSource(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace media
