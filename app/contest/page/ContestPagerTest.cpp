// The contest page's pager without a server: a page asked for slides there on the clock and its pages are
// told (the old one goes, the new one comes) once the slide has ended; a page asked for while a slide runs
// turns that slide, and only the last page asked is told; a finger's swipe tells its page once.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/contest/page/MWMatchRankController.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace {

constexpr double kPageWidth = 320;

struct PagerListener : MWGVContentViewDelegate {
    std::vector<std::string> told;
    std::vector<int> swipes;
    void didDisappearPage(int index) override { told.push_back("disappear " + std::to_string(index)); }
    void didAppearPage(int index) override { told.push_back("appear " + std::to_string(index)); }
    void didSwipPageStatistics(int index) override { swipes.push_back(index); }
};

using Told = std::vector<std::string>;

class ContestPagerTest : public ui::UiTest {
protected:
    void SetUp() override {
        ui::UiTest::SetUp();
        window->makeKeyAndVisible();
        makePager();
    }
    // A pager of four pages across the screen, at rest on the first.
    void makePager() {
        if (pager) pager->removeFromSuperview();
        listener = std::make_shared<PagerListener>();
        std::vector<std::shared_ptr<MWGVBaseView>> pages;
        for (int i = 0; i < 4; ++i)
            pages.push_back(ui::make<MWGVBaseView>(ui::Rect(0, 0, kPageWidth, 300)));
        pager = MWGVContentView::initWithFrame(ui::Rect(0, 100, kPageWidth, 300), pages, listener);
        window->addSubview(pager);
        ui::TestDriver::runDue();
    }
    // Where the pages are on screen now (the scroll view's shown offset).
    double shownOffset() const { return pager->scrollView()->presentationBounds().x(); }

    std::shared_ptr<PagerListener> listener;
    std::shared_ptr<MWGVContentView> pager;
};

TEST_F(ContestPagerTest, APageAskedForSlidesThereAndItsPagesAreToldOnceTheSlideHasEnded) {
    pager->scrollToPage(2);
    ui::TestDriver::runDue();
    EXPECT_TRUE(listener->told.empty());
    EXPECT_EQ(pager->currentPage(), 0);

    advance(0.07);
    EXPECT_GT(shownOffset(), 0);
    EXPECT_LT(shownOffset(), 2 * kPageWidth);
    EXPECT_TRUE(listener->told.empty()) << "told before the slide has ended";
    EXPECT_EQ(pager->currentPage(), 0);
    pager->scrollToPage(2); // asked again on the way: the slide goes on

    advance(0.1);
    EXPECT_EQ(listener->told, (Told{"disappear 0", "appear 2"}));
    EXPECT_EQ(pager->currentPage(), 2);
    EXPECT_DOUBLE_EQ(shownOffset(), 2 * kPageWidth);
    EXPECT_DOUBLE_EQ(pager->scrollView()->contentOffset().x, 2 * kPageWidth);
    advance(1);
    EXPECT_EQ(listener->told.size(), 2u);
    EXPECT_TRUE(listener->swipes.empty());
}

TEST_F(ContestPagerTest, APageOutsideThePagesOrTheShownOneIsIgnored) {
    for (int index : {-1, 4, 0}) {
        SCOPED_TRACE(index);
        pager->scrollToPage(index);
        EXPECT_FALSE(pager->scrollView()->hasRunningAnimations());
        advance(0.5);
        EXPECT_TRUE(listener->told.empty());
        EXPECT_EQ(pager->currentPage(), 0);
        EXPECT_DOUBLE_EQ(shownOffset(), 0);
    }
}

// A tab tapped while a slide runs: the slide turns from where it has got to (no jump) towards the page
// asked last, and the pages hear of that page alone, when the new slide ends.
TEST_F(ContestPagerTest, APageAskedForDuringASlideTurnsItAndOnlyTheLastOneIsTold) {
    struct Case {
        int first;
        int then;
        Told told;
        int page;
    };
    const std::vector<Case> cases = {
        {1, 2, {"disappear 0", "appear 2"}, 2},
        {2, 1, {"disappear 0", "appear 1"}, 1},
        {3, 0, {}, 0}, // back to the page shown: no page has gone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.then));
        makePager();
        pager->scrollToPage(c.first);
        advance(0.07);
        const double reached = shownOffset();
        pager->scrollToPage(c.then);
        ui::TestDriver::runDue();
        EXPECT_NEAR(shownOffset(), reached, 1e-6) << "the slide jumped";
        advance(0.1); // past the first slide's end
        EXPECT_TRUE(listener->told.empty());
        EXPECT_EQ(pager->currentPage(), 0);
        advance(0.1);
        EXPECT_EQ(listener->told, c.told);
        EXPECT_EQ(pager->currentPage(), c.page);
        EXPECT_DOUBLE_EQ(shownOffset(), c.page * kPageWidth);
        advance(1);
        EXPECT_EQ(listener->told, c.told);
    }
}

TEST_F(ContestPagerTest, AFingersSwipeTellsThePageItRestsOnOnce) {
    ASSERT_TRUE(ui::TestDriver::drag(pager->scrollView(), -200, 0));
    advance(1);
    EXPECT_EQ(listener->told, (Told{"disappear 0", "appear 1"}));
    EXPECT_EQ(listener->swipes, std::vector<int>{1});
    EXPECT_EQ(pager->currentPage(), 1);
    EXPECT_DOUBLE_EQ(shownOffset(), kPageWidth);

    // A swipe that comes back to the page shown tells nothing.
    ASSERT_TRUE(ui::TestDriver::drag(pager->scrollView(), -100, 0));
    advance(1);
    EXPECT_EQ(listener->told.size(), 2u);
    EXPECT_EQ(pager->currentPage(), 1);

    // A finger that takes the pages during a slide stops it where they are shown: the slide is dropped and
    // the page the swipe rests on is told, once.
    makePager();
    pager->scrollToPage(3);
    advance(0.05);
    const double shown = shownOffset();
    ASSERT_GT(shown, 0);
    ASSERT_LT(shown, 3 * kPageWidth - 200);
    ASSERT_TRUE(ui::TestDriver::drag(pager->scrollView(), -200, 0));
    advance(1);
    const int rest = static_cast<int>(std::lround((shown + 200) / kPageWidth));
    ASSERT_GT(rest, 0);
    EXPECT_EQ(listener->told, (Told{"disappear 0", "appear " + std::to_string(rest)}));
    EXPECT_EQ(pager->currentPage(), rest);
    EXPECT_DOUBLE_EQ(shownOffset(), rest * kPageWidth);
}

} // namespace
