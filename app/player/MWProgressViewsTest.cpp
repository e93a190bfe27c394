// The two progress views: the seconds bar's geometry and texts, its knob drag (never past the cached part)
// with the 1.0 s hold after release, a drag that seeks a real story player; the fraction slider's eased
// cache bar, the played progress held behind the cache edge, and its touch rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "app/foundation/MWAStory.h"
#include "app/player/MWNormalPlayingProgressView.h"
#include "app/player/MWPlayerProgressView.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/PlayerTestSupport.h"
#include "platform/core/AppFolders.h"
#include "platform/media/MediaTestSupport.h"
#include "platform/ui/testing/TestDriver.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace progressviews_test {

using ui::TestDriver;

// Keeps the seconds of each seek the bar reports. A test can also set `onSeek` to pass them on to
// a real player.
struct SeekRecorder : MWNormalPlayingProgressViewDelegate {
    void onProgressView(MWNormalPlayingProgressView&, double seconds) override {
        seeks.push_back(seconds);
        if (onSeek) onSeek(seconds);
    }
    std::vector<double> seeks;
    std::function<void(double)> onSeek;
};

// The bar is 320 points wide, so with a duration of 100 s one second is 3.2 points.
class NormalBarTest : public ui::UiTest {
protected:
    void SetUp() override {
        ui::UiTest::SetUp();
        window->makeKeyAndVisible();
        bar = MWNormalPlayingProgressView::create(ui::Rect(0, 200, 320, 9));
        window->addSubview(bar);
        recorder = std::make_shared<SeekRecorder>();
        bar->setDelegate(recorder);
    }
    void TearDown() override {
        bar->cancel();
        bar.reset();
        ui::UiTest::TearDown();
    }
    // One pan of the knob by these horizontal steps (window points), then its end.
    void panKnob(const std::vector<double>& steps, ui::GestureState end = ui::GestureState::Ended) {
        auto pan = bar->panGesture();
        // The starting x is arbitrary: the events go straight to the recognizer, without a hit
        // test on the knob, and only the differences between positions count.
        double x = 100;
        pan->deliverPan(ui::GestureState::Began, ui::Point{x, 200}, {});
        for (double dx : steps) {
            x += dx;
            pan->deliverPan(ui::GestureState::Changed, ui::Point{x, 200}, {});
        }
        // The last event repeats the final x, so the end adds no movement of its own.
        pan->deliverPan(end, ui::Point{x, 200}, {});
    }

    std::shared_ptr<MWNormalPlayingProgressView> bar;
    std::shared_ptr<SeekRecorder> recorder;
};

