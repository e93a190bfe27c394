#pragma once
// A multi-line text view (a scroll view): text, font, colour, alignment, editable, a placeholder shown
// while the text is empty, the kind of its return key, and a delegate asked before changes. The text sits
// kTextInset points inside the view and scrolls with the content offset; the return key types
// kReturnKeyText through the delegate's should-change question, so a delegate that answers no to that
// replacement turns the key into an action (a Send key) that never puts a line break into the text.
// Main thread only.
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
    // What the return key types: the replacement a delegate sees when the key is pressed.
    static constexpr const char* kReturnKeyText = "\n";
    // The space between the view's edges and its text (each side).
    static constexpr double kTextInset = 8;

    explicit TextView(Rect frame = {});

    const std::string& text() const { return text_; }
    // Sets the text without asking the delegate and without notices.
    void setText(const std::string& t) {
        setDrawingState(text_, t);
        textDidChange();
    }
    // Drawn in placeholderColor while the text is empty, word-wrapped where the text would go.
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(const std::string& p) { setDrawingState(placeholder_, p); }
    const Color& placeholderColor() const { return placeholderColor_; }
    void setPlaceholderColor(const Color& c) { setDrawingState(placeholderColor_, c); }
    ReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType r) { returnKeyType_ = r; }
    const Font& font() const { return font_; }
    void setFont(const Font& f) {
        setDrawingState(font_, f);
        textDidChange();
    }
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
    // Typing at the end, or in place of `range`: asks the delegate, replaces, tells the delegate and posts
    // kTextViewTextDidChangeNotification. Answers whether the change was made.
    bool insertText(const std::string& text);
    bool replaceText(TextRange range, const std::string& text);
    // The return key: types kReturnKeyText at the end (the delegate may refuse it). Answers whether the
    // text changed.
    bool pressReturn();

    // The lines the text takes in the view's width (inside the insets); an empty text takes one line.
    int numberOfLinesOfText() const;
    // The height one line of the font takes, for Chinese and Latin text alike (the taller of the two): the
    // pitch at which lines follow each other.
    double lineHeight() const;
    // The height of the whole text laid out in the view's width, insets included (one line at least).
    double textContentHeight() const;

    Size sizeThatFits(Size size) const override;
    void draw(cairo_t* cr, const Rect& rect) const override;
    void describe(std::ostream& out) const override;

protected:
    // Called after every change of the text (an edit or setText) or of its font, before the delegate hears
    // of an edit.
    virtual void textDidChange() {}

private:
    std::string text_;
    std::string placeholder_;
    Color placeholderColor_ = Color::rgb(170, 170, 170);
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    Font font_ = Font::system(12);
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Left;
    bool editable_ = true;
    std::weak_ptr<TextViewDelegate> textDelegate_;
};

} // namespace ui
