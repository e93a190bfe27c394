#include "platform/ui/Font.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <map>
#include <tuple>

#include "platform/core/Sanitizers.h"
#include "platform/ui/TextLayoutCache.h"

namespace ui {

Font Font::named(const std::string& name, double size) {
    bool bold = name.find("Bold") != std::string::npos || name.find("bold") != std::string::npos;
    // The phone's faces are not installed; every name maps to the system faces so that measurements
    // stay stable from machine to machine.
    return Font(kSystemFamily, size, bold);
}

PangoFontDescription* Font::newPangoDescription() const {
    PangoFontDescription* d = pango_font_description_from_string(family_.c_str());
    pango_font_description_set_absolute_size(d, size_ * PANGO_SCALE);
    pango_font_description_set_weight(d, bold_ ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    return d;
}

PangoContext* Font::measuringContext() {
    static PangoContext* context = [] {
        PangoFontMap* map = pango_cairo_font_map_new();
        PangoContext* c = pango_font_map_create_context(map);
        g_object_unref(map);
        pango_cairo_context_set_resolution(c, 72.0);
        // Advances as the font has them: rounded to whole points, a 12-point "00:03" measured 36 points
        // and was cut in its 35-point box although its glyphs take 34.6.
        pango_context_set_round_glyph_positions(c, FALSE);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(c, options);
        cairo_font_options_destroy(options);
        return c;
    }();
    return context;
}

void Font::startLoadingFonts() {
    // Pango reads the configuration on a thread of its own from the moment its first font map is made,
    // and only waits for it when a font is looked up.
    (void)measuringContext();
}

void Font::configureLayout(PangoLayout* layout, const std::string& text, double maxWidth, int numberOfLines,
                           LineBreakMode mode, TextAlignment alignment) const {
    PangoFontDescription* d = newPangoDescription();
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    if (maxWidth > 0) {
        pango_layout_set_width(layout, static_cast<int>(maxWidth * PANGO_SCALE));
    } else {
        pango_layout_set_width(layout, -1);
    }
    pango_layout_set_wrap(layout, mode == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_NONE;
    if (maxWidth > 0) {
        switch (mode) {
        case LineBreakMode::TailTruncation:
            ellipsize = PANGO_ELLIPSIZE_END;
            break;
        case LineBreakMode::HeadTruncation:
            ellipsize = PANGO_ELLIPSIZE_START;
            break;
        case LineBreakMode::MiddleTruncation:
            ellipsize = PANGO_ELLIPSIZE_MIDDLE;
            break;
        default:
            break;
        }
    }
    if (numberOfLines == 1 && maxWidth > 0 && ellipsize == PANGO_ELLIPSIZE_NONE &&
        mode != LineBreakMode::Clip) {
        ellipsize = PANGO_ELLIPSIZE_END;
    }
    pango_layout_set_ellipsize(layout, ellipsize);
    // A negative height limits the number of lines.
    pango_layout_set_height(layout, numberOfLines > 0 ? -numberOfLines : -1000);
    if (numberOfLines == 1 && (maxWidth <= 0 || mode == LineBreakMode::Clip)) {
        pango_layout_set_single_paragraph_mode(layout, TRUE);
    }
    PangoAlignment a = PANGO_ALIGN_LEFT;
    if (alignment == TextAlignment::Center) {
        a = PANGO_ALIGN_CENTER;
    } else if (alignment == TextAlignment::Right) {
        a = PANGO_ALIGN_RIGHT;
    }
    pango_layout_set_alignment(layout, a);
    pango_layout_set_justify(layout, alignment == TextAlignment::Justified);
}

namespace {

// A layout of `text` in `font` on the measuring context, unbounded; the caller unrefs it.
PangoLayout* newMeasuringLayout(const Font& font, const std::string& text) {
    PangoLayout* layout = pango_layout_new(Font::measuringContext());
    font.configureLayout(layout, text, 0, 0, LineBreakMode::WordWrap, TextAlignment::Left);
    return layout;
}

} // namespace

bool Font::hasFamily(const std::string& family) {
    PangoFontFamily** families = nullptr;
    int count = 0;
    pango_context_list_families(measuringContext(), &families, &count);
    bool found = false;
    for (int i = 0; i < count && !found; ++i) {
        found = g_ascii_strcasecmp(pango_font_family_get_name(families[i]), family.c_str()) == 0;
    }
    g_free(families);
    return found;
}

std::vector<std::string> Font::familiesOfText(const std::string& text) const {
    std::vector<std::string> families;
    PangoLayout* layout = newMeasuringLayout(*this, text);
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
        if (!run) continue;
        PangoFontDescription* d = pango_font_describe(run->item->analysis.font);
        families.emplace_back(pango_font_description_get_family(d));
        pango_font_description_free(d);
    } while (pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
    g_object_unref(layout);
    return families;
}

int Font::missingGlyphCount(const std::string& text) const {
    PangoLayout* layout = newMeasuringLayout(*this, text);
    const int missing = pango_layout_get_unknown_glyphs_count(layout);
    g_object_unref(layout);
    return missing;
}

Size Font::sizeOfText(const std::string& text, double maxWidth, int numberOfLines, LineBreakMode mode) const {
    if (text.empty()) {
        return {0, 0};
    }
    // Measured once per text and layout settings; later askings answer from the table.
    Size logical = TextLayoutCache::measuredExtents(TextSpec{text, *this, maxWidth, numberOfLines, mode});
    double w = std::ceil(logical.width);
    double h = std::ceil(logical.height);
    if (maxWidth > 0 && w > maxWidth) {
        w = maxWidth;
    }
    return {w, h};
}

namespace {

struct FontMetricsValues {
    double ascent = 0;
    double descent = 0;
};

// Asking Pango for metrics lays out sample text each time; they depend only on the font.
const FontMetricsValues& metricsFor(const Font& f) {
    thread_local std::map<std::tuple<std::string, double, bool>, FontMetricsValues> known;
    auto key = std::make_tuple(f.family(), f.pointSize(), f.isBold());
    auto it = known.find(key);
    if (it == known.end()) {
        PangoFontDescription* d = f.newPangoDescription();
        PangoFontMetrics* m = pango_context_get_metrics(Font::measuringContext(), d, nullptr);
        pango_font_description_free(d);
        FontMetricsValues v{static_cast<double>(pango_font_metrics_get_ascent(m)) / PANGO_SCALE,
                            static_cast<double>(pango_font_metrics_get_descent(m)) / PANGO_SCALE};
        pango_font_metrics_unref(m);
        it = known.emplace(std::move(key), v).first;
    }
    return it->second;
}

} // namespace

double Font::ascender() const {
    return metricsFor(*this).ascent;
}

double Font::descender() const {
    return -metricsFor(*this).descent;
}

double Font::lineHeight() const {
    return std::ceil(ascender() - descender());
}

} // namespace ui

#if STORYAPP_ASAN
// Fontconfig and Pango keep process-lifetime caches that LeakSanitizer reports at exit; they are not ours.
// Defined here because every program that draws or measures text links this file.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libpango\nleak:libcairo\nleak:libharfbuzz\nleak:libglib\n";
}
#endif
