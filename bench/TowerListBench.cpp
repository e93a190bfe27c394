// Scrolling the rank list's tower of 1,000 entries against the base list screen with plain rows of the same
// height, in the same run. Each iteration scrolls by one screen height (back to the top after the end),
// lays the window out and renders it, as a finger flicking through the list would. The goal is the tower
// at most 1.5 times the base screen. That goal is out of reach while rows are kept only as long as they stay
// on screen: every frame of a screen-height jump shows fifteen entries never drawn before (the tiles'
// pictures copied, 45 texts laid over their strips) where the base fills rows and draws five texts, and
// with every row composed from a picture kept for it the tower is about 1.9 times the base; pictures of all
// 334 rows would hold some 180 MB.
//
// A drag (BM_TowerVsBase_DragPaired) moves the list by two points a frame: rows stay, and are composed from
// their kept layers (arg 1, the program's way: their opaque pixels copied; arg 0, painted through Cairo
// as a reference).
//
// The peer, the base list screen, is set up as a tuned plain list would be: a table of the platform's own
// cells (one label each, a cell type reused by identifier) with as many rows of the same height as the
// tower has, in a window of the same size, rendered at the same scale with layers kept and covered fills
// left out, as the tower is.
//
// The entries carry no picture addresses (tiles draw their bundle pictures, no network); the screens are
// not pushed, so neither asks the server; the tower's page is handed to the screen as its action's answer
// before its class is set, so nothing is written to the contest cache.
#include <benchmark/benchmark.h>

#include <chrono>

#include <memory>
#include <string>

#include "app/contest/screens/MWRankListController.h"
#include "app/protocol/transport/MWGVData.h"
#include "bench/AppBenchSupport.h"
#include "bench/BenchSupport.h"
#include "platform/net/ImageRequestQueue.h"
#include "platform/ui/Application.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextLayoutCache.h"
#include "platform/ui/Window.h"

namespace {

constexpr int kEntries = 1000;
constexpr double kScreenHeight = 480;
constexpr double kRowHeight = MWRankListController::kRowHeight;

std::shared_ptr<MWGVData> towerPage(int count) {
    auto page = std::make_shared<MWGVData>();
    page->total = static_cast<uint32_t>(count);
    for (int i = 0; i < count; ++i) {
        auto entry = std::make_shared<MWGVMetaData>();
        entry->recordID = i + 1;
        entry->recordName = "小兔子乖乖 " + std::to_string(i + 1);
        entry->author = "宝贝" + std::to_string(i % 50);
        entry->perPraiseCount = 1000 - i;
        entry->babyAge = 31536000 * (3 + i % 5);
        page->itemList.push_back(entry);
    }
    return page;
}

// One screen height further down (the top again past the end), then layout and render.
void scrollLayOutAndRender(ui::Window& window, ui::TableView& table) {
    double y = table.contentOffset().y + kScreenHeight;
    if (y > table.contentSize().height - table.bounds().height()) y = 0;
    table.setContentOffset(ui::Point{0, y});
    window.layoutIfNeeded();
    benchmark::DoNotOptimize(ui::Renderer::render(window, 2.0));
}

// Per frame: layers drawn and composed, texts laid out and text coverage made afresh (the rest comes from
// the caches), texts drawn through their coverage cut by the list's edges, so that a change in the share of
// work kept between frames shows beside the times.
struct FrameCounts {
    ui::Renderer::KeptLayerCounts layers = ui::Renderer::keptLayerCounts();
    ui::TextLayoutCache::Counters text = ui::TextLayoutCache::counters();

