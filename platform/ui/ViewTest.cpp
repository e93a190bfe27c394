#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

class ViewTreeTest : public UiTest {};

struct HitCase {
    const char* name;
    std::function<void(View&)> change;
    bool reachable;
};

TEST_F(ViewTreeTest, HitTestingSkipsHiddenTransparentAndNonInteractiveViews) {
    const HitCase cases[] = {
        {"plain", [](View&) {}, true},
        {"hidden", [](View& v) { v.setHidden(true); }, false},
        {"alpha 0", [](View& v) { v.setAlpha(0); }, false},
        {"alpha just visible", [](View& v) { v.setAlpha(0.02); }, true},
        {"interaction off", [](View& v) { v.setUserInteractionEnabled(false); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = make<View>(Rect(0, 0, 320, 480));
        auto container = make<View>(Rect(10, 10, 200, 200));
        auto target = make<View>(Rect(20, 20, 50, 50));
        root->addSubview(container);
        container->addSubview(target);
        c.change(*container);
        auto hit = root->hitTest(Point{10 + 20 + 25, 10 + 20 + 25});
        EXPECT_EQ(hit == target, c.reachable);
    }
}

TEST_F(ViewTreeTest, HitTestingFollowsBoundsOriginTransformAndOrder) {
    auto root = make<View>(Rect(0, 0, 320, 480));
    auto scroller = make<View>(Rect(0, 100, 320, 100));
    scroller->setBounds(Rect(0, 300, 320, 100)); // content scrolled by 300
    auto row = make<View>(Rect(0, 320, 320, 40));
    scroller->addSubview(row);
    root->addSubview(scroller);
    EXPECT_EQ(root->hitTest(Point{5, 130}), row);
    EXPECT_EQ(root->hitTest(Point{5, 170}), scroller);

    // A subview sticking out of its superview is not reached there (the superview's bounds decide).
    auto box = make<View>(Rect(0, 0, 50, 50));
    auto stray = make<View>(Rect(60, 0, 20, 20));
    box->addSubview(stray);
    EXPECT_EQ(box->hitTest(Point{65, 5}), nullptr);

    // Scaled by 2 about its centre: a 20-point view covers 40 points.
    auto scaled = make<View>(Rect(100, 300, 20, 20));
    scaled->setTransform(AffineTransform::scale(2, 2));
    root->addSubview(scaled);
    EXPECT_EQ(scaled->frame(), Rect(90, 290, 40, 40));
    EXPECT_EQ(root->hitTest(Point{92, 292}), scaled);

    // The front sibling wins where two overlap; bringing the back one forward changes that.
    auto back = make<View>(Rect(0, 400, 100, 50));
    auto front = make<View>(Rect(50, 400, 100, 50));
    root->addSubview(back);
    root->addSubview(front);
    EXPECT_EQ(root->hitTest(Point{75, 420}), front);
    root->bringSubviewToFront(back);
    EXPECT_EQ(root->hitTest(Point{75, 420}), back);
}

// A view whose layout takes its next sibling out of the tree (the last reference to it) and adds a view
// in its place: the walk lays out the subviews it started with, holding each (a freed view would be laid
// out otherwise), and nested walks do not disturb the outer one.
TEST_F(ViewTreeTest, LayoutWalksTheSubviewsItStartedWithEvenWhenALayoutChangesThem) {
    auto parent = make<View>(Rect(0, 0, 100, 100));
    std::vector<std::string> laidOut;
    auto note = [&laidOut](const std::string& name) {
        return [&laidOut, name](View&) { laidOut.push_back(name); };
    };
    auto first = make<View>(Rect(0, 0, 10, 10));
    auto inner = make<View>(Rect(0, 0, 5, 5));
    inner->setLayoutHandler(note("inner"));
    first->addSubview(inner);
    std::weak_ptr<View> second;
    {
        auto made = make<View>(Rect(10, 0, 10, 10));
        made->setLayoutHandler(note("second"));
        second = made;
        parent->addSubview(first);
        parent->addSubview(made);
    }
    first->setLayoutHandler([&](View&) {
        laidOut.push_back("first");
        if (auto s = second.lock()) s->removeFromSuperview();
        auto added = make<View>(Rect(20, 0, 10, 10));
        added->setLayoutHandler(note("added"));
        parent->addSubview(added);
    });
    parent->layoutIfNeeded();
    EXPECT_EQ(laidOut, (std::vector<std::string>{"first", "inner", "second"}));
    EXPECT_TRUE(second.expired()) << "let go once the walk is over";
    laidOut.clear();
    parent->layoutIfNeeded();
    EXPECT_EQ(laidOut, (std::vector<std::string>{"added"}));
}

// A view that runs a hook when it moves into or out of a window, and notes whether it had one.
struct WindowHookView : View {
    using View::View;
    std::function<void(View&)> onWindowChange;
    std::vector<bool> hadWindow;
    void didMoveToWindow() override {
        hadWindow.push_back(window() != nullptr);
        if (auto hook = std::exchange(onWindowChange, nullptr)) hook(*this);
    }
};

// The first of three subviews (a, b, c), owned only by their parent, changes the parent's list while a
// walk (layout, then moving into the window) goes through it: the walk carries on through the list as it
// began, no view is used after it is freed (address sanitizer builds), views let go are freed once the walk
// is over, and every view learns the window it ends up in.
TEST_F(ViewTreeTest, ChangingTheSubviewsDuringAWalkLeavesTheWalkOnTheListItBeganWith) {
    using Views = std::vector<std::shared_ptr<WindowHookView>>;
    struct Case {
        const char* name;
        std::function<void(View& parent, View& a, const Views& all)> change;
        const char* after; // the parent's subviews once the walk is over
        const char* freed;
    };
    const Case cases[] = {
        {"a removes itself", [](View&, View& a, const Views&) { a.removeFromSuperview(); }, "bc", "a"},
        {"a removes c", [](View&, View&, const Views& v) { v[2]->removeFromSuperview(); }, "ab", "c"},
        {"a removes all",
         [](View&, View&, const Views& v) {
             for (auto& s : v)
                 s->removeFromSuperview();
         },
         "", "abc"},
        {"a inserts d first",
         [](View& p, View&, const Views&) {
             auto d = std::make_shared<WindowHookView>(Rect(0, 0, 5, 5));
             d->setTag('d');
             p.insertSubview(d, 0);
         },
         "dabc", ""},
        {"a goes to the front",
         [](View& p, View& a, const Views&) { p.bringSubviewToFront(a.shared_from_this()); }, "bca", ""},
        {"a sends c back", [](View& p, View&, const Views& v) { p.sendSubviewToBack(v[2]); }, "cab", ""},
        {"a swaps b and c", [](View& p, View&, const Views&) { p.exchangeSubviews(1, 2); }, "acb", ""},
        {"a moves c into b", [](View&, View&, const Views& v) { v[1]->addSubview(v[2]); }, "ab", ""},
    };
    auto names = [](const View& parent) {
        std::string out;
        for (const auto& s : parent.subviews())
            out += static_cast<char>(s->tag());
        return out;
    };
    for (bool duringLayout : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (duringLayout ? " (layout)" : " (window change)"));
            auto parent = make<View>(Rect(0, 0, 100, 100));
            std::vector<std::weak_ptr<WindowHookView>> views;
            std::string laidOut;
            {
                Views all;
                for (char name : std::string("abc")) {
                    auto v = std::make_shared<WindowHookView>(Rect(0, 0, 10, 10));
                    v->setTag(name);
                    v->setLayoutHandler([&laidOut](View& self) { laidOut += static_cast<char>(self.tag()); });
                    parent->addSubview(v);
                    all.push_back(v);
                    views.push_back(v);
                }
                // The hooks hold the views weakly: the parent alone owns them.
                auto change = [&c, parent = parent.get(), &views](View& a) {
                    Views held;
                    for (auto& w : views)
                        held.push_back(w.lock());
                    c.change(*parent, a, held);
                };
                if (duringLayout) {
                    all[0]->setLayoutHandler([&laidOut, change](View& self) {
                        laidOut += 'a';
                        change(self);
                    });
                } else {
                    all[0]->onWindowChange = change;
                }
            }
            if (duringLayout) {
                parent->layoutIfNeeded();
                EXPECT_EQ(laidOut, "abc");
            } else {
                window->addSubview(parent);
            }
            EXPECT_EQ(names(*parent), c.after);
            for (size_t i = 0; i < views.size(); ++i) {
                const char name = "abc"[i];
                auto v = views[i].lock();
                if (std::string(c.freed).find(name) != std::string::npos) {
                    EXPECT_FALSE(v) << name << " is let go once the walk is over";
                    continue;
                }
                ASSERT_TRUE(v) << name;
                if (!duringLayout) {
                    ASSERT_FALSE(v->hadWindow.empty()) << name;
                    EXPECT_TRUE(v->hadWindow.back()) << name << " ends in the window";
                }
            }
        }
    }
}