TEST_F(NormalBarTest, KnobBarsAndTextsFollowTheTimes) {
    EXPECT_EQ(bar->duration(), -1);
    EXPECT_EQ(bar->playedLabel()->text(), "--:--");
    // This untouched frame has its centre at 10.5, while the leftmost centre once times are set is
    // 13.5.
    EXPECT_EQ(bar->slider()->frame(), ui::Rect(-3, -4, 27, 17));
    EXPECT_EQ(bar->durationLabel()->frame(), ui::Rect(278, -12, 40, 9));
    EXPECT_EQ(bar->cachedView()->frame(), ui::Rect(0, 0.5, 0, 8));
    // The knob is 27 points wide, so its centre is kept between 13.5 and 306.5. In the first row
    // 320 * 65.9 / 125 puts it at about 168.7, the cached bar is 320 * 100 / 125 = 256 wide, and
    // 65.9 s is cut to 01:05, not rounded up.
    const struct {
        float duration, played, cached;
        double knobX, cachedWidth;
        const char* playedText;
        const char* durationText;
    } cases[] = {
        {125, 65.9f, 100, 320 * 65.9 / 125, 256, "01:05", "02:05"},
        {0.05f, 10, 5, 13.5, 0, "", ""},            // 0.1 s or less: no duration
        {100, 0, 200, 13.5, 320, "00:00", "01:40"}, // cached beyond the end fills the bar
        {100, 100, 50, 306.5, 160, "01:40", "01:40"},
        {6000, 5999, 0, 306.5, 0, "99:59", "100:00"}, // minutes are not capped
        {100, -1, 10, 13.5, 32, "", ""},              // no played time
    };
    for (const auto& c : cases) {
        // The rows share one bar without a reset between them, so the second row also shows that
        // the first row's width of 256 goes back to 0. The duration is set first because the other
        // two positions are fractions of it.
        bar->setDuration(c.duration);
        bar->setPlayedTime(c.played);
        bar->setCachedTime(c.cached);
        EXPECT_NEAR(bar->slider()->center().x, c.knobX, 1e-3) << c.duration << " " << c.played;
        EXPECT_NEAR(bar->playedView()->frame().width(), c.knobX, 1e-3)
            << "the played bar ends under the knob";
        EXPECT_NEAR(bar->cachedView()->frame().width(), c.cachedWidth, 1e-3);
        EXPECT_EQ(bar->playedLabel()->text(), c.playedText);
        EXPECT_EQ(bar->durationLabel()->text(), c.durationText);
    }
    // A reset leaves the texts empty, not at the first "--:--", and the knob at its leftmost
    // centre.
    bar->reset();
    EXPECT_EQ(bar->duration(), -1);
    EXPECT_EQ(bar->playedLabel()->text(), "");
    EXPECT_EQ(bar->cachedView()->frame().width(), 0);
    EXPECT_EQ(bar->slider()->center().x, 13.5);
}

TEST_F(NormalBarTest, DragStaysInsideTheCachedPartAndHoldsTimeReportsForASecond) {
    // The steps below take the time from 10 to 20 to 30; the third would reach 60 and is dropped,
    // and the fourth takes 30 back to 20.
    bar->setDuration(100);
    bar->setPlayedTime(10);
    bar->setCachedTime(50);
    // 32 points are 10 s; the third step would pass the cached 50 s and is lost, the fourth counts alone.
    panKnob({32, 32, 96, -32});
    EXPECT_TRUE(bar->isDragging());
    // Four steps give one seek: the bar reports at the end of the pan, not on each change.
    ASSERT_EQ(recorder->seeks.size(), 1u);
    EXPECT_NEAR(recorder->seeks[0], 20, 1e-3);
    EXPECT_NEAR(bar->playedTime(), 20, 1e-3);

    bar->setPlayedTime(12);
    bar->setDuration(300);
    EXPECT_NEAR(bar->playedTime(), 20, 1e-3) << "the player's old reports do not pull the knob back";
    EXPECT_EQ(bar->duration(), 100);
    // 80 s of 100 s is 256 points. The same width would not come out if the duration of 300 had
    // been taken.
    bar->setCachedTime(80);
    EXPECT_NEAR(bar->cachedView()->frame().width(), 256, 1e-3) << "the cached bar still moves";
    // The two advances fall on either side of the one-second hold, at 0.9 s and 1.1 s after the
    // release.
    advance(0.9);
    bar->setPlayedTime(12);
    EXPECT_NEAR(bar->playedTime(), 20, 1e-3);
    advance(0.2);
    EXPECT_FALSE(bar->isDragging());
    bar->setPlayedTime(21);
    EXPECT_NEAR(bar->playedTime(), 21, 1e-3);

    // A gesture the system cancels seeks like a release; a new drag step cancels the pending release.
    panKnob({32}, ui::GestureState::Cancelled);
    // The pan starts from the 21 s reported above and adds 10 s, which stays inside the 80 s
    // cached.
    ASSERT_EQ(recorder->seeks.size(), 2u);
    EXPECT_NEAR(recorder->seeks[1], 31, 1e-3);
    advance(0.5);
    panKnob({-32});
    // This is 1.2 s after the first release but only 0.7 s after the second, so the knob would be
    // free by now if the first hold were still the one counting. The next advance reaches 1.1 s
    // after the second.
    advance(0.7);
    EXPECT_TRUE(bar->isDragging()) << "the second release restarted the hold";
    advance(0.4);
    EXPECT_FALSE(bar->isDragging());
    bar->cancel();
}

