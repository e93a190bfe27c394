// The character's blinking eyes on the manual clock: the random pause between blinks, a blink's start and
// end, chains that go on by themselves, and cancel() ending every chain.
#include "app/player/radioui/MWRadioEyeBlink.h"

#include <gtest/gtest.h>

#include <deque>

#include "platform/core/Random.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/support/RandomTestSupport.h"

namespace eye_blink_test {

class EyeBlinkTest : public ui::UiTest {
protected:
    void TearDown() override {
        core::Random::setShared(nullptr);
        ui::UiTest::TearDown();
    }
    void script(std::deque<uint64_t> values) {
        core::Random::setShared(std::make_shared<testing_support::ScriptedRandom>(values));
    }
    // Fine steps: a timer fires at the first step at or after its due time.
    static void step(double seconds) { ui::TestDriver::advance(seconds, 0.01); }
    std::shared_ptr<ui::ImageView> eyes = std::make_shared<ui::ImageView>(ui::Rect(153, 100, 117, 63));
};

TEST_F(EyeBlinkTest, ThePauseIsFiveToNineSecondsOfThe32BitNumber) {
    struct Case {
        uint64_t random;
        uint32_t seconds;
    };
    const std::vector<Case> cases = {
        {0, 5}, {4, 9}, {5, 5}, {13, 8}, {0xFFFFFFFFu, 5}, {0x100000003ull, 8}, {UINT64_MAX, 5}};
    for (const auto& c : cases) {
        script({c.random});
        EXPECT_EQ(MWRadioEyeBlink::randomTime(), c.seconds) << c.random;
    }
}

TEST_F(EyeBlinkTest, ABlinkStartsATenthLaterAndLeavesNoPicture) {
    script({2, 4}); // pauses of 7 and 9 seconds after the first blink
    MWRadioEyeBlink blink(eyes);
    eyes->setImageNamed("radio_eyes_02.png"); // a picture left over goes with the blink's end
    blink.schedule(3);

    // Each blink, `gap` seconds after the previous one's due time: nothing just before, the animation
    // from 0.1 s after for 0.2 s, then no picture.
    double sinceDue = 0;
    for (double gap : {3.0, 7.0, 9.0}) {
        step(gap - sinceDue - 0.05);
        EXPECT_FALSE(eyes->isAnimating()) << gap;
        if (gap == 3.0) {
            EXPECT_TRUE(eyes->animationImages().empty());
        }
        step(0.2);
        EXPECT_TRUE(eyes->isAnimating()) << gap;
        EXPECT_EQ(eyes->animationImages().size(), 3u);
        EXPECT_EQ(eyes->animationDuration(), MWRadioEyeBlink::kBlinkDuration);
        EXPECT_EQ(eyes->animationRepeatCount(), 1);
        step(0.2);
        EXPECT_FALSE(eyes->isAnimating()) << gap;
        EXPECT_FALSE(eyes->image()) << gap;
        sinceDue = 0.35;
    }
    EXPECT_EQ(blink.pendingChains(), 1u);
}

TEST_F(EyeBlinkTest, CancelEndsEveryChainAndABlinkUnderWay) {
    MWRadioEyeBlink blink(eyes);
    blink.schedule(3);
    blink.schedule(5);
    EXPECT_EQ(blink.pendingChains(), 2u);
    blink.cancel();
    EXPECT_EQ(blink.pendingChains(), 0u);
    advance(60);
    EXPECT_TRUE(eyes->animationImages().empty());

    // Cancelled between the blink's pictures and its start: it never starts.
    blink.schedule(1);
    advance(1.05);
    ASSERT_EQ(eyes->animationImages().size(), 3u);
    blink.cancel();
    advance(1);
    EXPECT_FALSE(eyes->isAnimating());
    EXPECT_FALSE(eyes->image());
}

} // namespace eye_blink_test
