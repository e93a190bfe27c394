#pragma once
// Pixel operations on 8-bit four-channel buffers (the image-processing library the effects rely on):
// a box convolution with extended edges and a 4 x 4 integer matrix multiply. Channels are taken in memory
// order; for Cairo's ARGB32 surfaces on a little-endian machine that is B, G, R, A.
//
// Plain functions over caller-owned memory; any thread. Source and destination must not overlap.
#include <cstddef>
#include <cstdint>

namespace ui::imaging {

struct Buffer {
    uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    size_t rowBytes = 0; // at least width * 4
};

// Each output channel is the rounded mean of the kernelWidth x kernelHeight box around the pixel; pixels
// beyond the edges repeat the nearest edge pixel. Kernel sizes must be odd and positive; answers false
// (and leaves `dst` alone) for even or non-positive sizes or mismatched buffers.
bool boxConvolveARGB8888(const Buffer& src, const Buffer& dst, int kernelHeight, int kernelWidth);

// dst[c] = clamp((sum over j of src[j] * matrix[j * 4 + c]) / divisor, 0, 255) for each of the four
// channels c, rounding to nearest. Answers false for a divisor of 0 or mismatched buffers.
bool matrixMultiplyARGB8888(const Buffer& src, const Buffer& dst, const int16_t matrix[16], int32_t divisor);

} // namespace ui::imaging
