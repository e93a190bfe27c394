// Settings writes as a first launch makes them: 35 values set in one main-loop turn. Compares the saves
// the domain makes (one atomic write when the turn ends) with saving after every write, which is what a
// write-through domain costs. Both run in the same process on the same disk: compare the ratio.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/core/Json.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"

namespace {

constexpr int kWrites = 35;

struct Folder {
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "storyapp-bench-XXXXXX").string();
        path = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

void writeLaunchSettings(core::UserDefaults& defaults, int round, bool saveEach) {
    for (int i = 0; i < kWrites; ++i) {
        (void)defaults.set("udkey.launch." + std::to_string(i), core::Json(round * 100 + i));
        if (saveEach) (void)defaults.synchronize();
    }
}

void BM_LaunchSettingsOneTurn(benchmark::State& state) {
    core::RunLoop::bindMainToCurrentThread();
    Folder folder;
    core::UserDefaults defaults(folder.path + "/prefs.plist");
    auto loop = core::RunLoop::main();
    int round = 0;
    for (auto _ : state) {
        ++round;
        loop->post([&] { writeLaunchSettings(defaults, round, false); });
        loop->runUntilIdle();
    }
    state.counters["file_writes_per_launch"] = 1;
}

void BM_LaunchSettingsSavedEachWrite(benchmark::State& state) {
    core::RunLoop::bindMainToCurrentThread();
    Folder folder;
    core::UserDefaults defaults(folder.path + "/prefs.plist");
    int round = 0;
    for (auto _ : state) {
        ++round;
        writeLaunchSettings(defaults, round, true);
    }
    state.counters["file_writes_per_launch"] = kWrites;
}

} // namespace

BENCHMARK(BM_LaunchSettingsOneTurn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaunchSettingsSavedEachWrite)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
