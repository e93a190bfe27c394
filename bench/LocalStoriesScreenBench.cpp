// The My tab's local stories screen over libraries of 10^3, 10^4 and 10^5 downloaded stories: the time
// from making the screen to its first screen of rows laid out in the window, in each of its three orders.
// The goal is at most 50 ms at 10^5 stories, and about the same at every size (the screen reads a page of
// rows, sorted and filtered by the store, however long the library is).
//
//   FirstScreen/N/order   the screen made, pushed as the root of a navigation controller in a 320 x 480
//                         window, laid out: the folder counted, its first page read, the visible rows drawn
//                         (the folder is counted on the work queue's thread: "counted_ms" is the time from
//                         making the screen to the table counting every story, "main_ms" the main
//                         thread's processor time over that span)
//   PageAtTheEnd/N/order  one page read at the folder's end, as scrolling to the last rows reads it
//   WholeFolderRead/N     for reference, what the screen read before it paged: every story of the folder
//                         made an object (readStorysFromLocal), then sorted in memory (the download order)
//
// Before the timed loop each FirstScreen checks that the screen's first rows are the first stories of the
// whole-folder read in that order, so a faster screen that shows other rows fails instead of counting.
// The libraries are made as restored downloads are: stories added in batches to the downloaded-audio
// folder, then each given a download stamp and a play count (most stories never played) in one save.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/foundation/CDStory.h"
#include "app/foundation/GWStore.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWHelper.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWLocalStoryHelper.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/library/MWLocalStoryController.h"
#include "app/library/MWLocalStoryPager.h"
#include "app/library/MWMyStoriesManager.h"
#include "bench/BenchSupport.h"
#include "platform/core/AppFolders.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

namespace {

using Handler = MWLocalStoryHandler;
using Stories = MWLocalStoryHandler::Stories;

constexpr int64_t kAlbums = 500;

std::shared_ptr<MWAStory> makeStory(int64_t id) {
    auto s = std::make_shared<MWAStory>();
    s->setStoryID(id);
    s->setName("Story number " + std::to_string(id));
    s->setAlbumid(id % kAlbums);
    s->setCategoryName("Album " + std::to_string(id % kAlbums));
    s->setOrderby(id / kAlbums); // the story's place in its album
    s->setHstory("/audio/h" + std::to_string(id) + ".mp3");
    s->setSpic("/pic/s" + std::to_string(id) + ".jpg");
    s->setIsVideo(false);
    return s;
}

// One library of `size` downloaded stories in a home folder of its own.
class Library {
public:
    explicit Library(int64_t size) : size_(size), dir_("storyapp-localscreen") {
        home_ = std::make_unique<core::AppHomeScope>(dir_.str());
        GWStore::resetRegistry();
        GWStore::init();
        Handler::createHistoryFolder();
        Handler::createLocalFolder();
        Handler::createLocalVideoFolder();
        Handler::createMyLoveFolder();
        Handler::createDownloadFolder();
        constexpr int64_t kBatch = 5000;
        for (int64_t begin = 1; begin <= size; begin += kBatch) {
            Stories batch;
            for (int64_t id = begin; id < begin + kBatch && id <= size; ++id)
                batch.push_back(makeStory(id));
            (void)Handler::addStorys(batch, MWLocalStoryHelper::getLocalFolder());
        }
        // Downloads stamp the stories in the order they were queued; one in seven has been played.
        if (auto all = CDStory::executeFetchRequest(CDStory::defaultFetchRequest())) {
            for (const auto& stored : all.value()) {
                const int64_t id = stored->storyID();
                stored->setDownloadStamp(1.7e9 + static_cast<double>(id) * 7.25);
                stored->setPlayCounts(id % 7 == 0 ? id % 13 : 0);
            }
        }
        (void)CDStory::saveCurrentContext();
        MWMyStoriesManager::destroyInstance();
        ui::Application::reset();
        window_ = std::make_shared<ui::Window>(ui::Rect(0, 0, 320, 480));
    }
    ~Library() {
        window_.reset();
        ui::Application::reset();
        MWMyStoriesManager::destroyInstance();
        MWSingleOperationQueue::destoryQueue();
        core::RunLoop::main()->clear();
        GWStore::resetRegistry();
        home_.reset();
    }
    int64_t size() const { return size_; }
    const std::shared_ptr<ui::Window>& window() const { return window_; }

private:
    int64_t size_;
    bench_support::ScratchDir dir_;
    std::unique_ptr<core::AppHomeScope> home_;
    std::shared_ptr<ui::Window> window_;
};

// The library of the requested size, kept between the benchmarks of that size; main() drops the last one
// while the work queue is still there.
std::unique_ptr<Library> current;

Library& library(int64_t size) {
    if (!current || current->size() != size) {
        current.reset();
        current = std::make_unique<Library>(size);
    }
    return *current;
}

// The screen opened as the My tab opens it, laid out in the window; answers the screen.
std::shared_ptr<MWLocalStoryController> openScreen(const std::shared_ptr<ui::Window>& window) {
    auto screen = std::make_shared<MWLocalStoryController>();
    screen->setLocalType(0);
    window->setRootViewController(ui::NavigationController::create(screen));
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    return screen;
}

void closeScreen(const std::shared_ptr<ui::Window>& window) {
    window->setRootViewController(nullptr);
    core::RunLoop::main()->runUntilIdle();
}

// The calling thread's processor time.
double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

std::vector<int64_t> idsOf(const Stories& stories, size_t count) {
    std::vector<int64_t> ids;
    for (size_t i = 0; i < stories.size() && i < count; ++i)
        ids.push_back(stories[i]->storyID());
    return ids;
}

void BM_FirstScreen(benchmark::State& state) {
    Library& lib = library(state.range(0));
    const int order = static_cast<int>(state.range(1));
    MWUserDefaults::setLocalSortIndex(order);
    // Checked once per library and order (repetitions call the benchmark again).
    static std::set<std::pair<int64_t, int>> checked;
    if (checked.insert({lib.size(), order}).second) {
        auto screen = openScreen(lib.window());
        const auto shown = idsOf(screen->storyItems(), MWLocalStoryPager::kPageSize);
        const auto whole =
            idsOf(MWHelper::sortedLocalStories(Handler::readStorysFromLocal(), order), shown.size());
        const size_t visible = screen->tableView()->visibleCells().size();
        closeScreen(lib.window());
        if (shown.size() != MWLocalStoryPager::kPageSize || shown != whole || visible == 0) {
            state.SkipWithError("the first screen does not show the first stories of the folder");
            return;
        }
    }
    size_t rows = 0;
    double countedSeconds = 0, mainSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double mainStart = threadCpuSeconds();
        auto screen = openScreen(lib.window());
        rows = screen->tableView()->visibleCells().size();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // The work queue's thread counts the folder; its answer gives the table every row on the main loop.
        auto table = screen->tableView();
        const bool counted = core::RunLoop::main()->runUntil(
            [&] { return int64_t(table->numberOfRowsInSection(0)) == lib.size(); }, std::chrono::seconds(10));
        countedSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        mainSeconds += threadCpuSeconds() - mainStart;
        if (!counted) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(rows);
        screen.reset();
        closeScreen(lib.window());
    }
    state.counters["stories"] = static_cast<double>(lib.size());
    state.counters["visible_rows"] = static_cast<double>(rows);
    // From making the screen to the table counting every story, milliseconds per screen.
    state.counters["counted_ms"] =
        benchmark::Counter(countedSeconds * 1000, benchmark::Counter::kAvgIterations);
    // The main thread's own time over the same span (processor time: waiting for the count costs none), in
    // milliseconds per screen: how long the screen holds the main thread.
    state.counters["main_ms"] = benchmark::Counter(mainSeconds * 1000, benchmark::Counter::kAvgIterations);
}

