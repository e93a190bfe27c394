#include "platform/ui/TextLayoutCache.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <list>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/PixelBlit.h"

namespace ui {

// Named rather than anonymous: the unity build puts this file beside others of the folder.
namespace textcache {

// Everything a layout depends on besides the Pango context, plus the context's number (0: measuring).
// Held with an owned text and the family as one of the few family names kept for the thread (all entries
// share them, so comparing a family reads memory used a moment ago); looked up with views of the caller's
// strings, so a hit copies nothing.
template <typename Text> struct BasicTextKey {
    Text text;
    std::string_view family;
    double size = 0;
    double width = 0;
    int numberOfLines = 0;
    LineBreakMode mode = LineBreakMode::WordWrap;
    TextAlignment alignment = TextAlignment::Left;
    bool bold = false;
    uint32_t context = 0;
};
using TextKey = BasicTextKey<std::string>;
using TextKeyView = BasicTextKey<std::string_view>;

TextKeyView viewOf(const TextKey& k) {
    return {k.text, k.family, k.size, k.width, k.numberOfLines, k.mode, k.alignment, k.bold, k.context};
}
const TextKeyView& viewOf(const TextKeyView& k) {
    return k;
}

// Entries keep their hash: a probe compares stored numbers before it compares keys.
struct TextKeyHash {
    template <typename K> size_t operator()(const K& key) const {
        const TextKeyView& k = viewOf(key);
        size_t h = std::hash<std::string_view>{}(k.text);
        auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        mix(std::hash<std::string_view>{}(k.family));
        mix(std::bit_cast<uint64_t>(k.size));
        mix(std::bit_cast<uint64_t>(k.width));
        mix(static_cast<size_t>(k.numberOfLines));
        mix(static_cast<size_t>(k.mode) << 8 | static_cast<size_t>(k.alignment) << 4 | (k.bold ? 1 : 0));
        mix(k.context);
        return h;
    }
};

struct TextKeyEqual {
    template <typename A, typename B> bool operator()(const A& a, const B& b) const noexcept {
        const TextKeyView& x = viewOf(a);
        const TextKeyView& y = viewOf(b);
        return x.text == y.text && x.family == y.family && x.size == y.size && x.width == y.width &&
               x.numberOfLines == y.numberOfLines && x.mode == y.mode && x.alignment == y.alignment &&
               x.bold == y.bold && x.context == y.context;
    }
};

TextKeyView keyOf(const TextSpec& spec, uint32_t context, bool withAlignment) {
    return TextKeyView{spec.text,
                       spec.font.family(),
                       spec.font.pointSize(),
                       spec.width > 0 ? spec.width : 0,
                       spec.numberOfLines,
                       spec.mode,
                       withAlignment ? spec.alignment : TextAlignment::Left,
                       spec.font.isBold(),
                       context};
}

// The thread's copy of a family name, made on its first use and kept while the thread lives (fonts name a
// handful of families). Entries only point at them and never read them when they go, so the order in which
// the thread's tables and these names are destroyed does not matter.
std::string_view keptFamily(std::string_view family) {
    thread_local std::vector<std::unique_ptr<const std::string>> families;
    for (const auto& kept : families) {
        if (*kept == family) {
            return *kept;
        }
    }
    families.push_back(std::make_unique<const std::string>(family));
    return *families.back();
}

TextKey ownedKey(const TextKeyView& k) {
    return {std::string(k.text),
            keptFamily(k.family),
            k.size,
            k.width,
            k.numberOfLines,
            k.mode,
            k.alignment,
            k.bold,
            k.context};
}

// A table that, once full, forgets an entry not used lately: entries wait in a ring from newest to
// oldest; a hit only marks its entry, and the oldest entry goes when it was not marked since it last
// came round (a marked one is moved to the newest end, unmarked, and the next oldest is looked at). The
// index is open addressing over the keys' hashes: a hit reads one slot and its entry, without walking a
// bucket chain or relinking the ring.
template <typename Value> class LruTable {
public:
    explicit LruTable(size_t capacity) : capacity_(capacity) {
        size_t slots = 16;
        while (slots < capacity * 2) {
            slots *= 2;
        }
        slots_.resize(slots);
    }

    Value* find(const TextKeyView& key) {
        const size_t hash = TextKeyHash{}(key);
        for (size_t i = hash & mask();; i = (i + 1) & mask()) {
            Slot& slot = slots_[i];
            if (!slot.entry) {
                return nullptr;
            }
            if (slot.hash == hash && TextKeyEqual{}(slot.entry->key, key)) {
                slot.entry->used = true;
                return &slot.entry->value;
            }
        }
    }

    Value& insert(const TextKeyView& key, Value value) {
        if (entries_.size() >= capacity_) {
            evictOne();
        }
        const size_t hash = TextKeyHash{}(key);
        entries_.push_front(Entry{ownedKey(key), std::move(value), hash, false});
        size_t i = hash & mask();
        while (slots_[i].entry) {
            i = (i + 1) & mask();
        }
        slots_[i] = Slot{hash, &entries_.front()};
        return entries_.front().value;
    }

    void clear() {
        std::fill(slots_.begin(), slots_.end(), Slot{});
        entries_.clear();
    }
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        TextKey key;
        Value value;
        size_t hash;
        bool used; // asked for since it last came round
    };
    struct Slot {
        size_t hash = 0;
        Entry* entry = nullptr;
    };

