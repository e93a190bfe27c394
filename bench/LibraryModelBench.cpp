// The library model (MWMyStoriesManager) over libraries of 10^3, 10^4 and 10^5 stored stories: each
// operation as a screen makes it, from the call on the main thread through its operation on the serial
// work queue to its completion back on the main thread.
//
//   AddAlbumToList      a whole album of N stories into a new list (the 300 cap applies) and the list
//                       deleted again (paused)
//   ChooserAddToList    the list chooser with N picked stories into an emptied list
//   ReadLibrary         the N downloaded stories read newest first (the store's folder read)
//   AddStoryToList      one story into a list
//   ToggleFavorite      one favourite added and removed
//   AddPlayHistory      one play recorded in the history (which keeps 20)
//   DeleteList          a user list of 300 stories deleted
//
// Only the read may grow with N (N log N: it sorts); the additions look at no more of a long album or
// selection than the cap can take (600 candidates), so they stay nearly flat, and the per-story
// operations must not grow at all. Each family reports the complexity Google Benchmark fits over the three
// sizes (BigO and RMS), so that a step that reads or rewrites the whole library per story shows up. Real
// time includes the work queue's store saves (each waits for the disk); CPU time is the main thread's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWLocalStoryHelper.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/library/MWMyStoriesManager.h"
#include "bench/AppBenchSupport.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"

