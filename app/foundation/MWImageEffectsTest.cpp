#include "app/foundation/MWImageEffects.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include "platform/ui/Screen.h"

namespace {

// A picture of `w` x `h` pixels at `scale`: left half red, right half blue.
ui::ImagePtr halves(int w, int h, double scale = 1.0) {
    return ui::Image::draw(ui::Size{w / scale, h / scale}, scale, [&](cairo_t* cr) {
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_rectangle(cr, 0, 0, w / scale / 2, h / scale);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 1);
        cairo_rectangle(cr, w / scale / 2, 0, w / scale / 2, h / scale);
        cairo_fill(cr);
    });
}

uint8_t red(uint32_t argb) {
    return (argb >> 16) & 0xff;
}
uint8_t green(uint32_t argb) {
    return (argb >> 8) & 0xff;
}
uint8_t blue(uint32_t argb) {
    return argb & 0xff;
}

TEST(MWImageEffectsTest, BoxSizeAndSaturationMatrix) {
    EXPECT_EQ(MWImageEffects::boxSizeForRadius(10, 2.0), 39); // floor(37.6 + 0.5) = 38, made odd
    EXPECT_EQ(MWImageEffects::boxSizeForRadius(30, 2.0), 113);
    auto identity = MWImageEffects::saturationMatrix(1.0f);
    const int16_t expected[16] = {256, 0, 0, 0, 0, 256, 0, 0, 0, 0, 256, 0, 0, 0, 0, 256};
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(identity[i], expected[i], 1) << i;
    }
    auto grey = MWImageEffects::saturationMatrix(0.0f); // every output is the luminance
    EXPECT_EQ(grey[0], 18);                             // 0.0722 * 256
    EXPECT_EQ(grey[4], 183);                            // 0.7152 * 256
    EXPECT_EQ(grey[8], 54);                             // 0.2126 * 256
    EXPECT_EQ(grey[0], grey[1]);
}

TEST(MWImageEffectsTest, EmptyPicturesGiveNothing) {
    EXPECT_FALSE(MWImageEffects::applyMyBlurEffect(nullptr));
    auto tiny = ui::Image::draw(ui::Size{0.5, 10}, 2.0, [](cairo_t*) {});
    EXPECT_FALSE(MWImageEffects::applyLightEffect(tiny));
    EXPECT_FALSE(MWImageEffects::applyDarkEffect(tiny));
    EXPECT_FALSE(MWImageEffects::croppedImageAtFrame(halves(10, 10), ui::Rect(20, 20, 5, 5)));
}

TEST(MWImageEffectsTest, NoBlurNoSaturationJustTintsTheSource) {
    auto source = halves(20, 10);
    auto out = MWImageEffects::applyBlurWithRadius(source, 0, ui::Color(0, 1, 0, 0.5), 1.0f);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->size(), source->size());
    EXPECT_EQ(out->scale(), ui::Screen::main().scale());
    uint32_t left = out->pixel(2, 5), right = out->pixel(37, 5);
    EXPECT_NEAR(red(left), 128, 2);
    EXPECT_NEAR(green(left), 128, 2);
    EXPECT_EQ(blue(left), 0);
    EXPECT_NEAR(blue(right), 128, 2);
}

TEST(MWImageEffectsTest, BlurSpreadsColourAcrossTheEdgeAndKeepsFarPixels) {
    auto source = halves(200, 20);
    auto out = MWImageEffects::applyBlurWithRadius(source, 5, std::nullopt, 1.0f);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->pixelWidth(), 400);
    uint32_t edge = out->pixel(199, 20);
    EXPECT_GT(red(edge), 60);
    EXPECT_GT(blue(edge), 60);
    EXPECT_GT(red(out->pixel(2, 20)), 250) << "far from the edge nothing mixes";
    EXPECT_LT(blue(out->pixel(2, 20)), 5);
}

TEST(MWImageEffectsTest, AMaskLimitsTheBlurAndAMaskWithoutPixelsGivesNothing) {
    auto source = halves(200, 20);
    // Opaque over the left half of the picture only: the blur shows there and nowhere else.
    auto leftHalf = ui::Image::draw(ui::Size{200, 20}, 1.0, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_rectangle(cr, 0, 0, 100, 20);
        cairo_fill(cr);
    });
    auto out = MWImageEffects::applyBlurWithRadius(source, 5, std::nullopt, 1.0f, leftHalf);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->pixelWidth(), 400);
    EXPECT_GT(blue(out->pixel(197, 20)), 30) << "blurred left of the edge, inside the mask";
    EXPECT_LT(red(out->pixel(203, 20)), 5) << "the source as it was right of the edge, outside the mask";

    // A mask with no pixels cannot say where the blur shows: no picture rather than a guess.
    cairo_surface_t* empty = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
    auto noPixels = std::make_shared<const ui::Image>(empty, 1.0);
    cairo_surface_destroy(empty);
    EXPECT_FALSE(MWImageEffects::applyBlurWithRadius(source, 5, std::nullopt, 1.0f, noPixels));
    EXPECT_FALSE(MWImageEffects::applyBlurWithRadius(source, 5, std::nullopt, 1.0f, noPixels,
                                                     ui::Rect(0, 0, 100, 20)));
}

