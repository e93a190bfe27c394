// The live radio in the desktop window: the main thread's CPU time per minute while the live radio plays
// the content server's endless MP3 stream with its screen open in the window host, against the same stream
// played by the plain story player (the window showing a plain screen), in the same run. Each iteration
// plays both, taking turns to go first (from one iteration, or repetition, to the next), for kWindowSeconds
// of wall time each, after one unmeasured turn of each, with the window host's own
// loop (SdlWindowHost::runOnce) turning as the program turns it. Goal: live radio / story player <= 1.1.
//
// Counters: radio_cpu_s_per_min and story_cpu_s_per_min (main-thread CPU seconds per minute of playing),
// radio/story, the frames each drew per second, and how many of the radio's frames were drawn in part
// (SdlWindowHost's partial frames; STORYAPP_PARTIAL_FRAMES=0 draws them whole, for comparison). SDL's dummy
// video driver is used unless SDL_VIDEODRIVER says otherwise. Run with --benchmark_repetitions=5 (or more)
// for a median and a range; with STORYAPP_BENCH_TRACE_MARKS=1 it also prints, while it measures, what changed
// on screen at each mark.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "app/foundation/MWAStory.h"
#include "app/kit/base/MWBaseViewController.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/MWStreamingRadioController.h"
#include "bench/AppBenchSupport.h"
#include "bench/BenchSupport.h"
#include "platform/core/Config.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SdlWindowHost.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ViewDump.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/HomeServant.h"
#include "testing/content-server/LiveRadioStream.h"

namespace {

constexpr double kWindowSeconds = 6.0;

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Prints the lines of `now` that `before` did not have, and keeps `now` in `before`.
void traceChangedLines(std::string& before, std::string now, double at, uint64_t frames) {
    std::set<std::string> old;
    std::istringstream in(before);
    for (std::string line; std::getline(in, line);)
        old.insert(line);
    std::fprintf(stderr, "[%.2f s] frames %llu\n", at, static_cast<unsigned long long>(frames));
    std::istringstream changed(now);
    for (std::string line; std::getline(changed, line);)
        if (!old.count(line)) std::fprintf(stderr, "  + %s\n", line.c_str());
    before = std::move(now);
}

struct Sample {
    double cpuPerMinute = 0;
    double framesPerSecond = 0;
    double partialFramesPerSecond = 0;
};

// The content server, the app pointed at it, a window with a plain screen under a navigation controller,
// and an open window host.
class RadioWindowFixture {
public:
    RadioWindowFixture() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        if (!server_.start((bench_support::workDir() / "server").string()).ok()) return;
        bench_support::useAppConfig(server_.appConfig());
        ui::Application::reset();
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        root_ = std::make_shared<MWBaseViewController>();
        root_->setTitle("首页");
        nav = ui::NavigationController::create(root_);
        window->setRootViewController(nav);
        window->layoutIfNeeded();
        core::RunLoop::main()->runUntilIdle();
        if (auto opened = ui::SdlWindowHost::open("bench"); opened.ok()) {
            host = std::move(*opened);
            host->drawFrame();
        }
    }
    bool ready() const { return host != nullptr; }

