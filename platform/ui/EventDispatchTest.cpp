// Touch events sent to the application, without the test driver: the window hit-tests, lets recognisers
// read the sequence first and passes the rest up the responder chain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

// Everything that reaches it, in order: touch phases passed up from its subviews, taps, control events
// and recogniser states.
struct TouchLog {
    // Tests compare this list whole, so a missing, extra or reordered entry fails, and they clear
    // it between strokes to judge each one alone.
    std::vector<std::string> entries;
    void add(const std::string& e) { entries.push_back(e); }
};

// Stands at the end of the responder chain under test: none of its overrides calls the base class,
// so a touch that climbs here goes no further.
class RecordingView : public View {
public:
    RecordingView(Rect frame, std::shared_ptr<TouchLog> log) : View(frame), log_(std::move(log)) {}
    void touchesBegan(const Touch&) override { log_->add("began"); }
    void touchesMoved(const Touch&) override { log_->add("moved"); }
    void touchesEnded(const Touch&) override { log_->add("ended"); }
    void touchesCancelled(const Touch&) override { log_->add("cancelled"); }
    bool handleTap(const Touch&) override {
        log_->add("tap");
        // Claims the tap. That is why a plain tap makes `stroke` return true, while a sequence
        // that only reaches touchesEnded gives false.
        return true;
    }

private:
    std::shared_ptr<TouchLog> log_;
};

const char* stateName(GestureState s) {
    switch (s) {
    case GestureState::Began:
        return "Began";
    case GestureState::Changed:
        return "Changed";
    case GestureState::Ended:
        return "Ended";
    case GestureState::Cancelled:
        return "Cancelled";
    default:
        return "other";
    }
}

class EventDispatchTest : public UiTest {
protected:
    // The log has to exist before the panel, which copies the pointer. Frames are relative to the
    // parent: the panel spans y 100 to 300 on screen, and `inner` x 100 to 220 and y 150 to 250.
    void SetUp() override {
        UiTest::SetUp();
        log = std::make_shared<TouchLog>();
        panel = std::make_shared<RecordingView>(Rect(0, 100, 320, 200), log);
        window->addSubview(panel);
        // A plain view inside: its touches go up to the panel.
        inner = make<View>(Rect(100, 50, 120, 100));
        panel->addSubview(inner);
        window->makeKeyAndVisible();
    }

    template <typename R> std::shared_ptr<R> attach(const ViewPtr& view, const std::string& name) {
        auto r = std::make_shared<R>();
        // The handler captures this local copy of the pointer rather than the fixture, so the log
        // lives as long as the recogniser may call it. Each state change adds one entry such as
        // "pan Began".
        auto l = log;
        r->addHandler([l, name](GestureRecognizer& g) { l->add(name + " " + stateName(g.state())); });
        view->addGestureRecognizer(r);
        return r;
    }

    // Sends a finger's path (down at the first point, up at the last) over `seconds`.
    bool stroke(const std::vector<Point>& path, double seconds = 0.1) {
        // Time is simulated: every stroke runs from 100 to 100 + `seconds` without waiting, so
        // durations come from the timestamps alone.
        double t = 100;
        auto& app = Application::shared();
        // The path must hold at least one point. If the first touch is refused, nothing more is
        // sent, and the log shows no later phases.
        if (!app.sendEvent({TouchPhase::Began, path.front(), t})) {
            return false;
        }
        // Only the points strictly between first and last become moves, so a path of one or two
        // points is just down and up. Five points over 0.5 seconds move at 0.1, 0.2 and 0.3 and
        // lift at 0.5.
        for (size_t i = 1; i + 1 < path.size(); ++i) {
            app.sendEvent({TouchPhase::Moved, path[i], t + seconds * double(i) / double(path.size())});
        }
        // The answer is that of the lift alone; what the moves returned is dropped.
        return app.sendEvent({TouchPhase::Ended, path.back(), t + seconds});
    }

    std::shared_ptr<TouchLog> log;
    std::shared_ptr<RecordingView> panel;
    ViewPtr inner;
};

using Entries = std::vector<std::string>;

