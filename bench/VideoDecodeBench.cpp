// Video decoding through the video player against FFmpeg decoding the same file alone, in one run. The
// clips are the content server's test pattern (MPEG-4 video at 15 frames a second, AAC mono). Each case
// plays a clip through media::Player with its sound going to a sink that takes it at once, then decodes the
// same file with libavformat/libavcodec alone, with the same conversions (pictures to RGBA with libswscale,
// sound to 16-bit with libswresample). Both are measured in process CPU time (the player's decoding runs on
// its worker thread); the counter "ratio" is player / alone. Goal: ratio <= 1.2 at 640×360.
//
// - BM_VideoDecode_RealTime/W/H: what a user pays. A 10-second clip at 640×360 (a phone's video) is played
//   on the system clock, as in the app: the benchmark thread runs the main run loop, a timer takes the
//   player's picture at each frame time (as the video view's redraw does) and the player's own timer
//   writes the sound. The reader never waits for the decoder: the worker refills its queues from half
//   empty while the loop sleeps. One play takes the clip's length of real time. Its fair peer is FFmpeg
//   paced the same way (each picture decoded at its time, the thread asleep between): "ratio_paced".
// - BM_VideoDecode_Ratio/W/H: the decoding work alone, without real time. A 30-second clip at W×H, 640×360
//   and 160×120 (the served sample clips, where the per-frame cost of handing a frame over is as large as
//   decoding it), is played to its end on a ManualClock moved one frame at a time; each step waits for the
//   player's frame and sound (waitForFrame/waitForAudio, which only tests and benchmarks use) and takes the
//   frame as the layer does. The benchmark thread is faster than the decoder, so it sleeps on a condition
//   for the worker's frames (no CPU spent spinning), and the hand-over between the threads (wake-ups,
//   context switches) is counted in the player's time.
//
// Counters: player_cpu_ms / alone_cpu_ms per play; player_main_cpu_ms, the part on the benchmark's (the
// app's) thread: clock steps, timers, taking frames and sound (the rest is the worker's decoding, with its
// sleeps and wake-ups); player_switches, the process's context
// switches during a play; player_frames, the distinct pictures taken. On a busy machine compare with
// --benchmark_repetitions=3 or more.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Timer.h"
#include "platform/media/AudioSink.h"
#include "platform/media/FfmpegSource.h"
#include "platform/media/Player.h"
#include "testing/content-server/VideoFiles.h"

