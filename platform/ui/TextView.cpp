/*
 * Handles editing, measuring and drawing for a multi-line text view built on a scroll view. Taps
 * lead to first-responder changes, and typing and the return key funnel into one replacement
 * routine; both paths ask the delegate first and tell it afterwards. Measuring and drawing share
 * the same word wrapping and inset width, so computed heights match what is painted. The bounds
 * origin serves as the scroll position when drawing.
 */
#include "platform/ui/TextView.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextLayoutCache.h"

namespace ui {

TextView::TextView(Rect frame) : ScrollView(frame) {
    setBackgroundColor(Color::whiteColor());
}

bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) {
        return true;
    }
    // Holds the view alive through the delegate calls, which may release its other owners; the
    // view must therefore be owned by a shared_ptr.
    auto self = shared_from_this();
    auto d = textDelegate_.lock();
    if (d && !d->textViewShouldBeginEditing(*this)) {
        return false;
    }
    if (!ScrollView::becomeFirstResponder()) {
        return false;
    }
    if (d) {
        d->textViewDidBeginEditing(*this);
    }
    return true;
}

bool TextView::resignFirstResponder() {
    if (!isFirstResponder()) {
        return true;
    }
    auto self = shared_from_this();
    auto d = textDelegate_.lock();
    if (d && !d->textViewShouldEndEditing(*this)) {
        return false;
    }
    ScrollView::resignFirstResponder();
    if (d) {
        d->textViewDidEndEditing(*this);
    }
    return true;
}

bool TextView::handleTap(const Touch&) {
    if (!editable_) {
        return false;
    }
    // The tap counts as handled even when the delegate refuses editing, since the result is
    // ignored.
    becomeFirstResponder();
    return true;
}

bool TextView::replaceText(TextRange range, const std::string& text) {
    if (!editable_) {
        return false;
    }
    auto self = shared_from_this();
    auto d = textDelegate_.lock();
    if (d && !d->textViewShouldChangeText(*this, range, text)) {
        return false;
    }
    // The text is already replaced when textDidChange() runs, then the delegate hears of it, then
    // observers, so each of them reads the new text.
    setDrawingState(text_, replaceUtf16Range(text_, range, text));
    textDidChange();
    if (d) {
        d->textViewDidChange(*this);
    }
    core::NotificationCenter::defaultCenter().post(kTextViewTextDidChangeNotification, self);
    return true;
}

bool TextView::insertText(const std::string& text) {
    // An empty range at the end makes the replacement an append. Offsets count UTF-16 units, not
    // bytes: "7岁" gives 2, though it takes 4 bytes in UTF-8.
    return replaceText({utf16Length(text_), 0}, text);
}

bool TextView::pressReturn() {
    return insertText(kReturnKeyText);
}

int TextView::numberOfLinesOfText() const {
    if (text_.empty()) {
        return 1;
    }
    // Laid out as drawn: word-wrapped in the width inside the insets, line breaks kept.
    PangoLayout* layout = pango_layout_new(Font::measuringContext());
    // A view 200 points wide leaves 184 for text; a view narrower than both insets passes 0 rather
    // than a negative width.
    const double width = bounds().width() - 2 * kTextInset;
    font_.configureLayout(layout, text_, width > 0 ? width : 0, 0, LineBreakMode::WordWrap, alignment_);
    const int lines = pango_layout_get_line_count(layout);
    g_object_unref(layout);
    return std::max(1, lines);
}

double TextView::lineHeight() const {
    // A line is as tall as the tallest font on it: Chinese text falls back to a taller font than Latin
    // text, so a line of both is the height every line fits in. Not rounded: lines follow each other at
    // this pitch.
    static const std::string kBothScripts = "W\u56fd";
    return TextLayoutCache::measuredExtents(TextSpec{kBothScripts, font_, 0, 1, LineBreakMode::WordWrap})
        .height;
}

double TextView::textContentHeight() const {
    const double width = bounds().width() - 2 * kTextInset;
    const double text = font_.sizeOfText(text_, width > 0 ? width : 0, 0, LineBreakMode::WordWrap).height;
    // An empty text still gets one line. Rounding up comes before the insets: a text 30.2 high
    // gives 31 + 16 = 47.
    return std::ceil(std::max(text, lineHeight())) + 2 * kTextInset;
}

Size TextView::sizeThatFits(Size size) const {
    // The 16 is both insets together; the offered width is returned unchanged.
    Size s = font_.sizeOfText(text_, size.width > 16 ? size.width - 16 : 0, 0, LineBreakMode::WordWrap);
    return {size.width, s.height + 16};
}

void TextView::draw(cairo_t* cr, const Rect&) const {
    const Rect b = bounds();
    // What shows of the text: inside the insets of the visible part.
    const Rect visible(b.x() + kTextInset, b.y() + kTextInset, b.width() - 2 * kTextInset,
                       b.height() - 2 * kTextInset);
    if (text_.empty()) {
        drawText(cr, placeholder_, font_, placeholderColor_, visible, alignment_, 0, LineBreakMode::WordWrap,
                 false);
        return;
    }
    const double contentHeight = std::max(b.height(), contentSize().height);
    // Unscrolled text that fits needs no clip of its own here.
    if (b.y() == 0 && contentHeight <= b.height()) {
        drawText(cr, text_, font_, textColor_, visible, alignment_, 0, LineBreakMode::WordWrap, false);
        return;
    }
    // Scrolled content: the text starts at the content's top and shows through the visible part.
    cairo_save(cr);
    // Keeps scrolled lines out of the inset margins.
    cairo_rectangle(cr, visible.x(), visible.y(), visible.width(), visible.height());
    cairo_clip(cr);
    // The top is kTextInset rather than b.y() + kTextInset, so at an offset of 30 the text shows
    // 30 points higher in the view.
    drawText(cr, text_, font_, textColor_,
             Rect(b.x() + kTextInset, kTextInset, b.width() - 2 * kTextInset, contentHeight - 2 * kTextInset),
             alignment_, 0, LineBreakMode::WordWrap, false);
    cairo_restore(cr);
}

void TextView::describe(std::ostream& out) const {
    out << " text=\"" << text_ << "\"";
    if (!placeholder_.empty()) {
        out << " placeholder=\"" << placeholder_ << "\"";
    }
    if (!editable_) {
        out << " readonly";
    }
}

} // namespace ui
