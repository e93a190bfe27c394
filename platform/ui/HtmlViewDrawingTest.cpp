// How pages are drawn fast: plain boxes filled without a clip, text drawn without saving the drawing
// state, and the drawn page kept and copied while it stays the same. Each way must give the very pixels of
// the general way (the reference), and the kept page must follow every change of the page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/ui/HtmlDocumentContainer.h"
#include "platform/ui/HtmlView.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TextLayoutCache.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

constexpr const char* kPageURL = "http://pages.test/dir/page.html";

constexpr const char* kStyle =
    "<style>body{margin:0;font-family:sans-serif;color:#333;background:#f6f6f6}"
    "header{background:#c2410c;color:#fff;padding:14px 16px;font-size:18px;font-weight:bold}"
    "p{margin:14px 16px;line-height:1.5}"
    "a.button{display:block;margin:24px 16px;padding:12px;border-radius:6px;background:#1f6fb8;color:#fff;"
    "text-align:center;text-decoration:none;font-size:17px}"
    ".card{background:#fff;margin:12px;padding:4px 0;border:1px solid #e2e2e2;border-radius:8px}"
    "ul{margin:8px 16px;padding-left:20px}li{margin:6px 0}</style>";

bool samePixels(const Image& a, const Image& b) {
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return false;
    for (int y = 0; y < a.pixelHeight(); ++y) {
        for (int x = 0; x < a.pixelWidth(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) return false;
        }
    }
    return true;
}

class HtmlViewDrawingTest : public UiTest {
protected:
    void TearDown() override {
        HtmlView::setKeepsDrawnPage(true);
        HtmlDocumentContainer::setDrawsPlainBoxesDirectly(true);
        Renderer::setLeavesOutCoveredFills(true);
        UiTest::TearDown();
    }

    std::shared_ptr<HtmlView> page(const std::string& html) {
        auto view = std::make_shared<HtmlView>(Rect{0, 0, 320, 416});
        view->loadHTML(html, kPageURL);
        view->layoutIfNeeded();
        return view;
    }

    // The page drawn the general way: every box through a clip, every text in a saved state, no kept page,
    // every fill under the page filled.
    static ImagePtr reference(View& view, double scale) {
        HtmlView::setKeepsDrawnPage(false);
        HtmlDocumentContainer::setDrawsPlainBoxesDirectly(false);
        Renderer::setLeavesOutCoveredFills(false);
        auto picture = Renderer::render(view, scale);
        HtmlView::setKeepsDrawnPage(true);
        HtmlDocumentContainer::setDrawsPlainBoxesDirectly(true);
        Renderer::setLeavesOutCoveredFills(true);
        return picture;
    }
};