    size_t mask() const { return slots_.size() - 1; }

    void evictOne() {
        while (entries_.back().used) {
            entries_.back().used = false;
            entries_.splice(entries_.begin(), entries_, std::prev(entries_.end()));
        }
        Entry* gone = &entries_.back();
        size_t i = gone->hash & mask();
        while (slots_[i].entry != gone) {
            i = (i + 1) & mask();
        }
        // Backward shift: later slots of the run move up when their home is at or before the hole.
        for (size_t next = (i + 1) & mask(); slots_[next].entry; next = (next + 1) & mask()) {
            const size_t home = slots_[next].hash & mask();
            if (((next - home) & mask()) >= ((next - i) & mask())) {
                slots_[i] = slots_[next];
                i = next;
            }
        }
        slots_[i] = Slot{};
        entries_.pop_back();
    }

    size_t capacity_;
    std::list<Entry> entries_;
    std::vector<Slot> slots_;
};

struct GObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};

// The text's coverage at one pixel phase of its origin: an alpha picture whose first pixel lies at
// (left, top) from the whole-pixel part of the origin in device space. Counted against the budget while
// it lives.
struct Coverage {
    Coverage(double px, double py, int l, int t, cairo_surface_t* s, size_t* budgetAccount)
        : phaseX(px), phaseY(py), left(l), top(t), surface(s), account(budgetAccount) {
        bytes = static_cast<size_t>(cairo_image_surface_get_stride(s)) *
                static_cast<size_t>(cairo_image_surface_get_height(s));
        *account += bytes;
    }
    Coverage(const Coverage&) = delete;
    Coverage& operator=(const Coverage&) = delete;
    ~Coverage() {
        *account -= bytes;
        cairo_surface_destroy(surface);
    }
    double phaseX, phaseY;
    int left, top;
    cairo_surface_t* surface;
    std::array<int, 4> ink{}; // the box of pixels with any coverage (x0, y0, x1, y1), in the picture
    // Whether Cairo draws every covered pixel through a clip that cuts the glyphs (see cutsWhole): -1 not
    // asked yet.
    int cutsWhole = -1;
    size_t bytes = 0;
    size_t* account;
};

struct DrawnLayout {
    std::unique_ptr<PangoLayout, GObjectUnref> layout;
    double height = 0;
    std::vector<std::unique_ptr<Coverage>> coverage; // by phase; a few at most
    // Phases whose coverage cannot be kept (see makeCoverage): drawn glyph by glyph without asking again.
    std::vector<std::pair<double, double>> glyphByGlyph;
    // Some glyph comes from a colour face (emoji): a coverage mask would draw it as a one-colour silhouette.
    bool colourGlyphs = false;
};

struct FontOptionsFree {
    void operator()(cairo_font_options_t* options) const { cairo_font_options_destroy(options); }
};
using FontOptions = std::unique_ptr<cairo_font_options_t, FontOptionsFree>;

// A Pango context set up once as pango_cairo_create_layout would set it up for a target: never updated
// afterwards, so the layouts made in it stay valid.
struct DrawContext {
    uint32_t id = 0;
    bool grayGlyphs = true; // glyphs are single alpha masks (no subpixel colour): coverage can be kept
    PangoFontMap* fontMap = nullptr; // the context holds a reference
    double xx = 1, yx = 0, xy = 0, yy = 1;
    FontOptions options; // the target's options with the context's own laid over them
    std::unique_ptr<PangoContext, GObjectUnref> context;
};

// More user-space scales or font options than this in one thread is unusual: the tables start afresh.
constexpr size_t kMaxDrawContexts = 8;

struct State {
    // Declared first so that it outlives the tables whose pictures it counts.
    size_t coverageBytes = 0;
    bool keepsCoverage = true;
    TextLayoutCache::KnownClip knownClip;
    bool takesKnownClip = true;
    FontOptions mergedScratch; // the options of the target asked last (see mergedOptions)
    FontOptions ownScratch;
    LruTable<Size> measured{TextLayoutCache::kMeasureCapacity};
    LruTable<DrawnLayout> layouts{TextLayoutCache::kLayoutCapacity};
    std::vector<DrawContext> contexts;
    uint32_t nextContextID = 1;
    TextLayoutCache::Counters counters;
};

State& state() {
    thread_local State s;
    return s;
}

