#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <typeinfo>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "platform/ui/testing/ViewDump.h"
#include "testing/support/TempDirTestSupport.h"

namespace ui {
namespace {

class RenderTest : public UiTest {
protected:
    // A small screen: a red header with a Chinese title, a button and a picture the bundle lacks.
    void build() {
        header = make<View>(Rect(0, 0, 320, 64));
        header->setBackgroundColor(Color::rgb(255, 0, 0));
        title = make<Label>(Rect(50, 20, 220, 30));
        title->setText("故事列表");
        title->setFont(Font::boldSystem(19));
        title->setTextAlignment(TextAlignment::Center);
        header->addSubview(title);
        auto back = Button::create(ButtonType::Custom, Rect(9, 9, 50, 28));
        back->setTitle("返回");
        back->setTag(12);
        header->addSubview(back);
        auto missing = make<ImageView>(Rect(85, 150, 149, 97));
        missing->setImageNamed("no_such_picture_for_tests.png");
        auto hidden = make<Label>(Rect(0, 300, 100, 20));
        hidden->setText("secret");
        hidden->setHidden(true);
        window->addSubview(header);
        window->addSubview(missing);
        window->addSubview(hidden);
        window->makeKeyAndVisible();
    }
    std::shared_ptr<View> header;
    std::shared_ptr<Label> title;
};

TEST_F(RenderTest, TextDumpOfASmallScreen) {
    build();
    EXPECT_EQ(dumpView(*window), "Window (0,0,320,480)\n"
                                 "  View (0,0,320,64)\n"
                                 "    Label (50,20,220,30) \"故事列表\"\n"
                                 "    Button (9,9,50,28) tag=12 title=\"返回\"\n"
                                 "  ImageView (85,150,149,97) image=no_such_picture_for_tests.png (missing)\n"
                                 "  Label (0,300,100,20) hidden \"secret\"\n");
}

TEST_F(RenderTest, PngShowsColouredViewsChineseTextAndPlaceholders) {
    build();
    testing_support::TempDir dir;
    std::string path = (dir / "screen.png").string();
    ASSERT_TRUE(Renderer::writeScreenPng(path).ok());
    auto loaded = Image::fromFile(path);
    ASSERT_TRUE(loaded.ok());
    auto image = loaded.value();
    EXPECT_EQ(image->pixelWidth(), 640);
    EXPECT_EQ(image->pixelHeight(), 960);
    EXPECT_EQ(image->pixel(5 * 2, 60 * 2), 0xFFFF0000u);  // inside the red header, clear of text
    EXPECT_EQ(image->pixel(5 * 2, 100 * 2), 0xFFFFFFFFu); // the white window below it

    // The Chinese title draws: pixels in its rectangle that are not the header's red.
    int inked = 0;
    for (int y = 20 * 2; y < 50 * 2; ++y) {
        for (int x = 50 * 2; x < 270 * 2; ++x) {
            if (image->pixel(x, y) != 0xFFFF0000u) {
                ++inked;
            }
        }
    }
    EXPECT_GT(inked, 200);

    // The missing picture is a grey placeholder, not white.
    EXPECT_NE(image->pixel(90 * 2, 200 * 2), 0xFFFFFFFFu);

    // Hidden text leaves no mark: the area stays white.
    EXPECT_EQ(image->pixel(10 * 2, 310 * 2), 0xFFFFFFFFu);
}

TEST_F(RenderTest, CornerRadiusClipsAndHalfAlphaBlends) {
    auto box = make<View>(Rect(0, 0, 40, 40));
    box->setBackgroundColor(Color::rgb(0, 0, 255));
    box->layer().setCornerRadius(20);
    box->setClipsToBounds(true);
    auto faded = make<View>(Rect(0, 0, 40, 40));
    faded->setBackgroundColor(Color::black());
    faded->setAlpha(0.5);
    auto root = make<View>(Rect(0, 0, 80, 40));
    root->addSubview(box);
    faded->setFrame(Rect(40, 0, 40, 40));
    root->addSubview(faded);
    auto image = Renderer::render(*root, 2.0);
    EXPECT_EQ(image->pixel(1, 1), 0xFFFFFFFFu);   // the rounded corner is cut away
    EXPECT_EQ(image->pixel(40, 40), 0xFF0000FFu); // the middle is blue
    uint32_t grey = image->pixel(120, 40);
    EXPECT_NEAR(static_cast<int>((grey >> 16) & 0xFF), 128, 2);
}

// A flash shows the indicator along the overflowing axis only, sized by the visible share and placed by the
// offset, drawn over the content; it is gone once the flash's time has passed on the clock.
TEST_F(RenderTest, FlashedScrollIndicatorIsDrawnForItsTimeOnly) {
    auto scroll = make<ScrollView>(Rect(0, 0, 100, 200));
    scroll->setBackgroundColor(Color::whiteColor());
    scroll->setContentSize(Size{100, 800}); // a quarter is visible: a bar 50 points long
    auto content = make<View>(Rect(0, 0, 100, 800));
    content->setBackgroundColor(Color::whiteColor());
    scroll->addSubview(content);
    scroll->setContentOffset(Point{0, 600}); // the end of the content: the bar at the bottom
    auto holder = make<View>(Rect(0, 0, 100, 200));
    holder->addSubview(scroll);
    EXPECT_EQ(scroll->verticalScrollIndicatorFrame(), Rect());

    scroll->flashScrollIndicators();
    EXPECT_EQ(scroll->verticalScrollIndicatorFrame(), Rect(100 - 2.5 - 1, 600 + 150, 2.5, 50));
    EXPECT_EQ(scroll->horizontalScrollIndicatorFrame(), Rect()); // the width fits
    auto shown = Renderer::render(*holder, 2.0);
    EXPECT_LT(shown->pixel(2 * 98, 2 * 175), 0xFFC0C0C0u); // darkened near the bottom
    EXPECT_EQ(shown->pixel(2 * 98, 2 * 100), 0xFFFFFFFFu); // nothing above the bar
    EXPECT_EQ(shown->pixel(2 * 50, 2 * 175), 0xFFFFFFFFu); // nor across the content

    // The ends of the range, and a tiny share that still gets the shortest bar.
    scroll->setContentOffset(Point{0, 0});
    EXPECT_EQ(scroll->verticalScrollIndicatorFrame().origin.y, 0);
    scroll->setContentSize(Size{100, 200000});
    EXPECT_EQ(scroll->verticalScrollIndicatorFrame().height(), ScrollView::kIndicatorMinimumLength);

    advance(ScrollView::kIndicatorFlashDuration + 0.01);
    EXPECT_FALSE(scroll->scrollIndicatorsVisible());
    EXPECT_EQ(Renderer::render(*holder, 2.0)->pixel(2 * 98, 2 * 5), 0xFFFFFFFFu);
}

// Fills left out under opaque pictures: the frame must be the same pixel for pixel as filling everything,
// and the fill is left out only where a picture is sure to be copied over it.
ImagePtr checkerPicture(Size size, bool opaque) {
    return Image::draw(size, 2.0, [size, opaque](cairo_t* cr) {
        for (int y = 0; y < static_cast<int>(size.height * 2); ++y) {
            for (int x = 0; x < static_cast<int>(size.width * 2); ++x) {
                cairo_rectangle(cr, x / 2.0, y / 2.0, 0.5, 0.5);
                cairo_set_source_rgba(cr, (x * 13 % 256) / 255.0, (y * 29 % 256) / 255.0, ((x + y) % 7) / 7.0,
                                      opaque ? 1.0 : 0.6);
                cairo_fill(cr);
            }
        }
    });
}

// Draws nothing before its picture, and says so; a border over it.
class FramedPictureView : public ImageView {
public:
    using ImageView::ImageView;
    const std::type_info* pictureFirstClass() const override { return &typeid(FramedPictureView); }
    void draw(cairo_t* cr, const Rect& rect) const override {
        ImageView::draw(cr, rect);
        cairo_rectangle(cr, 1, 1, bounds().width() - 2, bounds().height() - 2);
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
};

// Draws under its picture (a class that does not say that its picture comes first).
// Paints its whole bounds an opaque colour, declared to the renderer as covering them (as a page view is).
class OpaqueSheet : public View {
public:
    using View::View;
    void draw(cairo_t* cr, const Rect&) const override {
        cairo_set_source_rgb(cr, 0.2, 0.6, 0.3);
        cairo_rectangle(cr, 0, 0, bounds().width(), bounds().height());
        cairo_fill(cr);
    }
};

class UnderlaidPictureView : public ImageView {
public:
    using ImageView::ImageView;
    void draw(cairo_t* cr, const Rect& rect) const override {
        cairo_set_source_rgba(cr, 0, 0.5, 0, 0.5);
        cairo_paint(cr);
        if (drawsPicture) ImageView::draw(cr, rect);
    }
    bool drawsPicture = true;
};

// Paints its inset bounds with whatever source it finds: shows a drawing state left changed before it.
class SourcePainter : public View {
public:
    using View::View;
    void draw(cairo_t* cr, const Rect&) const override {
        cairo_rectangle(cr, 2, 2, bounds().width() - 4, bounds().height() - 4);
        cairo_fill(cr);
    }
};

// Draws its own colour with a fill rule, antialiasing, a line width, a dash and a tolerance all left as it
// finds them: shows any of those, the matrix or the clip left changed by a view drawn before it.
class StatePainter : public View {
public:
    using View::View;
    void draw(cairo_t* cr, const Rect&) const override {
        const double w = bounds().width(), h = bounds().height();
        cairo_set_source_rgba(cr, 0.2, 0.3, 0.8, 0.7);
        cairo_rectangle(cr, 1.3, 1.3, w * 0.6, h * 0.6);
        cairo_rectangle(cr, w * 0.3, h * 0.3, w * 0.6, h * 0.6);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.8, 0.1, 0.1);
        cairo_move_to(cr, 2.5, h - 2.5);
        cairo_line_to(cr, w * 0.5, 3.5);
        cairo_arc(cr, w * 0.7, h * 0.5, h * 0.3, 0, 3);
        cairo_stroke(cr);
    }
};

// Fills itself, then changes the drawing state as `leave` says and does not put it back.
class StateLeaver : public View {
public:
    using View::View;
    void draw(cairo_t* cr, const Rect&) const override {
        cairo_set_source_rgb(cr, 0.9, 0.6, 0.1);
        cairo_rectangle(cr, 0.5, 0.5, bounds().width() - 1, bounds().height() - 1);
        cairo_fill(cr);
        if (leave) leave(cr);
    }
    std::function<void(cairo_t*)> leave;
};

// Draws nothing of its own and says so.
class EmptyPanel : public View {
public:
    using View::View;
    const std::type_info* emptyDrawingClass() const override { return &typeid(EmptyPanel); }
};

// Draws, as a subclass of a class that says it draws nothing, without saying anything itself.
class PaintedPanel : public EmptyPanel {
public:
    using EmptyPanel::EmptyPanel;
    void draw(cairo_t* cr, const Rect&) const override {
        cairo_set_source_rgb(cr, 0.7, 0.2, 0.6);
        cairo_rectangle(cr, 1.5, 1.5, bounds().width() - 3, bounds().height() - 3);
        cairo_fill(cr);
    }
};

// A picture view that says it draws nothing (wrongly: its picture and placeholder are drawn all the same).
class MislabelledPictureView : public ImageView {
public:
    using ImageView::ImageView;
    const std::type_info* emptyDrawingClass() const override { return &typeid(MislabelledPictureView); }
};

std::vector<uint32_t> pixelsOf(const Image& image) {
    std::vector<uint32_t> out;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        for (int x = 0; x < image.pixelWidth(); ++x) {
            out.push_back(image.pixel(x, y));
        }
    }
    return out;
}

// Renders `holder` at scale 2 with every fill drawn, then with covered fills left out: the two frames must be
// the same pixel for pixel, and drawing everything leaves nothing out. Answers the pixels the second render
// left out.
long leftOutWithTheSamePixels(View& holder) {
    Renderer::setLeavesOutCoveredFills(false);
    const long unchanged = Renderer::coveredFillPixels();
    const auto reference = pixelsOf(*Renderer::render(holder, 2.0));
    EXPECT_EQ(Renderer::coveredFillPixels(), unchanged);
    Renderer::setLeavesOutCoveredFills(true);
    const long before = Renderer::coveredFillPixels();
    EXPECT_TRUE(pixelsOf(*Renderer::render(holder, 2.0)) == reference);
    return Renderer::coveredFillPixels() - before;
}

TEST_F(RenderTest, FillsUnderOpaquePicturesAreLeftOutWithTheSamePixels) {
    struct Case {
        const char* name;
        std::function<void(View& holder)> build; // puts a picture somewhere into a 120 x 80 holder
        bool leavesOut;
    };
    const ImagePtr opaque = checkerPicture(Size{30, 20}, true);
    auto picture = [&](Rect frame, ImagePtr image = nullptr) {
        auto view = make<ImageView>(frame);
        view->setImage(image ? image : opaque);
        return view;
    };
    auto panel = [](Rect frame) {
        auto view = make<View>(frame);
        view->setBackgroundColor(Color::rgb(200, 220, 240));
        return view;
    };
    const std::vector<Case> cases = {
        {"on whole pixels", [&](View& h) { h.addSubview(picture(Rect(10, 10, 30, 20))); }, true},
        {"half points land on whole pixels", [&](View& h) { h.addSubview(picture(Rect(10.5, 9.5, 30, 20))); },
         true},
        {"past the holder's edge", [&](View& h) { h.addSubview(picture(Rect(100, 70, 30, 20))); }, true},
        {"inside a coloured panel",
         [&](View& h) {
             auto p = panel(Rect(5, 5, 100, 60));
             p->addSubview(picture(Rect(10, 10, 30, 20)));
             h.addSubview(p);
         },
         true},
        {"cut by a clipping panel on whole pixels",
         [&](View& h) {
             auto p = panel(Rect(5, 5, 25.5, 60));
             p->setClipsToBounds(true);
             p->addSubview(picture(Rect(10, 10, 30, 20)));
             h.addSubview(p);
         },
         true},
        {"scrolled inside a scroll view",
         [&](View& h) {
             auto scroll = make<ScrollView>(Rect(0, 0, 120, 80));
             scroll->setContentSize(Size{120, 400});
             scroll->addSubview(picture(Rect(10, 110, 30, 20)));
             scroll->setContentOffset(Point{0, 100.5});
             h.addSubview(scroll);
         },
         true},
        // Leaves are passed by quickly unless they are pictures or declared covers: neither may be lost.
        {"a declared cover with nothing under it",
         [&](View& h) {
             Renderer::setCoversOwnBounds(typeid(OpaqueSheet), [](View&) { return true; });
             h.addSubview(make<OpaqueSheet>(Rect(20, 10, 40, 30)));
         },
         true},
        {"a picture among labels in a panel",
         [&](View& h) {
             auto p = panel(Rect(5, 5, 100, 60));
             auto title = make<Label>(Rect(2, 2, 60, 14));
             title->setText("小兔子乖乖");
             p->addSubview(title);
             p->addSubview(picture(Rect(10, 20, 30, 20)));
             auto author = make<Label>(Rect(45, 20, 50, 14));
             author->setText("宝贝");
             p->addSubview(author);
             h.addSubview(p);
         },
         true},
        {"a class that says its picture comes first",
         [&](View& h) {
             auto view = make<FramedPictureView>(Rect(10, 10, 30, 20));
             view->setImage(opaque);
             h.addSubview(view);
         },
         true},
        {"between pixels", [&](View& h) { h.addSubview(picture(Rect(10.25, 10, 30, 20))); }, false},
        {"see-through picture",
         [&](View& h) {
             h.addSubview(picture(Rect(10, 10, 30, 20), checkerPicture(Size{30, 20}, false)));
         },
         false},
        {"stretched to its frame", [&](View& h) { h.addSubview(picture(Rect(10, 10, 40, 20))); }, false},
        {"hidden",
         [&](View& h) {
             auto view = picture(Rect(10, 10, 30, 20));
             view->setHidden(true);
             h.addSubview(view);
         },
         false},
        {"under a half-alpha panel",
         [&](View& h) {
             auto p = panel(Rect(5, 5, 100, 60));
             p->setAlpha(0.5);
             p->addSubview(picture(Rect(10, 10, 30, 20)));
             h.addSubview(p);
         },
         false},
        {"under a round clip",
         [&](View& h) {
             auto p = panel(Rect(5, 5, 100, 60));
             p->setClipsToBounds(true);
             p->layer().setCornerRadius(12);
             p->addSubview(picture(Rect(0, 0, 30, 20)));
             h.addSubview(p);
         },
         false},
        {"under a turned panel",
         [&](View& h) {
             auto p = panel(Rect(5, 5, 100, 60));
             p->setTransform(AffineTransform::rotation(0.1));
             p->addSubview(picture(Rect(10, 10, 30, 20)));
             h.addSubview(p);
         },
         false},
        {"under the holder's mask",
         [&](View& h) {
             auto mask = make<View>(Rect(0, 0, 20, 80)); // the picture runs on past it
             mask->setBackgroundColor(Color::black());
             h.layer().setMask(mask);
             h.addSubview(picture(Rect(10, 10, 30, 20)));
         },
         false},
        {"a class that draws under its picture",
         [&](View& h) {
             auto view = make<UnderlaidPictureView>(Rect(10, 10, 30, 20));
             view->setImage(opaque);
             h.addSubview(view);
         },
         false},
        {"a class that leaves its picture out",
         [&](View& h) {
             auto view = make<UnderlaidPictureView>(Rect(10, 10, 30, 20));
             view->setImage(opaque);
             view->drawsPicture = false;
             h.addSubview(view);
         },
         false},
    };
    Renderer::setKeepsLayers(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto holder = make<View>(Rect(0, 0, 120, 80));
        holder->setBackgroundColor(Color::rgb(250, 250, 245));
        c.build(*holder);
        // The render's own background lies wholly under the holder's opaque fill (unless the holder draws
        // through its mask): what the holder's fill leaves out comes on top.
        const long underHolder = holder->layer().mask() ? 0 : 240L * 160;
        EXPECT_EQ(leftOutWithTheSamePixels(*holder) > underHolder, c.leavesOut);
    }
    Renderer::setKeepsLayers(true);
}

// Fills left out under opaque fills of subviews (one child, several that cover together, a render's
// background under its opaque root): the frame is the same pixel for pixel as filling everything, and a
// fill is left out only where a subview's own fill is sure to set every pixel.
TEST_F(RenderTest, FillsUnderOpaqueChildrenAreLeftOutWithTheSamePixels) {
    const Color grey = Color::rgb(200, 220, 240);
    auto panel = [&](Rect frame, Color colour) {
        auto view = make<View>(frame);
        view->setBackgroundColor(colour);
        auto label = make<Label>(Rect(2, 2, 60, 14)); // drawn over the panel's fill
        label->setText("小兔子乖乖");
        view->addSubview(label);
        return view;
    };
    struct Case {
        const char* name;
        std::function<void(View& holder)> build; // into a 120 x 80 holder
        long leftOut;                            // pixels of the holder's fill left out
    };
    const std::vector<Case> cases = {
        {"an opaque child", [&](View& h) { h.addSubview(panel(Rect(10, 10, 40, 30), grey)); }, 80L * 60},
        {"on half points", [&](View& h) { h.addSubview(panel(Rect(10.5, 9.5, 40, 30), grey)); }, 80L * 60},
        {"past the holder's edge", [&](View& h) { h.addSubview(panel(Rect(100, 70, 40, 30), grey)); },
         40L * 20},
        {"children that cover the holder together, one over the other",
         [&](View& h) {
             h.addSubview(panel(Rect(0, 0, 70, 80), grey));
             h.addSubview(panel(Rect(50, 0, 70, 80), Color::rgb(90, 40, 10)));
         },
         240L * 160},
        {"a child with a shadow and a border",
         [&](View& h) {
             auto p = panel(Rect(10, 10, 40, 30), grey);
             p->layer().setShadowOpacity(0.5);
             p->layer().setShadowRadius(3);
             p->layer().setShadowOffset(Size{2, 2});
             p->layer().setBorderWidth(1.5);
             p->layer().setBorderColor(Color::rgb(200, 0, 0));
             h.addSubview(p);
         },
         80L * 60},
        {"a clipping child whose subviews reach past it",
         [&](View& h) {
             auto p = panel(Rect(10, 10, 40, 30), grey);
             p->setClipsToBounds(true);
             p->addSubview(panel(Rect(30, 20, 40, 30), Color::black()));
             h.addSubview(p);
         },
         80L * 60},
        {"a see-through child's opaque child reaching past it",
         [&](View& h) {
             auto p = panel(Rect(10, 10, 40, 30), Color(0.2, 0.4, 0.6, 0.5));
             p->addSubview(panel(Rect(30, 20, 40, 30), Color::black()));
             h.addSubview(p);
         },
         80L * 60},
        {"opaque rows of a scroll view scrolled by half a point",
         [&](View& h) {
             auto scroll = make<ScrollView>(Rect(0, 0, 120, 80));
             scroll->setContentSize(Size{120, 400});
             for (int i = 0; i < 10; ++i) {
                 scroll->addSubview(panel(Rect(0, i * 40, 120, 40), i % 2 ? grey : Color::whiteColor()));
             }
             scroll->setContentOffset(Point{0, 100.5});
             scroll->setShowsVerticalScrollIndicator(false);
             h.addSubview(scroll);
         },
         240L * 160},
        {"a translucent child",
         [&](View& h) { h.addSubview(panel(Rect(10, 10, 40, 30), Color(0, 0, 1, 0.5))); }, 0},
        {"a child between pixels", [&](View& h) { h.addSubview(panel(Rect(10.25, 10, 40, 30), grey)); }, 0},
        {"a half-alpha child",
         [&](View& h) {
             auto p = panel(Rect(10, 10, 40, 30), grey);
             p->setAlpha(0.5);
             h.addSubview(p);
         },
         0},
        {"a child with round corners",
         [&](View& h) {
             auto p = panel(Rect(10, 10, 40, 30), grey);
             p->layer().setCornerRadius(6);
             h.addSubview(p);
         },
         0},
        {"a turned child",
         [&](View& h) {
             auto p = panel(Rect(10, 10, 40, 30), grey);
             p->setTransform(AffineTransform::rotation(0.1));
             h.addSubview(p);
         },
         0},
        {"a masked child",
         [&](View& h) {
             auto p = panel(Rect(10, 10, 40, 30), grey);
             auto mask = make<View>(Rect(0, 0, 20, 30));
             mask->setBackgroundColor(Color::black());
             p->layer().setMask(mask);
             h.addSubview(p);
         },
         0},
        {"a hidden child",
         [&](View& h) {
             auto p = panel(Rect(10, 10, 40, 30), grey);
             p->setHidden(true);
             h.addSubview(p);
         },
         0},
    };
    Renderer::setKeepsLayers(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto holder = make<View>(Rect(0, 0, 120, 80));
        holder->setBackgroundColor(Color::rgb(250, 250, 245));
        c.build(*holder);
        // The render's background under the holder's own fill, and what the holder's fill leaves out.
        EXPECT_EQ(leftOutWithTheSamePixels(*holder), 240L * 160 + c.leftOut);
    }
    Renderer::setKeepsLayers(true);

    // Roots that do not cover the render's background: see-through, round, hidden.
    for (const auto& [name, shape] : std::vector<std::pair<const char*, std::function<void(View&)>>>{
             {"see-through", [](View& h) { h.setBackgroundColor(Color(1, 0, 0, 0.5)); }},
             {"round", [](View& h) { h.layer().setCornerRadius(8); }},
             {"hidden", [](View& h) { h.setHidden(true); }}}) {
        SCOPED_TRACE(name);
        auto holder = make<View>(Rect(0, 0, 120, 80));
        holder->setBackgroundColor(Color::rgb(250, 250, 245));
        holder->addSubview(panel(Rect(10, 10, 40, 30), grey));
        shape(*holder);
        EXPECT_LT(leftOutWithTheSamePixels(*holder), 240L * 160);
    }
}

// A child that changes between frames: its fill made see-through, moved between pixels, hidden, put back;
// and a row of opaque children kept in a layer, drawn, drawn into its layer and composed.
TEST_F(RenderTest, FillsUnderOpaqueChildrenFollowChangesBetweenFrames) {
    auto holder = make<View>(Rect(0, 0, 120, 80));
    holder->setBackgroundColor(Color::whiteColor());
    auto child = make<View>(Rect(10, 10, 40, 30));
    child->setBackgroundColor(Color::rgb(30, 120, 60));
    holder->addSubview(child);
    auto row = make<View>(Rect(0, 44, 120, 30));
    row->setBackgroundColor(Color::rgb(240, 240, 230));
    row->setKeepsLayer(true);
    auto label = make<Label>(Rect(4, 4, 100, 20));
    label->setText("宝贝 12");
    row->addSubview(label);
    holder->addSubview(row);
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"as built", [] {}},
        {"see-through", [&] { child->setBackgroundColor(Color(0.1, 0.5, 0.2, 0.4)); }},
        {"opaque again", [&] { child->setBackgroundColor(Color::rgb(30, 120, 60)); }},
        {"between pixels", [&] { child->setFrame(Rect(10.25, 10, 40, 30)); }},
        {"on whole pixels again", [&] { child->setFrame(Rect(12, 10, 40, 30)); }},
        {"hidden", [&] { child->setHidden(true); }},
        {"shown", [&] { child->setHidden(false); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        change();
        for (int frame = 0; frame < 3; ++frame) { // the row drawn, drawn into its layer, composed
            Renderer::setLeavesOutCoveredFills(false);
            const auto reference = pixelsOf(*Renderer::render(*holder, 2.0));
            Renderer::setLeavesOutCoveredFills(true);
            EXPECT_TRUE(pixelsOf(*Renderer::render(*holder, 2.0)) == reference);
        }
    }
    EXPECT_GT(Renderer::keptLayerCounts().composed, 0);
}

// What a fill leaves to draw round opaque pictures, written straight into the frame, is Cairo's fill pixel
// for pixel: colours whose channels round differently, the render's own background, a clip that cuts the
// fill (a scrolled scroll view) and one that cuts it between pictures.
TEST_F(RenderTest, FillsRoundCoveringPicturesWrittenStraightMatchCairo) {
    const ImagePtr opaque = checkerPicture(Size{30, 20}, true);
    auto picture = [&](Rect frame) {
        auto view = make<ImageView>(frame);
        view->setImage(opaque);
        return view;
    };
    const std::vector<Color> colours = {Color::rgb(250, 250, 245), Color(0.1234, 0.5, 0.9961, 1),
                                        Color(1.0 / 3, 2.0 / 3, 0.5, 1), Color::black(), Color::whiteColor()};
    const std::vector<std::pair<const char*, std::function<void(View&, const Color&)>>> scenes = {
        {"pictures in a coloured holder",
         [&](View& h, const Color&) {
             h.addSubview(picture(Rect(10, 10, 30, 20)));
             h.addSubview(picture(Rect(45.5, 30, 30, 20)));
             h.addSubview(picture(Rect(100, 70, 30, 20))); // past the edge
         }},
        {"a scrolled scroll view with its own fill",
         [&](View& h, const Color& c) {
             auto scroll = make<ScrollView>(Rect(4, 6, 110, 70));
             scroll->setBackgroundColor(c);
             scroll->setContentSize(Size{110, 400});
             scroll->addSubview(picture(Rect(10, 110, 30, 20)));
             scroll->addSubview(picture(Rect(50, 150, 30, 20))); // cut by the scroll view's edge
             scroll->setContentOffset(Point{0, 100.5});
             scroll->setShowsVerticalScrollIndicator(false);
             h.addSubview(scroll);
         }},
    };
    Renderer::setKeepsLayers(false);
    for (const auto& colour : colours) {
        for (const auto& [name, build] : scenes) {
            SCOPED_TRACE(std::string(name) + " in " + std::to_string(colour.red()) + "," +
                         std::to_string(colour.green()) + "," + std::to_string(colour.blue()));
            auto holder = make<View>(Rect(0, 0, 120, 80));
            holder->setBackgroundColor(colour);
            build(*holder, colour);
            Renderer::setLeavesOutCoveredFills(false);
            const auto reference = pixelsOf(*Renderer::render(*holder, 2.0, colour));
            Renderer::setLeavesOutCoveredFills(true);
            Renderer::setFillsDirectly(false);
            const long before = Renderer::coveredFillPixels();
            const auto throughCairo = pixelsOf(*Renderer::render(*holder, 2.0, colour));
            EXPECT_GT(Renderer::coveredFillPixels(), before);
            Renderer::setFillsDirectly(true);
            const auto straight = pixelsOf(*Renderer::render(*holder, 2.0, colour));
            EXPECT_TRUE(throughCairo == reference);
            EXPECT_TRUE(straight == reference);
        }
    }
    Renderer::setKeepsLayers(true);
}

// A row composed from its kept layer covers as drawing it does; a recorder (whose samples under texts would
// see the gaps) and a picture changed to a see-through one between frames turn the leaving out off.
TEST_F(RenderTest, CoveredFillsFollowKeptLayersRecordersAndChangedPictures) {
    auto holder = make<View>(Rect(0, 0, 120, 80));
    holder->setBackgroundColor(Color::whiteColor());
    auto row = make<View>(Rect(0, 20, 120, 30));
    row->setKeepsLayer(true);
    auto tile = make<ImageView>(Rect(2, 2, 30, 20));
    tile->setImage(checkerPicture(Size{30, 20}, true));
    row->addSubview(tile);
    auto label = make<Label>(Rect(40, 2, 70, 20));
    label->setText("小兔子");
    label->setBackgroundColor(Color::whiteColor()); // every pixel of the row opaque or clear: it may be kept
    row->addSubview(label);
    holder->addSubview(row);
    auto frames = [&](bool leaveOut) {
        Renderer::setLeavesOutCoveredFills(leaveOut);
        std::vector<std::vector<uint32_t>> out;
        for (int i = 0; i < 3; ++i) { // drawn, drawn into its layer, composed
            out.push_back(pixelsOf(*Renderer::render(*holder, 2.0)));
        }
        return out;
    };
    const auto reference = frames(false);
    const long before = Renderer::coveredFillPixels();
    const auto kept = frames(true);
    // In each of three frames: the render's background under the holder's own fill, and the picture's
    // 60 x 40 pixels and the label's 140 x 40 under the holder's.
    constexpr long kUnderHolder = 240L * 160, kUnderLabel = 140L * 40;
    EXPECT_EQ(Renderer::coveredFillPixels() - before, 3 * (kUnderHolder + 60L * 40 + kUnderLabel));
    EXPECT_TRUE(kept == reference);
    EXPECT_GT(Renderer::keptLayerCounts().composed, 0);

    {
        RenderRecorder recorder;
        const long quiet = Renderer::coveredFillPixels();
        EXPECT_TRUE(pixelsOf(*Renderer::render(*holder, 2.0)) == reference.back());
        EXPECT_EQ(Renderer::coveredFillPixels(), quiet);
    }

    tile->setImage(checkerPicture(Size{30, 20}, false));
    const long seeThrough = Renderer::coveredFillPixels();
    const auto changed = frames(true);
    EXPECT_EQ(Renderer::coveredFillPixels() - seeThrough, 3 * (kUnderHolder + kUnderLabel));
    EXPECT_TRUE(changed == frames(false));
    Renderer::setLeavesOutCoveredFills(true);
}

// Views drawn without saving the whole drawing state round them come out as with it: nested, between
// pixels, with a moved bounds origin, scroll indicators, followed by views that draw with the state they
// find; and the views that still save it (clip, alpha, mask, transform, shadow, border, hidden) next to them.
// Labels and picture views (their text with a shadow, a missing picture, a picture copied or stretched)
// drawn without a save round their own drawing come out as with one.
TEST_F(RenderTest, ViewsDrawnWithoutSavingTheStateGiveTheSamePixels) {
    struct Case {
        const char* name;
        std::function<void(View& holder)> build; // fills a 120 x 80 holder
    };
    auto panel = [](Rect frame, bool filled = true) {
        auto view = make<View>(frame);
        if (filled) view->setBackgroundColor(Color::rgb(40, 160, 90, 0.8));
        return view;
    };
    auto stretched = [](Rect frame) {
        auto view = make<ImageView>(frame);
        view->setImage(checkerPicture(Size{30, 20}, false));
        return view;
    };
    auto painter = [](Rect frame) { return make<SourcePainter>(frame); };
    auto label = [](Rect frame) {
        auto view = make<Label>(frame);
        view->setText("小熊 story");
        return view;
    };
    // A plain panel with a plain child between pixels, each holding drawing that follows the matrix.
    auto nest = [&](View& into, Rect frame) {
        auto outer = panel(frame);
        auto inner = panel(Rect(3.1, 2.7, 50.3, 30.9), false);
        inner->addSubview(stretched(Rect(1.3, 1.7, 41.7, 23.3)));
        inner->addSubview(label(Rect(0.5, 12.25, 60, 14)));
        outer->addSubview(inner);
        outer->addSubview(painter(Rect(40.2, 4.6, 20, 12)));
        into.addSubview(outer);
        return outer;
    };
    const std::vector<Case> cases = {
        {"nested between pixels", [&](View& h) { nest(h, Rect(10.333, 5.25, 90, 60)); }},
        {"a fill and a painter after it",
         [&](View& h) {
             h.addSubview(panel(Rect(0, 0, 60, 40)));
             h.addSubview(painter(Rect(50, 30, 40, 30)));
             auto empty = panel(Rect(70, 0, 40, 40), false);
             empty->addSubview(panel(Rect(2, 2, 10, 10)));
             empty->addSubview(painter(Rect(5, 15, 30, 20)));
             h.addSubview(empty);
         }},
        {"moved bounds origin",
         [&](View& h) {
             auto moved = nest(h, Rect(5, 5, 100, 70));
             moved->setBounds(Rect(7.5, -3.3, 100, 70));
             h.addSubview(stretched(Rect(60.6, 40.1, 50, 30)));
         }},
        {"inside a scroll view",
         [&](View& h) {
             auto scroll = make<ScrollView>(Rect(0, 0, 120, 80));
             scroll->setContentSize(Size{120, 400});
             nest(*scroll, Rect(4.5, 110.7, 100, 60));
             scroll->setContentOffset(Point{0, 100.3});
             h.addSubview(scroll);
             h.addSubview(painter(Rect(0, 60, 30, 20)));
         }},
        {"scroll indicators and a framed picture before painters",
         [&](View& h) {
             auto scroll = make<ScrollView>(Rect(0.5, 0.5, 60, 70));
             scroll->setClipsToBounds(false);
             scroll->setContentSize(Size{60, 280});
             nest(*scroll, Rect(2.5, 30.3, 55, 50));
             scroll->setContentOffset(Point{0, 20.5});
             scroll->flashScrollIndicators();
             h.addSubview(scroll);
             h.addSubview(painter(Rect(58, 10, 20, 60)));
             auto framed = make<FramedPictureView>(Rect(80.25, 10.5, 30, 20));
             framed->setImage(checkerPicture(Size{30, 20}, true));
             h.addSubview(framed);
             h.addSubview(painter(Rect(80, 35, 30, 30)));
         }},
        {"beside views that save it",
         [&](View& h) {
             nest(h, Rect(0, 0, 60, 40))->setClipsToBounds(true);
             nest(h, Rect(60, 0, 60, 40))->setAlpha(0.5);
             nest(h, Rect(0, 40, 60, 40))->setTransform(AffineTransform::rotation(0.2));
             auto shadowed = nest(h, Rect(60.5, 40.5, 50, 30));
             shadowed->layer().setShadowOpacity(0.5);
             shadowed->layer().setShadowColor(Color::black());
             shadowed->layer().setBorderWidth(1.5);
             shadowed->layer().setBorderColor(Color::rgb(200, 0, 0));
             nest(h, Rect(30, 20, 60, 40))->setHidden(true);
             h.addSubview(painter(Rect(20, 20, 80, 40)));
         }},
        {"labels and pictures that save their own drawing, then views drawing with the state they find",
         [&](View& h) {
             auto shadowed = label(Rect(1.5, 1.25, 60, 16));
             shadowed->setShadowColor(Color::rgb(200, 0, 0));
             shadowed->setShadowOffset(Size{1, 1});
             h.addSubview(shadowed);
             h.addSubview(label(Rect(1.5, 14.5, 60, 16)));
             h.addSubview(make<StatePainter>(Rect(60.5, 1.5, 40, 20)));
             auto missing = make<ImageView>(Rect(2.5, 30.5, 30, 20));
             missing->setImageNamed("no_such_picture_for_tests.png");
             h.addSubview(missing);
             h.addSubview(painter(Rect(20, 35, 20, 20)));
             auto whole = make<ImageView>(Rect(40, 30, 30, 20));
             whole->setImage(checkerPicture(Size{30, 20}, true));
             h.addSubview(whole);
             h.addSubview(stretched(Rect(70.5, 30.25, 33.3, 21.7)));
             h.addSubview(make<StatePainter>(Rect(60, 45, 40, 30)));
             auto clipping = panel(Rect(0, 55, 60, 25));
             clipping->setClipsToBounds(true);
             clipping->addSubview(label(Rect(-10.5, 2.5, 60, 16)));
             clipping->addSubview(make<StatePainter>(Rect(30, 5, 40, 20)));
             h.addSubview(clipping);
             auto faded = label(Rect(60, 60, 60, 16));
             faded->setAlpha(0.5);
             h.addSubview(faded);
             h.addSubview(label(Rect(62, 64, 60, 16)));
         }},
        {"classes that draw nothing, a subclass of one that draws, a picture view that says it draws nothing",
         [&](View& h) {
             auto empty = make<EmptyPanel>(Rect(4.5, 3.25, 70, 40));
             empty->setBackgroundColor(Color::rgb(200, 220, 90));
             empty->addSubview(label(Rect(2.5, 1.5, 60, 16)));
             auto inner = make<EmptyPanel>(Rect(10.5, 18.25, 50, 20));
             inner->addSubview(painter(Rect(2, 2, 20, 14)));
             empty->addSubview(inner);
             h.addSubview(empty);
             auto painted = make<PaintedPanel>(Rect(60.5, 30.5, 50, 40));
             painted->addSubview(make<StatePainter>(Rect(5, 5, 30, 20)));
             h.addSubview(painted);
             h.addSubview(painter(Rect(0, 50, 30, 20)));
             auto picture = make<MislabelledPictureView>(Rect(80, 2, 30, 20));
             picture->setImage(checkerPicture(Size{30, 20}, true));
             h.addSubview(picture);
             auto missing = make<MislabelledPictureView>(Rect(30.5, 50.5, 30, 20));
             missing->setImageNamed("no_such_picture_for_tests.png");
             h.addSubview(missing);
         }},
        {"texts inside their boxes, past them and cut by clips",
         [&](View& h) {
             // Sized to the text, its box between pixels.
             auto fitted = label(Rect(3.3125, 2.140625, 10, 10));
             fitted->sizeToFit();
             fitted->setFrame(Rect(3.3125, 2.140625, fitted->frame().width(), fitted->frame().height()));
             h.addSubview(fitted);
             auto shadowed = label(Rect(60.1875, 1.5625, 58, 16));
             shadowed->setShadowColor(Color(0.1, 0.2, 0.9, 0.4));
             shadowed->setShadowOffset(Size{0.5, 0.75});
             shadowed->setTextColor(Color(0.2, 0.1, 0.1, 0.7));
             h.addSubview(shadowed);
             h.addSubview(label(Rect(2.5, 18.5, 30, 16)));  // ellipsized
             h.addSubview(label(Rect(40.5, 20.75, 70, 6))); // lower than its text
             auto wrapped = label(Rect(2.25, 36.5, 40, 30));
             wrapped->setNumberOfLines(0);
             h.addSubview(wrapped);
             // A clipping panel that cuts labels through at its side and bottom (inside the picture) and
             // leaves another wholly outside.
             auto clipping = panel(Rect(40, 30, 60, 30));
             clipping->setClipsToBounds(true);
             auto side = label(Rect(45.5, 1.5, 40, 24));
             side->setText("小熊");
             clipping->addSubview(side);
             clipping->addSubview(label(Rect(2.5, 18.5, 40, 24)));
             clipping->addSubview(label(Rect(2.5, -30, 60, 24)));
             clipping->addSubview(label(Rect(2.5, 0.5, 40, 16)));
             h.addSubview(clipping);
             h.addSubview(make<StatePainter>(Rect(50, 62, 60, 16)));
         }},
        {"under a turned panel and a mask",
         [&](View& h) {
             auto turned = panel(Rect(10, 10, 100, 60), false);
             turned->setTransform(AffineTransform::rotation(0.15));
             nest(*turned, Rect(5.5, 5.5, 80, 50));
             h.addSubview(turned);
             auto mask = make<View>(Rect(0, 0, 90, 50));
             mask->setBackgroundColor(Color::black());
             h.layer().setMask(mask);
             h.addSubview(painter(Rect(0, 50, 60, 30)));
         }},
    };
    Renderer::setKeepsLayers(false);
    for (const double scale : {1.0, 2.0, 3.0}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(scale));
            auto holder = make<View>(Rect(0, 0, 120, 80));
            holder->setBackgroundColor(Color::rgb(250, 250, 245));
            c.build(*holder);
            Renderer::setLightViews(false);
            const ImagePtr reference = Renderer::render(*holder, scale);
            Renderer::setLightViews(true);
            const ImagePtr drawn = Renderer::render(*holder, scale);
            EXPECT_TRUE(pixelsOf(*drawn) == pixelsOf(*reference));
        }
    }
    Renderer::setKeepsLayers(true);
}

