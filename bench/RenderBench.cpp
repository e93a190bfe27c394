// Drawing a whole screen: a 320 x 480 window at scale 2 holding a table of 10 rows, each a picture cell
// (a network picture view answered from the memory cache) with a title and a subtitle, rendered with
// ui::Renderer and encoded as PNG. Reports the time per frame (render + PNG), per render alone, per layout
// pass (reload + layout of the table), a frame of a scrolling list with and without kept layers, and the
// blur of the player's background picture.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/foundation/MWImageEffects.h"
#include "app/protocol/MWNetImageView.h"
#include "platform/core/AppFolders.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"

namespace {

constexpr int kRows = 10;

std::string pictureURL(int row) {
    return "http://pictures.invalid/story_" + std::to_string(row % 4) + ".png";
}

ui::ImagePtr samplePicture(int seed) {
    return ui::Image::draw(ui::Size{60, 60}, 2.0, [seed](cairo_t* cr) {
        cairo_set_source_rgb(cr, 0.2 + 0.15 * seed, 0.6, 0.9 - 0.15 * seed);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_arc(cr, 30, 30, 18, 0, 6.283);
        cairo_fill(cr);
    });
}

class StoryRows : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    int numberOfRowsInSection(ui::TableView&, int) override { return kRows; }
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return 48; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath& ip) override {
        auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Subtitle, "story");
        auto picture = std::make_shared<MWNetImageView>(ui::Rect(8, 4, 40, 40));
        picture->setUrlPath(pictureURL(ip.row));
        cell->contentView()->addSubview(picture);
        cell->textLabel()->setText("小兔子乖乖 " + std::to_string(ip.row + 1));
        cell->detailTextLabel()->setText("Story " + std::to_string(ip.row + 1) + " · 05:32");
        cell->setAccessoryType(ui::TableViewCellAccessory::DisclosureIndicator);
        return cell;
    }
};

struct Screen {
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::TableView> table;
    std::shared_ptr<StoryRows> rows = std::make_shared<StoryRows>();

    Screen() {
        ui::Application::reset();
        auto cache = MWNetImageView::sharedImageCache();
        for (int i = 0; i < 4; ++i) {
            auto picture = samplePicture(i);
            cache->storeImage<ui::Image>(picture, pictureURL(i), 120 * 120 * 4);
        }
        window = std::make_shared<ui::Window>();
        window->setBackgroundColor(ui::Color::whiteColor());
        table = std::make_shared<ui::TableView>(ui::Rect(0, 0, 320, 480));
        table->setDelegate(rows);
        table->setDataSource(rows);
        window->addSubview(table);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
};

void BM_RenderFrameToPng(benchmark::State& state) {
    Screen screen;
    size_t bytes = 0;
    for (auto _ : state) {
        auto frame = ui::Renderer::renderScreen(2.0);
        auto png = frame->pngData();
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderFrameToPng)->Unit(benchmark::kMillisecond);

void BM_RenderFrame(benchmark::State& state) {
    Screen screen;
    for (auto _ : state) {
        auto frame = ui::Renderer::renderScreen(2.0);
        benchmark::DoNotOptimize(frame.get());
    }
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond);

// A finger scrolling the list: each frame moves the rows by 6 points (back to the top past the end), lays
// the window out and draws it, as the desktop window does while a list scrolls. Arg 1 composes the rows
// from their kept layers (what the program does); arg 0 draws every view of every frame, in the same run.
// The table holds 200 rows so that rows come and go while it scrolls.
class ManyStoryRows : public StoryRows {
public:
    int numberOfRowsInSection(ui::TableView&, int) override { return 200; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& ip) override {
        auto cell = table.dequeueReusableCell("scrolling");
        if (!cell) {
            cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Subtitle, "scrolling");
            cell->setAccessoryType(ui::TableViewCellAccessory::DisclosureIndicator);
        }
        cell->imageView()->setImage(
            MWNetImageView::sharedImageCache()->imageForURL<ui::Image>(pictureURL(ip.row)));
        cell->textLabel()->setText("小兔子乖乖 " + std::to_string(ip.row + 1));
        cell->detailTextLabel()->setText("Story " + std::to_string(ip.row + 1) + " · 05:32");
        return cell;
    }
};

void BM_ScrollFrame(benchmark::State& state) {
    Screen screen;
    auto rows = std::make_shared<ManyStoryRows>();
    screen.table->setDelegate(rows);
    screen.table->setDataSource(rows);
    screen.window->layoutIfNeeded();
    ui::Renderer::setKeepsLayers(state.range(0) != 0);
    const auto before = ui::Renderer::keptLayerCounts();
    long frames = 0;
    for (auto _ : state) {
        double y = screen.table->contentOffset().y + 6;
        if (y > screen.table->contentSize().height - screen.table->bounds().height()) y = 0;
        screen.table->setContentOffset(ui::Point{0, y});
        screen.window->layoutIfNeeded();
        auto frame = ui::Renderer::renderScreen(2.0);
        benchmark::DoNotOptimize(frame.get());
        ++frames;
    }
    const auto after = ui::Renderer::keptLayerCounts();
    ui::Renderer::setKeepsLayers(true);
    if (frames > 0) {
        state.counters["rows_drawn_per_frame"] = static_cast<double>(after.drawn - before.drawn) / frames;
        state.counters["rows_composed_per_frame"] =
            static_cast<double>(after.composed - before.composed) / frames;
    }
}
BENCHMARK(BM_ScrollFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_LayoutPass(benchmark::State& state) {
    Screen screen;
    for (auto _ : state) {
        screen.table->reloadData();
        screen.window->layoutIfNeeded();
    }
}
BENCHMARK(BM_LayoutPass)->Unit(benchmark::kMicrosecond);

void BM_PlayerBackgroundBlur(benchmark::State& state) {
    auto picture = ui::Image::draw(ui::Size{580, 380}, 1.0, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 0.3, 0.6, 0.4);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0.9, 0.8, 0.2);
        cairo_arc(cr, 290, 190, 120, 0, 6.283);
        cairo_fill(cr);
    });
    for (auto _ : state) {
        auto blurred = MWImageEffects::applyMyBlurEffectAtFrame(picture, MWNetImageView::blurFrame());
        benchmark::DoNotOptimize(blurred.get());
    }
}
BENCHMARK(BM_PlayerBackgroundBlur)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    core::RunLoop::bindMainToCurrentThread();
    auto home = std::filesystem::temp_directory_path() / ("render-bench-" + std::to_string(::getpid()));
    core::AppHomeScope scope(home.string());
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return 0;
}
