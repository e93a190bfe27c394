/*
 * A one-line text field that stores UTF-8 text, edits it by ranges counted in UTF-16 units and
 * draws it with cairo. Inserting and deleting both go through replaceText, which clamps the range,
 * asks the delegate, stores the new text and then sends the editing-changed event; clearText does
 * the same with its own delegate question. Starting and ending editing ask the delegate first,
 * change the responder, then tell the delegate and the control's listeners. First responder status
 * also decides which end of a long text is drawn and, in some modes, whether the clear button
 * shows.
 */
#include "platform/ui/TextField.h"

#include <cairo.h>

#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"

namespace ui {

namespace {
// Byte offset in `s` of the UTF-16 unit index `units` (clamped).
size_t byteOffsetOfUnit(const std::string& s, size_t units) {
    // Walks whole characters, so an index inside a surrogate pair lands after it: in "a😀", unit 2
    // gives byte 5, not a split sequence.
    size_t i = 0, u = 0;
    while (i < s.size() && u < units) {
        auto c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length of the sequence. A byte that can't lead one counts as a
        // single byte, so the loop still moves forward on malformed text.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        u += len == 4 ? 2 : 1;
        i += len;
    }
    // A sequence cut off at the end of the string can carry i past it.
    return std::min(i, s.size());
}
} // namespace

// Has to count exactly as byteOffsetOfUnit does, since its result is used as an index there. A
// four-byte character is two units: "é😀" is 6 bytes and 3 units.
size_t utf16Length(const std::string& s) {
    size_t i = 0, u = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        u += len == 4 ? 2 : 1;
        i += len;
    }
    return u;
}

std::string replaceUtf16Range(const std::string& s, TextRange range, const std::string& replacement) {
    // Both offsets refer to the unchanged string. In "añb" the range {1, 1} covers bytes 1 to 3,
    // so replacing it with "x" gives "axb".
    size_t a = byteOffsetOfUnit(s, range.location);
    size_t b = byteOffsetOfUnit(s, range.location + range.length);
    return s.substr(0, a) + replacement + s.substr(b);
}

TextField::TextField(Rect frame) : Control(frame) {
    setContentVerticalAlignment(ContentVerticalAlignment::Center);
}

void TextField::setLeftView(ViewPtr v) {
    if (leftView_) {
        leftView_->removeFromSuperview();
    }
    leftView_ = std::move(v);
    if (leftView_) {
        addSubview(leftView_);
    }
    setNeedsLayout();
}

void TextField::setRightView(ViewPtr v) {
    if (rightView_) {
        rightView_->removeFromSuperview();
    }
    rightView_ = std::move(v);
    if (rightView_) {
        addSubview(rightView_);
    }
    setNeedsLayout();
}

bool TextField::becomeFirstResponder() {
    // Already editing counts as success, without asking or notifying the delegate a second time.
    if (isFirstResponder()) {
        return true;
    }
    // Keeps the field alive while delegate and action code runs, as that code may drop the last
    // other reference to it.
    auto self = shared_from_this();
    if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this)) {
        return false;
    }
    if (!Control::becomeFirstResponder()) {
        return false;
    }
    // Clears after the field has become first responder, so a refusal above leaves the text
    // untouched. No editing-changed event is sent from here, unlike in clearText.
    if (clearsOnBeginEditing_ && !text_.empty()) {
        if (auto d = delegate(); !d || d->textFieldShouldClear(*this)) {
            text_.clear();
        }
    }
    // Editing shows the clear button and the end of a long text.
    setNeedsDisplay();
    if (auto d = delegate()) {
        d->textFieldDidBeginEditing(*this);
    }
    sendActionsForControlEvents(ControlEventEditingDidBegin);
    return true;
}

bool TextField::resignFirstResponder() {
    if (!isFirstResponder()) {
        return true;
    }
    auto self = shared_from_this();
    if (auto d = delegate(); d && !d->textFieldShouldEndEditing(*this)) {
        return false;
    }
    Control::resignFirstResponder();
    setNeedsDisplay();
    if (auto d = delegate()) {
        d->textFieldDidEndEditing(*this);
    }
    sendActionsForControlEvents(ControlEventEditingDidEnd);
    return true;
}

bool TextField::handleTap(const Touch& touch) {
    if (!isEnabled()) {
        return false;
    }
    // Tested first, since the button lies inside the field. If the delegate refuses the clearing,
    // the tap still starts editing.
    if (isClearButtonShown() && clearButtonRect().contains(touch.locationIn(*this))) {
        clearText();
        becomeFirstResponder();
        return true;
    }
    becomeFirstResponder();
    return true;
}