// The font options Pango derives from `cr` (those of its target, with those set on `cr` laid over them).
// Into `merged`, reused from call to call (`own` is scratch): a surface's options are written whole, and
// laying them over default options would give them unchanged.
void mergedOptions(cairo_t* cr, cairo_font_options_t* merged, cairo_font_options_t* own) {
    cairo_surface_get_font_options(cairo_get_target(cr), merged);
    cairo_get_font_options(cr, own);
    cairo_font_options_merge(merged, own);
}

const DrawContext& drawContextFor(cairo_t* cr, State& s) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (!s.mergedScratch) {
        s.mergedScratch.reset(cairo_font_options_create());
        s.ownScratch.reset(cairo_font_options_create());
    }
    cairo_font_options_t* options = s.mergedScratch.get();
    mergedOptions(cr, options, s.ownScratch.get());
    PangoFontMap* map = pango_cairo_font_map_get_default();
    for (const auto& c : s.contexts) {
        if (c.fontMap == map && c.xx == m.xx && c.yx == m.yx && c.xy == m.xy && c.yy == m.yy &&
            cairo_font_options_equal(c.options.get(), options)) {
            return c;
        }
    }
    if (s.contexts.size() >= kMaxDrawContexts) {
        s.layouts.clear();
        s.contexts.clear();
    }
    DrawContext c;
    c.id = s.nextContextID++;
    c.fontMap = map;
    c.xx = m.xx;
    c.yx = m.yx;
    c.xy = m.xy;
    c.yy = m.yy;
    c.grayGlyphs = cairo_font_options_get_antialias(options) != CAIRO_ANTIALIAS_SUBPIXEL;
    c.options.reset(cairo_font_options_copy(options));
    c.context.reset(pango_font_map_create_context(map));
    // Advances as the measuring context has them (Font::measuringContext): with metrics hinted to the
    // device's pixels a text drawn at scale 2 or 3 came out wider than the width measured for it, and a
    // label sized to fit lost its tail behind an ellipsis.
    FontOptions drawing(cairo_font_options_copy(options));
    cairo_font_options_set_hint_metrics(drawing.get(), CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(c.context.get(), drawing.get());
    pango_cairo_update_context(cr, c.context.get());
    pango_cairo_context_set_resolution(c.context.get(), 72.0);
    // Unrounded positions, as the measuring context has them.
    pango_context_set_round_glyph_positions(c.context.get(), FALSE);
    s.contexts.push_back(std::move(c));
    return s.contexts.back();
}

void configure(PangoLayout* layout, const TextSpec& spec, TextAlignment alignment) {
    spec.font.configureLayout(layout, spec.text, spec.width, spec.numberOfLines, spec.mode, alignment);
}

// Whether a run of the layout is set in the colour emoji face.
bool hasColourGlyphs(PangoLayout* layout) {
    bool colour = false;
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
        if (!run) continue;
        PangoFontDescription* d = pango_font_describe(run->item->analysis.font);
        const char* family = pango_font_description_get_family(d);
        colour = family && g_ascii_strcasecmp(family, Font::kEmojiFamily) == 0;
        pango_font_description_free(d);
    } while (!colour && pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
    return colour;
}

DrawnLayout& layoutFor(State& s, const DrawContext& context, const TextSpec& spec) {
    const TextKeyView key = keyOf(spec, context.id, true);
    if (DrawnLayout* hit = s.layouts.find(key)) {
        ++s.counters.layoutHits;
        return *hit;
    }
    ++s.counters.layoutMisses;
    DrawnLayout made;
    made.layout.reset(pango_layout_new(context.context.get()));
    configure(made.layout.get(), spec, spec.alignment);
    PangoRectangle logical;
    pango_layout_get_extents(made.layout.get(), nullptr, &logical);
    made.height = static_cast<double>(logical.height) / PANGO_SCALE;
    made.colourGlyphs = hasColourGlyphs(made.layout.get());
    return s.layouts.insert(key, std::move(made));
}

// Whether a coordinate is a multiple of 1/4096 of modest size: sums and products of such numbers (and of
// Pango's 1/1024 units) are exact in doubles, so a glyph's device position comes out the same whichever
// order Cairo adds the parts in.
bool onFineGrid(double v) {
    const double scaled = v * 4096;
    return std::abs(v) < 4194304 && scaled == std::floor(scaled);
}

// Pixels of margin around the ink rectangle: hinting and antialiasing reach a little past it.
constexpr int kCoverageMargin = 3;
// Larger texts are drawn glyph by glyph rather than kept.
constexpr size_t kMaxCoverageBytes = 256u << 10;

