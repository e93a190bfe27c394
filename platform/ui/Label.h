#pragma once
// A text label: text, colour, font, alignment, number of lines, line breaks, shadow; measures itself with
// Pango (sizeThatFits, sizeToFit). The text is centred vertically in the bounds, as on the platform.
// Main thread only.
#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace ui {

class Label : public View {
public:
    explicit Label(Rect frame = {});

    const std::string& text() const { return text_; }
    void setText(const std::string& text) { setDrawingState(text_, text); }
    const Color& textColor() const { return textColor_; }
    void setTextColor(const Color& c) { setDrawingState(textColor_, c); }
    const Color& highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(const Color& c) { setDrawingState(highlightedTextColor_, c); }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool h) { setDrawingState(highlighted_, h); }
    const Font& font() const { return font_; }
    void setFont(const Font& f) { setDrawingState(font_, f); }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a) { setDrawingState(alignment_, a); }
    // 0: as many lines as the text needs.
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int n) { setDrawingState(numberOfLines_, n); }
    LineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(LineBreakMode m) { setDrawingState(lineBreakMode_, m); }
    const Color& shadowColor() const { return shadowColor_; }
    void setShadowColor(const Color& c) { setDrawingState(shadowColor_, c); }
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size s) { setDrawingState(shadowOffset_, s); }
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
    void setAdjustsFontSizeToFitWidth(bool v) { setDrawingState(adjustsFontSize_, v); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e) { setDrawingState(enabled_, e); }

    // Fits within `size.width` (0: unbounded) honouring numberOfLines.
    Size sizeThatFits(Size size) const override;
    // Where the text is drawn within the bounds.
    Rect textRect() const;

    void draw(cairo_t* cr, const Rect& rect) const override;
    void describe(std::ostream& out) const override;

private:
    std::string text_;
    Color textColor_ = Color::black();
    Color highlightedTextColor_ = Color::whiteColor();
    bool highlighted_ = false;
    Font font_ = Font::system(17);
    TextAlignment alignment_ = TextAlignment::Left;
    int numberOfLines_ = 1;
    LineBreakMode lineBreakMode_ = LineBreakMode::TailTruncation;
    Color shadowColor_;
    Size shadowOffset_{0, -1};
    bool adjustsFontSize_ = false;
    bool enabled_ = true;
};

// Draws text with Pango in `rect` (centred vertically), as labels, buttons and text fields do.
void drawText(cairo_t* cr, const std::string& text, const Font& font, const Color& color, const Rect& rect,
              TextAlignment alignment, int numberOfLines, LineBreakMode mode, bool centreVertically = true);
// Draws a text a view lists as its own (View::ownTexts) as a label at the text's box would draw it: the
// same pixels as a Label with that frame, font, colour, alignment, lines and line breaks.
void drawViewText(cairo_t* cr, const ViewText& text);

} // namespace ui
