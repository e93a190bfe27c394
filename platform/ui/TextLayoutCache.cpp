#include "platform/ui/TextLayoutCache.h"

#include <pango/pangocairo.h>

#include <bit>
#include <list>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ui {

// Named rather than anonymous: the unity build puts this file beside others of the folder.
namespace textcache {

// Everything a layout depends on besides the Pango context, plus the context's number (0: measuring).
// Held with owned strings; looked up with views of the caller's strings, so a hit copies nothing.
template <typename Text> struct BasicTextKey {
    Text text;
    Text family;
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

// Not noexcept on purpose: the standard table then keeps each entry's hash, so that walking a bucket
// compares stored numbers instead of hashing every key it passes again.
struct TextKeyHash {
    using is_transparent = void;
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
    using is_transparent = void;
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

TextKey ownedKey(const TextKeyView& k) {
    return {std::string(k.text),
            std::string(k.family),
            k.size,
            k.width,
            k.numberOfLines,
            k.mode,
            k.alignment,
            k.bold,
            k.context};
}

// A table that forgets its least recently used entry once full.
template <typename Value> class LruTable {
public:
    explicit LruTable(size_t capacity) : capacity_(capacity) {}

    Value* find(const TextKeyView& key) {
        auto it = index_.find(key);
        if (it == index_.end()) {
            return nullptr;
        }
        entries_.splice(entries_.begin(), entries_, it->second);
        return &it->second->second;
    }

    Value& insert(const TextKeyView& key, Value value) {
        if (entries_.size() >= capacity_) {
            index_.erase(entries_.back().first);
            entries_.pop_back();
        }
        entries_.emplace_front(ownedKey(key), std::move(value));
        index_.emplace(entries_.front().first, entries_.begin());
        return entries_.front().second;
    }

    void clear() {
        index_.clear();
        entries_.clear();
    }
    size_t size() const { return entries_.size(); }

private:
    using Entry = std::pair<TextKey, Value>;
    size_t capacity_;
    std::list<Entry> entries_;
    std::unordered_map<TextKey, typename std::list<Entry>::iterator, TextKeyHash, TextKeyEqual> index_;
};

struct GObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};

struct DrawnLayout {
    std::unique_ptr<PangoLayout, GObjectUnref> layout;
    double height = 0;
};

struct FontOptionsFree {
    void operator()(cairo_font_options_t* options) const { cairo_font_options_destroy(options); }
};
using FontOptions = std::unique_ptr<cairo_font_options_t, FontOptionsFree>;

// A Pango context set up once as pango_cairo_create_layout would set it up for a target: never updated
// afterwards, so the layouts made in it stay valid.
struct DrawContext {
    uint32_t id = 0;
    PangoFontMap* fontMap = nullptr; // the context holds a reference
    double xx = 1, yx = 0, xy = 0, yy = 1;
    FontOptions options; // the target's options with the context's own laid over them
    std::unique_ptr<PangoContext, GObjectUnref> context;
};

// More user-space scales or font options than this in one thread is unusual: the tables start afresh.
constexpr size_t kMaxDrawContexts = 8;

struct State {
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
FontOptions mergedOptions(cairo_t* cr) {
    FontOptions merged(cairo_font_options_create());
    FontOptions surface(cairo_font_options_create());
    cairo_surface_get_font_options(cairo_get_target(cr), surface.get());
    FontOptions own(cairo_font_options_create());
    cairo_get_font_options(cr, own.get());
    cairo_font_options_merge(merged.get(), surface.get());
    cairo_font_options_merge(merged.get(), own.get());
    return merged;
}

const DrawContext& drawContextFor(cairo_t* cr, State& s) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    FontOptions options = mergedOptions(cr);
    PangoFontMap* map = pango_cairo_font_map_get_default();
    for (const auto& c : s.contexts) {
        if (c.fontMap == map && c.xx == m.xx && c.yx == m.yx && c.xy == m.xy && c.yy == m.yy &&
            cairo_font_options_equal(c.options.get(), options.get())) {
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
    c.options = std::move(options);
    c.context.reset(pango_font_map_create_context(map));
    pango_cairo_update_context(cr, c.context.get());
    pango_cairo_context_set_resolution(c.context.get(), 72.0);
    s.contexts.push_back(std::move(c));
    return s.contexts.back();
}

void configure(PangoLayout* layout, const TextSpec& spec, TextAlignment alignment) {
    spec.font.configureLayout(layout, spec.text, spec.width, spec.numberOfLines, spec.mode, alignment);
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
    const textcache::TextKeyView key = textcache::keyOf(spec, context.id, true);
    if (textcache::DrawnLayout* hit = s.layouts.find(key)) {
        ++s.counters.layoutHits;
        logicalHeight = hit->height;
        return PANGO_LAYOUT(g_object_ref(hit->layout.get()));
    }
    ++s.counters.layoutMisses;
    textcache::DrawnLayout made;
    made.layout.reset(pango_layout_new(context.context.get()));
    textcache::configure(made.layout.get(), spec, spec.alignment);
    PangoRectangle logical;
    pango_layout_get_extents(made.layout.get(), nullptr, &logical);
    made.height = static_cast<double>(logical.height) / PANGO_SCALE;
    logicalHeight = made.height;
    textcache::DrawnLayout& kept = s.layouts.insert(key, std::move(made));
    return PANGO_LAYOUT(g_object_ref(kept.layout.get()));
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
    return c;
}

} // namespace ui
