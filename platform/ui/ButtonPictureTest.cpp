// A button draws its picture itself until someone asks for its picture view: the same pixels either way, and
// the view, once asked for, shows the picture at once.
#include <cairo.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/TestDriver.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

// A round mark on a clear ground (so that blending and alpha show), 30 x 24 points.
ImagePtr buttonMark() {
    return Image::draw(Size{30, 24}, 2.0, [](cairo_t* cr) {
        cairo_set_source_rgba(cr, 0.9, 0.3, 0.1, 0.8);
        // The end angle 6.3 is just past a full turn (2π is about 6.283), so the circle closes.
        // Its radius of 10 about (15, 12) spans x 5 to 25 and y 2 to 22, which leaves a clear
        // margin on every side.
        cairo_arc(cr, 15, 12, 10, 0, 6.3);
        cairo_fill(cr);
    });
}

using ButtonPictureTest = UiTest;

// Each case is set up on two equal buttons in separate parents, and only one of them is asked for
// imageView(). That call alone makes the view, so the other must not be asked until its pixels and
// subviews have been checked.
TEST_F(ButtonPictureTest, PictureDrawnByTheButtonMatchesItsPictureView) {
    struct Case {
        const char* name;
        std::function<void(Button&)> setUp;
    };
    const Case cases[] = {
        {"picture alone, centred", [](Button& b) { b.setImage(buttonMark()); }},
        {"a row's menu button: moved left by its inset",
         [](Button& b) {
             b.setImage(buttonMark());
             // The left inset of -22 widens the box to run from -22 to 50, so its centre moves
             // from 25 to 14: the picture shifts left by 11, half the inset.
             b.setImageEdgeInsets(EdgeInsets{0, -22, 0, 0});
         }},
        {"disabled: at half alpha",
         [](Button& b) {
             b.setImage(buttonMark());
             // adjustsImageWhenDisabled() starts true, so disabling is enough to fade the picture.
             b.setEnabled(false);
         }},
        {"picture and title, left aligned",
         [](Button& b) {
             b.setImage(buttonMark());
             b.setTitle("播放");
             b.setTitleColor(Color::black());
             b.setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
         }},
        {"picture larger than the button: squeezed",
         [](Button& b) {
             // Replaces the 50 x 60 frame with one smaller than the 30 x 24 mark in both
             // directions.
             b.setFrame(Rect(20, 20, 20, 16));
             b.setImage(buttonMark());
         }},
        {"missing picture by name: the placeholder",
         [](Button& b) { b.setImageNamed("no_such_button_picture.png"); }},
        {"picture over a background",
         [](Button& b) {
             b.setBackgroundImage(Image::draw(Size{4, 4}, 2.0, [](cairo_t* cr) {
                 cairo_set_source_rgb(cr, 0.2, 0.6, 0.9);
                 cairo_paint(cr);
             }));
             // The button is never highlighted here, so the normal picture set next is the one
             // that shows.
             b.setImage(buttonMark(), ControlStateHighlighted);
             b.setImage(buttonMark());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto drawn = make<View>(Rect(0, 0, 120, 80));
        auto own = Button::create(ButtonType::Custom, Rect(20, 10, 50, 60));
        c.setUp(*own);
        drawn->addSubview(own);

        auto viewed = make<View>(Rect(0, 0, 120, 80));
        auto withView = Button::create(ButtonType::Custom, Rect(20, 10, 50, 60));
        c.setUp(*withView);
        ASSERT_TRUE(withView->imageView());
        viewed->addSubview(withView);

        const ImagePtr ownPicture = Renderer::render(*drawn);
        EXPECT_TRUE(TestDriver::samePixels(*ownPicture, *Renderer::render(*viewed)));
        // Runs after rendering, so a view made during layout would be caught too.
        for (const auto& sub : own->subviews()) {
            EXPECT_FALSE(std::dynamic_pointer_cast<ImageView>(sub)) << "no picture view made";
        }
        // The same button, once asked for its view, still looks the same.
        ASSERT_TRUE(own->imageView());
        // Compares with the pixels kept from before the view existed.
        EXPECT_TRUE(TestDriver::samePixels(*ownPicture, *Renderer::render(*drawn)));
    }
}

TEST_F(ButtonPictureTest, APictureViewAskedForAfterLayoutShowsThePictureAtOnce) {
    auto b = Button::create(ButtonType::Custom, Rect(0, 0, 50, 60));
    // Kept so that the view can be checked for this very picture, not just an equal one.
    const ImagePtr mark = buttonMark();
    b->setImage(mark);
    b->setImageEdgeInsets(EdgeInsets{0, -22, 0, 0});
    b->setEnabled(false);
    window->addSubview(b);
    // Layout works out the picture's frame and alpha, which the view must already have when it is
    // made below with no further layout.
    window->layoutIfNeeded();

    const auto& view = b->imageView();
    EXPECT_EQ(view->image(), mark);
    EXPECT_EQ(view->superview(), b);
    // Across, the box from -22 to 50 has its centre at 14, and 14 - 30 / 2 = -1; down, (60 - 24) /
    // 2 = 18.
    EXPECT_EQ(view->frame(), Rect(-1, 18, 30, 24));
    EXPECT_EQ(view->alpha(), 0.5);

    // From then on the view follows the button's state.
    b->setEnabled(true);
    // The new alpha reaches the view through a layout.
    window->layoutIfNeeded();
    EXPECT_EQ(view->alpha(), 1);
}

TEST_F(ButtonPictureTest, AMissingBackgroundMakesThePictureViewSoThePictureLiesOverItsPlaceholder) {
    auto b = Button::create(ButtonType::Custom, Rect(0, 0, 50, 60));
    b->setBackgroundImageNamed("no_such_button_background.png");
    b->setImage(buttonMark());
    window->addSubview(b);
    window->layoutIfNeeded();
    bool made = false;
    // Looks through the subviews because calling imageView() would itself make the view and prove
    // nothing.
    for (const auto& sub : b->subviews()) {
        made = made || std::dynamic_pointer_cast<ImageView>(sub) != nullptr;
    }
    EXPECT_TRUE(made);
}

} // namespace
} // namespace ui