namespace {

namespace fs = std::filesystem;

constexpr double kSteppedClipSeconds = 30;
constexpr double kRealTimeClipSeconds = 10;

double cpuSeconds(clockid_t which) {
    timespec ts{};
    clock_gettime(which, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}
double processCpuSeconds() {
    return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}
// The process's context switches so far (every thread's, given up and taken away).
long contextSwitches() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

fs::path clipFolder() {
    static const fs::path dir = fs::temp_directory_path() / ("video-bench-" + std::to_string(::getpid()));
    return dir;
}

// The clip of `seconds` at width×height, encoded on first use; empty when it cannot be.
std::string clipPath(int width, int height, double seconds) {
    static std::mutex mutex;
    static std::map<std::tuple<int, int, double>, std::string> paths;
    std::lock_guard lock(mutex);
    auto [it, fresh] = paths.try_emplace({width, height, seconds});
    if (fresh) {
        fs::create_directories(clipFolder());
        const std::string file =
            (clipFolder() / ("clip-" + std::to_string(width) + "x" + std::to_string(height) + "-" +
                             std::to_string(int(seconds)) + "s.mp4"))
                .string();
        content_server::VideoFiles::Clip clip{"bench", seconds, 440};
        clip.width = width;
        clip.height = height;
        if (content_server::VideoFiles::encode(file, clip).ok()) it->second = file;
    }
    return it->second;
}

// The clip's player, its sound going to a sink that takes it at once, once the clip is ready to play;
// nothing when it does not open.
struct OpenedClip {
    std::shared_ptr<media::PlayerItem> item;
    std::shared_ptr<media::Player> player;
    std::shared_ptr<media::NullSink> sink;
};
std::optional<OpenedClip> openClip(const std::string& path) {
    OpenedClip clip{media::PlayerItem::withUrl(path), nullptr, std::make_shared<media::NullSink>(false)};
    clip.player = media::Player::create(clip.item);
    clip.player->setAudioSink(clip.sink);
    const auto& item = clip.item;
    if (!core::RunLoop::main()->runUntil([&] { return item->status() != media::ItemStatus::Unknown; },
                                         std::chrono::seconds(30)) ||
        item->status() != media::ItemStatus::ReadyToPlay) {
        return std::nullopt;
    }
    return clip;
}

// Plays the clip to its end, one frame of clock at a time. Answers the frames taken.
int playThroughPlayer(core::ManualClock& clock, const std::string& path) {
    auto loop = core::RunLoop::main();
    auto opened = openClip(path);
    if (!opened) return -1;
    const auto& item = opened->item;
    const auto& player = opened->player;
    const auto& sink = opened->sink;
    const double step = 1.0 / content_server::VideoFiles::kFramesPerSecond;
    player->play();
    int frames = 0;
    while (player->rate() > 0) {
        const double next = player->currentTime() + step;
        item->waitForFrame(next, std::chrono::seconds(10));
        item->waitForAudio(std::min(next + 2 * media::Player::kAudioInterval, item->duration().value),
                           std::chrono::seconds(10));
        clock.advance(step);
        loop->runUntilIdle();
        if (auto frame = player->currentFrame()) {
            benchmark::DoNotOptimize(frame->rgba.data());
            ++frames;
        }
    }
    benchmark::DoNotOptimize(sink->framesWritten());
    return frames;
}

// Plays the clip to its end on the system clock as the app does: the main run loop sleeps between its
// timers, a timer takes the picture once a frame. Answers the distinct pictures taken.
int playInRealTime(const std::string& path) {
    auto loop = core::RunLoop::main();
    auto opened = openClip(path);
    if (!opened) return -1;
    const auto& item = opened->item;
    const auto& player = opened->player;
    const auto& sink = opened->sink;
    bool ended = false;
    auto endToken = core::NotificationCenter::defaultCenter().addObserver(
        media::kPlayerItemDidPlayToEndTimeNotification, [&](const core::Notification&) {
            ended = true;
            loop->stop();
        });
    // A play that never ends stops the loop anyway (and counts as failed).
    const auto guard = loop->postDelayed(item->duration().value + 30, [loop] { loop->stop(); });
    int frames = 0;
    double shown = -1;
    auto draw = [&] {
        if (auto frame = player->currentFrame()) {
            benchmark::DoNotOptimize(frame->rgba.data());
            if (frame->time != shown) ++frames;
            shown = frame->time;
        }
    };
    // Drawn in the middle of each frame's time: the timer's lateness neither skips a picture nor shows one
    // twice.
    const double step = 1.0 / content_server::VideoFiles::kFramesPerSecond;
    core::Timer redraw;
    const auto firstDraw = loop->postDelayed(step / 2, [&] {
        draw();
        redraw.start(step, true, draw);
    });
    player->play();
    loop->run();
    redraw.invalidate();
    loop->cancel(firstDraw);
    loop->cancel(guard);
    benchmark::DoNotOptimize(sink->framesWritten());
    return ended ? frames : -1;
}

struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};

std::unique_ptr<AVCodecContext, CodecCloser> openCodec(AVFormatContext* format, AVMediaType type,
                                                       int& index) {
    const AVCodec* codec = nullptr;
    index = av_find_best_stream(format, type, -1, -1, &codec, 0);
    if (index < 0) return nullptr;
    std::unique_ptr<AVCodecContext, CodecCloser> ctx(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(ctx.get(), format->streams[index]->codecpar);
    ctx->thread_count = 1;
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return nullptr;
    return ctx;
}

// Decodes the clip with FFmpeg alone, converting as the player does; `paced`: each picture's packet no
// sooner than its time after the start on the system clock (the thread sleeps until then), as a player that
// decodes frame by frame while the clip plays. Answers the pictures decoded.
int decodeAlone(const std::string& path, bool paced = false) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return -1;
    std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
    if (avformat_find_stream_info(format.get(), nullptr) < 0) return -1;
    int videoIndex = -1;
    int audioIndex = -1;
    auto video = openCodec(format.get(), AVMEDIA_TYPE_VIDEO, videoIndex);
    auto audio = openCodec(format.get(), AVMEDIA_TYPE_AUDIO, audioIndex);
    if (!video || !audio) return -1;
    SwsContext* sws = nullptr;
    SwrContext* swr = nullptr;
    AVChannelLayout mono;
    av_channel_layout_default(&mono, 1);
    swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_S16, audio->sample_rate, &audio->ch_layout,
                        audio->sample_fmt, audio->sample_rate, 0, nullptr);
    swr_init(swr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<uint8_t> rgba;
    std::vector<int16_t> pcm;
    int pictures = 0;
    auto drain = [&](AVCodecContext* codec, bool isVideo) {
        while (avcodec_receive_frame(codec, frame) == 0) {
            if (isVideo) {
                // One picture buffer, reused: the player too converts into buffers it takes back from frames
                // no longer shown.
                rgba.resize(size_t(frame->width) * size_t(frame->height) * 4 +
                            media::FfmpegSource::kScalerSlack);
                sws = sws_getCachedContext(sws, frame->width, frame->height, AVPixelFormat(frame->format),
                                           frame->width, frame->height, AV_PIX_FMT_RGBA, SWS_BILINEAR,
                                           nullptr, nullptr, nullptr);
                uint8_t* dst[4] = {rgba.data(), nullptr, nullptr, nullptr};
                int stride[4] = {frame->width * 4, 0, 0, 0};
                sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
                benchmark::DoNotOptimize(rgba.data());
                ++pictures;
            } else {
                const int capacity = swr_get_out_samples(swr, frame->nb_samples);
                pcm.resize(size_t(capacity));
                uint8_t* out[1] = {reinterpret_cast<uint8_t*>(pcm.data())};
                swr_convert(swr, out, capacity, const_cast<const uint8_t**>(frame->extended_data),
                            frame->nb_samples);
                benchmark::DoNotOptimize(pcm.data());
            }
            av_frame_unref(frame);
        }
    };
    const auto start = std::chrono::steady_clock::now();
    const AVRational timeBase = format->streams[videoIndex]->time_base;
    while (av_read_frame(format.get(), packet) >= 0) {
        if (paced && packet->stream_index == videoIndex && packet->pts != AV_NOPTS_VALUE) {
            const double at = double(packet->pts) * av_q2d(timeBase);
            std::this_thread::sleep_until(start +
                                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                              std::chrono::duration<double>(at)));
        }
        if (packet->stream_index == videoIndex) {
            avcodec_send_packet(video.get(), packet);
            drain(video.get(), true);
        } else if (packet->stream_index == audioIndex) {
            avcodec_send_packet(audio.get(), packet);
            drain(audio.get(), false);
        }
        av_packet_unref(packet);
    }
    avcodec_send_packet(video.get(), nullptr);
    drain(video.get(), true);
    avcodec_send_packet(audio.get(), nullptr);
    drain(audio.get(), false);
    av_frame_free(&frame);
    av_packet_free(&packet);
    sws_freeContext(sws);
    swr_free(&swr);
    return pictures;
}

