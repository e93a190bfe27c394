/*
 * Draws pictures, coverage masks and plain fills by writing straight into the memory of a Cairo
 * image surface. The three drawing functions make all their checks first and return false before
 * any pixel is touched, so the caller can still draw the same thing through Cairo. Once they go
 * ahead, they flush the target, write its rows and mark the written area dirty. Blending goes
 * through blendOver and blendColourOver, which pick the widest loop the processor has; the loops
 * agree to the bit. Shared state is the on/off switch and a per-thread note, used in the order
 * leaveOutOfNextCopy, drawUnscaled, takeLeftOut.
 */
#include "platform/ui/PixelBlit.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace ui::pixelblit {

namespace {

// One switch for the whole process, unlike the per-thread note below. fillOpaque, drawCoverage and
// drawUnscaled read it and return false while it is off; the row functions blendOver and
// blendColourOver do not look at it.
bool enabled = true;

// The note of leaveOutOfNextCopy.
struct LeaveOut {
    // Both surfaces are only compared by address with those of a later copy; no reference is taken
    // on them here.
    cairo_surface_t* target = nullptr;
    cairo_surface_t* source = nullptr;
    // In the target's pixels, with x1 and y1 just past the last column and row.
    long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Set by drawUnscaled when it takes the note, and handed to the caller by takeLeftOut.
    bool left = false;
};
// Each thread has its own note, so noting, copying and taking back must happen on the same thread.
thread_local LeaveOut leaveOut;

// Premultiplied "over" for one pixel, channel by channel. For example, with d = 200, s = 50 and a
// source alpha of 128, ia is 127: 200 * 127 + 128 = 25528, then (25528 + 99) >> 8 = 100, and the
// result is 150.
inline uint32_t blendPixel(uint32_t d, uint32_t s) {
    const uint32_t ia = 255 - (s >> 24);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t t = ((d >> shift) & 0xFF) * ia + 0x80;
        t = (t + (t >> 8)) >> 8;
        // In a well-formed premultiplied pixel no channel exceeds its alpha, so the sum stays
        // within 255. The clamp keeps other input from carrying into the next channel, and matches
        // the saturating add of the vector loops.
        out |= std::min<uint32_t>(255, t + ((s >> shift) & 0xFF)) << shift;
    }
    return out;
}

// x * y / 255, rounded, per channel of a pixel.
inline uint32_t scalePixel(uint32_t x, uint32_t y) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // y is a single factor from 0 to 255, not a packed pixel. The largest case, 255 * 255,
        // comes out as exactly 255, so a channel never spills into its neighbour.
        uint32_t t = ((x >> shift) & 0xFF) * y + 0x80;
        out |= ((t + (t >> 8)) >> 8) << shift;
    }
    return out;
}

// The reference for the vector versions and the tail they end in. Skipping zero coverage changes
// no result: the scaled colour would be 0, and blending 0 over a pixel gives that pixel back.
void blendColourOverPlain(uint32_t* dst, const uint8_t* coverage, uint32_t colour, int count) {
    for (int i = 0; i < count; ++i) {
        if (coverage[i] != 0) {
            dst[i] = blendPixel(dst[i], scalePixel(colour, coverage[i]));
        }
    }
}

// Works for any count, including 0, so the vector loops can hand over whatever is left without a
// check.
void blendOverPlain(uint32_t* dst, const uint32_t* src, int count) {
    for (int i = 0; i < count; ++i) {
        dst[i] = blendPixel(dst[i], src[i]);
    }
}

#if defined(__x86_64__)
// x * y / 255 rounded, on sixteen 16-bit lanes: (t + t / 256) / 256 with t = x * y + 128, as a multiply.
__attribute__((target("avx2"))) inline __m256i scaleWide(__m256i x, __m256i y) {
    // The largest sum, 255 * 255 + 128 = 65153, still fits an unsigned 16-bit lane. Multiplying by
    // 257 and keeping the high half is the same as (t + (t >> 8)) >> 8, so the lanes round exactly
    // as blendPixel does.
    return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(x, y), _mm256_set1_epi16(0x80)),
                              _mm256_set1_epi16(0x0101));
}