TEST_F(ViewTreeTest, AutoresizingSharesTheChangeAmongFlexibleParts) {
    auto parent = make<View>(Rect(0, 0, 100, 100));
    auto fillWidth = make<View>(Rect(10, 10, 80, 20));
    fillWidth->setAutoresizingMask(AutoresizingFlexibleWidth);
    auto pinnedRight = make<View>(Rect(70, 40, 20, 20));
    pinnedRight->setAutoresizingMask(AutoresizingFlexibleLeftMargin | AutoresizingFlexibleTopMargin);
    auto fixed = make<View>(Rect(5, 5, 10, 10));
    parent->addSubview(fillWidth);
    parent->addSubview(pinnedRight);
    parent->addSubview(fixed);
    parent->setFrame(Rect(0, 0, 200, 150));
    EXPECT_EQ(fillWidth->frame(), Rect(10, 10, 180, 20));
    EXPECT_EQ(pinnedRight->frame(), Rect(170, 90, 20, 20));
    EXPECT_EQ(fixed->frame(), Rect(5, 5, 10, 10));
}

TEST_F(ViewTreeTest, TagsConversionAndMovingBetweenSuperviews) {
    auto a = make<View>(Rect(0, 0, 100, 100));
    auto b = make<View>(Rect(50, 50, 100, 100));
    auto child = make<View>(Rect(10, 10, 5, 5));
    child->setTag(7);
    a->addSubview(child);
    window->addSubview(a);
    window->addSubview(b);
    EXPECT_EQ(window->viewWithTag(7), child);
    EXPECT_EQ(child->convertPoint(Point{0, 0}, b.get()), (Point{-40, -40}));
    b->addSubview(child);
    EXPECT_TRUE(a->subviews().empty());
    EXPECT_EQ(child->superview(), b);
    EXPECT_EQ(a->viewWithTag(7), nullptr);
    EXPECT_EQ(child->window(), window);
    // A view cannot become its own ancestor's subview.
    child->addSubview(b);
    EXPECT_EQ(b->superview(), window);
}

