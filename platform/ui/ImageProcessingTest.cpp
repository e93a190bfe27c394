#include "platform/ui/ImageProcessing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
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

// The straightforward definitions, computed the slow way, against which the running sums and the
// division-free rounding are checked on random pixels.
std::vector<uint8_t> referenceBox(const std::vector<uint8_t>& src, int w, int h, int kh, int kw) {
    auto at = [&](const std::vector<uint8_t>& b, int x, int y, int c) {
        return b[(static_cast<size_t>(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)) * 4 + c];
    };
    std::vector<uint8_t> horizontal(src.size()), out(src.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 4; ++c) {
                uint64_t sum = 0;
                for (int i = -kw / 2; i <= kw / 2; ++i) {
                    sum += at(src, x + i, y, c);
                }
                horizontal[(static_cast<size_t>(y) * w + x) * 4 + c] =
                    static_cast<uint8_t>((sum + kw / 2) / kw);
            }
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 4; ++c) {
                uint64_t sum = 0;
                for (int i = -kh / 2; i <= kh / 2; ++i) {
                    sum += at(horizontal, x, y + i, c);
                }
                out[(static_cast<size_t>(y) * w + x) * 4 + c] = static_cast<uint8_t>((sum + kh / 2) / kh);
            }
        }
    }
    return out;
}

TEST(ImageProcessingTest, FastPathsMatchTheDefinitionsExactly) {
    std::mt19937 random(20141);
    std::uniform_int_distribution<int> byte(0, 255);
    struct Shape {
        int w, h, kh, kw;
    };
    // Kernels from 1 to wider than the picture, odd sizes whose reciprocals round differently.
    const Shape shapes[] = {
        {17, 9, 1, 1}, {17, 9, 3, 5}, {31, 23, 39, 39}, {12, 40, 7, 101}, {9, 5, 2049, 1025}};
    for (const auto& shape : shapes) {
        std::vector<uint8_t> src(static_cast<size_t>(shape.w) * shape.h * 4), dst(src.size());
        for (auto& v : src) {
            v = static_cast<uint8_t>(byte(random));
        }
        // Extremes too: all-255 rows exercise the largest sums.
        std::fill(src.begin(), src.begin() + shape.w * 4, 255);
        Buffer s{src.data(), shape.w, shape.h, static_cast<size_t>(shape.w) * 4};
        Buffer d{dst.data(), shape.w, shape.h, static_cast<size_t>(shape.w) * 4};
        ASSERT_TRUE(boxConvolveARGB8888(s, d, shape.kh, shape.kw));
        EXPECT_EQ(dst, referenceBox(src, shape.w, shape.h, shape.kh, shape.kw))
            << shape.w << "x" << shape.h << " kernel " << shape.kh << "x" << shape.kw;
    }

    // The matrix multiply: a power-of-two divisor (shifted) and others (divided) give the rounded quotient
    // clamped to 0..255.
    int16_t m[16];
    std::uniform_int_distribution<int> coefficient(-600, 600);
    for (int32_t divisor : {256, 1, 255, -256}) {
        for (auto& v : m) {
            v = static_cast<int16_t>(coefficient(random));
        }
        std::vector<uint8_t> src(64 * 4), dst(src.size());
        for (auto& v : src) {
            v = static_cast<uint8_t>(byte(random));
        }
        Buffer s{src.data(), 64, 1, 256}, d{dst.data(), 64, 1, 256};
        ASSERT_TRUE(matrixMultiplyARGB8888(s, d, m, divisor));
        for (int x = 0; x < 64; ++x) {
            for (int c = 0; c < 4; ++c) {
                int64_t acc = 0;
                for (int j = 0; j < 4; ++j) {
                    acc += int64_t(src[x * 4 + j]) * m[j * 4 + c];
                }
                const int64_t half = std::abs(divisor) / 2;
                const int64_t q = acc >= 0 ? (acc + half) / divisor : (acc - half) / divisor;
                ASSERT_EQ(dst[x * 4 + c], std::clamp<int64_t>(q, 0, 255))
                    << "divisor " << divisor << " pixel " << x << " channel " << c;
            }
        }
    }
}

} // namespace
} // namespace ui::imaging
