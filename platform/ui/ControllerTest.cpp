/*
 * Drives navigation, tabs, modal screens, alerts and animations through a window and checks what
 * each reports and in which order. The logging controllers share one log, and take() empties it,
 * so each expectation covers just the callbacks since the previous take. Tests move time with
 * advance(), which lets them look at a transition before, during and after its run. Taps go
 * through TestDriver, which finds buttons by title, so the titles given to screens matter.
 */
#include <gtest/gtest.h>

#include "platform/ui/Alert.h"
#include "platform/ui/Animation.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

// Writes every appearance callback into a shared log as "<name>.<callback>".
class LoggingController : public ViewController {
public:
    LoggingController(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {
        // The title equals the log name, so back buttons and tab buttons can be tapped by the name
        // that appears in the log.
        setTitle(name_);
    }
    void viewDidLoad() override { log_.push_back(name_ + ".load"); }
    void viewWillAppear(bool) override { log_.push_back(name_ + ".willAppear"); }
    void viewDidAppear(bool) override { log_.push_back(name_ + ".didAppear"); }
    void viewWillDisappear(bool) override { log_.push_back(name_ + ".willDisappear"); }
    void viewDidDisappear(bool) override { log_.push_back(name_ + ".didDisappear"); }

private:
    std::string name_;
    // A reference to the fixture's log, so callbacks of several controllers land in one list in
    // their true order. The log has to outlive every callback.
    std::vector<std::string>& log_;
};

using Log = std::vector<std::string>;

class ControllerTest : public UiTest {
protected:
    std::shared_ptr<LoggingController> screen(const std::string& name) {
        return std::make_shared<LoggingController>(name, log);
    }
    // Returns the callbacks gathered so far and leaves an empty log. Calling it without using the
    // result discards setup noise.
    Log take() { return std::exchange(log, {}); }
    Log log;
};

TEST_F(ControllerTest, NavigationPushAndPopSendAppearanceCallbacksInOrderOnTheClock) {
    auto root = screen("root");
    auto nav = NavigationController::create(root);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    EXPECT_EQ(take(), (Log{"root.load", "root.willAppear", "root.didAppear"}));
    // The navigation bar takes the top 64 points of the 480 point window, which leaves 480 - 64 =
    // 416.
    EXPECT_EQ(root->view()->frame(), Rect(0, 64, 320, 416));

    auto detail = screen("detail");
    nav->pushViewController(detail, true);
    // An animated push sends the "will" callbacks at once; the "did" callbacks wait for the end of
    // the slide.
    EXPECT_EQ(take(), (Log{"detail.load", "root.willDisappear", "detail.willAppear"}));
    EXPECT_EQ(nav->topViewController(), detail);
    EXPECT_EQ(detail->navigationController(), nav);
    advance(NavigationController::kTransitionDuration / 2);
    EXPECT_TRUE(take().empty()); // the slide is still running
    // With the half already passed this makes one and a half durations, safely beyond the end
    // without depending on an exact boundary.
    advance(NavigationController::kTransitionDuration);
    EXPECT_EQ(take(), (Log{"root.didDisappear", "detail.didAppear"}));
    // Once covered, the old screen's view leaves the hierarchy, though its controller stays on the
    // stack.
    EXPECT_EQ(root->view()->superview(), nullptr);

    // The bar's back button pops, again over the clock.
    ASSERT_TRUE(TestDriver::tapButton("root"));
    EXPECT_EQ(take(), (Log{"detail.willDisappear", "root.willAppear"}));
    advance(1);
    EXPECT_EQ(take(), (Log{"detail.didDisappear", "root.didAppear"}));
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(detail->parentViewController(), nullptr);

    // popToRoot skips the screens in between: they get no callbacks.
    auto a = screen("a"), b = screen("b");
    // Unanimated pushes finish without the clock moving. They also load the views of a and b,
    // which is why no load entry shows up in the later lists.
    nav->pushViewController(a, false);
    nav->pushViewController(b, false);
    take();
    nav->popToRootViewController(false);
    EXPECT_EQ(take(), (Log{"b.willDisappear", "root.willAppear", "b.didDisappear", "root.didAppear"}));

    // A second push during a running slide completes the first one first.
    nav->pushViewController(a, true);
    nav->pushViewController(b, true);
    // The first four entries are the whole first push, its "did" pair forced out early. Then the
    // second push starts, and its own "did" pair waits for the clock below.
    EXPECT_EQ(take(), (Log{"root.willDisappear", "a.willAppear", "root.didDisappear", "a.didAppear",
                           "a.willDisappear", "b.willAppear"}));
    advance(1);
    EXPECT_EQ(take(), (Log{"a.didDisappear", "b.didAppear"}));
}

TEST_F(ControllerTest, HiddenBarGivesTheScreenTheWholeView) {
    auto root = screen("root");
    auto nav = NavigationController::create(root);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    nav->setNavigationBarHidden(true);
    EXPECT_TRUE(nav->navigationBar()->isHidden());
    // Without the bar the 64 points at the top return to the screen: the full 480 from y = 0.
    EXPECT_EQ(root->view()->frame(), Rect(0, 0, 320, 480));
}

class RecordingTabDelegate : public TabBarControllerDelegate {
public:
    // The answer given to the controller. The question is recorded even when the answer is no, so
    // a refused tap still leaves a "should" entry.
    bool allow = true;
    std::vector<std::string> calls;
    bool shouldSelectViewController(TabBarController&, ViewController& c) override {
        calls.push_back("should " + c.title());
        return allow;
    }
    void didSelectViewController(TabBarController&, ViewController& c) override {
        calls.push_back("did " + c.title());
    }
};

TEST_F(ControllerTest, TabSwitchingAsksTheDelegateAndMovesAppearance) {
    auto home = screen("home");
    auto library = screen("library");
    auto tabs = std::make_shared<TabBarController>();
    auto delegate = std::make_shared<RecordingTabDelegate>();
    tabs->setDelegate(delegate);
    auto libraryNav = NavigationController::create(library);
    // The tab button takes this title, and the delegate is handed the navigation controller, not
    // the screen inside it. So the delegate's entries say libraryTab while the appearance log says
    // library.
    libraryNav->setTitle("libraryTab");
    tabs->setViewControllers({home, libraryNav});
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    // No library entries yet: a tab's view is loaded when it is first selected.
    EXPECT_EQ(take(), (Log{"home.load", "home.willAppear", "home.didAppear"}));
    EXPECT_EQ(home->tabBarController(), tabs);
    // The tab bar takes 49 points at the bottom: 480 - 49 = 431.
    EXPECT_EQ(home->view()->frame(), Rect(0, 0, 320, 431));

    ASSERT_TRUE(TestDriver::tapButton("libraryTab"));
    EXPECT_EQ(tabs->selectedIndex(), 1);
    // The navigation controller passes appearance on to its top screen. The load comes after
    // home.willDisappear because selecting the tab is what first needs the view.
    EXPECT_EQ(take(), (Log{"home.willDisappear", "library.load", "library.willAppear", "home.didDisappear",
                           "library.didAppear"}));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"should libraryTab", "did libraryTab"}));

    // Refused by the delegate: nothing changes. Programmatic selection does not ask.
    delegate->allow = false;
    delegate->calls.clear();
    ASSERT_TRUE(TestDriver::tapButton("home"));
    EXPECT_EQ(tabs->selectedIndex(), 1);
    EXPECT_TRUE(take().empty());
    tabs->setSelectedIndex(0);
    // The single call is "should home" from the refused tap; setting the index in code added
    // neither a "should" nor a "did".
    EXPECT_EQ(delegate->calls.size(), 1u);
    EXPECT_EQ(take(),
              (Log{"library.willDisappear", "home.willAppear", "library.didDisappear", "home.didAppear"}));
}

