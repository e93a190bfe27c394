// The companion's scene engine on the manual clock: scenes stored through the suit builders, and what the
// engine does step by step (its log of runs, passes, sounds and touches) as the clock moves.
#include "app/companion/scene/MWZireViewController.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/companion/CDMEvent.h"
#include "app/companion/CDMObject.h"
#include "app/companion/CompanionTestSupport.h"
#include "app/companion/scene/MWAnimationView.h"
#include "app/companion/scene/MWMButton.h"
#include "app/foundation/MWUserDefaults.h"
#include "platform/core/Clock.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Random.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"

namespace {

using core::Json;

// One line of the engine's log and when it came, in whole hundredths of a second after the start.
struct SceneLine {
    // Rounded to the nearest hundredth, so a sum of delays that lands a hair under 2.0 s still
    // reads as 200 and can be compared exactly.
    long at;
    std::string text;
    bool operator==(const SceneLine&) const = default;
};
// GoogleTest prints a mismatch through this, as in 200:run 1201, instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const SceneLine& l) {
    return out << l.at << ":" << l.text;
}

// Fixture around one engine at a time. A test stores suits, calls build() and moves the clock; the
// engine's log gathers in lines_ with the time of each line, and linesOf() and countOf() read it
// back.
class SceneEngineTest : public CompanionStoreTest {
protected:
    void SetUp() override {
        CompanionStoreTest::SetUp();
        ui::Application::reset();
        start_ = clock_.now();
    }
    void TearDown() override {
        // The log handler holds a bare pointer to this fixture, so the engine is cancelled and let
        // go while the fixture is whole, before the run loop is drained.
        if (engine_) {
            engine_->cancel();
            engine_.reset();
        }
        core::RunLoop::main()->runUntilIdle();
        ui::Application::reset();
        // Drops the seeded source that the touch test installs, so it does not carry over into
        // later tests.
        core::Random::setShared(nullptr);
        CompanionStoreTest::TearDown();
    }

    // A picture object, object_type 1. The frame goes in as text: x 100, y 100, w 40, h 80 becomes
    // {{100.000000, 100.000000}, {40.000000, 80.000000}}.
    static Json image(int id, double x = 0, double y = 0, double w = 40, double h = 40) {
        return {{"object_id", id},
                {"object_type", 1},
                {"frame_4", "{{" + std::to_string(x) + ", " + std::to_string(y) + "}, {" + std::to_string(w) +
                                ", " + std::to_string(h) + "}}"},
                {"default_image_path", "rest.png"}};
    }
    // A touch object, object_type 2. The event ids are stored as given and need not exist in the
    // suit; the stacking test passes 99 for that case.
    static Json touch(int id, int executeType, std::vector<int> events) {
        return {{"object_id", id},
                {"object_type", 2},
                {"frame_4", "{{200, 200}, {50, 50}}"},
                {"execute_type", executeType},
                {"event_ids", events}};
    }
    // A fade there and back, event_type 3. The pass is logged as ended after duration21, before
    // interval21, so the last argument only spaces repeated passes and one-pass events can give 0.
    static Json alpha(int id, int object, bool autoRun, int repeat, double interval21 = 1.0) {
        return {{"event_id", id},          {"event_type", 3},
                {"object_id", object},     {"auto_run", autoRun ? 1 : 0},
                {"repeat_count", repeat},  {"alpha1", 1.0},
                {"alpha2", 0.2},           {"duration12", 0.4},
                {"interval12", 0.2},       {"duration21", 0.4},
                {"interval21", interval21}};
    }
    // Stores a suit of these objects and events (main thread context, saved).
    static void store(int suitID, int type, const std::vector<Json>& objects,
                      const std::vector<Json>& events) {
        std::vector<int32_t> objectIDs;
        std::vector<int32_t> eventIDs;
        for (const auto& o : objects) {
            auto row = CDMObject::objectWithDictionary(o);
            // ASSERT_TRUE returns from store() alone: the test that called it goes on, with this
            // failure recorded and the suit not stored.
            ASSERT_TRUE(row) << o.dump();
            objectIDs.push_back(row->object_id());
        }
        for (const auto& e : events) {
            auto row = CDMEvent::eventWithDictionary(e);
            ASSERT_TRUE(row) << e.dump();
            eventIDs.push_back(row->event_id());
        }
        // The suit refers to its objects and events by id, so the ids collected from the rows
        // above are what ties the scene together.
        ASSERT_TRUE(
            CDMSuit::suitWithID(suitID, static_cast<uint32_t>(type), 0, "", "", objectIDs, eventIDs, 0));
        ASSERT_TRUE(CDMEvent::saveCurrentContext().ok());
        ASSERT_TRUE(CDMObject::saveCurrentContext().ok());
        ASSERT_TRUE(CDMSuit::saveCurrentContext().ok());
    }

