// Playback through the stream player against mpg123 alone, in one run:
//
// - BM_PlayRealTime: a story (LAME, 64 kbps mono, 44.1 kHz; the argument is its length in seconds) is
//   played by SoundPipe into the platform's default sink, which takes each buffer's duration on the system
//   clock, as a phone's output does: the player's threads wake as real playing makes them. Measured: the
//   CPU time of the player's threads (the process less the benchmark's own threads) per minute of audio,
//   against mpg123 decoding the same bytes in 2048-byte pieces at the same pace, interleaved with the
//   playing: while the story plays, a thread of the benchmark wakes once a second and decodes the next
//   second of it. Both sides so decode a second of audio after a second asleep, under the same load of the
//   machine at the same moments. The paced decoder is billed its thread's whole CPU time, its own wake-ups
//   included; the main thread does only the player's work (its notifications, timers and hand-overs), which
//   is the player's ("main_cpu_ms_per_min"). "ratio" is player / paced decoder, the player's CPU being its
//   threads' and the main thread's; "ratio_threads" leaves the main thread's share out. The peer is set up
//   as a careful user would: one mpg123 handle kept for the whole story (media::Mp3Decoder, the decoder the
//   queue uses), one reused sample buffer, the player's own 2048-byte pieces. Goal: ratio <= 1.2 (the
//   decoding is the same; the rest is waking up and handing buffers over). For reference,
//   "mpg123_burst_cpu_ms_per_min" is the same bytes decoded in one go right after (warm caches, the best
//   mpg123 can do; it moves with the load of the moment) and "ratio_burst" the player against it.
//   Where the rest goes (perf, and each thread's CPU from /proc/<pid>/task/<tid>/schedstat while a run
//   plays): the queue's thread ("AudioQueue") decodes within about a tenth of the paced decoder; the
//   feeding thread ("InternalThread") costs some 3.5 to 5 ms a 30-second story on a quiet machine, half of
//   it its start (the thread, its first allocations, the queue with its decoder and thread, the start's
//   0.01 s ticks) and end (the queue's disposal), the rest some fifteen refills and three end-of-file
//   checks. That thread is the design's; its CPU left out, the ratio comes to about 1.1 (from the threads'
//   own figures, not a build without it). The figure moves a good deal with the machine's load: compare
//   versions in turns, five runs each at least.
// - BM_PlayTenMinuteStory: a 10-minute story held in memory is played by SoundPipe (parser, 16 queue
//   buffers, the queue's mpg123 decoder) into a sink that takes samples at once, and the same bytes are
//   decoded by media::Mp3Decoder alone. Both are measured in process CPU time (every thread: the feeding
//   thread and the queue's thread do the player's work), and the counter "ratio" is player / decoder.
//   Goal: ratio <= 1.25.
// - BM_ResidentMemorySixtyMinutes: a 60-minute story (32 kbps mono, 22.05 kHz) is played the same way;
//   counters give the growth of resident memory (MB) over the figure taken once playback had started, at a
//   quarter, half, three quarters and the end of the story. Goal: no growth with the story's length (the
//   held bytes are in memory before the first figure).
//
// In the two unpaced cases the clock is a ManualClock that the benchmark moves in large steps, so the
// player is not paced by wall time; the benchmark thread sleeps in the main run loop between steps (no CPU
// spent spinning). On a busy machine compare with --benchmark_repetitions=3.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/player/MWPlayerVolumemanager.h"
#include "app/player/stream/SoundPipe.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Clock.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/media/AudioFormat.h"
#include "platform/media/AudioSink.h"
#include "platform/media/Mp3Decoder.h"
#include "platform/media/Mp3Encoder.h"

