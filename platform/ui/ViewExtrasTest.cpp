// A view's rarely used parts (layout handler, gesture recognisers, controller, running animations of its
// properties): a fresh view answers each as empty, and one set part reads back while every other keeps its
// default; taking a part away again, or asking to take away what was never there, leaves the view as a
// fresh one.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

class ViewExtrasTest : public UiTest {};

// Every such part of a view, as (name, whether it holds its default). `layouts` counts the runs of the
// handler the cases set; a layout is asked for here, so a handler that is still set shows.
std::vector<std::pair<std::string, bool>> partsAtDefault(View& view, const int& layouts) {
    const int before = layouts;
    view.setNeedsLayout();
    view.layoutIfNeeded();
    return {
        {"layoutHandler", layouts == before},
        {"gestureRecognizers", view.gestureRecognizers().empty()},
        {"viewController", view.viewController() == nullptr},
        {"running", !view.hasRunningAnimations() && view.presentationAlpha() == view.alpha() &&
                        view.presentationCenter() == view.center()},
    };
}

TEST_F(ViewExtrasTest, EachSetPartReadsBackAndLeavesTheOthersAtTheirDefaults) {
    int layouts = 0;
    auto tap = std::make_shared<TapGestureRecognizer>();
    auto controller = std::make_shared<ViewController>();
    struct Case {
        const char* part;
        std::function<void(View&)> set;
        std::function<bool(View&)> readsBack;
        std::function<void(View&)> takeAway;
    };
    const std::vector<Case> cases = {
        {"layoutHandler", [&](View& v) { v.setLayoutHandler([&](View&) { ++layouts; }); },
         [&](View& v) {
             const int before = layouts;
             v.setNeedsLayout();
             v.layoutIfNeeded();
             return layouts == before + 1;
         },
         [](View& v) { v.setLayoutHandler({}); }},
        {"gestureRecognizers", [&](View& v) { v.addGestureRecognizer(tap); },
         [&](View& v) {
             return v.gestureRecognizers() == std::vector<std::shared_ptr<GestureRecognizer>>{tap} &&
                    tap->view().get() == &v;
         },
         [&](View& v) { v.removeGestureRecognizer(tap); }},
        {"viewController", [&](View& v) { v.setViewController(controller); },
         [&](View& v) { return v.viewController() == controller; },
         [](View& v) { v.setViewController(nullptr); }},
        {"running",
         [](View& v) {
             View::animate(10, [&v] {
                 v.setAlpha(0.5);
                 v.setCenter(Point{25, 5});
             });
         },
         [](View& v) {
             return v.hasRunningAnimations() && v.alpha() == 0.5 && v.presentationAlpha() == 1.0 &&
                    v.center() == Point{25, 5} && v.presentationCenter() == Point{5, 5};
         },
         [this](View&) { advance(11); }},
    };
    auto fresh = make<View>(Rect(0, 0, 10, 10));
    window->addSubview(fresh);
    for (const auto& [part, atDefault] : partsAtDefault(*fresh, layouts)) {
        EXPECT_TRUE(atDefault) << "a fresh view's " << part;
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        auto view = make<View>(Rect(0, 0, 10, 10));
        window->addSubview(view);
        c.set(*view);
        EXPECT_TRUE(c.readsBack(*view));
        for (const auto& [part, atDefault] : partsAtDefault(*view, layouts)) {
            EXPECT_EQ(atDefault, part != c.part) << part;
        }
        c.takeAway(*view);
        for (const auto& [part, atDefault] : partsAtDefault(*view, layouts)) {
            EXPECT_TRUE(atDefault) << part << " after it was taken away";
        }
        view->removeFromSuperview();
    }
}

TEST_F(ViewExtrasTest, TakingAwayWhatAFreshViewNeverHadChangesNothing) {
    int layouts = 0;
    auto view = make<View>(Rect(0, 0, 10, 10));
    window->addSubview(view);
    auto tap = std::make_shared<TapGestureRecognizer>();
    view->removeGestureRecognizer(tap);
    view->setLayoutHandler({});
    view->setViewController(nullptr);
    EXPECT_EQ(tap->view(), nullptr);
    for (const auto& [part, atDefault] : partsAtDefault(*view, layouts)) {
        EXPECT_TRUE(atDefault) << part;
    }
    // A recogniser moves from one view to another; the first is left with none.
    auto other = make<View>(Rect(0, 0, 10, 10));
    window->addSubview(other);
    view->addGestureRecognizer(tap);
    other->addGestureRecognizer(tap);
    EXPECT_TRUE(view->gestureRecognizers().empty());
    EXPECT_EQ(other->gestureRecognizers().size(), 1u);
    EXPECT_EQ(tap->view(), other);
    // Adding it twice keeps one.
    other->addGestureRecognizer(tap);
    EXPECT_EQ(other->gestureRecognizers().size(), 1u);
}

TEST_F(ViewExtrasTest, AnAnimationEndsForTheViewsLeftWhenOneOfItsViewsGoes) {
    std::vector<bool> ended;
    auto kept = make<View>(Rect(0, 0, 10, 10));
    window->addSubview(kept);
    {
        auto gone = make<View>(Rect(0, 0, 10, 10));
        window->addSubview(gone);
        View::animate(
            10,
            [&] {
                gone->setAlpha(0.25);
                kept->setAlpha(0.5);
            },
            [&](bool finished) { ended.push_back(finished); });
        EXPECT_TRUE(gone->hasRunningAnimations());
        gone->removeFromSuperview();
    }
    EXPECT_TRUE(kept->hasRunningAnimations());
    advance(11);
    EXPECT_EQ(ended, std::vector<bool>{true});
    EXPECT_FALSE(kept->hasRunningAnimations());
    EXPECT_EQ(kept->presentationAlpha(), 0.5);
}

} // namespace
} // namespace ui