// A slide cut short by the next transition may still run on its views; it must not keep the navigation
// controller (and through it its screens) alive once everything else lets go.
TEST_F(ControllerTest, ASlideCutShortByTheNextTransitionKeepsNothingAlive) {
    std::weak_ptr<NavigationController> weakNav;
    {
        // The screens are created inline, so the test keeps no strong reference to them or, after
        // this block, to the controller.
        auto nav = NavigationController::create(screen("root"));
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        nav->pushViewController(screen("sliding"), true);
        nav->pushViewController(screen("at once"), false); // ends the running slide's transition
        weakNav = nav;
        window->setRootViewController(nullptr);
    }
    // The clock was never advanced, so the first slide has not reached its end time. Anything its
    // animations still owned strongly would keep the controller alive here.
    EXPECT_TRUE(weakNav.expired());
}

TEST_F(ControllerTest, ContentExtendsUnderAHiddenTabBarAndBackAcrossTabSwitches) {
    auto home = screen("home");
    auto library = screen("library");
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({home, library});
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    EXPECT_EQ(home->view()->frame(), Rect(0, 0, 320, 431));
    tabs->setContentExtendsUnderTabBar(true);
    EXPECT_EQ(home->view()->frame(), Rect(0, 0, 320, 480)) << "the shown view moves at once";
    // The library view is laid out on selection, a different path from the resize of the view
    // already shown, so both are checked.
    tabs->setSelectedIndex(1);
    EXPECT_EQ(library->view()->frame(), Rect(0, 0, 320, 480)) << "and a newly selected one follows";
    tabs->setContentExtendsUnderTabBar(false);
    EXPECT_EQ(library->view()->frame(), Rect(0, 0, 320, 431));
}

