// The screen audit's control rules: controls a tap cannot reach, controls outside the window or under the
// tab bar, and small touch targets.
#include "platform/ui/testing/ScreenAuditTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

namespace ui {
namespace {

// ---- Controls a tap cannot reach ----

TEST_F(ScreenAuditTest, ControlsATapAtTheirCentreDoesNotReachAreCovered) {
    // Each case builds its own window content and names the one CoveredControl finding it must
    // give. The audit taps a control's centre, so the frames are chosen by whether that single
    // point is hidden, not by how much of the control is.
    struct Case {
        const char* name;
        std::function<void(Window&)> build;
        const char* covered; // the finding's path, nullptr for none
    };
    auto button = [](Rect frame) {
        auto b = Button::create(ButtonType::Custom, frame);
        b->setTitle("播放");
        b->setTitleColor(Color::black());
        return b;
    };
    // A plain view takes the tap that lands on it, so anything beneath it at that point is out of
    // reach. The colour plays no part in that.
    auto cover = [](Rect frame) {
        auto v = make<View>(frame);
        v->setBackgroundColor(Color::rgb(240, 240, 240));
        return v;
    };
    const Case cases[] = {
        {"a button under a view added after it",
         [&](Window& w) {
             // The button's centre is (10 + 50, 100 + 22) = (60, 122). The cover spans y 80 to 180
             // and is added later, so it is in front and gets the tap.
             w.addSubview(button(Rect(10, 100, 100, 44)));
             w.addSubview(cover(Rect(0, 80, 320, 100)));
         },
         "Window/Button"},
        {"a button over a view",
         [&](Window& w) {
             // The same two frames as above with only the order of adding swapped, which shows
             // that front-to-back order decides the result and not mere overlap.
             w.addSubview(cover(Rect(0, 80, 320, 100)));
             w.addSubview(button(Rect(10, 100, 100, 44)));
         },
         nullptr},
        {"a button under a label, which lets taps through",
         [&](Window& w) {
             w.addSubview(button(Rect(10, 100, 100, 44)));
             w.addSubview(screenAuditLabel("提示", Rect(0, 80, 320, 100)));
         },
         nullptr},
        {"a disabled button under a view",
         [&](Window& w) {
             auto b = button(Rect(10, 100, 100, 44));
             // Only enabled controls are judged, so the same layout that fails in the first case
             // gives no finding here.
             b->setEnabled(false);
             w.addSubview(b);
             w.addSubview(cover(Rect(0, 80, 320, 100)));
         },
         nullptr},
        {"the second of two buttons, under a view",
         [&](Window& w) {
             // In the holder's coordinates the cover spans y 90 to 150. The first button's centre
             // is at y 22 and stays free, the second's is at y 122 and is hidden. The path index
             // counts subviews of the same class only, so the cover does not affect "Button[1]",
             // and the single holder gets no index.
             auto holder = make<View>(Rect(0, 60, 320, 200));
             holder->addSubview(button(Rect(10, 0, 100, 44)));
             holder->addSubview(button(Rect(10, 100, 100, 44)));
             holder->addSubview(cover(Rect(0, 90, 320, 60)));
             w.addSubview(holder);
         },
         "Window/View/Button[1]"},
        {"a button behind an overlay over the whole window, which is the screen now",
         [&](Window& w) {
             w.addSubview(button(Rect(10, 100, 100, 44)));
             // A view as large as the window counts as the presented screen. The button behind it
             // is then not judged, while the one inside it is judged and reachable at (60, 322).
             auto overlay = cover(w.bounds());
             overlay->addSubview(button(Rect(10, 300, 100, 44)));
             w.addSubview(overlay);
         },
         nullptr},
        {"a button under a help picture spread over the whole window inside the screen",
         [&](Window& w) {
             auto screen = make<View>(w.bounds());
             screen->addSubview(button(Rect(10, 100, 100, 44)));
             // The whole-window view sits one level down here, inside the screen, and still makes
             // what is behind it not judged. The strip added last is in front of both but only 40
             // points high, so it must not be taken for the current screen.
             auto help = cover(w.bounds());
             screen->addSubview(help);
             w.addSubview(screen);
             w.addSubview(cover(Rect(0, 440, 320, 40))); // in front of the screen: no layer of its own
         },
         nullptr},
        {"a button on an overlay, under a view of the overlay",
         [&](Window& w) {
             w.addSubview(button(Rect(10, 100, 100, 44)));
             auto overlay = cover(w.bounds());
             overlay->addSubview(button(Rect(10, 300, 100, 44)));
             // The cover spans y 290 to 350 over the overlay button's centre at y 322. The
             // expected path runs through the overlay's View; a finding for the button left behind
             // would read "Window/Button" instead.
             overlay->addSubview(cover(Rect(0, 290, 320, 60)));
             w.addSubview(overlay);
         },
         "Window/View/Button"},
        {"a view with a tap gesture under a view",
         [&](Window& w) {
             // A plain view is judged once it has a tap recogniser. Its path carries "[0]" because
             // the cover is a second View in the same window.
             auto tappable = make<View>(Rect(10, 100, 100, 60));
             tappable->addGestureRecognizer(std::make_shared<TapGestureRecognizer>());
             w.addSubview(tappable);
             w.addSubview(cover(Rect(0, 80, 320, 100)));
         },
         "Window/View[0]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Views left from an earlier case would change both the hit test and the path indexes.
        freshWindow();
        c.build(*window);
        auto found = audit(AuditRule::CoveredControl);
        // This has to be an ASSERT, since found[0] is read below.
        ASSERT_EQ(found.size(), c.covered ? 1u : 0u) << describe(found);
        if (c.covered) {
            EXPECT_EQ(found[0].viewPath, c.covered);
        }
    }
}

// A tap recogniser around a table that cancels touches takes every row's tap away (as a recogniser that
// dismisses the keyboard would); one that lets touches through does not.
TEST_F(ScreenAuditTest, RowsWhoseTapsARecogniserAroundThemTakesAreCovered) {
    for (bool cancels : {true, false}) {
        SCOPED_TRACE(cancels ? "cancels touches" : "lets touches through");
        freshWindow();
        auto rows = std::make_shared<ScreenAuditRows>();
        auto holder = make<View>(Rect(0, 0, 320, 480));
        auto table = make<TableView>(Rect(0, 64, 320, 300));
        table->setDataSource(rows);
        table->setDelegate(rows);
        holder->addSubview(table);
        auto tap = std::make_shared<TapGestureRecognizer>();
        // The only difference between the two passes: the layout is the same, and no view lies
        // over the rows in either.
        tap->setCancelsTouchesInView(cancels);
        holder->addGestureRecognizer(tap);
        window->addSubview(holder);
        auto found = audit(AuditRule::CoveredControl);
        // The holder's own recogniser reaches it: only the rows are in question.
        ASSERT_EQ(found.size(), cancels ? 3u : 0u) << describe(found);
        if (cancels) {
            // rfind with position 0 is a starts-with test, so the cell's index may follow the
            // prefix.
            EXPECT_EQ(found[0].viewPath.rfind("Window/View/TableView/TableViewCell", 0), 0u)
                << found[0].viewPath;
            // The reason must name the view that carries the recogniser, here the plain holder,
            // and not the row that loses its tap.
            EXPECT_NE(found[0].reason.find("tap gesture of View"), std::string::npos) << found[0].reason;
        }
    }
}

TEST_F(ScreenAuditTest, ControlsOutsideTheWindowOrUnderTheTabBar) {
    struct Case {
        const char* name;
        Rect frame;
        const char* reasonPart;
    };
    // Against a 320 by 480 window: 260 + 100 = 360 passes the right edge, and y 500 starts below
    // the bottom. The last button ends at 420 + 44 = 464, still inside the window, so only the tab
    // bar can be the reason.
    const Case cases[] = {
        {"inside", Rect(10, 100, 100, 44), nullptr},
        {"partly past the right edge", Rect(260, 100, 100, 44), "partly outside"},
        {"below the window", Rect(10, 500, 100, 44), "wholly outside"},
        {"under the tab bar", Rect(10, 420, 100, 44), "under the tab bar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshWindow();
        auto screen = std::make_shared<ViewController>();
        auto other = std::make_shared<ViewController>();
        screen->setTabBarItem(std::make_shared<TabBarItem>("首页"));
        other->setTabBarItem(std::make_shared<TabBarItem>("我的"));
        auto tabs = std::make_shared<TabBarController>();
        tabs->setViewControllers({screen, other});
        // The screen's view reaches under the bar, as a view laid out for the whole window would.
        screen->view()->setFrame(Rect(0, 0, 320, 480));
        auto b = Button::create(ButtonType::Custom, c.frame);
        b->setTitle("播放");
        screen->view()->addSubview(b);
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        auto found = audit(AuditRule::OffWindowControl);
        ASSERT_EQ(found.size(), c.reasonPart ? 1u : 0u) << describe(found);
        if (c.reasonPart) {
            EXPECT_NE(found[0].reason.find(c.reasonPart), std::string::npos) << found[0].reason;
            // The finding carries the control's whole frame, not the part inside the window. The
            // comparison with c.frame works because the screen's view starts at the window's
            // origin.
            EXPECT_EQ(found[0].frame, c.frame);
        }
        // The button below the window has its centre at y 522, where no tap in the window can
        // land, so it would count as covered too if the two rules did not exclude each other.
        EXPECT_TRUE(audit(AuditRule::CoveredControl).empty()) << "each control is judged once";
    }
}

TEST_F(ScreenAuditTest, ControlsScrolledPartlyOutOfTheirScrollViewAreNotJudged) {
    // The visible content is y 0 to 100 and the button spans 80 to 124, so its centre at 102 is
    // just past the edge. In the window that is y 202, under the cover that starts at 200: only
    // the exemption for scrolled controls keeps this from being a finding.
    auto scroll = make<ScrollView>(Rect(0, 100, 320, 100));
    scroll->setContentSize(Size{320, 400});
    auto b = Button::create(ButtonType::Custom, Rect(10, 80, 100, 44)); // half below the visible part
    b->setTitle("播放");
    b->setTitleColor(Color::black());
    scroll->addSubview(b);
    window->addSubview(scroll);
    auto cover = make<View>(Rect(0, 200, 320, 100)); // over the part scrolled away
    cover->setBackgroundColor(Color::whiteColor());
    window->addSubview(cover);
    // Run without a rule, so the title cut off by the scroll view must not be reported either.
    auto found = audit();
    EXPECT_TRUE(found.empty()) << describe(found);
}

TEST_F(ScreenAuditTest, SmallTouchTargetsAreWarningsOnly) {
    auto small = Button::create(ButtonType::Custom, Rect(10, 100, 30, 30));
    small->setTitle("赞");
    small->setTitleColor(Color::black());
    // Exactly 44 by 44 is the boundary: the rule is for sizes under the minimum, so this one
    // passes.
    auto enough = Button::create(ButtonType::Custom, Rect(100, 100, 44, 44));
    enough->setTitle("赞");
    enough->setTitleColor(Color::black());
    window->addSubview(small);
    window->addSubview(enough);
    auto found = audit();
    // All rules ran, so a count of one also shows that neither button breaks another rule.
    ASSERT_EQ(found.size(), 1u) << describe(found);
    EXPECT_EQ(found[0].rule, AuditRule::SmallTouchTarget);
    EXPECT_EQ(found[0].severity, AuditSeverity::Warning);
    EXPECT_EQ(found[0].viewPath, "Window/Button[0]");
    EXPECT_FALSE(last.hasErrors());
}

} // namespace
} // namespace ui