TEST_F(NormalBarTest, AFingerDraggingTheKnobSeeksAPlayingStory) {
    testing_support::TempDir home;
    // Must stand before the story's path is asked for, so that the audio file lands in the
    // temporary home. It is declared after `home` and therefore ends before that directory object
    // does.
    core::AppHomeScope scope(home.str());
    auto story = std::make_shared<MWAStory>();
    story->setStoryID(4242);
    story->setName("tone");
    const auto bytes = media::testing::encodeTone(media::makeTone(44100, 1, 440, 6.0, 0.3));
    const std::filesystem::path path = story->localAudioFilePath();
    // An `ofstream` does not create missing directories, so the folder has to exist before the
    // file is opened.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    auto player = MWStoryPlayerAction::create();
    // The lambda holds the player by shared pointer, so the recorder keeps it alive beyond the end
    // of the test body.
    recorder->onSeek = [player](double seconds) { player->seek(seconds); };
    player->setPlaylist({story}, 0, true);
    // Waiting for more than 5 s of cache leaves room for the 3 s drag, since the bar drops a step
    // that passes the cached part.
    ASSERT_TRUE(player_testing::playUntil(clock, [&] {
        return player->state() == MWStoryPlayerAction::StatePlaying && player->cachedTime() > 5;
    }));
    const auto feed = [&] {
        bar->setDuration(static_cast<float>(player->duration()));
        bar->setCachedTime(static_cast<float>(player->cachedTime()));
        bar->setPlayedTime(static_cast<float>(player->playedTime()));
    };
    // The bar is fed once, so its time stands still and `before` is the exact start of the drag
    // even while the player runs on.
    feed();
    const double before = bar->playedTime();
    const double width = 320;
    // Three seconds turned into points: for a duration of 6 s that is 160 of the 320. Here the pan
    // is aimed at the knob itself, unlike in `panKnob()`.
    ASSERT_TRUE(TestDriver::pan(bar->slider(), ui::Point{width * 3 / player->duration(), 0}));
    ASSERT_EQ(recorder->seeks.size(), 1u);
    EXPECT_NEAR(recorder->seeks[0], before + 3, 0.05);
    ASSERT_TRUE(player_testing::playUntil(clock, [&] { return player->playedTime() >= before + 2.9; }))
        << "the engine plays on from the dropped time";
    // The player is stopped and the main loop emptied while the temporary home still exists.
    player->stop();
    core::RunLoop::main()->runUntilIdle();
}

class SliderTest : public ui::UiTest {
protected:
    struct Target : MWPlayerProgressDelegate {
        void progressSliderDragBegin() override {
            ++begins;
            // The drag flag is raised here, by the delegate. The end callbacks below only count,
            // so when the flag is found lowered after a release the slider has done that itself.
            if (view) view->setIsSliderDragging(true);
        }
        void progressSliderDragEnd() override { ++ends; }
        void progressSliderDragEnd(MWPlayerProgressView&) override { ++endsWithView; }
        // A plain pointer, so the target does not own the slider it is attached to.
        MWPlayerProgressView* view = nullptr;
        int begins = 0, ends = 0, endsWithView = 0;
    };
    void SetUp() override {
        ui::UiTest::SetUp();
        window->makeKeyAndVisible();
        slider = MWPlayerProgressView::create(ui::Rect(0, 100, 320, 50));
        window->addSubview(slider);
        target = std::make_shared<Target>();
        target->view = slider.get();
        slider->setTarget(target);
    }
    // Sets the shown cache directly (the eased bar is tested on its own).
    void cacheShown(float c) { slider->setCurrentCacheProgress(c); }
    // The slider starts at x 0 of the window, so window x and slider x are the same; y 120 lies
    // within its height of 100 to 150.
    ui::Touch touchAt(double x, ui::TouchPhase phase) const {
        ui::Touch t;
        t.locationInWindow = ui::Point{x, 120};
        t.phase = phase;
        return t;
    }
    // The expected positions are computed from the thumb's real width, not from a fixed number.
    double thumb() const { return slider->playingThumbView()->frame().width(); }

