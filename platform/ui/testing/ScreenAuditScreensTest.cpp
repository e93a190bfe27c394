// The screen audit's screen rules: a way back from pushed and presented screens, and empty screens.
#include "platform/ui/testing/ScreenAuditTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/Alert.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"

namespace ui {
namespace {

// ---- Screens ----

// A screen with one text below the bar, so that only the way back is in question.
std::shared_ptr<ViewController> screenAuditScreen(const std::string& title) {
    // The title goes to both the controller and its navigation item. The label sits at y 20 of the
    // content view and is in plain black, so a case that adds nothing still has a visible text
    // below the bar.
    auto screen = std::make_shared<ViewController>();
    screen->setTitle(title);
    screen->navigationItem()->setTitle(title);
    screen->view()->addSubview(screenAuditLabel("第一个故事", Rect(10, 20, 200, 30)));
    return screen;
}

// Each row puts a navigation controller in a new window, shows one screen through it, lets the row
// add its controls, and expects either one NoWayBack finding or none. The rows come in near pairs
// that differ in a single respect, such as the side of the bar or the direction of a swipe, so a
// failing row points at the condition that changed.
TEST_F(ScreenAuditTest, PushedAndPresentedScreensNeedAWayBack) {
    enum Shown { Root, Pushed, Presented };
    struct Case {
        const char* name;
        Shown shown;
        // Set on the navigation item of whichever screen is on top. The root row sets it too,
        // which shows that a root without a back button is not reported: there is nothing to go
        // back to.
        bool hideBack;
        std::function<void(ViewController& top, NavigationBar& bar)> dress; // once on screen
        const char* reasonPart;                                             // nullptr: a way back exists
    };
    // An empty title or picture name leaves that part of the button unset, so a row can offer the
    // audit a title alone or a picture name alone.
    auto button = [](Rect frame, const std::string& title, const std::string& picture) {
        auto b = Button::create(ButtonType::Custom, frame);
        b->setTitleColor(Color::black());
        if (!title.empty()) {
            b->setTitle(title);
        }
        if (!picture.empty()) {
            b->setImageNamed(picture);
        }
        return b;
    };
    auto nothing = [](ViewController&, NavigationBar&) {};
    const Case cases[] = {
        {"the root alone", Root, true, nothing, nullptr},
        {"pushed with the bar's back button", Pushed, false, nothing, nullptr},
        {"pushed, back button hidden", Pushed, true, nothing, "pushed"},
        {"pushed, back hidden, a close button at the bottom", Pushed, true,
         [&](ViewController& top, NavigationBar&) {
             // The button lies in the content, far from the bar, so its title has to show that it
             // closes the screen.
             top.view()->addSubview(button(Rect(110, 300, 100, 44), "关闭", ""));
         },
         nullptr},
        {"pushed, back hidden, a share button on the right of the bar", Pushed, true,
         [&](ViewController&, NavigationBar& bar) {
             // This button spans x 260 to 320 of a bar 320 wide, the far end from where a back
             // button belongs, and its title speaks of sharing. Having some button in the bar is
             // not enough.
             bar.addSubview(button(Rect(260, 7, 60, 30), "分享", ""));
         },
         "pushed"},
        {"pushed, back hidden, its own back arrow in the bar's left third", Pushed, true,
         [&](ViewController&, NavigationBar& bar) {
             // The arrow spans x 0 to 50, well inside the left third of a 320 point bar, which
             // ends near 107. It has no title, so position and picture name are all there is to go
             // by.
             bar.addSubview(button(Rect(0, 9, 50, 28), "", "nav_back_arrow_x.png"));
         },
         nullptr},
        {"pushed, back hidden, its back arrow covered", Pushed, true,
         [&](ViewController&, NavigationBar& bar) {
             bar.addSubview(button(Rect(0, 9, 50, 28), "", "nav_back_arrow_x.png"));
             // Added after the arrow and as large as the whole bar, so it lies in front. The arrow
             // is the same as in the row before; the cover alone turns a way back into a finding.
             auto cover = make<View>(Rect(0, 0, 320, 44));
             cover->setBackgroundColor(Color::white(0.9));
             bar.addSubview(cover);
         },
         "pushed"},
        {"pushed, back hidden, a swipe to the right", Pushed, true,
         [](ViewController& top, NavigationBar&) {
             auto swipe = std::make_shared<SwipeGestureRecognizer>();
             // The next row repeats this one with SwipeLeft and expects a finding, so the
             // direction decides and not the mere presence of a recogniser.
             swipe->setDirection(SwipeRight);
             top.view()->addGestureRecognizer(swipe);
         },
         nullptr},
        {"pushed, back hidden, a swipe to the left", Pushed, true,
         [](ViewController& top, NavigationBar&) {
             auto swipe = std::make_shared<SwipeGestureRecognizer>();
             swipe->setDirection(SwipeLeft);
             top.view()->addGestureRecognizer(swipe);
         },
         "pushed"},
        {"presented with nothing to close it", Presented, false, nothing, "presented"},
        {"presented with a close picture", Presented, false,
         [&](ViewController& top, NavigationBar&) {
             // The button has no title, so its picture name has to tell that it closes the screen.
             top.view()->addSubview(button(Rect(260, 300, 44, 44), "", "icon_close.png"));
         },
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs the main run loop until idle, resets Application and puts a new white window into
        // the fixture, so that the screens of the previous row do not take part in this one.
        freshWindow();
        auto root = screenAuditScreen("首页");
        auto nav = NavigationController::create(root);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        // For the root row `top` is the root itself, so the back button setting and the dressing
        // below reach the screen that is showing in all three kinds of row.
        auto top = c.shown == Root ? root : screenAuditScreen("详情");
        // Pushed and presented screens get this before they are shown, so they come up with the
        // back button already in its final state.
        top->navigationItem()->setHidesBackButton(c.hideBack);
        if (c.shown == Presented) {
            nav->presentViewController(top, false);
        } else if (c.shown == Pushed) {
            nav->pushViewController(top, false);
        }
        // The bar is that of the navigation controller even when the screen is presented over it.
        // The presented rows therefore put their controls into the view of `top` and leave the bar
        // alone.
        c.dress(*top, *nav->navigationBar());
        auto found = audit(AuditRule::NoWayBack);
        // The size must be asserted and not merely expected, because found[0] is read below. A
        // failure ends the whole test, so later rows do not run; the trace names the row that
        // stopped it.
        ASSERT_EQ(found.size(), c.reasonPart ? 1u : 0u) << describe(found);
        // The reason must say how the screen was shown, "pushed" or "presented", so a finding of
        // the right rule for the wrong kind of screen still fails.
        if (c.reasonPart) {
            EXPECT_NE(found[0].reason.find(c.reasonPart), std::string::npos) << found[0].reason;
        }
    }
}

// An alert's dimming over a pushed screen is a layer in front: the screen keeps its way back (judged when it
// is on top again), and its controls are not covered by the alert's window.
TEST_F(ScreenAuditTest, AnAlertOverAPushedScreenLeavesItsWayBackAndControls) {
    auto root = screenAuditScreen("首页");
    auto nav = NavigationController::create(root);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    // Pushed with its back button left as it is, so the screen has a way back before the alert
    // appears and a finding could come only from the alert's presence.
    auto top = screenAuditScreen("详情");
    nav->pushViewController(top, false);
    window->layoutIfNeeded();
    auto alert = std::make_shared<AlertView>("提示", "确定要删除吗？", std::weak_ptr<AlertViewDelegate>{},
                                             "取消", std::vector<std::string>{"确定"});
    alert->show();
    // The fixture's audit() runs on `window` alone. This call names rules but no window, which
    // suits an alert that lives in a window of its own.
    EXPECT_TRUE(ScreenAudit().findingsUnder({AuditRule::NoWayBack, AuditRule::CoveredControl}).empty());
    // Takes the alert down again, so that it is not left showing when the test ends.
    alert->dismissWithClickedButtonIndex(0, false);
}

// What counts as content is something to read or look at: a visible text, a picture or table rows.
// The title in the bar does not count, since it is set in every row and the bare screen is still
// reported.
TEST_F(ScreenAuditTest, AScreenShowingNothingBelowTheBarIsEmpty) {
    struct Case {
        const char* name;
        std::function<void(View& content)> fill;
        bool empty;
    };
    const Case cases[] = {
        {"nothing", [](View&) {}, true},
        {"a coloured box only",
         [](View& v) {
             auto box = make<View>(Rect(10, 10, 100, 100));
             // A background colour is drawn, yet it tells the user nothing, so the screen remains
             // empty.
             box->setBackgroundColor(Color::rgb(200, 220, 255));
             v.addSubview(box);
         },
         true},
        {"a text", [](View& v) { v.addSubview(screenAuditLabel("暂无故事", Rect(10, 100, 200, 30))); },
         false},
        {"a hidden text",
         [](View& v) {
             auto l = screenAuditLabel("暂无故事", Rect(10, 100, 200, 30));
             // The same label as in the row before, so being hidden is the one difference.
             l->setHidden(true);
             v.addSubview(l);
         },
         true},
        {"a picture",
         [](View& v) {
             auto p = make<ImageView>(Rect(10, 100, 60, 60));
             p->setImage(screenAuditPicture(Size{60, 60}, Color::blueColor()));
             v.addSubview(p);
         },
         false},
        {"rows",
         [](View& v) {
             // Static, so the rows outlive this lambda however the table refers to its data source
             // and delegate; the audit runs after the lambda has returned.
             static auto rows = std::make_shared<ScreenAuditRows>();
             auto table = make<TableView>(v.bounds());
             table->setDataSource(rows);
             table->setDelegate(rows);
             v.addSubview(table);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshWindow();
        auto screen = std::make_shared<ViewController>();
        screen->navigationItem()->setTitle("我的故事");
        auto nav = NavigationController::create(screen);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        // Layout comes before filling because the rows case sizes its table from the content
        // view's bounds.
        window->layoutIfNeeded();
        c.fill(*screen->view());
        auto found = audit(AuditRule::EmptyScreen);
        ASSERT_EQ(found.size(), c.empty ? 1u : 0u) << describe(found);
        if (c.empty) {
            EXPECT_EQ(found[0].viewPath, "Window/View/View/View");
            // The finding covers the content area and not the whole window: it starts below the
            // bar at y 64 and is 416 high, which together make the 480 points of the screen.
            EXPECT_EQ(found[0].frame, Rect(0, 64, 320, 416));
        }
    }
}

} // namespace
} // namespace ui
