// The screen audit against the render it starts from, on a list screen as the app shows them: a navigation
// controller whose screen holds a table of 10 rows, each with a picture, a title, a subtitle and a
// disclosure arrow, at scale 2. BM_RenderScreen is one render of the screen; BM_AuditScreen is one whole
// audit (its own render included, then the redraw without text, the pixel work and the tree rules).
// The audit is meant to cost at most about one render more than the render it makes.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <memory>
#include <string>

#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenAudit.h"

namespace {

constexpr int kRows = 10;

ui::ImagePtr rowPicture(int seed) {
    return ui::Image::draw(ui::Size{40, 40}, 2.0, [seed](cairo_t* cr) {
        cairo_set_source_rgb(cr, 0.2 + 0.15 * seed, 0.6, 0.9 - 0.15 * seed);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_arc(cr, 20, 20, 12, 0, 6.283);
        cairo_fill(cr);
    });
}

class StoryList : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    StoryList() {
        for (int i = 0; i < 4; ++i) {
            pictures_.push_back(rowPicture(i));
        }
    }
    int numberOfRowsInSection(ui::TableView&, int) override { return kRows; }
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return 44; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& ip) override {
        auto cell = table.dequeueReusableCell("story");
        if (!cell) {
            cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Subtitle, "story");
        }
        cell->imageView()->setImage(pictures_[static_cast<size_t>(ip.row % 4)]);
        cell->textLabel()->setText("小兔子乖乖 第" + std::to_string(ip.row + 1) + "集");
        cell->detailTextLabel()->setText("播放 " + std::to_string(1200 + ip.row * 37) + " 次 · 05:32");
        cell->setAccessoryType(ui::TableViewCellAccessory::DisclosureIndicator);
        return cell;
    }

private:
    std::vector<ui::ImagePtr> pictures_;
};

struct ListScreen {
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<StoryList> list = std::make_shared<StoryList>();

    ListScreen() {
        ui::Application::reset();
        auto screen = std::make_shared<ui::ViewController>();
        screen->navigationItem()->setTitle("故事列表");
        auto table = std::make_shared<ui::TableView>(screen->view()->bounds());
        table->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
        table->setDataSource(list);
        table->setDelegate(list);
        screen->view()->addSubview(table);
        window = std::make_shared<ui::Window>();
        window->setRootViewController(ui::NavigationController::create(screen));
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
    ~ListScreen() { ui::Application::reset(); }
};

void BM_RenderScreen(benchmark::State& state) {
    ListScreen screen;
    for (auto _ : state) {
        auto frame = ui::Renderer::renderScreen(2.0);
        benchmark::DoNotOptimize(frame.get());
    }
}
BENCHMARK(BM_RenderScreen)->Unit(benchmark::kMillisecond);

void BM_AuditScreen(benchmark::State& state) {
    ListScreen screen;
    size_t findings = 0;
    for (auto _ : state) {
        ui::AuditResult result = ui::ScreenAudit().run();
        findings = result.findings.size();
        benchmark::DoNotOptimize(result.frame.get());
    }
    state.counters["findings"] = static_cast<double>(findings);
}
BENCHMARK(BM_AuditScreen)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    core::RunLoop::bindMainToCurrentThread();
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
