#pragma once
// Pictures drawn pixel for pixel straight into a picture in memory, without going through Cairo's
// compositor: an opaque picture is copied row by row, a see-through one laid over with wide vector
// steps. Used only where the result is the same as Cairo's: the target is an ARGB picture in memory, the
// picture lands on whole pixels at its own size (user space scaled and moved, not turned), full alpha,
// and the clip is made of whole-pixel rectangles. The blend is the compositor's own arithmetic for
// premultiplied "over": d = s + round(d * (255 - alpha(s)) / 255) per channel, saturated.
//
//   if (!pixelblit::drawUnscaled(cr, pixels, opaque, rect)) { /* draw through Cairo */ }
//
// Main thread only (like all drawing).
#include <cstdint>
#include <vector>

#include "platform/ui/Geometry.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_region cairo_region_t;

namespace ui::pixelblit {

// An opaque picture's rows cut into runs, each either one colour throughout (at least `shortest` pixels) or
// pixels to copy. Drawn through drawUnscaled, the one-colour runs are filled instead of copied: a fill only
// writes the target, a copy also reads the picture, so a picture of mostly plain background draws with
// about half the memory traffic. Made from the picture as it is; it must not change afterwards.
class PlainRuns {
public:
    struct Run {
        int end = 0;         // the run's first pixel is the previous run's end (0 for a row's first)
        uint32_t colour = 0; // the pixel of a one-colour run
        bool plain = false;  // one colour throughout (else copied)
    };
    static PlainRuns of(cairo_surface_t* source, int shortest = 32);

    bool fits(cairo_surface_t* source) const;
    // The runs of row `y`, in order, covering the row.
    const Run* rowBegin(int y) const { return runs_.data() + rowStarts_[static_cast<size_t>(y)]; }
    const Run* rowEnd(int y) const { return runs_.data() + rowStarts_[static_cast<size_t>(y) + 1]; }
    long plainPixels() const; // how many pixels the one-colour runs cover

private:
    int width_ = 0, height_ = 0;
    std::vector<Run> runs_;
    std::vector<uint32_t> rowStarts_; // height + 1 entries
};

// Draws the ARGB32 picture `source` into `rect` (user space) of `cr`'s target when that can be done
// exactly as above; false (nothing drawn) otherwise. `opaque`: every pixel of `source` has full alpha.
// `runs` (opaque pictures only, made from `source`): its one-colour runs are filled instead of copied.
bool drawUnscaled(cairo_t* cr, cairo_surface_t* source, bool opaque, const Rect& rect,
                  const PlainRuns* runs = nullptr);

// Lays a colour through an alpha picture (text coverage, A8) onto `cr`'s target: the picture's pixel (x, y)
// lands on device pixel (deviceX + x, deviceY + y); only its pixels within `box` (x0, y0, x1, y1) are
// touched, so the caller makes sure those lie inside the clip. False (nothing drawn) when the target is
// not an ARGB picture in memory holding the whole box.
bool drawCoverage(cairo_t* cr, cairo_surface_t* coverage, long deviceX, long deviceY, const int box[4],
                  double red, double green, double blue, double alpha);

// Makes the next opaque copy of `source` into `target` by drawUnscaled leave the pixels of the rectangle
// (x, y, width, height, in the target's pixels) as they are: the caller copies an opaque picture there
// right after, and takes the note back with takeLeftOut() before it does (true when the copy left them).
void leaveOutOfNextCopy(cairo_surface_t* target, cairo_surface_t* source, long x, long y, long width,
                        long height);
bool takeLeftOut();

// Fills the device pixels of `region` in `target` (an ARGB picture in memory at device scale 1 without a
// device offset) with the opaque colour, as Cairo fills whole-pixel rectangles with it: every pixel set to
// the colour as the compositor sees it. False (nothing drawn) when the target is not such a picture, the
// colour is not opaque, or the region reaches past the picture.
bool fillOpaque(cairo_surface_t* target, const cairo_region_t* region, double red, double green, double blue,
                double alpha);

// One row of premultiplied ARGB pixels laid over another.
void blendOver(uint32_t* dst, const uint32_t* src, int count);
// One premultiplied colour laid over a row through a row of coverage: s = colour * m / 255, then over.
void blendColourOver(uint32_t* dst, const uint8_t* coverage, uint32_t colour, int count);

// Whether drawUnscaled may draw at all (on by default; tests compare both ways).
void setEnabled(bool enabled);
bool isEnabled();

} // namespace ui::pixelblit
