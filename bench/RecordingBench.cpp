// The recording engines against the libraries under them, in the same run:
// - a 5-minute recording (11025 Hz stereo) mixed with a looping background music and the mix encoded to
//   MP3 (BM_MixAndEncode), against LAME encoding the same PCM, the mix's samples, alone from memory
//   (BM_LameEncodeMixAlone; goal: at most 1.3 times). LAME's work depends on the signal (the mix of two
//   tones costs it far more than the lone tone of the recording), so the baseline encodes what the app
//   encodes; BM_LameEncodeAlone (the recording's own samples) stays for comparison with earlier figures;
// - a background music MP3 decoded to the mixer's PCM file, against mpg123 decoding the same bytes alone.
// Compare the ratios of one run: this machine is slow to touch fresh memory pages.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/foundation/MWUtilityClass.h"
#include "app/recording/MWRecordBgMusicManager.h"
#include "app/recording/MWStoryRecorder.h"
#include "bench/BenchSupport.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "platform/media/AudioFile.h"
#include "platform/media/Mp3Decoder.h"
#include "platform/media/Mp3Encoder.h"

namespace {

constexpr int kRate = 11025;
constexpr double kRecordingSeconds = 300;
constexpr double kMusicSeconds = 30;

media::PcmBuffer tone(int rate, int channels, double seconds, double frequency) {
    media::PcmBuffer pcm;
    pcm.sampleRate = rate;
    pcm.channels = channels;
    const size_t frames = size_t(seconds * rate);
    pcm.samples.resize(frames * size_t(channels));
    for (size_t f = 0; f < frames; ++f) {
        const auto v = int16_t(9000 * std::sin(2 * 3.14159265358979 * frequency * double(f) / rate));
        for (int c = 0; c < channels; ++c)
            pcm.samples[f * size_t(channels) + size_t(c)] = v;
    }
    return pcm;
}

// A home with the recording, the music (MP3 and PCM) and the recording's samples in memory, made once.
struct Setup {
    std::optional<core::AppHomeScope> home;
    std::string recordsFolder, recording, musicBase, musicMp3;
    media::PcmBuffer recordingPcm;
    media::PcmBuffer mixPcm; // the samples the app encodes: the recording mixed with the music
    std::string musicBytes;

    Setup() {
        std::string pattern = "/tmp/recording-bench-XXXXXX";
        home.emplace(mkdtemp(pattern.data()) ? pattern : std::string("/tmp/recording-bench"));
        recordsFolder = MWStoryRecorder::recordsPath();
        core::files::createFolders(recordsFolder);
        core::files::createFolders(MWRecordBgMusicManager::bgMusicFolder());
        recordingPcm = tone(kRate, 2, kRecordingSeconds, 330);
        recording = "recording";
        (void)media::writeWav(recordsFolder + "/" + recording, recordingPcm,
                              MWStoryRecorder::kPcmHeaderBytes);
        musicBase = MWRecordBgMusicManager::bgMusicFolder() + "/music";
        musicMp3 = musicBase + ".mp3";
        media::Mp3EncoderSettings settings;
        settings.inSampleRate = 22050;
        settings.channels = 2;
        (void)media::Mp3Encoder::encodeToFile(tone(22050, 2, kMusicSeconds, 523), settings, musicMp3);
        musicBytes = core::files::readAll(musicMp3).value_or("");
        MWRecordBgMusicManager::mp3ToPcm(musicBase);
        (void)MWRecordBgMusicManager::shareInstance()->StartmixAudio(0, recording, musicBase, recording);
        core::RunLoop::main()->runUntilIdle();
        mixPcm = media::readWav(recordsFolder + "/" + recording + "bg").valueOr(media::PcmBuffer{});
    }
};

Setup& setup() {
    static auto* s = new Setup;
    return *s;
}

// LAME alone, with the app's settings, over samples held in memory, in the converter's pieces, into `out`.
void encodeOnce(const media::PcmBuffer& pcm, std::vector<uint8_t>& out) {
    media::Mp3EncoderSettings settings;
    settings.inSampleRate = kRate;
    settings.channels = 2;
    settings.writeId3 = true;
    settings.tags.artist = MWStoryRecorder::kMp3Artist;
    auto encoder = media::Mp3Encoder::create(settings);
    out.clear();
    const size_t frames = pcm.frames();
    for (size_t at = 0; at < frames; at += 8192) {
        const size_t n = std::min<size_t>(8192, frames - at);
        (void)(*encoder)->encode(pcm.samples.data() + at * 2, n, out);
    }
    (void)(*encoder)->flush(out);
    benchmark::DoNotOptimize(out.data());
}

void encodeFromMemory(benchmark::State& state, const media::PcmBuffer& pcm) {
    if (pcm.frames() == 0) state.SkipWithError("no samples");
    std::vector<uint8_t> out;
    for (auto _ : state) {
        encodeOnce(pcm, out);
    }
}

// The app's mix and encoding of the recording, as BM_MixAndEncode; false when either failed.
bool mixAndEncodeOnce() {
    auto& s = setup();
    const std::string mp3 = s.recordsFolder + "/mixed.mp3";
    const long status =
        MWRecordBgMusicManager::shareInstance()->StartmixAudio(0, s.recording, s.musicBase, s.recording);
    const auto encoded = MWStoryRecorder::encodeRecording(s.recordsFolder + "/" + s.recording + "bg", mp3,
                                                          kRate, [](float) {});
    core::RunLoop::main()->runUntilIdle();
    return status == 0 && encoded;
}

double secondsOf(const std::function<bool()>& work) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = work();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return ok ? seconds : -1;
}

