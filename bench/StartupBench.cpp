// Start-up: the time from the launch to the first tab screen being laid out (headless, the content server
// on loopback, a later launch with the built-in splash), and the resident memory after the start.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/foundation/MWUserDefaults.h"
#include "app/shell/MWAppDelegate.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Config.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "testing/content-server/ContentServer.h"

namespace {

// A fresh folder under the system's temporary folder, removed when the holder goes.
struct ScratchDir {
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "storyapp-bench-XXXXXX").string();
        path = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string str() const { return path; }
    std::string path;
};

double residentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0;
}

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

} // namespace

BENCHMARK_MAIN();