// Whether two glyphs of `layout`, placed by `placed` in a picture of w by h pixels, cover a common pixel.
// Cairo lays the glyphs of a run whose boxes do not meet one by one onto the target, and each run by
// itself: where two of them share a pixel the target is blended twice, which rounds otherwise than one
// blend through their coverage added up (one colour step off). Each glyph is drawn alone into a picture of
// its ink box and the margin antialiasing may reach, and the pixels it covers are marked.
bool glyphsSharePixels(PangoLayout* layout, const cairo_matrix_t& placed, int w, int h) {
    std::vector<unsigned char> covered(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    bool shared = false;
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    PangoGlyphString* one = pango_glyph_string_new();
    pango_glyph_string_set_size(one, 1);
    do {
        PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
        if (!run) {
            continue;
        }
        PangoRectangle logical;
        pango_layout_iter_get_run_extents(iter, nullptr, &logical);
        const int baseline = pango_layout_iter_get_baseline(iter);
        PangoFont* font = run->item->analysis.font;
        int x = logical.x;
        for (int i = 0; !shared && i < run->glyphs->num_glyphs;
             x += run->glyphs->glyphs[i].geometry.width, ++i) {
            const PangoGlyphInfo& glyph = run->glyphs->glyphs[i];
            PangoRectangle ink;
            pango_font_get_glyph_extents(font, glyph.glyph, &ink, nullptr);
            if (ink.width <= 0 || ink.height <= 0) {
                continue;
            }
            const double gx = static_cast<double>(x + glyph.geometry.x_offset);
            const double gy = static_cast<double>(baseline + glyph.geometry.y_offset);
            const int x0 =
                std::max(0, static_cast<int>(std::floor(placed.x0 + placed.xx * (gx + ink.x) / PANGO_SCALE)) -
                                kCoverageMargin);
            const int y0 =
                std::max(0, static_cast<int>(std::floor(placed.y0 + placed.yy * (gy + ink.y) / PANGO_SCALE)) -
                                kCoverageMargin);
            const int x1 = std::min(w, static_cast<int>(std::ceil(
                                           placed.x0 + placed.xx * (gx + ink.x + ink.width) / PANGO_SCALE)) +
                                           kCoverageMargin);
            const int y1 = std::min(h, static_cast<int>(std::ceil(
                                           placed.y0 + placed.yy * (gy + ink.y + ink.height) / PANGO_SCALE)) +
                                           kCoverageMargin);
            if (x1 <= x0 || y1 <= y0) {
                continue;
            }
            cairo_surface_t* alone = cairo_image_surface_create(CAIRO_FORMAT_A8, x1 - x0, y1 - y0);
            cairo_t* cr = cairo_create(alone);
            cairo_matrix_t m = placed;
            m.x0 -= x0;
            m.y0 -= y0;
            cairo_set_matrix(cr, &m);
            one->glyphs[0] = glyph;
            one->glyphs[0].geometry.x_offset = 0;
            one->glyphs[0].geometry.y_offset = 0;
            cairo_move_to(cr, gx / PANGO_SCALE, gy / PANGO_SCALE);
            pango_cairo_show_glyph_string(cr, font, one);
            cairo_destroy(cr);
            cairo_surface_flush(alone);
            const unsigned char* data = cairo_image_surface_get_data(alone);
            const int stride = cairo_image_surface_get_stride(alone);
            for (int y = y0; !shared && y < y1; ++y) {
                const unsigned char* row = data + static_cast<ptrdiff_t>(y - y0) * stride;
                unsigned char* mark = covered.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
                for (int px = x0; px < x1; ++px) {
                    if (row[px - x0] != 0) {
                        shared = shared || mark[px] != 0;
                        mark[px] = 1;
                    }
                }
            }
            cairo_surface_destroy(alone);
        }
    } while (!shared && pango_layout_iter_next_run(iter));
    pango_glyph_string_free(one);
    pango_layout_iter_free(iter);
    return shared;
}

// The layout drawn alone in full alpha into an alpha picture, with its origin at (phaseX - left,
// phaseY - top) in the picture's pixels, and the box of its pixels with coverage (x0, y0, x1, y1);
// nullptr when that cannot be done, when nothing is covered, when ink reached the picture's edge (the
// glyphs would not all be kept) or when glyphs share a pixel (one blend through the kept coverage would
// not give what Cairo's blends one after another give there).
cairo_surface_t* makeCoverage(PangoLayout* layout, const cairo_matrix_t& m, double phaseX, double phaseY,
                              int& left, int& top, std::array<int, 4>& inkBox) {
    PangoRectangle ink;
    pango_layout_get_extents(layout, &ink, nullptr);
    if (ink.width <= 0 || ink.height <= 0) {
        return nullptr;
    }
    const double x0 = phaseX + m.xx * ink.x / PANGO_SCALE, x1 = x0 + m.xx * ink.width / PANGO_SCALE;
    const double y0 = phaseY + m.yy * ink.y / PANGO_SCALE, y1 = y0 + m.yy * ink.height / PANGO_SCALE;
    left = static_cast<int>(std::floor(x0)) - kCoverageMargin;
    top = static_cast<int>(std::floor(y0)) - kCoverageMargin;
    // Rows of whole steps of eight pixels, so that drawing never takes a pixel-by-pixel tail.
    const int w = (static_cast<int>(std::ceil(x1)) + kCoverageMargin - left + 7) / 8 * 8;
    const int h = static_cast<int>(std::ceil(y1)) + kCoverageMargin - top;
    if (w <= 0 || h <= 0 || static_cast<size_t>(w) * static_cast<size_t>(h) > kMaxCoverageBytes) {
        return nullptr;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_matrix_t placed = m;
    placed.x0 = phaseX - left;
    placed.y0 = phaseY - top;
    cairo_set_matrix(cr, &placed);
    cairo_move_to(cr, 0, 0);
    pango_cairo_show_layout(cr, layout);
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    // The pixels that have any coverage; none may lie on the picture's edge.
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    int inkX0 = w, inkY0 = h, inkX1 = -1, inkY1 = -1;
    for (int y = 0; drawn && y < h; ++y) {
        const unsigned char* row = data + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < w; ++x) {
            if (row[x] != 0) {
                inkX0 = std::min(inkX0, x);
                inkY0 = std::min(inkY0, y);
                inkX1 = std::max(inkX1, x);
                inkY1 = std::max(inkY1, y);
            }
        }
    }
    if (!drawn || inkX1 < 0 || inkX0 == 0 || inkY0 == 0 || inkX1 == w - 1 || inkY1 == h - 1 ||
        glyphsSharePixels(layout, placed, w, h)) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    inkBox = {inkX0, inkY0, inkX1 + 1, inkY1 + 1};
    return surface;
}

// The layout drawn as makeCoverage draws it into `coverage`'s geometry, through a clip to the pixels
// [x0, x1) x [y0, y1) of the picture.
cairo_surface_t* drawnThrough(PangoLayout* layout, const cairo_matrix_t& m, const Coverage& coverage, int x0,
                              int y0, int x1, int y1) {
    const int w = cairo_image_surface_get_width(coverage.surface);
    const int h = cairo_image_surface_get_height(coverage.surface);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    cairo_clip(cr);
    cairo_matrix_t placed = m;
    placed.x0 = coverage.phaseX - coverage.left;
    placed.y0 = coverage.phaseY - coverage.top;
    cairo_set_matrix(cr, &placed);
    cairo_move_to(cr, 0, 0);
    pango_cairo_show_layout(cr, layout);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}

// Whether the text drawn through two clips that together let everything through (`first`, and the rest of
// the picture: `second`) gives back every covered pixel of the kept coverage, each pixel from the clip that
// holds it and nothing from the other.
bool splitGivesBack(PangoLayout* layout, const cairo_matrix_t& m, const Coverage& coverage, bool columns,
                    int middle) {
    const int w = cairo_image_surface_get_width(coverage.surface);
    const int h = cairo_image_surface_get_height(coverage.surface);
    cairo_surface_t* first = columns ? drawnThrough(layout, m, coverage, 0, 0, middle, h)
                                     : drawnThrough(layout, m, coverage, 0, 0, w, middle);
    cairo_surface_t* second = columns ? drawnThrough(layout, m, coverage, middle, 0, w, h)
                                      : drawnThrough(layout, m, coverage, 0, middle, w, h);
    const int stride = cairo_image_surface_get_stride(coverage.surface);
    const unsigned char* kept = cairo_image_surface_get_data(coverage.surface);
    const unsigned char* a = cairo_image_surface_get_data(first);
    const unsigned char* b = cairo_image_surface_get_data(second);
    bool same = cairo_surface_status(first) == CAIRO_STATUS_SUCCESS &&
                cairo_surface_status(second) == CAIRO_STATUS_SUCCESS &&
                cairo_image_surface_get_stride(first) == stride &&
                cairo_image_surface_get_stride(second) == stride;
    for (int y = 0; same && y < h; ++y) {
        const ptrdiff_t row = static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; same && x < w; ++x) {
            const bool inFirst = columns ? x < middle : y < middle;
            same = (inFirst ? a[row + x] : b[row + x]) == kept[row + x] &&
                   (inFirst ? b[row + x] : a[row + x]) == 0;
        }
    }
    cairo_surface_destroy(first);
    cairo_surface_destroy(second);
    return same;
}

