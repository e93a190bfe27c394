// Start-up, headless, the content server on loopback:
//
// - BM_LaunchToFirstTabLaidOut: the time from the launch to the first tab screen being laid out (a later
//   launch with the built-in splash), and the resident memory after the start.
// - BM_FirstVsLaterLaunch: start to first screen (the launch and the window laid out: the welcome pages on
//   the first launch of a fresh home, the splash on a later one in the same home), both in each iteration;
//   counters first_ms, later_ms and ratio (first / later). Goal: ratio <= 1.2. Between the two, the app is
//   taken down as the program ends (work drained, stores closed, every shared instance reset), so that
//   the later launch opens its stores and settings again from the files.
//
// In-process launches share what the process loaded once (shared libraries, fonts); the program's own
// start (storyapp in command mode, time to its "ready") also pays the dynamic loader and the process start.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/companion/MWCompanionLaunch.h"
#include "app/foundation/GWStore.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/shell/MWAppDelegate.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "bench/BenchSupport.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Config.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedSlot.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "testing/content-server/ContentServer.h"

namespace {

using bench_support::residentMegabytes;
using bench_support::ScratchDir;

void BM_LaunchToFirstTabLaidOut(benchmark::State& state) {
    core::RunLoop::bindMainToCurrentThread();
    ScratchDir data;
    content_server::ContentServer server;
    if (!server.start(data.str())) {
        state.SkipWithError("content server did not start");
        return;
    }
    const auto hosts = server.appConfig();
    for (const auto& item : hosts.items()) {
        core::Config::shared().set(item.key(), item.value());
    }
    for (auto _ : state) {
        state.PauseTiming();
        ScratchDir dir;
        core::AppHomeScope home(dir.str());
        MWUserDefaults::setNewVersionWelcomeFlag(true);
        ui::Application::reset();
        auto delegate = std::make_shared<MWAppDelegate>();
        ui::Application::shared().setDelegate(delegate);
        state.ResumeTiming();

        ui::Application::shared().launch();
        auto tabs = MWIPhoneStartEngine::sharedInstance()->tabBarController();
        if (tabs) {
            delegate->window()->layoutIfNeeded();
            tabs->selectedViewController()->view()->layoutIfNeeded();
        }

        state.PauseTiming();
        if (!tabs) {
            state.SkipWithError("no tab bar after launch");
        }
        state.counters["rss_mb"] = residentMegabytes();
        core::RunLoop::main()->runUntilIdle();
        delegate.reset();
        MWIPhoneStartEngine::releaseInstance();
        ui::Application::reset();
        core::RunLoop::main()->clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LaunchToFirstTabLaidOut)->Unit(benchmark::kMillisecond)->Iterations(20);

// Launches the app and lays out its window: the first screen. Answers the seconds it took.
double launchToFirstScreen(std::shared_ptr<MWAppDelegate>& delegate) {
    ui::Application::reset();
    delegate = std::make_shared<MWAppDelegate>();
    ui::Application::shared().setDelegate(delegate);
    const auto start = std::chrono::steady_clock::now();
    ui::Application::shared().launch();
    if (auto window = delegate->window()) {
        window->layoutIfNeeded();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The app taken down as the program ends it: requests answered, queued work done, stores closed and every
// shared instance reset, so that the next launch reads its files again.
void takeDown(std::shared_ptr<MWAppDelegate>& delegate) {
    auto loop = core::RunLoop::main();
    loop->runUntil([] { return net::HttpClient::shared().activeCount() == 0; }, std::chrono::seconds(20));
    loop->runUntilIdle();
    auto done = std::make_shared<std::atomic<bool>>(false);
    MWSingleOperationQueue::addOperation(
        MWSingleOperationQueue::operationWithBlock({}, [done] { *done = true; }));
    loop->runUntil([done] { return done->load(); }, std::chrono::seconds(20));
    loop->runUntilIdle();
    ui::Application::shared().terminate();
    loop->runUntilIdle();
    MWSingleOperationQueue::destoryQueue();
    MWCompanionLaunch::reset();
    delegate.reset();
    core::SharedSlots::resetAll();
    ui::Application::reset();
    GWStore::resetRegistry();
    loop->clear();
}

void BM_FirstVsLaterLaunch(benchmark::State& state) {
    core::RunLoop::bindMainToCurrentThread();
    ScratchDir data;
    content_server::ContentServer server;
    if (!server.start(data.str())) {
        state.SkipWithError("content server did not start");
        return;
    }
    const auto hosts = server.appConfig();
    for (const auto& item : hosts.items()) {
        core::Config::shared().set(item.key(), item.value());
    }
    double first = 0;
    double later = 0;
    for (auto _ : state) {
        ScratchDir dir;
        core::AppHomeScope home(dir.str());
        std::shared_ptr<MWAppDelegate> delegate;
        const double f = launchToFirstScreen(delegate);
        takeDown(delegate);
        const double l = launchToFirstScreen(delegate);
        takeDown(delegate);
        first += f;
        later += l;
        state.SetIterationTime(l);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["first_ms"] = first / n * 1000;
    state.counters["later_ms"] = later / n * 1000;
    state.counters["ratio"] = later > 0 ? first / later : 0;
}
BENCHMARK(BM_FirstVsLaterLaunch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace

BENCHMARK_MAIN();
