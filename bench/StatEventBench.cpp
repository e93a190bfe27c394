// Recording statistics events into the servant's store queue: 100,000 recommendation records through the
// event API (MWStatHelper::indRecommWithStoryID, written on the serial work queue into the store
// "MWStatModel"), until they are all in the file, against raw prepared SQLite inserts of the same rows in
// one transaction, in the same program. The event API should reach at least half of the raw rate; compare
// the two items_per_second figures (on a busy machine with --benchmark_repetitions=5).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/foundation/GWStore.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/AppFolders.h"
#include "platform/core/RunLoop.h"

namespace {

constexpr int kEvents = 100000;

// The same rows for both: story ids spread over a catalogue, the download and favourite kinds.
int64_t storyIdOf(int i) {
    return 100000 + (i * 7919) % 20000;
}
int32_t statTypeOf(int i) {
    return 2 + i % 6;
}

// A fresh folder under the system's temporary folder, removed with its content.
class TempFolder {
public:
    explicit TempFolder(const std::string& tag)
        : path_((std::filesystem::temp_directory_path() /
                 ("stateventbench-" + tag + "-" + std::to_string(getpid())))
                    .string()) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Waits on the main run loop until the serial work queue has written everything handed over.
void awaitQueueWrites() {
    auto done = std::make_shared<std::atomic<bool>>(false);
    MWStatHelper::whenQueuedWritesDone([done] { *done = true; });
    if (!core::RunLoop::main()->runUntil([&] { return done->load(); }, std::chrono::minutes(5))) {
        std::abort();
    }
}

void BM_EventApiIntoStoreQueue(benchmark::State& state) {
    core::RunLoop::bindMainToCurrentThread();
    int64_t stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TempFolder folder("api");
        {
            core::AppHomeScope home(folder.path());
            GWStore::resetRegistry();
            GWStore::init();
            // Open the store on both threads before timing (a launch has it open long before events come).
            (void)MWStatHelper::recommModels();
            MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
                [] { (void)GWStore::storeForObject("MWRecommModel")->managedObjectContext(); }, nullptr));
            awaitQueueWrites();
            state.ResumeTiming();

            for (int i = 0; i < kEvents; ++i) {
                MWStatHelper::indRecommWithStoryID(storyIdOf(i), statTypeOf(i));
            }
            awaitQueueWrites();

            state.PauseTiming();
            stored = static_cast<int64_t>(MWStatHelper::recommModels().size());
            MWSingleOperationQueue::destoryQueue();
            core::RunLoop::main()->clear();
            GWStore::resetRegistry();
        }
        state.ResumeTiming();
    }
    if (stored != kEvents) {
        state.SkipWithError("not every event reached the store");
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

void BM_RawSqliteInserts(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        TempFolder folder("raw");
        sqlite3* db = nullptr;
        if (sqlite3_open((folder.path() + "/raw.sqlite").c_str(), &db) != SQLITE_OK) {
            std::abort();
        }
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
        sqlite3_exec(db,
                     "CREATE TABLE recomm (pk INTEGER PRIMARY KEY, storyID INTEGER, statType INTEGER,"
                     " dIntegrity INTEGER)",
                     nullptr, nullptr, nullptr);
        state.ResumeTiming();

        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO recomm (storyID, statType) VALUES (?, ?)", -1, &st, nullptr);
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int i = 0; i < kEvents; ++i) {
            sqlite3_bind_int64(st, 1, storyIdOf(i));
            sqlite3_bind_int64(st, 2, statTypeOf(i));
            if (sqlite3_step(st) != SQLITE_DONE) {
                std::abort();
            }
            sqlite3_reset(st);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_finalize(st);

        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

BENCHMARK(BM_EventApiIntoStoreQueue)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawSqliteInserts)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
