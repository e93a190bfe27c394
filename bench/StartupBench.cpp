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
// - BM_ProcessFirstVsLaterLaunch: the same pair as whole processes: storyapp spawned in command mode, from
//   the spawn to its "ready" line (written once its first screen is laid out); the dynamic loader, the
//   process start and the loading that in-process launches share are counted. Needs storyapp built.
//   Beside the wall-clock times (which other work on a shared machine stretches), the processor time the
//   process spent up to its "ready" line, all its threads summed (first_cpu_ms, later_cpu_ms), and the
//   shared libraries it had mapped by then (libraries; the dynamic loader's share of the launch grows with
//   them, and those that only a video, the window or the speakers need are loaded when first used).
//
// In-process launches share what the process loaded once (shared libraries, fonts).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/companion/MWCompanionLaunch.h"
#include "app/foundation/GWStore.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/shell/MWAppDelegate.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "bench/AppBenchSupport.h"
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
    if (!bench_support::startAppServer(state, server, data.str())) return;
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

// The first and later launches of the iterations: each iteration's time is the later launch's; the counters
// first_ms, later_ms and ratio (first / later).
struct LaunchPairs {
    double first = 0;
    double later = 0;
    void add(benchmark::State& state, double f, double l) {
        first += f;
        later += l;
        state.SetIterationTime(l);
    }
    void report(benchmark::State& state) const {
        const double n = static_cast<double>(state.iterations());
        state.counters["first_ms"] = first / n * 1000;
        state.counters["later_ms"] = later / n * 1000;
        state.counters["ratio"] = later > 0 ? first / later : 0;
    }
};

void BM_FirstVsLaterLaunch(benchmark::State& state) {
    core::RunLoop::bindMainToCurrentThread();
    ScratchDir data;
    content_server::ContentServer server;
    if (!bench_support::startAppServer(state, server, data.str())) return;
    LaunchPairs pairs;
    for (auto _ : state) {
        ScratchDir dir;
        core::AppHomeScope home(dir.str());
        std::shared_ptr<MWAppDelegate> delegate;
        const double f = launchToFirstScreen(delegate);
        takeDown(delegate);
        const double l = launchToFirstScreen(delegate);
        takeDown(delegate);
        pairs.add(state, f, l);
    }
    pairs.report(state);
}
BENCHMARK(BM_FirstVsLaterLaunch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// What one launch of the program took up to its "ready" line.
struct ProcessLaunch {
    double seconds = -1;   // from the spawn; < 0 when it did not start
    double cpuSeconds = 0; // processor time of all its threads
    int libraries = 0;     // shared libraries mapped
};

// The processor time of every thread of `pid` so far (the first field of each thread's schedstat, in
// nanoseconds; threads that already ended are not counted).
double processCpuSeconds(pid_t pid) {
    std::error_code ec;
    double total = 0;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "schedstat");
        unsigned long long ns = 0;
        if (in >> ns) {
            total += static_cast<double>(ns) / 1e9;
        }
    }
    return total;
}

// The distinct shared libraries (".so" files) that `pid` has mapped.
int mappedLibraries(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> files;
    std::string line;
    while (std::getline(maps, line)) {
        const auto slash = line.find('/');
        if (slash != std::string::npos && line.find(".so", slash) != std::string::npos) {
            files.insert(line.substr(slash));
        }
    }
    return static_cast<int>(files.size());
}

// The program itself (storyapp beside this benchmark's folder, in command mode against the server): the
// time from spawning the process to its "ready" line, which it writes once launched and its first screen
// laid out, with its processor time and mapped libraries at that moment. The process is then told to quit
// and awaited (not timed).
ProcessLaunch spawnToFirstScreen(const std::string& program, const std::string& home,
                                 const std::string& server) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0) return {};
    if (pipe(fromChild) != 0) {
        close(toChild[0]), close(toChild[1]);
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
        posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<std::string> args = {program, "--home", home, "--server", server};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    ProcessLaunch launch;
    if (spawned == 0) {
        std::string line;
        char c = 0;
        while (read(fromChild[0], &c, 1) == 1) {
            if (c != '\n') {
                line += c;
                continue;
            }
            if (line == "ready") {
                launch.seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                launch.cpuSeconds = processCpuSeconds(pid);
                launch.libraries = mappedLibraries(pid);
                break;
            }
            line.clear();
        }
        const char quit[] = "quit\n";
        (void)!write(toChild[1], quit, sizeof quit - 1);
    }
    close(toChild[1]);
    if (spawned == 0) {
        // Whatever it still writes is read and dropped until it exits.
        char buffer[4096];
        while (read(fromChild[0], buffer, sizeof buffer) > 0) {
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) launch.seconds = -1;
    }
    close(fromChild[0]);
    return launch;
}

// The program beside this benchmark: <build>/app/storyapp for <build>/bench/StartupBench.
std::string programPath() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : (self.parent_path().parent_path() / "app" / "storyapp").string();
}

// The whole process, spawn to first screen, a first launch in a fresh home then a later one in the same
// home in each iteration (the dynamic loader, the process start and the font and picture loading that the
// in-process launches share are in both): first_ms, later_ms and ratio (first / later); first_cpu_ms,
// later_cpu_ms, cpu_ratio and libraries (mapped at the later launch's first screen).
void BM_ProcessFirstVsLaterLaunch(benchmark::State& state) {
    const std::string program = programPath();
    if (program.empty() || !std::filesystem::exists(program)) {
        state.SkipWithError("storyapp is not built beside the benchmarks");
        return;
    }
    ScratchDir data;
    content_server::ContentServer server;
    if (!server.start(data.str())) {
        state.SkipWithError("content server did not start");
        return;
    }
    LaunchPairs pairs;
    double firstCpu = 0, laterCpu = 0;
    int libraries = 0;
    for (auto _ : state) {
        ScratchDir home;
        const ProcessLaunch f = spawnToFirstScreen(program, home.str(), server.baseUrl());
        const ProcessLaunch l =
            f.seconds < 0 ? ProcessLaunch{} : spawnToFirstScreen(program, home.str(), server.baseUrl());
        if (f.seconds < 0 || l.seconds < 0) {
            state.SkipWithError("the program did not reach its first screen");
            return;
        }
        pairs.add(state, f.seconds, l.seconds);
        firstCpu += f.cpuSeconds;
        laterCpu += l.cpuSeconds;
        libraries = l.libraries;
    }
    pairs.report(state);
    const double n = static_cast<double>(state.iterations());
    state.counters["first_cpu_ms"] = firstCpu / n * 1000;
    state.counters["later_cpu_ms"] = laterCpu / n * 1000;
    state.counters["cpu_ratio"] = laterCpu > 0 ? firstCpu / laterCpu : 0;
    state.counters["libraries"] = libraries;
}
BENCHMARK(BM_ProcessFirstVsLaterLaunch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace

BENCHMARK_MAIN();
