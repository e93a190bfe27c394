#include "platform/ui/ImageProcessing.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ui::imaging {

namespace {

bool valid(const Buffer& b) {
    return b.data && b.width > 0 && b.height > 0 && b.rowBytes >= static_cast<size_t>(b.width) * 4;
}

bool sameShape(const Buffer& a, const Buffer& b) {
    return valid(a) && valid(b) && a.width == b.width && a.height == b.height;
}

// x / d for x up to 256 d, by a multiply with a 48-bit reciprocal instead of a division per channel value
// (the division was most of a blur's time). Exact while 256 d^2 <= 2^48, that is d <= 2^20: with
// m = ceil(2^48 / d) the product overshoots x / d by less than x / 2^48 <= 1 / d, which no fractional part
// of x / d reaches. Larger kernels use PlainDivider.
struct ReciprocalDivider {
    static constexpr uint32_t kMaxDivisor = 1u << 20;
    explicit ReciprocalDivider(uint32_t d) : m(((uint64_t(1) << 48) + d - 1) / d) {}
    uint32_t operator()(uint32_t x) const { return static_cast<uint32_t>((uint64_t(x) * m) >> 48); }
    uint64_t m;
};

struct PlainDivider {
    explicit PlainDivider(uint32_t d) : d(d) {}
    uint32_t operator()(uint32_t x) const { return x / d; }
    uint32_t d;
};

// Kernels up to this size keep a pixel's four running sums in one 64-bit word, 16 bits a channel
// (255 x 257 fits), so that each step loads and stores whole pixels instead of single channels.
constexpr int kMaxPackedKernel = 257;

uint32_t loadPixel(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The four channels of a pixel, each in its own 16-bit lane (memory order kept).
uint64_t spread(uint32_t v) {
    return uint64_t(v & 0xFF) | (uint64_t((v >> 8) & 0xFF) << 16) | (uint64_t((v >> 16) & 0xFF) << 32) |
           (uint64_t(v >> 24) << 48);
}

// Stores the rounded means of the four lane sums as one pixel.
void storeMeans(uint8_t* p, uint64_t lanes, uint32_t half, const ReciprocalDivider& div) {
    const uint32_t v =
        div(uint32_t(lanes & 0xFFFF) + half) | (div(uint32_t((lanes >> 16) & 0xFFFF) + half) << 8) |
        (div(uint32_t((lanes >> 32) & 0xFFFF) + half) << 16) | (div(uint32_t(lanes >> 48) + half) << 24);
    std::memcpy(p, &v, 4);
}

// Horizontal pass of one row with packed sums (kernel at most kMaxPackedKernel). Each lane of `sum` holds
// the window's total, which includes the leaving pixel: taking it away first never borrows across lanes.
void boxRowPacked(const uint8_t* in, uint8_t* out, int n, int k) {
    const int r = k / 2;
    const uint32_t half = static_cast<uint32_t>(k) / 2;
    const ReciprocalDivider div(static_cast<uint32_t>(k));
    uint64_t sum = 0;
    for (int i = -r; i <= r; ++i) {
        sum += spread(loadPixel(in + std::clamp(i, 0, n - 1) * 4));
    }
    for (int i = 0; i < n; ++i) {
        storeMeans(out + i * 4, sum, half, div);
        sum -= spread(loadPixel(in + std::max(i - r, 0) * 4));
        sum += spread(loadPixel(in + std::min(i + r + 1, n - 1) * 4));
    }
}

// Vertical pass with packed sums, one per column.
void boxColumnsPacked(const uint8_t* tmp, int w, int h, const Buffer& dst, int kernelHeight) {
    const size_t rowLen = static_cast<size_t>(w) * 4;
    const int r = kernelHeight / 2;
    const uint32_t half = static_cast<uint32_t>(kernelHeight) / 2;
    const ReciprocalDivider div(static_cast<uint32_t>(kernelHeight));
    auto trow = [&](int y) { return tmp + static_cast<size_t>(std::clamp(y, 0, h - 1)) * rowLen; };
    std::vector<uint64_t> sums(static_cast<size_t>(w), 0);
    for (int y = -r; y <= r; ++y) {
        const uint8_t* row = trow(y);
        for (int x = 0; x < w; ++x) {
            sums[x] += spread(loadPixel(row + x * 4));
        }
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* out = dst.data + y * dst.rowBytes;
        const uint8_t* leaving = trow(y - r);
        const uint8_t* entering = trow(y + r + 1);
        for (int x = 0; x < w; ++x) {
            storeMeans(out + x * 4, sums[x], half, div);
            sums[x] = sums[x] - spread(loadPixel(leaving + x * 4)) + spread(loadPixel(entering + x * 4));
        }
    }
}

// Horizontal running-sum box of one row of `n` pixels (four channels), edges extended.
template <typename Divider> void boxRow(const uint8_t* in, uint8_t* out, int n, int k) {
    const int r = k / 2;
    const uint32_t half = static_cast<uint32_t>(k) / 2;
    const Divider div(static_cast<uint32_t>(k));
    uint32_t sum[4] = {0, 0, 0, 0};
    for (int i = -r; i <= r; ++i) {
        const uint8_t* p = in + std::clamp(i, 0, n - 1) * 4;
        for (int c = 0; c < 4; ++c) {
            sum[c] += p[c];
        }
    }
    for (int i = 0; i < n; ++i) {
        for (int c = 0; c < 4; ++c) {
            out[i * 4 + c] = static_cast<uint8_t>(div(sum[c] + half));
        }
        const uint8_t* leaving = in + std::max(i - r, 0) * 4;
        const uint8_t* entering = in + std::min(i + r + 1, n - 1) * 4;
        for (int c = 0; c < 4; ++c) {
            sum[c] = sum[c] - leaving[c] + entering[c];
        }
    }
}

// Vertical pass row by row, with one running sum per column and channel (memory is walked in order).
template <typename Divider>
void boxColumns(const uint8_t* tmp, int w, int h, const Buffer& dst, int kernelHeight) {
    const size_t rowLen = static_cast<size_t>(w) * 4;
    const int r = kernelHeight / 2;
    const uint32_t half = static_cast<uint32_t>(kernelHeight) / 2;
    const Divider div(static_cast<uint32_t>(kernelHeight));
    auto trow = [&](int y) { return tmp + static_cast<size_t>(std::clamp(y, 0, h - 1)) * rowLen; };
    std::vector<uint32_t> sums(rowLen, 0);
    for (int y = -r; y <= r; ++y) {
        const uint8_t* row = trow(y);
        for (size_t i = 0; i < rowLen; ++i) {
            sums[i] += row[i];
        }
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* out = dst.data + y * dst.rowBytes;
        const uint8_t* leaving = trow(y - r);
        const uint8_t* entering = trow(y + r + 1);
        // Two loops, each simple enough to vectorise.
        for (size_t i = 0; i < rowLen; ++i) {
            out[i] = static_cast<uint8_t>(div(sums[i] + half));
        }
        for (size_t i = 0; i < rowLen; ++i) {
            sums[i] = sums[i] - leaving[i] + entering[i];
        }
    }
}

} // namespace

bool boxConvolveARGB8888(const Buffer& src, const Buffer& dst, int kernelHeight, int kernelWidth) {
    if (!sameShape(src, dst) || kernelHeight <= 0 || kernelWidth <= 0 || kernelHeight % 2 == 0 ||
        kernelWidth % 2 == 0) {
        return false;
    }
    const int w = src.width, h = src.height;
    // Horizontal pass into a packed temporary, vertical pass into the destination. Rounding happens in
    // each pass, as a separable integer box filter does. Each pass costs the same whatever the kernel size.
    std::vector<uint8_t> tmp(static_cast<size_t>(w) * h * 4);
    const bool fastRows = static_cast<uint32_t>(kernelWidth) <= ReciprocalDivider::kMaxDivisor;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = src.data + y * src.rowBytes;
        uint8_t* trow = tmp.data() + static_cast<size_t>(y) * w * 4;
        if (kernelWidth <= kMaxPackedKernel) {
            boxRowPacked(row, trow, w, kernelWidth);
        } else if (fastRows) {
            boxRow<ReciprocalDivider>(row, trow, w, kernelWidth);
        } else {
            boxRow<PlainDivider>(row, trow, w, kernelWidth);
        }
    }
    if (kernelHeight <= kMaxPackedKernel) {
        boxColumnsPacked(tmp.data(), w, h, dst, kernelHeight);
    } else if (static_cast<uint32_t>(kernelHeight) <= ReciprocalDivider::kMaxDivisor) {
        boxColumns<ReciprocalDivider>(tmp.data(), w, h, dst, kernelHeight);
    } else {
        boxColumns<PlainDivider>(tmp.data(), w, h, dst, kernelHeight);
    }
    return true;
}

