#pragma once
// Laid-out text kept for reuse. Laying text out with Pango (font fallback for Chinese, shaping, line
// breaking, ellipsis) costs far more than drawing the glyphs, and screens measure and draw the same texts
// frame after frame: the same label on every render, the same ages and names in many tiles of a list.
//
// Two tables per thread that, once full, forget entries not used lately (second chance), keyed by
// everything the result depends on:
// - sizes measured in the shared measuring context (what Font::sizeOfText answers): text, font, width,
//   line limit and line-break mode;
// - layouts for drawing into a Cairo context: the same plus alignment and the Pango context state a
//   fresh layout would get from the target (the scale and rotation of the user space, the target's and
//   the context's font options, the font map).
// A hit answers exactly what a freshly made layout would, so pictures do not change by being cached.
//
//   double height = 0;
//   PangoLayout* layout = TextLayoutCache::drawingLayout(cr, spec, height);   // a new reference
//   pango_cairo_show_layout(cr, layout);
//   g_object_unref(layout);
//
// drawLayout() draws through a kept layout and, where the result is known to be the same, through the
// text's coverage kept as an alpha picture per layout and pixel phase: one masked fill instead of a run
// of glyphs through Pango and Cairo. It is used only when the target is a picture in memory, the user
// space is scaled and moved but not turned, the clip is made of whole pixels and positions are exact in
// binary, so the glyphs land on the same pixels with the same coverage as when drawn one by one.
//
// Per thread (Pango's default font map is per thread); the tables live until the thread ends.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace ui {

// What a text layout is made from.
struct TextSpec {
    const std::string& text;
    const Font& font;
    double width = 0; // 0 or less: unbounded
    int numberOfLines = 1;
    LineBreakMode mode = LineBreakMode::WordWrap;
    TextAlignment alignment = TextAlignment::Left;
};

class TextLayoutCache {
public:
    // Sizes are small; a few thousand cover several screens of lists scrolled back and forth.
    static constexpr size_t kMeasureCapacity = 4096;
    // Layouts hold glyph strings: some 1.7 KB for a short line, so about 3.5 MB when full. Enough for the
    // titles, names and counters of several hundred list rows, scrolled away and back.
    static constexpr size_t kLayoutCapacity = 2048;

    // The logical size of the text laid out in the measuring context, in points (not rounded).
    static Size measuredExtents(const TextSpec& spec);
    // A layout of the text for drawing into `cr` as it is now (a new reference: the caller unrefs it),
    // and its logical height in points.
    static PangoLayout* drawingLayout(cairo_t* cr, const TextSpec& spec, double& logicalHeight);

    // Draws the text in `color` with its layout's top left at (x, y) in user space (y moved down to centre
    // the text in `boxHeight` when that is not negative), within the current clip.
    static void drawLayout(cairo_t* cr, const TextSpec& spec, const Color& color, double x, double y,
                           double boxHeight = -1);
    // Draws what drawLayout draws, clipped to `box` (user space) in a saved drawing state. With
    // `leaveClipOut`, draws without the clip and the save where that gives the same pixels: through the
    // kept coverage, every covered pixel inside the box's whole pixels and inside the clip in effect, which
    // is one rectangle of whole pixels. Leaves the drawing state as it was but for the path (emptied).
    static void drawLayoutClipped(cairo_t* cr, const TextSpec& spec, const Color& color, double x, double y,
                                  double boxHeight, const Rect& box, bool leaveClipOut);
    // Kept coverage pictures, all together, stay under this many bytes; past it text is drawn glyph by
    // glyph until layouts (and their pictures) are forgotten.
    static constexpr size_t kCoverageBudget = 32u << 20;
    // Whether drawLayout may use and keep coverage pictures (on by default; tests compare both ways).
    static void setKeepsCoverage(bool keeps);

    // The clip in effect on `target` (the group target of `cr`) as the renderer follows it: one rectangle of
    // whole device pixels (x0, y0, x1, y1), cut to the target. While `armed`, text drawn with a box on that
    // target takes the clip from here instead of copying Cairo's. Whoever arms it keeps it true: nothing may
    // change the clip of `cr` while it is armed.
    struct KnownClip {
        cairo_t* cr = nullptr;
        cairo_surface_t* target = nullptr;
        bool known = false; // `pixels` holds the clip
        bool armed = false;
        std::array<double, 4> pixels{};
    };
    // This thread's.
    static KnownClip& knownClip();
    // Whether text takes an armed KnownClip (on by default; tests compare both ways).
    static void setTakesKnownClip(bool takes);
    // The current clip of `cr` as one rectangle of whole device pixels; false when it is not one.
    static bool wholePixelClip(cairo_t* cr, std::array<double, 4>& pixels);

    // Drops this thread's tables (tests, and after fonts change).
    static void clear();

    struct Counters {
        uint64_t measureHits = 0;
        uint64_t measureMisses = 0;
        uint64_t layoutHits = 0;
        uint64_t layoutMisses = 0;
        size_t measured = 0; // sizes held now
        size_t layouts = 0;  // layouts held now
        uint64_t coverageHits = 0;
        uint64_t coverageMisses = 0;
        size_t coverageBytes = 0;     // held now
        uint64_t knownClipsTaken = 0; // clips taken from a KnownClip instead of Cairo's copy
        uint64_t coverageCuts = 0;    // texts drawn through kept coverage cut to the clip or their box
    };
    // This thread's counts since it started (or since clear()).
    static Counters counters();
};

} // namespace ui