bool TextField::isClearButtonShown() const {
    if (text_.empty()) {
        return false;
    }
    switch (clearButtonMode_) {
    case TextFieldViewMode::Never:
        return false;
    case TextFieldViewMode::WhileEditing:
        return isFirstResponder();
    case TextFieldViewMode::UnlessEditing:
        return !isFirstResponder();
    case TextFieldViewMode::Always:
        return true;
    }
    return false;
}

Rect TextField::clearButtonRect() const {
    Rect b = bounds();
    double right = rightView_ ? rightView_->frame().width() : 0;
    constexpr double kSide = 19;
    // Sits 4 to the left of the right view, or of the edge if there is none. In a field 200 by 30
    // without a right view, x is 200 - 4 - 19 = 177 and y is 5.5.
    return {b.maxX() - right - 4 - kSide, b.y() + (b.height() - kSide) / 2, kSide, kSide};
}

bool TextField::clearText() {
    auto self = shared_from_this();
    if (auto d = delegate(); d && !d->textFieldShouldClear(*this)) {
        return false;
    }
    setDrawingState(text_, std::string());
    sendActionsForControlEvents(ControlEventEditingChanged);
    return true;
}

bool TextField::replaceText(TextRange range, const std::string& text) {
    auto self = shared_from_this();
    size_t len = utf16Length(text_);
    // The location is clamped first, so that len - location can't go below zero. With a length of
    // 5, {3, 10} becomes {3, 2} and {9, 1} becomes {5, 0}. The delegate sees the clamped range.
    if (range.location > len) {
        range.location = len;
    }
    if (range.location + range.length > len) {
        range.length = len - range.location;
    }
    if (auto d = delegate(); d && !d->textFieldShouldChangeCharacters(*this, range, text)) {
        return false;
    }
    setDrawingState(text_, replaceUtf16Range(text_, range, text));
    sendActionsForControlEvents(ControlEventEditingChanged);
    return true;
}

bool TextField::insertText(const std::string& text) {
    // An empty range at the end, so the text is appended.
    return replaceText({utf16Length(text_), 0}, text);
}

bool TextField::deleteBackward() {
    if (text_.empty()) {
        return false;
    }
    // Delete the last whole character (two UTF-16 units when outside the basic plane).
    size_t start = text_.size() - 1;
    // Steps back over UTF-8 continuation bytes to the character's first byte. For "a😀" start goes
    // from 4 to 1, which gives 2 units out of 3 and the range {1, 2}.
    while (start > 0 && (static_cast<unsigned char>(text_[start]) & 0xC0) == 0x80) {
        --start;
    }
    size_t units = utf16Length(text_.substr(start));
    size_t len = utf16Length(text_);
    return replaceText({len - units, units}, "");
}

// Sends the event unless the delegate says no. It neither changes the text nor ends editing
// itself.
void TextField::pressReturn() {
    auto self = shared_from_this();
    if (auto d = delegate(); d && !d->textFieldShouldReturn(*this)) {
        return;
    }
    sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
}

Rect TextField::textRect() const {
    Rect b = bounds();
    double left = leftView_ ? leftView_->frame().maxX() : 0;
    double right = rightView_ ? rightView_->frame().width() : 0;
    double pad = borderStyle_ == TextBorderStyle::None ? 0 : 7;
    // The button takes its 19 plus the gap of 4. A bordered field 200 wide with no side views then
    // has 200 - 23 - 14 = 163 left for text, starting at 7.
    if (isClearButtonShown()) {
        right += clearButtonRect().width() + 4;
    }
    return {b.x() + left + pad, b.y(), b.width() - left - right - 2 * pad, b.height()};
}

void TextField::layoutSubviews() {
    Control::layoutSubviews();
    Rect b = bounds();
    if (leftView_) {
        Rect f = leftView_->frame();
        // Side views keep their own size and are centred vertically. Placing this one at x 0 makes
        // its maxX equal its width, which textRect relies on.
        leftView_->setFrame(Rect(0, (b.height() - f.height()) / 2, f.width(), f.height()));
    }
    if (rightView_) {
        Rect f = rightView_->frame();
        rightView_->setFrame(
            Rect(b.width() - f.width(), (b.height() - f.height()) / 2, f.width(), f.height()));
    }
}

void TextField::drawPlaceholderInRect(cairo_t* cr, const Rect& rect) const {
    drawText(cr, placeholder_, font_, Color::white(0.7), rect, alignment_, 1, LineBreakMode::TailTruncation);
}