// Whether glyphs that a clip of whole pixels cuts come out in the pixels it lets through as the kept
// coverage has them. Cairo bounds such a drawing by the glyphs' boxes as their metrics give them, and
// antialiasing may cover a pixel just past those, across or along the text: the text is cut in the middle
// once between columns and once between rows, and each cut must give back every covered pixel.
bool cutsWhole(PangoLayout* layout, const cairo_matrix_t& m, Coverage& coverage) {
    if (coverage.cutsWhole >= 0) {
        return coverage.cutsWhole == 1;
    }
    const bool same = splitGivesBack(layout, m, coverage, true, (coverage.ink[0] + coverage.ink[2]) / 2) &&
                      splitGivesBack(layout, m, coverage, false, (coverage.ink[1] + coverage.ink[3]) / 2);
    coverage.cutsWhole = same ? 1 : 0;
    return same;
}

// The current clip of `cr` as one rectangle of whole device pixels (x0, y0, x1, y1); false when it is not
// one (Cairo lists a clip as rectangles only when they follow whole pixels).
bool wholePixelClip(cairo_t* cr, std::array<double, 4>& out) {
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    const bool one = clip->status == CAIRO_STATUS_SUCCESS && clip->num_rectangles == 1;
    if (one) {
        const cairo_rectangle_t& r = clip->rectangles[0];
        out = {r.x, r.y, r.x + r.width, r.y + r.height};
        cairo_user_to_device(cr, &out[0], &out[1]);
        cairo_user_to_device(cr, &out[2], &out[3]);
    }
    cairo_rectangle_list_destroy(clip);
    return one;
}