// blendPixel on eight pixels at a time. The channels are widened to 16 bits for the multiply, in
// two halves, and packed back to bytes before the source is added.
__attribute__((target("avx2"))) void blendOverWide(uint32_t* dst, const uint32_t* src, int count) {
    // Each pixel's alpha byte spread over its four channels.
    const __m256i spread = _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3, 3, 3,
                                            3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
    const __m256i ones = _mm256_set1_epi8(static_cast<char>(0xFF));
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        // Subtracting from 255 in each byte cannot borrow, so this is 255 - alpha in all four
        // channels of each pixel.
        const __m256i ia = _mm256_sub_epi8(ones, _mm256_shuffle_epi8(s, spread));
        const __m256i lo = scaleWide(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(ia, zero));
        const __m256i hi = scaleWide(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(ia, zero));
        // Unpacking and packing both work within each 128-bit half, so the pixels come back in
        // their own order without a permute. The add saturates per byte, like the min in
        // blendPixel.
        const __m256i out = _mm256_adds_epu8(_mm256_packus_epi16(lo, hi), s);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), out);
    }
    // The last 0 to 7 pixels. The vector loop stops before them because a full load or store would
    // reach past the row.
    blendOverPlain(dst + i, src + i, count - i);
}

// Scales the colour by eight coverage values to get eight source pixels, then blends these as
// blendOverWide does.
__attribute__((target("avx2"))) void blendColourOverWide(uint32_t* dst, const uint8_t* coverage,
                                                         uint32_t colour, int count) {
    const __m256i spread = _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3, 3, 3,
                                            3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
    // Each coverage byte spread over the four channels of its pixel.
    const __m256i coverageSpread = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 0, 0, 0,
                                                    0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
    const __m256i ones = _mm256_set1_epi8(static_cast<char>(0xFF));
    const __m256i zero = _mm256_setzero_si256();
    // The colour's four channels as 16-bit lanes, repeated for each pixel. It is the same for the
    // whole row, so it is widened once, outside the loop.
    const __m256i c16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(colour)), zero);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        // Eight coverage bytes read as one number, so that a stretch without coverage is found by
        // a single compare. The target is then neither read nor written.
        uint64_t m8 = 0;
        std::memcpy(&m8, coverage + i, 8);
        if (m8 == 0) {
            continue;
        }
        // Coverage of pixels 0-3 in the low 128-bit half, 4-7 in the high one, spread over their channels.
        const __m256i m = _mm256_shuffle_epi8(
            _mm256_setr_epi64x(static_cast<long long>(m8), 0, static_cast<long long>(m8 >> 32), 0),
            coverageSpread);
        // Each product is at most 255, so the pack only narrows here and never saturates.
        const __m256i s = _mm256_packus_epi16(scaleWide(c16, _mm256_unpacklo_epi8(m, zero)),
                                              scaleWide(c16, _mm256_unpackhi_epi8(m, zero)));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        const __m256i ia = _mm256_sub_epi8(ones, _mm256_shuffle_epi8(s, spread));
        const __m256i lo = scaleWide(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(ia, zero));
        const __m256i hi = scaleWide(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(ia, zero));
        const __m256i out = _mm256_adds_epu8(_mm256_packus_epi16(lo, hi), s);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), out);
    }
    blendColourOverPlain(dst + i, coverage + i, colour, count - i);
}

// The same two loops sixteen pixels at a time, where the processor has 512-bit byte and word steps.
__attribute__((target("avx512bw"))) inline __m512i scaleWidest(__m512i x, __m512i y) {
    return _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_mullo_epi16(x, y), _mm512_set1_epi16(0x80)),
                              _mm512_set1_epi16(0x0101));
}

// Each pixel's alpha byte spread over its four channels, in every 128-bit quarter.
__attribute__((target("avx512bw"))) inline __m512i alphaSpreadWidest() {
    // The arguments run from the highest lane to the lowest, so 0x03030303, the alpha index of a
    // quarter's first pixel, comes last. The byte shuffle picks within its own quarter, which is
    // why the same four values serve all of them.
    return _mm512_set4_epi32(0x0F0F0F0F, 0x0B0B0B0B, 0x07070707, 0x03030303);
}

