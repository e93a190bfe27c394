// Queueing stories in the download engine: what adding 100 stories costs on an empty downloading list and
// on one that already holds 1,900 queued stories. Adding N stories to a list of M should cost about the
// same per story whatever M is (an index by id, one folder save for stories added in a row), not N × M.
//
// Each iteration starts from a fresh home whose downloading folder holds the M stories (stored in one
// save) and whose download counts hold one count each (as their adds left them for the statistics
// report), makes the engine (which lists them) and queues their requests with the request queue
// suspended, so nothing goes out on the network and every story stays queued.
// Timed: the 100 adds, as a story list's download does (checked, added, counted), until their folder write
// on the work queue has run. BM_Queue100_Ratio times both list sizes in every iteration, in turns, and
// reports the ratio queued-1900 / empty (about 1 when the cost does not grow with the list).
//
// This machine is shared and slow to touch fresh pages: compare the figures of one run, not runs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/foundation/GWStore.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/library/MWDownLoadManager.h"
#include "bench/AppBenchSupport.h"
#include "bench/BenchSupport.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Clock.h"
#include "platform/core/Json.h"
#include "platform/core/PropertyList.h"
#include "platform/core/RunLoop.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kAdded = 100;
constexpr int64_t kFirstQueuedID = 300001;
constexpr int64_t kFirstAddedID = 900001;

const fs::path& gWorkDir = bench_support::workDir();
int gRun = 0;

bool drainWorkQueue() {
    auto done = std::make_shared<std::atomic<bool>>(false);
    MWSingleOperationQueue::addOperation(
        MWSingleOperationQueue::operationWithBlock({}, [done] { *done = true; }));
    return core::RunLoop::main()->runUntil([&] { return done->load(); }, std::chrono::seconds(120));
}

std::shared_ptr<MWAStory> story(int64_t id) {
    auto s = bench_support::libraryStory(id);
    s->setEncrypt(0);
    s->setSpic("http://127.0.0.1:9/pic/s" + std::to_string(id) + ".jpg");
    s->setBpic("http://127.0.0.1:9/pic/b" + std::to_string(id) + ".jpg");
    s->setHstory("http://127.0.0.1:9/audio/h" + std::to_string(id) + ".mp3");
    // Fresh information: no check goes to the server before the requests are queued.
    s->setStoryUpdateTime(static_cast<int64_t>(core::Clock::current()));
    return s;
}

// A fresh home whose downloading folder holds `queued` stories, and the engine listing them with their
// requests queued (the request queue suspended: nothing is fetched).
class QueuedHome {
public:
    explicit QueuedHome(int64_t queued) : scope_((gWorkDir / ("home-" + std::to_string(++gRun))).string()) {
        GWStore::resetRegistry();
        GWStore::init();
        fs::create_directories(MWUtilityClass::getDaduZudodFolderPath());
        (void)core::AppFolders::caches();
        MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
            [queued] {
                MWLocalStoryHandler::createDownloadFolder();
                MWLocalStoryHandler::createLocalFolder();
                MWLocalStoryHandler::Stories stories;
                for (int64_t i = 0; i < queued; ++i)
                    stories.push_back(story(kFirstQueuedID + i));
                if (!stories.empty()) MWLocalStoryHandler::addStorysToDownloadInOneSave(stories);
                // Each of them counted once, as their adds did (the counts wait for the statistics report).
                core::Json counts = core::Json::object();
                for (const auto& s : stories)
                    counts["Mowlo_S_" + s->name().value_or("") + "_" + s->storyIDText()] = 1;
                if (!stories.empty())
                    (void)core::PropertyList::write(
                        MWUtilityClass::fileWithPath("storyDownloadedCount.plist"), counts);
            },
            {}));
        drainWorkQueue();
        engine_ = MWDownLoadManager::sharedInstance();
        engine_->requestQueue()->setSuspended(true);
        engine_->setDownloadAllowedSource([] { return true; });
        engine_->startAll();
        core::RunLoop::main()->runUntilIdle();
        drainWorkQueue();
        listed_ = engine_->downLoadingStorys().size();
    }
    ~QueuedHome() {
        engine_.reset();
        MWDownLoadManager::destorySharedInstance();
        MWSingleOperationQueue::destoryQueue();
        core::RunLoop::main()->runUntilIdle();
        GWStore::resetRegistry();
        std::error_code ec;
        fs::remove_all(core::AppFolders::home(), ec);
    }
    QueuedHome(const QueuedHome&) = delete;
    QueuedHome& operator=(const QueuedHome&) = delete;

    const std::shared_ptr<MWDownLoadManager>& engine() const { return engine_; }
    size_t listed() const { return listed_; }

