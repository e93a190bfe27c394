// The screen audit's text rules: texts that do not fit, overlap, lack contrast or are foreign.
#include "platform/ui/testing/ScreenAuditTestSupport.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"

namespace ui {
namespace {

// Drops the alpha byte, so 0xFF767676 becomes "#767676". That takes eight characters with the
// terminating zero, well within the buffer.
std::string screenAuditHex(uint32_t argb) {
    char out[16];
    std::snprintf(out, sizeof out, "#%06X", argb & 0xFFFFFFu);
    return out;
}

// A view that draws its text where it is told, inside its bounds or not.
class ScreenAuditTextDrawer : public View {
public:
    // textRect is in this view's own coordinates and is not checked against its bounds, which is
    // what lets a case place text outside.
    ScreenAuditTextDrawer(Rect frame, Rect textRect) : View(frame), textRect_(textRect) {}
    void draw(cairo_t* cr, const Rect&) const override {
        // One left-aligned line that starts at the left of textRect. Two characters of 15 points
        // make about 30 points of ink, so the position of the rectangle decides whether they leave
        // the view.
        drawText(cr, "故事", Font::system(15), Color::black(), textRect_, TextAlignment::Left, 1,
                 LineBreakMode::Clip);
    }

private:
    Rect textRect_;
};

// A view that draws its texts itself and lists them (View::ownTexts), as a table row's face does.
class ScreenAuditOwnTexts : public View {
public:
    ScreenAuditOwnTexts(Rect frame, std::vector<ViewText> texts) : View(frame), texts_(std::move(texts)) {}
    // The list and the drawing both come from texts_, so what the view declares is what it shows.
    // A subclass or change that let them differ would make the audit judge texts that are not on
    // screen.
    std::vector<ViewText> ownTexts() const override { return texts_; }
    void draw(cairo_t* cr, const Rect&) const override {
        for (const ViewText& t : texts_) {
            drawViewText(cr, t);
        }
    }

private:
    std::vector<ViewText> texts_;
};

// Uses the font and colour that screenAuditLabel uses by default, so own texts and labels of equal
// content take equal room.
ViewText screenAuditOwnText(const std::string& text, Rect box) {
    return ViewText{text, box, Font::system(15), Color::black()};
}

// ---- Text that does not fit ----

TEST_F(ScreenAuditTest, TextCutByItsOwnViewIsClippedUnlessTheViewTruncates) {
    // Nine characters of 15 points need about 135 points on one line, or three lines at a width of
    // 60, where four characters fit. The rows vary the box and the line break mode around those
    // numbers.
    struct Case {
        const char* name;
        Rect frame;
        LineBreakMode mode;
        // Zero sets no limit on the number of lines, so the height of the box alone decides
        // whether a wrapped text fits.
        int lines;
        bool clipped;
    };
    const std::string text = "小兔子乖乖把门开开";
    // Truncation excuses a lack of width but not of height. In the last row two lines are allowed,
    // yet the box is 20 points high and holds one, so the text is clipped although its mode
    // truncates.
    const Case cases[] = {
        {"too narrow, clipping", Rect(10, 100, 60, 20), LineBreakMode::Clip, 1, true},
        {"too narrow, truncating", Rect(10, 100, 60, 20), LineBreakMode::TailTruncation, 1, false},
        {"wide enough, clipping", Rect(10, 100, 200, 20), LineBreakMode::Clip, 1, false},
        {"wrapping into a box one line high", Rect(10, 100, 60, 20), LineBreakMode::WordWrap, 0, true},
        {"wrapping into a box tall enough", Rect(10, 100, 60, 100), LineBreakMode::WordWrap, 0, false},
        {"two truncated lines in a box one line high", Rect(10, 100, 60, 20), LineBreakMode::TailTruncation,
         2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshWindow();
        auto label = screenAuditLabel(text, c.frame);
        label->setLineBreakMode(c.mode);
        label->setNumberOfLines(c.lines);
        window->addSubview(label);
        auto found = audit(AuditRule::ClippedText);
        ASSERT_EQ(found.size(), c.clipped ? 1u : 0u) << describe(found);
        if (c.clipped) {
            EXPECT_EQ(found[0].viewPath, "Window/Label");
            // The reason has to state the room needed, so that the reader of a finding learns more
            // than that the text is cut.
            EXPECT_NE(found[0].reason.find("needs"), std::string::npos) << found[0].reason;
        }
    }
}

// The counterpart of the clipping test. A text that ends in an ellipsis, or that loses whole lines
// to its line limit, belongs to this rule; a text cut off by LineBreakMode::Clip belongs to the
// other, as the last row checks.
TEST_F(ScreenAuditTest, TextShortenedWithAnEllipsisOrLinesLeftOutIsShortened) {
    struct Case {
        const char* name;
        Rect frame;
        LineBreakMode mode;
        int lines;
        const char* reasonPart; // nullptr: not shortened
    };
    // Nine characters of 15 points: some 135 points on one line, three lines at 60 points.
    const std::string text = "小兔子乖乖把门开开";
    // Two lines at a width of 60 hold eight of the nine characters, so the fifth row needs a third
    // line. The boxes of 44 and 64 points are tall enough for two and three lines, which leaves
    // height out of the question.
    const Case cases[] = {
        {"one line, too narrow, truncating", Rect(10, 100, 60, 20), LineBreakMode::TailTruncation, 1,
         "needs 135 pt, has 60"},
        {"one line, too narrow, wrapping (a single line truncates)", Rect(10, 100, 60, 20),
         LineBreakMode::WordWrap, 1, "needs 135 pt, has 60"},
        {"one line, head truncated", Rect(10, 100, 60, 20), LineBreakMode::HeadTruncation, 1, "has 60"},
        {"one line, wide enough", Rect(10, 100, 200, 20), LineBreakMode::TailTruncation, 1, nullptr},
        {"two lines of three, truncating", Rect(10, 100, 60, 44), LineBreakMode::TailTruncation, 2,
         "shortened to 2 lines, needs 3"},
        {"three lines, all shown", Rect(10, 100, 60, 64), LineBreakMode::TailTruncation, 3, nullptr},
        {"too narrow, clipping (clipped, not shortened)", Rect(10, 100, 60, 20), LineBreakMode::Clip, 1,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshWindow();
        auto label = screenAuditLabel(text, c.frame);
        label->setLineBreakMode(c.mode);
        label->setNumberOfLines(c.lines);
        window->addSubview(label);
        auto found = audit(AuditRule::ShortenedText);
        // Rows without a reason expect no finding of this rule, though the audit may report the
        // same label under another one.
        ASSERT_EQ(found.size(), c.reasonPart ? 1u : 0u) << describe(found);
        if (c.reasonPart) {
            EXPECT_EQ(found[0].viewPath, "Window/Label");
            EXPECT_NE(found[0].reason.find(c.reasonPart), std::string::npos) << found[0].reason;
        }
    }
}

TEST_F(ScreenAuditTest, AButtonTitleShortenedIsTheButtonsFinding) {
    // The two widths lie well to either side of what the six characters of the title need, so the
    // test does not hang on exact font metrics.
    for (double width : {50.0, 160.0}) {
        SCOPED_TRACE(width);
        freshWindow();
        auto button = make<Button>(Rect(10, 100, width, 44));
        button->setTitle("全部开始下载");
        button->setTitleColor(Color::black());
        window->addSubview(button);
        auto found = audit(AuditRule::ShortenedText);
        // The 100 here merely tells the two widths of the loop apart; it is not a limit of the
        // audit.
        ASSERT_EQ(found.size(), width < 100 ? 1u : 0u) << describe(found);
        if (!found.empty()) {
            // The title is drawn inside the button, but the path stops at the button, which is the
            // view a maintainer would resize.
            EXPECT_EQ(found[0].viewPath, "Window/Button");
        }
    }
}

TEST_F(ScreenAuditTest, AFieldTooNarrowForItsTextSaysHowMuchItNeeds) {
    auto field = make<TextField>(Rect(10, 100, 50, 31));
    field->setText("一二三四五六七八");
    // The font is set to 15 points so that the width needed can be worked out from the number of
    // characters.
    field->setFont(Font::system(15));
    window->addSubview(field);
    auto found = audit(AuditRule::ClippedText);
    ASSERT_EQ(found.size(), 1u) << describe(found);
    EXPECT_EQ(found[0].viewPath, "Window/TextField");
    // Eight characters of 15 points: some 120 points on one line, in a field of 50.
    EXPECT_NE(found[0].reason.find("needs 12"), std::string::npos) << found[0].reason;
    // The width given is that of the field's whole frame, without any deduction for space inside
    // its border.
    EXPECT_NE(found[0].reason.find("has 50"), std::string::npos) << found[0].reason;
}

// The rule looks at where the glyphs end up, and three limits count: the text's own view, an
// enclosing view that clips, and the edge of the screen. Text cut by a scroll view is left alone,
// since the user can scroll it into sight.
TEST_F(ScreenAuditTest, TextOutsideItsViewOrCutByAnEnclosingViewButNotByScrolling) {
    struct Case {
        const char* name;
        std::function<ViewPtr()> make;
        const char* reasonPart; // nullptr: no finding
    };
    // In the first row the text starts at x 30 of a view 40 wide and runs about 30 points, so some
    // 20 points of it fall outside. The second row starts it at 0 in a view 80 wide, and it fits.
    const Case cases[] = {
        {"drawn outside its own view",
         [] { return std::make_shared<ScreenAuditTextDrawer>(Rect(10, 100, 40, 40), Rect(30, 0, 60, 40)); },
         "outside its view"},
        {"drawn inside its own view",
         [] { return std::make_shared<ScreenAuditTextDrawer>(Rect(10, 100, 80, 40), Rect(0, 0, 60, 40)); },
         nullptr},
        {"half outside a clipping parent",
         [] {
             auto box = make<View>(Rect(10, 100, 100, 40));
             box->setClipsToBounds(true);
             // Five characters of 15 points run from x 60 to about 135, while the box clips at
             // 100. The label itself is wide enough, so the cut comes from the parent alone.
             box->addSubview(screenAuditLabel("小兔子乖乖", Rect(60, 0, 100, 40)));
             return box;
         },
         "cut by its enclosing View"},
        {"half outside a parent that does not clip",
         [] {
             auto box = make<View>(Rect(10, 100, 100, 40));
             // The same geometry as in the row before without clipping. The text sticks out of its
             // parent but stays fully visible, so there is nothing to report.
             box->addSubview(screenAuditLabel("小兔子乖乖", Rect(60, 0, 100, 40)));
             return box;
         },
         nullptr},
        {"past the edge of the screen",
         [] { return screenAuditLabel("小兔子乖乖", Rect(280, 100, 100, 40)); }, "edge of the screen"},
        {"scrolled half out of a scroll view",
         [] {
             auto scroll = make<ScrollView>(Rect(10, 100, 200, 100));
             scroll->setContentSize(Size{200, 400});
             // The label spans y 90 to 110 in a scroll view 100 high, so half of it is cut, just
             // as by a clipping parent. What differs is that the content is 400 high and can be
             // scrolled.
             scroll->addSubview(screenAuditLabel("小兔子乖乖", Rect(0, 90, 100, 20)));
             return scroll;
         },
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshWindow();
        window->addSubview(c.make());
        auto found = audit(AuditRule::TextOutsideView);
        ASSERT_EQ(found.size(), c.reasonPart ? 1u : 0u) << describe(found);
        if (c.reasonPart) {
            EXPECT_NE(found[0].reason.find(c.reasonPart), std::string::npos) << found[0].reason;
        }
    }
}

// ---- Overlapping text ----

TEST_F(ScreenAuditTest, TextsOverlapByTheirGlyphsNotByTheirFrames) {
    // A finding needs ink on ink. Several rows give the texts overlapping frames with the glyphs
    // apart, and others check which texts within one view are compared with each other.
    struct Case {
        const char* name;
        std::function<void(Window&)> build;
        bool overlap;
    };
    const Case cases[] = {
        {"two labels on the same spot",
         [](Window& w) {
             w.addSubview(screenAuditLabel("故事大王", Rect(10, 100, 200, 30)));
             // Ten points to the right of the first label and five lower, so the glyphs cross
             // without lying exactly on each other.
             w.addSubview(screenAuditLabel("儿歌精选", Rect(20, 105, 200, 30)));
         },
         true},
        {"frames overlap, texts at opposite ends",
         [](Window& w) {
             w.addSubview(screenAuditLabel("故事", Rect(10, 100, 300, 30)));
             auto right = screenAuditLabel("儿歌", Rect(10, 100, 300, 30));
             // Both labels have the same 300 point frame, but each text is about 30 points wide
             // and they sit at opposite ends.
             right->setTextAlignment(TextAlignment::Right);
             w.addSubview(right);
         },
         false},
        {"one above the other",
         [](Window& w) {
             w.addSubview(screenAuditLabel("故事大王", Rect(10, 100, 200, 20)));
             // Starts at y 120, exactly where the label above ends. Frames that touch do not make
             // an overlap.
             w.addSubview(screenAuditLabel("儿歌精选", Rect(10, 120, 200, 20)));
         },
         false},
        {"a multi-line text beside a short one under its first line's end",
         [](Window& w) {
             // The first line runs to about x 145 and the second to about 40, while the short text
             // starts at x 120 beside the second. One rectangle around both lines would take in
             // the short text, so the ink has to be judged line by line.
             auto two = screenAuditLabel("小兔子乖乖把门开开\n快点", Rect(10, 100, 200, 40));
             two->setNumberOfLines(2);
             w.addSubview(two);
             w.addSubview(screenAuditLabel("05:32", Rect(120, 120, 60, 20)));
         },
         false},
        {"a button and its own title",
         [](Window& w) {
             auto b = Button::create(ButtonType::Custom, Rect(10, 100, 100, 44));
             // The title lies within the button by design, so the pair must not be taken for two
             // texts that collide.
             b->setTitle("播放");
             b->setTitleColor(Color::black());
             w.addSubview(b);
         },
         false},
        {"two texts one view draws itself on the same spot",
         [](Window& w) {
             // Both texts belong to one view, so comparing texts of different views alone would
             // miss this collision.
             w.addSubview(make<ScreenAuditOwnTexts>(
                 Rect(0, 100, 320, 40),
                 std::vector<ViewText>{screenAuditOwnText("故事大王", Rect(10, 0, 200, 30)),
                                       screenAuditOwnText("儿歌精选", Rect(20, 5, 200, 30))}));
         },
         true},
        {"two texts one view draws itself, one above the other (a row's lines)",
         [](Window& w) {
             // The boxes span y 0 to 20 and 20 to 40, like the two lines of a table row, so the
             // check within one view must not object to neighbouring lines.
             w.addSubview(make<ScreenAuditOwnTexts>(
                 Rect(0, 100, 320, 40),
                 std::vector<ViewText>{screenAuditOwnText("故事大王", Rect(10, 0, 200, 20)),
                                       screenAuditOwnText("儿歌精选", Rect(10, 20, 200, 20))}));
         },
         false},
        {"a text one view draws itself twice on the same spot, as two of its lines",
         [](Window& w) {
             // Equal strings in one view, four points apart. They must not be dismissed as one
             // text noted twice, since the user sees them smeared over each other.
             w.addSubview(make<ScreenAuditOwnTexts>(
                 Rect(0, 100, 320, 40),
                 std::vector<ViewText>{screenAuditOwnText("故事", Rect(10, 0, 200, 30)),
                                       screenAuditOwnText("故事", Rect(14, 4, 200, 30))}));
         },
         true},
        {"a label laid over a button's title",
         [](Window& w) {
             auto b = Button::create(ButtonType::Custom, Rect(10, 100, 100, 44));
             b->setTitle("播放");
             b->setTitleColor(Color::black());
             // The label is a child of the button, yet it counts against the button's title. Only
             // the title itself is excused, not whatever else the button contains.
             b->addSubview(screenAuditLabel("暂停", Rect(30, 0, 60, 44)));
             w.addSubview(b);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshWindow();
        c.build(*window);
        auto found = audit(AuditRule::OverlappingText);
        EXPECT_EQ(found.size(), c.overlap ? 1u : 0u) << describe(found);
    }
}

// ---- Contrast ----

TEST_F(ScreenAuditTest, ContrastIsMeasuredOnThePixelsBehindTheText) {
    // Each row sets one text colour against one background. The two greys narrow down the limit:
    // 2.8:1 has to be reported and 4.5:1 has to pass.
    struct Case {
        const char* name;
        Color text;
        Color background;
        bool low;
    };
    // The last row shows why the drawn colour matters: black at 20% over white comes out as 0.8 ×
    // 255 = 204 in each channel, a pale grey, although the label's colour without its alpha is
    // black.
    const Case cases[] = {
        {"white on white", Color::whiteColor(), Color::whiteColor(), true},
        {"black on white", Color::black(), Color::whiteColor(), false},
        {"#999 on white (2.8:1)", Color::rgb(0x99, 0x99, 0x99), Color::whiteColor(), true},
        {"#767676 on white (4.5:1)", Color::rgb(0x76, 0x76, 0x76), Color::whiteColor(), false},
        {"yellow on white", Color::yellow(), Color::whiteColor(), true},
        {"white on dark blue", Color::whiteColor(), Color::rgb(20, 40, 120), false},
        {"black at 20% on white", Color::black().withAlpha(0.2), Color::whiteColor(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshWindow();
        // The background is a picture behind a clear label: only pixels tell what lies behind the text.
        auto backdrop = make<ImageView>(Rect(0, 100, 320, 60));
        backdrop->setImage(screenAuditPicture(Size{320, 60}, c.background));
        window->addSubview(backdrop);
        // The label spans y 110 to 150, inside the backdrop's 100 to 160, so the text has nothing
        // but the row's background behind it.
        window->addSubview(screenAuditLabel("小兔子乖乖 Story", Rect(10, 110, 300, 40), c.text));
        auto found = audit(AuditRule::LowContrast);
        ASSERT_EQ(found.size(), c.low ? 1u : 0u) << describe(found);
        if (c.low) {
            EXPECT_EQ(found[0].viewPath, "Window/Label");
        }
    }
}

// Low contrast is reported for text the user is meant to read now. These rows leave out symbols,
// hints, disabled controls and text that something in front conceals.
TEST_F(ScreenAuditTest, ContrastIsNotJudgedForSymbolsHintsDisabledControlsOrCoveredText) {
    struct Case {
        const char* name;
        std::function<void(Window&)> build;
    };
    // Lighter than the #999 that the test above already finds too faint on white, so ordinary text
    // in this colour would be reported. The exemption is what keeps these rows clean.
    const Color faint = Color::rgb(0xCC, 0xCC, 0xCC);
    const Case cases[] = {
        {"stars only",
         [&](Window& w) { w.addSubview(screenAuditLabel("★★★ ›", Rect(10, 100, 200, 30), faint)); }},
        {"the hint of an empty field",
         [](Window& w) {
             auto field = make<TextField>(Rect(10, 100, 200, 31));
             // The field has a placeholder and no text, so what it shows is the hint.
             field->setPlaceholder("请输入手机号");
             w.addSubview(field);
         }},
        {"a disabled button",
         [&](Window& w) {
             auto b = Button::create(ButtonType::Custom, Rect(10, 100, 100, 44));
             b->setTitle("提交");
             b->setTitleColor(faint);
             // The title has the faint colour on purpose; being disabled is what excuses it.
             b->setEnabled(false);
             w.addSubview(b);
         }},
        {"light text behind an overlay of nearly its colour over the whole window",
         [](Window& w) {
             w.addSubview(screenAuditLabel("小兔子乖乖", Rect(10, 100, 200, 30), Color::white(0.95)));
             auto overlay = make<View>(w.bounds());
             // The overlay covers the whole window in white, close to the 0.95 grey of the text
             // beneath. Its own black label stays readable, so a finding here would have to come
             // from the hidden text.
             overlay->setBackgroundColor(Color::whiteColor());
             overlay->addSubview(screenAuditLabel("欢迎", Rect(10, 300, 200, 30)));
             w.addSubview(overlay);
         }},
        {"dark text under a box of its own colour",
         [](Window& w) {
             w.addSubview(screenAuditLabel("小兔子乖乖", Rect(10, 100, 200, 30)));
             auto cover = make<View>(Rect(0, 90, 320, 60));
             // The box has the text's own colour, so comparing the two would give 1:1, the worst
             // contrast there is. The text is not visible at all, which makes that figure
             // meaningless.
             cover->setBackgroundColor(Color::black());
             w.addSubview(cover);
         }},
        {"dark text covered by an opaque view",
         [](Window& w) {
             w.addSubview(screenAuditLabel("小兔子乖乖", Rect(10, 100, 200, 30)));
             // Spans y 90 to 150 and the full width, so the label at y 100 to 130 is completely
             // behind it.
             auto cover = make<View>(Rect(0, 90, 320, 60));
             cover->setBackgroundColor(Color::whiteColor());
             w.addSubview(cover);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshWindow();
        c.build(*window);
        auto found = audit(AuditRule::LowContrast);
        EXPECT_TRUE(found.empty()) << describe(found);
    }
}

// The measure reads the strokes' cores: small text of a known colour measures its colour's contrast, not
// the fainter one of its antialiased edges, whatever its size.
TEST_F(ScreenAuditTest, MeasuredContrastIsThatOfTheStrokesNotOfTheirEdges) {
    // Four text colours, each rendered at three sizes. Small sizes are the hard ones, because thin
    // strokes leave few pixels of the full colour.
    const uint32_t colors[] = {0xFF000000u, 0xFF767676u, 0xFF999999u, 0xFF0050A0u};
    const double sizes[] = {10, 15, 24};
    for (uint32_t argb : colors) {
        for (double size : sizes) {
            SCOPED_TRACE(screenAuditHex(argb) + " at " + std::to_string(size));
            auto label = make<Label>(Rect(0, 0, 200, 40));
            // Both renderings below need an opaque white ground, since the label is rendered on
            // its own with no window behind it.
            label->setBackgroundColor(Color::whiteColor());
            label->setFont(Font::system(size));
            // Takes the channels out of the ARGB value, so 0xFF0050A0 gives red 0, green 80 and
            // blue 160.
            label->setTextColor(Color::rgb((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF));
            label->setText("小兔子乖乖 Story 12");
            auto withText = Renderer::render(*label);
            // Emptying the same label leaves everything else in place, so the two pictures differ
            // just where glyphs were drawn. That difference is how the measure finds the text.
            label->setText("");
            auto without = Renderer::render(*label);
            // The area is in pixels: the label's 200 by 40 points, doubled.
            TextContrast measured = measureTextContrast(*withText, *without, Rect(0, 0, 400, 80));
            const double expected = contrastRatio(argb, 0xFFFFFFFFu);
            // Guards against a ratio drawn from a handful of pixels, or from none if the text had
            // not been rendered.
            EXPECT_GT(measured.textPixels, 100);
            // The tolerance is relative, a tenth of the expected ratio. For #767676 at about 4.5
            // it allows 0.45 either way, too little for a measure that averages in the pale edges.
            EXPECT_NEAR(measured.ratio, expected, expected * 0.1);
            EXPECT_EQ(measured.background, 0xFFFFFFFFu);
        }
    }
}

// ---- Foreign text ----

TEST_F(ScreenAuditTest, LatinWordsInAChineseScreenAreForeignUnlessCommonOrData) {
    struct Case {
        const char* name;
        std::vector<std::string> texts;
        // When false the hook is still installed but answers no for every text.
        bool dataHook; // isDataText says the last text came from data
        std::vector<std::string> flagged;
    };
    // The first two rows hold the same texts and differ only in the hook. In the last row two of
    // three texts are Latin, so the screen does not count as Chinese and its English words are no
    // strangers there.
    const Case cases[] = {
        {"an English word among Chinese", {"故事大王", "儿歌精选", "Story 1"}, false, {"Story 1"}},
        {"the same word from data", {"故事大王", "儿歌精选", "Story 1"}, true, {}},
        {"common words and units",
         {"故事大王", "VIP会员", "已下载 12MB", "Wi-Fi 下播放", "QQ登录"},
         false,
         {}},
        {"short words", {"故事大王", "第3集 AB", "儿歌"}, false, {}},
        {"a screen mostly in English", {"Stories", "Songs", "故事"}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshWindow();
        double y = 60;
        for (const auto& t : c.texts) {
            window->addSubview(screenAuditLabel(t, Rect(10, y, 300, 30)));
            // Labels 30 points high at steps of 40 do not touch, and the longest list of five ends
            // at y 250, well inside the window.
            y += 40;
        }
        AuditOptions options;
        const std::string data = c.texts.back();
        // Marks the row's last text as data and no other. The hook refers to `c` and `data`, both
        // of which outlive the audit call in this pass of the loop.
        options.isDataText = [&](View&, const std::string& text) { return c.dataHook && text == data; };
        auto found = audit(AuditRule::ForeignText, options);
        ASSERT_EQ(found.size(), c.flagged.size()) << describe(found);
        for (size_t i = 0; i < found.size(); ++i) {
            // Findings are matched to the flagged texts by position, so a row with several would
            // have to list them in the order the audit reports them.
            EXPECT_NE(found[i].reason.find(c.flagged[i]), std::string::npos) << found[i].reason;
        }
    }
}

// An empty expectation means that no foreign word is found. "AB" and the "mp" of "mp3" are too
// short, and "Wi-Fi" falls into two runs of two letters, whereas "wifi" and "App" are long enough
// and pass as common words. "VIPs" is reported although "VIP" is common elsewhere, so a run has to
// match as a whole.
TEST_F(ScreenAuditTest, ForeignWordsAreLatinRunsOfThreeLettersOrMore) {
    const std::pair<const char*, const char*> cases[] = {
        {"小兔子", ""},   {"Story 1", "Story"}, {"第3集 AB", ""}, {"Wi-Fi", ""},
        {"wifi", ""},     {"App下载", ""},      {"mp3 文件", ""}, {"iPhone版", ""},
        {"Back", "Back"}, {"好 ok yes", "yes"}, {"VIPs", "VIPs"},
    };
    for (const auto& [text, word] : cases) {
        // In "好 ok yes" the two-letter "ok" is passed over and the search goes on to "yes", so a
        // short run does not end it.
        EXPECT_EQ(foreignLatinWord(text), word) << text;
    }
}

} // namespace
} // namespace ui