TEST(MWImageEffectsTest, PlayerBackgroundBlurCoversTheWholeStoryPicture) {
    // The story picture (580 x 380 pixels) under the player's frame (0, 0, 1160, 760): the frame reaches
    // past the picture, so all of it is blurred, at the screen's scale, and comes back at its own size.
    auto source = halves(580, 380);
    auto out = MWImageEffects::applyMyBlurEffectAtFrame(source, ui::Rect(0, 0, 1160, 760));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->pixelWidth(), 580);
    EXPECT_EQ(out->pixelHeight(), 380);
    // Radius 10 points: colours mix across the middle ...
    uint32_t middle = out->pixel(290, 190);
    EXPECT_GT(red(middle), 60);
    EXPECT_GT(blue(middle), 60);
    // ... but not 20 points (40 pixels at scale 2, 20 here) from it; the saturation of 0.9 and the faint
    // white keep far colours nearly as they were.
    EXPECT_GT(red(out->pixel(40, 190)), 220);
    EXPECT_LT(blue(out->pixel(40, 190)), 30);
    EXPECT_GT(blue(out->pixel(540, 190)), 220);
    EXPECT_EQ(out->pixel(290, 10) >> 24, 0xFFu) << "opaque everywhere";
}

TEST(MWImageEffectsTest, TintPresetDesaturatesAndUsesAlphaSixTenths) {
    auto out = MWImageEffects::applyTintEffectWithColor(halves(200, 20), ui::Color::white(0.5, 1.0));
    ASSERT_TRUE(out);
    uint32_t p = out->pixel(10, 20);
    // Pure red under saturation -1 becomes (0, 108, 108) (its luminance pushed away from red, clamped);
    // then 60 % of mid-grey over it.
    EXPECT_NEAR(red(p), 77, 4);
    EXPECT_NEAR(green(p), 120, 4);
    EXPECT_NEAR(blue(p), 120, 4);
}

TEST(MWImageEffectsTest, EffectOverAFrameLeavesTheRestAlone) {
    auto source = halves(100, 40);
    auto out = MWImageEffects::applyDarkEffectAtFrame(source, ui::Rect(0, 0, 50, 40));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->size(), source->size());
    EXPECT_EQ(out->scale(), 1.0);
    EXPECT_LT(red(out->pixel(10, 10)), 120) << "darkened inside the frame";
    EXPECT_EQ(out->pixel(80, 10), source->pixel(80, 10)) << "untouched outside";
}

TEST(MWImageEffectsTest, CropsAndOrientation) {
    auto wide = halves(300, 200);
    auto square = MWImageEffects::cropImageAtCenter(wide);
    ASSERT_TRUE(square);
    EXPECT_EQ(square->pixelWidth(), 200);
    EXPECT_EQ(square->pixelHeight(), 200);
    EXPECT_EQ(square->pixel(0, 0), wide->pixel(50, 0));
    EXPECT_EQ(square->pixel(199, 199), wide->pixel(249, 199));

    EXPECT_EQ(MWImageEffects::fixImageOrientation(wide), wide);
    // Stored 4 x 2 with red on the left; "Right" means turned a quarter clockwise to be seen: 2 x 4 with
    // red on top.
    auto stored = halves(4, 2);
    auto upright = MWImageEffects::fixImageOrientation(stored, MWImageEffects::Orientation::Right);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->pixelWidth(), 2);
    EXPECT_EQ(upright->pixelHeight(), 4);
    EXPECT_GT(red(upright->pixel(1, 0)), 250);
    EXPECT_GT(blue(upright->pixel(1, 3)), 250);
    auto left = MWImageEffects::fixImageOrientation(stored, MWImageEffects::Orientation::Left);
    EXPECT_GT(blue(left->pixel(0, 0)), 250);
    auto mirrored = MWImageEffects::fixImageOrientation(stored, MWImageEffects::Orientation::UpMirrored);
    EXPECT_GT(blue(mirrored->pixel(0, 0)), 250);
    EXPECT_GT(red(mirrored->pixel(3, 0)), 250);
    auto cut = MWImageEffects::cropImage(stored, ui::Rect(0, 0, 2, 2), MWImageEffects::Orientation::Down);
    ASSERT_TRUE(cut);
    EXPECT_GT(blue(cut->pixel(0, 0)), 250);
}

TEST(MWImageEffectsTest, WithoutScaleCentresAndCutsAndColourFills) {
    auto big = halves(40, 40); // 40 x 40 points at scale 1
    auto out = MWImageEffects::createImageWithoutScale(big, ui::Size{20, 20});
    ASSERT_TRUE(out);
    EXPECT_EQ(out->pixelWidth(), 40); // 20 points at scale 2
    // The centre 20 x 20 of the source: x 10..30, so the red/blue edge stays in the middle, unscaled.
    EXPECT_GT(red(out->pixel(18, 10)), 250);
    EXPECT_GT(blue(out->pixel(22, 10)), 250);
    auto small = halves(4, 4);
    auto framed = MWImageEffects::createImageWithoutScale(small, ui::Size{10, 10});
    EXPECT_EQ(framed->pixel(0, 0), 0xff000000u) << "opaque black where the picture does not reach";

    auto fill = MWImageEffects::imageWithColor(ui::Color::rgb(10, 20, 30), ui::Size{3, 2});
    ASSERT_TRUE(fill);
    EXPECT_EQ(fill->scale(), 1.0);
    EXPECT_EQ(fill->pixel(2, 1), 0xff0a141eu);
}

} // namespace
