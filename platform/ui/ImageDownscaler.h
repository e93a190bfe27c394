#pragma once
// Decoding a picture straight to a smaller size, row by row, so that a large picture shown small never
// holds its full pixels: a 4096 × 4096 PNG drawn in a 100 × 100 point view at scale 2 holds 200 × 200
// pixels (160 KB), not 64 MB.
//
//   ImageDownscaler shrink(sourceWidth, sourceHeight, 200, 200);
//   for (each source row, top to bottom) shrink.addRow(premultipliedArgbRow);
//   cairo_surface_t* pixels = shrink.finish(); // owned by the caller; null when it could not be made
//
// Each target pixel is the average of the source pixels that fall on it (source pixel x lands on target
// column x × width / sourceWidth, rows likewise), averaged premultiplied as the compositor would; where
// more than kSamples columns (or rows) fall on one, kSamples of them spread evenly stand for them all, so
// that shrinking costs in proportion to the target, not to the source (rows not sampled are skipped:
// wantsRow()).
//
// Thread contract: one object per thread; the decoding functions may run on any thread.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace ui {

class ImageDownscaler {
public:
    // The target must not be larger than the source; both at least 1 × 1.
    ImageDownscaler(int sourceWidth, int sourceHeight, int width, int height);
    ~ImageDownscaler();
    ImageDownscaler(const ImageDownscaler&) = delete;
    ImageDownscaler& operator=(const ImageDownscaler&) = delete;

    static constexpr int kSamples = 4;

    // Whether the next source row is sampled; when not, addRow(nullptr) may pass it over.
    bool wantsRow() const;
    // The next source row: sourceWidth premultiplied 0xAARRGGBB pixels (null for a row not wanted). Rows
    // past the source's height are ignored.
    void addRow(const uint32_t* row);
    // The target picture (ARGB32), ownership to the caller; rows never given are left transparent. Null
    // when the surface could not be made. Call once.
    cairo_surface_t* finish();

    // Cuts a wanted target size to what a source of sourceWidth × sourceHeight can give: each side at
    // least 1 and at most the source's.
    static void clampTarget(int sourceWidth, int sourceHeight, int& width, int& height);

private:
    void emitRow();

    int sourceWidth_, sourceHeight_, width_, height_;
    int sourceRow_ = 0;                               // the next source row
    int targetRow_ = 0;                               // the target row being summed
    int rowsInSums_ = 0;                              // source rows summed into sums_
    std::vector<std::pair<int, int>> sampledColumns_; // source column, target column
    std::vector<uint32_t> columnCount_;               // samples for each target column
    std::vector<bool> rowSampled_;
    std::vector<uint64_t> sums_; // four per target column: a, r, g, b
    cairo_surface_t* surface_ = nullptr;
};

// How a downscaled decoding went.
enum class DownscaleOutcome {
    Decoded,
    Corrupt,    // the decoder reported an error
    Unsupported // a kind this path does not take (an interlaced PNG): decode at full size instead
};

// Decodes a PNG (already checked to be within the pixel budget by its header) into at most width ×
// height pixels. `out` is owned by the caller when Decoded.
DownscaleOutcome decodePngDownscaled(const uint8_t* data, size_t size, int width, int height,
                                     cairo_surface_t*& out);
// Decodes a JPEG into at most width × height pixels, letting libjpeg shrink by 1/2, 1/4 or 1/8 first.
// Unsupported when built without libjpeg.
DownscaleOutcome decodeJpegDownscaled(const uint8_t* data, size_t size, int width, int height,
                                      cairo_surface_t*& out);
// The size a JPEG's header gives, without decoding it; false when the header does not read.
bool jpegHeaderSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height);

} // namespace ui
