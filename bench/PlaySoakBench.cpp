// Resident memory over many plays: the app is launched as the program launches it (the content server on
// loopback, a later launch with its splash), then 100 short stories (the server's tone samples, about 3 s
// each) are played one after another through the command mode's play command: the story servant's
// records, the player facade, the shared story player, its loader and stream player, the playing screen
// and the now-playing centre. Each story plays to its end on a manual clock moved in small steps, so the
// run takes as long as the work, not as long as the audio.
//
// Counters (MB): the resident memory and the heap in use after a warm-up of 10 plays (caches filled: fonts,
// pictures, the playing screen) and their growth over the next 100 plays, and the growth per play (KB).
// Goal: flat, no growth beyond caches with a stated bound. The heap figure tells a held object from
// memory the allocator keeps after it was freed.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/companion/MWCompanionLaunch.h"
#include "app/driver/CommandMode.h"
#include "app/foundation/GWStore.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/shell/MWAppDelegate.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "bench/BenchSupport.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Clock.h"
#include "platform/core/Config.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedSlot.h"
#include "platform/ui/Application.h"
#include "testing/content-server/ContentServer.h"

namespace {

using bench_support::residentMegabytes;
using bench_support::ScratchDir;

double heapMegabytes() {
    return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

// Moves the clock in small steps, running the main loop, until pred() holds (bounded by real time).
bool playUntil(core::ManualClockScope& clock, const std::function<bool()>& pred) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto loop = core::RunLoop::main();
    while (std::chrono::steady_clock::now() < deadline) {
        if (loop->runUntil(pred, std::chrono::milliseconds(2))) {
            return true;
        }
        clock.advance(0.05);
    }
    return pred();
}

constexpr int kWarmUpPlays = 10;
constexpr int kMeasuredPlays = 100;
const std::vector<uint32_t> kStories{1001, 1002, 1003, 1004};

void BM_ResidentMemoryOverPlays(benchmark::State& state) {
    core::RunLoop::bindMainToCurrentThread();
    ScratchDir data("storyapp-soak");
    content_server::ContentServer server;
    if (!server.start(data.path)) {
        state.SkipWithError("content server did not start");
        return;
    }
    const auto hosts = server.appConfig();
    for (const auto& item : hosts.items()) {
        core::Config::shared().set(item.key(), item.value());
    }
    for (auto _ : state) {
        ScratchDir home;
        core::AppHomeScope homeScope(home.path);
        core::ManualClockScope clock(1398916800.0);
        MWUserDefaults::setNewVersionWelcomeFlag(true);
        ui::Application::reset();
        auto delegate = std::make_shared<MWAppDelegate>();
        ui::Application::shared().setDelegate(delegate);
        ui::Application::shared().launch();
        CommandMode::layoutAll();

        int ends = 0;
        auto token = core::NotificationCenter::defaultCenter().addObserver(
            kMWPlayingEOFNotification, [&ends](const core::Notification&) { ++ends; });
        double rss0 = 0;
        double heap0 = 0;
        bool failed = false;
        for (int i = 0; i < kWarmUpPlays + kMeasuredPlays && !failed; ++i) {
            if (i == kWarmUpPlays) {
                rss0 = residentMegabytes();
                heap0 = heapMegabytes();
            }
            // A new list is taken 2 s after the last one at the earliest.
            failed = !playUntil(clock, [] { return !MWPlayerHelper::isPlayGuardRaised(); });
            const int before = ends;
            auto reply = CommandMode::playStories({kStories[static_cast<size_t>(i) % kStories.size()]});
            if (failed || !reply.ok) {
                state.SkipWithError(("play failed: " + reply.reason).c_str());
                failed = true;
                break;
            }
            if (!playUntil(clock, [&] { return ends > before; })) {
                state.SkipWithError("a story did not play to its end");
                failed = true;
            }
        }
        if (!failed) {
            const double rss = residentMegabytes() - rss0;
            const double heap = heapMegabytes() - heap0;
            state.counters["rss_after_warmup_mb"] = rss0;
            state.counters["heap_after_warmup_mb"] = heap0;
            state.counters["rss_growth_mb"] = rss;
            state.counters["heap_growth_mb"] = heap;
            state.counters["rss_growth_per_play_kb"] = rss * 1024 / kMeasuredPlays;
            state.counters["heap_growth_per_play_kb"] = heap * 1024 / kMeasuredPlays;
        }
        token.reset();
        // The program's way out: players and queues stop before the shared instances go; the stores close
        // and the process-wide state of this launch goes with them, so that a second repetition launches
        // afresh in its own home (the clock starts at the same moment again).
        ui::Application::shared().terminate();
        MWStoryPlayerAction::clearPlayer();
        core::RunLoop::main()->runUntilIdle();
        MWSingleOperationQueue::destoryQueue();
        MWCompanionLaunch::reset();
        MWTabBarController::resetProcessState();
        core::SharedSlots::resetAll();
        delegate.reset();
        ui::Application::reset();
        GWStore::resetRegistry();
        core::RunLoop::main()->clear();
    }
}
BENCHMARK(BM_ResidentMemoryOverPlays)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