TEST_F(HtmlViewDrawingTest, PagesDrawnTheFastWaysGiveThePixelsOfTheGeneralWay) {
    struct Case {
        const char* name;
        std::string html;
    };
    const Case cases[] = {
        {"typical page",
         std::string("<html><head><title>活动</title>") + kStyle +
             "</head><body><header>活动介绍</header><div class=\"card\"><p>暑期讲故事大赛开始啦！录下宝宝讲的"
             "故事，上传后就能参加比赛。</p></div><ul><li>活动时间：7月1日至8月31日</li><li>奖品：绘本</li>"
             "</ul><a class=\"button\" href=\"/web/site\">了解更多</a></body></html>"},
        {"see-through and odd boxes",
         "<div style=\"background:rgba(200,0,0,0.4);margin:3px 5px;padding:7px\">半透明 <u>下划线</u> "
         "<s>删除</s></div><div style=\"background:#0a0;width:33%;height:11px;margin-left:1px\"></div>"
         "<table style=\"background:#eef\" border=\"1\"><tr><td style=\"background:#fe0\">格</td><td>x</td>"
         "</tr></table><p style=\"border:3px solid #00f;border-left:0\">边框</p>"},
        {"round corners",
         "<div style=\"background:#1f6fb8;border-radius:1px;height:9px;margin:3px\"></div>"
         "<div style=\"background:#c2410c;border-radius:5px;height:20px;width:41px;margin:3px\"></div>"
         "<div style=\"background:rgba(0,120,0,0.5);border-radius:12px;height:30px;margin:2px 7px\">半</div>"
         "<div style=\"background:#333;border-radius:40px;height:13px;width:60px\"></div>"
         "<a style=\"display:block;background:#fe0;border-radius:6px;padding:7px 11px\">按钮</a>"},
        {"clipped content",
         "<div style=\"overflow:hidden;height:20px;background:#ddd\"><p style=\"background:#f80\">一<br>二"
         "<br>三</p></div><ol><li>一</li><li>二</li></ol>"},
        {"page longer than the view", std::string(kStyle) +
                                          [] {
                                              std::string body;
                                              for (int i = 0; i < 40; ++i)
                                                  body += "<p style=\"background:#" +
                                                          std::string(i % 2 ? "fff" : "eee") + "\">第" +
                                                          std::to_string(i) + "段</p>";
                                              return body;
                                          }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = page(c.html);
        for (double scale : {2.0, 1.0, 1.5}) {
            SCOPED_TRACE(scale);
            const ImagePtr expected = reference(*view, scale);
            // First frame drawn as usual, the second into the kept page, the third copied from it.
            for (int frame = 0; frame < 3; ++frame) {
                SCOPED_TRACE(frame);
                auto drawn = Renderer::render(*view, scale);
                ASSERT_TRUE(drawn && expected);
                EXPECT_TRUE(samePixels(*drawn, *expected));
            }
        }
        // Scrolled: a new place is drawn again, and kept there.
        view->setContentOffset(Point{0, std::min(37.0, view->maximumContentOffset().y)});
        const ImagePtr expected = reference(*view, 2.0);
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_TRUE(samePixels(*Renderer::render(*view, 2.0), *expected));
    }
}

TEST_F(HtmlViewDrawingTest, TheKeptPageIsCopiedWhileThePageStaysAndRedrawnWhenItChanges) {
    auto view = page(std::string(kStyle) + "<header>一</header><p id=\"p\">甲</p>");
    const auto before = HtmlView::keptPageCounts();
    Renderer::render(*view);
    Renderer::render(*view);
    auto third = Renderer::render(*view);
    const auto after = HtmlView::keptPageCounts();
    EXPECT_EQ(after.drawn - before.drawn, 1);
    EXPECT_EQ(after.copied - before.copied, 1);

    // A new page in the same view: never the old page's pixels.
    view->loadHTML(std::string(kStyle) + "<header>二</header><p>乙</p>", kPageURL);
    view->layoutIfNeeded();
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_TRUE(samePixels(*Renderer::render(*view), *reference(*view, 2.0)));
    EXPECT_FALSE(samePixels(*Renderer::render(*view), *third));

    // A picture arriving lays the page out again: drawn afresh.
    std::vector<HtmlImageReply> replies;
    auto late = std::make_shared<HtmlView>(Rect{0, 0, 320, 416});
    late->setImageProvider([&](const std::string&, HtmlImageReply reply) { replies.push_back(reply); });
    late->loadHTML("<p>上</p><img src=\"/a.png\"><p>下</p>", kPageURL);
    late->layoutIfNeeded();
    Renderer::render(*late);
    auto kept = Renderer::render(*late);
    ASSERT_EQ(replies.size(), 1u);
    auto red = Image::draw(Size{40, 30}, 1.0, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_paint(cr);
    });
    replies[0](HtmlImageData{{}, red});
    auto changed = Renderer::render(*late);
    EXPECT_FALSE(samePixels(*changed, *kept));
    EXPECT_TRUE(samePixels(*changed, *reference(*late, 2.0)));
    EXPECT_TRUE(samePixels(*Renderer::render(*late), *changed));

    // A new background colour under the page.
    view->setBackgroundColor(Color::rgb(250, 240, 200));
    view->loadHTML("<p>透明的页面</p>", kPageURL);
    view->layoutIfNeeded();
    Renderer::render(*view);
    Renderer::render(*view);
    view->setBackgroundColor(Color::rgb(200, 240, 250));
    EXPECT_TRUE(samePixels(*Renderer::render(*view), *reference(*view, 2.0)));
}