// The steps of blendOverWide on 64 bytes. Here too unpack and pack stay within each 128-bit
// quarter, so the pixel order is kept.
__attribute__((target("avx512bw"))) void blendOverWidest(uint32_t* dst, const uint32_t* src, int count) {
    const __m512i spread = alphaSpreadWidest();
    const __m512i ones = _mm512_set1_epi8(static_cast<char>(0xFF));
    const __m512i zero = _mm512_setzero_si512();
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m512i s = _mm512_loadu_si512(src + i);
        const __m512i d = _mm512_loadu_si512(dst + i);
        const __m512i ia = _mm512_sub_epi8(ones, _mm512_shuffle_epi8(s, spread));
        const __m512i lo = scaleWidest(_mm512_unpacklo_epi8(d, zero), _mm512_unpacklo_epi8(ia, zero));
        const __m512i hi = scaleWidest(_mm512_unpackhi_epi8(d, zero), _mm512_unpackhi_epi8(ia, zero));
        _mm512_storeu_si512(dst + i, _mm512_adds_epu8(_mm512_packus_epi16(lo, hi), s));
    }
    // Up to 15 pixels remain. The narrower loop takes eight of them if it can and passes the rest
    // to the plain one: a count of 29 is done as 16 + 8 + 5.
    blendOverWide(dst + i, src + i, count - i);
}

// As blendColourOverWide, but all 16 coverage bytes are copied into every quarter, and the shuffle
// lets each quarter pick its own four.
__attribute__((target("avx512bw"))) void blendColourOverWidest(uint32_t* dst, const uint8_t* coverage,
                                                               uint32_t colour, int count) {
    const __m512i spread = alphaSpreadWidest();
    // Quarter k takes coverage bytes 4k to 4k + 3, each spread over the four channels of its pixel.
    const __m512i coverageSpread = _mm512_set_epi32(
        0x0F0F0F0F, 0x0E0E0E0E, 0x0D0D0D0D, 0x0C0C0C0C, 0x0B0B0B0B, 0x0A0A0A0A, 0x09090909, 0x08080808,
        0x07070707, 0x06060606, 0x05050505, 0x04040404, 0x03030303, 0x02020202, 0x01010101, 0x00000000);
    const __m512i ones = _mm512_set1_epi8(static_cast<char>(0xFF));
    const __m512i zero = _mm512_setzero_si512();
    const __m512i c16 = _mm512_unpacklo_epi8(_mm512_set1_epi32(static_cast<int>(colour)), zero);
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i m16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage + i));
        // True when all 16 coverage bytes are zero, in which case the target pixels stay as they
        // are.
        if (_mm_testz_si128(m16, m16)) {
            continue;
        }
        // (The zero-masked broadcast: the plain one reads an undefined register in this compiler's headers.)
        const __m512i m = _mm512_shuffle_epi8(_mm512_maskz_broadcast_i32x4(0xFFFF, m16), coverageSpread);
        const __m512i s = _mm512_packus_epi16(scaleWidest(c16, _mm512_unpacklo_epi8(m, zero)),
                                              scaleWidest(c16, _mm512_unpackhi_epi8(m, zero)));
        const __m512i d = _mm512_loadu_si512(dst + i);
        const __m512i ia = _mm512_sub_epi8(ones, _mm512_shuffle_epi8(s, spread));
        const __m512i lo = scaleWidest(_mm512_unpacklo_epi8(d, zero), _mm512_unpacklo_epi8(ia, zero));
        const __m512i hi = scaleWidest(_mm512_unpackhi_epi8(d, zero), _mm512_unpackhi_epi8(ia, zero));
        _mm512_storeu_si512(dst + i, _mm512_adds_epu8(_mm512_packus_epi16(lo, hi), s));
    }
    blendColourOverWide(dst + i, coverage + i, colour, count - i);
}

// The processor is asked once, on the first call, and the answer is kept. The loops built for
// these instructions may only be called after this check or hasWidest, since a processor without
// them would fault.
bool hasWide() {
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
}

bool hasWidest() {
    static const bool widest = __builtin_cpu_supports("avx512bw");
    return widest;
}
#endif

} // namespace

// The widest loop is tried first. The choice affects speed only, because each path rounds and
// saturates in the same way.
void blendOver(uint32_t* dst, const uint32_t* src, int count) {
#if defined(__x86_64__)
    if (hasWidest()) {
        blendOverWidest(dst, src, count);
        return;
    }
    if (hasWide()) {
        blendOverWide(dst, src, count);
        return;
    }
#endif
    blendOverPlain(dst, src, count);
}

// Coverage holds one byte per pixel, so dst and coverage advance by the same count of elements.
// The colour must already be premultiplied, as compositorColour returns it.
void blendColourOver(uint32_t* dst, const uint8_t* coverage, uint32_t colour, int count) {
#if defined(__x86_64__)
    if (hasWidest()) {
        blendColourOverWidest(dst, coverage, colour, count);
        return;
    }
    if (hasWide()) {
        blendColourOverWide(dst, coverage, colour, count);
        return;
    }
#endif
    blendColourOverPlain(dst, coverage, colour, count);
}

