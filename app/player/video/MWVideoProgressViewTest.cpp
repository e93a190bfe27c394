// The video bar: its layout for its own width, the cache bar at its exact fraction, NaN values ignored,
// and the thumb drag that stays inside the cached part (less bufferDistant points).
#include "app/player/video/MWVideoProgressView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/ui/testing/UiTestSupport.h"

namespace {

class VideoBarTest : public ui::UiTest {
protected:
    struct Target : MWPlayerProgressDelegate, MWVideoProgressDragDelegate {
        void progressSliderDragBegin() override { ++begins; }
        void progressSliderDragEnd() override { ++ends; }
        void progressSliderDragMoved() override { moves.push_back(bar->currentPlayingProgress()); }
        int begins = 0, ends = 0;
        std::vector<float> moves; // the played fraction at each step told
        std::shared_ptr<MWVideoProgressView> bar;
    };
    static constexpr double kWidth = 382; // long side 480 less 98
    static constexpr double kThumb = MWVideoProgressView::kThumbSide;
    static constexpr double kTravel = kWidth - kThumb;

    void SetUp() override {
        ui::UiTest::SetUp();
        window->makeKeyAndVisible();
        bar = MWVideoProgressView::create(ui::Rect(0, 100, kWidth, 20));
        window->addSubview(bar);
        target = std::make_shared<Target>();
        target->bar = bar;
        bar->setTarget(target);
    }
    ui::Touch touchAt(double x, ui::TouchPhase phase) const {
        ui::Touch t;
        t.locationInWindow = ui::Point{x, 110};
        t.phase = phase;
        return t;
    }
    double thumbX() const { return bar->playingThumbView()->center().x; }
    double cacheWidth() const { return bar->progressObitView()->frame().width(); }
    double playedWidth() const { return bar->playingProgressView()->frame().width(); }
    // A drag from the thumb to `to`, lifted there.
    void drag(double to) {
        bar->touchesBegan(touchAt(thumbX(), ui::TouchPhase::Began));
        bar->touchesMoved(touchAt(to, ui::TouchPhase::Moved));
        bar->touchesEnded(touchAt(to, ui::TouchPhase::Ended));
    }

    std::shared_ptr<MWVideoProgressView> bar;
    std::shared_ptr<Target> target;
};

TEST_F(VideoBarTest, LaysItselfOutForItsWidth) {
    // The track along the thumb's travel, drawn whole.
    EXPECT_EQ(bar->maxProgressWidth(), kTravel);
    EXPECT_EQ(bar->backBarView()->frame(), ui::Rect(kThumb / 2, 8, kTravel, 5));
    EXPECT_FALSE(bar->backBarView()->isHidden());
    EXPECT_EQ(bar->playingThumbView()->frame().size, (ui::Size{kThumb, kThumb}));
    EXPECT_EQ(bar->playingThumb(), "video_new2_roundSlider.png");
    EXPECT_EQ(bar->progressTrackImage(), "video_progress_new_black.png");
    EXPECT_EQ(bar->progressBackImage(), "video_progress_black.png");
    EXPECT_EQ(bar->playingProgressTrackImage(), "video_progress_new_yellow.png");
    // A stored width does not survive a relayout for a new frame.
    bar->setProgressWidth(50);
    EXPECT_EQ(bar->maxProgressWidth(), 50);
    bar->setFrame(ui::Rect(0, 100, 186, 20));
    bar->relayout();
    EXPECT_EQ(bar->maxProgressWidth(), 186 - kThumb);
}

// The thumb's centre stands at the played fraction of the track, wherever the track is: with it the time
// and the thumb tell the same story (the thumb ran ahead when only the loaded part of the track showed).
TEST_F(VideoBarTest, TheThumbStandsAtThePlayedFractionOfTheWholeTrack) {
    for (double width : {382.0, 186.0, 390.0}) {
        bar->setFrame(ui::Rect(0, 100, width, 20));
        bar->relayout();
        bar->setCacheProgress(0.5f); // loaded to the middle
        const ui::Rect track = bar->backBarView()->frame();
        EXPECT_EQ(track.width(), width - kThumb);
        for (float played : {0.f, 0.12f, 0.24f, 0.5f, 0.9f, 1.f}) {
            SCOPED_TRACE(testing::Message() << width << " " << played);
            bar->setPlayProgress(played);
            EXPECT_NEAR(thumbX(), track.x() + played * track.width(), 1e-3);
            EXPECT_NEAR(bar->playingProgressView()->frame().maxX(), thumbX(), 1e-3)
                << "played bar ends there";
            // The thumb stays inside the bar.
            EXPECT_GE(bar->playingThumbView()->frame().x(), 0);
            EXPECT_LE(bar->playingThumbView()->frame().maxX(), width);
        }
        EXPECT_NEAR(bar->progressObitView()->frame().maxX(), track.x() + 0.5 * track.width(), 1e-3);
    }
}

TEST_F(VideoBarTest, CacheAndPlayedBarsFollowTheirFractions) {
    const double max = kTravel;
    struct Case {
        float cache;
        double width;
    };
    const Case cases[] = {{0.f, 1}, {0.25f, 0.25 * max}, {0.5f, 0.5 * max}, {1.f, max}, {NAN, max}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cache);
        bar->setCacheProgress(c.cache);
        EXPECT_NEAR(cacheWidth(), c.width, 1e-3);
    }
    EXPECT_EQ(bar->getProgress(), 1.f) << "NaN keeps the last fraction";
    bar->setPlayProgress(0.5f);
    EXPECT_NEAR(thumbX(), 0.5 * kTravel + kThumb / 2, 1e-3);
    EXPECT_NEAR(playedWidth(), 0.5 * max, 1e-3);
    bar->setPlayProgress(NAN);
    EXPECT_EQ(bar->currentPlayingProgress(), 0.5f);
    bar->reset();
    EXPECT_EQ(bar->getProgress(), 0.f);
    EXPECT_EQ(bar->currentPlayingProgress(), 0.f);
    EXPECT_TRUE(bar->isPlayThumbAnimationEnable());
    EXPECT_FALSE(bar->seeking());
}

