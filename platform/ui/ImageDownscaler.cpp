/*
 * Shrinks PNG and JPEG pictures while they are being decoded, averaging samples of the source rows
 * into a small premultiplied ARGB32 surface, so that no full-size surface is needed. Each decoder
 * sets up its library, reads the header, creates an ImageDownscaler and passes it every source row
 * in order: wantsRow tells whether a row needs converting, addRow takes the row or null in its
 * place, and finish gives the surface away. Library errors leave by longjmp, so whatever must be
 * freed is kept in a struct of the outermost function, which releases it on each outcome.
 */
#include "platform/ui/ImageDownscaler.h"

#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "platform/ui/Image.h"

#ifdef STORYAPP_HAVE_JPEG
#include <jpeglib.h>
#endif

namespace ui {

namespace {

// The members of the bin [first, first + count) that stand for it: all of them, or kSamples spread evenly.
template <typename F> void forEachSample(int first, int count, F use) {
    // A bin no larger than kSamples is used whole: the formula below then gives offset i for
    // sample i.
    const int samples = std::min(count, ImageDownscaler::kSamples);
    for (int i = 0; i < samples; ++i) {
        // Takes the middle of each of `samples` equal parts. With 4 samples of a bin of 10 the
        // offsets are 1, 3, 6 and 8. The product is formed in 64 bits so that large bins do not
        // overflow.
        use(first + static_cast<int>((int64_t(2 * i + 1) * count) / (2 * samples)));
    }
}

} // namespace

// Sizes are forced to at least 1 and the target to at most the source, so nothing is enlarged and
// no bin is empty. The target members are clamped with the source members, so the class must
// declare the source ones first.
ImageDownscaler::ImageDownscaler(int sourceWidth, int sourceHeight, int width, int height)
    : sourceWidth_(std::max(1, sourceWidth)), sourceHeight_(std::max(1, sourceHeight)),
      width_(std::clamp(width, 1, sourceWidth_)), height_(std::clamp(height, 1, sourceHeight_)),
      columnCount_(static_cast<size_t>(width_)), rowSampled_(static_cast<size_t>(sourceHeight_), false),
      sums_(static_cast<size_t>(width_) * 4) {
    // Bin t holds the source pixels s with s × target / source == t: from ceil(t × source / target).
    auto binStart = [](int t, int source, int target) {
        // Rounds up. For 10 source pixels and 4 target pixels the bins start at 0, 3, 5 and 8, and
        // the start of a fifth, 10, ends the last one.
        return static_cast<int>((int64_t(t) * source + target - 1) / target);
    };
    for (int t = 0; t < width_; ++t) {
        const int first = binStart(t, sourceWidth_, width_);
        const int count = binStart(t + 1, sourceWidth_, width_) - first;
        forEachSample(first, count, [&](int x) {
            // Pairs of source and target column, in rising order of both, so that addRow touches
            // only the sampled pixels. columnCount_ keeps how many fall to each target column, for
            // the division in emitRow.
            sampledColumns_.emplace_back(x, t);
            ++columnCount_[static_cast<size_t>(t)];
        });
    }
    for (int t = 0; t < height_; ++t) {
        const int first = binStart(t, sourceHeight_, height_);
        const int count = binStart(t + 1, sourceHeight_, height_) - first;
        forEachSample(first, count, [&](int y) { rowSampled_[static_cast<size_t>(y)] = true; });
    }
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface_);
        // A null surface marks the downscaler as failed: wantsRow then says no, addRow does
        // nothing and finish returns null, so callers need to check only the end result.
        surface_ = nullptr;
    } else {
        // Cairo asks for a flush before the pixels are written directly, as emitRow does.
        cairo_surface_flush(surface_);
    }
}

ImageDownscaler::~ImageDownscaler() {
    // Null once finish has given the surface away; only a surface nobody took is destroyed here.
    if (surface_) {
        cairo_surface_destroy(surface_);
    }
}

// The same limits as in the constructor, for finding out the resulting size without building a
// downscaler: 200×20 asked of a 100×50 picture becomes 100×20.
void ImageDownscaler::clampTarget(int sourceWidth, int sourceHeight, int& width, int& height) {
    width = std::clamp(width, 1, std::max(1, sourceWidth));
    height = std::clamp(height, 1, std::max(1, sourceHeight));
}

// Speaks of the row that the next addRow will take, so it has to be asked before that call.
bool ImageDownscaler::wantsRow() const {
    return surface_ && sourceRow_ < sourceHeight_ && rowSampled_[static_cast<size_t>(sourceRow_)];
}