namespace {

// Cairo's colour as the compositor sees it: premultiplied, each channel in 16 bits rounded, then its top
// 8 bits.
uint32_t compositorColour(double red, double green, double blue, double alpha) {
    auto channel = [](double v) {
        // Going through 16 bits is not the same as rounding to 8 directly: 0.002 gives 131 and
        // then 0, while 0.002 * 255 would round to 1. Half, 0.5, gives 32768 and then 128.
        return static_cast<uint32_t>(static_cast<uint16_t>(std::clamp(v, 0.0, 1.0) * 65535.0 + 0.5) >> 8);
    };
    const double a = std::clamp(alpha, 0.0, 1.0);
    // The colour channels are multiplied by the unrounded alpha, so each is rounded only once.
    // Full red at alpha 0.5 becomes 0x80800000.
    return channel(a) << 24 | channel(std::clamp(red, 0.0, 1.0) * a) << 16 |
           channel(std::clamp(green, 0.0, 1.0) * a) << 8 | channel(std::clamp(blue, 0.0, 1.0) * a);
}

// The target of `cr` when it is an ARGB picture in memory at device scale 1 with a whole-pixel offset.
cairo_surface_t* directTarget(cairo_t* cr, double& offsetX, double& offsetY) {
    // The group target is the surface drawn to at this moment, which inside a pushed group is the
    // group's own. Such a surface can carry a device offset, so the offset is handed back for the
    // callers to add. The offsets mean something only when the result is not null.
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32) {
        return nullptr;
    }
    double scaleX = 0, scaleY = 0;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    if (scaleX != 1 || scaleY != 1 || offsetX != std::floor(offsetX) || offsetY != std::floor(offsetY)) {
        return nullptr;
    }
    return target;
}

} // namespace

// Region rectangles are used as pixel positions directly, which is why a target with any device
// offset is refused here, while directTarget accepts whole ones.
bool fillOpaque(cairo_surface_t* target, const cairo_region_t* region, double red, double green, double blue,
                double alpha) {
    if (!enabled || alpha < 1.0 || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32) {
        return false;
    }
    double scaleX = 0, scaleY = 0, offsetX = 0, offsetY = 0;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    if (scaleX != 1 || scaleY != 1 || offsetX != 0 || offsetY != 0) {
        return false;
    }
    cairo_rectangle_int_t extents;
    cairo_region_get_extents(region, &extents);
    // Nothing to fill counts as done, so the caller does not go on to draw through Cairo.
    if (cairo_region_is_empty(region)) {
        return true;
    }
    // The extents enclose every rectangle of the region, so this one test keeps all the writes
    // below inside the picture.
    if (extents.x < 0 || extents.y < 0 || extents.x + extents.width > cairo_image_surface_get_width(target) ||
        extents.y + extents.height > cairo_image_surface_get_height(target)) {
        return false;
    }
    const uint32_t colour = compositorColour(red, green, blue, 1.0);
    // Cairo must finish its pending drawing before the pixels are written directly, and must be
    // told afterwards what changed; the other two drawing functions keep the same order.
    cairo_surface_flush(target);
    unsigned char* out = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    for (int i = 0, n = cairo_region_num_rectangles(region); i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        for (int y = r.y; y < r.y + r.height; ++y) {
            // The stride is in bytes, so the row is found on the byte pointer and the column is
            // added only after the cast to pixels.
            std::fill_n(reinterpret_cast<uint32_t*>(out + static_cast<ptrdiff_t>(y) * stride) + r.x, r.width,
                        colour);
        }
    }
    cairo_surface_mark_dirty_rectangle(target, extents.x, extents.y, extents.width, extents.height);
    return true;
}