    // Turns the host's loop until pred() holds (at most `seconds` of wall time).
    bool turnUntil(const std::function<bool()>& pred, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            host->runOnce(std::chrono::milliseconds(20));
        }
        return true;
    }
    // The host's loop for kWindowSeconds of wall time: the main thread's CPU per minute and the frames.
    Sample measure() {
        const auto frames = host->framesDrawn();
        const auto partial = host->partialFramesDrawn();
        const double cpu0 = threadCpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        const auto end = wall0 + std::chrono::duration<double>(kWindowSeconds);
        // STORYAPP_BENCH_TRACE_MARKS=1: at each turn that marked a view, the lines of the screen's dump that
        // changed, to find what still draws.
        const bool trace = std::getenv("STORYAPP_BENCH_TRACE_MARKS") != nullptr;
        uint64_t marks = ui::View::displayMarkCount();
        std::string shown = trace ? ui::dumpScreen() : std::string();
        while (std::chrono::steady_clock::now() < end) {
            host->runOnce(std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now()));
            if (trace && ui::View::displayMarkCount() != marks) {
                marks = ui::View::displayMarkCount();
                traceChangedLines(
                    shown, ui::dumpScreen(),
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count(),
                    host->framesDrawn());
            }
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        const double cpu = threadCpuSeconds() - cpu0;
        return {60.0 * cpu / wall, static_cast<double>(host->framesDrawn() - frames) / wall,
                static_cast<double>(host->partialFramesDrawn() - partial) / wall};
    }

    // The live radio's screen pushed and its stream playing, measured, then stopped and popped.
    std::optional<Sample> liveRadio() {
        auto radio = std::make_shared<MWStreamingRadioController>(content_server::HomeServant::kRadioID,
                                                                  "儿童电台", std::nullopt);
        MWRadioManager::shareInstance()->setStreamingRadioController(radio);
        nav->pushViewController(radio, false);
        window->layoutIfNeeded();
        if (radio->getRadioPlayState() != MWStreamingRadioController::RadioPlaying)
            radio->onClickPlayButton();
        std::optional<Sample> sample;
        if (turnUntil([&] { return radio->getRadioPlayState() == MWStreamingRadioController::RadioPlaying; },
                      15))
            sample = measure();
        radio->stopMoviePlayerController();
        radio->cancel();
        nav->popViewController(false);
        MWRadioManager::destroyInstance();
        turnUntil([] { return false; }, 0.3);
        return sample;
    }

    // The same stream through the shared story player over the plain screen, measured, then stopped.
    std::optional<Sample> storyPlayer() {
        auto player = MWStoryPlayerAction::sharedPlayer();
        const std::string url = server_.baseUrl() + content_server::LiveRadioStream::kPath;
        player->setPlaylist({MWAStory::storyWithAudioURL(url, "直播", 1)}, 0, true);
        std::optional<Sample> sample;
        if (turnUntil([&] { return player->state() == MWStoryPlayerAction::StatePlaying; }, 15))
            sample = measure();
        player->stop();
        turnUntil([] { return false; }, 0.3);
        return sample;
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> nav;
    std::unique_ptr<ui::SdlWindowHost> host;

private:
    content_server::ContentServer server_;
    std::shared_ptr<MWBaseViewController> root_;
};

// One for the program: the radio servant's state is process-wide, so one content server at a time.
RadioWindowFixture& fixture() {
    static auto* f = new RadioWindowFixture();
    return *f;
}

void BM_LiveRadioOverStoryPlayerMainThreadCpu(benchmark::State& state) {
    auto& f = fixture();
    if (!f.ready()) {
        state.SkipWithError("the content server or the window did not come up");
        return;
    }
    // One unmeasured turn of each first: the first push of the radio's screen fetches its pictures and
    // fades them in, which a steady figure leaves out (it weighed only on the first repetition).
    static bool warmedUp = false;
    if (!warmedUp) {
        warmedUp = true;
        if (!f.liveRadio() || !f.storyPlayer()) {
            state.SkipWithError("a stream did not start playing");
            return;
        }
    }
    double radioCpu = 0, storyCpu = 0, radioFrames = 0, storyFrames = 0, radioPartial = 0;
    // Kept across repetitions: each repetition is one iteration, and the side that goes first alternates.
    static bool radioFirst = true;
    for (auto _ : state) {
        std::optional<Sample> radio, story;
        if (radioFirst) {
            radio = f.liveRadio();
            story = f.storyPlayer();
        } else {
            story = f.storyPlayer();
            radio = f.liveRadio();
        }
        radioFirst = !radioFirst;
        if (!radio || !story) {
            state.SkipWithError("a stream did not start playing");
            return;
        }
        radioCpu += radio->cpuPerMinute;
        storyCpu += story->cpuPerMinute;
        radioFrames += radio->framesPerSecond;
        radioPartial += radio->partialFramesPerSecond;
        storyFrames += story->framesPerSecond;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["radio_cpu_s_per_min"] = radioCpu / n;
    state.counters["story_cpu_s_per_min"] = storyCpu / n;
    state.counters["radio/story"] = storyCpu > 0 ? radioCpu / storyCpu : 0;
    state.counters["radio_fps"] = radioFrames / n;
    state.counters["story_fps"] = storyFrames / n;
    state.counters["radio_partial_fps"] = radioPartial / n;
}
BENCHMARK(BM_LiveRadioOverStoryPlayerMainThreadCpu)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    return bench_support::runMain(argc, argv, "storyapp-radio-window", true);
}