void BM_LameEncodeAlone(benchmark::State& state) {
    encodeFromMemory(state, setup().recordingPcm);
}
BENCHMARK(BM_LameEncodeAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LameEncodeMixAlone(benchmark::State& state) {
    encodeFromMemory(state, setup().mixPcm);
}
BENCHMARK(BM_LameEncodeMixAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MixAndEncode(benchmark::State& state) {
    auto& s = setup();
    auto manager = MWRecordBgMusicManager::shareInstance();
    const std::string mp3 = s.recordsFolder + "/mixed.mp3";
    for (auto _ : state) {
        const long status = manager->StartmixAudio(0, s.recording, s.musicBase, s.recording);
        const auto encoded = MWStoryRecorder::encodeRecording(s.recordsFolder + "/" + s.recording + "bg", mp3,
                                                              kRate, [](float) {});
        core::RunLoop::main()->runUntilIdle();
        if (status != 0 || !encoded) state.SkipWithError("mix or encoding failed");
    }
}
BENCHMARK(BM_MixAndEncode)->Unit(benchmark::kMillisecond)->UseRealTime();

// The mix alone (the share of the mixer in the line above).
void BM_MixOnly(benchmark::State& state) {
    auto& s = setup();
    auto manager = MWRecordBgMusicManager::shareInstance();
    for (auto _ : state) {
        if (manager->StartmixAudio(0, s.recording, s.musicBase, s.recording) != 0)
            state.SkipWithError("mix failed");
        core::RunLoop::main()->runUntilIdle();
    }
}
BENCHMARK(BM_MixOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Mpg123DecodeAlone(benchmark::State& state) {
    auto& s = setup();
    for (auto _ : state) {
        auto pcm = media::Mp3Decoder::decodeAll(reinterpret_cast<const uint8_t*>(s.musicBytes.data()),
                                                s.musicBytes.size());
        benchmark::DoNotOptimize(pcm->samples.data());
    }
}
BENCHMARK(BM_Mpg123DecodeAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MusicToPcm(benchmark::State& state) {
    auto& s = setup();
    for (auto _ : state) {
        if (!MWRecordBgMusicManager::mp3ToPcm(s.musicBase)) state.SkipWithError("decoding failed");
    }
}
BENCHMARK(BM_MusicToPcm)->Unit(benchmark::kMillisecond)->UseRealTime();

// The app's mix and encoding against LAME encoding the mix alone, and the app's music decoding against
// mpg123 alone, each pair in every iteration taking turns to go first: "app_time/lame_time" and
// "app_time/mpg123_time" are the goals' figures, with the load of the moment on both sides alike.
void BM_MixAndEncodeVsLame_Paired(benchmark::State& state) {
    auto& s = setup();
    std::vector<uint8_t> out;
    bench_support::timeScreensInTurns(
        state, "app", [] { return secondsOf(mixAndEncodeOnce); }, "lame",
        [&] { return secondsOf([&] { return encodeOnce(s.mixPcm, out), s.mixPcm.frames() > 0; }); });
}
BENCHMARK(BM_MixAndEncodeVsLame_Paired)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MusicToPcmVsMpg123_Paired(benchmark::State& state) {
    auto& s = setup();
    bench_support::timeScreensInTurns(
        state, "app",
        [&] { return secondsOf([&] { return MWRecordBgMusicManager::mp3ToPcm(s.musicBase); }); }, "mpg123",
        [&] {
            return secondsOf([&] {
                auto pcm = media::Mp3Decoder::decodeAll(reinterpret_cast<const uint8_t*>(s.musicBytes.data()),
                                                        s.musicBytes.size());
                benchmark::DoNotOptimize(pcm);
                return pcm.ok();
            });
        });
}
BENCHMARK(BM_MusicToPcmVsMpg123_Paired)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