// Lays `color` through the pixels of `kept` (placed with its first pixel at device (x0, y0)) that lie in
// `cut` (x0, y0, x1, y1: whole device pixels, the clip in effect as one rectangle); `ink`: its covered
// pixels in device space. Glyphs drawn through a clip of whole pixels come out in the pixels the clip
// lets through as they do unclipped (Cairo composes the run the same way, then leaves those pixels
// whole) wherever Cairo's bounds of the glyphs hold every covered pixel (cutsWhole), so the kept coverage
// cut to the clip gives those very pixels. True when drawn or when nothing is left; false when it must be
// drawn glyph by glyph (also for a cut at the right, which would leave the covered pixels past it to the
// blend's rows widened to steps of eight).
bool drawCut(cairo_t* cr, State& s, DrawnLayout& entry, Coverage& kept, long x0, long y0,
             const std::array<double, 4>& ink, const std::array<double, 4>& cut, const Color& color) {
    const double cx0 = std::max(ink[0], cut[0]), cy0 = std::max(ink[1], cut[1]);
    const double cx1 = std::min(ink[2], cut[2]), cy1 = std::min(ink[3], cut[3]);
    if (cx1 <= cx0 || cy1 <= cy0) {
        return true; // wholly outside
    }
    const bool cuts = cx0 > ink[0] || cy0 > ink[1] || cy1 < ink[3];
    if (cx1 < ink[2] || cx0 != std::floor(cx0) || cy0 != std::floor(cy0) || cy1 != std::floor(cy1)) {
        return false;
    }
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (cuts && !cutsWhole(entry.layout.get(), m, kept)) {
        return false;
    }
    const int box[4] = {
        static_cast<int>(cx0 - static_cast<double>(x0)), static_cast<int>(cy0 - static_cast<double>(y0)),
        static_cast<int>(cx1 - static_cast<double>(x0)), static_cast<int>(cy1 - static_cast<double>(y0))};
    if (!pixelblit::drawCoverage(cr, kept.surface, x0, y0, box, color.red(), color.green(), color.blue(),
                                 color.alpha())) {
        return false;
    }
    if (cuts) {
        ++s.counters.coverageCuts;
    }
    return true;
}

