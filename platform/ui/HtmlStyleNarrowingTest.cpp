// Style sheets narrowed to the page: a rule is left out only when no element of the page can match it, the
// rules kept stay in their order, and pages styled through narrowed sheets look exactly as with the whole
// sheets.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/HtmlDocumentContainer.h"
#include "platform/ui/HtmlView.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

constexpr const char* kNarrowingPageURL = "http://pages.test/dir/page.html";

void forEachPageElement(const litehtml::element::ptr& el,
                        const std::function<void(litehtml::element&)>& visit) {
    visit(*el);
    for (size_t i = 0; i < el->get_children_count(); ++i)
        forEachPageElement(el->get_child(static_cast<int>(i)), visit);
}

class HtmlStyleNarrowingTest : public UiTest {
protected:
    void TearDown() override {
        HtmlDocumentContainer::setNarrowsStyleSheets(true);
        UiTest::TearDown();
    }
};

TEST_F(HtmlStyleNarrowingTest, ARuleIsLeftOutOnlyWhenNoElementOfThePageCanMatchIt) {
    HtmlDocumentContainer container(kNarrowingPageURL);
    auto doc = litehtml::document::createFromUTF8(
        "<html><body><DIV id=\"Main\" class=\"card  Wide\"><p class=\"note\">一</p><ul><li>二</li></ul>"
        "<a href=\"/x\">三</a><a name=\"n\">四</a></DIV><Section><p "
        "id=\"last\">五</p></Section></body></html>",
        &container, &HtmlDocumentContainer::sharedContext());
    ASSERT_TRUE(doc && doc->root());
    struct Case {
        const char* rule;
        bool kept;
    };
    const Case cases[] = {
        {"p", true},
        {"h1", false},
        {"*", true},
        {"div", true}, // tags compare without case
        {"SECTION p", true},
        {"ul ul", true}, // each compound names a tag of the page: whether one holds the other is the engine's
        {"ol li", false},
        {"ul > li", true},
        {"p + ul", true},
        {"table + ul", false},
        {"#main", true},
        {"#nothing", false},
        {"div#main.card", true},
        {"p#main", true}, // named by parts: the engine decides whether one element has them all
        {".card", true},
        {".wide", true},
        {".card.wide", true},
        {".card.narrow", false},
        {".missing p", false},
        {"a[href]", true},
        {"a[title]", true}, // other attributes are left to the engine
        {"[class~=x]", true},
        {"li:first-child", true},
        {"li:hover", true},
        {"p::before", true},
        {"h2::before", false},
        {"#last:first-child", true},
        {"div .note", true},
        {"div .notes", false},
    };
    std::string sheetText;
    for (const auto& c : cases)
        sheetText += std::string(c.rule) + " { color: red }\n";
    litehtml::css sheet;
    sheet.parse_stylesheet(sheetText.c_str(), "", doc, nullptr);
    ASSERT_EQ(sheet.selectors().size(), std::size(cases));

    const litehtml::css narrowed = narrowStyleSheet(sheet, *doc->root());
    size_t at = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& rule = sheet.selectors()[i];
        SCOPED_TRACE(cases[i].rule);
        const bool kept = at < narrowed.selectors().size() && narrowed.selectors()[at] == rule;
        EXPECT_EQ(kept, cases[i].kept);
        if (kept) ++at;
        if (kept) continue;
        // A rule left out matches no element, by the engine's own matching.
        forEachPageElement(doc->root(), [&](litehtml::element& el) {
            EXPECT_EQ(el.select(*rule), litehtml::select_no_match) << el.get_tagName();
        });
    }
    EXPECT_EQ(at, narrowed.selectors().size()); // the rules kept, in the sheet's order, and no other
}

// The page's size, text and links, and the border box of each element of the tags the pages use.
std::string narrowingLayoutOf(const HtmlView& view) {
    std::ostringstream out;
    view.describe(out);
    out << "\n" << view.title() << "\n" << view.text() << "\n";
    for (const auto& link : view.links())
        out << link.url << " " << link.text << " " << link.rects.size() << "\n";
    for (const char* tag :
         {"html",       "body", "header", "div", "p",  "ul", "ol",    "li",      "a",  "h1", "h3",
          "blockquote", "pre",  "center", "hr",  "dl", "dd", "table", "caption", "tr", "td", "th"}) {
        for (const auto& box : view.elementBoxes(tag))
            out << tag << " " << box.rect.x() << "," << box.rect.y() << " " << box.rect.width() << "x"
                << box.rect.height() << "\n";
    }
    return out.str();
}

