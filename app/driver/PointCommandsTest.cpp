// The command mode's finger at points: "tap X Y" reaches what only a plain view's recogniser catches,
// "drag X1 Y1 X2 Y2" is one stroke a pan recogniser follows, and "tab N" presses the tab bar's button, so
// the tab bar's own tap handling runs (the tab statistics among it).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "app/driver/CommandMode.h"
#include "app/driver/PointCommands.h"
#include "app/foundation/MWHelper.h"
#include "app/shell/ShellTestSupport.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "app/shell/tabbar/MWTabBarItemsView.h"
#include "platform/sdk/Analytics.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/SdlWindowHost.h"
#include "platform/ui/testing/TestDriver.h"

namespace {

class PointCommandsTest : public ShellTest {
protected:
    static std::string run(const std::string& lines) {
        std::istringstream in(lines);
        std::ostringstream out;
        CommandMode().run(in, out);
        return out.str();
    }
    static bool answered(const std::string& out, const std::string& reply) {
        return out.find(reply) != std::string::npos;
    }
    // The analytics events reported so far, as "event" or "event label".
    static std::vector<std::string> events() {
        core::RunLoop::main()->runUntilIdle();
        std::vector<std::string> out;
        for (const auto& call : sdk::TapLog::log().calls()) {
            if (!call.args.is_object() || !call.args.contains("event")) continue;
            std::string line = call.args["event"].get<std::string>();
            if (call.args.contains("label")) line += " " + call.args["label"].get<std::string>();
            out.push_back(line);
        }
        return out;
    }
    static size_t count(const std::vector<std::string>& all, const std::string& line) {
        return static_cast<size_t>(std::count(all.begin(), all.end(), line));
    }
    // The tab bar, once the splash has gone.
    std::shared_ptr<MWTabBarController> started() {
        launchLater();
        advance(5); // the splash goes
        return MWHelper::tabBarController();
    }
};

TEST(PointPairTest, OnlyTwoPlainNumbersAreAPoint) {
    struct Case {
        const char* text;
        bool point;
    };
    const Case cases[] = {
        {"10 20", true},   {"0 0", true},       {"10.5 479.5", true}, {"  7   9 ", true}, {"-1 5", true},
        {"10", false},     {"10 20 30", false}, {"1e1 5", false},     {"nan 5", false},   {"inf 5", false},
        {"10 abc", false}, {"第3行 2", false},  {"0x10 5", false},    {"", false},        {"+1 2", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isPointPair(c.text), c.point);
    }
}

TEST_F(PointCommandsTest, ATapAtAPointReachesAPlainViewsRecogniserThroughTheWindow) {
    auto tabs = started();
    ASSERT_TRUE(tabs);
    auto window = MWHelper::window();
    ASSERT_TRUE(window);
    // A card that only a tap recogniser makes pressable, with a plain view over its lower half.
    auto card = std::make_shared<ui::View>(ui::Rect{20, 100, 200, 100});
    card->setBackgroundColor(ui::Color::whiteColor());
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    int tapped = 0;
    tap->addHandler([&](ui::GestureRecognizer& g) {
        if (g.state() == ui::GestureState::Ended) ++tapped;
    });
    card->addGestureRecognizer(tap);
    window->addSubview(card);
    auto cover = std::make_shared<ui::View>(ui::Rect{20, 160, 200, 40});
    cover->setBackgroundColor(ui::Color::whiteColor());
    window->addSubview(cover);

    EXPECT_TRUE(answered(run("tap 50 120\n"), "ok"));
    EXPECT_EQ(tapped, 1);
    // The finger lands on the cover, which takes nothing: the card under it is not pressed.
    EXPECT_TRUE(answered(run("tap 50 180\n"), "failed: the tap was not taken"));
    EXPECT_EQ(tapped, 1);
    EXPECT_TRUE(answered(run("tap 320 100\n"), "failed: tap: (320, 100) is outside the screen"));
    EXPECT_TRUE(answered(run("tap 10 -1\n"), "failed: tap: (10, -1) is outside the screen"));
    EXPECT_EQ(tapped, 1);
    cover->removeFromSuperview();
    card->removeFromSuperview();
}

TEST_F(PointCommandsTest, ADragIsOneStrokeThatAPanRecogniserFollows) {
    ASSERT_TRUE(started());
    auto window = MWHelper::window();
    auto pad = std::make_shared<ui::View>(ui::Rect{0, 100, 320, 200});
    pad->setBackgroundColor(ui::Color::whiteColor());
    auto pan = std::make_shared<ui::PanGestureRecognizer>();
    std::vector<ui::GestureState> states;
    ui::Point moved;
    pan->addHandler([&](ui::GestureRecognizer& g) {
        states.push_back(g.state());
        moved = static_cast<ui::PanGestureRecognizer&>(g).translationInView(pad.get());
    });
    pad->addGestureRecognizer(pan);
    window->addSubview(pad);

    EXPECT_TRUE(answered(run("drag 40 150 240 190\n"), "ok"));
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front(), ui::GestureState::Began);
    EXPECT_EQ(states.back(), ui::GestureState::Ended);
    EXPECT_NEAR(moved.x, 200, 0.01);
    EXPECT_NEAR(moved.y, 40, 0.01);

    states.clear();
    EXPECT_TRUE(answered(run("drag 40 150 240\n"), "failed: drag needs two points"));
    EXPECT_TRUE(answered(run("drag 40 150 240 480\n"), "failed: drag: (240, 480) is outside the screen"));
    EXPECT_TRUE(answered(run("drag a 150 240 190\n"), "failed: drag: \"a 150\" is not a point"));
    EXPECT_TRUE(states.empty()) << "a refused drag sends no touch";
    pad->removeFromSuperview();
}