// Draws `entry` at the current point through its kept coverage (made now if missing) when that gives the
// same pixels as drawing its glyphs; false when it must be drawn glyph by glyph.
//
// With `box` (user space), the glyphs are to be drawn clipped to it as well, and this answers false (drawing
// nothing) unless the clip in effect is one rectangle of whole pixels and every covered pixel lies inside
// the box's whole pixels (the box cuts nothing) or the box itself lies on whole pixels (it cuts as a clip
// would); then the text is drawn (or found wholly outside the clip) as with the box clipped. Glyphs come
// out as they do unclipped in every pixel that a clip of whole pixels lets through: Cairo lays each run's
// glyphs through their coverage summed (or one by one where they do not meet), and a clip that leaves a
// pixel whole multiplies it by one (see drawCut).
bool drawThroughCoverage(cairo_t* cr, State& s, const DrawContext& context, DrawnLayout& entry,
                         const Color& color, const Rect* box = nullptr) {
    const double red = color.red(), green = color.green(), blue = color.blue(), alpha = color.alpha();
    if (!s.keepsCoverage || !context.grayGlyphs || entry.colourGlyphs) {
        return false;
    }
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) {
        return false;
    }
    const cairo_format_t format = cairo_image_surface_get_format(target);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) {
        return false;
    }
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0) {
        return false;
    }
    // The box's whole pixels, and the clip without it.
    std::array<double, 4> boxPixels{}, clipPixels{};
    bool boxOnWholePixels = false;
    if (box) {
        double bx0 = box->minX(), by0 = box->minY(), bx1 = box->maxX(), by1 = box->maxY();
        cairo_user_to_device(cr, &bx0, &by0);
        cairo_user_to_device(cr, &bx1, &by1);
        boxPixels = {std::ceil(bx0), std::ceil(by0), std::floor(bx1), std::floor(by1)};
        if (boxPixels[2] <= boxPixels[0] || boxPixels[3] <= boxPixels[1]) {
            return false;
        }
        boxOnWholePixels = boxPixels == std::array<double, 4>{bx0, by0, bx1, by1};
        const TextLayoutCache::KnownClip& known = s.knownClip;
        if (s.takesKnownClip && known.armed && known.known && known.cr == cr && known.target == target) {
            ++s.counters.knownClipsTaken;
            clipPixels = known.pixels;
        } else if (!wholePixelClip(cr, clipPixels)) {
            return false;
        }
    }
    // Where Pango will start: the current point as Cairo keeps it (in fixed point, device space).
    double ux = 0, uy = 0;
    cairo_get_current_point(cr, &ux, &uy);
    double dx = ux, dy = uy;
    cairo_user_to_device(cr, &dx, &dy);
    for (double v : {m.xx, m.yy, m.x0, m.y0, ux, uy, dx, dy}) {
        if (!onFineGrid(v)) {
            return false;
        }
    }
    const double baseX = std::floor(dx), baseY = std::floor(dy);
    const double phaseX = dx - baseX, phaseY = dy - baseY;
    Coverage* kept = nullptr;
    for (const auto& c : entry.coverage) {
        if (c->phaseX == phaseX && c->phaseY == phaseY) {
            kept = c.get();
            break;
        }
    }
    if (kept) {
        ++s.counters.coverageHits;
    } else {
        ++s.counters.coverageMisses;
        if (s.coverageBytes >= TextLayoutCache::kCoverageBudget || entry.coverage.size() >= 4 ||
            std::find(entry.glyphByGlyph.begin(), entry.glyphByGlyph.end(), std::pair(phaseX, phaseY)) !=
                entry.glyphByGlyph.end()) {
            return false;
        }
        int left = 0, top = 0;
        std::array<int, 4> inkBox{};
        cairo_surface_t* made = makeCoverage(entry.layout.get(), m, phaseX, phaseY, left, top, inkBox);
        if (!made) {
            entry.glyphByGlyph.emplace_back(phaseX, phaseY);
            return false;
        }
        entry.coverage.push_back(
            std::make_unique<Coverage>(phaseX, phaseY, left, top, made, &s.coverageBytes));
        entry.coverage.back()->ink = inkBox;
        kept = entry.coverage.back().get();
    }
    // The clip must be one rectangle of whole pixels: the coverage is then laid through it pixel for pixel
    // (Cairo bounds glyphs cut by other clips otherwise than a mask cut by them). The covered pixels in
    // device space.
    const double inkX0 = baseX + kept->left + kept->ink[0], inkY0 = baseY + kept->top + kept->ink[1];
    const double inkX1 = baseX + kept->left + kept->ink[2], inkY1 = baseY + kept->top + kept->ink[3];
    const long x0 = static_cast<long>(baseX) + kept->left, y0 = static_cast<long>(baseY) + kept->top;
    if (box) {
        const bool inBox =
            inkX0 >= boxPixels[0] && inkY0 >= boxPixels[1] && inkX1 <= boxPixels[2] && inkY1 <= boxPixels[3];
        // A box on whole pixels that cuts the glyphs is a cut like the clip's (below).
        if (!inBox && !boxOnWholePixels) {
            return false;
        }
        std::array<double, 4> cut = clipPixels;
        if (!inBox) {
            cut = {std::max(cut[0], boxPixels[0]), std::max(cut[1], boxPixels[1]),
                   std::min(cut[2], boxPixels[2]), std::min(cut[3], boxPixels[3])};
        }
        return drawCut(cr, s, entry, *kept, x0, y0, {inkX0, inkY0, inkX1, inkY1}, cut, color);
    }
    // Text wholly outside the clip draws nothing either way (glyphs never reach past the pixels they
    // cover when drawn unclipped).
    double ex0 = 0, ey0 = 0, ex1 = 0, ey1 = 0;
    cairo_clip_extents(cr, &ex0, &ey0, &ex1, &ey1);
    cairo_user_to_device(cr, &ex0, &ey0);
    cairo_user_to_device(cr, &ex1, &ey1);
    if (ex1 <= ex0 || ey1 <= ey0 || inkX1 <= ex0 || inkX0 >= ex1 || inkY1 <= ey0 || inkY0 >= ey1) {
        return true;
    }
    std::array<double, 4> clipNow{};
    if (!wholePixelClip(cr, clipNow)) {
        return false;
    }
    if (inkX0 < clipNow[0] || inkY0 < clipNow[1] || inkX1 > clipNow[2] || inkY1 > clipNow[3]) {
        return drawCut(cr, s, entry, *kept, x0, y0, {inkX0, inkY0, inkX1, inkY1}, clipNow, color);
    }
    if (pixelblit::drawCoverage(cr, kept->surface, x0, y0, kept->ink.data(), red, green, blue, alpha)) {
        return true;
    }
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_mask_surface(cr, kept->surface, static_cast<double>(x0), static_cast<double>(y0));
    cairo_restore(cr);
    return true;
}

} // namespace textcache

