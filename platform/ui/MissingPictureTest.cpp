#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

// A picture the bundle lacks, drawn with the name label (debug and test builds) and without it (release
// builds). The flag is process-wide: every case puts back what it found.
class MissingPictureTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        labelled_ = Renderer::labelsMissingPictures();
    }
    void TearDown() override {
        Renderer::setLabelsMissingPictures(labelled_);
        UiTest::TearDown();
    }

    // The darkest pixel (least of red, green and blue) of a 120 × 60 image view and a 120 × 60 button
    // whose pictures are missing, drawn side by side on white; the recorder's notes in `notes`.
    int darkestOfPlaceholders(std::vector<DrawnPlaceholder>& notes) {
        auto root = make<View>(Rect(0, 0, 260, 60));
        auto image = make<ImageView>(Rect(0, 0, 120, 60));
        image->setImageNamed("no_such_picture_for_tests.png");
        root->addSubview(image);
        auto button = Button::create(ButtonType::Custom, Rect(140, 0, 120, 60));
        button->setBackgroundImageNamed("no_such_background_for_tests.png");
        root->addSubview(button);
        RenderRecorder recorder;
        auto picture = Renderer::render(*root);
        notes = recorder.placeholders();
        int darkest = 255;
        for (int y = 0; y < picture->pixelHeight(); ++y) {
            for (int x = 0; x < picture->pixelWidth(); ++x) {
                const uint32_t p = picture->pixel(x, y);
                darkest = std::min({darkest, int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)});
            }
        }
        return darkest;
    }

    bool labelled_ = true;
};

TEST_F(MissingPictureTest, TheLabelShowsTheNameOnlyWhenAskedForAndTheAuditSeesBothForms) {
    struct Case {
        bool labels;
        bool darkInk; // the name's text (and the cross) leave dark pixels
    } cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.labels ? "labelled" : "neutral");
        Renderer::setLabelsMissingPictures(c.labels);
        std::vector<DrawnPlaceholder> notes;
        const int darkest = darkestOfPlaceholders(notes);
        if (c.darkInk) {
            EXPECT_LT(darkest, 100);
        } else {
            // Only the soft tile and its picture sign: nothing a person could read.
            EXPECT_GT(darkest, 180);
            EXPECT_LT(darkest, 250) << "the neutral picture is drawn, not left white";
        }
        ASSERT_EQ(notes.size(), 2u);
        EXPECT_EQ(notes[0].name, "no_such_picture_for_tests.png");
        EXPECT_EQ(notes[1].name, "no_such_background_for_tests.png");
    }
}

TEST_F(MissingPictureTest, ReleaseBuildsDrawTheNeutralPicture) {
#ifdef NDEBUG
    EXPECT_FALSE(Renderer::labelsMissingPictures());
#else
    EXPECT_TRUE(Renderer::labelsMissingPictures());
#endif
}

// A name that spells its scale suffix is the same file at the same scale as the bare name.
TEST(BundlePictureNameTest, ANameWithItsScaleSuffixReadsAtThatScale) {
    auto bare = Image::named("Icon.png");
    auto spelt = Image::named("Icon@2x.png");
    ASSERT_NE(bare, nullptr);
    ASSERT_NE(spelt, nullptr);
    EXPECT_EQ(spelt->scale(), 2.0);
    EXPECT_EQ(spelt->size().width, bare->size().width);
    EXPECT_EQ(spelt->size().height, bare->size().height);
}

} // namespace
} // namespace ui
