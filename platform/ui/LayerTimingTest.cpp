// A layer's timing (speed, time offset, begin time): its keyed animations run on its local time, so a
// layer can be frozen where its animations are and let go on from there later.
#include <gtest/gtest.h>

#include "platform/ui/Animation.h"
#include "platform/ui/View.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

constexpr double kTurn = 6.2831855;

class LayerTimingTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        view = make<View>(Rect(0, 0, 31, 31));
        window->addSubview(view);
    }
    // One turn a second, linear, `repeat` times (forever by default).
    static BasicAnimation spin(double repeat = Animation::kRepeatForever) {
        BasicAnimation a("transform.rotation.z");
        a.setFromValue(0.0);
        a.setToValue(kTurn);
        a.setDuration(1.0);
        a.setRepeatCount(repeat);
        a.setTimingFunction(TimingFunction::Linear);
        return a;
    }
    double angle() const { return view->layer().presentationScalar("transform.rotation.z").value_or(-1); }
    // The two steps a screen takes to freeze a layer and to let it go on.
    void pause() {
        Layer& layer = view->layer();
        const double paused = layer.convertTime(currentMediaTime());
        layer.setSpeed(0);
        layer.setTimeOffset(paused);
    }
    void resume() {
        Layer& layer = view->layer();
        const double paused = layer.timeOffset();
        layer.setSpeed(1);
        layer.setTimeOffset(0);
        layer.setBeginTime(0);
        layer.setBeginTime(layer.convertTime(currentMediaTime()) - paused);
    }

    std::shared_ptr<View> view;
};

TEST_F(LayerTimingTest, APausedLayerHoldsItsAnimationWhereItWasAndResumesFromThere) {
    view->layer().addAnimation(spin(), "loadingAnimation");
    advance(0.25);
    EXPECT_NEAR(angle(), kTurn / 4, 1e-5);

    pause();
    advance(10.3);
    EXPECT_NEAR(angle(), kTurn / 4, 1e-5);
    EXPECT_EQ(view->layer().speed(), 0);

    resume();
    EXPECT_NEAR(angle(), kTurn / 4, 1e-5) << "no jump on resuming";
    advance(0.25);
    EXPECT_NEAR(angle(), kTurn / 2, 1e-5);

    // A second pause and resume keep counting from where the layer stood.
    pause();
    advance(3);
    resume();
    advance(0.25);
    EXPECT_NEAR(angle(), kTurn * 3 / 4, 1e-5);
}

// The end of a finite animation follows the layer's time: never while frozen, and after a resume only once
// the rest of its running time has passed.
TEST_F(LayerTimingTest, AnAnimationEndsOnTheLayersTimeNotWhileItIsFrozen) {
    std::vector<bool> ends;
    auto once = spin(1);
    once.setCompletion([&ends](bool finished) { ends.push_back(finished); });
    view->layer().addAnimation(once, "once");
    advance(0.4);
    pause();
    advance(5);
    EXPECT_TRUE(ends.empty());
    ASSERT_NE(view->layer().animationForKey("once"), nullptr);

    resume();
    advance(0.55);
    EXPECT_TRUE(ends.empty());
    EXPECT_NEAR(angle(), kTurn * 0.95, 1e-5);
    advance(0.1);
    EXPECT_EQ(ends, (std::vector<bool>{true}));
    EXPECT_EQ(view->layer().animationForKey("once"), nullptr);
}

TEST_F(LayerTimingTest, AnAnimationAddedToAFrozenLayerWaitsAtItsStartAndRunsFasterAtAHigherSpeed) {
    pause();
    view->layer().addAnimation(spin(), "loadingAnimation");
    advance(2);
    EXPECT_NEAR(angle(), 0, 1e-5);
    resume();
    view->layer().setSpeed(2);
    // The local time now runs twice as fast from the layer's begin time, so it jumps; what counts is the
    // rate from here on.
    const double before = angle();
    advance(0.1);
    EXPECT_NEAR(std::fmod(angle() - before + kTurn, kTurn), kTurn * 0.2, 1e-5);
}

TEST_F(LayerTimingTest, ConvertTimeMapsMediaTimeAndOtherLayersTimeIntoTheLayers) {
    Layer& layer = view->layer();
    layer.setBeginTime(10);
    layer.setSpeed(2);
    layer.setTimeOffset(3);
    EXPECT_DOUBLE_EQ(layer.convertTime(15), (15 - 10) * 2 + 3);
    auto other = make<View>(Rect(0, 0, 1, 1));
    other->layer().setBeginTime(4);
    other->layer().setSpeed(0.5);
    // Local 6 of the other layer is media 4 + 6 / 0.5 = 16, which is (16 - 10) * 2 + 3 here.
    EXPECT_DOUBLE_EQ(layer.convertTime(6, &other->layer()), 15);
    EXPECT_DOUBLE_EQ(layer.localTime(), layer.convertTime(currentMediaTime()));
}

// A cumulative animation's repeats add up: an eighth of a turn every 0.2 s keeps turning (0.3 s is an eighth
// and a half, 1.7 s eight and a half eighths), a moved point keeps moving, and a finite run ends where its
// last repeat does; without the flag each repeat starts again from its first value.
TEST_F(LayerTimingTest, ACumulativeAnimationsRepeatsAddUp) {
    constexpr double kEighth = kTurn / 8;
    struct Case {
        double at;
        double cumulative;
        double plain;
    };
    const Case cases[] = {{0.1, kEighth / 2, kEighth / 2},
                          {0.3, kEighth * 1.5, kEighth / 2},
                          {1.7, kEighth * 8.5, kEighth / 2},
                          {3.0, kEighth * 10, kEighth}}; // ten repeats: ended at 2 s, not removed
    for (bool cumulative : {true, false}) {
        auto spinner = make<View>(Rect(0, 0, 10, 10));
        window->addSubview(spinner);
        BasicAnimation turn("transform.rotation.z");
        turn.setFromValue(0.0);
        turn.setToValue(kEighth);
        turn.setDuration(0.2);
        turn.setRepeatCount(10);
        turn.setRemovedOnCompletion(false);
        turn.setTimingFunction(TimingFunction::Linear);
        turn.setCumulative(cumulative);
        spinner->layer().addAnimation(turn, "animation");
        double now = 0;
        for (const Case& c : cases) {
            advance(c.at - now);
            now = c.at;
            EXPECT_NEAR(spinner->layer().presentationScalar("transform.rotation.z").value_or(-1),
                        cumulative ? c.cumulative : c.plain, 1e-5)
                << (cumulative ? "cumulative" : "plain") << " at " << c.at;
        }
        spinner->removeFromSuperview();
    }

    BasicAnimation slide("position");
    slide.setFromValue(Point{0, 0});
    slide.setToValue(Point{10, 5});
    slide.setDuration(1.0);
    slide.setRepeatCount(Animation::kRepeatForever);
    slide.setTimingFunction(TimingFunction::Linear);
    slide.setCumulative(true);
    EXPECT_EQ(std::get<Point>(*slide.valueAt(2.5)), (Point{25, 12.5}));
}

} // namespace
} // namespace ui
