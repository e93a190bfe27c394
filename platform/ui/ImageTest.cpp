#include "platform/ui/Image.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Four opaque quadrants and a translucent red band along the bottom.
ui::ImagePtr quadrants() {
    return ui::Image::draw(ui::Size{64, 48}, 1.0, [](cairo_t* cr) {
        const double colours[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
        for (int i = 0; i < 4; ++i) {
            cairo_set_source_rgb(cr, colours[i][0], colours[i][1], colours[i][2]);
            cairo_rectangle(cr, (i % 2) * 32, (i / 2) * 20, 32, 20);
            cairo_fill(cr);
        }
        cairo_set_source_rgba(cr, 1, 0, 0, 0.5);
        cairo_rectangle(cr, 0, 40, 64, 8);
        cairo_fill(cr);
    });
}

// Within `tolerance` on every colour channel, and opaque.
::testing::AssertionResult near(uint32_t actual, uint32_t expected, int tolerance) {
    if ((actual >> 24) != 0xFF) {
        return ::testing::AssertionFailure() << std::hex << actual << " is not opaque";
    }
    for (int shift : {16, 8, 0}) {
        int a = static_cast<int>((actual >> shift) & 0xFF), e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) {
            return ::testing::AssertionFailure() << std::hex << actual << " is not near " << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(ImageJpegTest, EncodedPictureReadsBackWithItsSizeAndColours) {
    auto picture = quadrants();
    auto jpeg = picture->jpegData(0.9);
    ASSERT_TRUE(jpeg.ok()) << jpeg.error().message;
    ASSERT_GE(jpeg->size(), 4u);
    EXPECT_EQ((*jpeg)[0], 0xFF);
    EXPECT_EQ((*jpeg)[1], 0xD8);
    EXPECT_EQ((*jpeg)[jpeg->size() - 2], 0xFF);
    EXPECT_EQ((*jpeg)[jpeg->size() - 1], 0xD9);

    auto back = ui::Image::fromData(*jpeg, 2.0);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ((*back)->pixelWidth(), 64);
    EXPECT_EQ((*back)->pixelHeight(), 48);
    EXPECT_EQ((*back)->size().width, 32);
    // Centres of the quadrants, away from the blocks that mix two colours.
    EXPECT_TRUE(near((*back)->pixel(10, 8), 0xFFFF0000u, 12));
    EXPECT_TRUE(near((*back)->pixel(50, 8), 0xFF00FF00u, 12));
    EXPECT_TRUE(near((*back)->pixel(10, 28), 0xFF0000FFu, 12));
    EXPECT_TRUE(near((*back)->pixel(50, 28), 0xFFFFFF00u, 12));
    // No alpha in JPEG: half-transparent red is laid over white, not over black.
    EXPECT_TRUE(near((*back)->pixel(32, 45), 0xFFFF8080u, 16));
}

TEST(ImageJpegTest, QualityIsClampedAndLowerQualityGivesFewerBytes) {
    // Fine detail, so that the quantiser has something to throw away.
    auto noisy = ui::Image::draw(ui::Size{96, 96}, 1.0, [](cairo_t* cr) {
        for (int y = 0; y < 96; ++y) {
            for (int x = 0; x < 96; ++x) {
                cairo_set_source_rgb(cr, ((x * 37 + y * 11) % 97) / 96.0, ((x * 7 + y * 53) % 89) / 88.0,
                                     ((x ^ y) % 64) / 63.0);
                cairo_rectangle(cr, x, y, 1, 1);
                cairo_fill(cr);
            }
        }
    });
    auto low = noisy->jpegData(0.1);
    auto high = noisy->jpegData(1.0);
    auto below = noisy->jpegData(-3);
    auto above = noisy->jpegData(7);
    ASSERT_TRUE(low.ok() && high.ok() && below.ok() && above.ok());
    EXPECT_LT(low->size() * 2, high->size());
    EXPECT_EQ(*above, *high) << "qualities above 1 are 1";
    EXPECT_LE(below->size(), low->size()) << "qualities below 0 are 0";
    EXPECT_TRUE(ui::Image::fromData(*below).ok());
}

} // namespace