// A frame's picture is left uncleared only where its first fill writes every pixel: each case is drawn
// right after a dirty picture of the same size was let go (whose memory a new picture is likely to get)
// and must equal the same drawing into a cleared picture.
TEST_F(RenderTest, FramesLeftUnclearedAreTheFramesDrawnIntoClearedPictures) {
    struct Case {
        const char* name;
        Size size;
        Color background;
        double scale;
    };
    const Color cream = Color::rgb(250, 250, 245);
    const std::vector<Case> cases = {
        {"opaque on whole pixels", {120, 80}, cream, 2},
        {"opaque, whole pixels at scale 3 only", {40.333333333333336, 30}, cream, 3},
        {"opaque between pixels", {100.25, 70.5}, cream, 2},
        {"opaque between pixels at scale 1", {100.5, 70}, cream, 1},
        {"see-through", {120, 80}, Color::rgb(250, 250, 245, 0.5), 2},
        {"clear", {120, 80}, Color::clear(), 2},
        {"patterned", {120, 80}, Color::pattern(checkerPicture(Size{7, 5}, false)), 2},
    };
    auto scene = [](Size size) {
        auto holder = make<View>(Rect(0, 0, size.width, size.height));
        auto picture = make<ImageView>(Rect(4, 4, 60, 40)); // copied over a fill that leaves it out
        picture->setImage(checkerPicture(Size{60, 40}, true));
        holder->addSubview(picture);
        auto faded = make<View>(Rect(30.5, 20.25, 60, 40));
        faded->setBackgroundColor(Color::rgb(0, 90, 200, 0.4));
        holder->addSubview(faded);
        auto label = make<Label>(Rect(2.5, 46.5, 90, 20));
        label->setText("小熊 story");
        holder->addSubview(label);
        return holder;
    };
    auto dirty = [](Size size, double scale) {
        auto red = make<View>(Rect(0, 0, size.width, size.height));
        red->setBackgroundColor(Color::rgb(255, 0, 255));
        (void)Renderer::render(*red, scale, Color::rgb(255, 0, 255));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto holder = scene(c.size);
        const int w = static_cast<int>(std::ceil(c.size.width * c.scale));
        const int h = static_cast<int>(std::ceil(c.size.height * c.scale));
        cairo_surface_t* cleared = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(cleared);
        cairo_scale(cr, c.scale, c.scale);
        Renderer::drawAlone(cr, *holder, c.background);
        cairo_destroy(cr);
        const Image reference(cleared, c.scale);
        cairo_surface_destroy(cleared);
        dirty(c.size, c.scale);
        EXPECT_TRUE(pixelsOf(*Renderer::render(*holder, c.scale, c.background)) == pixelsOf(reference));
    }
    // The screen: painted black first, then its windows.
    window->addSubview(scene(Size{120, 80}));
    window->makeKeyAndVisible();
    const Rect screen = Screen::main().bounds();
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE("the screen at " + std::to_string(scale));
        cairo_surface_t* cleared = cairo_image_surface_create(
            CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(screen.width() * scale)),
            static_cast<int>(std::ceil(screen.height() * scale)));
        cairo_t* cr = cairo_create(cleared);
        cairo_scale(cr, scale, scale);
        Renderer::drawScreen(cr);
        cairo_destroy(cr);
        const Image reference(cleared, scale);
        cairo_surface_destroy(cleared);
        dirty(screen.size, scale);
        EXPECT_TRUE(pixelsOf(*Renderer::renderScreen(scale)) == pixelsOf(reference));
    }
}

