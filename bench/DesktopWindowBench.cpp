// The desktop window: the cost of one frame of the home tab in the window host (render, copy into the
// window, present) against the plain renderer drawing the same screen, in the same run (goal: at most 1.1
// times), and what an open window with nothing changing costs (goal: no frames, near zero CPU).
//
// SDL's dummy video driver is used unless SDL_VIDEODRIVER says otherwise (a real display works too).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/home/MWHomeController.h"
#include "bench/AppBenchSupport.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/SdlWindowHost.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

namespace {

// A home folder with a stored page of home entries (nothing to fetch) and the home screen on the key window,
// in an open window host.
class DesktopFixture {
public:
    DesktopFixture() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        core::RunLoop::bindMainToCurrentThread();
        store_.emplace("storyapp-desk");
        bench_support::storeYoungHomePage();
        ui::Application::reset();
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        home = std::make_shared<MWHomeController>();
        window->setRootViewController(ui::NavigationController::create(home));
        window->layoutIfNeeded();
        core::RunLoop::main()->runUntilIdle();
        auto opened = ui::SdlWindowHost::open("bench");
        if (opened.ok()) {
            host = std::move(*opened);
            host->drawFrame(); // the first frame sets up the window's pixels (slow under X11)
        }
    }

    bool ready() const {
        return host && home->tableView() && home->tableView()->numberOfRowsInSection(0) > 0;
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<MWHomeController> home;
    std::unique_ptr<ui::SdlWindowHost> host;

private:
    std::optional<bench_support::StoreHome> store_;
};

DesktopFixture& fixture() {
    static auto* f = new DesktopFixture();
    return *f;
}

void BM_HomeTabPlainRenderer(benchmark::State& state) {
    auto& f = fixture();
    if (!f.ready()) state.SkipWithError("the home tab or the window did not come up");
    for (auto _ : state) {
        auto frame = ui::Renderer::renderScreen(2.0);
        benchmark::DoNotOptimize(frame.get());
    }
}
BENCHMARK(BM_HomeTabPlainRenderer)->Unit(benchmark::kMillisecond);

void BM_HomeTabWindowHostFrame(benchmark::State& state) {
    auto& f = fixture();
    if (!f.ready()) state.SkipWithError("the home tab or the window did not come up");
    for (auto _ : state)
        f.host->drawFrame();
}
BENCHMARK(BM_HomeTabWindowHostFrame)->Unit(benchmark::kMillisecond);

// Both, alternating in one loop, so that the ratio does not depend on the machine's mood between runs.
void BM_HomeTabWindowHostOverRenderer(benchmark::State& state) {
    auto& f = fixture();
    if (!f.ready()) state.SkipWithError("the home tab or the window did not come up");
    using Clock = std::chrono::steady_clock;
    Clock::duration plain{};
    Clock::duration hosted{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto frame = ui::Renderer::renderScreen(2.0);
        benchmark::DoNotOptimize(frame.get());
        auto t1 = Clock::now();
        f.host->drawFrame();
        auto t2 = Clock::now();
        plain += t1 - t0;
        hosted += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["renderer_ms"] = std::chrono::duration<double, std::milli>(plain).count() / n;
    state.counters["host_ms"] = std::chrono::duration<double, std::milli>(hosted).count() / n;
    state.counters["host/renderer"] =
        plain.count() > 0 ? static_cast<double>(hosted.count()) / static_cast<double>(plain.count()) : 0;
}
BENCHMARK(BM_HomeTabWindowHostOverRenderer)->Unit(benchmark::kMillisecond);

// The program's loop with nothing happening: each turn waits for input (SdlWindowHost::kIdleWait at most),
// finds nothing to do and draws nothing. Reports the frames drawn and the CPU share of the wall time.
void BM_IdleWindowTurns(benchmark::State& state) {
    auto& f = fixture();
    if (!f.ready()) state.SkipWithError("the home tab or the window did not come up");
    // Settle: the frames the home tab asks for, and work left from setting up.
    for (int i = 0; i < 200 && f.host->frameDue(); ++i)
        f.host->runOnce();
    for (int i = 0; i < 5; ++i)
        f.host->runOnce();
    const auto frames = f.host->framesDrawn();
    const auto wall0 = std::chrono::steady_clock::now();
    const std::clock_t cpu0 = std::clock();
    for (auto _ : state)
        f.host->runOnce();
    const double cpu = static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    state.counters["redraws"] = static_cast<double>(f.host->framesDrawn() - frames);
    state.counters["cpu_percent"] = wall > 0 ? 100.0 * cpu / wall : 0;
}
BENCHMARK(BM_IdleWindowTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

} // namespace

BENCHMARK_MAIN();