namespace {

class BenchPipe : public SoundPipe {
public:
    bool settled() const { return isFeederSettled(); }
    bool running() const { return isFeedingThreadRunning(); }
};

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double residentMB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A story of `seconds` seconds: LAME-encoded tones, 330 Hz for the first half and 550 Hz for the second, with
// no Info frame (so copies join into one valid stream).
std::string makeShortStory(int seconds, int sampleRate, int kbps) {
    media::PcmBuffer pcm = media::makeTone(sampleRate, 1, 330.0, double(seconds) / 2, 0.4);
    const media::PcmBuffer second = media::makeTone(sampleRate, 1, 550.0, double(seconds) / 2, 0.4);
    pcm.samples.insert(pcm.samples.end(), second.samples.begin(), second.samples.end());
    media::Mp3EncoderSettings settings;
    settings.inSampleRate = sampleRate;
    settings.outSampleRate = sampleRate;
    settings.channels = 1;
    settings.bitRate = kbps;
    settings.writeInfoTag = false;
    auto bytes = media::Mp3Encoder::encodeAll(pcm, settings);
    if (!bytes.ok()) return {};
    return std::string(bytes->begin(), bytes->end());
}

// A story of `minutes` minutes: one encoded minute of tones, repeated.
std::string makeStory(int minutes, int sampleRate, int kbps) {
    const std::string minute = makeShortStory(60, sampleRate, kbps);
    std::string story;
    story.reserve(minute.size() * size_t(minutes));
    for (int i = 0; i < minutes; ++i)
        story += minute;
    return story;
}

// The app's home for the volume ramp that a starting player asks the main loop for.
struct BenchHome {
    BenchHome() {
        char pattern[] = "/tmp/playback-bench-XXXXXX";
        path = mkdtemp(pattern) ? pattern : "/tmp";
        scope = std::make_unique<core::AppHomeScope>(path);
    }
    ~BenchHome() {
        scope.reset();
        std::error_code ec;
        if (path != "/tmp") std::filesystem::remove_all(path, ec);
    }
    std::string path;
    std::unique_ptr<core::AppHomeScope> scope;
};

// Plays `story` to its end on `clock`, moving it `step` seconds at a time once the player has caught up.
// `onStep` sees the progress after each step. Answers whether the story ended by itself.
bool playToEnd(const std::string& story, core::ManualClock& clock, double step,
               const std::function<void(BenchPipe&)>& onStep = nullptr) {
    auto pipe = std::make_shared<BenchPipe>();
    pipe->setAudioSink(std::make_shared<media::NullSink>(false));
    pipe->setTempAudioData(story);
    pipe->setFileLength(int32_t(story.size()));
    pipe->start();
    auto loop = core::RunLoop::main();
    const auto settled = [&] { return pipe->settled() || pipe->isStopped(); };
    while (!pipe->isStopped()) {
        if (!loop->runUntil(settled, std::chrono::seconds(30))) break;
        if (onStep) onStep(*pipe);
        if (pipe->isStopped()) break;
        clock.advance(step);
    }
    const bool ended = pipe->isStopped() && pipe->stopReason() == SoundPipe::StopReasonEOF;
    pipe->stop();
    loop->runUntil([&] { return !pipe->running(); }, std::chrono::seconds(10));
    loop->runUntilIdle();
    return ended;
}

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// mpg123 alone on `story`, fed in the player's 2048-byte pieces into one reused sample buffer. Answers the
// samples decoded, or -1.
int64_t decodeAlone(const std::string& story) {
    auto decoder = media::Mp3Decoder::create();
    if (!decoder.ok()) return -1;
    std::vector<int16_t> pcm;
    pcm.reserve(1 << 16);
    int64_t samples = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(story.data());
    for (size_t at = 0; at < story.size(); at += 2048) {
        pcm.clear();
        (void)(*decoder)->decode(bytes + at, std::min<size_t>(2048, story.size() - at), pcm);
        samples += int64_t(pcm.size());
    }
    benchmark::DoNotOptimize(samples);
    return samples;
}

void BM_PlayRealTime(benchmark::State& state) {
    BenchHome home;
    const int seconds = int(state.range(0));
    const std::string story = makeShortStory(seconds, 44100, 64);
    if (story.empty()) {
        state.SkipWithError("LAME refused");
        return;
    }
    // The bytes of one second of the story, in whole 2048-byte pieces.
    const size_t secondBytes = std::max<size_t>(2048, story.size() / size_t(seconds) / 2048 * 2048);
    double playerCpu = 0, mainCpu = 0, pacedCpu = 0, burstCpu = 0, played = 0;
    bool ended = true;
    for (auto _ : state) {
        auto loop = core::RunLoop::main();
        auto pipe = std::make_shared<BenchPipe>();
        pipe->setTempAudioData(story);
        pipe->setFileLength(int32_t(story.size()));
        // The main thread sleeps in its loop until the player reports its stop: no polling of its own.
        auto token = core::NotificationCenter::defaultCenter().addObserver(kSPStatusChangedNotification,
                                                                           [&](const core::Notification&) {
                                                                               if (pipe->isStopped())
                                                                                   loop->stop();
                                                                           });
        auto decoder = media::Mp3Decoder::create();
        if (!decoder.ok()) {
            state.SkipWithError("mpg123 refused");
            return;
        }
        // The interleaved baseline, on a thread of its own: a second of the story a second, as the player's
        // output takes it, then (once the player has ended) what is left of the story. Its CPU time is the
        // whole thread's, its own wake-ups included, so that none of it is counted as the player's.
        std::mutex paceMutex;
        std::condition_variable paceWake;
        bool paceEnd = false;
        double pacedUsed = 0;
        std::thread pacer([&] {
            const double t0 = threadCpuSeconds();
            std::vector<int16_t> pcm;
            pcm.reserve(1 << 16);
            const auto* bytes = reinterpret_cast<const uint8_t*>(story.data());
            size_t decodedTo = 0;
            const auto decodeTo = [&](size_t end) {
                for (; decodedTo < end; decodedTo += 2048) {
                    pcm.clear();
                    (void)(*decoder)->decode(bytes + decodedTo, std::min<size_t>(2048, end - decodedTo), pcm);
                }
            };
            auto next = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            std::unique_lock<std::mutex> lock(paceMutex);
            while (!paceWake.wait_until(lock, next, [&] { return paceEnd; })) {
                lock.unlock();
                decodeTo(std::min(story.size(), decodedTo + secondBytes));
                lock.lock();
                next += std::chrono::seconds(1);
            }
            lock.unlock();
            decodeTo(story.size());
            pacedUsed = threadCpuSeconds() - t0;
        });
        const double process0 = processCpuSeconds();
        const double main0 = threadCpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        pipe->start();
        loop->run();
        played += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        ended = ended && pipe->stopReason() == SoundPipe::StopReasonEOF;
        pipe->stop();
        {
            std::lock_guard<std::mutex> lock(paceMutex);
            paceEnd = true;
        }
        paceWake.notify_one();
        pacer.join();
        const double mainUsed = threadCpuSeconds() - main0;
        playerCpu += processCpuSeconds() - process0 - mainUsed - pacedUsed;
        mainCpu += mainUsed;
        pacedCpu += pacedUsed;
        token.reset();
        loop->runUntilIdle();

        const double t1 = processCpuSeconds();
        if (decodeAlone(story) < 0) {
            state.SkipWithError("mpg123 refused");
            return;
        }
        burstCpu += processCpuSeconds() - t1;
        MWPlayerVolumemanager::resetRamp();
    }
    const double perMinute = 60.0 / (double(seconds) * double(state.iterations()));
    state.counters["player_cpu_ms_per_min"] = playerCpu * perMinute * 1e3;
    state.counters["main_cpu_ms_per_min"] = mainCpu * perMinute * 1e3;
    state.counters["mpg123_cpu_ms_per_min"] = pacedCpu * perMinute * 1e3;
    state.counters["mpg123_burst_cpu_ms_per_min"] = burstCpu * perMinute * 1e3;
    // The player's work on the main thread (its notifications, timers and hand-overs) is the player's too.
    state.counters["ratio"] = pacedCpu > 0 ? (playerCpu + mainCpu) / pacedCpu : 0;
    state.counters["ratio_threads"] = pacedCpu > 0 ? playerCpu / pacedCpu : 0;
    state.counters["ratio_burst"] = burstCpu > 0 ? (playerCpu + mainCpu) / burstCpu : 0;
    state.counters["wall_s"] = played / double(state.iterations());
    state.counters["ended"] = ended ? 1 : 0;
}

void BM_PlayTenMinuteStory(benchmark::State& state) {
    BenchHome home;
    core::ManualClockScope clock;
    static const std::string story = makeStory(10, 44100, 64);
    double pipeCpu = 0, decodeCpu = 0;
    bool ended = true;
    for (auto _ : state) {
        double t0 = processCpuSeconds();
        ended = playToEnd(story, clock.clock(), 2.0) && ended;
        pipeCpu += processCpuSeconds() - t0;

        // mpg123 alone on the same bytes, fed in the player's 2048-byte pieces into one reused sample
        // buffer (a whole-file decode would mostly measure the growth of a 10-minute sample vector).
        t0 = processCpuSeconds();
        if (decodeAlone(story) < 0) {
            state.SkipWithError("mpg123 refused");
            return;
        }
        decodeCpu += processCpuSeconds() - t0;
        MWPlayerVolumemanager::resetRamp();
    }
    const double n = double(state.iterations());
    state.counters["player_cpu_s"] = pipeCpu / n;
    state.counters["mpg123_cpu_s"] = decodeCpu / n;
    state.counters["ratio"] = decodeCpu > 0 ? pipeCpu / decodeCpu : 0;
    state.counters["ended"] = ended ? 1 : 0;
}

void BM_ResidentMemorySixtyMinutes(benchmark::State& state) {
    BenchHome home;
    core::ManualClockScope clock;
    const std::string story = makeStory(60, 22050, 32);
    const double total = 3600;
    for (auto _ : state) {
        double base = 0;
        double marks[4] = {0, 0, 0, 0};
        const bool ended = playToEnd(story, clock.clock(), 5.0, [&](BenchPipe& pipe) {
            const double p = pipe.progress();
            if (base == 0 && p > 10) base = residentMB();
            for (int i = 0; i < 3; ++i) {
                if (marks[i] == 0 && p >= total * (i + 1) / 4) marks[i] = residentMB();
            }
            if (p >= total - 30) marks[3] = std::max(marks[3], residentMB());
        });
        state.counters["held_MB"] = double(story.size()) / (1024.0 * 1024.0);
        state.counters["rss_start_MB"] = base;
        state.counters["growth_25pct_MB"] = marks[0] - base;
        state.counters["growth_50pct_MB"] = marks[1] - base;
        state.counters["growth_75pct_MB"] = marks[2] - base;
        state.counters["growth_end_MB"] = marks[3] - base;
        state.counters["ended"] = ended ? 1 : 0;
        MWPlayerVolumemanager::resetRamp();
    }
}

} // namespace

BENCHMARK(BM_PlayRealTime)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PlayTenMinuteStory)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK(BM_ResidentMemorySixtyMinutes)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