TEST_F(HtmlViewDrawingTest, FillsUnderThePageAreLeftOutWithTheSamePixels) {
    // The page in a screen of its own colour, at whole and at half points: the screen's and the page view's
    // fills under the page are left out (on every frame, kept page or not) and the pixels stay the same.
    struct Case {
        const char* name;
        Rect frame;
        Color background;
        std::string html;
        bool leftOut;
    };
    const std::string shortPage = std::string(kStyle) + "<header>短</header><p>一段</p>";
    std::string longPage = kStyle;
    for (int i = 0; i < 30; ++i)
        longPage += "<p>第" + std::to_string(i) + "段</p>";
    const Case cases[] = {
        {"short page", Rect{0, 20, 320, 416}, Color::whiteColor(), shortPage, true},
        {"long page", Rect{0, 20, 320, 416}, Color::rgb(250, 240, 200), longPage, true},
        {"empty page", Rect{0, 20, 320, 416}, Color::whiteColor(), "", true},
        {"see-through page background", Rect{0, 20, 320, 416}, Color::rgb(250, 240, 200),
         "<body style=\"background:rgba(0,0,200,0.3)\"><p>透</p></body>", true},
        {"page starting with a list", Rect{0, 20, 320, 416}, Color::whiteColor(),
         "<ol style=\"margin:0\"><li>一</li></ol>", true},
        {"half points", Rect{0.5, 20.25, 300.5, 400}, Color::whiteColor(), shortPage, false},
        {"see-through background", Rect{0, 20, 320, 416}, Color(1, 1, 1, 0.5), longPage, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = std::make_shared<View>(Rect{0, 0, 320, 480});
        screen->setBackgroundColor(Color::rgb(20, 40, 60));
        auto view = std::make_shared<HtmlView>(c.frame);
        view->setBackgroundColor(c.background);
        screen->addSubview(view);
        view->loadHTML(c.html, kPageURL);
        for (const double offset : {0.0, 40.0}) {
            if (offset > view->maximumContentOffset().y) continue; // the page does not scroll
            view->setContentOffset(Point{0, offset});
            const ImagePtr expected = reference(*screen, 2.0);
            for (int frame = 0; frame < 3; ++frame) {
                SCOPED_TRACE(frame);
                const long before = Renderer::coveredFillPixels();
                auto drawn = Renderer::render(*screen, 2.0);
                // The render's background lies under the screen's opaque fill whatever the page does.
                const long underScreen = 640L * 960;
                EXPECT_EQ(Renderer::coveredFillPixels() - before > underScreen, c.leftOut);
                EXPECT_TRUE(samePixels(*drawn, *expected));
            }
        }
    }
}

TEST_F(HtmlViewDrawingTest, PageWordsTakeTheClipNotedForThePageUnlessTheEngineClips) {
    // Each word of a page is drawn on its own: outside an engine's clip it takes the clip read once for the
    // page, inside one (overflow: hidden) it reads Cairo's. The pixels are checked against the general way
    // in PagesDrawnTheFastWaysGiveThePixelsOfTheGeneralWay.
    HtmlView::setKeepsDrawnPage(false);
    auto plain = page(std::string(kStyle) + "<p>一二三四五六七八九十</p>");
    auto before = TextLayoutCache::counters().knownClipsTaken;
    Renderer::render(*plain);
    EXPECT_GE(TextLayoutCache::counters().knownClipsTaken - before, 10u);

    auto clipped = page("<div style=\"overflow:hidden;height:40px\"><p>一二三四五六七八九十</p></div>");
    before = TextLayoutCache::counters().knownClipsTaken;
    Renderer::render(*clipped);
    EXPECT_EQ(TextLayoutCache::counters().knownClipsTaken - before, 0u);
}

TEST_F(HtmlViewDrawingTest, ARecorderSeesThePageTextsEveryFrame) {
    auto view = page(std::string(kStyle) + "<p>记下的字</p>");
    Renderer::render(*view);
    Renderer::render(*view);
    RenderRecorder recorder;
    Renderer::render(*view);
    bool seen = false;
    for (const auto& text : recorder.texts())
        seen = seen || text.text.find("记下的字") != std::string::npos || text.text == "记";
    EXPECT_TRUE(seen);
}

} // namespace
} // namespace ui