    std::shared_ptr<MWPlayerProgressView> slider;
    std::shared_ptr<Target> target;
};

TEST_F(SliderTest, PlayedProgressIsHeldBehindTheCacheEdge) {
    EXPECT_EQ(slider->playingThumb(), "Bug.png");
    EXPECT_EQ(slider->backBarView()->frame(), ui::Rect(10, 20, 320, 86));
    EXPECT_EQ(slider->progressObitView()->frame(), ui::Rect(10, 15, 1, 21));
    // Progress past the cache is held 0.02 behind its edge, so 0.5 gives 0.48. A cache smaller
    // than that margin is shown as it is, and 0.99, near the end of the story, may go right up to
    // the edge. Values inside the cache pass unchanged and negative ones become 0.
    const struct {
        float cache, played, shown;
    } cases[] = {{0.5f, 0.7f, 0.48f},
                 {0.01f, 0.7f, 0.01f},
                 {0.5f, 0.99f, 0.5f},
                 {0.5f, 0.3f, 0.3f},
                 {0.5f, -0.2f, 0.0f}};
    const double t = thumb();
    ASSERT_GT(t, 0);
    for (const auto& c : cases) {
        // The cache has to be set first, because the played value is limited against the cache
        // shown at that moment.
        cacheShown(c.cache);
        slider->setCurrentPlayingProgress(c.played);
        EXPECT_NEAR(slider->currentPlayingProgress(), c.shown, 1e-6) << c.cache << " " << c.played;
        if (c.shown > 0) {
            // With a thumb 20 points wide, 0.48 gives 0.48 * 300 + 10 = 154: the centre travels
            // only the width left over beside the thumb.
            EXPECT_NEAR(slider->playingThumbView()->center().x, c.shown * (320 - t) + t / 2, 1e-3);
            EXPECT_NEAR(slider->playingProgressView()->frame().width(), c.shown * 320 + t / 2, 1e-3);
            EXPECT_EQ(slider->playingProgressView()->frame().y(), 15);
        }
    }
    // Played back to 0 from the far end puts the thumb back at the start.
    cacheShown(1);
    slider->setCurrentPlayingProgress(1);
    slider->setCurrentPlayingProgress(0);
    // At 0 the centre lies 3 points left of what the formula above would give, which is why the
    // loop leaves zero out.
    EXPECT_NEAR(slider->playingThumbView()->center().x, t / 2 - 3, 1e-3);
}

TEST_F(SliderTest, TheCacheBarEasesTowardsTheRealProgress) {
    const double t = thumb();
    const double span = 320 - t / 2;
    slider->setActualCacheProgress(0.5f);
    // Setting the real progress already makes the first step, so the first recorded value is 0.1,
    // not 0.
    std::vector<float> shown = {slider->currentCacheProgress()};
    // Each step leaves four fifths of the gap. After eleven steps 0.043 is left, under the 0.05
    // limit, and the twelfth closes it; the bound of 30 only keeps a bar that never arrives from
    // looping forever.
    for (int i = 0; i < 30 && slider->currentCacheProgress() < 0.5f; ++i) {
        slider->updateCacheProgress();
        shown.push_back(slider->currentCacheProgress());
    }
    // A fifth of the remaining gap per call while the gap is over 0.05, then the rest at once.
    EXPECT_NEAR(shown[0], 0.1, 1e-6);
    EXPECT_NEAR(shown[1], 0.18, 1e-6);
    // The last value is left out because it comes from the closing jump, not from a fifth of the
    // gap.
    for (size_t i = 1; i + 1 < shown.size(); ++i) {
        const float gap = 0.5f - shown[i - 1];
        if (gap * 100 > 5) {
            EXPECT_NEAR(shown[i] - shown[i - 1], gap / 5, 1e-6) << i;
        }
    }
    EXPECT_FLOAT_EQ(shown.back(), 0.5f);
    EXPECT_NEAR(slider->progressObitView()->frame().width(), 1 + 0.5 * span, 1e-3);

    slider->setActualCacheProgress(0.3f);
    EXPECT_FLOAT_EQ(slider->currentCacheProgress(), 0.5f) << "the bar never shrinks";
    // The shown value is put at 1 beforehand so that no easing is left and the full width can be
    // checked directly.
    slider->setCurrentCacheProgress(1);
    slider->setActualCacheProgress(1);
    EXPECT_EQ(slider->progressObitView()->frame().width(), 320) << "complete: the whole bar";
}

