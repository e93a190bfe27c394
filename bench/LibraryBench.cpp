// The local library at 10^3, 10^4 and 10^5 stored stories: the cost of one add to the downloaded-audio
// folder, one removal from it, and one membership check. Each should cost about the same at every size
// (a few hundred microseconds): nothing may read or rewrite the whole folder per story.
//
// The library is filled once per size through the handler (batches of stories, as a restore would), on
// the main thread's context; the measured operations run there too.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWLocalStoryHelper.h"
#include "bench/AppBenchSupport.h"
#include "platform/core/RunLoop.h"

namespace {

using Handler = MWLocalStoryHandler;

std::shared_ptr<MWAStory> makeStory(int64_t id) {
    auto s = bench_support::libraryStory(id);
    s->setLstory("/audio/l" + std::to_string(id) + ".mp3");
    return s;
}

// One library of `size` stories in the downloaded-audio folder, in a home folder of its own.
class Library {
public:
    explicit Library(int64_t size) : size_(size), store_("storyapp-library") {
        Handler::createLocalFolder();
        Handler::createLocalVideoFolder();
        constexpr int64_t kBatch = 5000;
        for (int64_t begin = 1; begin <= size; begin += kBatch) {
            Handler::Stories batch;
            for (int64_t id = begin; id < begin + kBatch && id <= size; ++id)
                batch.push_back(makeStory(id));
            Handler::addStorys(batch, MWLocalStoryHelper::getLocalFolder());
        }
    }
    int64_t size() const { return size_; }

private:
    int64_t size_;
    bench_support::StoreHome store_;
};

// The library of the requested size, kept between the benchmarks of that size.
Library& library(int64_t size) {
    static std::unique_ptr<Library> current;
    if (!current || current->size() != size) {
        current.reset();
        core::RunLoop::bindMainToCurrentThread();
        current = std::make_unique<Library>(size);
    }
    return *current;
}

void BM_AddStoryToLocal(benchmark::State& state) {
    const int64_t size = library(state.range(0)).size();
    int64_t next = size + 1;
    for (auto _ : state) {
        auto story = makeStory(next++);
        Handler::addStoryToLocal(story);
        state.PauseTiming();
        Handler::removeStoryFromLocal(story);
        state.ResumeTiming();
    }
    core::RunLoop::main()->clear();
}

void BM_RemoveStoryFromLocal(benchmark::State& state) {
    const int64_t size = library(state.range(0)).size();
    int64_t next = size + 1;
    for (auto _ : state) {
        state.PauseTiming();
        auto story = makeStory(next++);
        Handler::addStoryToLocal(story);
        state.ResumeTiming();
        Handler::removeStoryFromLocal(story);
    }
    core::RunLoop::main()->clear();
}

void BM_HasStoryInLocal(benchmark::State& state) {
    const int64_t size = library(state.range(0)).size();
    int64_t probe = 0;
    int64_t found = 0;
    for (auto _ : state) {
        // Alternately a stored story (spread over the folder) and one that is not stored.
        const int64_t id = (probe % 2 == 0) ? 1 + (probe * 7919) % size : size + 1 + probe;
        found += Handler::hasStoryInLocal(id) ? 1 : 0;
        ++probe;
    }
    benchmark::DoNotOptimize(found);
    if (found != (probe + 1) / 2) state.SkipWithError("membership answered wrongly");
}

// Sizes in ascending order, every operation of one size before the next size is built.
void sizes(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_AddStoryToLocal)->Arg(1000)->Apply(sizes);
BENCHMARK(BM_RemoveStoryFromLocal)->Arg(1000)->Apply(sizes);
BENCHMARK(BM_HasStoryInLocal)->Arg(1000)->Apply(sizes);
BENCHMARK(BM_AddStoryToLocal)->Arg(10000)->Apply(sizes);
BENCHMARK(BM_RemoveStoryFromLocal)->Arg(10000)->Apply(sizes);
BENCHMARK(BM_HasStoryInLocal)->Arg(10000)->Apply(sizes);
BENCHMARK(BM_AddStoryToLocal)->Arg(100000)->Apply(sizes);
BENCHMARK(BM_RemoveStoryFromLocal)->Arg(100000)->Apply(sizes);
BENCHMARK(BM_HasStoryInLocal)->Arg(100000)->Apply(sizes);

} // namespace

BENCHMARK_MAIN();