TEST_F(EventDispatchTest, ATapWalksUpTheResponderChainAndRecognisersGoFirst) {
    // (210, 200) on screen is inside `inner`, which handles nothing itself.
    EXPECT_TRUE(stroke({{210, 200}, {210, 200}}));
    EXPECT_EQ(log->entries, (Entries{"began", "ended", "tap"}));

    // A tap recogniser on the inner view takes the tap; the view's touch is cancelled, no handleTap.
    log->entries.clear();
    auto tap = attach<TapGestureRecognizer>(inner, "tap-recogniser");
    // Two points send no move, so the finger comes up 2 and 3 points away from where it went down,
    // which still counts as a tap.
    EXPECT_TRUE(stroke({{210, 200}, {212, 203}}));
    EXPECT_EQ(log->entries, (Entries{"began", "tap-recogniser Ended", "cancelled"}));

    // One that lets touches through: both.
    log->entries.clear();
    tap->setCancelsTouchesInView(false);
    EXPECT_TRUE(stroke({{210, 200}, {210, 200}}));
    EXPECT_EQ(log->entries, (Entries{"began", "tap-recogniser Ended", "ended", "tap"}));

    // An enabled button under the finger comes before recognisers above it.
    log->entries.clear();
    tap->setCancelsTouchesInView(true);
    // Placed at the origin of `inner`, the button covers x 100 to 160 and y 150 to 190 on screen,
    // so a touch at (110, 160) lands on it. The panel then logs no "began" at all.
    auto button = Button::create(ButtonType::Custom, Rect(0, 0, 60, 40));
    auto l = log;
    button->addHandler(ControlEventTouchUpInside, [l](Control&) { l->add("button"); });
    inner->addSubview(button);
    EXPECT_TRUE(stroke({{110, 160}, {110, 160}}));
    EXPECT_EQ(log->entries, (Entries{"button"}));

    // Nothing under the finger, or a sequence that never began: nothing is taken.
    EXPECT_FALSE(stroke({{10, 400}, {10, 400}}));
    // The point lies inside `inner`, so the refusal is due to the absent Began and not to the hit
    // test.
    EXPECT_FALSE(Application::shared().sendEvent({TouchPhase::Ended, {210, 200}, 0}));
    EXPECT_FALSE(Application::shared().sendEvent({TouchPhase::Moved, {210, 200}, 0}));
}

TEST_F(EventDispatchTest, AMovingFingerPansOnlyPastTheTapSlop) {
    auto pan = attach<PanGestureRecognizer>(panel, "pan");
    Point moved;
    // Runs on every state change and overwrites `moved`, which therefore ends as the translation
    // of the last one.
    pan->addHandler([&moved](GestureRecognizer& g) {
        moved = static_cast<PanGestureRecognizer&>(g).translationInView(nullptr);
    });
    // The finger ends 6 across and 5 down from its start, too little for the pan to begin, so the
    // view keeps the touch and gets its tap.
    EXPECT_TRUE(stroke({{160, 150}, {165, 154}, {166, 155}}));
    EXPECT_EQ(log->entries, (Entries{"began", "moved", "ended", "tap"}))
        << "a finger that strays a little taps";

    log->entries.clear();
    // The first move, 5 points, still goes to the view. The second, 40 across and 20 down, starts
    // the pan, and from then on the view hears only "cancelled".
    EXPECT_TRUE(stroke({{160, 150}, {165, 150}, {200, 170}, {240, 190}, {240, 190}}, 0.5));
    EXPECT_EQ(log->entries, (Entries{"began", "moved", "pan Began", "cancelled", "pan Changed", "pan Changed",
                                     "pan Ended"}));
    // Measured from where the finger went down, not from where the pan began: 240 - 160 = 80 and
    // 190 - 150 = 40.
    EXPECT_EQ(moved, (Point{80, 40}));
}

TEST_F(EventDispatchTest, HoldingStillIsALongPressOnlyAfterTheRecognisersMinimumDuration) {
    auto press = attach<LongPressGestureRecognizer>(inner, "press");
    press->setMinimumPressDuration(0.5);
    EXPECT_TRUE(stroke({{210, 200}, {210, 200}}, 0.49));
    EXPECT_EQ(log->entries, (Entries{"began", "ended", "tap"}));

    log->entries.clear();
    // Exactly the minimum is enough: 100 and 100.5 are exact as doubles, so the held time is 0.5
    // with no rounding.
    EXPECT_TRUE(stroke({{210, 200}, {210, 200}}, 0.5));
    // With no move and no waiting in between, both press states come out when the lift arrives.
    // Here the view is cancelled before the recogniser reports, whereas a tap recogniser reports
    // first.
    EXPECT_EQ(log->entries, (Entries{"began", "cancelled", "press Began", "press Ended"}));
}