namespace {

// The text as the field's one line shows it: a line break (a pasted text's, say) is a space, so the
// text never wraps into a second line.
std::string oneLine(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The CR is dropped and the LF after it becomes the space, so "a\r\nb" shows as "a b".
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue; // CR LF is one break
        }
        if (c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            out += ' ';
        } else if (text.compare(i, 3, "\u2028") == 0 || text.compare(i, 3, "\u2029") == 0) {
            out += ' '; // line and paragraph separators
            // The separator is three bytes long; the loop's own step skips the third.
            i += 2;
        } else if (text.compare(i, 2, "\xC2\x85") == 0) {
            out += ' '; // next line
            i += 1;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

void TextField::draw(cairo_t* cr, const Rect&) const {
    Rect b = bounds();
    // A background image replaces the border entirely.
    if (background_) {
        background_->drawInRect(cr, b);
    } else if (borderStyle_ == TextBorderStyle::RoundedRect || borderStyle_ == TextBorderStyle::Line ||
               borderStyle_ == TextBorderStyle::Bezel) {
        cairo_save(cr);
        // The half-point inset keeps the 1 wide stroke inside the bounds.
        cairo_rectangle(cr, b.x() + 0.5, b.y() + 0.5, b.width() - 1, b.height() - 1);
        if (borderStyle_ == TextBorderStyle::RoundedRect) {
            cairo_set_source_rgb(cr, 1, 1, 1);
            // Keeps the path, which the stroke below still needs.
            cairo_fill_preserve(cr);
        }
        cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        cairo_restore(cr);
    }
    if (text_.empty()) {
        drawPlaceholderInRect(cr, textRect());
        // Nothing is missed by leaving here, because the clear button is never shown for an empty
        // text.
        return;
    }
    std::string shown = oneLine(text_);
    if (secure_) {
        shown.clear();
        // One bullet for each UTF-16 unit, so a character outside the basic plane shows as two.
        for (size_t i = 0; i < utf16Length(text_); ++i) {
            shown += "\u2022";
        }
    }
    // One line, never wrapped: a text wider than the field is scrolled, showing its start while the field
    // is not being edited and its end, where the caret is, while it is.
    const Rect r = textRect();
    const double width = font_.widthOfText(shown);
    if (width > r.width()) {
        // While editing, the text's end meets the right edge: a width of 300 in a rect from 7 to
        // 170 starts at -130.
        const double x = isFirstResponder() ? r.maxX() - width : r.x();
        // A screen's audit hears of a text cut at the field's end while it is not edited (the field is too
        // narrow for it); scrolled to the caret while editing, it is how a long text shows.
        RenderRecorder* recorder = RenderRecorder::current();
        if (!recorder || isFirstResponder() ||
            recorder->willDrawText(cr, shown, font_, textColor_, r, alignment_, 1, LineBreakMode::Clip,
                                   true)) {
            RenderRecorder::QuietScope quiet;
            cairo_save(cr);
            cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
            // The text reaches outside the rect on one side, and the clip keeps it off the side
            // views and the clear button.
            cairo_clip(cr);
            // A point to spare, so the line laid out at its own width is never broken.
            drawText(cr, shown, font_, textColor_, Rect(x, r.y(), width + 1, r.height()), TextAlignment::Left,
                     1, LineBreakMode::Clip);
            cairo_restore(cr);
        }
    } else {
        // The field's alignment applies only to text that fits; the overflowing case above is
        // always laid out from the left.
        drawText(cr, shown, font_, textColor_, r, alignment_, 1, LineBreakMode::Clip);
    }
    if (isClearButtonShown()) {
        // A grey disc with a white cross.
        Rect r = clearButtonRect();
        const double cx = r.midX(), cy = r.midY(), radius = r.width() / 2, arm = radius * 0.4;
        cairo_save(cr);
        cairo_arc(cr, cx, cy, radius, 0, 2 * 3.14159265358979323846);
        cairo_set_source_rgb(cr, 0.7, 0.7, 0.7);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_line_width(cr, 1.5);
        cairo_move_to(cr, cx - arm, cy - arm);
        cairo_line_to(cr, cx + arm, cy + arm);
        cairo_move_to(cr, cx + arm, cy - arm);
        cairo_line_to(cr, cx - arm, cy + arm);
        cairo_stroke(cr);
        cairo_restore(cr);
    }
}

void TextField::describe(std::ostream& out) const {
    // A secure text appears as asterisks, one per UTF-16 unit, so the output reveals its length
    // but not its characters.
    out << " text=\"" << (secure_ ? std::string(utf16Length(text_), '*') : text_) << "\"";
    if (!placeholder_.empty()) {
        out << " placeholder=\"" << placeholder_ << "\"";
    }
    if (isFirstResponder()) {
        out << " editing";
    }
}

} // namespace ui
