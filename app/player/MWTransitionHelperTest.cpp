// The cube turn between two screens: while it runs both faces sit in a depth-keeping transform view and
// refuse touches; it ends (on the clock) with the new view facing the viewer as a plain child of the old
// view's parent, and the old view out of every tree. The immediate swap and an unknown type.
#include "app/player/MWTransitionHelper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "platform/ui/Animation.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace {

bool transformsNear(const ui::Transform3D& a, const ui::Transform3D& b) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            if (std::abs(a.m[i][j] - b.m[i][j]) > 1e-9) {
                return false;
            }
        }
    }
    return true;
}

class MWTransitionHelperTest : public ui::UiTest {
protected:
    void SetUp() override {
        ui::UiTest::SetUp();
        makeViews();
    }
    void makeViews() {
        calls.clear();
        parent = ui::make<ui::View>(ui::Rect(0, 0, 320, 480));
        below = ui::make<ui::View>(ui::Rect(0, 0, 10, 10));
        from = ui::make<ui::View>(ui::Rect(0, 0, 320, 480));
        to = ui::make<ui::View>(ui::Rect(5, 5, 100, 100));
        parent->addSubview(below);
        parent->addSubview(from);
    }
    void turn(int type) {
        MWTransitionHelper::cubicChangeView(from, to, type,
                                            [this](bool finished) { calls.push_back(finished); });
    }
    ui::ViewPtr parent, below, from, to;
    std::vector<bool> calls;
};

TEST_F(MWTransitionHelperTest, ATurnEndsWithTheNewViewFacingTheViewerInTheOldViewsPlace) {
    for (int type : {MWTransitionHelper::kTurnLeft, MWTransitionHelper::kTurnRight}) {
        SCOPED_TRACE(type);
        makeViews();
        turn(type);

        // Turning: both faces inside the transform view, which is the parent's last child.
        ASSERT_EQ(parent->subviews().size(), 2u);
        auto cube = parent->subviews().back();
        EXPECT_TRUE(cube->layer().preservesDepth());
        EXPECT_EQ(cube->subviews(), (std::vector<ui::ViewPtr>{from, to}));
        // The old view's place (centre and size: the turned face has no flat frame).
        EXPECT_EQ(to->center(), (ui::Point{160, 240}));
        EXPECT_EQ(to->bounds().size, (ui::Size{320, 480}));
        EXPECT_FALSE(from->isUserInteractionEnabled());
        EXPECT_FALSE(to->isUserInteractionEnabled());
        auto animation = cube->layer().animationForKey(MWTransitionHelper::kAnimationKey);
        ASSERT_NE(animation, nullptr);
        EXPECT_DOUBLE_EQ(animation->duration(), 0.25);
        // The new face stands at a right angle; the cube's end turns it back so that, seen through the
        // cube, it is exactly the flat perspective view: it faces the viewer.
        const double side = type == MWTransitionHelper::kTurnLeft ? -1 : 1;
        EXPECT_TRUE(transformsNear(to->layer().transform(), MWTransitionHelper::turnedAboutAxisBehind(
                                                                {}, side * std::numbers::pi / 2, 160)));
        EXPECT_TRUE(transformsNear(to->layer().transform().concat(cube->layer().transform()),
                                   MWTransitionHelper::perspective()));
        // A quarter turn moves the new face's near edge: its left edge (type 1) comes from the right.
        const auto& m = to->layer().transform().m;
        EXPECT_NEAR(m[0][0], 0, 1e-12);

        advance(0.2);
        EXPECT_TRUE(calls.empty());
        advance(0.1);
        ASSERT_EQ(calls, std::vector<bool>{true});
        EXPECT_EQ(parent->subviews(), (std::vector<ui::ViewPtr>{below, to}));
        EXPECT_TRUE(to->layer().transform().isIdentity());
        EXPECT_EQ(to->frame(), ui::Rect(0, 0, 320, 480));
        EXPECT_TRUE(to->isUserInteractionEnabled());
        EXPECT_EQ(from->superview(), nullptr);
        EXPECT_FALSE(from->isUserInteractionEnabled());
        EXPECT_EQ(cube->superview(), nullptr);
        advance(1);
        EXPECT_EQ(calls.size(), 1u);
    }
}

TEST_F(MWTransitionHelperTest, TheTurnIsDrawnWithPerspective) {
    from->setBackgroundColor(ui::Color::redColor());
    to->setBackgroundColor(ui::Color::blueColor());
    auto colours = [this] {
        auto picture = ui::Renderer::render(*parent, 1, ui::Color::whiteColor());
        int red = 0, blue = 0;
        for (int y = 0; y < picture->pixelHeight(); y += 4) {
            for (int x = 0; x < picture->pixelWidth(); x += 4) {
                const uint32_t p = picture->pixel(x, y) & 0xffffff;
                red += p == 0xff0000 ? 1 : 0;
                blue += p == 0x0000ff ? 1 : 0;
            }
        }
        return std::pair{red, blue};
    };
    turn(MWTransitionHelper::kTurnLeft);
    auto [redAtStart, blueAtStart] = colours();
    EXPECT_GT(redAtStart, 9000) << "the old face fills the screen";
    EXPECT_EQ(blueAtStart, 0) << "the new face stands edge-on";
    advance(0.12);
    auto [redHalfway, blueHalfway] = colours();
    EXPECT_GT(redHalfway, 100);
    EXPECT_GT(blueHalfway, 100);
    EXPECT_LT(redHalfway, redAtStart);
}

TEST_F(MWTransitionHelperTest, TheSwapIsImmediateAndAnUnknownTypeRunsWithoutATurn) {
    turn(MWTransitionHelper::kSwap);
    EXPECT_EQ(parent->subviews(), (std::vector<ui::ViewPtr>{below, to}));
    EXPECT_EQ(from->superview(), nullptr);
    advance(1);
    EXPECT_TRUE(calls.empty());

    makeViews();
    turn(7);
    auto cube = parent->subviews().back();
    EXPECT_TRUE(transformsNear(to->layer().transform(), MWTransitionHelper::perspective()));
    EXPECT_TRUE(transformsNear(cube->layer().transform(), MWTransitionHelper::perspective()));
    advance(0.3);
    EXPECT_EQ(calls, std::vector<bool>{true});
    EXPECT_EQ(parent->subviews(), (std::vector<ui::ViewPtr>{below, to}));
    EXPECT_TRUE(to->layer().transform().isIdentity());
}

TEST_F(MWTransitionHelperTest, AViewWithoutAParentIsNotTurned) {
    from->removeFromSuperview();
    turn(MWTransitionHelper::kTurnLeft);
    advance(1);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(to->superview(), nullptr);
    EXPECT_TRUE(from->isUserInteractionEnabled());
}

} // namespace
