// The in-app browser's page view against plain labels: a typical page of the content server (the activity
// page: a header, paragraphs, a list and a button link, its CSS inline) in a 320 x 416 HtmlView, and a
// screen of the same size holding the same texts in plain labels at the same places. Two ways in one run:
// - BM_DrawPage: drawing only (both laid out once before), rendered at scale 2 as the window draws;
// - BM_LoadAndDrawPage: the page loaded (filter, parse, CSS, layout, link and text views) and drawn,
//   against the labels made, measured and drawn.
// Counters: "web/labels" is the page's speed relative to the labels' (labels' time / page's time): the goal,
// the page taking at most 3 times the labels' time, is met at 0.33 and above.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "platform/ui/HtmlView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "testing/content-server/WebPages.h"

namespace {

const ui::Rect kFrame{0, 0, 320, 416};

const std::string& typicalPage() {
    static const std::string page = content_server::WebPages::infoPage("/web/activity");
    return page;
}

std::shared_ptr<ui::HtmlView> loadedPage() {
    auto view = std::make_shared<ui::HtmlView>(kFrame);
    view->loadHTML(typicalPage(), "http://127.0.0.1:8080/web/activity");
    view->layoutIfNeeded();
    return view;
}

// The same texts as plain labels where the page shows them.
std::shared_ptr<ui::View> labelScreen(const ui::HtmlView& page) {
    auto screen = std::make_shared<ui::View>(kFrame);
    screen->setBackgroundColor(ui::Color::whiteColor());
    for (const auto& sub : page.documentView()->subviews()) {
        std::string text;
        if (auto label = std::dynamic_pointer_cast<ui::Label>(sub)) text = label->text();
        if (auto button = std::dynamic_pointer_cast<ui::Button>(sub)) text = button->currentTitle();
        auto label = std::make_shared<ui::Label>(sub->frame());
        label->setText(text);
        label->setFont(ui::Font::system(16));
        label->setNumberOfLines(0);
        screen->addSubview(label);
    }
    return screen;
}

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

const double kPageMiB = static_cast<double>(typicalPage().size()) / (1024 * 1024);

void BM_DrawPage(benchmark::State& state) {
    auto page = loadedPage();
    auto labels = labelScreen(*page);
    bench_support::timeInTurns(
        state, "web",
        [&] { return secondsOf([&] { benchmark::DoNotOptimize(ui::Renderer::render(*page)); }); }, "labels",
        [&] { return secondsOf([&] { benchmark::DoNotOptimize(ui::Renderer::render(*labels)); }); },
        kPageMiB);
}
BENCHMARK(BM_DrawPage)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LoadAndDrawPage(benchmark::State& state) {
    auto model = loadedPage();
    bench_support::timeInTurns(
        state, "web",
        [&] {
            return secondsOf([&] {
                auto page = loadedPage();
                benchmark::DoNotOptimize(ui::Renderer::render(*page));
            });
        },
        "labels",
        [&] {
            return secondsOf([&] {
                auto labels = labelScreen(*model);
                labels->layoutIfNeeded();
                benchmark::DoNotOptimize(ui::Renderer::render(*labels));
            });
        },
        kPageMiB);
}
BENCHMARK(BM_LoadAndDrawPage)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench_support::runMain(argc, argv, "web-view-bench", false);
}