// The context serves only to find the target and its offset. Its matrix and clip are not
// consulted, since the position is already in device pixels.
bool drawCoverage(cairo_t* cr, cairo_surface_t* coverage, long deviceX, long deviceY, const int box[4],
                  double red, double green, double blue, double alpha) {
    if (!enabled) {
        return false;
    }
    double offsetX = 0, offsetY = 0;
    cairo_surface_t* target = directTarget(cr, offsetX, offsetY);
    if (!target || cairo_image_surface_get_format(coverage) != CAIRO_FORMAT_A8) {
        return false;
    }
    // Target pixel of the box's top left corner, not of the picture's: with deviceX = 100, no
    // offset and box[0] = 4, the first column written is 104.
    const long left = deviceX + static_cast<long>(offsetX) + box[0];
    const long top = deviceY + static_cast<long>(offsetY) + box[1];
    const int count = box[2] - box[0];
    const int rows = box[3] - box[1];
    // An empty box also returns false, and so does one that reaches past any edge of the target,
    // as nothing is cut to fit here.
    if (count <= 0 || rows <= 0 || left < 0 || top < 0 ||
        left + count > cairo_image_surface_get_width(target) ||
        top + rows > cairo_image_surface_get_height(target)) {
        return false;
    }
    // Rows widened to whole steps of eight where the picture and the target go on: the added pixels have
    // no coverage and stay as they are, but take the wide loop instead of the pixel-by-pixel tail.
    const int wide = (count + 7) / 8 * 8;
    // For a box 13 pixels wide, wide is 16. It is used only if both rows have those three further
    // pixels; otherwise the span stays 13 and the tail loop runs.
    const int span = box[0] + wide <= cairo_image_surface_get_width(coverage) &&
                             left + wide <= cairo_image_surface_get_width(target)
                         ? wide
                         : count;
    const uint32_t colour = compositorColour(red, green, blue, alpha);
    cairo_surface_flush(target);
    unsigned char* out = cairo_image_surface_get_data(target);
    const int outStride = cairo_image_surface_get_stride(target);
    const unsigned char* in = cairo_image_surface_get_data(coverage);
    const int inStride = cairo_image_surface_get_stride(coverage);
    for (int y = 0; y < rows; ++y) {
        blendColourOver(reinterpret_cast<uint32_t*>(out + (top + y) * outStride) + left,
                        in + static_cast<ptrdiff_t>(box[1] + y) * inStride + box[0], colour, span);
    }
    // Cairo adds the device offset to this rectangle itself, so it is taken off again. The width
    // is count rather than span, because the added columns do not change.
    cairo_surface_mark_dirty_rectangle(target, static_cast<int>(left - offsetX),
                                       static_cast<int>(top - offsetY), count, rows);
    return true;
}

void leaveOutOfNextCopy(cairo_surface_t* target, cairo_surface_t* source, long x, long y, long width,
                        long height) {
    // Replaces any earlier note and clears its result. The size is turned into an end: x = 10 and
    // width = 5 cover columns 10 to 14, with x1 = 15.
    leaveOut = LeaveOut{target, source, x, y, x + width, y + height, false};
}

// Clears the whole note as well, so one that no copy took cannot affect a later copy. A second
// call in a row returns false.
bool takeLeftOut() {
    const bool left = leaveOut.left;
    leaveOut = LeaveOut{};
    return left;
}

void setEnabled(bool on) {
    enabled = on;
}

bool isEnabled() {
    return enabled;
}

// Goes along each row in groups of equal neighbouring pixels. A group of at least `shortest`
// becomes a one-colour run, and shorter groups next to each other are joined into one run to copy.
// With shortest = 3, the row AAAABCCCC gives runs ending at 4 (A), 5 (copied) and 9 (C).
PlainRuns PlainRuns::of(cairo_surface_t* source, int shortest) {
    PlainRuns out;
    cairo_surface_flush(source);
    out.width_ = cairo_image_surface_get_width(source);
    out.height_ = cairo_image_surface_get_height(source);
    const unsigned char* data = cairo_image_surface_get_data(source);
    const int stride = cairo_image_surface_get_stride(source);
    shortest = std::max(shortest, 1);
    out.rowStarts_.reserve(static_cast<size_t>(out.height_) + 1);
    for (int y = 0; y < out.height_; ++y) {
        out.rowStarts_.push_back(static_cast<uint32_t>(out.runs_.size()));
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        bool copying = false;
        for (int x = 0; x < out.width_;) {
            int end = x + 1;
            while (end < out.width_ && row[end] == row[x]) {
                ++end;
            }
            if (end - x >= shortest) {
                // The stretch to copy ends where this group starts. It must be stored first, since
                // a run's start is known only from the end of the run before it.
                if (copying) {
                    out.runs_.push_back(Run{x, 0, false});
                }
                out.runs_.push_back(Run{end, row[x], true});
                copying = false;
            } else {
                copying = true;
            }
            x = end;
        }
        // Closes a stretch that reaches the right edge, so that the last run of a row always ends
        // at the picture's width.
        if (copying) {
            out.runs_.push_back(Run{out.width_, 0, false});
        }
    }
    // One more entry than there are rows, so that rowEnd also works for the last row.
    out.rowStarts_.push_back(static_cast<uint32_t>(out.runs_.size()));
    return out;
}

