// The crawler's pace: steps per second of real time on the manual clock (report: steps/s), each step a tap,
// its settle and, for a new screen, the screen audit. The content server runs in-process on a free port;
// the crawl starts from a first start in a fresh home (the welcome and birthday pages included) and stops
// at the budget, without writing pictures. One crawl per run: like the program, a crawl leaves the app's
// process-wide state (stores, players, the tab bar's guards) behind it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/driver/Crawler.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/shell/MWAppDelegate.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "bench/AppBenchSupport.h"
#include "bench/BenchSupport.h"
#include "platform/core/Config.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"
#include "testing/content-server/ContentServer.h"

namespace {

void BM_CrawlSteps(benchmark::State& state) {
    const auto work = bench_support::workDir();
    content_server::ContentServer server;
    if (!bench_support::startAppServer(state, server, (work / "data").string())) return;
    int steps = 0;
    size_t screens = 0;
    for (auto _ : state) {
        state.PauseTiming();
        core::AppHomeScope home((work / "home").string());
        CrawlEnvironment environment(1);
        ui::Application::reset();
        auto delegate = std::make_shared<MWAppDelegate>();
        ui::Application::shared().setDelegate(delegate);
        ui::Application::shared().launch();
        state.ResumeTiming();

        CrawlOptions options;
        options.outDir = (work / "crawl").string();
        options.budget = static_cast<int>(state.range(0));
        options.writePictures = false;
        options.log = false;
        CrawlResult result = Crawler(options).run();
        steps += result.steps;
        screens = result.screens.size();
        if (!result.hangs.empty()) {
            state.SkipWithError("a step did not settle");
        }

        state.PauseTiming();
        ui::Application::shared().terminate();
        MWStoryPlayerAction::clearPlayer();
        core::RunLoop::main()->runUntilIdle();
        delegate.reset();
        MWIPhoneStartEngine::releaseInstance();
        ui::Application::reset();
        state.ResumeTiming();
    }
    state.counters["steps/s"] = benchmark::Counter(steps, benchmark::Counter::kIsRate);
    state.counters["screens"] = static_cast<double>(screens);
}
BENCHMARK(BM_CrawlSteps)->Arg(200)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench_support::runMain(argc, argv, "storyapp-crawl-bench", false);
}