void ImageDownscaler::addRow(const uint32_t* row) {
    if (!surface_ || sourceRow_ >= sourceHeight_) {
        return;
    }
    // The inverse of the bins in the constructor: with 10 rows going to 4, row 2 gives 8 / 10 = 0
    // and row 3 gives 12 / 10 = 1.
    const int target = static_cast<int>(int64_t(sourceRow_) * height_ / sourceHeight_);
    if (target != targetRow_) {
        // The finished target row has to be written before the sums take in anything of the next
        // one.
        emitRow();
        targetRow_ = target;
    }
    // A null row only moves the position on. Were null passed for a sampled row, the average would
    // be formed from the remaining rows, since rowsInSums_ counts only rows really added.
    if (row && rowSampled_[static_cast<size_t>(sourceRow_)]) {
        uint64_t* sums = sums_.data();
        for (const auto& [x, column] : sampledColumns_) {
            const uint32_t p = row[x];
            // Four sums for each target column, in the order alpha, red, green, blue.
            uint64_t* s = sums + 4 * column;
            s[0] += p >> 24;
            s[1] += (p >> 16) & 0xFF;
            s[2] += (p >> 8) & 0xFF;
            s[3] += p & 0xFF;
        }
        ++rowsInSums_;
    }
    // Counted for skipped rows too; a caller that left one out would shift all later rows into the
    // wrong bins.
    ++sourceRow_;
}

void ImageDownscaler::emitRow() {
    // So at the first row of all, when nothing has been collected yet, nothing is written.
    if (rowsInSums_ == 0) {
        return;
    }
    // The stride is in bytes, so the row is found on the byte pointer before the cast to pixels.
    auto* out = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface_) +
                                            static_cast<ptrdiff_t>(targetRow_) *
                                                cairo_image_surface_get_stride(surface_));
    for (int x = 0; x < width_; ++x) {
        uint64_t* s = sums_.data() + 4 * x;
        // Samples per column times rows collected. With 3 columns and 2 rows n is 6, and a sum of
        // 1000 gives (1000 + 3) / 6 = 167, rounded to nearest.
        const uint64_t n = uint64_t(columnCount_[static_cast<size_t>(x)]) * uint64_t(rowsInSums_);
        auto avg = [n](uint64_t sum) { return static_cast<uint32_t>((sum + n / 2) / n); };
        // All four channels share n and the same rounding, so a colour that was no larger than its
        // alpha in the source stays so, as premultiplied pixels require.
        out[x] = (avg(s[0]) << 24) | (avg(s[1]) << 16) | (avg(s[2]) << 8) | avg(s[3]);
        s[0] = s[1] = s[2] = s[3] = 0;
    }
    rowsInSums_ = 0;
}

cairo_surface_t* ImageDownscaler::finish() {
    if (!surface_) {
        return nullptr;
    }
    // addRow writes a target row only when the next one begins, so the last one is still waiting
    // in the sums.
    emitRow();
    cairo_surface_mark_dirty(surface_);
    cairo_surface_t* done = surface_;
    // The caller now owns the surface and must destroy it; a second call returns null.
    surface_ = nullptr;
    return done;
}

// Names of their own: unity batches join this file with others that have helpers of the same names.
namespace downscaling {

// Cairo's premultiplication (its PNG reader's), so that a picture decoded small averages the very pixels
// a full decoding holds.
inline uint32_t premultiply(uint32_t alpha, uint32_t colour) {
    // Division by 255 with rounding, done by shifts: alpha 128 and colour 255 give 32640 + 128 =
    // 32768, then (32768 + 128) >> 8 = 128.
    const uint32_t t = alpha * colour + 0x80;
    return (t + (t >> 8)) >> 8;
}

// Everything the error exit gives back lives here, reached through a pointer, never in locals changed
// after setjmp.
struct PngRead {
    // The input is borrowed and has to outlive the reading. The libpng structs, both row buffers
    // and the downscaler are owned, and releasePngRead gives them back.
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    unsigned char* row = nullptr;
    uint32_t* argb = nullptr;
    ImageDownscaler* shrink = nullptr;
};

void pngReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* read = static_cast<PngRead*>(png_get_io_ptr(png));
    // pos never exceeds size, so the subtraction cannot wrap, whereas adding length to pos might.
    if (read->size - read->pos < length) {
        // Does not return: it ends in pngFail, which jumps back to decodePngRows, so the copy
        // below never reads past the input.
        png_error(png, "cut short");
    }
    std::memcpy(out, read->data + read->pos, length);
    read->pos += length;
}