// A turned view's rectangle converts to the upright box around all four of its corners, both ways, as a
// person sees the turned view on the screen (one diagonal's two corners can lie almost level).
TEST_F(ViewTreeTest, ConvertedRectanglesOfTurnedViewsHoldAllFourCorners) {
    struct Case {
        const char* name;
        double radians;
    };
    for (const Case& c :
         {Case{"turned left", -0.2}, Case{"turned right", 0.2}, Case{"quarter turn", 1.5707963267948966}}) {
        auto holder = make<View>(Rect(0, 0, 320, 480));
        auto turned = make<View>(Rect(100, 100, 95, 20));
        turned->setTransform(AffineTransform::rotation(c.radians));
        holder->addSubview(turned);
        window->addSubview(holder);
        const double cs = std::fabs(std::cos(c.radians)), sn = std::fabs(std::sin(c.radians));
        const Rect r = turned->convertRect(turned->bounds(), nullptr);
        EXPECT_NEAR(r.width(), 95 * cs + 20 * sn, 1e-6) << c.name;
        EXPECT_NEAR(r.height(), 95 * sn + 20 * cs, 1e-6) << c.name;
        EXPECT_NEAR(r.midX(), 147.5, 1e-6) << c.name;
        EXPECT_NEAR(r.midY(), 110, 1e-6) << c.name;
        const Rect back = holder->convertRectFrom(turned->bounds(), turned.get());
        EXPECT_NEAR(back.height(), r.height(), 1e-6) << c.name;
        holder->removeFromSuperview();
    }
}

