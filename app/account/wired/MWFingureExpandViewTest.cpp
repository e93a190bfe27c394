// The full-screen avatar: the opening grows the picture to a centred square, taps count only after it.
#include <gtest/gtest.h>

#include "app/account/AccountTestSupport.h"
#include "app/account/MWFingureExpandView.h"
#include "app/shell/ShellTestSupport.h"

namespace account_test {
namespace {

// Opens a picture over the key window and checks that it ends as a centred square and that a tap
// closes it once the opening is over. The view goes into the window before its opening starts, and
// the test clock carries the animation, so a test can stand during it or just after it. A closed
// view is one without a superview.
class MWFingureExpandViewTest : public ShellTest {};

TEST_F(MWFingureExpandViewTest, GrowsToACentredSquareAndClosesOnlyOnATapAfterTheOpening) {
    launchLater();
    auto window = ui::Application::shared().keyWindow();
    ASSERT_TRUE(window);
    // Twice as wide as high, so a frame that kept the picture's proportions would fail below: at a
    // width of 320 it would be 160 high, not 320.
    auto picture = ui::Image::draw(ui::Size{40, 20}, 2.0, [](cairo_t*) {});
    auto source = std::make_shared<ui::ImageView>(picture);
    auto expand = MWFingureExpandView::initWithImage(source);
    EXPECT_EQ(expand->fingureView()->image(), picture);
    window->addSubview(expand);
    expand->showFromCenterToFullScreen();

    ui::TestDriver::tap(expand); // during the opening: nothing
    EXPECT_FALSE(ui::TestDriver::tapText(MWFingureExpandView::kCloseLabel)) << "nothing answers it yet";
    // Draining the loop first gives a removal queued by the tap its chance to happen, so the
    // superview shows that the tap was dropped and not just late.
    core::RunLoop::main()->runUntilIdle();
    EXPECT_TRUE(expand->superview());
    EXPECT_FALSE(expand->acceptsTaps());

    // The extra 0.01 s puts the clock past the end of the opening, and the loop then runs what is
    // due. Frame, alpha and acceptsTaps are final only after both.
    clock_.advance(MWFingureExpandView::kOpeningSeconds + 0.01);
    core::RunLoop::main()->runUntilIdle();
    const ui::Rect bounds = expand->bounds();
    const ui::Rect square = expand->fingureView()->frame();
    EXPECT_EQ(square.size.width, bounds.size.width);
    EXPECT_EQ(square.size.height, bounds.size.width) << "a wide picture is stretched to the square";
    EXPECT_EQ(square.origin.y, (bounds.size.height - bounds.size.width) / 2);
    EXPECT_EQ(expand->fingureView()->alpha(), 1.0);
    ASSERT_TRUE(expand->acceptsTaps());
    ui::TestDriver::tap(expand);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_FALSE(expand->superview());
}

// The open picture answers to its name, so the command mode's tap closes it as a touch does.
TEST_F(MWFingureExpandViewTest, TheOpenPictureClosesByItsAccessibleName) {
    launchLater();
    auto window = ui::Application::shared().keyWindow();
    ASSERT_TRUE(window);
    auto expand = MWFingureExpandView::initWithImage(
        std::make_shared<ui::ImageView>(ui::Image::draw(ui::Size{20, 20}, 2.0, [](cairo_t*) {})));
    window->addSubview(expand);
    expand->showFromCenterToFullScreen();
    clock_.advance(MWFingureExpandView::kOpeningSeconds + 0.01);
    core::RunLoop::main()->runUntilIdle();
    // The same call returned false during the opening in the test above.
    EXPECT_TRUE(ui::TestDriver::tapText(MWFingureExpandView::kCloseLabel));
    core::RunLoop::main()->runUntilIdle();
    EXPECT_FALSE(expand->superview());
}

} // namespace
} // namespace account_test
