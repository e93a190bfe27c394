// The test driver through the desktop window (TestDriver::setWindowHost): its taps, strokes, typing and keys
// become SDL events that the window host handles as a mouse and a keyboard, so they meet the window's own
// mapping, hit-testing and key routing. Under SDL's dummy video driver: no display needed.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/Alert.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/SdlWindowHost.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/testing/SdlEventTestSupport.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

// The SDL events the driver puts into SDL's queue, as SDL's event watch sees them pushed.
struct PushedEvents {
    std::vector<SDL_Event> events;
    PushedEvents() { SDL_AddEventWatch(&PushedEvents::watch, this); }
    ~PushedEvents() { SDL_DelEventWatch(&PushedEvents::watch, this); }
    PushedEvents(const PushedEvents&) = delete;
    PushedEvents& operator=(const PushedEvents&) = delete;
    static int watch(void* self, SDL_Event* event) {
        switch (event->type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
        case SDL_TEXTINPUT:
        case SDL_KEYDOWN:
            static_cast<PushedEvents*>(self)->events.push_back(*event);
            break;
        default:
            break;
        }
        return 0;
    }
    std::vector<Uint32> types() const {
        std::vector<Uint32> out;
        for (const auto& e : events)
            out.push_back(e.type);
        return out;
    }
};

class TestDriverWindowTest : public UiTest {
protected:
    static void SetUpTestSuite() { sdl_test::useDummyVideo(); }

    void SetUp() override {
        UiTest::SetUp();
        host = sdl_test::openWindow("driver", 640, 960);
        ASSERT_TRUE(host);
        TestDriver::setWindowHost(host.get());
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        TestDriver::setWindowHost(nullptr);
        host.reset();
        UiTest::TearDown();
    }

    std::shared_ptr<Button> addButton(Rect frame, const std::string& title, int& taps,
                                      const ViewPtr& parent = nullptr) {
        auto button = std::make_shared<Button>(frame);
        button->setTitle(title, ControlStateNormal);
        button->addHandler(ControlEventTouchUpInside, [&taps](Control&) { ++taps; });
        (parent ? parent : ViewPtr(window))->addSubview(button);
        return button;
    }

    std::unique_ptr<SdlWindowHost> host;
};

TEST_F(TestDriverWindowTest, ATapIsAMouseClickAtTheWindowsPixelsAndWithoutAHostGoesStraightIn) {
    int taps = 0;
    auto button = addButton(Rect(40, 100, 100, 40), "播放", taps);
    window->layoutIfNeeded();
    {
        PushedEvents pushed;
        ASSERT_TRUE(TestDriver::tap(button)) << TestDriver::lastFailure();
        EXPECT_EQ(taps, 1);
        EXPECT_EQ(pushed.types(), (std::vector<Uint32>{SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}));
        for (const auto& e : pushed.events) {
            EXPECT_EQ(e.button.button, SDL_BUTTON_LEFT);
            EXPECT_EQ(e.button.x, 180); // the button's centre (90, 120) at scale 2
            EXPECT_EQ(e.button.y, 240);
        }
    }
    {
        TestDriver::setWindowHost(nullptr);
        PushedEvents pushed;
        ASSERT_TRUE(TestDriver::tap(button));
        EXPECT_EQ(taps, 2);
        EXPECT_TRUE(pushed.events.empty()) << "without a window host the touches go straight in";
    }
}

TEST_F(TestDriverWindowTest, ACoveredViewIsNotTappedAndTheFailureNamesWhatCoversIt) {
    int taps = 0;
    auto button = addButton(Rect(40, 100, 100, 40), "下载", taps);
    int coverTaps = 0;
    auto cover = addButton(Rect(0, 80, 320, 200), "遮挡", coverTaps);
    window->layoutIfNeeded();
    PushedEvents pushed;
    EXPECT_FALSE(TestDriver::tap(button));
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(coverTaps, 0) << "nothing is tapped";
    EXPECT_TRUE(pushed.events.empty());
    const std::string why = TestDriver::lastFailure();
    EXPECT_NE(why.find("covered at (90.0, 120.0) by Button \"遮挡\" [0,80 320x200]"), std::string::npos)
        << why;

    cover->removeFromSuperview();
    window->layoutIfNeeded();
    EXPECT_TRUE(TestDriver::tap(button));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(TestDriver::lastFailure(), "");
}

TEST_F(TestDriverWindowTest, ATapLandsAtTheCentreOfWhatShowsOfAClippedView) {
    // A strip that clips a wide button: the button's own centre (170, 220) lies outside the strip, where a
    // finger would not touch the button; the middle of its shown part does.
    auto strip = std::make_shared<View>(Rect(0, 200, 100, 40));
    strip->setClipsToBounds(true);
    window->addSubview(strip);
    int taps = 0;
    auto wide = addButton(Rect(20, 0, 300, 40), "更多", taps, strip);
    window->layoutIfNeeded();
    const Point centre = TestDriver::visibleCenter(*wide);
    EXPECT_DOUBLE_EQ(centre.x, 60);
    EXPECT_DOUBLE_EQ(centre.y, 220);
    EXPECT_TRUE(TestDriver::tap(wide)) << TestDriver::lastFailure();
    EXPECT_EQ(taps, 1);
}

