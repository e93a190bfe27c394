// When a crawler's step has settled (a slide ended, the clock held, what never gets quiet) and whether a
// swiped pager came back.
#include <gtest/gtest.h>

#include "app/driver/CrawlerSettle.h"
#include "app/driver/CrawlerViews.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/player/MWStoryPlayerAction.h"
#include "platform/core/Timer.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace crawler_settle_test {

// A return counts if the pager ends at its start offset, or exactly one page from where the second
// swipe found it, in that swipe's direction. With 320-wide pages, start 0, found at 640 and end
// 320 passes as 640 - 320, though 320 is not the start.
TEST(CrawlerPagerTest, APagerComesBackToWhereItWasOrByOnePageFromWhereTheSwipeBackFoundIt) {
    struct Case {
        const char* name;
        double start, beforeBack, end;
        bool backward;
        bool cameBack;
    };
    const double w = 320;
    for (const auto& c : {
             Case{"on and back", 0, w, 0, true, true},
             Case{"back and on, from the last page", 2 * w, w, 2 * w, false, true},
             // The carousel paged on by itself between the swipes: the swipe back still goes back a page.
             Case{"paged on by its timer in between", 0, 2 * w, w, true, true},
             // Wrapped to the first page by its timer: the swipe back cannot go before the first.
             Case{"wrapped to the first page in between", 2 * w, 0, 0, true, false},
             Case{"the swipe back does not move it", 0, w, w, true, false},
             Case{"the swipe back goes the wrong way", 0, w, 2 * w, true, false},
             Case{"the swipe back skips a page", w, 3 * w, 0, true, false},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(crawler::pagerCameBack(c.start, c.beforeBack, c.end, w, c.backward), c.cameBack);
    }
}

class CrawlSettlerTest : public ui::UiTest {
protected:
    // The story player and the work queue are shared statics that outlive the fixture, and a
    // settle queues its marker on that queue, so both are dropped before the next test.
    void TearDown() override {
        MWStoryPlayerAction::clearPlayer();
        MWSingleOperationQueue::destoryQueue();
        UiTest::TearDown();
    }
};

TEST_F(CrawlSettlerTest, APushSettlesOnceItsSlideEndedAndTheMinimumPassed) {
    auto nav = ui::NavigationController::create(std::make_shared<ui::ViewController>());
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    nav->pushViewController(std::make_shared<ui::ViewController>(), true);
    // Without a slide under way here, the later check that none is running would prove nothing.
    ASSERT_TRUE(nav->isTransitioning());

    auto settled = CrawlSettler(60, 60).settle();
    EXPECT_TRUE(settled.settled) << settled.busy;
    EXPECT_FALSE(nav->isTransitioning());
    EXPECT_GE(settled.clockSeconds, CrawlSettler::kMinimum);
    // The slide (0.35) and the quiet time (0.5) end well before the 2.5 minimum, so the minimum
    // decides when this settle returns.
    EXPECT_LT(settled.clockSeconds, CrawlSettler::kMinimum + 1);
}

TEST_F(CrawlSettlerTest, AHeldClockSettlesWithTheSlideAloneSoThatATimerDueLaterDoesNotFire) {
    auto nav = ui::NavigationController::create(std::make_shared<ui::ViewController>());
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    int fired = 0;
    // Due a second after the slide's end: a settle with the minimum lets it fire, a held one does not.
    core::Timer pageOn(1.5, false, [&fired] { ++fired; });
    nav->pushViewController(std::make_shared<ui::ViewController>(), true);

    // With no minimum, the slide's 0.35 plus 0.5 of quiet make about 0.85 clock-seconds, short of
    // the timer's 1.5.
    auto held = CrawlSettler(60, 60).settle(0);
    EXPECT_TRUE(held.settled) << held.busy;
    EXPECT_FALSE(nav->isTransitioning());
    EXPECT_LT(held.clockSeconds, 1.5);
    EXPECT_EQ(fired, 0);

    // This settle adds at least 2.5 clock-seconds to the first one's, which carries the clock past
    // 1.5.
    auto full = CrawlSettler(60, 60).settle();
    EXPECT_TRUE(full.settled) << full.busy;
    EXPECT_EQ(fired, 1);
}

TEST_F(CrawlSettlerTest, AnAnimationThatRestartsForEverIsWaitedForOnlyAWhile) {
    auto spinner = ui::make<ui::View>(ui::Rect(0, 0, 20, 20));
    window->addSubview(spinner);
    window->makeKeyAndVisible();
    auto spin = std::make_shared<std::function<void()>>();
    // The function's own closure holds it weakly: a strong capture would be a cycle that keeps it
    // and the spinner alive after the test.
    std::weak_ptr<std::function<void()>> weakSpin = spin;
    *spin = [spinner, weakSpin] {
        // Each run flips the alpha between 0.2 and 1.0, so every restart has a change to animate.
        ui::View::animate(
            0.3, [spinner] { spinner->setAlpha(spinner->alpha() > 0.5 ? 0.2 : 1.0); },
            [weakSpin](bool) {
                if (auto again = weakSpin.lock()) (*again)();
            });
    };
    (*spin)();

    auto settled = CrawlSettler(60, 60).settle();
    EXPECT_TRUE(settled.settled) << settled.busy;
    EXPECT_GE(settled.clockSeconds, CrawlSettler::kEndlessAnimation);
    // Far below the budget of 60, this bound shows that the settler stopped waiting for the
    // animation instead of running out of clock.
    EXPECT_LT(settled.clockSeconds, CrawlSettler::kEndlessAnimation + 2);
}

TEST_F(CrawlSettlerTest, WhatNeverGetsQuietIsAHangThatSaysWhatWasBusy) {
    window->makeKeyAndVisible();
    ui::Application::shared().beginIgnoringInteractionEvents();
    auto settled = CrawlSettler(5, 60).settle();
    // The application object is shared, so the ignoring is ended before the checks and does not
    // reach later tests.
    ui::Application::shared().endIgnoringInteractionEvents();
    EXPECT_FALSE(settled.settled);
    EXPECT_EQ(settled.busy, "interaction events ignored");
    // The clock moves in whole steps, so the last one may carry it past the budget by up to 0.05.
    EXPECT_LE(settled.clockSeconds, 5 + CrawlSettler::kStep);
}

} // namespace crawler_settle_test
