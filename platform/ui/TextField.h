#pragma once
// Text entry: a one-line TextField (a control) and a multi-line TextView (a scroll view). Both become
// first responder when tapped or asked, ask their delegates before changes, and report changes. Ranges
// count UTF-16 units, as the platform's strings do. Main thread only.
#include <memory>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

namespace ui {

class TextField;

// A range of UTF-16 units.
struct TextRange {
    size_t location = 0;
    size_t length = 0;
    bool operator==(const TextRange&) const = default;
};

size_t utf16Length(const std::string& utf8);
// Replaces a UTF-16 range of a UTF-8 string (clamped to the text).
std::string replaceUtf16Range(const std::string& utf8, TextRange range, const std::string& replacement);

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) {}
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) {}
    virtual bool textFieldShouldChangeCharacters(TextField&, TextRange range,
                                                 const std::string& replacement) {
        (void)range;
        (void)replacement;
        return true;
    }
    virtual bool textFieldShouldClear(TextField&) { return true; }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

enum class TextBorderStyle { None, Line, Bezel, RoundedRect };
enum class KeyboardType {
    Default,
    ASCIICapable,
    NumbersAndPunctuation,
    URL,
    NumberPad,
    PhonePad,
    EmailAddress
};
// When the clear button shows (at the field's right end, over a non-empty text).
enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };
enum class ReturnKeyType { Default, Go, Google, Join, Next, Route, Search, Send, Yahoo, Done };

class TextField : public Control {
public:
    explicit TextField(Rect frame = {});

    const std::string& text() const { return text_; }
    // Sets the text without asking the delegate and without events (as the platform's setText:).
    void setText(const std::string& t) { setDrawingState(text_, t); }
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(const std::string& p) { setDrawingState(placeholder_, p); }
    const Font& font() const { return font_; }
    void setFont(const Font& f) { setDrawingState(font_, f); }
    const Color& textColor() const { return textColor_; }
    void setTextColor(const Color& c) { setDrawingState(textColor_, c); }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a) { setDrawingState(alignment_, a); }
    TextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(TextBorderStyle s) { setDrawingState(borderStyle_, s); }
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool s) { setDrawingState(secure_, s); }
    KeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(KeyboardType k) { keyboardType_ = k; }
    ReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType r) { returnKeyType_ = r; }
    const ImagePtr& background() const { return background_; }
    void setBackground(ImagePtr b) { background_ = std::move(b); }
    const ViewPtr& leftView() const { return leftView_; }
    void setLeftView(ViewPtr v);
    const ViewPtr& rightView() const { return rightView_; }
    void setRightView(ViewPtr v);
    TextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
    void setClearButtonMode(TextFieldViewMode m) { clearButtonMode_ = m; }
    // Whether the clear button shows now, and where (19 points square, 4 from the right end).
    bool isClearButtonShown() const;
    Rect clearButtonRect() const;
    // The clear button: asks textFieldShouldClear, empties the text and sends editing-changed.
    // Answers whether the text was cleared.
    bool clearText();
    // When set, each time editing begins the field asks textFieldShouldClear and, allowed, empties its
    // text before textFieldDidBeginEditing; no editing-changed is sent, as nobody edited yet.
    bool clearsOnBeginEditing() const { return clearsOnBeginEditing_; }
    void setClearsOnBeginEditing(bool v) { clearsOnBeginEditing_ = v; }
    void setDelegate(std::weak_ptr<TextFieldDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
    bool isEditing() const { return isFirstResponder(); }

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool handleTap(const Touch& touch) override;

    // Typing: asks the delegate, replaces, sends editing-changed. Answers whether the change was made.
    bool insertText(const std::string& text);
    bool replaceText(TextRange range, const std::string& text);
    bool deleteBackward();
    // The return key: asks textFieldShouldReturn, sends editing-did-end-on-exit.
    void pressReturn();

    // Where the placeholder goes; subclasses may draw their own (drawPlaceholderInRect).
    virtual void drawPlaceholderInRect(cairo_t* cr, const Rect& rect) const;
    Rect textRect() const;
    void layoutSubviews() override;
    void draw(cairo_t* cr, const Rect& rect) const override;
    void describe(std::ostream& out) const override;

private:
    std::string text_;
    std::string placeholder_;
    Font font_ = Font::system(17);
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Left;
    TextBorderStyle borderStyle_ = TextBorderStyle::None;
    bool secure_ = false;
    KeyboardType keyboardType_ = KeyboardType::Default;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    TextFieldViewMode clearButtonMode_ = TextFieldViewMode::Never;
    bool clearsOnBeginEditing_ = false;
    ImagePtr background_;
    ViewPtr leftView_;
    ViewPtr rightView_;
    std::weak_ptr<TextFieldDelegate> delegate_;
};

} // namespace ui
