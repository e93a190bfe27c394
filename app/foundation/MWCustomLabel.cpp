/*
 * Keeps a styled copy of the label's text with its spacing values, and lays it out with Pango for
 * both measuring and drawing. Setting the text or measuring builds that copy once; newLayout()
 * then applies the same font, wrapping and spacing for both uses, so a measured height matches
 * what is drawn at the same width. Spacing has to be set before the copy is built, since later
 * changes do not reach it.
 */
#include "app/foundation/MWCustomLabel.h"

#include <pango/pangocairo.h>

#include <cmath>

namespace {

// Turns "a\r\nb" into "a\nb"; a "\r" without a following "\n" stays.
std::string normaliseLineBreaks(std::string text) {
    size_t pos = 0;
    while ((pos = text.find("\r\n", pos)) != std::string::npos) {
        text.erase(pos, 1); // the "\r" of the pair
        ++pos;
    }
    return text;
}

} // namespace

MWCustomLabel::MWCustomLabel(ui::Rect frame) : ui::Label(frame) {}

void MWCustomLabel::setText(const std::string& text) {
    // The base label must have the text first, because initAttributedString() reads it back
    // through text().
    ui::Label::setText(text);
    initAttributedString();
}

void MWCustomLabel::initAttributedString() {
    if (attributed_) {
        return;
    }
    attributed_ = normaliseLineBreaks(text());
    // The fraction is cut off before narrowing, so 2.9 gives 2. Results outside -128..127 wrap:
    // 130 becomes -126.
    kern_ = static_cast<int8_t>(static_cast<int>(characterSpacing_));
    builtSpacing_ = linesSpacing_;
}

// Configures the layout passed in and returns the same object, which the caller releases with
// g_object_unref. Being const, it cannot build the styled copy; when none exists it uses the
// current text and spacing.
PangoLayout* MWCustomLabel::newLayout(PangoLayout* layout, double width) const {
    PangoFontDescription* desc = font().newPangoDescription();
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    const std::string& shown = attributed_ ? *attributed_ : text();
    pango_layout_set_text(layout, shown.c_str(), static_cast<int>(shown.size()));
    // Pango counts in 1/PANGO_SCALE of a point, so points are multiplied here and for both
    // spacings below.
    pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_spacing(layout, (attributed_ ? builtSpacing_ : linesSpacing_) * PANGO_SCALE);
    PangoAlignment align = PANGO_ALIGN_LEFT;
    if (textAlignment() == ui::TextAlignment::Center) {
        align = PANGO_ALIGN_CENTER;
    } else if (textAlignment() == ui::TextAlignment::Right) {
        align = PANGO_ALIGN_RIGHT;
    }
    pango_layout_set_alignment(layout, align);
    PangoAttrList* attrs = pango_attr_list_new();
    const int kern = attributed_ ? kern_ : static_cast<int8_t>(static_cast<int>(characterSpacing_));
    pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(kern * PANGO_SCALE));
    pango_layout_set_attributes(layout, attrs);
    // The layout holds its own reference to the list, so only the local one is dropped.
    pango_attr_list_unref(attrs);
    return layout;
}

// Measuring before the text is set fixes whatever text() holds at that moment as the styled copy.
int MWCustomLabel::getAttributedStringHeightWidthValue(int width) {
    initAttributedString();
    // Pango gives even an empty text one line, so the zero height needs this early return.
    if (attributed_->empty()) {
        return 0;
    }
    PangoLayout* layout = newLayout(pango_layout_new(ui::Font::measuringContext()), width);
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    while (!pango_layout_iter_at_last_line(iter)) {
        pango_layout_iter_next_line(iter);
    }
    const double baseline = pango_layout_iter_get_baseline(iter) / double(PANGO_SCALE);
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    const double descent = (logical.y + logical.height) / double(PANGO_SCALE) - baseline;
    pango_layout_iter_free(iter);
    g_object_unref(layout);
    // The same sum as a bottom-up layout in a 100000-point-high frame: 100001 - line origin + descent.
    const int originY = static_cast<int>(100000 - baseline);
    // For a baseline at 50.4 and a descent of 4.6, the origin is 99949 and the result 100001 -
    // 99949 + 4 = 56.
    return 100001 - originY + static_cast<int>(descent);
}

// Wraps at the label's own width and starts at its top left, whichever part is to be redrawn.
void MWCustomLabel::draw(cairo_t* cr, const ui::Rect& rect) const {
    (void)rect;
    PangoLayout* layout = newLayout(pango_cairo_create_layout(cr), bounds().width());
    const ui::Color& c = textColor();
    cairo_save(cr);
    cairo_set_source_rgba(cr, c.red(), c.green(), c.blue(), c.alpha());
    cairo_move_to(cr, 0, 0);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
}