void pngQuiet(png_structp, png_const_charp) {}

[[noreturn]] void pngFail(png_structp png, png_const_charp) {
    // libpng requires that its error handler does not return; the jump lands at the setjmp in
    // decodePngRows.
    png_longjmp(png, 1);
}

void releasePngRead(PngRead& read) {
    // info is still null if creating it failed. The buffers and the downscaler may be null as
    // well, which free and delete accept, so an error at any stage can be cleaned up here.
    png_destroy_read_struct(&read.png, read.info ? &read.info : nullptr, nullptr);
    std::free(read.row);
    std::free(read.argb);
    delete read.shrink;
    read.row = nullptr;
    read.argb = nullptr;
    read.shrink = nullptr;
}

// The reading itself, after the error exit is set (decodePngRows): a frame of its own, so that no local
// of the frame that called setjmp changes after it. Holds nothing that needs destroying.
DownscaleOutcome readPngRows(PngRead& read, int width, int height, cairo_surface_t*& out) {
    png_set_read_fn(read.png, &read, pngReadFromMemory);
    png_read_info(read.png, read.info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(read.png, read.info, &w, &h, &depth, &colourType, &interlace, nullptr, nullptr);
    if (interlace != PNG_INTERLACE_NONE) {
        // Its rows come in seven passes: only a whole picture in memory can be shrunk.
        return DownscaleOutcome::Unsupported;
    }
    // Palette and plain grey pictures (what a picture bomb is made of: one bit a pixel packs best) are
    // read one byte a pixel and looked up; libpng's expansion to four bytes a pixel would cost more than
    // all the rest, for rows that are mostly not sampled.
    const bool palette = colourType == PNG_COLOR_TYPE_PALETTE;
    // Grey with a transparent value is left out, because the lookup for grey gives every entry
    // full alpha; it takes the four-byte path.
    const bool grey = colourType == PNG_COLOR_TYPE_GRAY && !png_get_valid(read.png, read.info, PNG_INFO_tRNS);
    uint32_t lookup[256];
    if (palette || grey) {
        for (uint32_t i = 0; i < 256; ++i) {
            lookup[i] = 0xFF000000u | (i << 16) | (i << 8) | i;
        }
        if (palette) {
            png_colorp colours = nullptr;
            int count = 0;
            png_get_PLTE(read.png, read.info, &colours, &count);
            png_bytep alphas = nullptr;
            int alphaCount = 0;
            png_get_tRNS(read.png, read.info, &alphas, &alphaCount, nullptr);
            for (int i = 0; i < 256; ++i) {
                // Entries beyond the transparency table are opaque, and indexes beyond the palette
                // have black as their colour, so every possible byte has an entry. Red 255 with
                // alpha 128 is stored as 0x80800000.
                const uint32_t a = alphas && i < alphaCount ? alphas[i] : 0xFF;
                const bool known = colours && i < count;
                const uint32_t r = known ? colours[i].red : 0, g = known ? colours[i].green : 0,
                               b = known ? colours[i].blue : 0;
                lookup[i] =
                    (a << 24) | (premultiply(a, r) << 16) | (premultiply(a, g) << 8) | premultiply(a, b);
            }
        } else {
            // Stretches small grey values to the full range, a one-bit 1 becoming 255. Palette
            // indexes must keep their value, so they are only unpacked to a byte each.
            png_set_expand_gray_1_2_4_to_8(read.png);
        }
        png_set_packing(read.png);
    } else {
        png_set_expand(read.png);
        if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
            png_set_gray_to_rgb(read.png);
        }
        // Gives pictures without alpha an opaque fourth byte, so that the loop below can read each
        // pixel as red, green, blue, alpha.
        png_set_filler(read.png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_strip_16(read.png);
    png_read_update_info(read.png, read.info);
    const size_t rowBytes = png_get_rowbytes(read.png, read.info);
    // The conversion loops rely on exactly one or four bytes a pixel: a row 34 pixels wide must
    // have 34 or 136 bytes.
    if (rowBytes != size_t(w) * (palette || grey ? 1 : 4)) {
        return DownscaleOutcome::Unsupported;
    }
    read.row = static_cast<unsigned char*>(std::malloc(rowBytes));
    read.argb = static_cast<uint32_t*>(std::malloc(size_t(w) * 4));
    read.shrink = new ImageDownscaler(static_cast<int>(w), static_cast<int>(h), width, height);
    if (!read.row || !read.argb) {
        return DownscaleOutcome::Corrupt;
    }
    for (png_uint_32 y = 0; y < h; ++y) {
        // Unsampled rows must be read too: the compressed stream has no way to skip, and a PNG row
        // may be filtered against the one above it.
        png_read_row(read.png, read.row, nullptr);
        if (!read.shrink->wantsRow()) {
            read.shrink->addRow(nullptr);
            continue;
        }
        if (palette || grey) {
            for (png_uint_32 x = 0; x < w; ++x) {
                read.argb[x] = lookup[read.row[x]];
            }
        } else {
            for (png_uint_32 x = 0; x < w; ++x) {
                const unsigned char* p = read.row + 4 * x;
                const uint32_t a = p[3];
                read.argb[x] = (a << 24) | (premultiply(a, p[0]) << 16) | (premultiply(a, p[1]) << 8) |
                               premultiply(a, p[2]);
            }
        }
        read.shrink->addRow(read.argb);
    }
    // Nothing after the last row's pixel data is asked for, so a missing end chunk goes unnoticed
    // here.
    out = read.shrink->finish();
    return out ? DownscaleOutcome::Decoded : DownscaleOutcome::Corrupt;
}

DownscaleOutcome decodePngRows(PngRead& read, int width, int height, cairo_surface_t*& out) {
    // The frame that called setjmp must still be active when an error jumps, which is why the
    // reading runs in a function called from here. After a jump `out` is as the caller left it.
    if (setjmp(png_jmpbuf(read.png))) {
        return DownscaleOutcome::Corrupt;
    }
    return readPngRows(read, width, height, out);
}

#ifdef STORYAPP_HAVE_JPEG
struct JpegRead {
    // Must stay the first member: jpegFail turns libjpeg's pointer to it back into a pointer to
    // the whole struct.
    jpeg_error_mgr base;
    std::jmp_buf jump;
    unsigned char* row = nullptr;
    uint32_t* argb = nullptr;
    ImageDownscaler* shrink = nullptr;
};

[[noreturn]] void jpegFail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegRead*>(info->err)->jump, 1);
}

