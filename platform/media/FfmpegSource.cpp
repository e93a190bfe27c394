#include "platform/media/FfmpegSource.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/media/AudioFormat.h"

namespace media {

namespace {

std::string averror(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

struct FormatDeleter {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct SwsDeleter {
    void operator()(SwsContext* c) const { sws_freeContext(c); }
};
struct SwrDeleter {
    void operator()(SwrContext* c) const { swr_free(&c); }
};

using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

// Sample buffers are reused from chunk to chunk (see spareSamples) and written whole before they are read.
using Samples = std::vector<int16_t, DefaultInitAllocator<int16_t>>;
constexpr size_t kSpareSampleBuffers = 64;

struct AudioChunk {
    double time = 0;
    Samples samples; // interleaved
};

// A reader asleep in waitForFrame (a frame at or after `until`) or waitForAudio (sound up to `until`).
struct Waiter {
    bool audio = false;
    double until = 0;
};

} // namespace

struct FfmpegSource::Impl {
    std::string url;
    bool local = false; // a file: reading it does not wait for a server
    Listener listener;
    std::thread worker;
    std::atomic<bool> stopping{false};

    // ---- shared with the readers, under mutex ----
    std::mutex mutex;
    std::condition_variable wake;   // the worker waits here for work
    std::condition_variable frames; // waitForFrame waits here
    std::deque<std::shared_ptr<VideoFrame>> ahead;
    std::shared_ptr<VideoFrame> current;
    // Frames let go, for reuse once no reader holds them any more: a picture's buffer is not allocated
    // (and its fresh pages touched) again for every frame. The one let go last is taken first: the least
    // time out of the cache.
    std::vector<std::shared_ptr<VideoFrame>> spare;
    std::deque<AudioChunk> audio;
    // The sample buffers of chunks taken or dropped, for the worker to fill again: a chunk costs no
    // allocation (which, with the many small blocks FFmpeg frees, would sort the allocator's free lists
    // each time).
    std::vector<Samples> spareSamples;
    double wanted = 0; // where the reader is
    bool seekPending = false;
    double seekTarget = 0;
    uint64_t generation = 0; // bumped by each seek: work of an earlier one is dropped
    bool audioEnabled = false;
    bool finished = false;  // failed, or every frame of the media decoded
    bool audioDone = false; // the audio decoder gave its last samples (since the last seek)
    // Set once open() has chosen the streams (their indices are then fixed); the media read so far.
    std::atomic<bool> ready{false};
    std::atomic<double> readUpTo{0};
    // The readers asleep in waitForFrame/waitForAudio (on their stacks). The worker calls them once what
    // they wait for is there and its refilling pass ends (or before it reads from a server): a reader
    // ahead of the decoder wakes once for a queue of frames, not once a frame.
    std::vector<const Waiter*> waiters;
    bool waitersCalled = false; // called, and no reader has gone back to sleep since
    bool workerIdle = false;    // the worker sleeps on `wake`: only then does a reader's move need a nudge
    bool videoRefilling = true;
    bool audioRefilling = true;

    // ---- the worker's own ----
    std::unique_ptr<AVFormatContext, FormatDeleter> format;
    std::unique_ptr<AVCodecContext, CodecDeleter> videoCodec;
    std::unique_ptr<AVCodecContext, CodecDeleter> audioCodec;
    std::unique_ptr<SwsContext, SwsDeleter> sws;
    std::unique_ptr<SwrContext, SwrDeleter> swr;
    std::unique_ptr<AVFrame, FrameDeleter> frame{av_frame_alloc()};
    int videoIndex = -1;
    int audioIndex = -1;
    double startTime = 0; // of the container, taken off every time
    double duration = -1;
    double frameDuration = 0;
    int outRate = 0;
    int outChannels = 0;
    std::deque<PacketPtr> videoPackets;
    std::deque<PacketPtr> audioPackets;
    std::vector<Samples> freeSamples; // taken over from spareSamples
    size_t packetBytes = 0;
    bool demuxEnded = false;
    bool videoDrained = false; // the end-of-stream packet was sent to the video decoder
    bool audioDrained = false;
    bool videoDone = false; // the video decoder gave its last frame
    double loadedStart = 0;
    double loadedEnd = 0;
    double reportedEnd = -1;
    double skipBefore = 0; // after a seek: frames wholly before it are dropped
    bool failedReported = false;

    static int interrupt(void* opaque) { return static_cast<Impl*>(opaque)->stopping.load() ? 1 : 0; }

    void fail(core::Error error) {
        if (failedReported) return;
        failedReported = true;
        {
            std::lock_guard lock(mutex);
            finished = true;
        }
        frames.notify_all();
        if (listener.failed) listener.failed(std::move(error));
    }

    // Sleeps until the waiter's frame or sound is known, the media ended or failed, or the time is up.
    bool waitFor(const Waiter& waiter, std::chrono::milliseconds timeout);

    double seconds(int64_t ts, AVRational base) const {
        if (ts == AV_NOPTS_VALUE) return std::numeric_limits<double>::quiet_NaN();
        return double(ts) * av_q2d(base) - startTime;
    }

    bool open() {
        AVFormatContext* raw = avformat_alloc_context();
        raw->interrupt_callback.callback = &Impl::interrupt;
        raw->interrupt_callback.opaque = this;
        // A server that stops answering fails the read after kReadTimeout instead of holding the source
        // in its state for good.
        // Only the containers the app plays are probed (a hostile reply must not reach a reader that
        // unpacks it whole), and probing reads a bounded start of the media.
        raw->format_whitelist = av_strdup(kProbedFormats);
        raw->probesize = kProbeBytes;
        raw->max_analyze_duration = int64_t(kAnalyzeSeconds) * AV_TIME_BASE;
        AVDictionary* options = nullptr;
        av_dict_set_int(&options, "rw_timeout", int64_t(kReadTimeoutSeconds) * 1000000, 0);
        // The media road takes bytes as they are: no transfer encoding that would have to be inflated.
        av_dict_set(&options, "headers", "Accept-Encoding: identity\r\n", 0);
        int rc = avformat_open_input(&raw, url.c_str(), nullptr, &options);
        av_dict_free(&options);
        if (rc < 0) { // the context is freed by a failed open
            if (stopping) return false;
            // A container off the list is refused with EINVAL once probed, before its reader starts.
            const bool notMedia = rc == AVERROR_INVALIDDATA || rc == AVERROR(EINVAL);
            fail({kDomain, notMedia ? kErrorUnsupportedFormat : kErrorIo,
                  (notMedia ? "not a playable media file: " : "cannot read ") + url + " (" + averror(rc) +
                      ")"});
            return false;
        }
        format.reset(raw);
        if ((rc = avformat_find_stream_info(format.get(), nullptr)) < 0) {
            if (!stopping) {
                fail({kDomain, kErrorUnsupportedFormat,
                      "not a playable media file: " + url + " (" + averror(rc) + ")"});
            }
            return false;
        }
        if (format->start_time != AV_NOPTS_VALUE) startTime = double(format->start_time) / AV_TIME_BASE;
        if (format->duration > 0) duration = double(format->duration) / AV_TIME_BASE;
        videoIndex = openDecoder(AVMEDIA_TYPE_VIDEO, videoCodec);
        audioIndex = openDecoder(AVMEDIA_TYPE_AUDIO, audioCodec);
        if (videoIndex < 0 && audioIndex < 0) {
            fail({kDomain, kErrorUnsupportedFormat, "no video or audio that can be decoded in " + url});
            return false;
        }
        SourceInfo info;
        info.duration = duration;
        if (videoIndex >= 0) {
            info.hasVideo = true;
            info.width = videoCodec->width;
            info.height = videoCodec->height;
            AVRational rate = av_guess_frame_rate(format.get(), format->streams[videoIndex], nullptr);
            frameDuration = rate.num > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / 25;
        }
        if (audioIndex >= 0) {
            info.hasAudio = true;
            outRate = audioCodec->sample_rate;
            outChannels = std::clamp(audioCodec->ch_layout.nb_channels, 1, 2);
            AVChannelLayout outLayout;
            av_channel_layout_default(&outLayout, outChannels);
            SwrContext* s = nullptr;
            rc = swr_alloc_set_opts2(&s, &outLayout, AV_SAMPLE_FMT_S16, outRate, &audioCodec->ch_layout,
                                     audioCodec->sample_fmt, audioCodec->sample_rate, 0, nullptr);
            if (rc < 0 || swr_init(s) < 0) {
                swr_free(&s);
                audioIndex = -1; // plays without sound
                info.hasAudio = false;
            } else {
                swr.reset(s);
                info.sampleRate = outRate;
                info.channels = outChannels;
            }
        }
        ready = true;
        if (listener.opened) listener.opened(info);
        return true;
    }

    int openDecoder(AVMediaType type, std::unique_ptr<AVCodecContext, CodecDeleter>& out) {
        const AVCodec* codec = nullptr;
        const int index = av_find_best_stream(format.get(), type, -1, -1, &codec, 0);
        if (index < 0 || !codec) return -1;
        std::unique_ptr<AVCodecContext, CodecDeleter> ctx(avcodec_alloc_context3(codec));
        if (!ctx || avcodec_parameters_to_context(ctx.get(), format->streams[index]->codecpar) < 0) return -1;
        // One thread a decoder: the player's decoding stays on its worker, and a frame comes out of each
        // packet without a pipeline delay.
        ctx->thread_count = 1;
        ctx->pkt_timebase = format->streams[index]->time_base;
        if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return -1;
        out = std::move(ctx);
        return index;
    }

    void reportLoaded(bool force) {
        readUpTo = demuxEnded ? std::numeric_limits<double>::infinity() : loadedEnd;
        if (!force && loadedEnd < reportedEnd + 0.25) return;
        if (loadedEnd == reportedEnd && !force) return;
        reportedEnd = loadedEnd;
        if (listener.loaded) listener.loaded(loadedStart, loadedEnd);
    }

    // Reads one packet. False when the source failed.
    bool demuxOne() {
        PacketPtr packet(av_packet_alloc());
        const int rc = av_read_frame(format.get(), packet.get());
        if (rc == AVERROR_EOF || (rc < 0 && avio_feof(format->pb) && !format->pb->error)) {
            demuxEnded = true;
            // A file cut short (a server that stops mid-file): its index promised more.
            if (duration > 0 && loadedEnd < duration - std::max(0.5, 4 * frameDuration)) {
                fail({kDomain, kErrorIo,
                      "the media ended early, at " + std::to_string(loadedEnd) + " of " +
                          std::to_string(duration) + " s: " + url});
                return false;
            }
            if (duration > 0) loadedEnd = std::max(loadedEnd, duration);
            reportLoaded(true);
            if (listener.ended) listener.ended();
            return true;
        }
        if (rc < 0) {
            if (!stopping) fail({kDomain, kErrorIo, "reading " + url + " broke off (" + averror(rc) + ")"});
            return false;
        }
        const AVStream* stream = format->streams[packet->stream_index];
        double end = seconds(packet->pts, stream->time_base);
        if (std::isfinite(end) && packet->duration > 0)
            end += double(packet->duration) * av_q2d(stream->time_base);
        if (std::isfinite(end)) loadedEnd = std::max(loadedEnd, end);
        reportLoaded(false);
        if (packet->stream_index == videoIndex) {
            packetBytes += size_t(packet->size);
            videoPackets.push_back(std::move(packet));
        } else if (packet->stream_index == audioIndex) {
            // Kept while sound is off too, so that turning it on finds the sound of the current time; the
            // part behind the reader is let go.
            packetBytes += size_t(packet->size);
            audioPackets.push_back(std::move(packet));
            pruneAudioPackets();
        }
        return true;
    }

    void pruneAudioPackets() {
        double behind = 0;
        {
            std::lock_guard lock(mutex);
            if (audioEnabled) return;
            behind = wanted - 0.5;
        }
        const AVRational base = format->streams[audioIndex]->time_base;
        while (!audioPackets.empty()) {
            const double t = seconds(audioPackets.front()->pts, base);
            if (!(t < behind)) break;
            packetBytes -= size_t(audioPackets.front()->size);
            audioPackets.pop_front();
        }
    }

    // Sends packets to the video decoder until it gives a frame (queued) or needs more than is read.
    void decodeVideo(uint64_t gen) {
        while (true) {
            int rc = avcodec_receive_frame(videoCodec.get(), frame.get());
            if (rc == 0) {
                queueVideo(gen);
                return;
            }
            if (rc == AVERROR_EOF) {
                videoDone = true;
                return;
            }
            if (videoPackets.empty()) {
                if (demuxEnded && !videoDrained) {
                    videoDrained = true;
                    avcodec_send_packet(videoCodec.get(), nullptr);
                    continue;
                }
                return;
            }
            PacketPtr packet = std::move(videoPackets.front());
            videoPackets.pop_front();
            packetBytes -= size_t(packet->size);
            // A damaged packet is skipped: the next key frame mends the picture.
            (void)avcodec_send_packet(videoCodec.get(), packet.get());
        }
    }

    // Whether a reader's move may have given the worker something to do (under mutex): a queue below its
    // refill mark, or the demuxer short of its look-ahead.
    bool workerMayHaveWork() const {
        if (!ready.load()) return true;
        return (videoIndex >= 0 && ahead.size() <= kFramesAhead / 2) ||
               (audioEnabled && audioIndex >= 0 && audioBufferedEnd() < wanted + kAudioAheadSeconds / 2) ||
               readUpTo.load() < wanted + kDemuxAheadSeconds / 2;
    }

    // Under mutex.
    void retire(std::shared_ptr<VideoFrame> frame) {
        if (frame && spare.size() < kFramesAhead + 4) spare.push_back(std::move(frame));
    }
    // Moves the reader to the next queued frame (under mutex).
    void advanceCurrent() {
        retire(std::move(current));
        current = std::move(ahead.front());
        ahead.pop_front();
    }

    std::shared_ptr<VideoFrame> takeSpare() {
        std::lock_guard lock(mutex);
        for (auto it = spare.rbegin(); it != spare.rend(); ++it) {
            if (it->use_count() == 1) { // nobody reads it any more
                auto frame = std::move(*it);
                spare.erase(std::next(it).base());
                return frame;
            }
        }
        return std::make_shared<VideoFrame>();
    }

    void queueVideo(uint64_t gen) {
        const AVStream* stream = format->streams[videoIndex];
        double t = seconds(frame->best_effort_timestamp, stream->time_base);
        if (!std::isfinite(t)) t = 0;
        if (t + frameDuration <= skipBefore + 1e-6) {
            av_frame_unref(frame.get());
            return;
        }
        std::shared_ptr<VideoFrame> out = takeSpare();
        out->width = frame->width;
        out->height = frame->height;
        out->stride = frame->width * 4;
        out->time = t;
        out->rgba.resize(size_t(out->stride) * size_t(out->height) + kScalerSlack);
        sws.reset(sws_getCachedContext(sws.release(), frame->width, frame->height,
                                       static_cast<AVPixelFormat>(frame->format), frame->width, frame->height,
                                       AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (sws) {
            uint8_t* dst[4] = {out->rgba.data(), nullptr, nullptr, nullptr};
            int dstStride[4] = {out->stride, 0, 0, 0};
            sws_scale(sws.get(), frame->data, frame->linesize, 0, frame->height, dst, dstStride);
        } else { // a pixel format without a conversion: black (the buffer is not cleared when allocated)
            std::fill(out->rgba.begin(), out->rgba.end(), uint8_t{0});
        }
        av_frame_unref(frame.get());
        std::lock_guard lock(mutex);
        if (gen != generation) return;
        ahead.push_back(std::move(out));
    }

    void decodeAudio(uint64_t gen) {
        while (true) {
            int rc = avcodec_receive_frame(audioCodec.get(), frame.get());
            if (rc == 0) {
                queueAudio(gen);
                return;
            }
            if (rc == AVERROR_EOF) {
                std::lock_guard lock(mutex);
                if (gen == generation) audioDone = true;
                return;
            }
            if (audioPackets.empty()) {
                if (demuxEnded && !audioDrained) {
                    audioDrained = true;
                    avcodec_send_packet(audioCodec.get(), nullptr);
                    continue;
                }
                return;
            }
            PacketPtr packet = std::move(audioPackets.front());
            audioPackets.pop_front();
            packetBytes -= size_t(packet->size);
            (void)avcodec_send_packet(audioCodec.get(), packet.get());
        }
    }

    void queueAudio(uint64_t gen) {
        const AVStream* stream = format->streams[audioIndex];
        double t = seconds(frame->best_effort_timestamp, stream->time_base);
        AudioChunk chunk;
        chunk.time = std::isfinite(t) ? t : 0;
        if (!freeSamples.empty()) {
            chunk.samples = std::move(freeSamples.back());
            freeSamples.pop_back();
        }
        const int capacity = swr_get_out_samples(swr.get(), frame->nb_samples);
        chunk.samples.resize(size_t(std::max(capacity, 0)) * size_t(outChannels));
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(chunk.samples.data())};
        const int got = swr_convert(swr.get(), out, capacity,
                                    const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        if (got <= 0 || chunk.time + double(got) / outRate <= skipBefore) {
            freeSamples.push_back(std::move(chunk.samples));
            return;
        }
        chunk.samples.resize(size_t(got) * size_t(outChannels));
        av_frame_unref(frame.get());
        std::lock_guard lock(mutex);
        if (freeSamples.empty()) freeSamples.swap(spareSamples);
        if (gen != generation) return;
        audio.push_back(std::move(chunk));
    }

    void doSeek(double target) {
        const int64_t ts = int64_t((target + startTime) * AV_TIME_BASE);
        avformat_seek_file(format.get(), -1, std::numeric_limits<int64_t>::min(), ts, ts, 0);
        if (videoCodec) avcodec_flush_buffers(videoCodec.get());
        if (audioCodec) avcodec_flush_buffers(audioCodec.get());
        if (swr) swr_init(swr.get());
        videoPackets.clear();
        audioPackets.clear();
        packetBytes = 0;
        demuxEnded = videoDrained = audioDrained = videoDone = false;
        skipBefore = target;
        loadedStart = target;
        loadedEnd = target;
        reportedEnd = -1;
        reportLoaded(true);
    }

    // Under mutex: the chunk's buffer goes back to the worker.
    void recycle(AudioChunk& chunk) {
        if (spareSamples.size() < kSpareSampleBuffers) spareSamples.push_back(std::move(chunk.samples));
    }
    void dropAudio() { // under mutex
        for (auto& chunk : audio)
            recycle(chunk);
        audio.clear();
    }

    double audioBufferedEnd() const { // under mutex
        if (audio.empty()) return wanted;
        const auto& last = audio.back();
        return last.time + double(last.samples.size() / size_t(outChannels)) / outRate;
    }

    // Lets go of the queued frames wholly before `seconds` (under mutex).
    void passFramesBefore(double seconds) {
        while (ahead.size() > 1 && ahead[1]->time <= seconds + 1e-6) {
            advanceCurrent();
        }
    }
    // Whether the frame that covers `seconds` is known (under mutex): one at or after it is queued, or at
    // the end of the media the last frame covers every later time.
    bool frameKnown(double seconds) const {
        if (std::any_of(ahead.begin(), ahead.end(),
                        [&](const auto& f) { return f->time >= seconds - 1e-6; })) {
            return true;
        }
        return finished && (current || !ahead.empty());
    }
    // Whether the sound up to `seconds` is known (under mutex): decoded that far, or no more will come.
    bool audioKnown(double seconds) const {
        return audioDone || (!audio.empty() && audioBufferedEnd() >= seconds - 1e-6);
    }
    bool answered(const Waiter& w) const {
        return finished || (w.audio ? audioKnown(w.until) : frameKnown(w.until));
    }
    // Under mutex, before the worker chooses its work: frames before the earliest one a reader waits for
    // make room in the queue for the ones after it, as the reader would let them go on waking.
    void passWaitedFrames() {
        double earliest = std::numeric_limits<double>::infinity();
        for (const Waiter* w : waiters) {
            if (!w->audio) earliest = std::min(earliest, w->until);
        }
        if (std::isfinite(earliest)) passFramesBefore(earliest);
    }
    // Under mutex: whether to call the readers (once) whose wait is answered.
    bool readersToCall() {
        if (waitersCalled) return false;
        if (std::none_of(waiters.begin(), waiters.end(), [&](const Waiter* w) { return answered(*w); })) {
            return false;
        }
        waitersCalled = true;
        return true;
    }

    void run() {
        if (!open()) {
            std::lock_guard lock(mutex);
            finished = true;
            frames.notify_all();
            return;
        }
        while (!stopping) {
            enum class Work { None, Seek, Demux, Video, Audio } work = Work::None;
            double target = 0;
            uint64_t gen = 0;
            bool callReaders = false;
            {
                std::unique_lock lock(mutex);
                passWaitedFrames();
                // A pass that refills the queues (decoding, and reading a file for it) is not broken off to
                // call a waiting reader: it is called at the end of the pass, or before a read from a server
                // that may take long.
                bool refilling = false;
                if (seekPending) {
                    work = Work::Seek;
                    target = seekTarget;
                    seekPending = false;
                    finished = false;
                } else {
                    // Queues are refilled from half empty to full: the worker wakes once for a few frames,
                    // not once a frame.
                    if (ahead.size() <= kFramesAhead / 2) videoRefilling = true;
                    if (ahead.size() >= kFramesAhead) videoRefilling = false;
                    const double audioEnd = audioBufferedEnd();
                    if (audioEnd < wanted + kAudioAheadSeconds / 2) audioRefilling = true;
                    if (audioEnd >= wanted + kAudioAheadSeconds) audioRefilling = false;
                    const bool videoWanted = videoIndex >= 0 && !videoDone && videoRefilling;
                    const bool audioWanted = audioEnabled && audioIndex >= 0 && audioRefilling;
                    const bool demuxWanted =
                        !demuxEnded && packetBytes < kDemuxAheadBytes &&
                        (loadedEnd < wanted + kDemuxAheadSeconds || (videoWanted && videoPackets.empty()) ||
                         (audioWanted && audioPackets.empty()));
                    if (videoWanted && (!videoPackets.empty() || (demuxEnded && !videoDone))) {
                        work = Work::Video;
                    } else if (audioWanted && (!audioPackets.empty() || (demuxEnded && !audioDrained))) {
                        work = Work::Audio;
                    } else if (demuxWanted) {
                        work = Work::Demux;
                    }
                    refilling =
                        work == Work::Video || work == Work::Audio ||
                        (work == Work::Demux && local &&
                         ((videoWanted && videoPackets.empty()) || (audioWanted && audioPackets.empty())));
                    if (work == Work::None) {
                        if (demuxEnded && (videoIndex < 0 || videoDone)) finished = true;
                        if (readersToCall()) frames.notify_all();
                        // Checked under the lock: the destructor's notice cannot slip in before the wait.
                        if (!stopping) {
                            workerIdle = true;
                            wake.wait(lock);
                            workerIdle = false;
                        }
                        continue;
                    }
                }
                callReaders = !refilling && readersToCall();
                gen = generation;
            }
            if (callReaders) frames.notify_all();
            switch (work) {
            case Work::Seek:
                doSeek(target);
                break;
            case Work::Demux:
                if (!demuxOne()) return;
                break;
            case Work::Video:
                decodeVideo(gen);
                break;
            case Work::Audio:
                decodeAudio(gen);
                break;
            case Work::None:
                break;
            }
        }
    }
};

std::unique_ptr<FfmpegSource> FfmpegSource::start(std::string url, Listener listener) {
    // Failures reach the owner as errors; FFmpeg's own chatter about them would only repeat them.
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        av_log_set_level(AV_LOG_FATAL);
        avformat_network_init();
    });
    auto impl = std::make_unique<Impl>();
    impl->local = url.find("://") == std::string::npos || url.rfind("file:", 0) == 0;
    impl->url = std::move(url);
    impl->listener = std::move(listener);
    Impl* raw = impl.get();
    impl->worker = std::thread([raw] { raw->run(); });
    return std::unique_ptr<FfmpegSource>(new FfmpegSource(std::move(impl)));
}

FfmpegSource::FfmpegSource(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

FfmpegSource::~FfmpegSource() {
    impl_->stopping = true;
    { std::lock_guard lock(impl_->mutex); }
    impl_->wake.notify_all();
    if (impl_->worker.joinable()) impl_->worker.join();
}

void FfmpegSource::seek(double seconds) {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->seekPending = true;
        impl_->seekTarget = std::max(0.0, seconds);
        impl_->wanted = impl_->seekTarget;
        ++impl_->generation;
        for (auto& frame : impl_->ahead)
            impl_->retire(std::move(frame));
        impl_->ahead.clear();
        impl_->retire(std::move(impl_->current));
        impl_->dropAudio();
        impl_->finished = false;
        impl_->audioDone = false;
    }
    impl_->wake.notify_all();
}

std::shared_ptr<const VideoFrame> FfmpegSource::frameAt(double seconds) {
    std::shared_ptr<const VideoFrame> result;
    bool nudge = false;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->wanted = seconds;
        while (!impl_->ahead.empty() && impl_->ahead.front()->time <= seconds + 1e-6) {
            impl_->advanceCurrent();
        }
        result = impl_->current ? impl_->current : (impl_->ahead.empty() ? nullptr : impl_->ahead.front());
        nudge = impl_->workerIdle && impl_->workerMayHaveWork();
    }
    if (nudge) impl_->wake.notify_all();
    return result;
}

void FfmpegSource::setAudioEnabled(bool enabled) {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->audioEnabled = enabled;
        if (!enabled) impl_->dropAudio();
    }
    impl_->wake.notify_all();
}

size_t FfmpegSource::takeAudio(double from, double seconds, std::vector<int16_t>& out) {
    size_t frames = 0;
    bool nudge = false;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->wanted = std::max(impl_->wanted, seconds);
        const size_t channels = size_t(std::max(impl_->outChannels, 1));
        while (!impl_->audio.empty() && impl_->audio.front().time < seconds) {
            auto& chunk = impl_->audio.front();
            const double end = chunk.time + double(chunk.samples.size() / channels) / impl_->outRate;
            if (end <= from) { // too late to be heard
                impl_->recycle(chunk);
                impl_->audio.pop_front();
                continue;
            }
            out.insert(out.end(), chunk.samples.begin(), chunk.samples.end());
            frames += chunk.samples.size() / size_t(std::max(impl_->outChannels, 1));
            impl_->recycle(chunk);
            impl_->audio.pop_front();
        }
        nudge = impl_->workerIdle && impl_->workerMayHaveWork();
    }
    if (nudge) impl_->wake.notify_all();
    return frames;
}

