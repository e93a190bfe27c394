// The radio feature's small classes: the touch-forwarding view, the landscape movie screen, the listener
// count label and the drawn programme pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/player/radioui/MWMoviePlayerViewController.h"
#include "app/player/radioui/MWRadioListenPersonsLabel.h"
#include "app/player/radioui/MWStreamingRadioHelper.h"
#include "app/player/radioui/MWTouchView.h"
#include "platform/core/Clock.h"
#include "platform/ui/Image.h"

namespace {

// Records the touch steps that reach it.
class StepRecorder : public ui::View {
public:
    using ui::View::View;
    // Kept in order of arrival, so the sequence can be compared as well as the set of steps.
    std::vector<std::string> steps;
    // None of these overrides calls the base class, so a step that gets here is noted once and
    // goes no further.
    void touchesBegan(const ui::Touch&) override { steps.push_back("began"); }
    void touchesMoved(const ui::Touch&) override { steps.push_back("moved"); }
    void touchesEnded(const ui::Touch&) override { steps.push_back("ended"); }
    void touchesCancelled(const ui::Touch&) override { steps.push_back("cancelled"); }
};

TEST(MWRadioSmallViewsTest, TouchViewHandsEveryStepToItsSuperviewAndAloneDropsThem) {
    auto below = ui::make<StepRecorder>(ui::Rect(0, 0, 100, 100));
    auto over = ui::make<MWTouchView>(ui::Rect(0, 0, 100, 100));
    ui::Touch touch;
    over->touchesBegan(touch); // no superview yet: nothing to hand on, nothing breaks
    below->addSubview(over);
    over->touchesBegan(touch);
    over->touchesMoved(touch);
    // Cancelled comes before ended, which no real finger does. The view has to hand on each call
    // for itself, without keeping track of a touch's course.
    over->touchesCancelled(touch);
    over->touchesEnded(touch);
    EXPECT_EQ(below->steps, (std::vector<std::string>{"began", "moved", "cancelled", "ended"}));
}

TEST(MWRadioSmallViewsTest, MovieScreenTurnsOnlyToLandscape) {
    core::ManualClockScope clock;
    media::MoviePlayer::setDefaultLoading(media::MoviePlayer::Loading::StandIn);
    MWMoviePlayerViewController screen("http://127.0.0.1:1/radio/live.m3u8");
    ASSERT_TRUE(screen.moviePlayer());
    EXPECT_EQ(screen.moviePlayer()->contentURL(), "http://127.0.0.1:1/radio/live.m3u8");
    EXPECT_TRUE(screen.shouldAutorotate());
    // Compared as a whole mask, so an additional portrait bit would fail as surely as a missing
    // landscape one.
    EXPECT_EQ(screen.supportedInterfaceOrientations(),
              unsigned(ui::OrientationMaskLandscapeLeft | ui::OrientationMaskLandscapeRight));
    struct Case {
        ui::InterfaceOrientation orientation;
        bool accepted;
    } cases[] = {{ui::OrientationPortrait, false},
                 {ui::OrientationPortraitUpsideDown, false},
                 {ui::OrientationLandscapeLeft, true},
                 {ui::OrientationLandscapeRight, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(screen.shouldAutorotateToInterfaceOrientation(c.orientation), c.accepted) << c.orientation;
    }
    // The default applies to every movie player made later in the process, so it is put back for
    // the other tests.
    media::MoviePlayer::setDefaultLoading(media::MoviePlayer::Loading::Decode);
}

TEST(MWRadioSmallViewsTest, ListenerLabelIndentsACountBehindItsMarkAndHidesTheMarkWithout) {
    // The shared pointer is kept next to the reference because the superview check below compares
    // against it.
    auto made = std::make_shared<MWRadioListenPersonsLabel>(ui::Rect(223, 63, 290, 30));
    auto& label = *made;
    ASSERT_TRUE(label.imageView());
    EXPECT_EQ(label.imageView()->superview(), made);
    // In the label's own coordinates: a mark 12 points high in a label of 30 leaves 18, so 9 above
    // and 9 below.
    EXPECT_EQ(label.imageView()->frame(), ui::Rect(0, 9, 16, 12));
    EXPECT_EQ(label.imageView()->imageName(), "radio_listenPerson.png");
    EXPECT_TRUE(ui::Image::named("radio_listenPerson.png")) << "the mark is a bundle picture";
    struct Case {
        const char* text;
        const char* shown;
        bool mark;
    };
    // One label goes through all four rows, so the mark has to come back after it was hidden and
    // vanish once more. text() returns the padded string, six spaces and then the count, while an
    // empty text gets no padding.
    for (const Case& c : {Case{"12", "      12", true}, Case{"", "", false}, Case{"12万", "      12万", true},
                          Case{"", "", false}}) {
        label.setText(c.text);
        EXPECT_EQ(label.text(), c.shown) << c.text;
        EXPECT_EQ(!label.imageView()->isHidden(), c.mark) << c.text;
    }
}

// The pixel of a picture at a point.
uint32_t pixelAt(const ui::Image& image, double x, double y) {
    // Turns points into pixels: at a scale of 2 the point (149, 188) reads pixel (298, 376).
    return image.pixel(int(x * image.scale()), int(y * image.scale()));
}

// Whether any pixel of the rows [top, bottom) of the text column differs from the ground (points).
bool inkInRows(const ui::Image& image, double top, double bottom) {
    // The sample lies to the right of the scanned columns, which end at 570, so no text found by
    // the loops can be mistaken for the ground.
    const uint32_t ground = pixelAt(image, 575, 10);
    // One pixel expressed in points, so the scan passes over no row or column whatever the scale.
    const double step = 1 / image.scale();
    for (double y = top; y < bottom; y += step) {
        for (double x = 280; x < 570; x += step) {
            if (pixelAt(image, x, y) != ground) return true;
        }
    }
    return false;
}

TEST(MWRadioSmallViewsTest, ProgrammePicturesShowTheCharacterBesideOneOrTwoLines) {
    struct Case {
        const char* name;
        ui::ImagePtr image;
        bool twoLines;
    };
    const Case cases[] = {{"loading", MWStreamingRadioHelper::loadImage(), false},
                          {"error", MWStreamingRadioHelper::errorImage(), true},
                          {"nothing on air", MWStreamingRadioHelper::noColum(), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.image);
        EXPECT_EQ(c.image->size(), MWStreamingRadioHelper::kPictureSize);
        EXPECT_EQ(pixelAt(*c.image, 10, 10), 0xFFF7F5F1u) << "the warm ground";
        EXPECT_NE(pixelAt(*c.image, 149, 188), 0xFFF7F5F1u) << "the character on the left";
        // The three bands do not touch. Two lines leave ink in 131 to 168 and 212 to 233 and none
        // in 172 to 192; a single line does the reverse. A text set at the wrong height therefore
        // fails in more than one check.
        EXPECT_EQ(inkInRows(*c.image, 131, 168), c.twoLines) << "a first line above the middle";
        EXPECT_EQ(inkInRows(*c.image, 212, 233), c.twoLines) << "a second line below it";
        EXPECT_EQ(inkInRows(*c.image, 172, 192), !c.twoLines) << "one line in the middle";
    }
    // Both of these have two lines, so the bands above cannot tell them apart; the encoded bytes
    // can.
    EXPECT_NE(cases[1].image->pngData(), cases[2].image->pngData()) << "different texts";
    EXPECT_EQ(MWStreamingRadioHelper::noColum(), cases[2].image) << "drawn once, then shared";
    // This one has no picture at all and gives null, so a caller has to expect that.
    EXPECT_FALSE(MWStreamingRadioHelper::noImage());
}

} // namespace
