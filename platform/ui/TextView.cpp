#include "platform/ui/TextView.h"

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Label.h"

namespace ui {

TextView::TextView(Rect frame) : ScrollView(frame) {
    setBackgroundColor(Color::whiteColor());
}

bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) {
        return true;
    }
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
    text_ = replaceUtf16Range(text_, range, text);
    if (d) {
        d->textViewDidChange(*this);
    }
    core::NotificationCenter::defaultCenter().post(kTextViewTextDidChangeNotification, self);
    return true;
}

bool TextView::insertText(const std::string& text) {
    return replaceText({utf16Length(text_), 0}, text);
}

Size TextView::sizeThatFits(Size size) const {
    Size s = font_.sizeOfText(text_, size.width > 16 ? size.width - 16 : 0, 0, LineBreakMode::WordWrap);
    return {size.width, s.height + 16};
}

void TextView::draw(cairo_t* cr, const Rect&) const {
    Rect b = bounds();
    drawText(cr, text_, font_, textColor_, Rect(b.x() + 8, b.y() + 8, b.width() - 16, b.height() - 16),
             alignment_, 0, LineBreakMode::WordWrap, false);
}

void TextView::describe(std::ostream& out) const {
    out << " text=\"" << text_ << "\"";
    if (!editable_) {
        out << " readonly";
    }
}

} // namespace ui
