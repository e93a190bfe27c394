#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <functional>
#include <typeinfo>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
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

std::vector<uint32_t> pixelsOf(const Image& image) {
    std::vector<uint32_t> out;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        for (int x = 0; x < image.pixelWidth(); ++x) {
            out.push_back(image.pixel(x, y));
        }
    }
    return out;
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
        Renderer::setLeavesOutCoveredFills(false);
        const long before = Renderer::coveredFillPixels();
        const ImagePtr reference = Renderer::render(*holder, 2.0);
        EXPECT_EQ(Renderer::coveredFillPixels(), before);
        Renderer::setLeavesOutCoveredFills(true);
        const ImagePtr drawn = Renderer::render(*holder, 2.0);
        EXPECT_EQ(Renderer::coveredFillPixels() > before, c.leavesOut);
        EXPECT_TRUE(pixelsOf(*drawn) == pixelsOf(*reference));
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
    // The picture's 60 x 40 pixels under the render's background and under the holder's, in three frames.
    EXPECT_EQ(Renderer::coveredFillPixels() - before, 3L * 2 * 60 * 40);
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
    EXPECT_EQ(Renderer::coveredFillPixels(), seeThrough);
    EXPECT_TRUE(changed == frames(false));
    Renderer::setLeavesOutCoveredFills(true);
}

} // namespace
} // namespace ui