long PlainRuns::plainPixels() const {
    long pixels = 0;
    for (int y = 0; y < height_; ++y) {
        int start = 0;
        // Runs store only their end, so the start is carried along; it must be taken from the run
        // before the pointer moves on.
        for (const Run* run = rowBegin(y); run != rowEnd(y); start = run->end, ++run) {
            if (run->plain) pixels += run->end - start;
        }
    }
    return pixels;
}

// Compares the size only. Runs made from another picture of the same size, or before the pixels
// changed, would pass and draw the wrong colours.
bool PlainRuns::fits(cairo_surface_t* source) const {
    return cairo_image_surface_get_width(source) == width_ &&
           cairo_image_surface_get_height(source) == height_;
}

namespace {

// Pixels [from, to) of a picture's row (`in`) to `out` (where pixel `from` goes), the row's one-colour runs
// filled.
void copyRunsOfRow(uint32_t* out, const uint32_t* in, long from, long to, const PlainRuns::Run* run,
                   const PlainRuns::Run* last) {
    for (; run != last && from < to; ++run) {
        // Runs wholly before the wanted columns, as when the clip cuts the left side or when
        // drawing resumes after a left-out rectangle.
        if (run->end <= from) {
            continue;
        }
        // A run may begin before `from` and end after `to`; only the part between is written. With
        // runs ending at 4, 5 and 9, the columns 2 to 6 are done as 2, 1 and 2 pixels.
        const long end = std::min<long>(run->end, to);
        const auto count = static_cast<size_t>(end - from);
        if (run->plain) {
            // wmemset writes units of wchar_t, so the build must stop where that is not the size
            // of a pixel.
            static_assert(sizeof(wchar_t) == sizeof(uint32_t));
            std::wmemset(reinterpret_cast<wchar_t*>(out), static_cast<wchar_t>(run->colour), count);
        } else {
            std::memcpy(out, in + from, count * 4);
        }
        out += count;
        from = end;
    }
}

} // namespace