private:
    core::AppHomeScope scope_;
    std::shared_ptr<MWDownLoadManager> engine_;
    size_t listed_ = 0;
};

// The process's CPU seconds so far (every thread: the adds run on the main thread, their folder write on the
// work queue's).
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto secs = [](const timeval& tv) { return static_cast<double>(tv.tv_sec) + tv.tv_usec / 1e6; };
    return secs(usage.ru_utime) + secs(usage.ru_stime);
}

struct Cost {
    double wall = -1; // < 0: the list came out wrong
    double cpu = 0;
};

// What the 100 adds cost on a list of `queued`.
Cost queue100(int64_t queued) {
    QueuedHome home(queued);
    if (home.listed() != static_cast<size_t>(queued)) return {};
    std::vector<std::shared_ptr<MWAStory>> added;
    for (int64_t i = 0; i < kAdded; ++i)
        added.push_back(story(kFirstAddedID + i));
    const auto& engine = home.engine();
    const double cpuBegin = cpuSeconds();
    const auto begin = std::chrono::steady_clock::now();
    for (const auto& s : added) {
        if (engine->isInMyStoryList(s)) continue;
        s->setBIsInLocal(true);
        engine->addNewDownLoadTask(s);
    }
    core::RunLoop::main()->runUntilIdle();
    const bool drained = drainWorkQueue();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const double cpu = cpuSeconds() - cpuBegin;
    core::RunLoop::main()->runUntilIdle();
    if (!drained || engine->downLoadingStorys().size() != static_cast<size_t>(queued + kAdded)) return {};
    return {elapsed, cpu};
}

void BM_Queue100(benchmark::State& state) {
    double cpu = 0;
    int runs = 0;
    for (auto _ : state) {
        const Cost cost = queue100(state.range(0));
        if (cost.wall < 0) {
            state.SkipWithError("the downloading list came out wrong");
            return;
        }
        state.SetIterationTime(cost.wall);
        cpu += cost.cpu;
        ++runs;
    }
    state.counters["cpu_ms"] = benchmark::Counter(runs ? 1000 * cpu / runs : 0);
}
BENCHMARK(BM_Queue100)->Arg(0)->Arg(1900)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Both list sizes in every iteration, in turns; the ratio of their totals (wall and CPU time: the CPU time
// is the steadier figure on a shared machine).
void BM_Queue100_Ratio(benchmark::State& state) {
    Cost empty{0, 0};
    Cost full{0, 0};
    int turn = 0;
    for (auto _ : state) {
        const bool emptyFirst = (turn++ % 2) == 0;
        const Cost a = queue100(emptyFirst ? 0 : 1900);
        const Cost b = queue100(emptyFirst ? 1900 : 0);
        if (a.wall < 0 || b.wall < 0) {
            state.SkipWithError("the downloading list came out wrong");
            return;
        }
        for (Cost* sum : {&empty, &full}) {
            const Cost& c = (sum == &empty) == emptyFirst ? a : b;
            sum->wall += c.wall;
            sum->cpu += c.cpu;
        }
        state.SetIterationTime(a.wall + b.wall);
    }
    state.counters["empty_ms"] = benchmark::Counter(1000 * empty.wall / turn);
    state.counters["queued1900_ms"] = benchmark::Counter(1000 * full.wall / turn);
    state.counters["queued1900/empty"] = benchmark::Counter(empty.wall > 0 ? full.wall / empty.wall : 0);
    state.counters["empty_cpu_ms"] = benchmark::Counter(1000 * empty.cpu / turn);
    state.counters["queued1900_cpu_ms"] = benchmark::Counter(1000 * full.cpu / turn);
    state.counters["cpu_queued1900/empty"] = benchmark::Counter(empty.cpu > 0 ? full.cpu / empty.cpu : 0);
}
BENCHMARK(BM_Queue100_Ratio)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    return bench_support::runMain(argc, argv, "storyapp-download-queue-bench", false);
}
