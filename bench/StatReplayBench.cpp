// Replaying queued statistics to the statistics servant of an in-process content server on loopback.
//
// BM_ReplayGateQueue10000: 10,000 calls held back by the register gate ("registAction.plist", a mix of
// commReports, home-entry uses and course plays) are replayed after the first registration: one
// "regist", then one servant call per entry, each a packet gzipped and TEA-enciphered, decoded and checked
// by the servant. Reports events/s from the registration request to the last answer handled.
//
// BM_ReplayPlayedCounts10000: 10,000 played-count rows in the store go as one "listenStory" and are
// cleared when the servant accepts them. Reports rows/s from the read to the cleared queue.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "app/foundation/GWStore.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/statistics/MWRozAdazServantAction.h"
#include "app/statistics/MWRozAdazServantHelper.h"
#include "app/statistics/MWStatHelper.h"
#include "bench/BenchSupport.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Config.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/PropertyList.h"
#include "platform/core/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "testing/content-server/ContentServer.h"

namespace {

namespace fs = std::filesystem;

// Both the size of each prepared backlog and the count the checks expect. The benchmark names
// carry the same 10000 as text, so change them together.
constexpr int kEvents = 10000;
const fs::path& gWorkDir = bench_support::workDir();

content_server::ContentServer& server() {
    // Created on first use and never deleted, so both benchmarks talk to one server and no
    // destructor runs at exit. Calls recorded by one benchmark would still be there for the next,
    // hence the reset at the top of each pass.
    static auto* s = [] {
        auto* created = new content_server::ContentServer();
        if (auto status = created->start((gWorkDir / "content").string()); !status) {
            std::fprintf(stderr, "cannot start the content server: %s\n", status.error().message.c_str());
            std::abort();
        }
        return created;
    }();
    return *s;
}

// Each benchmark calls this itself, since a filter may run either one alone.
void pointAppAtServer() {
    const core::Json values = server().appConfig();
    for (const auto& [key, value] : values.items())
        core::Config::shared().set(key, value);
}

bool waitUntilIdle() {
    // Both counts have to be zero in the same check. The result is false if 600 seconds pass
    // first.
    return core::RunLoop::main()->runUntil(
        [] {
            return net::HttpClient::shared().activeCount() == 0 &&
                   MWRozAdazServantAction::sharedInstance()->pendingCount() == 0;
        },
        std::chrono::seconds(600));
}

bool drainWorkQueue() {
    // The flag is shared with the queued block, so a block that finishes after a timed-out wait
    // still writes to live memory.
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The operation does no work of its own. On the serial queue its completion block runs after
    // the operations added earlier, which makes it a marker for their end.
    MWSingleOperationQueue::addOperation(
        MWSingleOperationQueue::operationWithBlock({}, [done] { *done = true; }));
    return core::RunLoop::main()->runUntil([done] { return done->load(); }, std::chrono::seconds(600));
}

// The register-gate file as 10,000 held-back calls would leave it.
core::Json gateQueue() {
    core::Json file = core::Json::object();
    for (int i = 0; i < kEvents; ++i) {
        core::Json entry;
        // The remainders give 3,334 entries of the first kind and 3,333 of each other: i = 0 has
        // id 1, i = 1 has id 100001, i = 2 has id -3. The middle kind has only 40 different ids,
        // so i = 1 and i = 121 both give 100001, and such repeats must still arrive as separate
        // calls.
        switch (i % 3) {
        case 0:
            entry = {{"type", 1002}, {"id", i + 1}};
            break;
        case 1:
            entry = {{"type", MWRozAdazServantHelper::kGateHomeFun}, {"id", 100000 + i % 40}};
            break;
        default:
            entry = {{"type", MWRozAdazServantHelper::kGateListenCourse}, {"id", -(i + 1)}};
            break;
        }
        file[std::to_string(i)] = entry;
    }
    return file;
}

void BM_ReplayGateQueue10000(benchmark::State& state) {
    pointAppAtServer();
    const core::Json queue = gateQueue();
    const std::string path = MWUtilityClass::fileWithPath(MWRozAdazServantHelper::kRegistFileName);
    auto& stat = server().protocol().statServant();
    for (auto _ : state) {
        state.PauseTiming();
        stat.reset();
        // Each pass has to begin unregistered; the other benchmark stores a value under this same
        // key in the same process.
        MWUserDefaults::deleteKey(MWRozAdazServantHelper::kDeviceIdKey);
        // Written anew for each pass, because a completed replay leaves no file behind.
        if (!core::PropertyList::write(path, queue)) {
            state.SkipWithError("cannot write the gate file");
            break;
        }
        state.ResumeTiming();
        MWRozAdazServantHelper::sendRegist();
        if (!waitUntilIdle()) {
            state.SkipWithError("the replay did not finish");
            break;
        }
        state.PauseTiming();
        // 10,000 entries plus the one "regist" make 10,001 calls. A file that still exists means
        // the backlog was not cleared.
        if (stat.calls().size() != static_cast<size_t>(kEvents) + 1 || core::files::exists(path)) {
            std::fprintf(stderr, "received %zu\n", stat.calls().size());
            state.SkipWithError("the servant did not receive every held-back call once");
            break;
        }
        // The timer must be running again when the loop takes its next step, as the library pauses
        // it itself at the end.
        state.ResumeTiming();
    }
    state.counters["events/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kEvents, benchmark::Counter::kIsRate);
}
// Wall-clock time also counts the waiting for answers, which CPU time would miss, and it is what
// the rate is divided by: three passes give 30,000 events over the timed seconds.
BENCHMARK(BM_ReplayGateQueue10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ReplayPlayedCounts10000(benchmark::State& state) {
    pointAppAtServer();
    // No registration is sent in this benchmark, so the device id is put in place beforehand.
    MWUserDefaults::setInteger(77, MWRozAdazServantHelper::kDeviceIdKey);
    auto& stat = server().protocol().statServant();
    for (auto _ : state) {
        state.PauseTiming();
        stat.reset();
        auto store = GWStore::storeForObject("MWStatStoryPlayedCount");
        // Story ids run from 1 to 10,000 without repeats, so each row is an entry of its own in
        // the request. Counts cycle from 1 to 5: i = 6 gives story 7 with count 2.
        for (int i = 0; i < kEvents; ++i) {
            auto row = store->insertNewObjectForEntityForName("MWStatStoryPlayedCount");
            row->setValue("storyID", int64_t{i + 1});
            row->setValue("playedCount", int64_t{1 + i % 5});
        }
        if (!store->saveContext()) {
            state.SkipWithError("cannot store the rows");
            break;
        }
        state.ResumeTiming();
        MWStatHelper::reportPlayedCount();
        // The order matters: work that handling the answer puts on the queue is ahead of the
        // marker only if the marker is added after the answer.
        if (!waitUntilIdle() || !drainWorkQueue()) {
            state.SkipWithError("the report did not finish");
            break;
        }
        state.PauseTiming();
        auto calls = stat.calls("listenStory");
        // The size test comes first, so calls[0] is read only when it exists. The empty store also
        // matters to the next pass, which would otherwise report 20,000 rows.
        if (calls.size() != 1 || calls[0].request["vecListens"].size() != static_cast<size_t>(kEvents) ||
            !MWStatHelper::playedCounts().empty()) {
            state.SkipWithError("the rows were not sent once and cleared");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kEvents, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReplayPlayedCounts10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return bench_support::runMain(
        argc, argv, "stat-replay-bench", true,
        [] {
            GWStore::init();
            core::files::createFolders(MWUtilityClass::getDaduZudodFolderPath());
        },
        [] {
            // Taken down from the sender to the storage: the servant action and the work queue go
            // first, then what is left on the run loop, and the stores last.
            MWRozAdazServantAction::releaseAction();
            MWSingleOperationQueue::destoryQueue();
            core::RunLoop::main()->clear();
            GWStore::resetRegistry();
        });
}