TEST_F(EventDispatchTest, AStrokeSwipesInItsDirectionOnly) {
    auto left = attach<SwipeGestureRecognizer>(inner, "swipe-left");
    left->setDirection(SwipeLeft);
    EXPECT_FALSE(stroke({{210, 200}, {250, 202}, {290, 204}})) << "a rightward stroke is no left swipe";
    // The finger has gone too far for a tap, so "ended" comes without "tap" and nobody claims the
    // stroke.
    EXPECT_EQ(log->entries, (Entries{"began", "moved", "ended"}));

    log->entries.clear();
    EXPECT_TRUE(stroke({{210, 200}, {170, 198}, {130, 196}}));
    // No "moved" appears, so the swipe is recognised at the middle point, 40 points to the left,
    // before the finger lifts.
    EXPECT_EQ(log->entries, (Entries{"began", "cancelled", "swipe-left Ended"}));
}

TEST_F(EventDispatchTest, AHandlerThatStopsInteractionMidGestureEndsItCleanly) {
    auto pan = attach<PanGestureRecognizer>(panel, "pan");
    pan->addHandler([](GestureRecognizer& g) {
        if (g.state() == GestureState::Began) {
            // Called from inside the dispatch of the move that starts the pan. The view and the
            // pan are both cancelled, and the rest of the stroke, lift included, is refused, hence
            // the false result.
            Application::shared().beginIgnoringInteractionEvents();
        }
    });
    EXPECT_FALSE(stroke({{160, 150}, {200, 170}, {240, 190}, {240, 190}}));
    // Has to come before the next stroke, which would otherwise be refused at its first touch.
    Application::shared().endIgnoringInteractionEvents();
    EXPECT_EQ(log->entries, (Entries{"began", "pan Began", "cancelled", "pan Cancelled"}));
    // The next gesture starts afresh.
    log->entries.clear();
    // The pan and its handler are still attached, but a finger that stays put never starts the
    // pan, so interaction is not switched off again.
    EXPECT_TRUE(stroke({{210, 200}, {210, 200}}));
    EXPECT_EQ(log->entries, (Entries{"began", "ended", "tap"}));
}

// Records the drag callbacks of a scroll view.
struct ScrollLog : ScrollViewDelegate {
    std::vector<std::string> calls;
    void scrollViewWillBeginDragging(ScrollView&) override { calls.push_back("begin"); }
    void scrollViewDidScroll(ScrollView& s) override {
        // Logs the vertical offset cut to a whole number, so the expected list can hold plain
        // strings such as "20".
        calls.push_back(std::to_string(int(s.contentOffset().y)));
    }
    void scrollViewDidEndDragging(ScrollView&, bool) override { calls.push_back("end"); }
};

TEST_F(EventDispatchTest, ADragOverAButtonInAScrollViewScrollsAndDoesNotPressTheButton) {
    auto scroll = make<ScrollView>(Rect(0, 0, 320, 480));
    // Content taller than the 480-point frame leaves 1520 points to scroll, so the offsets below
    // stay well within range.
    scroll->setContentSize({320, 2000});
    window->addSubview(scroll);
    auto button = Button::create(ButtonType::Custom, Rect(0, 100, 320, 100));
    int pressed = 0;
    button->addHandler(ControlEventTouchUpInside, [&pressed](Control&) { ++pressed; });
    scroll->addSubview(button);
    auto scrollLog = std::make_shared<ScrollLog>();
    scroll->setDelegate(scrollLog);

    // The finger rises from 150 to 130 and then 90, giving offsets 20 and 60: the whole distance
    // from the first touch counts. Lifting at the last point adds no further scroll.
    EXPECT_TRUE(stroke({{160, 150}, {160, 130}, {160, 90}, {160, 90}}));
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 60}));
    EXPECT_EQ(scrollLog->calls, (std::vector<std::string>{"begin", "20", "60", "end"}));
    EXPECT_EQ(pressed, 0);

    EXPECT_TRUE(stroke({{160, 100}, {160, 100}})) << "the button moved up by 60: 40 to 140 on screen";
    EXPECT_EQ(pressed, 1);
}

