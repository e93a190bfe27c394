// Web pages in HtmlView: small pages rendered into pictures with their elements where they belong, links
// reaching the delegate from a tap, pictures through the provider, and hostile markup handled within the
// limits (no crash, no hang, bounded output).
#include <cairo.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/HtmlDocumentContainer.h"
#include "platform/ui/HtmlMarkupFilter.h"
#include "platform/ui/HtmlView.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

constexpr const char* kHtmlPageURL = "http://pages.test/dir/page.html";

// Notes the tapped addresses in order and does nothing else, so a page stays in place after a tap.
// The view keeps its delegate as a weak_ptr: somebody else must own the log, here the fixture.
class HtmlLinkLog : public HtmlViewDelegate {
public:
    void htmlViewDidActivateLink(HtmlView&, const std::string& url) override { urls.push_back(url); }
    std::vector<std::string> urls;
};

// A picture file of one colour, as a server would send it.
std::string htmlTestPng(int width, int height, const Color& color) {
    // Scale 1 makes one point one pixel, so the file is exactly width by height pixels. Alpha is
    // fixed at 1 whatever the colour holds, since the picture test compares whole ARGB values such
    // as 0xFFFF0000.
    auto image =
        Image::draw(Size{static_cast<double>(width), static_cast<double>(height)}, 1.0, [&](cairo_t* cr) {
            cairo_set_source_rgba(cr, color.red(), color.green(), color.blue(), 1);
            cairo_paint(cr);
        });
    auto bytes = image->pngData();
    // Built from the iterator range, because PNG bytes contain zeros that would end a C string.
    return std::string(bytes.begin(), bytes.end());
}

// Pixels of `picture` (scale 2) inside `points` for which `test` holds.
int htmlCountPixels(const Image& picture, const Rect& points, const std::function<bool(uint32_t)>& test) {
    int count = 0;
    // Points become pixels by doubling and cutting off the fraction; the end is exclusive. Rect{0,
    // 300, 320, 100} covers rows 600 to 799 and columns 0 to 639. The loops don't clip to the
    // picture, so the caller passes a rectangle that lies inside it, and a picture rendered at
    // scale 2.
    for (int y = static_cast<int>(points.minY() * 2); y < static_cast<int>(points.maxY() * 2); ++y) {
        for (int x = static_cast<int>(points.minX() * 2); x < static_cast<int>(points.maxX() * 2); ++x) {
            if (test(picture.pixel(x, y))) ++count;
        }
    }
    return count;
}

bool htmlIsDark(uint32_t argb) {
    // All three colour channels must be below 128; alpha is ignored. 0xFF333333 counts, while pure
    // red 0xFFFF0000 does not because of its red channel.
    return ((argb >> 16) & 0xFF) < 0x80 && ((argb >> 8) & 0xFF) < 0x80 && (argb & 0xFF) < 0x80;
}

class HtmlViewTest : public UiTest {
protected:
    // Puts a page on screen the way an app would. Delegate and provider must be set before
    // loadHTML, which asks for the pictures itself; the window's layout afterwards gives the view
    // its final boxes and overlay for the checks to read.
    std::shared_ptr<HtmlView> show(const std::string& html, const std::string& url = kHtmlPageURL) {
        auto view = std::make_shared<HtmlView>(Rect{0, 0, 320, 416});
        view->setDelegate(links);
        view->setImageProvider([this](const std::string& address, HtmlImageReply reply) {
            asked.push_back(address);
            // Read at every request, so a test that wants late answers sets it before show().
            // Returning without a reply leaves the picture pending in the view until the test
            // calls the held function.
            if (holdPictures) {
                held.emplace_back(address, std::move(reply));
                return;
            }
            // Answers at once, inside loadHTML. An address missing from the map gets an empty
            // HtmlImageData, which means no picture, and so still counts as answered.
            auto it = pictures.find(address);
            reply(it == pictures.end() ? HtmlImageData{} : HtmlImageData{it->second, nullptr});
        });
        window->addSubview(view);
        window->makeKeyAndVisible();
        view->loadHTML(html, url);
        window->layoutIfNeeded();
        return view;
    }
    // The view's text label or link button showing exactly `text`.
    ViewPtr shown(const std::shared_ptr<HtmlView>& view, const std::string& text) {
        return TestDriver::findView(text, view);
    }