// Whatever a view's drawing leaves changed in the drawing state (the path included), the views drawn after
// it, its siblings inside a plain panel and the panel's own siblings, draw as if it had changed nothing,
// with views drawn without saving the whole state and with every view saving it.
TEST_F(RenderTest, AViewsDrawingLeavesNothingToTheViewsAfterIt) {
    struct Leak {
        const char* name;
        std::function<void(cairo_t*)> leave;
    };
    const std::vector<Leak> leaks = {
        {"operator", [](cairo_t* cr) { cairo_set_operator(cr, CAIRO_OPERATOR_XOR); }},
        {"source", [](cairo_t* cr) { cairo_set_source_rgb(cr, 1, 0, 1); }},
        {"line width, dash, cap and join",
         [](cairo_t* cr) {
             const double dash[] = {3, 2};
             cairo_set_line_width(cr, 5);
             cairo_set_dash(cr, dash, 2, 1);
             cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
             cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
         }},
        {"fill rule", [](cairo_t* cr) { cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD); }},
        {"antialias", [](cairo_t* cr) { cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE); }},
        {"tolerance", [](cairo_t* cr) { cairo_set_tolerance(cr, 4); }},
        {"font options",
         [](cairo_t* cr) {
             cairo_font_options_t* options = cairo_font_options_create();
             cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
             cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
             cairo_set_font_options(cr, options);
             cairo_font_options_destroy(options);
         }},
        {"matrix",
         [](cairo_t* cr) {
             cairo_translate(cr, 7.25, 3);
             cairo_scale(cr, 1.5, 1.5);
         }},
        {"clip",
         [](cairo_t* cr) {
             cairo_rectangle(cr, 0, 0, 12.5, 9);
             cairo_clip(cr);
         }},
        {"path", [](cairo_t* cr) { cairo_rectangle(cr, 3, 3, 40, 25); }},
    };
    // A leaver first in a plain panel between pixels, views after it in the panel and after the panel.
    auto scene = [](const std::function<void(cairo_t*)>& leave) {
        auto holder = make<View>(Rect(0, 0, 120, 80));
        holder->setBackgroundColor(Color::rgb(250, 250, 245));
        auto panel = make<View>(Rect(2.5, 2.25, 110, 45));
        auto leaver = make<StateLeaver>(Rect(1, 1, 20, 14));
        leaver->leave = leave;
        panel->addSubview(leaver);
        auto filled = make<View>(Rect(22.5, 1, 20, 14));
        filled->setBackgroundColor(Color::rgb(40, 160, 90, 0.8));
        panel->addSubview(filled);
        panel->addSubview(make<SourcePainter>(Rect(44, 1, 20, 14)));
        panel->addSubview(make<StatePainter>(Rect(65.5, 0.5, 40, 20)));
        auto label = make<Label>(Rect(1.5, 22.5, 100, 18));
        label->setText("小熊 story");
        panel->addSubview(label);
        holder->addSubview(panel);
        holder->addSubview(make<StatePainter>(Rect(4.5, 50.5, 50, 26)));
        auto picture = make<ImageView>(Rect(60.25, 50.5, 30, 20));
        picture->setImage(checkerPicture(Size{30, 20}, false));
        holder->addSubview(picture);
        return holder;
    };
    Renderer::setKeepsLayers(false);
    for (const bool light : {true, false}) {
        Renderer::setLightViews(light);
        for (const double scale : {1.0, 2.0}) {
            auto clean = scene(nullptr);
            const std::vector<uint32_t> expected = pixelsOf(*Renderer::render(*clean, scale));
            for (const auto& leak : leaks) {
                SCOPED_TRACE(std::string(leak.name) + " at " + std::to_string(scale) +
                             (light ? ", light views" : ", every view saving"));
                auto leaky = scene(leak.leave);
                EXPECT_TRUE(pixelsOf(*Renderer::render(*leaky, scale)) == expected);
            }
        }
    }
    Renderer::setLightViews(true);
    Renderer::setKeepsLayers(true);
}

