#pragma once
// A multi-line text view (a scroll view): text, font, colour, alignment, editable, and a delegate asked
// before changes. Main thread only.
#include <memory>
#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"

namespace ui {

class TextView;

// Posted on the default centre after a text view's text changed by an edit (typing, a replacement), with
// the text view as the object; setText() posts nothing.
inline constexpr const char* kTextViewTextDidChangeNotification = "TextViewTextDidChangeNotification";

class TextViewDelegate : public ScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) {}
    virtual bool textViewShouldEndEditing(TextView&) { return true; }
    virtual void textViewDidEndEditing(TextView&) {}
    virtual bool textViewShouldChangeText(TextView&, TextRange range, const std::string& replacement) {
        (void)range;
        (void)replacement;
        return true;
    }
    virtual void textViewDidChange(TextView&) {}
};

class TextView : public ScrollView {
public:
    explicit TextView(Rect frame = {});

    const std::string& text() const { return text_; }
    void setText(const std::string& t) { setDrawingState(text_, t); }
    const Font& font() const { return font_; }
    void setFont(const Font& f) { setDrawingState(font_, f); }
    const Color& textColor() const { return textColor_; }
    void setTextColor(const Color& c) { setDrawingState(textColor_, c); }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a) { setDrawingState(alignment_, a); }
    bool isEditable() const { return editable_; }
    void setEditable(bool e) { editable_ = e; }
    void setDelegate(std::weak_ptr<TextViewDelegate> d) {
        textDelegate_ = d;
        ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(d.lock()));
    }

    bool canBecomeFirstResponder() const override { return editable_; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool handleTap(const Touch& touch) override;
    bool insertText(const std::string& text);
    bool replaceText(TextRange range, const std::string& text);

    Size sizeThatFits(Size size) const override;
    void draw(cairo_t* cr, const Rect& rect) const override;
    void describe(std::ostream& out) const override;

private:
    std::string text_;
    Font font_ = Font::system(12);
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Left;
    bool editable_ = true;
    std::weak_ptr<TextViewDelegate> textDelegate_;
};

} // namespace ui
