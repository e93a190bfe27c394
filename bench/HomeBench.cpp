// The home tab: the router's link grammar over 100,000 links of mixed types (report: links/s), and the
// home screen's first layout with a stored page of entries against the empty base screen, in the same
// run (their ratio is the cost of the home screen's own work: the stored list, the rows and the carousel).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/foundation/MWSingleOperationQueue.h"
#include "app/home/MWHomeBannerData.h"
#include "app/home/MWHomeController.h"
#include "app/protocol/MWTab1AndTab2DBHelper.h"
#include "app/protocol/transport/MWListInfo.h"
#include "bench/AppBenchSupport.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

namespace {

constexpr int kLinks = 100000;

// Every form of the grammar, and malformed links, in a fixed mix.
std::vector<MWHomeBannerData> mixedLinks() {
    const std::vector<std::string> forms = {
        "self://mainlist/%/Newest/newstory",
        "self://mainlist/%/Ranks/rankstory",
        "self://album/0/%/An album/2",
        "self://collection/2/%/A collection",
        "self://albumlist/1/3/%/A category",
        "self://babyshow/rank/%/Rank/2/7",
        "self://babyshow/game/%/Game/About/2014-01-02 03:04:05/2014-02-01 00:00:00/8",
        "self://babyshow/game/detail/%",
        "self://babyshow/page/%",
        "self://operation/%/Event",
        "self://operation/otherapp",
        "self://course/Parents",
        "self://radio/%/Live",
        "webview://https://example.org/page/%",
        "webbrowser://https://example.org/out/%",
        "SELF://mainlist/%/Caps/collection",
        "self://mainlist/x%/Bad id/newstory",
        "self://album/0/%/Missing age",
        "webview://ftp://example.org/%",
        "gopher://example.org/%",
    };
    std::vector<MWHomeBannerData> links(kLinks);
    for (int i = 0; i < kLinks; ++i) {
        std::string text = forms[static_cast<size_t>(i) % forms.size()];
        if (auto at = text.find('%'); at != std::string::npos) text.replace(at, 1, std::to_string(1000 + i));
        links[static_cast<size_t>(i)].openURL = std::move(text);
    }
    return links;
}

void BM_RouterParse100kLinks(benchmark::State& state) {
    auto links = mixedLinks();
    int64_t opened = 0;
    for (auto _ : state) {
        for (auto& link : links)
            opened += link.type() != 0 ? 1 : 0;
    }
    benchmark::DoNotOptimize(opened);
    state.SetItemsProcessed(state.iterations() * kLinks);
    state.counters["links/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kLinks, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RouterParse100kLinks)->Unit(benchmark::kMillisecond);

// A home folder with a stored page of home entries (no pictures to fetch, no banners) and a key window.
class HomeFixture {
public:
    HomeFixture() {
        core::RunLoop::bindMainToCurrentThread();
        store_.emplace("storyapp-home");
        bench_support::storeYoungHomePage();
        ui::Application::reset();
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
    }
    ~HomeFixture() {
        window.reset();
        ui::Application::reset();
        core::RunLoop::main()->clear();
        MWSingleOperationQueue::destoryQueue();
        store_.reset();
    }
    bool storedPageShows() { return MWTab1AndTab2DBHelper::getHomeDatas()->result().size() == 9; }

    std::shared_ptr<ui::Window> window;

private:
    std::optional<bench_support::StoreHome> store_;
};

HomeFixture& fixture() {
    static auto* f = new HomeFixture();
    return *f;
}

// One first layout: the screen in a navigation controller becomes the window's root, appears and lays out
// its table.
template <typename Screen> int firstLayout(HomeFixture& f) {
    auto screen = std::make_shared<Screen>();
    auto nav = ui::NavigationController::create(screen);
    f.window->setRootViewController(nav);
    f.window->layoutIfNeeded();
    const int rows = screen->tableView() ? screen->tableView()->numberOfRowsInSection(0) : 0;
    f.window->setRootViewController(nullptr);
    return rows;
}

void BM_HomeScreenFirstLayoutCachedPage(benchmark::State& state) {
    auto& f = fixture();
    if (!f.storedPageShows()) state.SkipWithError("the stored page was not written");
    int rows = 0;
    for (auto _ : state)
        rows = firstLayout<MWHomeController>(f);
    if (rows != 5) state.SkipWithError("the home screen did not lay out its five rows");
    core::RunLoop::main()->runUntilIdle();
}
BENCHMARK(BM_HomeScreenFirstLayoutCachedPage)->Unit(benchmark::kMicrosecond);

void BM_EmptyBaseScreenFirstLayout(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(firstLayout<MWBaseActionViewController>(f));
    core::RunLoop::main()->runUntilIdle();
}
BENCHMARK(BM_EmptyBaseScreenFirstLayout)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
