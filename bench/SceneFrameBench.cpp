// One frame of the companion's scene: the busiest built-in background suit (with every animation suit on
// top) running on a manual clock, the clock moved by a thirtieth of a second, the engine's due work run
// and the screen rendered. Also the engine's step alone and a whole scene build, to see where a frame's
// time goes.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/companion/CDMSuit.h"
#include "app/companion/MWMHelper.h"
#include "app/companion/scene/MWZireViewController.h"
#include "app/foundation/GWStore.h"
#include "app/foundation/MWUserDefaults.h"
#include "bench/BenchSupport.h"
#include "platform/core/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"

namespace {

constexpr double kFrame = 1.0 / 30;

// The background suit with the most objects and events.
int32_t busiestBackgroundSuit() {
    int32_t best = 0;
    size_t most = 0;
    for (const auto& suit : CDMSuit::suitsWithType(CDMSuit::kBackground)) {
        const size_t n = suit->object_ids().size() + suit->event_ids().size();
        if (n > most) {
            most = n;
            best = suit->suit_id();
        }
    }
    return best;
}

struct SceneFrame {
    core::ManualClockScope clock;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<MWZireViewController> engine;
    int32_t suitID = 0;

    SceneFrame() {
        ui::Application::reset();
        suitID = busiestBackgroundSuit();
        MWUserDefaults::setCurrentSuitID(suitID);
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        engine = std::make_shared<MWZireViewController>();
        window->addSubview(engine->view());
        // Into the running animations: every auto-run event has started and most are mid-way.
        for (int i = 0; i < 60; ++i) {
            step();
        }
    }
    ~SceneFrame() {
        engine->cancel();
        engine.reset();
        window.reset();
        core::RunLoop::main()->runUntilIdle();
        ui::Application::reset();
    }
    void step() {
        clock.advance(kFrame);
        core::RunLoop::main()->runUntilIdle();
    }
    void render() {
        window->layoutIfNeeded();
        auto frame = ui::Renderer::renderScreen(2.0);
        benchmark::DoNotOptimize(frame.get());
    }
    bool readyFor(benchmark::State& state) const {
        const bool ready = suitID != 0 && !engine->allObjects().empty();
        if (!ready) state.SkipWithError("no built-in background suit is installed");
        return ready;
    }
};

void BM_SceneFrame(benchmark::State& state) {
    SceneFrame s;
    if (!s.readyFor(state)) return;
    for (auto _ : state) {
        s.step();
        s.render();
    }
    state.counters["suit"] = s.suitID;
    state.counters["objects"] = static_cast<double>(s.engine->allObjects().size());
}
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMillisecond);

void BM_SceneEngineStepAlone(benchmark::State& state) {
    SceneFrame s;
    if (!s.readyFor(state)) return;
    for (auto _ : state) {
        s.step();
    }
}
BENCHMARK(BM_SceneEngineStepAlone)->Unit(benchmark::kMicrosecond);

void BM_SceneBuild(benchmark::State& state) {
    SceneFrame s;
    if (!s.readyFor(state)) return;
    for (auto _ : state) {
        s.engine->reloadActions();
    }
}
BENCHMARK(BM_SceneBuild)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return bench_support::runMain(argc, argv, "scene-frame-bench", true, [] {
        GWStore::init();
        MWMHelper::installMissingBuiltInSuits();
    });
}