TEST_F(TestDriverWindowTest, AStrokeCarriesItsOwnTimesSoAPanSeesItsSpeed) {
    auto pad = std::make_shared<View>(Rect(0, 100, 320, 300));
    auto pan = std::make_shared<PanGestureRecognizer>();
    Point velocity;
    std::vector<GestureState> states;
    pan->addHandler([&](GestureRecognizer& r) {
        states.push_back(r.state());
        velocity = static_cast<PanGestureRecognizer&>(r).velocityInView(nullptr);
    });
    pad->addGestureRecognizer(pan);
    window->addSubview(pad);
    window->layoutIfNeeded();
    PushedEvents pushed;
    // 120 points left in three moves over a quarter of a second, while the clock stands still.
    ASSERT_TRUE(TestDriver::pan(pad, Point{-120, 0}, 3)) << TestDriver::lastFailure();
    EXPECT_EQ(pushed.types(), (std::vector<Uint32>{SDL_MOUSEBUTTONDOWN, SDL_MOUSEMOTION, SDL_MOUSEMOTION,
                                                   SDL_MOUSEMOTION, SDL_MOUSEBUTTONUP}));
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), GestureState::Ended);
    // 40 points a move, a move every 1/12 s: 480 points a second to the left.
    EXPECT_NEAR(velocity.x, -480, 1);
    EXPECT_NEAR(velocity.y, 0, 1);
}

TEST_F(TestDriverWindowTest, ASliderDraggedThroughTheWindowFollowsTheFinger) {
    // A scrubber of 0..100 s along 200 points at 40..240, its thumb at 25 s (x 90).
    auto slider = std::make_shared<Slider>(Rect(40, 300, 200, 30));
    slider->setMaximumValue(100);
    slider->setValue(25);
    std::vector<std::string> events;
    slider->addHandler(ControlEventTouchDown, [&](Control&) { events.push_back("down"); });
    slider->addHandler(ControlEventValueChanged, [&](Control& c) {
        events.push_back("changed " + std::to_string(int(static_cast<Slider&>(c).value())));
    });
    slider->addHandler(ControlEventTouchUpInside, [&](Control&) { events.push_back("up"); });
    window->addSubview(slider);
    window->layoutIfNeeded();

    (void)TestDriver::panAt(Point{90, 315}, Point{100, 0}, 2);
    EXPECT_FLOAT_EQ(slider->value(), 75);
    EXPECT_EQ(events, (std::vector<std::string>{"down", "changed 50", "changed 75", "up"}));

    // Not continuous: one change, when the finger lifts.
    events.clear();
    slider->setContinuous(false);
    (void)TestDriver::panAt(Point{190, 315}, Point{-150, 0}, 3);
    EXPECT_FLOAT_EQ(slider->value(), 0) << "past its start the thumb stays at the start";
    EXPECT_EQ(events, (std::vector<std::string>{"down", "changed 0", "up"}));

    // A tap still moves the thumb to the finger, once.
    events.clear();
    EXPECT_TRUE(TestDriver::tapAt(Point{140, 315}));
    EXPECT_FLOAT_EQ(slider->value(), 50);
    EXPECT_EQ(events, (std::vector<std::string>{"down", "changed 50", "up"}));
}

TEST_F(TestDriverWindowTest, TypingGoesWhereTheWindowRoutesKeysADialogsFieldIncluded) {
    auto search = std::make_shared<TextField>(Rect(20, 100, 280, 40));
    window->addSubview(search);
    window->layoutIfNeeded();
    {
        PushedEvents pushed;
        // Focused by a click, as a person focuses it; a long text comes in pieces of whole characters.
        const std::string text = "小兔子乖乖把门开开快点开开我要进来"; // 17 characters, 51 bytes
        ASSERT_TRUE(TestDriver::typeText(search, text)) << TestDriver::lastFailure();
        EXPECT_TRUE(search->isFirstResponder());
        EXPECT_EQ(search->text(), text);
        EXPECT_EQ(pushed.types(), (std::vector<Uint32>{SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_TEXTINPUT,
                                                       SDL_TEXTINPUT}));
        EXPECT_TRUE(SDL_IsTextInputActive()) << "the window's text input is on for the field";
    }
    search->setText("");

    auto alert = std::make_shared<AlertView>("新建列表", "", std::weak_ptr<AlertViewDelegate>{}, "取消",
                                             std::vector<std::string>{"保存"});
    alert->setAlertViewStyle(AlertViewStyle::PlainTextInput);
    alert->show();
    auto name = alert->textFieldAtIndex(0);
    ASSERT_TRUE(name->becomeFirstResponder());
    TestDriver::runDue();

    // The screen's field lies under the dialog: a tap cannot reach it, and its keys would go to the dialog.
    EXPECT_FALSE(TestDriver::typeText(search, "睡前"));
    EXPECT_EQ(search->text(), "");
    EXPECT_NE(TestDriver::lastFailure(), "");

    ASSERT_TRUE(TestDriver::typeText(name, "睡前故事")) << TestDriver::lastFailure();
    EXPECT_EQ(name->text(), "睡前故事");
    EXPECT_TRUE(TestDriver::sendKey(Application::Key::Backspace));
    EXPECT_EQ(name->text(), "睡前故");
    EXPECT_EQ(search->text(), "");
    alert->dismissWithClickedButtonIndex(0, false);
}

} // namespace
} // namespace ui
