#include "platform/ui/testing/ScreenAudit.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

std::string screenAuditHex(uint32_t argb) {
    char out[16];
    std::snprintf(out, sizeof out, "#%06X", argb & 0xFFFFFFu);
    return out;
}

ImagePtr screenAuditPicture(Size size, const Color& color) {
    return Image::draw(size, 2.0, [color](cairo_t* cr) {
        cairo_set_source_rgba(cr, color.red(), color.green(), color.blue(), color.alpha());
        cairo_paint(cr);
    });
}

std::shared_ptr<Label> screenAuditLabel(const std::string& text, Rect frame,
                                        const Color& color = Color::black()) {
    auto label = make<Label>(frame);
    label->setText(text);
    label->setTextColor(color);
    label->setFont(Font::system(15));
    return label;
}

// A view that draws its text where it is told, inside its bounds or not.
class ScreenAuditTextDrawer : public View {
public:
    ScreenAuditTextDrawer(Rect frame, Rect textRect) : View(frame), textRect_(textRect) {}
    void draw(cairo_t* cr, const Rect&) const override {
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
    std::vector<ViewText> ownTexts() const override { return texts_; }
    void draw(cairo_t* cr, const Rect&) const override {
        for (const ViewText& t : texts_) {
            drawViewText(cr, t);
        }
    }

private:
    std::vector<ViewText> texts_;
};

ViewText screenAuditOwnText(const std::string& text, Rect box) {
    return ViewText{text, box, Font::system(15), Color::black()};
}

class ScreenAuditTest : public UiTest {
protected:
    // An empty white window of the screen's size, for the next case of a table.
    void freshWindow() {
        core::RunLoop::main()->runUntilIdle();
        Application::reset();
        window = std::make_shared<Window>();
        window->setBackgroundColor(Color::whiteColor());
    }
    std::vector<AuditFinding> audit(const AuditOptions& options = {}) {
        last = ScreenAudit(options).runOn(*window);
        return last.findings;
    }
    // The findings of one rule.
    std::vector<AuditFinding> audit(AuditRule rule, const AuditOptions& options = {}) {
        std::vector<AuditFinding> out;
        for (auto& f : audit(options)) {
            if (f.rule == rule) {
                out.push_back(f);
            }
        }
        return out;
    }
    static std::string describe(const std::vector<AuditFinding>& findings) {
        std::string out;
        for (const auto& f : findings) {
            out += std::string(auditRuleName(f.rule)) + " " + f.viewPath + " " + toString(f.frame) + " " +
                   f.reason + "\n";
        }
        return out;
    }

    AuditResult last;
};

// ---- Missing pictures ----

TEST_F(ScreenAuditTest, MissingPicturesAreTheRenderersPlaceholdersAndPendingNetworkPictures) {
    struct Case {
        const char* name;
        std::function<ViewPtr()> make;
        bool pending; // what the pendingPicture hook answers
        size_t findings;
        const char* path;
        Rect frame;
    };
    const Case cases[] = {
        {"bundle picture missing",
         [] {
             auto v = make<ImageView>(Rect(10, 10, 60, 60));
             v->setImageNamed("no_such_picture_for_audit.png");
             return v;
         },
         false, 1, "Window/ImageView", Rect(10, 10, 60, 60)},
        {"picture present",
         [] {
             auto v = make<ImageView>(Rect(10, 10, 60, 60));
             v->setImage(screenAuditPicture(Size{60, 60}, Color::blueColor()));
             return v;
         },
         true,
         0,
         "",
         {}},
        {"button background missing",
         [] {
             auto b = Button::create(ButtonType::Custom, Rect(10, 10, 80, 44));
             b->setBackgroundImageNamed("no_such_button_bg.png");
             return b;
         },
         false, 1, "Window/Button", Rect(10, 10, 80, 44)},
        {"button picture missing: its own picture view is the button",
         [] {
             auto b = Button::create(ButtonType::Custom, Rect(10, 10, 80, 44));
             b->setImageNamed("no_such_button_icon.png");
             return b;
         },
         false, 1, "Window/Button", Rect(10, 10, 80, 44)},
        {"network picture not loaded", [] { return make<ImageView>(Rect(10, 10, 60, 60)); }, true, 1,
         "Window/ImageView", Rect(10, 10, 60, 60)},
        {"network picture not asked for",
         [] { return make<ImageView>(Rect(10, 10, 60, 60)); },
         false,
         0,
         "",
         {}},
        {"missing picture clipped away",
         [] {
             auto holder = make<View>(Rect(10, 10, 60, 60));
             holder->setClipsToBounds(true);
             auto v = make<ImageView>(Rect(0, 100, 60, 60));
             v->setImageNamed("no_such_picture_for_audit.png");
             holder->addSubview(v);
             return holder;
         },
         false,
         0,
         "",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshWindow();
        window->addSubview(c.make());
        AuditOptions options;
        options.pendingPicture = [&c](View&) { return c.pending; };
        auto found = audit(AuditRule::MissingPicture, options);
        ASSERT_EQ(found.size(), c.findings) << describe(found);
        if (c.findings > 0) {
            EXPECT_EQ(found[0].viewPath, c.path);
            EXPECT_EQ(found[0].frame, c.frame);
        }
    }
}

// ---- Text that does not fit ----

TEST_F(ScreenAuditTest, TextCutByItsOwnViewIsClippedUnlessTheViewTruncates) {
    struct Case {
        const char* name;
        Rect frame;
        LineBreakMode mode;
        int lines;
        bool clipped;
    };
    const std::string text = "小兔子乖乖把门开开";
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
            EXPECT_NE(found[0].reason.find("needs"), std::string::npos) << found[0].reason;
        }
    }
}