bool matrixMultiplyARGB8888(const Buffer& src, const Buffer& dst, const int16_t matrix[16], int32_t divisor) {
    if (!sameShape(src, dst) || divisor == 0 || !matrix) {
        return false;
    }
    const int64_t half = divisor > 0 ? divisor / 2 : -(divisor / 2);
    // A positive power-of-two divisor (the usual 256) shifts instead of dividing. Only positive sums can
    // give a positive result then; zero and below clamp to 0 whichever way they round.
    int shift = -1;
    if (divisor > 0 && (divisor & (divisor - 1)) == 0) {
        shift = 0;
        while ((int32_t(1) << shift) != divisor) {
            ++shift;
        }
    }
    if (shift >= 0) {
        for (int y = 0; y < src.height; ++y) {
            const uint8_t* in = src.data + y * src.rowBytes;
            uint8_t* out = dst.data + y * dst.rowBytes;
            for (int x = 0; x < src.width; ++x, in += 4, out += 4) {
                for (int c = 0; c < 4; ++c) {
                    // Four products of 8-bit and 16-bit values: well within 32 bits.
                    const int32_t acc = int32_t(in[0]) * matrix[c] + int32_t(in[1]) * matrix[4 + c] +
                                        int32_t(in[2]) * matrix[8 + c] + int32_t(in[3]) * matrix[12 + c];
                    out[c] =
                        acc <= 0 ? 0 : static_cast<uint8_t>(std::min<int64_t>((acc + half) >> shift, 255));
                }
            }
        }
        return true;
    }
    for (int y = 0; y < src.height; ++y) {
        const uint8_t* in = src.data + y * src.rowBytes;
        uint8_t* out = dst.data + y * dst.rowBytes;
        for (int x = 0; x < src.width; ++x, in += 4, out += 4) {
            int64_t acc[4];
            for (int c = 0; c < 4; ++c) {
                acc[c] = int64_t(in[0]) * matrix[c] + int64_t(in[1]) * matrix[4 + c] +
                         int64_t(in[2]) * matrix[8 + c] + int64_t(in[3]) * matrix[12 + c];
            }
            for (int c = 0; c < 4; ++c) {
                int64_t v = acc[c] >= 0 ? (acc[c] + half) / divisor : (acc[c] - half) / divisor;
                out[c] = static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
            }
        }
    }
    return true;
}

} // namespace ui::imaging