bool drawUnscaled(cairo_t* cr, cairo_surface_t* source, bool opaque, const Rect& rect,
                  const PlainRuns* runs) {
    if (!enabled) {
        return false;
    }
    // Unusable runs do not stop the drawing; the picture is then copied or blended without them.
    if (runs && (!opaque || !runs->fits(source))) {
        runs = nullptr;
    }
    double offsetX = 0, offsetY = 0;
    cairo_surface_t* target = directTarget(cr, offsetX, offsetY);
    if (!target || cairo_image_surface_get_format(source) != CAIRO_FORMAT_ARGB32) {
        return false;
    }
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0) {
        return false;
    }
    const int w = cairo_image_surface_get_width(source);
    const int h = cairo_image_surface_get_height(source);
    double x0 = rect.x(), y0 = rect.y(), x1 = rect.maxX(), y1 = rect.maxY();
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    // The device size must equal the picture's exactly: at a user scale of 2, a 100 by 40 picture
    // needs a 50 by 20 rectangle. A mirrored axis gives a negative size and is refused, and so is
    // a NaN, which is unequal to everything. The limit keeps the later conversions to whole
    // numbers in range.
    if (x0 != std::floor(x0) || y0 != std::floor(y0) || x1 - x0 != w || y1 - y0 != h || std::abs(x0) > 1e7 ||
        std::abs(y0) > 1e7) {
        return false;
    }
    // The clip as Cairo would apply it (with the picture's own rectangle), in whole pixels or not at all.
    // When Cairo holds the current clip as whole-pixel rectangles, those cut to the picture below are that
    // (the picture lies on whole pixels); otherwise Cairo is asked with the picture's rectangle added.
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    // Cairo reports a clip it cannot give as whole rectangles through the status. The list has to
    // be destroyed in that case too.
    if (clip->status != CAIRO_STATUS_SUCCESS) {
        cairo_rectangle_list_destroy(clip);
        // The save and restore keep the added rectangle from staying in the caller's clip.
        cairo_save(cr);
        cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
        cairo_clip(cr);
        clip = cairo_copy_clip_rectangle_list(cr);
        cairo_restore(cr);
    }
    if (clip->status != CAIRO_STATUS_SUCCESS) {
        cairo_rectangle_list_destroy(clip);
        return false;
    }
    const int targetW = cairo_image_surface_get_width(target);
    const int targetH = cairo_image_surface_get_height(target);
    // Where the picture's first pixel lands in the target's pixels.
    const long originX = static_cast<long>(x0 + offsetX), originY = static_cast<long>(y0 + offsetY);
    // A noted rectangle to leave out of this copy: taken by this copy, whatever it covers.
    const LeaveOut note = leaveOut;
    // Reached only after every check has passed, so a refused draw leaves the note untouched and
    // takeLeftOut then returns false.
    const bool noted = opaque && note.source == source && note.target == target;
    if (noted) {
        // With the source cleared, a second copy of the same picture no longer matches and is
        // drawn whole. The rectangle itself is read from the local copy.
        leaveOut.source = nullptr;
        leaveOut.left = true;
    }
    cairo_surface_flush(target);
    unsigned char* out = cairo_image_surface_get_data(target);
    const int outStride = cairo_image_surface_get_stride(target);
    cairo_surface_flush(source);
    const unsigned char* in = cairo_image_surface_get_data(source);
    const int inStride = cairo_image_surface_get_stride(source);
    for (int i = 0; i < clip->num_rectangles; ++i) {
        const cairo_rectangle_t& r = clip->rectangles[i];
        double cx0 = r.x, cy0 = r.y, cx1 = r.x + r.width, cy1 = r.y + r.height;
        // Cairo lists the clip in user space, so it goes back through the matrix. The rounding
        // below removes the small errors this can leave.
        cairo_user_to_device(cr, &cx0, &cy0);
        cairo_user_to_device(cr, &cx1, &cy1);
        // The clip rectangle in target pixels, within the picture and the target.
        const long left = std::max({std::lround(std::min(cx0, cx1) + offsetX), originX, 0L});
        const long top = std::max({std::lround(std::min(cy0, cy1) + offsetY), originY, 0L});
        const long right = std::min({std::lround(std::max(cx0, cx1) + offsetX), originX + w, long{targetW}});
        const long bottom = std::min({std::lround(std::max(cy0, cy1) + offsetY), originY + h, long{targetH}});
        if (left >= right || top >= bottom) {
            continue;
        }
        const int count = static_cast<int>(right - left);
        // The columns of the rectangle to leave, on its rows.
        const long skipLeft = std::clamp(note.x0, left, right), skipRight = std::clamp(note.x1, left, right);
        for (long y = top; y < bottom; ++y) {
            auto* d = reinterpret_cast<uint32_t*>(out + y * outStride) + left;
            const auto* row = reinterpret_cast<const uint32_t*>(in + (y - originY) * inStride);
            const auto* s = row + (left - originX);
            const bool skips = noted && y >= note.y0 && y < note.y1 && skipLeft < skipRight;
            if (runs) {
                // In the picture's own columns.
                const auto* first = runs->rowBegin(static_cast<int>(y - originY));
                const auto* last = runs->rowEnd(static_cast<int>(y - originY));
                // Without a rectangle to leave out, this one call covers the row. With one, it
                // stops at its left edge and the call below goes on from its right edge.
                copyRunsOfRow(d, row, left - originX, (skips ? skipLeft : right) - originX, first, last);
                if (skips) {
                    copyRunsOfRow(d + (skipRight - left), row, skipRight - originX, right - originX, first,
                                  last);
                }
            } else if (skips) {
                std::memcpy(d, s, static_cast<size_t>(skipLeft - left) * 4);
                std::memcpy(d + (skipRight - left), s + (skipRight - left),
                            static_cast<size_t>(right - skipRight) * 4);
            } else if (opaque) {
                std::memcpy(d, s, static_cast<size_t>(count) * 4);
            } else {
                blendOver(d, s, count);
            }
        }
        cairo_surface_mark_dirty_rectangle(target, static_cast<int>(left - offsetX),
                                           static_cast<int>(top - offsetY), count,
                                           static_cast<int>(bottom - top));
    }
    cairo_rectangle_list_destroy(clip);
    // True even when the clip hid the whole picture, as there is then nothing left for Cairo to
    // draw.
    return true;
}

} // namespace ui::pixelblit
