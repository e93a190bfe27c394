// The drawing state round views: views drawn without saving it all (Renderer::setLightViews) come out as
// with it, and what a view's drawing leaves changed reaches no view after it.
#include <gtest/gtest.h>

#include <cairo.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/RenderTestSupport.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"

namespace ui {
namespace {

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