namespace {

using Handler = MWLocalStoryHandler;
using Stories = MWLocalStoryHandler::Stories;

Stories makeStories(int64_t first, int64_t count) {
    Stories stories;
    stories.reserve(static_cast<size_t>(count));
    for (int64_t id = first; id < first + count; ++id)
        stories.push_back(bench_support::libraryStory(id));
    return stories;
}

// Waits until every change queued so far has run and its completion has run on the main thread.
bool drainQueue() {
    auto marker = MWSingleOperationQueue::operationWithBlock({}, {});
    MWSingleOperationQueue::addOperation(marker);
    return core::RunLoop::main()->runUntil([&] { return marker->isFinished(); }, std::chrono::seconds(120));
}

// One library of `size` downloaded stories in a home folder of its own.
class Library {
public:
    explicit Library(int64_t size) : size_(size), store_("storyapp-model") {
        Handler::createHistoryFolder();
        Handler::createLocalFolder();
        Handler::createLocalVideoFolder();
        Handler::createMyLoveFolder();
        Handler::createVideoHistoryFolder();
        constexpr int64_t kBatch = 5000;
        for (int64_t begin = 1; begin <= size; begin += kBatch)
            (void)Handler::addStorys(makeStories(begin, std::min(kBatch, size - begin + 1)),
                                     MWLocalStoryHelper::getLocalFolder());
        MWMyStoriesManager::destroyInstance();
        manager_ = MWMyStoriesManager::sharedInstance();
    }
    ~Library() {
        (void)drainQueue();
        manager_.reset();
        MWMyStoriesManager::destroyInstance();
        MWSingleOperationQueue::destoryQueue();
        core::RunLoop::main()->clear();
        ui::Application::reset();
    }
    int64_t size() const { return size_; }
    MWMyStoriesManager& manager() { return *manager_; }
    // The library's stories again as values (the album or the picked stories of a screen).
    Stories stories() const { return makeStories(1, size_); }

private:
    int64_t size_;
    bench_support::StoreHome store_;
    std::shared_ptr<MWMyStoriesManager> manager_;
};

// The library of the requested size, kept between the benchmarks of that size; main() drops the last one
// while the work queue is still there (never in the exit handlers).
std::unique_ptr<Library> current;

Library& library(int64_t size) {
    if (!current || current->size() != size) {
        current.reset();
        core::RunLoop::bindMainToCurrentThread();
        current = std::make_unique<Library>(size);
    }
    return *current;
}

// Alerts and toasts the operations showed are taken off (a person would dismiss them).
void clearScreen() {
    ui::Application::reset();
}

void BM_AddAlbumToList(benchmark::State& state) {
    Library& lib = library(state.range(0));
    const Stories album = lib.stories();
    int round = 0;
    for (auto _ : state) {
        const std::string name = "Album list " + std::to_string(round++);
        lib.manager().addAblumFolderToCustomList(name, album);
        if (!drainQueue()) state.SkipWithError("queue did not drain");
        state.PauseTiming();
        if (Handler::readStorysInFolder(Handler::FolderByName(name)).size() != 300)
            state.SkipWithError("the list does not hold 300 stories");
        lib.manager().deleteCustomFolder(Handler::FolderByName(name));
        (void)drainQueue();
        clearScreen();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

void BM_ChooserAddToList(benchmark::State& state) {
    Library& lib = library(state.range(0));
    const Stories picked = lib.stories();
    lib.manager().creatNewFolderToCustomList("Chooser", {});
    (void)drainQueue();
    for (auto _ : state) {
        lib.manager().addStoryArrayToCustomFolder("Chooser", picked);
        if (!drainQueue()) state.SkipWithError("queue did not drain");
        state.PauseTiming();
        auto folder = Handler::FolderByName("Chooser");
        for (const auto& story : Handler::readStorysInFolder(folder))
            (void)Handler::removeStory(story, folder);
        clearScreen();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

void BM_ReadLibrary(benchmark::State& state) {
    Library& lib = library(state.range(0));
    for (auto _ : state) {
        auto stories = Handler::readStorysFromLocal();
        if (static_cast<int64_t>(stories.size()) != lib.size()) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(stories);
    }
    state.SetComplexityN(state.range(0));
}

void BM_AddStoryToList(benchmark::State& state) {
    Library& lib = library(state.range(0));
    lib.manager().creatNewFolderToCustomList("One by one", {});
    (void)drainQueue();
    auto folder = Handler::FolderByName("One by one");
    int64_t next = 1;
    for (auto _ : state) {
        auto story = bench_support::libraryStory(next);
        lib.manager().addStoryToCustomFolder(folder, story);
        if (!drainQueue()) state.SkipWithError("queue did not drain");
        state.PauseTiming();
        lib.manager().removeStoryFromCustomFolder(story, "One by one");
        (void)drainQueue();
        next = next % lib.size() + 1;
        clearScreen();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

void BM_ToggleFavorite(benchmark::State& state) {
    Library& lib = library(state.range(0));
    int64_t next = 1;
    for (auto _ : state) {
        auto story = bench_support::libraryStory(next);
        lib.manager().addStoryFavorite(story);
        lib.manager().removeFavorite(story);
        if (!drainQueue()) state.SkipWithError("queue did not drain");
        next = next % lib.size() + 1;
    }
    state.SetComplexityN(state.range(0));
}

void BM_AddPlayHistory(benchmark::State& state) {
    Library& lib = library(state.range(0));
    int64_t next = 1;
    for (auto _ : state) {
        lib.manager().addPlayHistory(bench_support::libraryStory(next));
        if (!drainQueue()) state.SkipWithError("queue did not drain");
        next = next % lib.size() + 1;
    }
    state.SetComplexityN(state.range(0));
}

void BM_DeleteList(benchmark::State& state) {
    Library& lib = library(state.range(0));
    const Stories stories = makeStories(1, 300);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string name = "Deleted " + std::to_string(round++);
        lib.manager().addAblumFolderToCustomList(name, stories);
        (void)drainQueue();
        clearScreen();
        auto folder = Handler::FolderByName(name);
        state.ResumeTiming();
        lib.manager().deleteCustomFolder(folder);
        if (!drainQueue()) state.SkipWithError("queue did not drain");
    }
    state.SetComplexityN(state.range(0));
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_AddAlbumToList)->Apply(sizes)->Complexity();
BENCHMARK(BM_ChooserAddToList)->Apply(sizes)->Complexity();
BENCHMARK(BM_ReadLibrary)->Apply(sizes)->Complexity();
BENCHMARK(BM_AddStoryToList)->Apply(sizes)->Complexity();
BENCHMARK(BM_ToggleFavorite)->Apply(sizes)->Complexity();
BENCHMARK(BM_AddPlayHistory)->Apply(sizes)->Complexity();
BENCHMARK(BM_DeleteList)->Apply(sizes)->Complexity();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    current.reset();
    benchmark::Shutdown();
    return 0;
}
