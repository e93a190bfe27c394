// The radio feature's small classes: the touch-forwarding view and the landscape movie screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/player/radioui/MWMoviePlayerViewController.h"
#include "app/player/radioui/MWTouchView.h"
#include "platform/core/Clock.h"

namespace {

// Records the touch steps that reach it.
class StepRecorder : public ui::View {
public:
    using ui::View::View;
    std::vector<std::string> steps;
    void touchesBegan(const ui::Touch&) override { steps.push_back("began"); }
    void touchesMoved(const ui::Touch&) override { steps.push_back("moved"); }
    void touchesEnded(const ui::Touch&) override { steps.push_back("ended"); }
    void touchesCancelled(const ui::Touch&) override { steps.push_back("cancelled"); }
};

TEST(MWRadioSmallViewsTest, TouchViewHandsEveryStepToItsSuperviewAndAloneDropsThem) {
    auto below = ui::make<StepRecorder>(ui::Rect(0, 0, 100, 100));
    auto over = ui::make<MWTouchView>(ui::Rect(0, 0, 100, 100));
    ui::Touch touch;
    over->touchesBegan(touch); // no superview yet: nothing to hand on, nothing breaks
    below->addSubview(over);
    over->touchesBegan(touch);
    over->touchesMoved(touch);
    over->touchesCancelled(touch);
    over->touchesEnded(touch);
    EXPECT_EQ(below->steps, (std::vector<std::string>{"began", "moved", "cancelled", "ended"}));
}

TEST(MWRadioSmallViewsTest, MovieScreenTurnsOnlyToLandscape) {
    core::ManualClockScope clock;
    media::MoviePlayer::setDefaultLoading(media::MoviePlayer::Loading::StandIn);
    MWMoviePlayerViewController screen("http://127.0.0.1:1/radio/live.m3u8");
    ASSERT_TRUE(screen.moviePlayer());
    EXPECT_EQ(screen.moviePlayer()->contentURL(), "http://127.0.0.1:1/radio/live.m3u8");
    EXPECT_TRUE(screen.shouldAutorotate());
    EXPECT_EQ(screen.supportedInterfaceOrientations(),
              unsigned(ui::OrientationMaskLandscapeLeft | ui::OrientationMaskLandscapeRight));
    struct Case {
        ui::InterfaceOrientation orientation;
        bool accepted;
    } cases[] = {{ui::OrientationPortrait, false},
                 {ui::OrientationPortraitUpsideDown, false},
                 {ui::OrientationLandscapeLeft, true},
                 {ui::OrientationLandscapeRight, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(screen.shouldAutorotateToInterfaceOrientation(c.orientation), c.accepted) << c.orientation;
    }
    media::MoviePlayer::setDefaultLoading(media::MoviePlayer::Loading::Decode);
}

} // namespace
