// Animations a test leaves running: the main loop cleared at a test's end takes their ends with it, and a
// completion that holds its own views keeps them for good. Animator::abandonAll() drops every running
// animation, block and keyed, without running its completion, so what it held goes; animations started
// afterwards run and end as usual.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

class AbandonedAnimationsTest : public UiTest {};

TEST_F(AbandonedAnimationsTest, AbandonedAnimationsLetGoOfWhatTheirCompletionsHeldWithoutRunningThem) {
    struct Case {
        const char* name;
        // Starts an animation on `view` whose completion holds the view; `ran` counts completions run.
        std::function<void(const ViewPtr& view, int& ran)> start;
    };
    const std::vector<Case> cases = {
        {"block",
         [](const ViewPtr& view, int& ran) {
             View::animate(
                 1, [&] { view->setAlpha(0.5); }, [view, &ran](bool) { ++ran; });
         }},
        {"begin and commit",
         [](const ViewPtr& view, int& ran) {
             View::beginAnimations("fade");
             View::setAnimationDuration(1);
             View::setAnimationDidStopHandler([view, &ran](const std::string&, bool) { ++ran; });
             view->setAlpha(0.5);
             View::commitAnimations();
         }},
        {"keyed",
         [](const ViewPtr& view, int& ran) {
             BasicAnimation fade("opacity");
             fade.setFromValue(1.0);
             fade.setToValue(0.0);
             fade.setDuration(1);
             fade.setCompletion([view, &ran](bool) { ++ran; });
             view->layer().addAnimation(fade, "fade");
         }},
        {"presentation",
         [](const ViewPtr& view, int&) {
             // The presenter's view is `view`: the slide's completion holds presenter and presented.
             auto presenter = std::make_shared<ViewController>();
             presenter->setView(view);
             presenter->presentViewController(std::make_shared<ViewController>(), true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int ran = 0;
        std::weak_ptr<View> held;
        {
            auto view = make<View>(Rect(0, 0, 10, 10));
            held = view;
            c.start(view, ran);
        }
        core::RunLoop::main()->clear(); // the test's end: the animation's end goes with the loop's work

        Animator::abandonAll();
        EXPECT_TRUE(held.expired()) << "the view outlived the abandon";
        advance(2);
        EXPECT_EQ(ran, 0);
    }

    // Afterwards an animation runs and ends as usual.
    auto view = make<View>(Rect(0, 0, 10, 10));
    window->addSubview(view);
    std::vector<bool> ended;
    View::animate(
        1, [&] { view->setAlpha(0.5); }, [&](bool finished) { ended.push_back(finished); });
    EXPECT_TRUE(view->hasRunningAnimations());
    advance(1.5);
    EXPECT_EQ(ended, std::vector<bool>{true});
    EXPECT_FALSE(view->hasRunningAnimations());
}

} // namespace
} // namespace ui
