// The engine's document within its limits: hostile pages (huge spans, big grids, cells made by CSS, deep and
// long lists, huge text) open and draw with the engine holding a bounded number of nodes and table cells,
// cut pages say so at their end, and a normal page is drawn exactly as it is without the limits.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/ui/HtmlMarkupFilter.h"
#include "platform/ui/HtmlView.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

std::string repeated(const std::string& piece, size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// A page of the kind the content server serves (its activity page), with a small table added.
constexpr const char* kNormalPage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>活动介绍</title><style>"
    "body{margin:0;font-family:sans-serif;color:#333;background:#f6f6f6}"
    "header{background:#c2410c;color:#fff;padding:14px 16px;font-size:18px;font-weight:bold}"
    "p{margin:14px 16px;line-height:1.5}"
    "a.button{display:block;margin:24px 16px;padding:12px;border-radius:6px;background:#1f6fb8;color:#fff;"
    "text-align:center;text-decoration:none;font-size:17px}"
    ".card{background:#fff;margin:12px;padding:4px 0;border:1px solid #e2e2e2;border-radius:8px}"
    "ul{margin:8px 16px;padding-left:20px}li{margin:6px 0}td,th{border:1px solid #ccc}"
    "</style></head><body><header>活动介绍</header><div class=\"card\">"
    "<p>暑期讲故事大赛开始啦！录下宝宝讲的故事，上传后就能参加比赛。</p></div>"
    "<ul><li>活动时间：7月1日至8月31日</li><li>参加方式：录音后点击上传</li><li>奖品：精美绘本一套</li></ul>"
    "<table><tr><th colspan=2>日程</th></tr><tr><td rowspan=2>七月</td><td>报名</td></tr>"
    "<tr><td>初赛</td></tr></table>"
    "<a class=\"button\" href=\"/web/site\">了解更多</a></body></html>";

class HtmlDocumentLimitsTest : public UiTest {
protected:
    std::shared_ptr<HtmlView> show(const std::string& html,
                                   const HtmlDocumentLimits& limits = HtmlDocumentLimits::standard()) {
        auto view = std::make_shared<HtmlView>(Rect{0, 0, 320, 416});
        view->setDocumentLimits(limits);
        window->addSubview(view);
        window->makeKeyAndVisible();
        view->loadHTML(html, "http://pages.test/page.html");
        window->layoutIfNeeded();
        return view;
    }
};

TEST_F(HtmlDocumentLimitsTest, HostilePagesOpenAndDrawWithTheEngineHoldingBoundedNodesAndCells) {
    const auto limits = HtmlDocumentLimits::standard();
    struct Case {
        const char* name;
        std::string html;
        bool cut; // the page says it was cut
        std::function<void(const HtmlView&)> check;
    };
    const std::vector<Case> cases = {
        {"a colspan of 10^9 (one row of the standard's 1000 columns)",
         "<table><tr><td colspan=1000000000>x</td></tr></table>", false,
         [](const HtmlView& view) {
             EXPECT_EQ(view.documentCounts().tableCells, 1000u);
             EXPECT_EQ(view.documentCounts().clampedSpans, 1u);
         }},
        {"a colspan written as character references",
         "<table><tr><td colspan=\"&#49;000000000\">x</td></tr></table>", false,
         [](const HtmlView& view) { EXPECT_EQ(view.documentCounts().tableCells, 1000u); }},
        {"a cell made by CSS, with a colspan of 10^9",
         "<div style=\"display:table\"><div style=\"display:table-row\">"
         "<div style=\"display:table-cell\" colspan=1000000000>x</div></div></div>",
         false, [](const HtmlView& view) { EXPECT_EQ(view.documentCounts().tableCells, 1000u); }},
        {"rowspans of 2^31 - 1 and 65535",
         "<table><tr><td rowspan=2147483647>a<td rowspan=65535>b<tr><td>c</table>", false,
         [](const HtmlView& view) {
             EXPECT_EQ(view.documentCounts().tableCells, 2u * 3u); // c goes right of both spanning cells
             EXPECT_EQ(view.documentCounts().clampedSpans, 2u);
         }},
        {"rows of 1000-column cells past the grid's bound",
         "<table>" + repeated("<tr><td colspan=1000>x", 200) + "</table>", true,
         [&](const HtmlView& view) {
             EXPECT_EQ(view.documentCounts().tableCells, limits.maxTableCells);
             EXPECT_EQ(view.documentCounts().droppedRows, 200 - limits.maxTableCells / 1000);
         }},
        {"a row 4000 cells wide over 4000 rows",
         "<table><tr>" + repeated("<td>x", 4000) + repeated("<tr>", 4000) + "</table>", true,
         [&](const HtmlView& view) {
             EXPECT_LE(view.documentCounts().tableCells, limits.maxTableCells);
             EXPECT_EQ(view.documentCounts().droppedCells, 4000 - limits.maxTableColumns);
         }},
        {"grids made by CSS on every list item",
         "<style>li{display:table-cell}</style><ul>" + repeated("<li colspan=900>x", 3000) + "</ul>", true,
         [&](const HtmlView& view) { EXPECT_LE(view.documentCounts().tableCells, limits.maxTableCells); }},
        {"50 000 list items", "<ul>" + repeated("<li>故事", 50000) + "</ul>", true,
         [&](const HtmlView& view) { EXPECT_GT(view.documentCounts().droppedNodes, 0u); }},
        {"50 000 nested list items", repeated("<ul><li>x", 50000), true,
         [&](const HtmlView& view) { EXPECT_GT(view.documentCounts().droppedNodes, 0u); }},
        {"a huge text of one-letter words", "<p>" + repeated("a ", 5 * 1024 * 1024) + "</p>", true,
         [&](const HtmlView& view) {
             EXPECT_GT(view.documentCounts().droppedText, 0u);
             EXPECT_EQ(view.text().substr(0, 5), "a a a");
         }},
        {"a huge text of Chinese characters", "<p>" + repeated("很长的一页", 60000) + "</p>", true,
         [&](const HtmlView& view) { EXPECT_GT(view.documentCounts().droppedText, 0u); }},
        {"one 200 KB word", "<p>" + std::string(200 * 1024, 'w') + "</p>", false,
         [&](const HtmlView& view) {
             EXPECT_EQ(view.documentCounts().brokenWords, 1u);
             EXPECT_LE(view.documentSize().width, HtmlView::kMaxDocumentExtent);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = show(c.html);
        const HtmlDocumentCounts& counts = view->documentCounts();
        EXPECT_LE(counts.nodes, limits.maxNodes);
        EXPECT_LE(counts.tableCells, limits.maxTableCells);
        EXPECT_EQ(view->wasTruncated(), c.cut);
        EXPECT_EQ(view->truncationNote() != nullptr, c.cut);
        c.check(*view);
        ASSERT_TRUE(Renderer::render(*view)); // and it draws
        view->removeFromSuperview();
    }
}

TEST_F(HtmlDocumentLimitsTest, SpansAreReadAsTheStandardReadsThemWithinItsLimits) {
    struct Case {
        const char* value;
        size_t columns;
    };
    const Case cases[] = {
        {"3", 3},       {" +12abc", 12}, {"0", 1},
        {"-5", 1},      {"", 1},         {"x", 1},
        {"1000", 1000}, {"1001", 1000},  {"99999999999999999999", 1000},
        {"&#x32;", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        auto view = show(std::string("<table><tr><td colspan=\"") + c.value + "\">x</td></tr></table>");
        EXPECT_EQ(view->documentCounts().tableCells, c.columns);
        view->removeFromSuperview();
    }
    // A rowspan of 1 or less spans nothing; larger ones reach the next row (and are kept within 65534).
    for (const char* value : {"0", "-3", "1", "bad"}) {
        SCOPED_TRACE(value);
        auto view = show(std::string("<table><tr><td rowspan=\"") + value + "\">a<tr><td>b</table>");
        EXPECT_EQ(view->documentCounts().tableCells, 2u);
        view->removeFromSuperview();
    }
    auto view = show("<table><tr><td rowspan=\"70000\">a<tr><td>b</table>");
    EXPECT_EQ(view->documentCounts().tableCells, 4u);
    EXPECT_EQ(view->documentCounts().clampedSpans, 1u);
}

TEST_F(HtmlDocumentLimitsTest, ACutPageSaysSoAtItsEndAndAWholePageDoesNot) {
    auto view = show("<p>开始</p>" + repeated("<p>一段</p>", 20000));
    ASSERT_TRUE(view->wasTruncated());
    const auto& note = view->truncationNote();
    ASSERT_TRUE(note);
    EXPECT_EQ(note->text(), "页面过长，已截断");
    EXPECT_EQ(note->superview(), view);
    EXPECT_DOUBLE_EQ(note->frame().y(), view->documentSize().height);
    EXPECT_DOUBLE_EQ(view->contentSize().height,
                     view->documentSize().height + HtmlView::kTruncationNoteHeight);
    // Scrolled to the end, a person sees it.
    view->setContentOffset(view->maximumContentOffset());
    window->layoutIfNeeded();
    EXPECT_EQ(TestDriver::findView("页面过长，已截断", view), note);

    view->loadHTML("<p>短短的一页</p>", "http://pages.test/short.html");
    window->layoutIfNeeded();
    EXPECT_FALSE(view->wasTruncated());
    EXPECT_FALSE(view->truncationNote());
    EXPECT_FALSE(TestDriver::findView("页面过长，已截断", view));
    EXPECT_DOUBLE_EQ(view->contentSize().height, view->documentSize().height);
}

TEST_F(HtmlDocumentLimitsTest, ANormalPageIsDrawnExactlyAsWithoutTheLimits) {
    auto bounded = show(kNormalPage);
    auto unbounded = show(kNormalPage, HtmlDocumentLimits::none());
    EXPECT_FALSE(bounded->wasTruncated());
    EXPECT_FALSE(bounded->truncationNote());
    EXPECT_EQ(bounded->documentCounts().nodes, unbounded->documentCounts().nodes);
    EXPECT_EQ(bounded->documentCounts().tableCells, 3u * 2u);
    EXPECT_EQ(bounded->documentCounts().tableCells, unbounded->documentCounts().tableCells);
    EXPECT_EQ(bounded->documentCounts().clampedSpans, 0u);
    EXPECT_EQ(bounded->documentSize(), unbounded->documentSize());
    EXPECT_EQ(bounded->text(), unbounded->text());
    auto boundedPicture = Renderer::render(*bounded);
    auto unboundedPicture = Renderer::render(*unbounded);
    ASSERT_TRUE(boundedPicture && unboundedPicture);
    EXPECT_EQ(boundedPicture->pngData(), unboundedPicture->pngData());
}

} // namespace
} // namespace ui