TEST_F(SliderTest, TouchesDragTheThumbWithinTheCachedPart) {
    const double t = thumb();
    // Too little cached: the touch on the thumb is ignored.
    cacheShown(0.5f / 320);
    // The cache set above is worth half a point of the 320. No touch moves the thumb before the
    // drag below, so this position can be used for each attempt.
    const double thumbX = slider->playingThumbView()->center().x;
    slider->touchesBegan(touchAt(thumbX, ui::TouchPhase::Began));
    EXPECT_EQ(target->begins, 0);

    cacheShown(0.5f);
    // Enough is cached now, so seeking is the only thing left that can refuse the touch.
    slider->setSeeking(true);
    slider->touchesBegan(touchAt(thumbX, ui::TouchPhase::Began));
    EXPECT_EQ(target->begins, 0) << "seeking ignores every touch";
    slider->setSeeking(false);

    slider->touchesBegan(touchAt(300, ui::TouchPhase::Began));
    EXPECT_EQ(target->begins, 0) << "only a touch on the thumb starts a drag";
    slider->touchesBegan(touchAt(thumbX, ui::TouchPhase::Began));
    ASSERT_EQ(target->begins, 1);
    ASSERT_TRUE(slider->isSliderDragging());

    slider->touchesMoved(touchAt(100, ui::TouchPhase::Moved));
    EXPECT_EQ(slider->playingThumbView()->center().x, 100);
    slider->touchesMoved(touchAt(300, ui::TouchPhase::Moved));
    // With a thumb 20 points wide the limit is 0.5 * 300 + 10 - 1 = 159, one point before the
    // centre that stands for the cache edge.
    const double edge = 0.5 * (320 - t) + t / 2 - 1.0;
    EXPECT_NEAR(slider->playingThumbView()->center().x, edge, 1e-3) << "held short of the cache edge";
    slider->touchesMoved(touchAt(-20, ui::TouchPhase::Moved));
    EXPECT_EQ(slider->playingThumbView()->center().x, t / 2);

    // The thumb was last at the far left, so finding it at the edge shows that the release
    // position itself is applied, under the same limit.
    slider->touchesEnded(touchAt(300, ui::TouchPhase::Ended));
    EXPECT_FALSE(slider->isSliderDragging());
    EXPECT_NEAR(slider->playingThumbView()->center().x, edge, 1e-3);
    // The position formula turned round: with a 20-point thumb, (159 - 10) / 300 is about 0.497.
    EXPECT_NEAR(slider->currentPlayingProgress(), (edge - t / 2) / (320 - t), 1e-5);
    EXPECT_EQ(target->ends, 1);
    EXPECT_EQ(target->endsWithView, 1);

    slider->setAllowDrag(false);
    // The touch begins right on the thumb with enough cached and no seek running, so only the
    // switched-off drag can keep it still.
    slider->touchesBegan(touchAt(slider->playingThumbView()->center().x, ui::TouchPhase::Began));
    slider->touchesMoved(touchAt(40, ui::TouchPhase::Moved));
    EXPECT_NEAR(slider->playingThumbView()->center().x, edge, 1e-3) << "no drag while drags are off";
}

} // namespace progressviews_test