TEST_F(VideoBarTest, NoDragWithoutCacheWhileSeekingOrAwayFromTheThumb) {
    const float tiny = static_cast<float>(bar->bufferDistant() / bar->maxProgressWidth());
    struct Case {
        const char* why;
        float cache;
        bool seeking;
        double at; // where the finger lands, relative to the thumb's centre
    };
    const Case cases[] = {{"nothing cached", 0.f, false, 0},
                          {"cache within the margin", tiny, false, 0},
                          {"seeking", 0.5f, true, 0},
                          {"away from the thumb", 0.5f, false, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        bar->setCacheProgress(c.cache);
        bar->setSeeking(c.seeking);
        bar->touchesBegan(touchAt(thumbX() + c.at, ui::TouchPhase::Began));
        EXPECT_FALSE(bar->isSliderDragging());
        EXPECT_EQ(target->begins, 0);
    }
}

TEST_F(VideoBarTest, TheThumbStaysInsideTheCachedPart) {
    bar->setCacheProgress(0.5f);
    const double cachedEnd = 0.5 * kTravel + kThumb / 2 - bar->bufferDistant();
    // Dropped beyond the cache: bufferDistant points short of its end.
    drag(350);
    EXPECT_EQ(target->begins, 1);
    EXPECT_EQ(target->ends, 1);
    EXPECT_FALSE(bar->isSliderDragging());
    EXPECT_NEAR(thumbX(), cachedEnd, 1e-3);
    EXPECT_NEAR(bar->currentPlayingProgress(), (cachedEnd - kThumb / 2) / kTravel, 1e-5);
    // Dropped inside: where the finger is.
    drag(100);
    EXPECT_NEAR(thumbX(), 100, 1e-3);
    EXPECT_NEAR(bar->currentPlayingProgress(), (100 - kThumb / 2) / kTravel, 1e-5);
    EXPECT_NEAR(playedWidth(), bar->currentPlayingProgress() * bar->maxProgressWidth(), 1e-3);
    // Dropped left of the thumb's half-width: the start.
    drag(-30);
    EXPECT_NEAR(thumbX(), kThumb / 2, 1e-3);
    EXPECT_EQ(bar->currentPlayingProgress(), 0.f);
    EXPECT_EQ(target->ends, 3);
    // Each step is told with the fraction the thumb has reached (held inside the cached part).
    ASSERT_EQ(target->moves.size(), 3u);
    EXPECT_NEAR(target->moves[0], (cachedEnd - kThumb / 2) / kTravel, 1e-5);
    EXPECT_NEAR(target->moves[1], (100 - kThumb / 2) / kTravel, 1e-5);
    EXPECT_EQ(target->moves[2], 0.f);
    // While dragging, progress pushed by the player does not move the thumb.
    bar->touchesBegan(touchAt(thumbX(), ui::TouchPhase::Began));
    bar->touchesMoved(touchAt(80, ui::TouchPhase::Moved));
    bar->setPlayProgress(0.9f);
    EXPECT_NEAR(thumbX(), 80, 1e-3);
    // A cancelled touch ends the drag like a lifted one.
    bar->touchesCancelled(touchAt(80, ui::TouchPhase::Cancelled));
    EXPECT_FALSE(bar->isSliderDragging());
    EXPECT_EQ(target->ends, 4);
    EXPECT_NEAR(bar->currentPlayingProgress(), (80 - kThumb / 2) / kTravel, 1e-5);
}

} // namespace
