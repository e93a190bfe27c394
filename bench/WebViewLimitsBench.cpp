// What the web view's document limits cost on pages that need none: a typical page of the content server
// (the activity page) and the same page with a small table, loaded (filter, parse, CSS, the limits, layout,
// link and text views) and drawn in a 320 x 416 HtmlView, with one limit on (or all of them) against none,
// in turns in each iteration. Counters: "bounded/unbounded" is the unbounded load's time over the bounded
// one's (1.0: the limit costs nothing; 0.95: it costs 5 %).
//   Arg 0: every limit; 1: nodes and depth; 2: text pieces and long words; 3: spans; 4: table grids.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "platform/ui/HtmlView.h"
#include "platform/ui/Renderer.h"
#include "testing/content-server/WebPages.h"

namespace {

const ui::Rect kFrame{0, 0, 320, 416};

const std::string& typicalPage() {
    static const std::string page = content_server::WebPages::infoPage("/web/activity");
    return page;
}

const std::string& pageWithTable() {
    static const std::string page = [] {
        std::string html = typicalPage();
        const std::string table = "<table><tr><th colspan=2>日程</th></tr><tr><td rowspan=2>七月</td>"
                                  "<td>报名</td></tr><tr><td>初赛</td></tr></table>";
        html.insert(html.find("</body>"), table);
        return html;
    }();
    return page;
}

ui::HtmlDocumentLimits limitsFor(int which) {
    const auto all = ui::HtmlDocumentLimits::standard();
    auto limits = ui::HtmlDocumentLimits::none();
    switch (which) {
    case 1:
        limits.maxNodes = all.maxNodes;
        limits.maxDepth = all.maxDepth;
        break;
    case 2:
        limits.maxWordBytes = all.maxWordBytes;
        limits.maxNodes = all.maxNodes; // the text budget is the node budget
        break;
    case 3:
        limits.clampSpans = true;
        break;
    case 4:
        limits.maxTableColumns = all.maxTableColumns;
        limits.maxTableRows = all.maxTableRows;
        limits.maxTableCells = all.maxTableCells;
        break;
    default:
        return all;
    }
    return limits;
}

double loadAndDraw(const std::string& html, const ui::HtmlDocumentLimits& limits) {
    const auto start = std::chrono::steady_clock::now();
    auto view = std::make_shared<ui::HtmlView>(kFrame);
    view->setDocumentLimits(limits);
    view->loadHTML(html, "http://127.0.0.1:8080/web/activity");
    view->layoutIfNeeded();
    benchmark::DoNotOptimize(ui::Renderer::render(*view));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void runLimits(benchmark::State& state, const std::string& html) {
    const auto bounded = limitsFor(static_cast<int>(state.range(0)));
    const auto unbounded = ui::HtmlDocumentLimits::none();
    bench_support::timeInTurns(
        state, "bounded", [&] { return loadAndDraw(html, bounded); }, "unbounded",
        [&] { return loadAndDraw(html, unbounded); }, static_cast<double>(html.size()) / (1024 * 1024));
}

void BM_LimitsOnTypicalPage(benchmark::State& state) {
    runLimits(state, typicalPage());
}
BENCHMARK(BM_LimitsOnTypicalPage)->DenseRange(0, 4)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LimitsOnPageWithTable(benchmark::State& state) {
    runLimits(state, pageWithTable());
}
BENCHMARK(BM_LimitsOnPageWithTable)->DenseRange(0, 4)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench_support::runMain(argc, argv, "web-view-limits-bench", false);
}