// Plays the clip through the player (`play` answers the pictures taken) and decodes it alone, in turns;
// `pacedPeer`: also decodes it alone paced frame by frame on the system clock ("alone_paced_cpu_ms" and
// "ratio_paced", player / paced).
template <typename Play>
void measure(benchmark::State& state, const std::string& path, Play play, bool pacedPeer = false) {
    double playerTotal = 0;
    double mainTotal = 0;
    double aloneTotal = 0;
    double pacedTotal = 0;
    long switches = 0;
    int playerFrames = 0;
    int aloneFrames = 0;
    for (auto _ : state) {
        const long switchesBefore = contextSwitches();
        const double a = processCpuSeconds();
        const double mainBefore = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        playerFrames = play(path);
        mainTotal += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - mainBefore;
        const double b = processCpuSeconds();
        switches += contextSwitches() - switchesBefore;
        aloneFrames = decodeAlone(path);
        const double c = processCpuSeconds();
        if (playerFrames <= 0 || aloneFrames <= 0) {
            state.SkipWithError("a clip did not play");
            return;
        }
        playerTotal += b - a;
        aloneTotal += c - b;
        state.SetIterationTime(c - a);
        if (pacedPeer) {
            const double d = processCpuSeconds();
            if (decodeAlone(path, true) <= 0) {
                state.SkipWithError("a clip did not decode");
                return;
            }
            pacedTotal += processCpuSeconds() - d;
        }
    }
    const double n = double(state.iterations());
    state.counters["player_cpu_ms"] = playerTotal / n * 1e3;
    state.counters["player_main_cpu_ms"] = mainTotal / n * 1e3;
    state.counters["player_switches"] = double(switches) / n;
    state.counters["alone_cpu_ms"] = aloneTotal / n * 1e3;
    state.counters["ratio"] = aloneTotal > 0 ? playerTotal / aloneTotal : 0;
    if (pacedPeer) {
        state.counters["alone_paced_cpu_ms"] = pacedTotal / n * 1e3;
        state.counters["ratio_paced"] = pacedTotal > 0 ? playerTotal / pacedTotal : 0;
    }
    state.counters["player_frames"] = playerFrames;
    state.counters["alone_frames"] = aloneFrames;
}

void BM_VideoDecode_RealTime(benchmark::State& state) {
    const std::string path = clipPath(int(state.range(0)), int(state.range(1)), kRealTimeClipSeconds);
    if (path.empty()) {
        state.SkipWithError("cannot encode the sample clip");
        return;
    }
    measure(
        state, path, [](const std::string& p) { return playInRealTime(p); }, true);
}
BENCHMARK(BM_VideoDecode_RealTime)
    ->Args({640, 360})
    ->ArgNames({"w", "h"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_VideoDecode_Ratio(benchmark::State& state) {
    const std::string path = clipPath(int(state.range(0)), int(state.range(1)), kSteppedClipSeconds);
    if (path.empty()) {
        state.SkipWithError("cannot encode the sample clip");
        return;
    }
    core::ManualClockScope clock;
    measure(state, path, [&](const std::string& p) { return playThroughPlayer(clock.clock(), p); });
}
BENCHMARK(BM_VideoDecode_Ratio)
    ->Args({640, 360})
    ->Args({160, 120})
    ->ArgNames({"w", "h"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

} // namespace

int main(int argc, char** argv) {
    core::RunLoop::bindMainToCurrentThread();
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(clipFolder(), ec);
    return 0;
}
