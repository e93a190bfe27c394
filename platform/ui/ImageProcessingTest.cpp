#include "platform/ui/ImageProcessing.h"

#include <gtest/gtest.h>

#include <vector>

namespace ui::imaging {
namespace {

// A 5 x 1 row of one bright pixel in the middle (channel 0 only) and its 3-wide box mean with the edges
// extended: each output averages itself and its two neighbours, rounded.
TEST(ImageProcessingTest, BoxConvolutionAveragesAndExtendsEdges) {
    std::vector<uint8_t> src = {0, 0, 0, 255, 0, 0, 0, 255, 90, 0, 0, 255, 0, 0, 0, 255, 30, 0, 0, 255};
    std::vector<uint8_t> dst(src.size(), 7);
    Buffer s{src.data(), 5, 1, 20}, d{dst.data(), 5, 1, 20};
    ASSERT_TRUE(boxConvolveARGB8888(s, d, 1, 3));
    // channel 0: [0,0,90,0,30] -> [ (0+0+0)/3, (0+0+90)/3, 90/3, (90+0+30)/3, (0+30+30)/3 ]
    std::vector<int> expected = {0, 30, 30, 40, 20};
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(dst[x * 4], expected[x]) << "x " << x;
        EXPECT_EQ(dst[x * 4 + 3], 255) << "alpha stays";
    }
}

TEST(ImageProcessingTest, BoxConvolutionIsSeparableOverBothDirections) {
    // 3 x 3, a single 90 in the middle: a 3 x 3 box spreads it as 10 everywhere.
    std::vector<uint8_t> src(3 * 3 * 4, 0), dst(3 * 3 * 4, 0);
    src[(1 * 3 + 1) * 4] = 90;
    Buffer s{src.data(), 3, 3, 12}, d{dst.data(), 3, 3, 12};
    ASSERT_TRUE(boxConvolveARGB8888(s, d, 3, 3));
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(dst[i * 4], 10) << "pixel " << i;
    }
}

TEST(ImageProcessingTest, RejectsEvenKernelsAndMismatchedBuffers) {
    std::vector<uint8_t> a(16), b(16), c(32);
    Buffer s{a.data(), 2, 2, 8}, d{b.data(), 2, 2, 8}, other{c.data(), 4, 2, 16};
    EXPECT_FALSE(boxConvolveARGB8888(s, d, 2, 3));
    EXPECT_FALSE(boxConvolveARGB8888(s, d, 3, 0));
    EXPECT_FALSE(boxConvolveARGB8888(s, other, 3, 3));
    int16_t m[16] = {};
    EXPECT_FALSE(matrixMultiplyARGB8888(s, d, m, 0));
}

TEST(ImageProcessingTest, MatrixMultiplyMixesChannelsAndClamps) {
    // out[c] = sum_j in[j] * m[j*4+c] / 256. Identity on channel 3, channel 0 = in0 + in1, channel 1 = 2*in1,
    // channel 2 = in0 - in1 (clamped at 0).
    int16_t m[16] = {256, 0, 256, 0, 256, 512, -256, 0, 0, 0, 0, 0, 0, 0, 0, 256};
    std::vector<uint8_t> src = {100, 200, 0, 255}, dst(4);
    Buffer s{src.data(), 1, 1, 4}, d{dst.data(), 1, 1, 4};
    ASSERT_TRUE(matrixMultiplyARGB8888(s, d, m, 256));
    EXPECT_EQ(dst[0], 255); // 300 clamped
    EXPECT_EQ(dst[1], 255); // 400 clamped
    EXPECT_EQ(dst[2], 0);   // 100 - 200 clamped
    EXPECT_EQ(dst[3], 255);
    src = {10, 20, 0, 128};
    ASSERT_TRUE(matrixMultiplyARGB8888(s, d, m, 256));
    EXPECT_EQ(dst[0], 30);
    EXPECT_EQ(dst[1], 40);
    EXPECT_EQ(dst[2], 0);
    EXPECT_EQ(dst[3], 128);
}

} // namespace
} // namespace ui::imaging