// Warnings (a picture cut short) let the decoder go on with what it has; only errors end it.
void jpegQuiet(j_common_ptr, int) {}

void releaseJpegRead(JpegRead& read) {
    std::free(read.row);
    std::free(read.argb);
    delete read.shrink;
    read.row = nullptr;
    read.argb = nullptr;
    read.shrink = nullptr;
}

// As readPngRows: the reading in a frame of its own, below the one that called setjmp.
DownscaleOutcome readJpegRows(jpeg_decompress_struct& info, JpegRead& read, int width, int height,
                              cairo_surface_t*& out) {
    jpeg_read_header(&info, TRUE);
    // Grey pictures come out as RGB too, so the row loop has only one layout of three bytes a
    // pixel to handle.
    info.out_color_space = JCS_RGB;
    // The coarsest shrink libjpeg does on its own that still gives at least the wanted pixels.
    for (unsigned denominator : {8u, 4u, 2u, 1u}) {
        info.scale_num = 1;
        info.scale_denom = denominator;
        jpeg_calc_output_dimensions(&info);
        // For 400×300 from 4000×3000, an eighth gives 500×375 and is enough; for 600×450 it is
        // not, and a quarter, 1000×750, is taken. Capping the wish at the picture's own size makes
        // full size always enough.
        if (int(info.output_width) >= std::min<int>(width, int(info.image_width)) &&
            int(info.output_height) >= std::min<int>(height, int(info.image_height))) {
            break;
        }
    }
    // Scale and colour space have to be set before this call. The bins are then laid out for the
    // output size, not for the size in the header.
    jpeg_start_decompress(&info);
    const int w = static_cast<int>(info.output_width);
    const int h = static_cast<int>(info.output_height);
    read.row = static_cast<unsigned char*>(std::malloc(size_t(w) * 3));
    read.argb = static_cast<uint32_t*>(std::malloc(size_t(w) * 4));
    read.shrink = new ImageDownscaler(w, h, width, height);
    if (!read.row || !read.argb) {
        return DownscaleOutcome::Corrupt;
    }
    // jpeg_read_scanlines advances output_scanline, which is what ends the loop.
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {read.row};
        jpeg_read_scanlines(&info, rows, 1);
        if (!read.shrink->wantsRow()) {
            read.shrink->addRow(nullptr);
            continue;
        }
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = read.row + 3 * x;
            // JPEG has no alpha, so each pixel is opaque and its colours need no premultiplying.
            read.argb[x] = 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]);
        }
        read.shrink->addRow(read.argb);
    }
    // Done before the surface is taken: should an error jump out here, the downscaler still owns
    // the surface and it is freed with the rest.
    jpeg_finish_decompress(&info);
    out = read.shrink->finish();
    return out ? DownscaleOutcome::Decoded : DownscaleOutcome::Corrupt;
}