TEST_F(ControllerTest, ModalPresentationCoversAndUncoversThePresenter) {
    auto root = screen("root");
    auto nav = NavigationController::create(root);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    take();
    auto sheet = screen("sheet");
    bool presented = false;
    root->presentViewController(sheet, true, [&] { presented = true; });
    // The presenter's side reaches root through the navigation controller, which is the one being
    // covered.
    EXPECT_EQ(take(), (Log{"sheet.load", "root.willDisappear", "sheet.willAppear"}));
    EXPECT_EQ(root->presentedViewController(), sheet);
    // The request was made on root, but its container does the presenting. root still reports the
    // sheet as its presented controller.
    EXPECT_EQ(sheet->presentingViewController(), nav);
    advance(ViewController::kPresentationDuration + 0.1);
    EXPECT_TRUE(presented);
    EXPECT_EQ(take(), (Log{"root.didDisappear", "sheet.didAppear"}));
    sheet->dismissViewController(false);
    // Without animation all four callbacks arrive during the call, in the same order an animated
    // change gives them over time.
    EXPECT_EQ(take(),
              (Log{"sheet.willDisappear", "root.willAppear", "sheet.didDisappear", "root.didAppear"}));
    EXPECT_EQ(sheet->view()->superview(), nullptr);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

class AlertRecorder : public AlertViewDelegate {
public:
    std::vector<std::string> calls;
    void alertViewClickedButtonAtIndex(AlertView& a, int i) override {
        // Index and tag go into one string, so a single comparison checks which button was clicked
        // and on which alert.
        calls.push_back("click " + std::to_string(i) + " tag " + std::to_string(a.tag()));
    }
    void alertViewDidDismiss(AlertView&, int i) override {
        calls.push_back("dismissed " + std::to_string(i));
    }
};

TEST_F(ControllerTest, AlertButtonsClickedFromTheDriverReachTheDelegate) {
    window->makeKeyAndVisible();
    auto delegate = std::make_shared<AlertRecorder>();
    // The cancel button has index 0 and the others follow from 1, so the second title reports
    // "click 1" below and cancel later reports "dismissed 0".
    auto alert = std::make_shared<AlertView>("恭喜你获得一次抽奖机会！", "大奖等你拿！", delegate, "取消",
                                             std::vector<std::string>{"去看看"});
    alert->setTag(201);
    alert->userInfo()["run_url"] = "http://example.com/egg";
    alert->show();
    ASSERT_EQ(Application::shared().topAlert(), alert);
    // An unknown title must click nothing; the call list below, with its one click, confirms that
    // too.
    EXPECT_FALSE(TestDriver::clickAlertButton("no such button"));
    EXPECT_TRUE(TestDriver::clickAlertButton("去看看"));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"click 1 tag 201", "dismissed 1"}));
    EXPECT_TRUE(Application::shared().visibleAlerts().empty());

    // Tapping the alert's own button through hit testing works the same, and the alert is modal: the
    // window's button behind it is out of reach while it shows.
    auto behind = Button::create(ButtonType::Custom, Rect(0, 0, 320, 480));
    behind->setTitle("behind");
    window->addSubview(behind);
    alert->show();
    EXPECT_FALSE(TestDriver::tapButton("behind"));
    EXPECT_TRUE(TestDriver::tapButton("取消"));
    EXPECT_EQ(delegate->calls.back(), "dismissed 0");
    EXPECT_TRUE(TestDriver::tapButton("behind"));
}

