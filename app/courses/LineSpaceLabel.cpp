/*
 * Lays the label's text out with Pango, one paragraph at a time, and either paints the lines or
 * returns them as data. Painting and reporting share forEachLine, so both apply the same fit rule,
 * but each brings its own Pango context: the target surface's for painting, a measuring one for
 * reporting. No layout is kept between calls; the setters store a value and ask for a redraw, and
 * the next pass builds everything anew.
 */
#include "app/courses/LineSpaceLabel.h"

#include <pango/pangocairo.h>

#include <cmath>

#include "platform/core/Numbers.h"
#include "platform/core/ThreadChecker.h"

LineSpaceLabel::LineSpaceLabel(ui::Rect frame) : ui::Label(frame) {}

void LineSpaceLabel::awakeFromNib() {
    lineSpace_ = 5.0f;
    charSpace_ = 2.0f;
}

void LineSpaceLabel::setLineSpace(float v) {
    lineSpace_ = v;
    setNeedsDisplay();
}

void LineSpaceLabel::setCharSpace(float v) {
    charSpace_ = v;
    setNeedsDisplay();
}

std::optional<int8_t> LineSpaceLabel::kern() const {
    if (charSpace_ == 0) {
        return std::nullopt;
    }
    // Stored as a signed 8-bit number: the integer part, wrapped as that width wraps it.
    const int64_t whole = core::Numbers::clampFromDouble<int64_t>(static_cast<double>(charSpace_));
    // 200 becomes 0xC8 and so -56, which draws the letters closer together, and 256 wraps to 0.
    // That 0 is still a value, unlike the empty result above.
    return static_cast<int8_t>(static_cast<uint8_t>(static_cast<uint64_t>(whole) & 0xFF));
}

ui::TextAlignment LineSpaceLabel::paragraphAlignment() const {
    switch (textAlignment()) {
    case ui::TextAlignment::Center:
        return ui::TextAlignment::Center;
    case ui::TextAlignment::Right:
        return ui::TextAlignment::Right;
    default:
        return ui::TextAlignment::Left;
    }
}

// The caller owns the returned layout and must release it with g_object_unref.
PangoLayout* LineSpaceLabel::paragraphLayout(PangoContext* context, const std::string& paragraph) const {
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* desc = font().newPangoDescription();
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    pango_layout_set_text(layout, paragraph.c_str(), static_cast<int>(paragraph.size()));
    // Pango counts in 1/1024 of a point, so a width of 200 points is passed as 204800. Wrapping
    // and alignment both depend on this width being set.
    pango_layout_set_width(layout, static_cast<int>(bounds().width() * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_spacing(layout, static_cast<int>(std::lround(lineSpace_ * PANGO_SCALE)));
    const ui::TextAlignment a = paragraphAlignment();
    pango_layout_set_alignment(layout, a == ui::TextAlignment::Center  ? PANGO_ALIGN_CENTER
                                       : a == ui::TextAlignment::Right ? PANGO_ALIGN_RIGHT
                                                                       : PANGO_ALIGN_LEFT);
    if (auto k = kern()) {
        PangoAttrList* attrs = pango_attr_list_new();
        // The list takes over the attribute, which covers the whole paragraph because no range is
        // set. A kerning of 2 is passed as 2048.
        pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(*k * PANGO_SCALE));
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
    }
    return layout;
}

template <typename Visit> void LineSpaceLabel::forEachLine(PangoContext* context, Visit visit) const {
    const double height = bounds().height();
    const std::string& all = text();
    double top = 0;
    size_t paragraph = 0;
    // The comparison includes the end of the text, so a trailing newline yields a last empty
    // paragraph: "a\n" gives "a" and then "". Text without a newline ends the loop because start
    // becomes size + 1.
    for (size_t start = 0; start <= all.size(); ++paragraph) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        const std::string piece = all.substr(start, end - start);
        PangoLayout* layout = paragraphLayout(context, piece);
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        bool full = false;
        do {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            Line line;
            line.paragraph = paragraph;
            line.x = logical.x / double(PANGO_SCALE);
            line.y = top + logical.y / double(PANGO_SCALE);
            line.height = logical.height / double(PANGO_SCALE);
            // A line whose bottom lies exactly on the height still fits. The first one past it
            // ends the whole walk, later paragraphs included.
            if (line.y + line.height > height) {
                full = true;
                break;
            }
            PangoLayoutLine* pl = pango_layout_iter_get_line_readonly(iter);
            // Pango gives the start and length in bytes of the UTF-8 paragraph, which is what
            // substr counts too.
            line.text = piece.substr(static_cast<size_t>(pl->start_index), static_cast<size_t>(pl->length));
            visit(line, pl, top + pango_layout_iter_get_baseline(iter) / double(PANGO_SCALE));
        } while (pango_layout_iter_next_line(iter));
        pango_layout_iter_free(iter);
        int w = 0, h = 0;
        pango_layout_get_size(layout, &w, &h);
        g_object_unref(layout);
        // Tested after the iterator and layout are released, so stopping early leaks neither. The
        // layout line passed to visit is therefore valid during that call only.
        if (full) break;
        top += h / double(PANGO_SCALE) + kParagraphSpacing;
        start = end + 1;
    }
}

std::vector<LineSpaceLabel::Line> LineSpaceLabel::drawnLines() const {
    STORYAPP_DCHECK_MAIN_THREAD();
    std::vector<Line> lines;
    // Without this return, forEachLine would report one empty line for an empty text.
    if (text().empty()) return lines;
    forEachLine(ui::Font::measuringContext(),
                [&lines](const Line& line, PangoLayoutLine*, double) { lines.push_back(line); });
    return lines;
}

void LineSpaceLabel::draw(cairo_t* cr, const ui::Rect& rect) const {
    (void)rect; // the whole text is drawn, whatever part is asked for
    // Calls View's draw directly, so Label's own drawing does not run as well.
    ui::View::draw(cr, rect);
    if (text().empty()) return;
    PangoContext* context = pango_cairo_create_context(cr);
    const ui::Color& c = textColor();
    cairo_save(cr);
    cairo_set_source_rgba(cr, c.red(), c.green(), c.blue(), c.alpha());
    forEachLine(context, [cr](const Line& line, PangoLayoutLine* pl, double baseline) {
        cairo_move_to(cr, line.x, baseline);
        pango_cairo_show_layout_line(cr, pl);
    });
    cairo_restore(cr);
    g_object_unref(context);
}