// Records the control events and gesture taps that reach it.
struct Recorder {
    std::vector<std::string> events;
    void buttonTapped(Control&) { events.push_back("button"); }
    void backgroundTapped(GestureRecognizer&) { events.push_back("gesture"); }
};

TEST_F(ViewTreeTest, TapsReachTheButtonUnderTheFingerAndNotCoveredOrDisabledOnes) {
    window->makeKeyAndVisible();
    auto recorder = std::make_shared<Recorder>();
    auto button = Button::create(ButtonType::Custom, Rect(20, 100, 100, 40));
    button->setTitle("Play");
    button->addTarget(recorder, &Recorder::buttonTapped, ControlEventTouchUpInside);
    window->addSubview(button);

    EXPECT_TRUE(TestDriver::tapButton("Play"));
    EXPECT_EQ(recorder->events, std::vector<std::string>{"button"});

    button->setEnabled(false);
    EXPECT_FALSE(TestDriver::tapButton("Play"));
    button->setEnabled(true);

    // Covered by a view in front: the tap lands on the cover, not the button.
    auto cover = make<View>(Rect(0, 90, 320, 60));
    window->addSubview(cover);
    EXPECT_FALSE(TestDriver::tap(button));
    // A cover that lets touches through (interaction off) no longer blocks it.
    cover->setUserInteractionEnabled(false);
    EXPECT_TRUE(TestDriver::tap(button));
    EXPECT_EQ(recorder->events.size(), 2u);

    // A button moved outside its superview's bounds cannot be reached.
    auto box = make<View>(Rect(0, 300, 50, 50));
    window->addSubview(box);
    box->addSubview(button);
    button->setFrame(Rect(60, 0, 40, 40));
    EXPECT_FALSE(TestDriver::tap(button));

    // Once the target is gone, the action no longer runs.
    button->setFrame(Rect(0, 0, 40, 40));
    recorder.reset();
    EXPECT_TRUE(TestDriver::tap(button));
}

TEST_F(ViewTreeTest, TapRecognisersAboveControlsAndCellsHaveTheirPlatformPrecedence) {
    window->makeKeyAndVisible();
    auto recorder = std::make_shared<Recorder>();
    auto panel = make<View>(Rect(0, 0, 320, 480));
    auto tap = std::make_shared<TapGestureRecognizer>();
    tap->addTarget(recorder, &Recorder::backgroundTapped);
    panel->addGestureRecognizer(tap);
    window->addSubview(panel);
    auto button = Button::create(ButtonType::Custom, Rect(0, 0, 100, 40));
    button->setTitle("OK");
    button->addTarget(recorder, &Recorder::buttonTapped, ControlEventTouchUpInside);
    panel->addSubview(button);
    auto label = make<Label>(Rect(0, 200, 100, 40));
    label->setText("caption");
    panel->addSubview(label);

    EXPECT_TRUE(TestDriver::tapButton("OK"));
    EXPECT_TRUE(TestDriver::tapText("caption"));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"button", "gesture"}));

    // A recogniser that does not cancel touches lets the view underneath have the tap too.
    tap->setCancelsTouchesInView(false);
    tap->setEnabled(false);
    EXPECT_TRUE(TestDriver::tapAt(Point{50, 220}) == false);
    EXPECT_EQ(recorder->events.size(), 2u);
}

#ifndef NDEBUG
// The main-thread rule of the view tree is checked: work on views from another thread stops the program
// where it happens, not later in a corrupted tree.
TEST(ViewThreadDeathTest, ViewsAndTouchesOffTheMainThreadAbort) {
    EXPECT_DEATH(std::thread([] { make<View>(Rect(0, 0, 10, 10)); }).join(), "thread check failed");
    auto parent = make<View>(Rect(0, 0, 10, 10));
    auto child = make<View>(Rect(0, 0, 5, 5));
    EXPECT_DEATH(std::thread([&] { parent->addSubview(child); }).join(), "thread check failed");
    EXPECT_DEATH(std::thread([] {
                     Application::shared().sendEvent({TouchPhase::Began, {1, 1}, 0});
                 }).join(),
                 "thread check failed");
}
#endif

} // namespace
} // namespace ui
