// The album story list with 300 stories against the base list screen with 300 plain rows of the same
// height, in the same run: each iteration builds the screen, hands it the whole list (for the album, as
// its action's answer: header and stories), lays it out in a 320 x 480 window, then scrolls by one screen
// height and lays out again. The goal is the album at most 1.5 times the base screen.
//
// Between frames the app's main loop runs: before a screen goes, each iteration moves the clock (a manual
// one) on by a second and runs the main loop until idle, so the animations and timers the screen started
// (the album's bar fade) end as they would in the app, inside the timed loop. Nothing is left pending from
// one iteration to the next: the "pending" counter shows what the main loop holds after the last one.
//
// Story pictures come from the memory cache (no network); the screens are not shown through a navigation
// controller, so neither starts a request.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "app/catalogue/MWOneBookStoryListHeaderData.h"
#include "app/catalogue/MWOneBookStorysController.h"
#include "app/foundation/MWAStory.h"
#include "app/protocol/MWNetImageView.h"
#include "app/protocol/transport/MWListInfo.h"
#include "bench/AppBenchSupport.h"
#include "bench/BenchSupport.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"

namespace {

constexpr int kStories = 300;
constexpr double kRowHeight = 70;
constexpr double kScreenHeight = 480;

std::string pictureURL(int n) {
    return "http://pictures.invalid/story_" + std::to_string(n % 4) + ".png";
}

core::ManualClockScope& clock() {
    static core::ManualClockScope scope;
    return scope;
}

// What the main loop does after a frame, once the time of any fade has passed: the clock moves on and
// what became due runs.
void runDueWork() {
    clock().advance(1.0);
    core::RunLoop::main()->runUntilIdle();
}

// A home folder, the main loop and four story pictures in the memory cache, made once.
void setUpOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    static std::string dir = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "storyapp-albumbench-XXXXXX").string();
        return mkdtemp(pattern.data()) ? pattern : std::string();
    }();
    static core::AppHomeScope home(dir);
    core::RunLoop::bindMainToCurrentThread();
    clock();
    ui::Application::reset();
    auto cache = MWNetImageView::sharedImageCache();
    for (int i = 0; i < 4; ++i) {
        auto picture = ui::Image::draw(ui::Size{60, 60}, 2.0, [i](cairo_t* cr) {
            cairo_set_source_rgb(cr, 0.2 + 0.15 * i, 0.6, 0.9 - 0.15 * i);
            cairo_paint(cr);
        });
        cache->storeImage<ui::Image>(picture, pictureURL(i), 120 * 120 * 4);
    }
}

MWActionData albumAnswer(int count) {
    auto list = std::make_shared<MWListInfo>();
    MWListInfo::Entries entries;
    for (int i = 0; i < count; ++i) {
        auto story = std::make_shared<MWAStory>();
        story->setStoryID(200000 + i);
        story->setName("小兔子乖乖 " + std::to_string(i + 1));
        story->setSpeakerName("王老师");
        story->setTimeLength(std::to_string(120 + i));
        story->setIsVideo(false);
        story->setSpic(pictureURL(i));
        // The row's address, answered from the memory cache.
        if (auto address = story->iconURL()) {
            auto cache = MWNetImageView::sharedImageCache();
            if (!cache->imageForURL<ui::Image>(*address)) {
                cache->storeImage<ui::Image>(cache->imageForURL<ui::Image>(pictureURL(i)), *address,
                                             120 * 120 * 4);
            }
        }
        entries.push_back(MWCacheValue(story));
    }
    list->setResult(std::move(entries));
    list->setCountInNet(count);
    auto header = std::make_shared<MWOneBookStoryListHeaderData>();
    header->name = "三百个故事";
    auto answer = std::make_shared<MWCacheDictionary>();
    (*answer)["list"] = MWCacheValue(list);
    (*answer)["header"] = MWCacheValue(header);
    return MWActionData(answer);
}

void layOutAndScroll(const std::shared_ptr<ui::Window>& window, const std::shared_ptr<ui::TableView>& table) {
    window->layoutIfNeeded();
    table->layoutIfNeeded();
    table->setContentOffset(ui::Point{0, table->contentOffset().y + kScreenHeight});
    table->layoutIfNeeded();
}

// One screen made by `make`, handed its list by `fill`, laid out, scrolled a screen height and left;
// answers its seconds.
template <typename Make, typename Fill>
double screenOnce(const std::shared_ptr<ui::Window>& window, Make make, Fill fill) {
    const auto start = std::chrono::steady_clock::now();
    auto screen = make();
    screen->view()->setFrame(ui::Rect(0, 0, 320, kScreenHeight));
    window->addSubview(screen->view());
    fill(*screen);
    layOutAndScroll(window, screen->tableView());
    benchmark::DoNotOptimize(screen->tableView()->visibleCells().size());
    runDueWork();
    screen->view()->removeFromSuperview();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double albumOnce(const std::shared_ptr<ui::Window>& window, const MWActionData& answer) {
    return screenOnce(
        window, [] { return MWOneCategoryController::initWithAlbumidID(20010, false, "三百个故事", 1); },
        [&](auto& screen) { screen.onAction(nullptr, answer); });
}

double baseOnce(const std::shared_ptr<ui::Window>& window, int rows) {
    return screenOnce(
        window, [rows] { return std::make_shared<bench_support::PlainList>(rows, kRowHeight); },
        [](auto& screen) { screen.tableView()->reloadData(); });
}

void BM_AlbumScreen(benchmark::State& state) {
    setUpOnce();
    const MWActionData answer = albumAnswer(static_cast<int>(state.range(0)));
    auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, 320, kScreenHeight));
    for (auto _ : state) {
        albumOnce(window, answer);
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
    state.counters["pending"] = static_cast<double>(core::RunLoop::main()->pendingCount());
}
// 300 rows is the measure; 0 rows shows the cost of the screen itself.
BENCHMARK(BM_AlbumScreen)->Arg(kStories)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_BaseListScreen(benchmark::State& state) {
    setUpOnce();
    auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, 320, kScreenHeight));
    for (auto _ : state) {
        baseOnce(window, static_cast<int>(state.range(0)));
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
    state.counters["pending"] = static_cast<double>(core::RunLoop::main()->pendingCount());
}
BENCHMARK(BM_BaseListScreen)->Arg(kStories)->Arg(0)->Unit(benchmark::kMillisecond);

// One album screen and one base screen in every iteration, taking turns to go first, so that the load of
// the moment slows both alike: "album_time/base_time" is the goal's figure.
void BM_AlbumVsBase_Paired(benchmark::State& state) {
    setUpOnce();
    const int rows = static_cast<int>(state.range(0));
    const MWActionData answer = albumAnswer(rows);
    auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, 320, kScreenHeight));
    bench_support::timeScreensInTurns(
        state, "album", [&] { return albumOnce(window, answer); }, "base",
        [&] { return baseOnce(window, rows); });
}
BENCHMARK(BM_AlbumVsBase_Paired)->Arg(kStories)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