Size TextLayoutCache::measuredExtents(const TextSpec& spec) {
    textcache::State& s = textcache::state();
    const textcache::TextKeyView key = textcache::keyOf(spec, 0, false);
    if (const Size* hit = s.measured.find(key)) {
        ++s.counters.measureHits;
        return *hit;
    }
    ++s.counters.measureMisses;
    PangoLayout* layout = pango_layout_new(Font::measuringContext());
    textcache::configure(layout, spec, TextAlignment::Left);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    Size size{static_cast<double>(logical.width) / PANGO_SCALE,
              static_cast<double>(logical.height) / PANGO_SCALE};
    s.measured.insert(key, size);
    return size;
}

PangoLayout* TextLayoutCache::drawingLayout(cairo_t* cr, const TextSpec& spec, double& logicalHeight) {
    textcache::State& s = textcache::state();
    const textcache::DrawContext& context = textcache::drawContextFor(cr, s);
    textcache::DrawnLayout& entry = textcache::layoutFor(s, context, spec);
    logicalHeight = entry.height;
    return PANGO_LAYOUT(g_object_ref(entry.layout.get()));
}

void TextLayoutCache::drawLayout(cairo_t* cr, const TextSpec& spec, const Color& color, double x, double y,
                                 double boxHeight) {
    textcache::State& s = textcache::state();
    const textcache::DrawContext& context = textcache::drawContextFor(cr, s);
    textcache::DrawnLayout& entry = textcache::layoutFor(s, context, spec);
    if (boxHeight >= 0) {
        y += (boxHeight - entry.height) / 2;
    }
    cairo_move_to(cr, x, y);
    cairo_set_source_rgba(cr, color.red(), color.green(), color.blue(), color.alpha());
    if (!textcache::drawThroughCoverage(cr, s, context, entry, color)) {
        pango_cairo_show_layout(cr, entry.layout.get());
    }
    cairo_new_path(cr);
}

void TextLayoutCache::drawLayoutClipped(cairo_t* cr, const TextSpec& spec, const Color& color, double x,
                                        double y, double boxHeight, const Rect& box, bool leaveClipOut) {
    textcache::State& s = textcache::state();
    const textcache::DrawContext& context = textcache::drawContextFor(cr, s);
    textcache::DrawnLayout& entry = textcache::layoutFor(s, context, spec);
    if (boxHeight >= 0) {
        y += (boxHeight - entry.height) / 2;
    }
    // Not with a path in the making, which would join the clip.
    if (leaveClipOut && !cairo_has_current_point(cr)) {
        cairo_move_to(cr, x, y);
        const bool drawn = textcache::drawThroughCoverage(cr, s, context, entry, color, &box);
        cairo_new_path(cr);
        if (drawn) {
            return;
        }
    }
    cairo_save(cr);
    cairo_rectangle(cr, box.x(), box.y(), box.width(), box.height());
    cairo_clip(cr);
    cairo_move_to(cr, x, y);
    cairo_set_source_rgba(cr, color.red(), color.green(), color.blue(), color.alpha());
    if (!textcache::drawThroughCoverage(cr, s, context, entry, color)) {
        pango_cairo_show_layout(cr, entry.layout.get());
    }
    cairo_new_path(cr);
    cairo_restore(cr);
}

TextLayoutCache::KnownClip& TextLayoutCache::knownClip() {
    return textcache::state().knownClip;
}

bool TextLayoutCache::wholePixelClip(cairo_t* cr, std::array<double, 4>& pixels) {
    return textcache::wholePixelClip(cr, pixels);
}

void TextLayoutCache::setTakesKnownClip(bool takes) {
    textcache::state().takesKnownClip = takes;
}

void TextLayoutCache::setKeepsCoverage(bool keeps) {
    textcache::state().keepsCoverage = keeps;
}

void TextLayoutCache::clear() {
    textcache::State& s = textcache::state();
    s.measured.clear();
    s.layouts.clear();
    s.contexts.clear();
    s.counters = {};
}

TextLayoutCache::Counters TextLayoutCache::counters() {
    textcache::State& s = textcache::state();
    Counters c = s.counters;
    c.measured = s.measured.size();
    c.layouts = s.layouts.size();
    c.coverageBytes = s.coverageBytes;
    return c;
}

} // namespace ui
