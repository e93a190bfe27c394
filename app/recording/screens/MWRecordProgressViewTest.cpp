// The record time strip: which picture draws which part of the slider, and the times it shows.
#include "app/recording/screens/MWRecordProgressView.h"

#include <gtest/gtest.h>

namespace {

TEST(MWRecordProgressViewTest, ThePlayedPartAndTheLoadedPartEachShowTheirOwnPicture) {
    auto strip = MWRecordProgressView::create(ui::Rect(0, 0, 320, 40));
    strip->setCacheProgress(1);
    strip->setPlayProgress(0.25f);
    const auto& slider = strip->slider();
    ASSERT_TRUE(slider->playingProgressView() && slider->progressObitView() && slider->backBarView());
    // The played part is the short bar here, the loaded part the whole track.
    EXPECT_EQ(slider->playingProgressView()->imageName(), "new_record_progress");
    EXPECT_EQ(slider->progressObitView()->imageName(), "new_record_cache");
    EXPECT_EQ(slider->backBarView()->imageName(), "new_record_bg");
    EXPECT_EQ(slider->playingThumbView()->imageName(), "p_progress_slider");
    EXPECT_LT(slider->playingProgressView()->frame().size.width,
              slider->progressObitView()->frame().size.width);
}

TEST(MWRecordProgressViewTest, TimesShowAsMinutesAndSeconds) {
    auto strip = MWRecordProgressView::create(ui::Rect(0, 0, 320, 40));
    const std::pair<int, const char*> cases[] = {{0, "00:00"}, {75, "01:15"}, {300, "05:00"}};
    for (const auto& [seconds, text] : cases) {
        strip->setCurrentTime(seconds);
        strip->setTotalTime(seconds);
        EXPECT_EQ(strip->currentTimeLabel()->text(), text);
        EXPECT_EQ(strip->totalTimeLabel()->text(), text);
    }
}

TEST(MWRecordProgressViewTest, ADragStartsOnlyOnTheThumbOverEnoughLoadedAndWhenAllowed) {
    struct Case {
        const char* what;
        float loaded;
        bool notAllowDrag;
        bool onThumb;
        bool drags;
    };
    const Case cases[] = {
        {"on the thumb", 1.0f, false, true, true},
        {"beside the thumb", 1.0f, false, false, false},
        {"dragging not allowed", 1.0f, true, true, false},
        {"nothing loaded yet", 0.0f, false, true, false},
    };
    for (const auto& c : cases) {
        auto strip = MWRecordProgressView::create(ui::Rect(0, 0, 320, 40));
        strip->setCacheProgress(c.loaded);
        strip->setPlayProgress(0.5f);
        strip->setNotAllowDrag(c.notAllowDrag);
        const auto& slider = strip->slider();
        const ui::Rect thumb = slider->playingThumbView()->frame();
        const double x = c.onThumb ? thumb.center().x : thumb.origin.x + thumb.size.width + 40;
        ui::Touch touch;
        touch.locationInWindow = slider->convertPoint(ui::Point{x, thumb.center().y}, nullptr);
        touch.phase = ui::TouchPhase::Began;
        slider->touchesBegan(touch);
        EXPECT_EQ(strip->isDrug(), c.drags) << c.what;
    }
}

} // namespace