// One page read at the end of the folder (the last rows, as a person reaches them by scrolling): the
// store walks the order's index up to the offset, so this grows with the folder.
void BM_PageAtTheEnd(benchmark::State& state) {
    Library& lib = library(state.range(0));
    const auto folder = MWLocalStoryHelper::getLocalFolder();
    const size_t offset = static_cast<size_t>(lib.size()) - MWLocalStoryPager::kPageSize;
    for (auto _ : state) {
        auto page = MWLocalStoryPager::read(folder, static_cast<int>(state.range(1)), offset,
                                            MWLocalStoryPager::kPageSize);
        if (page.size() != MWLocalStoryPager::kPageSize) state.SkipWithError("short page");
        benchmark::DoNotOptimize(page);
    }
    state.counters["stories"] = static_cast<double>(lib.size());
}

void BM_WholeFolderRead(benchmark::State& state) {
    Library& lib = library(state.range(0));
    for (auto _ : state) {
        auto stories = MWHelper::sortedLocalStories(Handler::readStorysFromLocal(), 0);
        if (static_cast<int64_t>(stories.size()) != lib.size()) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(stories);
    }
    state.counters["stories"] = static_cast<double>(lib.size());
}

// Sizes ascending, every benchmark of one size before the next library is made.
void firstScreens(benchmark::internal::Benchmark* b, int64_t size) {
    for (int order = 0; order < 3; ++order)
        b->Args({size, order});
    b->UseManualTime()->Unit(benchmark::kMillisecond);
}

void endPages(benchmark::internal::Benchmark* b, int64_t size) {
    for (int order = 0; order < 3; ++order)
        b->Args({size, order});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_FirstScreen)->Apply([](auto* b) { firstScreens(b, 1000); });
BENCHMARK(BM_PageAtTheEnd)->Apply([](auto* b) { endPages(b, 1000); });
BENCHMARK(BM_WholeFolderRead)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstScreen)->Apply([](auto* b) { firstScreens(b, 10000); });
BENCHMARK(BM_PageAtTheEnd)->Apply([](auto* b) { endPages(b, 10000); });
BENCHMARK(BM_WholeFolderRead)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstScreen)->Apply([](auto* b) { firstScreens(b, 100000); });
BENCHMARK(BM_PageAtTheEnd)->Apply([](auto* b) { endPages(b, 100000); });
BENCHMARK(BM_WholeFolderRead)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench_support::runMain(argc, argv, "storyapp-localscreen-bench", false, {},
                                  [] { current.reset(); });
}