TEST_F(EventDispatchTest, IgnoringInteractionCancelsATouchInProgressAndRefusesNewOnes) {
    auto& app = Application::shared();
    ASSERT_TRUE(app.sendEvent({TouchPhase::Began, {210, 200}, 0}));
    app.beginIgnoringInteractionEvents();
    // The touch was already cancelled when ignoring began, so its lift is refused and logs neither
    // "ended" nor "tap".
    EXPECT_FALSE(app.sendEvent({TouchPhase::Ended, {210, 200}, 0.1}));
    EXPECT_FALSE(stroke({{210, 200}, {210, 200}}));
    app.endIgnoringInteractionEvents();
    EXPECT_EQ(log->entries, (Entries{"began", "cancelled"}));

    // A window in front (a higher level) takes touches over the one behind, for the whole sequence.
    log->entries.clear();
    // Covers y 180 to 240 on screen, so (210, 200) lies both in this window and in the panel
    // behind it, and the level decides who gets the touch.
    auto front = std::make_shared<Window>(Rect(0, 180, 320, 60));
    front->setWindowLevel(static_cast<double>(WindowLevel::Alert));
    auto frontLog = std::make_shared<TouchLog>();
    front->addSubview(std::make_shared<RecordingView>(Rect(0, 0, 320, 60), frontLog));
    front->makeKeyAndVisible();
    EXPECT_TRUE(stroke({{210, 200}, {210, 200}}));
    EXPECT_TRUE(log->entries.empty());
    EXPECT_EQ(frontLog->entries, (Entries{"began", "ended", "tap"}));
    // The shared application would otherwise keep this window in front of the fixture's own.
    app.removeWindow(front.get());
}

class ClearRefuser : public TextFieldDelegate {
public:
    bool refuse = false;
    // A false answer makes the field keep its text. Clearing is allowed until a test sets
    // `refuse`.
    bool textFieldShouldClear(TextField&) override { return !refuse; }
};

TEST_F(EventDispatchTest, TheClearButtonShowsByItsModeAndATapOnItEmptiesTheField) {
    auto field = make<TextField>(Rect(20, 320, 200, 30));
    window->addSubview(field);
    auto refuser = std::make_shared<ClearRefuser>();
    field->setDelegate(refuser);
    int changes = 0;
    // Added before setText, so the count of 0 checked further down also shows that setting text
    // from code raises no editing event.
    field->addHandler(ControlEventEditingChanged, [&changes](Control&) { ++changes; });
    field->setText("小红帽");

    // Shown over a non-empty text only, as the mode says.
    EXPECT_FALSE(field->isClearButtonShown()) << "never by default";
    field->setClearButtonMode(TextFieldViewMode::WhileEditing);
    EXPECT_FALSE(field->isClearButtonShown()) << "not editing yet";
    field->setClearButtonMode(TextFieldViewMode::UnlessEditing);
    EXPECT_TRUE(field->isClearButtonShown());
    field->setClearButtonMode(TextFieldViewMode::WhileEditing);
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(field->isClearButtonShown());
    // `clearButtonRect` is in the field's own coordinates, while strokes need screen positions, so
    // it is converted once and its centre reused for both taps.
    const Rect button = field->convertRect(field->clearButtonRect(), nullptr);
    EXPECT_LE(field->textRect().maxX(), field->clearButtonRect().minX()) << "the text stops before it";

    // A tap on the text keeps it; the delegate may refuse the clearing; a tap on the button clears.
    ASSERT_TRUE(stroke({Point{40, 335}}));
    EXPECT_EQ(field->text(), "小红帽");
    refuser->refuse = true;
    ASSERT_TRUE(stroke({button.center()}));
    EXPECT_EQ(field->text(), "小红帽");
    EXPECT_EQ(changes, 0);
    refuser->refuse = false;
    ASSERT_TRUE(stroke({button.center()}));
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(changes, 1);
    // The field is still being edited, so in WhileEditing mode only the empty text can be what
    // hides the button.
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_FALSE(field->isClearButtonShown()) << "nothing left to clear";
}

} // namespace
} // namespace ui