TEST_F(ScreenAuditTest, AFieldTooNarrowForItsTextSaysHowMuchItNeeds) {
    auto field = make<TextField>(Rect(10, 100, 50, 31));
    field->setText("一二三四五六七八");
    field->setFont(Font::system(15));
    window->addSubview(field);
    auto found = audit(AuditRule::ClippedText);
    ASSERT_EQ(found.size(), 1u) << describe(found);
    EXPECT_EQ(found[0].viewPath, "Window/TextField");
    // Eight characters of 15 points: some 120 points on one line, in a field of 50.
    EXPECT_NE(found[0].reason.find("needs 12"), std::string::npos) << found[0].reason;
    EXPECT_NE(found[0].reason.find("has 50"), std::string::npos) << found[0].reason;
}

TEST_F(ScreenAuditTest, TextOutsideItsViewOrCutByAnEnclosingViewButNotByScrolling) {
    struct Case {
        const char* name;
        std::function<ViewPtr()> make;
        const char* reasonPart; // nullptr: no finding
    };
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
             box->addSubview(screenAuditLabel("小兔子乖乖", Rect(60, 0, 100, 40)));
             return box;
         },
         "cut by its enclosing View"},
        {"half outside a parent that does not clip",
         [] {
             auto box = make<View>(Rect(10, 100, 100, 40));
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
    struct Case {
        const char* name;
        std::function<void(Window&)> build;
        bool overlap;
    };
    const Case cases[] = {
        {"two labels on the same spot",
         [](Window& w) {
             w.addSubview(screenAuditLabel("故事大王", Rect(10, 100, 200, 30)));
             w.addSubview(screenAuditLabel("儿歌精选", Rect(20, 105, 200, 30)));
         },
         true},
        {"frames overlap, texts at opposite ends",
         [](Window& w) {
             w.addSubview(screenAuditLabel("故事", Rect(10, 100, 300, 30)));
             auto right = screenAuditLabel("儿歌", Rect(10, 100, 300, 30));
             right->setTextAlignment(TextAlignment::Right);
             w.addSubview(right);
         },
         false},
        {"one above the other",
         [](Window& w) {
             w.addSubview(screenAuditLabel("故事大王", Rect(10, 100, 200, 20)));
             w.addSubview(screenAuditLabel("儿歌精选", Rect(10, 120, 200, 20)));
         },
         false},
        {"a multi-line text beside a short one under its first line's end",
         [](Window& w) {
             auto two = screenAuditLabel("小兔子乖乖把门开开\n快点", Rect(10, 100, 200, 40));
             two->setNumberOfLines(2);
             w.addSubview(two);
             w.addSubview(screenAuditLabel("05:32", Rect(120, 120, 60, 20)));
         },
         false},
        {"a button and its own title",
         [](Window& w) {
             auto b = Button::create(ButtonType::Custom, Rect(10, 100, 100, 44));
             b->setTitle("播放");
             b->setTitleColor(Color::black());
             w.addSubview(b);
         },
         false},
        {"two texts one view draws itself on the same spot",
         [](Window& w) {
             w.addSubview(make<ScreenAuditOwnTexts>(
                 Rect(0, 100, 320, 40),
                 std::vector<ViewText>{screenAuditOwnText("故事大王", Rect(10, 0, 200, 30)),
                                       screenAuditOwnText("儿歌精选", Rect(20, 5, 200, 30))}));
         },
         true},
        {"two texts one view draws itself, one above the other (a row's lines)",
         [](Window& w) {
             w.addSubview(make<ScreenAuditOwnTexts>(
                 Rect(0, 100, 320, 40),
                 std::vector<ViewText>{screenAuditOwnText("故事大王", Rect(10, 0, 200, 20)),
                                       screenAuditOwnText("儿歌精选", Rect(10, 20, 200, 20))}));
         },
         false},
        {"a text one view draws itself twice on the same spot, as two of its lines",
         [](Window& w) {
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
    struct Case {
        const char* name;
        Color text;
        Color background;
        bool low;
    };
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
        window->addSubview(screenAuditLabel("小兔子乖乖 Story", Rect(10, 110, 300, 40), c.text));
        auto found = audit(AuditRule::LowContrast);
        ASSERT_EQ(found.size(), c.low ? 1u : 0u) << describe(found);
        if (c.low) {
            EXPECT_EQ(found[0].viewPath, "Window/Label");
        }
    }
}

TEST_F(ScreenAuditTest, ContrastIsNotJudgedForSymbolsHintsDisabledControlsOrCoveredText) {
    struct Case {
        const char* name;
        std::function<void(Window&)> build;
    };
    const Color faint = Color::rgb(0xCC, 0xCC, 0xCC);
    const Case cases[] = {
        {"stars only",
         [&](Window& w) { w.addSubview(screenAuditLabel("★★★ ›", Rect(10, 100, 200, 30), faint)); }},
        {"the hint of an empty field",
         [](Window& w) {
             auto field = make<TextField>(Rect(10, 100, 200, 31));
             field->setPlaceholder("请输入手机号");
             w.addSubview(field);
         }},
        {"a disabled button",
         [&](Window& w) {
             auto b = Button::create(ButtonType::Custom, Rect(10, 100, 100, 44));
             b->setTitle("提交");
             b->setTitleColor(faint);
             b->setEnabled(false);
             w.addSubview(b);
         }},
        {"light text behind an overlay of nearly its colour over the whole window",
         [](Window& w) {
             w.addSubview(screenAuditLabel("小兔子乖乖", Rect(10, 100, 200, 30), Color::white(0.95)));
             auto overlay = make<View>(w.bounds());
             overlay->setBackgroundColor(Color::whiteColor());
             overlay->addSubview(screenAuditLabel("欢迎", Rect(10, 300, 200, 30)));
             w.addSubview(overlay);
         }},
        {"dark text under a box of its own colour",
         [](Window& w) {
             w.addSubview(screenAuditLabel("小兔子乖乖", Rect(10, 100, 200, 30)));
             auto cover = make<View>(Rect(0, 90, 320, 60));
             cover->setBackgroundColor(Color::black());
             w.addSubview(cover);
         }},
        {"dark text covered by an opaque view",
         [](Window& w) {
             w.addSubview(screenAuditLabel("小兔子乖乖", Rect(10, 100, 200, 30)));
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
    const uint32_t colors[] = {0xFF000000u, 0xFF767676u, 0xFF999999u, 0xFF0050A0u};
    const double sizes[] = {10, 15, 24};
    for (uint32_t argb : colors) {
        for (double size : sizes) {
            SCOPED_TRACE(screenAuditHex(argb) + " at " + std::to_string(size));
            auto label = make<Label>(Rect(0, 0, 200, 40));
            label->setBackgroundColor(Color::whiteColor());
            label->setFont(Font::system(size));
            label->setTextColor(Color::rgb((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF));
            label->setText("小兔子乖乖 Story 12");
            auto withText = Renderer::render(*label);
            label->setText("");
            auto without = Renderer::render(*label);
            TextContrast measured = measureTextContrast(*withText, *without, Rect(0, 0, 400, 80));
            const double expected = contrastRatio(argb, 0xFFFFFFFFu);
            EXPECT_GT(measured.textPixels, 100);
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
        bool dataHook; // isDataText says the last text came from data
        std::vector<std::string> flagged;
    };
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
            y += 40;
        }
        AuditOptions options;
        const std::string data = c.texts.back();
        options.isDataText = [&](View&, const std::string& text) { return c.dataHook && text == data; };
        auto found = audit(AuditRule::ForeignText, options);
        ASSERT_EQ(found.size(), c.flagged.size()) << describe(found);
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_NE(found[i].reason.find(c.flagged[i]), std::string::npos) << found[i].reason;
        }
    }
}

TEST_F(ScreenAuditTest, ForeignWordsAreLatinRunsOfThreeLettersOrMore) {
    const std::pair<const char*, const char*> cases[] = {
        {"小兔子", ""},   {"Story 1", "Story"}, {"第3集 AB", ""}, {"Wi-Fi", ""},
        {"wifi", ""},     {"App下载", ""},      {"mp3 文件", ""}, {"iPhone版", ""},
        {"Back", "Back"}, {"好 ok yes", "yes"}, {"VIPs", "VIPs"},
    };
    for (const auto& [text, word] : cases) {
        EXPECT_EQ(foreignLatinWord(text), word) << text;
    }
}

// ---- Controls a tap cannot reach ----

TEST_F(ScreenAuditTest, ControlsATapAtTheirCentreDoesNotReachAreCovered) {
    struct Case {
        const char* name;
        std::function<void(Window&)> build;
        const char* covered; // the finding's path, nullptr for none
    };
    auto button = [](Rect frame) {
        auto b = Button::create(ButtonType::Custom, frame);
        b->setTitle("播放");
        b->setTitleColor(Color::black());
        return b;
    };
    auto cover = [](Rect frame) {
        auto v = make<View>(frame);
        v->setBackgroundColor(Color::rgb(240, 240, 240));
        return v;
    };
    const Case cases[] = {
        {"a button under a view added after it",
         [&](Window& w) {
             w.addSubview(button(Rect(10, 100, 100, 44)));
             w.addSubview(cover(Rect(0, 80, 320, 100)));
         },
         "Window/Button"},
        {"a button over a view",
         [&](Window& w) {
             w.addSubview(cover(Rect(0, 80, 320, 100)));
             w.addSubview(button(Rect(10, 100, 100, 44)));
         },
         nullptr},
        {"a button under a label, which lets taps through",
         [&](Window& w) {
             w.addSubview(button(Rect(10, 100, 100, 44)));
             w.addSubview(screenAuditLabel("提示", Rect(0, 80, 320, 100)));
         },
         nullptr},
        {"a disabled button under a view",
         [&](Window& w) {
             auto b = button(Rect(10, 100, 100, 44));
             b->setEnabled(false);
             w.addSubview(b);
             w.addSubview(cover(Rect(0, 80, 320, 100)));
         },
         nullptr},
        {"the second of two buttons, under a view",
         [&](Window& w) {
             auto holder = make<View>(Rect(0, 60, 320, 200));
             holder->addSubview(button(Rect(10, 0, 100, 44)));
             holder->addSubview(button(Rect(10, 100, 100, 44)));
             holder->addSubview(cover(Rect(0, 90, 320, 60)));
             w.addSubview(holder);
         },
         "Window/View/Button[1]"},
        {"a button behind an overlay over the whole window, which is the screen now",
         [&](Window& w) {
             w.addSubview(button(Rect(10, 100, 100, 44)));
             auto overlay = cover(w.bounds());
             overlay->addSubview(button(Rect(10, 300, 100, 44)));
             w.addSubview(overlay);
         },
         nullptr},
        {"a button under a help picture spread over the whole window inside the screen",
         [&](Window& w) {
             auto screen = make<View>(w.bounds());
             screen->addSubview(button(Rect(10, 100, 100, 44)));
             auto help = cover(w.bounds());
             screen->addSubview(help);
             w.addSubview(screen);
             w.addSubview(cover(Rect(0, 440, 320, 40))); // in front of the screen: no layer of its own
         },
         nullptr},
        {"a button on an overlay, under a view of the overlay",
         [&](Window& w) {
             w.addSubview(button(Rect(10, 100, 100, 44)));
             auto overlay = cover(w.bounds());
             overlay->addSubview(button(Rect(10, 300, 100, 44)));
             overlay->addSubview(cover(Rect(0, 290, 320, 60)));
             w.addSubview(overlay);
         },
         "Window/View/Button"},
        {"a view with a tap gesture under a view",
         [&](Window& w) {
             auto tappable = make<View>(Rect(10, 100, 100, 60));
             tappable->addGestureRecognizer(std::make_shared<TapGestureRecognizer>());
             w.addSubview(tappable);
             w.addSubview(cover(Rect(0, 80, 320, 100)));
         },
         "Window/View[0]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshWindow();
        c.build(*window);
        auto found = audit(AuditRule::CoveredControl);
        ASSERT_EQ(found.size(), c.covered ? 1u : 0u) << describe(found);
        if (c.covered) {
            EXPECT_EQ(found[0].viewPath, c.covered);
        }
    }
}

// A rows list whose rows show one text each.
class ScreenAuditRows : public TableViewDataSource, public TableViewDelegate {
public:
    int rows = 3;
    int numberOfRowsInSection(TableView&, int) override { return rows; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath& ip) override {
        auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "row");
        cell->textLabel()->setText("第" + std::to_string(ip.row + 1) + "个故事");
        return cell;
    }
};

// A tap recogniser around a table that cancels touches takes every row's tap away (as a recogniser that
// dismisses the keyboard would); one that lets touches through does not.
TEST_F(ScreenAuditTest, RowsWhoseTapsARecogniserAroundThemTakesAreCovered) {
    for (bool cancels : {true, false}) {
        SCOPED_TRACE(cancels ? "cancels touches" : "lets touches through");
        freshWindow();
        auto rows = std::make_shared<ScreenAuditRows>();
        auto holder = make<View>(Rect(0, 0, 320, 480));
        auto table = make<TableView>(Rect(0, 64, 320, 300));
        table->setDataSource(rows);
        table->setDelegate(rows);
        holder->addSubview(table);
        auto tap = std::make_shared<TapGestureRecognizer>();
        tap->setCancelsTouchesInView(cancels);
        holder->addGestureRecognizer(tap);
        window->addSubview(holder);
        auto found = audit(AuditRule::CoveredControl);
        // The holder's own recogniser reaches it: only the rows are in question.
        ASSERT_EQ(found.size(), cancels ? 3u : 0u) << describe(found);
        if (cancels) {
            EXPECT_EQ(found[0].viewPath.rfind("Window/View/TableView/TableViewCell", 0), 0u)
                << found[0].viewPath;
            EXPECT_NE(found[0].reason.find("tap gesture of View"), std::string::npos) << found[0].reason;
        }
    }
}

TEST_F(ScreenAuditTest, ControlsOutsideTheWindowOrUnderTheTabBar) {
    struct Case {
        const char* name;
        Rect frame;
        const char* reasonPart;
    };
    const Case cases[] = {
        {"inside", Rect(10, 100, 100, 44), nullptr},
        {"partly past the right edge", Rect(260, 100, 100, 44), "partly outside"},
        {"below the window", Rect(10, 500, 100, 44), "wholly outside"},
        {"under the tab bar", Rect(10, 420, 100, 44), "under the tab bar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshWindow();
        auto screen = std::make_shared<ViewController>();
        auto other = std::make_shared<ViewController>();
        screen->setTabBarItem(std::make_shared<TabBarItem>("首页"));
        other->setTabBarItem(std::make_shared<TabBarItem>("我的"));
        auto tabs = std::make_shared<TabBarController>();
        tabs->setViewControllers({screen, other});
        // The screen's view reaches under the bar, as a view laid out for the whole window would.
        screen->view()->setFrame(Rect(0, 0, 320, 480));
        auto b = Button::create(ButtonType::Custom, c.frame);
        b->setTitle("播放");
        screen->view()->addSubview(b);
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        auto found = audit(AuditRule::OffWindowControl);
        ASSERT_EQ(found.size(), c.reasonPart ? 1u : 0u) << describe(found);
        if (c.reasonPart) {
            EXPECT_NE(found[0].reason.find(c.reasonPart), std::string::npos) << found[0].reason;
            EXPECT_EQ(found[0].frame, c.frame);
        }
        EXPECT_TRUE(audit(AuditRule::CoveredControl).empty()) << "each control is judged once";
    }
}

TEST_F(ScreenAuditTest, ControlsScrolledPartlyOutOfTheirScrollViewAreNotJudged) {
    auto scroll = make<ScrollView>(Rect(0, 100, 320, 100));
    scroll->setContentSize(Size{320, 400});
    auto b = Button::create(ButtonType::Custom, Rect(10, 80, 100, 44)); // half below the visible part
    b->setTitle("播放");
    b->setTitleColor(Color::black());
    scroll->addSubview(b);
    window->addSubview(scroll);
    auto cover = make<View>(Rect(0, 200, 320, 100)); // over the part scrolled away
    cover->setBackgroundColor(Color::whiteColor());
    window->addSubview(cover);
    auto found = audit();
    EXPECT_TRUE(found.empty()) << describe(found);
}

TEST_F(ScreenAuditTest, SmallTouchTargetsAreWarningsOnly) {
    auto small = Button::create(ButtonType::Custom, Rect(10, 100, 30, 30));
    small->setTitle("赞");
    small->setTitleColor(Color::black());
    auto enough = Button::create(ButtonType::Custom, Rect(100, 100, 44, 44));
    enough->setTitle("赞");
    enough->setTitleColor(Color::black());
    window->addSubview(small);
    window->addSubview(enough);
    auto found = audit();
    ASSERT_EQ(found.size(), 1u) << describe(found);
    EXPECT_EQ(found[0].rule, AuditRule::SmallTouchTarget);
    EXPECT_EQ(found[0].severity, AuditSeverity::Warning);
    EXPECT_EQ(found[0].viewPath, "Window/Button[0]");
    EXPECT_FALSE(last.hasErrors());
}

// ---- Screens ----

// A screen with one text below the bar, so that only the way back is in question.
std::shared_ptr<ViewController> screenAuditScreen(const std::string& title) {
    auto screen = std::make_shared<ViewController>();
    screen->setTitle(title);
    screen->navigationItem()->setTitle(title);
    screen->view()->addSubview(screenAuditLabel("第一个故事", Rect(10, 20, 200, 30)));
    return screen;
}

TEST_F(ScreenAuditTest, PushedAndPresentedScreensNeedAWayBack) {
    enum Shown { Root, Pushed, Presented };
    struct Case {
        const char* name;
        Shown shown;
        bool hideBack;
        std::function<void(ViewController& top, NavigationBar& bar)> dress; // once on screen
        const char* reasonPart;                                             // nullptr: a way back exists
    };
    auto button = [](Rect frame, const std::string& title, const std::string& picture) {
        auto b = Button::create(ButtonType::Custom, frame);
        b->setTitleColor(Color::black());
        if (!title.empty()) {
            b->setTitle(title);
        }
        if (!picture.empty()) {
            b->setImageNamed(picture);
        }
        return b;
    };
    auto nothing = [](ViewController&, NavigationBar&) {};
    const Case cases[] = {
        {"the root alone", Root, true, nothing, nullptr},
        {"pushed with the bar's back button", Pushed, false, nothing, nullptr},
        {"pushed, back button hidden", Pushed, true, nothing, "pushed"},
        {"pushed, back hidden, a close button at the bottom", Pushed, true,
         [&](ViewController& top, NavigationBar&) {
             top.view()->addSubview(button(Rect(110, 300, 100, 44), "关闭", ""));
         },
         nullptr},
        {"pushed, back hidden, a share button on the right of the bar", Pushed, true,
         [&](ViewController&, NavigationBar& bar) {
             bar.addSubview(button(Rect(260, 7, 60, 30), "分享", ""));
         },
         "pushed"},
        {"pushed, back hidden, its own back arrow in the bar's left third", Pushed, true,
         [&](ViewController&, NavigationBar& bar) {
             bar.addSubview(button(Rect(0, 9, 50, 28), "", "nav_back_arrow_x.png"));
         },
         nullptr},
        {"pushed, back hidden, its back arrow covered", Pushed, true,
         [&](ViewController&, NavigationBar& bar) {
             bar.addSubview(button(Rect(0, 9, 50, 28), "", "nav_back_arrow_x.png"));
             auto cover = make<View>(Rect(0, 0, 320, 44));
             cover->setBackgroundColor(Color::white(0.9));
             bar.addSubview(cover);
         },
         "pushed"},
        {"pushed, back hidden, a swipe to the right", Pushed, true,
         [](ViewController& top, NavigationBar&) {
             auto swipe = std::make_shared<SwipeGestureRecognizer>();
             swipe->setDirection(SwipeRight);
             top.view()->addGestureRecognizer(swipe);
         },
         nullptr},
        {"pushed, back hidden, a swipe to the left", Pushed, true,
         [](ViewController& top, NavigationBar&) {
             auto swipe = std::make_shared<SwipeGestureRecognizer>();
             swipe->setDirection(SwipeLeft);
             top.view()->addGestureRecognizer(swipe);
         },
         "pushed"},
        {"presented with nothing to close it", Presented, false, nothing, "presented"},
        {"presented with a close picture", Presented, false,
         [&](ViewController& top, NavigationBar&) {
             top.view()->addSubview(button(Rect(260, 300, 44, 44), "", "icon_close.png"));
         },
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshWindow();
        auto root = screenAuditScreen("首页");
        auto nav = NavigationController::create(root);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        auto top = c.shown == Root ? root : screenAuditScreen("详情");
        top->navigationItem()->setHidesBackButton(c.hideBack);
        if (c.shown == Presented) {
            nav->presentViewController(top, false);
        } else if (c.shown == Pushed) {
            nav->pushViewController(top, false);
        }
        c.dress(*top, *nav->navigationBar());
        auto found = audit(AuditRule::NoWayBack);
        ASSERT_EQ(found.size(), c.reasonPart ? 1u : 0u) << describe(found);
        if (c.reasonPart) {
            EXPECT_NE(found[0].reason.find(c.reasonPart), std::string::npos) << found[0].reason;
        }
    }
}

TEST_F(ScreenAuditTest, AScreenShowingNothingBelowTheBarIsEmpty) {
    struct Case {
        const char* name;
        std::function<void(View& content)> fill;
        bool empty;
    };
    const Case cases[] = {
        {"nothing", [](View&) {}, true},
        {"a coloured box only",
         [](View& v) {
             auto box = make<View>(Rect(10, 10, 100, 100));
             box->setBackgroundColor(Color::rgb(200, 220, 255));
             v.addSubview(box);
         },
         true},
        {"a text", [](View& v) { v.addSubview(screenAuditLabel("暂无故事", Rect(10, 100, 200, 30))); },
         false},
        {"a hidden text",
         [](View& v) {
             auto l = screenAuditLabel("暂无故事", Rect(10, 100, 200, 30));
             l->setHidden(true);
             v.addSubview(l);
         },
         true},
        {"a picture",
         [](View& v) {
             auto p = make<ImageView>(Rect(10, 100, 60, 60));
             p->setImage(screenAuditPicture(Size{60, 60}, Color::blueColor()));
             v.addSubview(p);
         },
         false},
        {"rows",
         [](View& v) {
             static auto rows = std::make_shared<ScreenAuditRows>();
             auto table = make<TableView>(v.bounds());
             table->setDataSource(rows);
             table->setDelegate(rows);
             v.addSubview(table);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshWindow();
        auto screen = std::make_shared<ViewController>();
        screen->navigationItem()->setTitle("我的故事");
        auto nav = NavigationController::create(screen);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        c.fill(*screen->view());
        auto found = audit(AuditRule::EmptyScreen);
        ASSERT_EQ(found.size(), c.empty ? 1u : 0u) << describe(found);
        if (c.empty) {
            EXPECT_EQ(found[0].viewPath, "Window/View/View/View");
            EXPECT_EQ(found[0].frame, Rect(0, 64, 320, 416));
        }
    }
}

// ---- The whole screen ----

TEST_F(ScreenAuditTest, RunAuditsEveryWindowInItsOwnCoordinates) {
    window->addSubview(screenAuditLabel("首页", Rect(10, 100, 200, 30)));
    window->makeKeyAndVisible();
    // A smaller window lower on the screen, in front: its findings are in its own coordinates.
    auto sheet = std::make_shared<Window>(Rect(0, 280, 320, 200));
    sheet->setBackgroundColor(Color::whiteColor());
    auto picture = make<ImageView>(Rect(10, 20, 60, 60));
    picture->setImageNamed("no_such_picture_for_audit.png");
    sheet->addSubview(picture);
    sheet->addSubview(screenAuditLabel("看不见", Rect(100, 20, 200, 30), Color::white(0.97)));
    sheet->makeKeyAndVisible();

    AuditResult result = ScreenAudit().run();
    ASSERT_TRUE(result.frame);
    EXPECT_EQ(result.frame->pixelWidth(), 640);
    EXPECT_EQ(result.frame->pixelHeight(), 960);
    ASSERT_EQ(result.findings.size(), 2u) << describe(result.findings);
    EXPECT_EQ(result.findings[0].rule, AuditRule::MissingPicture);
    EXPECT_EQ(result.findings[0].viewPath, "Window/ImageView");
    EXPECT_EQ(result.findings[0].frame, Rect(10, 20, 60, 60));
    EXPECT_EQ(result.findings[1].rule, AuditRule::LowContrast);
    EXPECT_TRUE(Rect(100, 20, 200, 30).contains(result.findings[1].frame))
        << toString(result.findings[1].frame);
    EXPECT_TRUE(result.hasErrors());
}

// ---- The renderer's notes ----

TEST_F(ScreenAuditTest, TheRecorderChangesNoPixelAndLeavingTextOutChangesOnlyTheTexts) {
    window->addSubview(screenAuditLabel("小兔子乖乖", Rect(10, 100, 200, 30)));
    auto picture = make<ImageView>(Rect(10, 200, 60, 60));
    picture->setImageNamed("no_such_picture_for_audit.png");
    window->addSubview(picture);
    auto plain = Renderer::render(*window);

    RenderRecorder recorder;
    auto recorded = Renderer::render(*window);
    ASSERT_EQ(recorder.texts().size(), 1u) << "the placeholder's label is no text of the screen";
    const DrawnText& text = recorder.texts()[0];
    EXPECT_EQ(text.text, "小兔子乖乖");
    EXPECT_EQ(text.view, window->subviews()[0].get());
    EXPECT_EQ(text.box, Rect(20, 200, 400, 60)); // device pixels
    EXPECT_TRUE(text.box.contains(text.ink));
    EXPECT_EQ(text.lineInk.size(), 1u);
    ASSERT_EQ(recorder.placeholders().size(), 1u);
    EXPECT_EQ(recorder.placeholders()[0].rect, Rect(20, 400, 120, 120));
    EXPECT_EQ(recorder.placeholders()[0].view, picture.get());

    ImagePtr withoutText;
    {
        RenderRecorder suppress(RenderRecorder::Mode::SuppressText);
        withoutText = Renderer::render(*window);
        EXPECT_TRUE(suppress.texts().empty());
    }
    int textPixels = 0;
    for (int y = 0; y < plain->pixelHeight(); ++y) {
        for (int x = 0; x < plain->pixelWidth(); ++x) {
            ASSERT_EQ(recorded->pixel(x, y), plain->pixel(x, y)) << x << "," << y;
            if (withoutText->pixel(x, y) != plain->pixel(x, y)) {
                ASSERT_TRUE(text.ink.insetBy(-2, -2).contains(Point{x + 0.5, y + 0.5})) << x << "," << y;
                ++textPixels;
            }
        }
    }
    EXPECT_GT(textPixels, 200);
}

} // namespace
} // namespace ui
