#pragma once
// What the benchmark programs share: the program's work folder and main, and the timing of two ways of
// doing the same work in one iteration.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "platform/core/AppFolders.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"

namespace bench_support {

// A fresh folder "<prefix>-XXXXXX" under the system's temporary folder, removed when the holder goes (an
// empty path when it could not be made).
struct ScratchDir {
    explicit ScratchDir(const std::string& prefix = "storyapp-bench") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        path = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string str() const { return path; }
    std::string path;
};

// The process's resident memory in MiB (VmRSS), 0 when it cannot be read.
inline double residentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0;
}

// The program's work folder: "<tag>-<pid>" under the system's temporary folder (set by runMain).
inline std::filesystem::path& workDir() {
    static std::filesystem::path dir;
    return dir;
}

// The usual main: the run loop bound to this thread, logs from warnings up, the work folder made (with an
// application home in it, "home", when asked), `setUp`, the benchmarks run, then `tearDown` (both inside
// the home) and the folder removed with everything in it.
inline int runMain(int argc, char** argv, const std::string& tag, bool withHome,
                   const std::function<void()>& setUp = {}, const std::function<void()>& tearDown = {}) {
    core::RunLoop::bindMainToCurrentThread();
    core::Log::setLevel(core::LogLevel::Warning);
    workDir() = std::filesystem::temp_directory_path() / (tag + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(workDir());
    {
        std::unique_ptr<core::AppHomeScope> home;
        if (withHome) home = std::make_unique<core::AppHomeScope>((workDir() / "home").string());
        if (setUp) setUp();
        ::benchmark::Initialize(&argc, argv);
        ::benchmark::RunSpecifiedBenchmarks();
        ::benchmark::Shutdown();
        if (tearDown) tearDown();
    }
    std::error_code ec;
    std::filesystem::remove_all(workDir(), ec);
    return 0;
}

// Times `ours` and `theirs` (each returns its seconds, or < 0 on failure) in every iteration, taking turns
// to go first, and answers their total seconds ({0, 0} after a failure, which is reported on `state`). Each
// iteration's time is the sum of both. `afterEach` runs untimed after every iteration.
struct PairedTotals {
    double ours = 0, theirs = 0;
};
inline PairedTotals timePairs(benchmark::State& state, const std::function<double()>& ours,
                              const std::function<double()>& theirs,
                              const std::function<void()>& afterEach = {}) {
    PairedTotals totals;
    bool oursFirst = true;
    for (auto _ : state) {
        double o = 0, t = 0;
        if (oursFirst) {
            o = ours();
            t = theirs();
        } else {
            t = theirs();
            o = ours();
        }
        oursFirst = !oursFirst;
        if (o < 0 || t < 0) {
            state.SkipWithError("a run failed");
            return {};
        }
        totals.ours += o;
        totals.theirs += t;
        state.SetIterationTime(o + t);
        if (afterEach) afterEach();
    }
    return totals;
}

// timePairs, reporting both rates over `mibPerRun` and their ratio as "<a>_MiB/s", "<b>_MiB/s" and
// "<a>/<b>" (another `unit` than "MiB" names the rates after it).
inline void timeInTurns(benchmark::State& state, const std::string& a, const std::function<double()>& ours,
                        const std::string& b, const std::function<double()>& theirs, double mibPerRun,
                        const std::function<void()>& afterEach = {}, const std::string& unit = "MiB") {
    const PairedTotals totals = timePairs(state, ours, theirs, afterEach);
    if (totals.ours > 0 && totals.theirs > 0) {
        const double mib = static_cast<double>(state.iterations()) * mibPerRun;
        state.counters[a + "_" + unit + "/s"] = mib / totals.ours;
        state.counters[b + "_" + unit + "/s"] = mib / totals.theirs;
        state.counters[a + "/" + b] = totals.theirs / totals.ours;
    }
}

// timePairs for two screens doing the same work: each one's milliseconds an iteration ("<a>_ms",
// "<b>_ms") and the time ratio "<a>_time/<b>_time" (the goal's figure: how many times the base's time).
inline void timeScreensInTurns(benchmark::State& state, const std::string& a,
                               const std::function<double()>& ours, const std::string& b,
                               const std::function<double()>& theirs) {
    const PairedTotals totals = timePairs(state, ours, theirs);
    if (totals.ours > 0 && totals.theirs > 0) {
        const double n = static_cast<double>(state.iterations());
        state.counters[a + "_ms"] = totals.ours / n * 1e3;
        state.counters[b + "_ms"] = totals.theirs / n * 1e3;
        state.counters[a + "_time/" + b + "_time"] = totals.ours / totals.theirs;
    }
}

} // namespace bench_support