    std::shared_ptr<HtmlLinkLog> links = std::make_shared<HtmlLinkLog>();
    std::map<std::string, std::string> pictures;
    // Addresses in the order the view asked for them. Nothing here empties the list between pages,
    // so a test that shows several and compares the whole list clears it first.
    std::vector<std::string> asked;
    bool holdPictures = false;
    std::vector<std::pair<std::string, HtmlImageReply>> held;
};

TEST_F(HtmlViewTest, SmallPagesDrawTheirElementsWhereTheEngineLaidThemOut) {
    pictures["http://pages.test/pics/red.png"] = htmlTestPng(20, 10, Color::rgb(255, 0, 0));
    struct Case {
        const char* name;
        std::string html;
        std::function<void(HtmlView&, const Image&)> check;
    };
    // Each check gets the laid-out view and its picture at the default scale, 2, which
    // htmlCountPixels relies on. The lambdas that need the fixture's lookups or its request list
    // capture this.
    const std::vector<Case> cases = {
        {"text", "<html><head><title>Hello</title></head><body><p>Hello world 你好</p></body></html>",
         [this](HtmlView& view, const Image& picture) {
             EXPECT_EQ(view.title(), "Hello");
             EXPECT_EQ(view.text(), "Hello world 你好");
             auto label =
                 shown(std::static_pointer_cast<HtmlView>(view.shared_from_this()), "Hello world 你好");
             ASSERT_TRUE(label);
             const Rect box = label->frame();
             EXPECT_GT(box.width(), 60);
             EXPECT_GT(htmlCountPixels(picture, box, htmlIsDark), 50); // the document drew the words there
             // The one paragraph sits at the top, so a band 100 points high far below it must hold
             // no dark pixel; this catches text drawn away from its box.
             EXPECT_EQ(htmlCountPixels(picture, Rect{0, 300, 320, 100}, htmlIsDark), 0);
         }},
        {"headings", "<h1>大标题</h1><p>正文</p>",
         [](HtmlView& view, const Image& picture) {
             auto h1 = view.elementBoxes("h1");
             auto p = view.elementBoxes("p");
             ASSERT_EQ(h1.size(), 1u);
             ASSERT_EQ(p.size(), 1u);
             EXPECT_LT(h1[0].rect.maxY(), p[0].rect.y());              // the heading comes first
             EXPECT_GT(h1[0].rect.height(), p[0].rect.height() * 1.5); // and is bigger
             EXPECT_GT(htmlCountPixels(picture, h1[0].rect, htmlIsDark),
                       htmlCountPixels(picture, p[0].rect, htmlIsDark));
         }},
        {"styled link",
         "<style>a.button{display:block;background:#2a8ee8;color:#fff;padding:12px;text-align:center;"
         "text-decoration:none;border-radius:6px;margin:20px}</style><a class=\"button\" "
         "href=\"next?x=1\">授权并登录</a>",
         [this](HtmlView& view, const Image& picture) {
             ASSERT_EQ(view.links().size(), 1u);
             const auto& link = view.links()[0];
             // The query belongs to the reference and is kept; "next" replaces "page.html" as the
             // last segment of the page's path.
             EXPECT_EQ(link.url, "http://pages.test/dir/next?x=1");
             EXPECT_EQ(link.text, "授权并登录");
             ASSERT_EQ(link.rects.size(), 1u);
             const Rect box = link.rects[0];
             // A block link fills the line: 320 less 16 for the body's margins and 40 for its own
             // leaves 264. The padding of 12 lies inside that border box and is not subtracted.
             EXPECT_NEAR(box.width(), 320 - 2 * 8 - 2 * 20, 1); // body margin, the link's margin
             auto button = std::dynamic_pointer_cast<HtmlLinkButton>(
                 shown(std::static_pointer_cast<HtmlView>(view.shared_from_this()), "授权并登录"));
             ASSERT_TRUE(button);
             EXPECT_EQ(button->frame(), box);
             // The sampled point is 8 points right of and 4 below the box's corner: past the
             // rounded corner of radius 6 and still within the padding of 12, so neither the
             // corner's edge nor a letter can colour it.
             EXPECT_EQ(picture.pixel(static_cast<int>(box.x() + 8) * 2, static_cast<int>(box.y() + 4) * 2),
                       0xFF2A8EE8u); // the CSS background
             EXPECT_GT(htmlCountPixels(picture, box, [](uint32_t c) { return c == 0xFFFFFFFFu; }),
                       30); // white text
         }},
        {"picture", "<p>before</p><img src=\"../pics/red.png\" width=\"40\" height=\"30\" alt=\"红\">",
         [this](HtmlView& view, const Image& picture) {
             EXPECT_EQ(asked, std::vector<std::string>{"http://pages.test/pics/red.png"});
             auto img = view.elementBoxes("img");
             ASSERT_EQ(img.size(), 1u);
             // The width and height attributes win over the file's own 20 by 10 pixels, so the
             // picture is drawn enlarged.
             EXPECT_EQ(img[0].rect.size, (Size{40, 30}));
             // Leaves out a rim of 2 points, where scaling may blend the edge with the background.
             // The remaining 36 by 26 points must be pure red in every pixel.
             const Rect inner = img[0].rect.insetBy(2, 2);
             EXPECT_EQ(htmlCountPixels(picture, inner, [](uint32_t c) { return c != 0xFFFF0000u; }), 0);
         }},
        {"list and table",
         "<ul><li>一</li><li>二</li></ul><table border=\"1\"><tr><td>甲</td><td>乙</td></tr></table>",
         [](HtmlView& view, const Image&) {
             // Each list item and each table cell is a text block of its own, hence one line for
             // each.
             EXPECT_EQ(view.text(), "一\n二\n甲\n乙");
             auto cells = view.elementBoxes("td");
             ASSERT_EQ(cells.size(), 2u);
             // The added 1 tolerates an overlap of less than a point between neighbouring cells.
             EXPECT_LT(cells[0].rect.maxX(), cells[1].rect.x() + 1); // side by side
             EXPECT_EQ(cells[0].rect.y(), cells[1].rect.y());
         }},
        {"broken markup", "<div><p>one<b>two</div></i><table><td>cell</p><<<>>> &amp; &#99999999; <a href=x",
         [](HtmlView& view, const Image&) {
             // Only the survival of the words is checked, each by itself: where recovery puts them
             // is left to the parser. The "&" comes from the entity &amp;amp;.
             const std::string text = view.text();
             for (const char* word : {"one", "two", "cell", "&"})
                 EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, and the picture case compares the whole list, so requests
        // of earlier cases must not remain in it.
        asked.clear();
        auto view = show(c.html);
        auto picture = Renderer::render(*view);
        ASSERT_TRUE(picture);
        // A failed ASSERT inside a check returns from that lambda only; the loop still removes the
        // view and goes on to the next case.
        c.check(*view, *picture);
        view->removeFromSuperview();
    }
}

TEST_F(HtmlViewTest, ALongPageScrollsAndItsLinksStillReachTheDelegate) {
    std::string html = "<title>长</title>";
    for (int i = 0; i < 120; ++i)
        html += "<p>第" + std::to_string(i) + "段 Some words to fill the line.</p>";
    html += "<p><a href=\"/end\">到底了</a> and <a href=\"#top\">回到顶部</a></p>";
    auto view = show("<div id=\"top\">" + html + "</div>");
    // 2080 points, five times the view's height. With 120 paragraphs this needs only about 17
    // points for each, so the test doesn't depend on exact font metrics.
    EXPECT_GT(view->documentSize().height, 416 * 5);
    EXPECT_EQ(view->contentSize(), view->documentSize());
    EXPECT_EQ(view->documentView()->frame().size, view->documentSize());

    // Not on screen yet: the tap cannot land on it.
    EXPECT_FALSE(TestDriver::tapButton("到底了"));
    // The link is in the last paragraph, so the end of the scroll range brings it into view, where
    // hit-testing can find it.
    view->setContentOffset(view->maximumContentOffset());
    window->layoutIfNeeded();
    auto picture = Renderer::renderScreen();
    auto end = shown(view, "到底了");
    ASSERT_TRUE(end);
    // convertRect answers in the scroll view's coordinates, which include the scrolled distance;
    // taking the offset away gives the place on screen. With an offset of 4700, a link at document
    // y 5000 appears at 300. No further shift is needed because the view sits at the window's
    // origin.
    const Rect onScreen = end->convertRect(end->bounds(), view.get())
                              .offsetBy(-view->contentOffset().x, -view->contentOffset().y);
    EXPECT_GT(htmlCountPixels(*picture, onScreen, [](uint32_t c) { return c != 0xFFFFFFFFu; }), 20);

    ASSERT_TRUE(TestDriver::tapButton("到底了"));
    EXPECT_EQ(links->urls, std::vector<std::string>{"http://pages.test/end"});
    // A place in the same page scrolls there and is not handed on.
    ASSERT_TRUE(TestDriver::tapButton("回到顶部"));
    EXPECT_EQ(links->urls.size(), 1u);
    // The wrapper with id "top" is the page's only div, so the first box is the link's target.
    EXPECT_EQ(view->contentOffset().y, view->elementBoxes("div")[0].rect.y());
    // A drag moves the page like any scroll view.
    ASSERT_TRUE(TestDriver::drag(view, 0, -300));
    EXPECT_GT(view->contentOffset().y, 100);
}

TEST_F(HtmlViewTest, LinksGoToTheDelegateResolvedAndTheViewNeverFollowsThem) {
    auto view = show("<base href=\"http://other.test/base/\"><p><a href=\"x.html\">相对</a> "
                     "<a href=\"mailto:a@b.c\">邮件</a> <a href=\"javascript:go()\">脚本</a> "
                     "<a href=\"//cdn.test/p\">协议相对</a></p>");
    for (const char* text : {"相对", "邮件", "脚本", "协议相对"})
        ASSERT_TRUE(TestDriver::tapButton(text)) << text;
    // Relative references follow the page's base element instead of its address. An address with
    // its own scheme passes unchanged, javascript: included, and "//cdn.test/p" takes only the
    // scheme from the base.
    EXPECT_EQ(links->urls, (std::vector<std::string>{"http://other.test/base/x.html", "mailto:a@b.c",
                                                     "javascript:go()", "http://cdn.test/p"}));
    EXPECT_EQ(view->pageURL(), kHtmlPageURL); // still the same page: following is the delegate's business
    EXPECT_EQ(view->linkAt(view->links()[0].rects[0].center()), "http://other.test/base/x.html");
    EXPECT_FALSE(view->linkAt(Point{1, 400}));
    // Buttons styled by class are found as a person would find them.
    view->loadHTML("<a class=\"plain\" href=\"/a\">甲</a><a class=\"big button\" href=\"/b\">乙</a>",
                   kHtmlPageURL);
    // The class attribute is matched by single names: "button" finds "big button" and passes over
    // "plain". The failed search for "missing" must not reach the delegate, which the last two log
    // entries below confirm: /b, then /a.
    EXPECT_TRUE(view->activateLinkWithClass("button"));
    EXPECT_FALSE(view->activateLinkWithClass("missing"));
    EXPECT_TRUE(view->activateLinkWithText("甲"));
    EXPECT_EQ(links->urls.back(), "http://pages.test/a");
    EXPECT_EQ(links->urls[links->urls.size() - 2], "http://pages.test/b");
}

TEST_F(HtmlViewTest, PicturesArriveLateLayTheirPageOutAgainAndStaleAnswersAreDropped) {
    holdPictures = true;
    auto view = show(
        "<img src=\"/a.png\"><p>below</p><img src=\"/a.png\"><div style=\"background:url(/b.png)\">x</div>");
    // The order matters as well as the count: held[0] below is the answer for a.png and held[1]
    // the one for b.png.
    EXPECT_EQ(asked,
              (std::vector<std::string>{"http://pages.test/a.png", "http://pages.test/b.png"})); // once each
    EXPECT_EQ(view->pendingPictureCount(), 2u);
    held[0].second(HtmlImageData{htmlTestPng(50, 60, Color::rgb(0, 0, 255)), nullptr});
    window->layoutIfNeeded();
    EXPECT_EQ(view->pendingPictureCount(), 1u);
    const auto img = view->elementBoxes("img");
    ASSERT_EQ(img.size(), 2u);
    // Neither img has size attributes, so the file's pixels set the size, and the single answer
    // serves both elements.
    EXPECT_EQ(img[0].rect.size, (Size{50, 60}));
    EXPECT_GE(view->elementBoxes("p")[0].rect.y(), img[0].rect.maxY()); // pushed down by the picture
    // Bytes that are no picture count as no picture.
    held[1].second(HtmlImageData{"not a picture", nullptr});
    EXPECT_EQ(view->pendingPictureCount(), 0u);

    // An answer for the page before is dropped; so is one after the view is gone.
    held.clear();
    view->loadHTML("<img src=\"/c.png\">", kHtmlPageURL);
    // Taken out before the next load, which appends to the same vector and may move its elements.
    auto stale = std::move(held[0].second);
    view->loadHTML("<img src=\"/c.png\"><p>x</p>", kHtmlPageURL);
    // Both pages ask for the same address, so the address alone can't tell the old answer from the
    // new one. The picture is 500 points high: had it been accepted, the document would exceed the
    // 400 checked next.
    stale(HtmlImageData{htmlTestPng(50, 500, Color::rgb(0, 0, 255)), nullptr});
    EXPECT_LT(view->documentSize().height, 400);
    auto late = std::move(held.back().second);
    view->removeFromSuperview();
    // Removal from the window and this reset let go of the view before the answer comes. There is
    // nothing left to inspect, so the call passes by returning normally.
    view.reset();
    late(HtmlImageData{htmlTestPng(5, 5, Color::rgb(0, 0, 255)), nullptr});

    // Without a provider a picture is simply not there.
    auto bare = std::make_shared<HtmlView>(Rect{0, 0, 320, 200});
    bare->loadHTML("<img src=\"/d.png\" width=\"10\" height=\"10\"><p>text</p>", kHtmlPageURL);
    EXPECT_EQ(bare->pendingPictureCount(), 0u);
    EXPECT_EQ(bare->text(), "text");
}

TEST_F(HtmlViewTest, HostileMarkupIsCutToTheLimitsAndNeverCrashesOrHangs) {
    // Adds whole pieces until at least `bytes` are reached, so the result can run over by less
    // than one piece, which the reserve allows for. Nine bytes of "<b><i><u>" asked up to 300000
    // give 33334 pieces, 300006 bytes. The piece must not be empty, or the loop would not end.
    auto repeat = [](const std::string& piece, size_t bytes) {
        std::string out;
        out.reserve(bytes + piece.size());
        while (out.size() < bytes)
            out += piece;
        return out;
    };
    // Contains zero bytes, the very first included, so the case below builds its string with an
    // explicit length; sizeof less 1 leaves out just the terminator.
    static constexpr char kBinary[] = "\0\xff\xfe<\x80p>\xc3(\0<a href=\"\0\">\xe4\xb8";
    struct Case {
        const char* name;
        std::string html;
        // Checked in one direction only: true demands a cut, while false makes no claim either
        // way.
        bool truncated; // must be cut
        std::function<void(HtmlView&)> check;
    };
    const std::vector<Case> cases = {
        {"a 10 MB page", "<p>开始</p>" + repeat("很长的一页 long page text ", 10 * 1024 * 1024), true,
         [](HtmlView& view) {
             // rfind with position 0 can match only at the start, so this means "begins with".
             EXPECT_EQ(view.text().rfind("开始", 0), 0u);
             EXPECT_LE(view.text().size(), HtmlMarkupLimits::kMaxBytes);
         }},
        {"an endless script",
         "<p>before</p><script>while (true) { document.write('<p>x</p>'); }" +
             repeat("for(;;){} ", 1024 * 1024),
         true, [](HtmlView& view) { EXPECT_EQ(view.text(), "before"); }},
        {"a script between texts", "<p>one</p><SCRIPT type=x>alert('</p>')</script ><p>two</p>", false,
         [](HtmlView& view) { EXPECT_EQ(view.text(), "one\ntwo"); }},
        {"100 000 nested divs", repeat("<div>", 500000) + "deep", false, [](HtmlView&) {}},
        {"nested formatting", repeat("<b><i><u>", 300000) + "x", false, [](HtmlView&) {}},
        {"nested tables", repeat("<table><tr><td>", 300000), true, [](HtmlView&) {}},
        {"many attributes", "<p " + repeat("a=\"b\" ", 100000) + ">x</p>", false,
         [](HtmlView& view) { EXPECT_EQ(view.text(), "x"); }},
        {"huge sizes",
         "<div style=\"width:2147483647px;height:99999999px;font-size:99999px;"
         "border:99999px solid red;padding:-5px\">巨</div><img width=99999999 height=99999999>",
         false,
         [](HtmlView& view) {
             // The limit is 100000 points each way, far below the 2147483647 pixels that the style
             // asks for.
             EXPECT_LE(view.documentSize().width, HtmlView::kMaxDocumentExtent);
             EXPECT_LE(view.documentSize().height, HtmlView::kMaxDocumentExtent);
         }},
        {"binary", std::string(kBinary, sizeof(kBinary) - 1), false, [](HtmlView&) {}},
        {"unterminated comment and tag", "<p>shown</p><!-- never closed <p>hidden</p>", true,
         [](HtmlView& view) { EXPECT_EQ(view.text(), "shown"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = show(c.html);
        if (c.truncated) EXPECT_TRUE(view->wasTruncated());
        EXPECT_LE(view->documentView()->subviews().size(), HtmlView::kMaxAccessibilityViews);
        c.check(*view);
        ASSERT_TRUE(Renderer::render(*view)); // and it draws
        view->removeFromSuperview();
    }
}

TEST(HtmlMarkupFilterTest, KeepsPagesAsTheParserWouldReadThemWithinTheLimits) {
    struct Case {
        std::string in;
        std::string out;
        size_t dropped = 0;
    };
    // Two levels more than the limit, so exactly two start tags are dropped in the case that uses
    // it. The two end tags after its text then close kept elements and stay.
    std::string deep;
    for (size_t i = 0; i < HtmlMarkupLimits::kMaxDepth + 2; ++i)
        deep += "<div>";
    std::string keptDeep;
    for (size_t i = 0; i < HtmlMarkupLimits::kMaxDepth; ++i)
        keptDeep += "<div>";
    // droppedTags counts tags removed for depth or for having no open element. Comments, the
    // doctype, scripts and frames vanish without being counted, so their cases expect 0. The
    // contents of style and title pass through as plain characters, even where they look like
    // tags.
    const std::vector<Case> cases = {
        {"<p class=\"a>b\">x</p>", "<p class=\"a>b\">x</p>"},
        // An unquoted value takes a quote as a character: the tag still ends at the first '>'.
        {"<a title=x\"y>t</a><div>z\">", "<a title=x\"y>t</a><div>z\">"},
        {"a<!-- <div> -->b<!DOCTYPE html>c<?xml x?>d", "abcd"},
        {"<script>if (a<b) x('</div>')</script>ok", "ok"},
        {"<style>p>b{color:red}</style><p>x", "<style>p>b{color:red}</style><p>x"},
        {"<title>a<b>c</title>", "<title>a<b>c</title>"},
        {"<iframe src=x><p>in</p></iframe>out<object>fallback</object>", "outfallback"},
        {"x < y and z<3", "x < y and z<3"},
        // Past the depth limit start tags go, and so do the end tags whose element is not open.
        {deep + "t</div></div>", keptDeep + "t</div></div>", 2},
        {"<p>a</p></div><li>b</li></span>", "<p>a</p><li>b</li>", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.substr(0, 60));
        auto markup = filterHtmlMarkup(c.in);
        EXPECT_EQ(markup.html, c.out);
        EXPECT_EQ(markup.droppedTags, c.dropped);
        // Dropping tags does not make a page truncated; the two results are reported separately.
        EXPECT_FALSE(markup.truncated);
    }
    // Cut pages: bytes (at a character boundary), tags, an unterminated tag or comment.
    const std::string chinese(HtmlMarkupLimits::kMaxBytes + 1, 'a');
    auto cut = filterHtmlMarkup("一" + chinese);
    EXPECT_TRUE(cut.truncated);
    EXPECT_EQ(cut.html.size(), HtmlMarkupLimits::kMaxBytes);
    // One byte, then the limit less 2, then a three-byte character: only its first byte would fit,
    // so the cut moves back to the limit less 1.
    auto odd = filterHtmlMarkup("a" + std::string(HtmlMarkupLimits::kMaxBytes - 2, 'b') + "一");
    EXPECT_EQ(odd.html.size(), HtmlMarkupLimits::kMaxBytes - 1); // the character does not fit whole
    std::string tags;
    // The <= makes one tag more than allowed. Each is 4 bytes and opens no level, so the tag limit
    // alone decides the resulting size.
    for (size_t i = 0; i <= HtmlMarkupLimits::kMaxTags; ++i)
        tags += "<br>";
    EXPECT_EQ(filterHtmlMarkup(tags).html.size(), HtmlMarkupLimits::kMaxTags * 4);
    EXPECT_EQ(filterHtmlMarkup("ok<a href=\"never closed").html, "ok");
    EXPECT_TRUE(filterHtmlMarkup("ok<a href=\"never closed").truncated);
}

TEST(HtmlViewUrlTest, ReferencesResolveAgainstThePageAddress) {
    struct Case {
        const char* base;
        const char* reference;
        const char* expected;
    };
    // The ".." segments stop at the root: four of them from /a/b/ still give /d. A path ending in
    // ".." keeps its closing slash, so "./e/./f/.." gives /a/b/e/. "?new" replaces the query and
    // keeps the path, while "#new" keeps both. Spaces around a reference are removed, and the
    // letter case of an absolute one is left alone.
    const std::vector<Case> cases = {
        {"http://h.test/a/b/c.html?q=1#f", "d.html", "http://h.test/a/b/d.html"},
        {"http://h.test/a/b/c.html", "../d.html?x=1#y", "http://h.test/a/d.html?x=1#y"},
        {"http://h.test/a/b/c.html", "../../../../d", "http://h.test/d"},
        {"http://h.test/a/b/", "./e/./f/..", "http://h.test/a/b/e/"},
        {"http://h.test/a/b/c.html", "/root?z", "http://h.test/root?z"},
        {"http://h.test/a/b/c.html?old", "?new", "http://h.test/a/b/c.html?new"},
        {"http://h.test/a?q#old", "#new", "http://h.test/a?q#new"},
        {"https://h.test/a", "//cdn.test/x", "https://cdn.test/x"},
        {"http://h.test:8080", "x", "http://h.test:8080/x"},
        {"http://h.test/a", "HTTPS://Other.test/", "HTTPS://Other.test/"},
        {"http://h.test/a", "  mailto:a@b.c ", "mailto:a@b.c"},
        {"http://h.test/a/b", "", "http://h.test/a/b"},
        {"", "x.html", "x.html"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlView::resolveURL(c.base, c.reference), c.expected) << c.base << " + " << c.reference;
}

TEST(HtmlDocumentContainerTest, ChineseTextBreaksBetweenCharactersAndMarksStayWithTheirText) {
    HtmlDocumentContainer container(kHtmlPageURL);
    std::vector<std::string> pieces;
    // Words and spaces come through separate callbacks; the brackets mark the spaces, so one list
    // shows both kind and order.
    container.split_text(
        "Hi 小白兔，你好。ok", [&](const char* w) { pieces.push_back(w); },
        [&](const char* s) { pieces.push_back(std::string("[") + s + "]"); });
    // Lines may break between any two pieces. A Chinese mark joins the character before it, as in
    // "兔，", so that it can't start a line, while Latin letters stay together as a word.
    EXPECT_EQ(pieces, (std::vector<std::string>{"Hi", "[ ]", "小", "白", "兔，", "你", "好。", "ok"}));
}

} // namespace
} // namespace ui