    void report(benchmark::State& state) const {
        const ui::Renderer::KeptLayerCounts layersNow = ui::Renderer::keptLayerCounts();
        const ui::TextLayoutCache::Counters textNow = ui::TextLayoutCache::counters();
        auto perFrame = [](double v) { return benchmark::Counter(v, benchmark::Counter::kAvgIterations); };
        state.counters["layersDrawn"] = perFrame(static_cast<double>(layersNow.drawn - layers.drawn));
        state.counters["layersComposed"] =
            perFrame(static_cast<double>(layersNow.composed - layers.composed));
        state.counters["layoutMisses"] =
            perFrame(static_cast<double>(textNow.layoutMisses - text.layoutMisses));
        state.counters["coverageMisses"] =
            perFrame(static_cast<double>(textNow.coverageMisses - text.coverageMisses));
        state.counters["coverageCuts"] =
            perFrame(static_cast<double>(textNow.coverageCuts - text.coverageCuts));
    }
};

// Arg 1 (layers): rows composed from kept layers where they can be (the program's way); 0 draws every view
// of every frame. Each screen height brings new entries into reused rows, so rows are drawn either way.
void keepLayers(benchmark::State& state) {
    ui::Renderer::setKeepsLayers(state.range(1) != 0);
}

// The rank list's tower of `entries` in `window`, its hottest class set, laid out.
std::shared_ptr<MWRankListController> towerIn(const std::shared_ptr<ui::Window>& window, int entries) {
    auto screen = std::make_shared<MWRankListController>();
    screen->view()->setFrame(ui::Rect(0, 0, 320, kScreenHeight));
    window->addSubview(screen->view());
    screen->onAction(nullptr, MWActionData(towerPage(entries)));
    auto hottest = std::make_shared<MWRankClassMetaData>();
    hottest->baseID = 2;
    hottest->type = 2;
    hottest->ctype = 1;
    screen->setRankClass(hottest);
    screen->listView()->tableView()->reloadData();
    window->layoutIfNeeded();
    return screen;
}

// The base list with as many plain rows as the tower of `entries` has (three tiles a row), laid out.
std::shared_ptr<bench_support::PlainList> baseListIn(const std::shared_ptr<ui::Window>& window, int entries) {
    auto screen = std::make_shared<bench_support::PlainList>((entries + 2) / 3, kRowHeight);
    screen->view()->setFrame(ui::Rect(0, 0, 320, kScreenHeight));
    window->addSubview(screen->view());
    screen->tableView()->reloadData();
    window->layoutIfNeeded();
    return screen;
}

void BM_TowerList(benchmark::State& state) {
    keepLayers(state);
    ui::Application::reset();
    net::ImageRequestQueue::shared()->setSuspended(true);
    auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, 320, kScreenHeight));
    auto screen = towerIn(window, static_cast<int>(state.range(0)));
    auto& table = *screen->listView()->tableView();
    const long leftOut = ui::Renderer::coveredFillPixels();
    const FrameCounts counts;
    for (auto _ : state) {
        scrollLayOutAndRender(*window, table);
    }
    counts.report(state);
    state.counters["rows"] = table.numberOfRowsInSection(0);
    state.counters["fillLeftOut"] = benchmark::Counter(
        static_cast<double>(ui::Renderer::coveredFillPixels() - leftOut), benchmark::Counter::kAvgIterations);
    screen->view()->removeFromSuperview();
    ui::Renderer::setKeepsLayers(true);
}
BENCHMARK(BM_TowerList)->Args({kEntries, 1})->Args({kEntries, 0})->Unit(benchmark::kMillisecond);

void BM_BaseListScreen(benchmark::State& state) {
    keepLayers(state);
    ui::Application::reset();
    auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, 320, kScreenHeight));
    auto screen = baseListIn(window, static_cast<int>(state.range(0)));
    const int rows = screen->tableView()->numberOfRowsInSection(0);
    const long leftOut = ui::Renderer::coveredFillPixels();
    const FrameCounts counts;
    for (auto _ : state) {
        scrollLayOutAndRender(*window, *screen->tableView());
    }
    counts.report(state);
    state.counters["rows"] = rows;
    state.counters["fillLeftOut"] = benchmark::Counter(
        static_cast<double>(ui::Renderer::coveredFillPixels() - leftOut), benchmark::Counter::kAvgIterations);
    screen->view()->removeFromSuperview();
    ui::Renderer::setKeepsLayers(true);
}
BENCHMARK(BM_BaseListScreen)->Args({kEntries, 1})->Args({kEntries, 0})->Unit(benchmark::kMillisecond);

// The tower and the base list, each in a window of its own, timed in turns by `frame` (layers kept, the
// program's way), so that the load of the moment slows both alike: "tower_time/base_time" is the figure.
template <typename Frame> void timeTowerAgainstBase(benchmark::State& state, Frame frame) {
    ui::Renderer::setKeepsLayers(true);
    ui::Application::reset();
    net::ImageRequestQueue::shared()->setSuspended(true);
    auto towerWindow = std::make_shared<ui::Window>(ui::Rect(0, 0, 320, kScreenHeight));
    auto tower = towerIn(towerWindow, kEntries);
    auto& towerTable = *tower->listView()->tableView();
    auto baseWindow = std::make_shared<ui::Window>(ui::Rect(0, 0, 320, kScreenHeight));
    auto base = baseListIn(baseWindow, kEntries);
    bench_support::timeScreensInTurns(
        state, "tower", [&] { return frame(*towerWindow, towerTable); }, "base",
        [&] { return frame(*baseWindow, *base->tableView()); });
    tower->view()->removeFromSuperview();
    base->view()->removeFromSuperview();
}

// A frame of each screen in every iteration, taking turns to go first: the goal's figure.
void BM_TowerVsBase_Paired(benchmark::State& state) {
    timeTowerAgainstBase(state, [](ui::Window& window, ui::TableView& table) {
        const auto start = std::chrono::steady_clock::now();
        scrollLayOutAndRender(window, table);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
}
BENCHMARK(BM_TowerVsBase_Paired)->UseManualTime()->Unit(benchmark::kMillisecond);

// One frame of each screen dragged by two points (the top again past the end) in every iteration, taking
// turns to go first.
void BM_TowerVsBase_DragPaired(benchmark::State& state) {
    ui::Renderer::setComposesLayersDirectly(state.range(0) != 0);
    timeTowerAgainstBase(state, [](ui::Window& window, ui::TableView& table) {
        const auto start = std::chrono::steady_clock::now();
        double y = table.contentOffset().y + 2;
        if (y > table.contentSize().height - table.bounds().height()) y = 0;
        table.setContentOffset(ui::Point{0, y});
        window.layoutIfNeeded();
        benchmark::DoNotOptimize(ui::Renderer::render(window, 2.0));
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    ui::Renderer::setComposesLayersDirectly(true);
}
BENCHMARK(BM_TowerVsBase_DragPaired)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench_support::runMain(argc, argv, "storyapp-towerbench", true);
}
