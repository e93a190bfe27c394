// A scroll view's content moved as an animation of a given length: shown between its ends on the clock, its
// completion at the end; a move that replaces a running one carries on from where that one got to, and a
// finger's drag ends it unfinished.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

struct ScrollCounter : ScrollViewDelegate {
    int scrolls = 0;
    int decelerationEnds = 0;
    void scrollViewDidScroll(ScrollView&) override { ++scrolls; }
    void scrollViewDidEndDecelerating(ScrollView&) override { ++decelerationEnds; }
};

class ScrollViewTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window->makeKeyAndVisible();
        scroll = make<ScrollView>(Rect(0, 0, 100, 100));
        scroll->setContentSize(Size{400, 100});
        scroll->setPagingEnabled(true);
        scroll->setDelegate(counter);
        window->addSubview(scroll);
    }
    double shownX() const { return scroll->presentationBounds().x(); }

    std::shared_ptr<ScrollCounter> counter = std::make_shared<ScrollCounter>();
    std::shared_ptr<ScrollView> scroll;
    std::vector<bool> ended;
};

TEST_F(ScrollViewTest, AnAnimatedMoveOfTheContentRunsItsTimeAndThenCompletes) {
    scroll->animateContentOffset(Point{200, 0}, 0.2, [&](bool finished) { ended.push_back(finished); });
    EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 200); // the offset itself changes at once
    EXPECT_EQ(counter->scrolls, 1);
    EXPECT_TRUE(scroll->hasRunningAnimations());
    advance(0.1);
    EXPECT_GT(shownX(), 0);
    EXPECT_LT(shownX(), 200);
    EXPECT_TRUE(ended.empty());
    advance(0.15);
    EXPECT_EQ(ended, std::vector<bool>{true});
    EXPECT_DOUBLE_EQ(shownX(), 200);
    EXPECT_FALSE(scroll->hasRunningAnimations());

    // A move to where the content is shown has nothing to run: it still takes its time, then completes.
    scroll->animateContentOffset(Point{200, 0}, 0.2, [&](bool finished) { ended.push_back(finished); });
    EXPECT_FALSE(scroll->hasRunningAnimations());
    advance(0.15);
    EXPECT_EQ(ended, std::vector<bool>{true});
    advance(0.1);
    EXPECT_EQ(ended, (std::vector<bool>{true, true}));
}

TEST_F(ScrollViewTest, AMoveThatReplacesARunningOneCarriesOnFromWhereItGot) {
    scroll->animateContentOffset(Point{300, 0}, 0.2, [&](bool finished) { ended.push_back(finished); });
    advance(0.1);
    const double reached = shownX();
    ASSERT_GT(reached, 0);
    ASSERT_LT(reached, 300);
    scroll->animateContentOffset(Point{100, 0}, 0.2, [&](bool finished) { ended.push_back(finished); });
    TestDriver::runDue();
    EXPECT_NEAR(shownX(), reached, 1e-6);
    EXPECT_EQ(ended, std::vector<bool>{false}); // the first one, replaced
    advance(0.1);
    EXPECT_GT(shownX(), std::min(reached, 100.0));
    EXPECT_LT(shownX(), std::max(reached, 100.0));
    advance(0.15);
    EXPECT_EQ(ended, (std::vector<bool>{false, true}));
    EXPECT_DOUBLE_EQ(shownX(), 100);
}

TEST_F(ScrollViewTest, AFingerStopsAnAnimatedMoveWhereItIsShownAndDragsItOn) {
    scroll->animateContentOffset(Point{300, 0}, 0.2, [&](bool finished) { ended.push_back(finished); });
    advance(0.1);
    const double reached = shownX();
    ASSERT_GT(reached, 120);
    ASSERT_LT(reached, 280);
    ASSERT_TRUE(TestDriver::drag(scroll, 40, 0));
    TestDriver::runDue();
    EXPECT_EQ(ended, std::vector<bool>{false});
    EXPECT_DOUBLE_EQ(scroll->contentOffset().x, reached - 40);
    EXPECT_DOUBLE_EQ(shownX(), reached - 40);
    // It then rests on the page nearest.
    advance(ScrollView::kDecelerationDuration + 0.05);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 100 * std::round((reached - 40) / 100));
    EXPECT_EQ(counter->decelerationEnds, 1);
    EXPECT_EQ(ended.size(), 1u);
}

// A move asked while the content decelerates takes its place: the deceleration never ends.
TEST_F(ScrollViewTest, AnAnimatedMoveTakesOverFromADeceleration) {
    ASSERT_TRUE(TestDriver::drag(scroll, -40, 0));
    ASSERT_TRUE(scroll->isDecelerating());
    scroll->animateContentOffset(Point{300, 0}, 0.2, [&](bool finished) { ended.push_back(finished); });
    EXPECT_FALSE(scroll->isDecelerating());
    advance(1);
    EXPECT_EQ(ended, std::vector<bool>{true});
    EXPECT_EQ(counter->decelerationEnds, 0);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 300);
    EXPECT_DOUBLE_EQ(shownX(), 300);
}

// A list inside a pager: a stroke up and down scrolls the list, a sideways one goes on to the pager.
TEST_F(ScrollViewTest, ASidewaysStrokeOverAListThatCannotMoveSidewaysGoesToThePagerAroundIt) {
    auto list = make<ScrollView>(Rect(0, 0, 100, 100));
    list->setContentSize(Size{100, 400});
    scroll->addSubview(list);
    ASSERT_TRUE(TestDriver::drag(list, 0, -60));
    EXPECT_DOUBLE_EQ(list->contentOffset().y, 60);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 0);

    ASSERT_TRUE(TestDriver::drag(list, -70, 10));
    advance(1);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 100);
    EXPECT_EQ(counter->decelerationEnds, 1);
    EXPECT_DOUBLE_EQ(list->contentOffset().y, 60);
}

} // namespace
} // namespace ui
