// A block animation ends on the clock whatever its block changed. A block that changes nothing (an empty
// one, one that sets values the view already has, one whose changes are made without animating) completes
// like one that moves something: once, finished, when the clock passes delay + duration and not before; a
// zero duration completes at once (from the run loop, never inside the call). Callers go on from their
// completions, so a block that happens to change nothing must not leave them waiting for good.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/View.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

class BlockAnimationEndTest : public UiTest {};

using Done = std::function<void(bool)>;

struct EndCase {
    const char* name;
    // Starts the animation on `view`, its end reported to `done`.
    std::function<void(View& view, Done done)> start;
    double end;    // seconds after the start at which the completion runs
    bool animates; // whether the view shows something moving meanwhile
};

TEST_F(BlockAnimationEndTest, ABlockCompletesOnceWhenTheClockPassesItsEndWhetherOrNotItChangedAnything) {
    const std::vector<EndCase> cases = {
        {"an empty block", [](View&, Done done) { View::animate(0.5, {}, done); }, 0.5, false},
        {"an empty block after a delay",
         [](View&, Done done) { View::animate(0.5, 0.3, AnimationOptionNone, {}, done); }, 0.8, false},
        {"values the view already has",
         [](View& v, Done done) {
             View::animate(
                 0.4,
                 [&v] {
                     v.setAlpha(v.alpha());
                     v.setCenter(v.center());
                     v.setBackgroundColor(v.backgroundColor());
                 },
                 done);
         },
         0.4, false},
        {"changes made without animating",
         [](View& v, Done done) {
             View::animate(
                 0.4, 0.1, AnimationOptionNone,
                 [&v] { View::performWithoutAnimation([&v] { v.setAlpha(0.3); }); }, done);
         },
         0.5, false},
        {"the begin/commit form, nothing changed",
         [](View&, Done done) {
             View::beginAnimations("still");
             View::setAnimationDuration(0.3);
             View::setAnimationDidStopHandler([done](const std::string&, bool finished) { done(finished); });
             View::commitAnimations();
         },
         0.3, false},
        {"a zero duration, nothing changed", [](View&, Done done) { View::animate(0, {}, done); }, 0, false},
        {"a zero duration, a change",
         [](View& v, Done done) {
             View::animate(
                 0, [&v] { v.setAlpha(0.5); }, done);
         },
         0, false},
        {"a change, after a delay",
         [](View& v, Done done) {
             View::animate(
                 0.5, 0.2, AnimationOptionNone, [&v] { v.setAlpha(0); }, done);
         },
         0.7, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = make<View>(Rect(0, 0, 40, 40));
        view->setBackgroundColor(Color::redColor());
        window->addSubview(view);
        std::vector<bool> ended;
        c.start(*view, [&ended](bool finished) { ended.push_back(finished); });
        EXPECT_TRUE(ended.empty()) << "a completion never runs inside the call";
        EXPECT_EQ(view->hasRunningAnimations(), c.animates);
        if (c.end > 0) {
            advance(c.end - 0.05);
            EXPECT_TRUE(ended.empty()) << "ended before its time";
            advance(0.1);
        } else {
            TestDriver::runDue();
        }
        EXPECT_EQ(ended, std::vector<bool>{true});
        advance(1);
        EXPECT_EQ(ended, std::vector<bool>{true}) << "one end only";
        EXPECT_FALSE(view->hasRunningAnimations());
        view->removeFromSuperview();
    }
}

} // namespace
} // namespace ui