TEST_F(HtmlStyleNarrowingTest, PagesStyledThroughNarrowedSheetsLookAsWithWholeSheets) {
    const std::string style =
        "<style>body{margin:0;color:#333;background:#f6f6f6}header{background:#c2410c;color:#fff;padding:"
        "14px}"
        "p{margin:14px 16px;line-height:1.5}a.button{display:block;padding:12px;border-radius:6px;"
        "background:#1f6fb8;color:#fff}a.button.secondary{background:#e9e9e9}.card{background:#fff;"
        "border:1px solid #e2e2e2;border-radius:8px}.card img{display:block;width:100%}ul{padding-left:20px}"
        "#top{border-bottom:2px solid #f00}.Shout{text-transform:uppercase}li + li{color:#080}"
        "p:first-child{font-weight:bold}</style>";
    const std::string pages[] = {
        "<html><head><title>活动</title>" + style +
            "</head><body><header id=\"top\">活动介绍</header><div class=\"card\"><p>暑期讲故事大赛开始啦！"
            "</p></div><ul><li>一</li><li>二</li><li>三</li></ul><a class=\"button\" href=\"/a\">了解更多</a>"
            "<a class=\"button secondary\">Back</a></body></html>",
        // The default sheet's rules of several tags at once, and of tags within tags.
        style + "<h1>Title</h1><h3>Sub</h3><ul><li>a<ul><li>b<ol><li>c</li></ol></li></ul></li></ul>"
                "<ol><li>x<ul><li>y</li></ul></li></ol><blockquote>q <cite>c</cite></blockquote>"
                "<pre>  pre  text</pre><center><small>s</small><sup>2</sup><sub>3</sub></center><hr>"
                "<dl><dt>t</dt><dd>d</dd></dl><p><b>b</b> <i>i</i> <u>u</u> <s>s</s> <code>c</code> "
                "<a href=\"/l\">link</a> <a>plain</a></p>",
        style + "<table border=\"1\"><caption>cap</caption><thead><tr><th>h</th><th>i</th></tr></thead>"
                "<tr><td>1</td><td class=\"shout\">two</td></tr><tfoot><tr><td colspan=\"2\">f</td></tr>"
                "</tfoot></table><p class=\"Shout\">loud</p><div><p>first</p><p>second</p></div>",
    };
    // What the head holds is styled only once the head is shown: by the page's rules, by its own style, or
    // not at all (rules for its elements alone do not show them).
    const std::string heads[] = {
        "<html><head><title>标题</title><style>title{display:block;color:#c00}meta{display:block;height:9px;"
        "background:#00f}</style><meta name=\"a\"></head><body><p>正文</p></body></html>",
        "<html><head><title>标题</title><style>head,title{display:block;color:#c00;padding:3px}"
        "meta{display:block;height:9px;background:#00f}head::before{content:\"前\"}</style><meta name=\"a\">"
        "</head><body><p>正文</p></body></html>",
        "<html><head style=\"display:block;background:#ff0;padding:4px\"><title style=\"display:block\">标题"
        "</title><meta class=\"bar\" style=\"display:block;height:5px;background:#0a0\"></head>"
        "<body><style>.bar{border:2px solid #f0f}</style><p>正文</p></body></html>",
        "<html><head><title>一</title><title>二</title><style>p{color:#06c}</style></head><body><style>"
        "p+p{font-size:20px}</style><p>甲</p><p>乙</p></body></html>",
    };
    std::vector<std::string> all(std::begin(pages), std::end(pages));
    all.insert(all.end(), std::begin(heads), std::end(heads));
    for (const auto& html : all) {
        SCOPED_TRACE(html.substr(0, 80));
        std::string layout[2];
        ImagePtr picture[2];
        for (int narrows = 0; narrows < 2; ++narrows) {
            HtmlDocumentContainer::setNarrowsStyleSheets(narrows == 1);
            auto view = std::make_shared<HtmlView>(Rect{0, 0, 320, 416});
            view->loadHTML(html, kNarrowingPageURL);
            view->layoutIfNeeded();
            layout[narrows] = narrowingLayoutOf(*view);
            picture[narrows] = Renderer::render(*view, 2.0);
            ASSERT_TRUE(picture[narrows]);
        }
        EXPECT_EQ(layout[1], layout[0]);
        ASSERT_EQ(picture[1]->pixelWidth(), picture[0]->pixelWidth());
        ASSERT_EQ(picture[1]->pixelHeight(), picture[0]->pixelHeight());
        int differing = 0;
        for (int y = 0; y < picture[0]->pixelHeight(); ++y)
            for (int x = 0; x < picture[0]->pixelWidth(); ++x)
                differing += picture[1]->pixel(x, y) != picture[0]->pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}

} // namespace
} // namespace ui
