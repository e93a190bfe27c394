#include "platform/ui/AttributedLabel.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <ostream>

namespace ui {

namespace {

guint16 runChannel(double value) {
    return static_cast<guint16>(std::clamp(value, 0.0, 1.0) * 65535.0);
}

} // namespace

Color AttributedLabel::colorAtIndex(size_t index) const {
    for (auto it = runs_.rbegin(); it != runs_.rend(); ++it) {
        if (index >= it->location && index - it->location < it->length) {
            return it->color;
        }
    }
    return textColor();
}

void AttributedLabel::draw(cairo_t* cr, const Rect& rect) const {
    if (runs_.empty() || text().empty()) {
        Label::draw(cr, rect);
        return;
    }
    const Rect box = textRect();
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, bounds().width(), bounds().height());
    cairo_clip(cr);
    // Laid out as the label measures its text (the measuring context), so the runs fill the box it sized.
    PangoLayout* layout = pango_layout_new(Font::measuringContext());
    font().configureLayout(layout, text(), bounds().width(), numberOfLines(), lineBreakMode(),
                           textAlignment());
    PangoAttrList* attributes = pango_attr_list_new();
    const size_t end = text().size();
    for (const ColorRun& run : runs_) {
        if (run.location >= end || run.length == 0) {
            continue;
        }
        // Pango draws a run's colour without its alpha: a see-through colour comes out opaque.
        PangoAttribute* colour = pango_attr_foreground_new(
            runChannel(run.color.red()), runChannel(run.color.green()), runChannel(run.color.blue()));
        colour->start_index = static_cast<guint>(run.location);
        colour->end_index = static_cast<guint>(std::min(end, run.location + run.length));
        // Inserted in order, so that a later run is applied over an earlier one.
        pango_attr_list_change(attributes, colour);
    }
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
    Color c = textColor();
    if (!isEnabled()) {
        c = c.withAlpha(c.alpha() * 0.5);
    }
    cairo_set_source_rgba(cr, c.red(), c.green(), c.blue(), c.alpha());
    cairo_move_to(cr, box.x(), box.y());
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    cairo_restore(cr);
}

void AttributedLabel::describe(std::ostream& out) const {
    Label::describe(out);
    if (!runs_.empty()) {
        out << " runs=" << runs_.size();
    }
}

} // namespace ui