TEST_F(ControllerTest, ResetTakesAlertsSheetsAndToastsOffScreenAndFreesThem) {
    window->makeKeyAndVisible();
    auto delegate = std::make_shared<AlertRecorder>();
    std::weak_ptr<AlertView> alert;
    std::weak_ptr<ActionSheet> sheet;
    std::weak_ptr<Toast> toast;
    // Weak references, so that watching the overlay windows does not itself keep them alive.
    std::vector<std::weak_ptr<Window>> overlays;
    {
        auto a = std::make_shared<AlertView>("标题", "内容", delegate, "取消");
        a->show();
        auto s = std::make_shared<ActionSheet>("分享", std::weak_ptr<ActionSheetDelegate>(), "取消");
        s->showInView(window);
        toast = Toast::show("已收藏", 60);
        alert = a;
        sheet = s;
        // Every window apart from the test's own was opened by the alert, the sheet or the toast.
        for (const auto& w : Application::shared().windows()) {
            if (w != window) {
                overlays.push_back(w);
            }
        }
    }
    ASSERT_EQ(overlays.size(), 3u);
    // Shows that the alert outlived the block's local pointers, so its expiry further down is the
    // work of the reset.
    ASSERT_FALSE(alert.expired());

    Application::reset();
    // Nothing but the application held them, so nothing is left: the alert and its overlay window used to
    // keep each other alive.
    EXPECT_TRUE(alert.expired());
    EXPECT_TRUE(sheet.expired());
    EXPECT_TRUE(toast.expired());
    for (const auto& w : overlays) {
        EXPECT_TRUE(w.expired());
    }
    EXPECT_TRUE(delegate->calls.empty()) << "no button was clicked";
    EXPECT_TRUE(Application::shared().visibleAlerts().empty());

    // An alert its owner still holds is no longer visible and can be shown again in the new application.
    auto kept = std::make_shared<AlertView>("标题", "内容", delegate, "取消");
    kept->show();
    Application::reset();
    EXPECT_FALSE(kept->isVisible());
    EXPECT_EQ(kept->superview(), nullptr);
    kept->show();
    EXPECT_EQ(Application::shared().topAlert(), kept);
    EXPECT_TRUE(TestDriver::clickAlertButton("取消"));
    // The list holds this one click and its dismissal: neither reset reported anything to the
    // delegate. The tag is 0 because none was set.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"click 0 tag 0", "dismissed 0"}));
}

TEST_F(ControllerTest, BlockAnimationsCompleteWhenTheClockPassesTheirEnd) {
    auto v = make<View>(Rect(0, 0, 100, 100));
    window->addSubview(v);
    std::vector<bool> done;
    // Duration 0.5 after a delay of 0.2, so the fade runs from 0.2 to 0.7 on the clock.
    View::animate(
        0.5, 0.2, AnimationOptionCurveLinear, [&] { v->setAlpha(0); }, [&](bool f) { done.push_back(f); });
    EXPECT_EQ(v->alpha(), 0);             // the model changes at once
    EXPECT_EQ(v->presentationAlpha(), 1); // still in the delay
    advance(0.45);
    // 0.45 less the delay of 0.2 is 0.25, half of the duration; on a linear curve alpha is halfway
    // from 1 to 0.
    EXPECT_NEAR(v->presentationAlpha(), 0.5, 0.01);
    EXPECT_TRUE(done.empty());
    // Reaches 0.75, past the end at 0.7.
    advance(0.3);
    EXPECT_EQ(done, std::vector<bool>{true});
    EXPECT_EQ(v->presentationAlpha(), 0);

    // A later animation of the same property supersedes the first: its completion says unfinished.
    done.clear();
    View::animate(
        1.0,
        [&] {
            v->setCenter(Point{200, 200});
        },
        [&](bool f) { done.push_back(f); });
    View::animate(
        1.0,
        [&] {
            v->setCenter(Point{10, 10});
        },
        [&](bool f) { done.push_back(f); });
    // No time is added: the superseded animation's completion is already due, while the second
    // one's must wait out its full second.
    TestDriver::runDue();
    EXPECT_EQ(done, std::vector<bool>{false});
    advance(1.1);
    EXPECT_EQ(done, (std::vector<bool>{false, true}));

    // Old-style begin/commit with a stop handler, and a keyed animation that repeats twice.
    std::string stopped;
    View::beginAnimations("downLoadCompleteAppear");
    View::setAnimationDuration(0.5);
    View::setAnimationDidStopHandler([&](const std::string& name, bool) { stopped = name; });
    // Changes made between begin and commit are the ones animated, so this line has to stay
    // between the two calls.
    v->setCenter(Point{0, 20});
    View::commitAnimations();
    BasicAnimation spin("transform.rotation.z");
    spin.setFromValue(0.0);
    spin.setToValue(2 * kPi);
    spin.setDuration(1.0);
    // Two runs of 1.0 end at 2.0. The checks below stand at 0.6, 1.9 and 2.1, so the completion
    // must come after the last run and not after the first.
    spin.setRepeatCount(2);
    bool spun = false;
    spin.setCompletion([&](bool f) { spun = f; });
    v->layer().addAnimation(spin, "loadingAnimation");
    advance(0.6);
    EXPECT_EQ(stopped, "downLoadCompleteAppear");
    EXPECT_FALSE(spun);
    advance(1.3);
    EXPECT_FALSE(spun);
    // Still attached during the second run; once finished, the animation is removed from its layer
    // under the same key.
    ASSERT_NE(v->layer().animationForKey("loadingAnimation"), nullptr);
    advance(0.2);
    EXPECT_TRUE(spun);
    EXPECT_EQ(v->layer().animationForKey("loadingAnimation"), nullptr);
}

} // namespace
} // namespace ui