    // Builds the scene for background suit `suitID` with the log recorded.
    std::shared_ptr<MWZireViewController> build(int suitID) {
        // The suit id has to be set before view() is called, since the scene is built while the
        // view loads.
        MWUserDefaults::setCurrentSuitID(suitID);
        engine_ = std::make_shared<MWZireViewController>();
        // Set before the view loads as well: auto_run events start during the build, and their
        // lines at time 0 would otherwise be lost.
        engine_->setLogHandler([this](const std::string& line) {
            lines_.push_back({std::lround((clock_.now() - start_) * 100), line});
        });
        engine_->view(); // viewDidLoad builds the scene
        return engine_;
    }
    // Moves the clock from one due timer to the next, so that chained delays add up exactly.
    void advance(double seconds) { advanceThroughTimers(clock_, seconds); }
    // The lines that start with `prefix`.
    std::vector<SceneLine> linesOf(const std::string& prefix) const {
        // rfind with position 0 can match only at the start of the text. A prefix also takes in
        // longer ids, "run 1" matching "run 1201" too, so use it where no other id begins with the
        // same digits.
        std::vector<SceneLine> out;
        for (const auto& l : lines_)
            if (l.text.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    // Matches the whole line, unlike linesOf(), so "run 1" does not count "run 1201".
    int countOf(const std::string& text) const {
        int n = 0;
        for (const auto& l : lines_)
            n += l.text == text;
        return n;
    }
    // The object id is the tag of its view. The result is null when the scene has no such view or
    // when the view is not a touch button.
    std::shared_ptr<MWMButton> button(int objectID) {
        return std::dynamic_pointer_cast<MWMButton>(engine_->view()->viewWithTag(objectID));
    }

    // Declared before engine_, so it is destroyed after it and the manual clock stays in place as
    // long as the engine lives.
    core::ManualClockScope clock_;
    // The zero point of the log times. The cycle test sets it again for each case.
    core::TimePoint start_ = 0;
    std::shared_ptr<MWZireViewController> engine_;
    std::vector<SceneLine> lines_;
};

TEST_F(SceneEngineTest, RepeatCountsDecideHowManyPassesRunAndWhenTheNextStarts) {
    // alpha passes: 0.4 + 0.2 + 0.4 = 1.0 s, then interval21 (1.0 s) before the next one.
    store(2, 1, {image(11), image(12), image(13)},
          {alpha(1101, 11, true, 0), alpha(1201, 12, true, 3), alpha(1301, 13, true, -1)});
    build(2);
    // The endless run starts at 0, 2, 4, 6, 8 and 10 s, which makes the six runs expected below;
    // the extra 0.05 s puts the clock clearly past the sixth start.
    advance(10.05);
    EXPECT_EQ(countOf("run 1101"), 0) << "a count of 0 never runs";
    EXPECT_EQ(linesOf("run 1201"),
              (std::vector<SceneLine>{{0, "run 1201"}, {200, "run 1201"}, {400, "run 1201"}}));
    // The third run starts at 400 and its pass takes 1.0 s, so the last pass line comes at 500.
    EXPECT_EQ(linesOf("pass 1201").back(), (SceneLine{500, "pass 1201"}));
    EXPECT_EQ(countOf("run 1301"), 6) << "an endless run goes on";
    // getCount() gives the runs now going on for an object, looked up by its id as text; after the
    // third pass it is back to 0.
    EXPECT_EQ(engine_->getCount("12"), 0);

    // A rebuild ends the endless run: nothing of the old scene continues, the new one starts afresh.
    lines_.clear();
    core::NotificationCenter::defaultCenter().post(kZiruDaziNeedReloadNotification);
    advance(0.5);
    // The new scene starts the event once at the rebuild, and its next start would be 2.0 s away.
    EXPECT_EQ(countOf("run 1301"), 1);
    EXPECT_EQ(countOf("pass 1301"), 0) << "the pass cut off by the rebuild never ends";
    // One and not two: the run that the rebuild cut off must not stay in the object's count.
    EXPECT_EQ(engine_->getCount("13"), 1);
}

// Both objects get two endless auto_run events. 10005 accepts only the first of its two, while
// 20005 lets both run at once.
TEST_F(SceneEngineTest, ExclusiveObjectsTakeOneRunAtATime) {
    // A move over three frames and back, event_type 1, repeated without end.
    auto move = [](int id, int object) {
        return Json{{"event_id", id},
                    {"event_type", 1},
                    {"object_id", object},
                    {"auto_run", 1},
                    {"repeat_count", -1},
                    {"frame1_4", "{{0, 0}, {40, 40}}"},
                    {"frame2_4", "{{0, 50}, {40, 40}}"},
                    {"frame3_4", "{{50, 50}, {40, 40}}"},
                    {"duration12", 0.5},
                    {"interval12", 0.1},
                    {"duration23", 0.5},
                    {"interval23", 0.2},
                    {"duration31", 0.5},
                    {"interval31", 1.0}};
    };
    store(2, 1, {image(10005), image(20005)},
          {move(1, 10005), move(2, 10005), move(3, 20005), move(4, 20005)});
    build(2);
    EXPECT_EQ(countOf("run 1"), 1);
    EXPECT_EQ(countOf("run 2"), 0) << "10005 is already running";
    EXPECT_EQ(countOf("run 3") + countOf("run 4"), 2) << "20005 takes both";
    EXPECT_EQ(engine_->getCount("20005"), 2);

    // One pass: d12 + i12 + d23 + i23 + i23 (the way back waits again) + d31 = 2.0 s; the next starts
    // interval31 later.
    advance(2.5);
    EXPECT_EQ(linesOf("pass 1"), (std::vector<SceneLine>{{200, "pass 1"}}));
    // Looked at 2.5 s in, between the end of the pass at 2.0 and the next start at 3.0, when the
    // view is at rest.
    EXPECT_EQ(engine_->view()->viewWithTag(10005)->frame(), ui::Rect(0, 0, 40, 40)) << "back at frame1";
    // Brings the clock to 3.05 s, just past the second start.
    advance(0.55);
    EXPECT_EQ(linesOf("run 1"), (std::vector<SceneLine>{{0, "run 1"}, {300, "run 1"}}));
}

TEST_F(SceneEngineTest, TouchesStartTheirEventsUnlessOneOfTheirObjectsRuns) {
    // The interval is 0 because this event makes a single pass; the sound path is added to the
    // same JSON afterwards.
    Json hop = alpha(2, 12, false, 1, 0);
    hop["audio_path"] = "hop.wav";
    store(2, 1, {image(11), image(12), touch(13, 1, {1, 2}), touch(14, 2, {3, 4, 5}), image(15)},
          {alpha(1, 11, false, 1, 0), hop, alpha(3, 15, false, 1, 0), alpha(4, 15, false, 1, 0),
           alpha(5, 15, false, 1, 0)});
    build(2);
    ASSERT_TRUE(button(13));
    EXPECT_EQ(button(13)->events().size(), 2u);

    button(13)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(countOf("run 1"), 1);
    EXPECT_EQ(countOf("run 2"), 1) << "execute_type 1 starts every event";
    EXPECT_EQ(countOf("sound " + MWUtilityClass::zireResourceFolderPath() + "/hop.wav"), 1);
    // No time has passed since the first touch, so objects 11 and 12 are both still in their 1.0 s
    // pass and the touch is only logged as ignored.
    button(13)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(countOf("ignored 13"), 1) << "its objects are still running";
    EXPECT_EQ(countOf("run 1"), 1);
    advance(1.05);
    button(13)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(countOf("run 1"), 2) << "taken again once the passes ended";

    // execute_type 2: exactly one of the three per accepted touch, chosen by the random source.
    core::Random::setShared(std::make_shared<core::SeededRandom>(7));
    for (int i = 0; i < 4; ++i) {
        lines_.clear();
        button(14)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        // The sum checks that one event ran without fixing which, so the test does not depend on
        // the numbers the seed gives.
        EXPECT_EQ(countOf("run 3") + countOf("run 4") + countOf("run 5"), 1) << i;
        // All three events use object 15. Without this wait past the 1.0 s pass the next touch
        // would be ignored and the sum would be 0.
        advance(1.05);
    }
}

// A touch object is an invisible button over the scene: it answers to its name, and a tap by that name
// (the command mode's) starts its events as a finger would.
TEST_F(SceneEngineTest, ATouchObjectAnswersToItsNameAndATapByItStartsItsEvents) {
    store(2, 1, {image(11), touch(13, 1, {1})}, {alpha(1, 11, false, 1, 0)});
    build(2);
    // The driver is given only a name to search by, so the scene's view is put into a key window
    // first.
    auto window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    window->addSubview(engine_->view());
    const std::string name = std::string(MWZireViewController::kTouchObjectWord) + " 13";
    EXPECT_EQ(ui::TestDriver::findView(name), button(13));
    ASSERT_TRUE(ui::TestDriver::tapText(name));
    EXPECT_EQ(countOf("touch 13"), 1);
    EXPECT_EQ(countOf("run 1"), 1);
    // The engine keeps its view until TearDown, while the window is local to this test, so the
    // view is taken out before the window goes.
    engine_->view()->removeFromSuperview();
}

TEST_F(SceneEngineTest, ASwingKeepsItsObjectRunningForGood) {
    // The JSON sets neither auto_run nor repeat_count, and the swing runs all the same.
    Json swing = {{"event_id", 1},       {"event_type", 4}, {"object_id", 11}, {"run_duration", 0.5},
                  {"run_interval", 0.1}, {"anchor_x", 0.5}, {"anchor_y", 1.0}, {"rotation_angle", 0.2}};
    store(2, 1, {image(11, 100, 100, 40, 80), touch(13, 1, {2})}, {swing, alpha(2, 11, false, 1)});
    build(2);
    advance(5);
    EXPECT_EQ(engine_->getCount("11"), 1);
    EXPECT_EQ(countOf("run 1"), 1) << "a swing never ends its pass";
    // Button 13 starts event 2, which needs object 11, and the swing has that object taken.
    button(13)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(countOf("ignored 13"), 1);
    // The view turns about its bottom centre: that point stays where it is.
    auto v = engine_->view()->viewWithTag(11);
    // The frame {100, 100, 40, 80} has its centre at 100 + 20 and 100 + 40. Centre and bounds stay
    // untouched, because the swing works through the layer's transform alone.
    EXPECT_EQ(v->center(), (ui::Point{120, 140}));
    EXPECT_EQ(v->bounds(), ui::Rect(0, 0, 40, 80));
    const ui::AffineTransform t = v->layer().presentationTransform3D().affine();
    // Anchor (0.5, 1.0) in bounds of 40 by 80 lies (0.5 - 0.5) * 40 = 0 across and (1.0 - 0.5) *
    // 80 = 40 down from the centre.
    const ui::Point pivot{0, 40}; // relative to the centre
    // The point is put through the transform by hand and must map to itself. This holds at
    // whatever angle the swing has now, so the test need not know the angle.
    EXPECT_NEAR(pivot.x * t.a + pivot.y * t.c + t.tx, pivot.x, 1e-9);
    EXPECT_NEAR(pivot.x * t.b + pivot.y * t.d + t.ty, pivot.y, 1e-9);
}

// Two turns go from 0 up to 180 degrees and minus one turn goes from 0 to -90, so a turn counts as
// 90 degrees here and its sign gives the direction.
TEST_F(SceneEngineTest, CyclesStepTenDegreesAtATime) {
    struct Case {
        int turns;
        double duration;
        std::vector<int> angles;
        double step;
    };
    std::vector<int> up;
    for (int a = 0; a <= 180; a += 10)
        up.push_back(a);
    // From 0 to 180 there are 18 steps, so the first gap is 9.0 / 18 / 18, about 0.028 s; from 0
    // to -90 there are 9, giving 9.0 / 9 / 9, about 0.111 s.
    const Case cases[] = {{2, 9.0, up, 9.0 / 18 / 18},
                          {-1, 9.0, {0, -10, -20, -30, -40, -50, -60, -70, -80, -90}, 9.0 / 9 / 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.turns);
        // Both cases store suit 2 and event 1, so the rows of the case before are removed first.
        CDMEvent::deleteAllObjects();
        CDMSuit::deleteAllObjects();
        lines_.clear();
        Json cycle = {{"event_id", 1},
                      {"event_type", 5},
                      {"object_id", 11},
                      {"auto_run", 1},
                      {"repeat_count", 1},
                      {"run_duration", c.duration},
                      {"rotation_turns", c.turns}};
        store(2, 1, {image(11)}, {cycle});
        start_ = clock_.now();
        build(2);
        advance(40);
        std::vector<int> angles;
        // "cycle 1 " is eight characters long, so the angle starts at index 8; stoi also reads the
        // minus sign.
        for (const auto& l : linesOf("cycle 1 "))
            angles.push_back(std::stoi(l.text.substr(8)));
        EXPECT_EQ(angles, c.angles);
        const auto steps = linesOf("cycle 1 ");
        ASSERT_GE(steps.size(), 2u);
        // Each logged time is rounded by up to 0.005 s, so the difference of two can be off by
        // 0.01 s; the tolerance is just above that.
        EXPECT_NEAR((steps[1].at - steps[0].at) / 100.0, c.step, 0.011);
        EXPECT_EQ(countOf("pass 1"), 1);
        // Stops this engine before build() replaces it in the next round.
        engine_->cancel();
    }
}

TEST_F(SceneEngineTest, PictureSequencesSkipRepeatsAndReturnToRest) {
    const std::string res = MWUtilityClass::zireResourceFolderPath();
    // Real files are written, so that the view has pictures to load; rest.png is the default
    // picture that image() names.
    for (const char* name : {"a.png", "b.png", "rest.png"})
        ASSERT_TRUE(
            core::files::writeAtomically(res + "/" + name, suitpack::drawPng(4, 4, 0x336699, 1, false)));
    // Three pictures share 0.9 s, and the first two are the same file, which is the repeat under
    // test.
    Json frames = {{"event_id", 1},       {"event_type", 2},    {"object_id", 11},
                   {"auto_run", 1},       {"repeat_count", 1},  {"image_paths", {"a.png", "a.png", "b.png"}},
                   {"run_duration", 0.9}, {"run_interval", 0.0}};
    store(2, 1, {image(11)}, {frames});
    build(2);
    auto v = std::dynamic_pointer_cast<MWAnimationView>(engine_->view()->viewWithTag(11));
    ASSERT_TRUE(v);
    auto first = v->imageView();
    ASSERT_TRUE(first) << "the resting picture";
    std::vector<std::string> shown;
    std::vector<ui::ImageView*> pictures;
    // A picture every 0.3 s: a at 0.3, (a) at 0.6, b at 0.9, the resting one at 1.2; looked at in between.
    advance(0.15);
    // The looks come at 0.45, 0.75, 1.05 and 1.35 s, each midway between two changes.
    for (int tick = 0; tick < 4; ++tick) {
        advance(0.3);
        shown.push_back(v->shownPath());
        pictures.push_back(v->imageView().get());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{res + "/a.png", res + "/a.png", res + "/b.png", ""}));
    // The same view address on both ticks shows that the repeated path kept the picture view,
    // while b.png brings a new one.
    EXPECT_EQ(pictures[0], pictures[1]) << "the second a is not loaded again";
    EXPECT_NE(pictures[1], pictures[2]);
    EXPECT_FALSE(v->isAnimating());
    EXPECT_EQ(countOf("pass 1"), 1);
}

TEST_F(SceneEngineTest, TheSceneStacksObjectsByIdAndShowsAnimationSuitsWithoutABackground) {
    // Object 30 is listed before 5, and the second suit's ids 7 and 20 fall between them, so the
    // order expected below can only come from sorting both suits together.
    store(2, 1, {image(30), image(5)}, {});
    store(10002, 2, {image(20), touch(7, 1, {99})}, {});
    build(2);
    std::vector<int> tags;
    for (const auto& v : engine_->view()->subviews())
        tags.push_back(v->tag());
    EXPECT_EQ(tags, (std::vector<int>{5, 7, 20, 30}));
    EXPECT_TRUE(button(7)->events().empty()) << "an event the scene does not hold is left out";

    // No suit 42 is stored. The background's objects 5 and 30 go, and those of the animation suit
    // 10002 stay.
    engine_->changeBackgroundByBackgroundSuitID(42);
    tags.clear();
    for (const auto& v : engine_->view()->subviews())
        tags.push_back(v->tag());
    EXPECT_EQ(tags, (std::vector<int>{7, 20}));
}

TEST_F(SceneEngineTest, TheCloudTransitionRebuildsForTheSuitStoredWhenTheCloudsHaveClosed) {
    store(2, 1, {image(21)}, {});
    store(3, 1, {image(31)}, {});
    store(4, 1, {image(41)}, {});
    build(2);
    engine_->changeBackgroundByBackgroundSuitID(3, true);
    ASSERT_EQ(engine_->clouds().size(), 3u);
    EXPECT_TRUE(engine_->view()->viewWithTag(21)) << "the old scene stays until the clouds have closed";
    MWUserDefaults::setCurrentSuitID(4); // stored while the clouds close
    advance(1.05);
    // The scene is now suit 4's and not suit 3's: the id is read again when the clouds have
    // closed, not taken from the call that began the transition.
    EXPECT_FALSE(engine_->view()->viewWithTag(21));
    EXPECT_TRUE(engine_->view()->viewWithTag(41));
    // The last subview is drawn on top. The rebuild adds new object views, so the clouds have to
    // come after them again.
    EXPECT_EQ(engine_->view()->subviews().back(), engine_->clouds().back()) << "the clouds lie on top again";
    advance(1.05);
    EXPECT_TRUE(engine_->clouds().empty());
    // Only picture 41 is left, so the clouds are gone from the view as well as from the list.
    EXPECT_EQ(engine_->view()->subviews().size(), 1u);

    // A rebuild while the clouds close ends the transition there.
    engine_->changeBackgroundByBackgroundSuitID(2, true);
    engine_->reloadActions();
    // 2.1 s covers both halves of a transition, so a timer left over from the ended one would have
    // fired by now.
    advance(2.1);
    EXPECT_TRUE(engine_->clouds().empty());
    EXPECT_EQ(engine_->view()->subviews().size(), 1u);
}

} // namespace
