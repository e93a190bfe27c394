// Background fills left out under what covers them (Renderer::setLeavesOutCoveredFills).
#include <gtest/gtest.h>

#include <cairo.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/RenderTestSupport.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"

namespace ui {
namespace {

// Fills left out under opaque pictures: the frame must be the same pixel for pixel as filling everything,
// and the fill is left out only where a picture is sure to be copied over it.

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

} // namespace
} // namespace ui