DownscaleOutcome decodeJpegRows(jpeg_decompress_struct& info, JpegRead& read, int width, int height,
                                cairo_surface_t*& out) {
    if (setjmp(read.jump)) {
        return DownscaleOutcome::Corrupt;
    }
    return readJpegRows(info, read, width, height, out);
}

struct JpegHeader {
    // First member for the same reason as in JpegRead; the cast in jpegHeaderFail depends on it.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void jpegHeaderFail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegHeader*>(info->err)->jump, 1);
}

bool readJpegHeader(jpeg_decompress_struct& info, JpegHeader& err, uint32_t& width, uint32_t& height) {
    // An error while reading the header comes back here, before width and height have been
    // assigned, so they keep the caller's values.
    if (setjmp(err.jump)) {
        return false;
    }
    jpeg_read_header(&info, TRUE);
    width = info.image_width;
    height = info.image_height;
    return true;
}
#endif

} // namespace downscaling

DownscaleOutcome decodePngDownscaled(const uint8_t* data, size_t size, int width, int height,
                                     cairo_surface_t*& out) {
    // Lives outside the frame that calls setjmp, so its pointers are still valid when an error has
    // jumped back.
    downscaling::PngRead read;
    read.data = data;
    read.size = size;
    read.png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, downscaling::pngFail, downscaling::pngQuiet);
    if (!read.png) {
        return DownscaleOutcome::Corrupt;
    }
    read.info = png_create_info_struct(read.png);
    if (!read.info) {
        downscaling::releasePngRead(read);
        return DownscaleOutcome::Corrupt;
    }
    const DownscaleOutcome outcome = downscaling::decodePngRows(read, width, height, out);
    // Right after success as well: finish has already taken the surface out of the downscaler, so
    // deleting that does not touch `out`.
    downscaling::releasePngRead(read);
    return outcome;
}

DownscaleOutcome decodeJpegDownscaled(const uint8_t* data, size_t size, int width, int height,
                                      cairo_surface_t*& out) {
#ifdef STORYAPP_HAVE_JPEG
    jpeg_decompress_struct info;
    downscaling::JpegRead read;
    // The error handler has to be in place before jpeg_create_decompress, which already uses it;
    // the memory limit can only be set afterwards, when info.mem exists.
    info.err = jpeg_std_error(&read.base);
    read.base.error_exit = downscaling::jpegFail;
    read.base.emit_message = downscaling::jpegQuiet;
    jpeg_create_decompress(&info);
    // libjpeg's own working memory (a progressive file's coefficients) is bounded: past this, an error.
    info.mem->max_memory_to_use = static_cast<long>(Image::kMaxPixelCount) * 8;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    const DownscaleOutcome outcome = downscaling::decodeJpegRows(info, read, width, height, out);
    // Needed after errors too, as it frees all that libjpeg allocated; the buffers in `read` are
    // not libjpeg's and are released separately.
    jpeg_destroy_decompress(&info);
    downscaling::releaseJpegRead(read);
    return outcome;
#else
    (void)data, (void)size, (void)width, (void)height, (void)out;
    return DownscaleOutcome::Unsupported;
#endif
}

// Reads only the header and decodes no pixels. False means that the header could not be read or
// that JPEG support is not built in; the sizes are then left unchanged.
bool jpegHeaderSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height) {
#ifdef STORYAPP_HAVE_JPEG
    jpeg_decompress_struct info;
    downscaling::JpegHeader err;
    info.err = jpeg_std_error(&err.base);
    err.base.error_exit = downscaling::jpegHeaderFail;
    err.base.emit_message = downscaling::jpegQuiet;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    const bool ok = downscaling::readJpegHeader(info, err, width, height);
    jpeg_destroy_decompress(&info);
    return ok;
#else
    (void)data, (void)size, (void)width, (void)height;
    return false;
#endif
}

} // namespace ui