// A plain view that follows the finger by its own touch handling, with no recogniser (a handle dragged
// about): the window answers nothing for such a stroke.
class FollowingView : public ui::View {
public:
    using ui::View::View;
    void touchesBegan(const ui::Touch& touch) override { last_ = touch.locationInWindow; }
    void touchesMoved(const ui::Touch& touch) override {
        ui::Rect f = frame();
        setFrame(ui::Rect{f.x() + touch.locationInWindow.x - last_.x,
                          f.y() + touch.locationInWindow.y - last_.y, f.width(), f.height()});
        last_ = touch.locationInWindow;
    }

private:
    ui::Point last_;
};

// Counts the mouse events put into SDL's queue.
int pushedMouseEvents = 0;
int countMouseEvents(void*, SDL_Event* event) {
    if (event->type == SDL_MOUSEBUTTONDOWN || event->type == SDL_MOUSEMOTION ||
        event->type == SDL_MOUSEBUTTONUP)
        ++pushedMouseEvents;
    return 0;
}

// A drag that moved a plain view did what the finger meant: taken, straight in and through the window's
// mouse alike; a stroke over a view that neither follows nor takes it is still refused.
TEST_F(PointCommandsTest, ADragThatMovedAPlainViewIsTakenStraightInAndThroughTheWindow) {
    ASSERT_TRUE(started());
    auto window = MWHelper::window();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto opened = ui::SdlWindowHost::open("drag");
    ASSERT_TRUE(opened.ok()) << opened.error().describe();
    std::unique_ptr<ui::SdlWindowHost> host = std::move(*opened);
    SDL_SetWindowSize(host->sdlWindow(), 640, 960);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_AddEventWatch(countMouseEvents, nullptr);
    for (const bool throughWindow : {false, true}) {
        SCOPED_TRACE(throughWindow ? "through the window" : "straight in");
        ui::TestDriver::setWindowHost(throughWindow ? host.get() : nullptr);
        pushedMouseEvents = 0;
        auto handle = std::make_shared<FollowingView>(ui::Rect{20, 100, 80, 80});
        handle->setBackgroundColor(ui::Color::whiteColor());
        window->addSubview(handle);
        EXPECT_TRUE(answered(run("drag 60 140 260 180\n"), "ok"));
        EXPECT_NEAR(handle->frame().x(), 220, 0.5);
        EXPECT_NEAR(handle->frame().y(), 140, 0.5);
        // Button down, a dozen moves, button up, as SDL delivers a mouse's stroke; none without a window.
        EXPECT_EQ(pushedMouseEvents, throughWindow ? 14 : 0);
        handle->removeFromSuperview();

        auto still = std::make_shared<ui::View>(ui::Rect{0, 100, 320, 200});
        still->setBackgroundColor(ui::Color::whiteColor());
        window->addSubview(still);
        EXPECT_TRUE(answered(run("drag 60 140 260 180\n"), "failed: the drag was not taken"));
        still->removeFromSuperview();
    }
    SDL_DelEventWatch(countMouseEvents, nullptr);
    ui::TestDriver::setWindowHost(nullptr);
}

// "tab N" presses the button a finger would: the tab bar reports the tab as its tap does, once a press;
// a view over the bar takes the finger, so the command is refused and the tab stays.
TEST_F(PointCommandsTest, TabPressesTheTabBarButtonAndItsStatisticsAreSent) {
    auto tabs = started();
    ASSERT_TRUE(tabs);
    ASSERT_TRUE(answered(run("tab 1\n"), "ok"));
    EXPECT_EQ(tabs->selectedIndex(), 1);
    auto all = events();
    EXPECT_EQ(count(all, "MWSubStat_4_5_categoryTabClicked"), 1u);
    EXPECT_EQ(count(all, "MWSubStat_4_3_OneTabClicked 分类"), 1u);
    EXPECT_EQ(count(all, "MWSubStat_4_4_OneTabClicked_Vezavi category"), 1u);

    ASSERT_TRUE(answered(run("tab 3\n"), "ok"));
    EXPECT_EQ(tabs->selectedIndex(), 3);
    EXPECT_EQ(count(events(), "MWSubStat_4_5_mineTabClicked"), 1u);

    auto window = MWHelper::window();
    auto cover = std::make_shared<ui::View>(ui::Rect{0, 380, 320, 100});
    cover->setBackgroundColor(ui::Color::whiteColor());
    window->addSubview(cover);
    EXPECT_TRUE(answered(run("tab 0\n"), "failed: tab: the tab bar is covered by"));
    EXPECT_EQ(tabs->selectedIndex(), 3);
    EXPECT_EQ(count(events(), "MWSubStat_4_5_homeTabClicked"), 0u);
    cover->removeFromSuperview();

    // Under a pushed screen that hides the bar, the button's own handler stands in for the finger; with a
    // screen presented over the tabs as well, nothing can reach the bar and nothing changes.
    ASSERT_TRUE(answered(run("open contests\n"), "ok")); // a screen that hides the bar
    ASSERT_FALSE(ui::TestDriver::isVisible(*tabs->itemsView()->buttonAtIndex(1)));
    auto presented = std::make_shared<ui::ViewController>();
    tabs->presentViewController(presented, false);
    ui::TestDriver::runDue();
    ASSERT_TRUE(presented->isOnScreen());
    const std::string refused = run("tab 1\n");
    EXPECT_TRUE(answered(refused, "failed: tab: the tab bar lies under a screen presented over the tabs"))
        << refused;
    EXPECT_EQ(tabs->selectedIndex(), 3);
    tabs->dismissViewController(false);
    ui::TestDriver::runDue();
    EXPECT_TRUE(answered(run("tab 1\n"), "ok"));
    EXPECT_EQ(tabs->selectedIndex(), 1);
}

} // namespace