// A view whose drawing moves the user space and leaves it moved (breaking what a class declared to put
// back promises), over a subview.
class MovingDrawing : public View {
public:
    using View::View;
    void draw(cairo_t* cr, const Rect&) const override { cairo_translate(cr, 20, 0); }
};
class DeclaredMovingDrawing : public MovingDrawing {
public:
    using MovingDrawing::MovingDrawing;
};

// With light views, the drawing of a class declared to put back what it changes is not saved apart: the
// renderer takes the class at its word (here the moved user space reaches the subview). Undeclared classes
// are saved round, and every view saves when views are not light.
TEST_F(RenderTest, DrawingOfClassesDeclaredToPutBackIsNotSavedApart) {
    Renderer::setDrawingPutsBack(typeid(DeclaredMovingDrawing));
    Renderer::setKeepsLayers(false);
    auto dotAt = [](const ViewPtr& drawing, bool light) {
        auto holder = make<View>(Rect(0, 0, 60, 20));
        holder->setBackgroundColor(Color::whiteColor());
        auto dot = make<View>(Rect(0, 0, 10, 10));
        dot->setBackgroundColor(Color::rgb(0, 0, 255));
        drawing->addSubview(dot);
        holder->addSubview(drawing);
        Renderer::setLightViews(light);
        auto image = Renderer::render(*holder, 1.0);
        Renderer::setLightViews(true);
        return image->pixel(25, 5) == 0xFF0000FFu ? 20 : image->pixel(5, 5) == 0xFF0000FFu ? 0 : -1;
    };
    EXPECT_EQ(dotAt(make<MovingDrawing>(Rect(0, 0, 60, 20)), true), 0);
    EXPECT_EQ(dotAt(make<DeclaredMovingDrawing>(Rect(0, 0, 60, 20)), true), 20);
    EXPECT_EQ(dotAt(make<DeclaredMovingDrawing>(Rect(0, 0, 60, 20)), false), 0);
    Renderer::setKeepsLayers(true);
}

} // namespace
} // namespace ui