bool FfmpegSource::Impl::waitFor(const Waiter& waiter, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(mutex);
    // The refill marks at the waited time: a worker that stopped short of them starts again.
    wanted = std::max(wanted, waiter.audio ? waiter.until - kAudioAheadSeconds / 2 : waiter.until);
    auto known = [&] {
        if (!waiter.audio) passFramesBefore(waiter.until);
        return waiter.audio ? audioKnown(waiter.until) : frameKnown(waiter.until);
    };
    waiters.push_back(&waiter);
    bool answer = false;
    while (!(answer = known()) && !finished) {
        if (workerIdle && workerMayHaveWork()) wake.notify_all();
        waitersCalled = false;
        // An answer only found at the deadline was never called: the wait failed.
        if (frames.wait_until(lock, deadline) == std::cv_status::timeout) break;
    }
    waiters.erase(std::find(waiters.begin(), waiters.end(), &waiter));
    return answer;
}

bool FfmpegSource::waitForFrame(double seconds, std::chrono::milliseconds timeout) {
    return impl_->waitFor(Waiter{false, seconds}, timeout);
}

bool FfmpegSource::waitForAudio(double seconds, std::chrono::milliseconds timeout) {
    return impl_->waitFor(Waiter{true, seconds}, timeout);
}

} // namespace media
