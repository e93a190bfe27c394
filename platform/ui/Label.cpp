#include "platform/ui/Label.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <optional>

#include "platform/ui/Renderer.h"
#include "platform/ui/TextLayoutCache.h"

namespace ui {

Label::Label(Rect frame) : View(frame) {
    setUserInteractionEnabled(false);
    setOpaque(false);
}

Size Label::sizeThatFits(Size size) const {
    double maxWidth = numberOfLines_ == 1 ? 0 : size.width;
    return font_.sizeOfText(text_, maxWidth, numberOfLines_, lineBreakMode_);
}

Rect Label::textRect() const {
    Rect b = bounds();
    Size s = font_.sizeOfText(text_, b.width(), numberOfLines_, lineBreakMode_);
    return {b.x(), b.y() + std::max(0.0, (b.height() - s.height) / 2), b.width(),
            std::min(s.height, b.height())};
}

void drawText(cairo_t* cr, const std::string& text, const Font& font, const Color& color, const Rect& rect,
              TextAlignment alignment, int numberOfLines, LineBreakMode mode, bool centreVertically) {
    if (text.empty() || rect.width() <= 0 || color.alpha() <= 0) {
        return;
    }
    if (RenderRecorder* recorder = RenderRecorder::current();
        recorder && !recorder->willDrawText(cr, text, font, color, rect, alignment, numberOfLines, mode,
                                            centreVertically)) {
        return;
    }
    // Layouts (and what they cover) are kept between frames: text drawn before is not laid out again. Text
    // that stays inside its box is drawn without the clip to it where that gives the same pixels (not when
    // every view saves, the reference).
    TextLayoutCache::drawLayoutClipped(cr, TextSpec{text, font, rect.width(), numberOfLines, mode, alignment},
                                       color, rect.x(), rect.y(), centreVertically ? rect.height() : -1, rect,
                                       Renderer::lightViews());
}

void drawViewText(cairo_t* cr, const ViewText& t) {
    // Placed as the renderer places a label (moved to its origin, drawn in its own bounds), so that the
    // glyphs land on the very pixels the label's would.
    cairo_save(cr);
    cairo_translate(cr, t.box.x(), t.box.y());
    drawText(cr, t.text, t.font, t.color, Rect(0, 0, t.box.width(), t.box.height()), t.alignment,
             t.numberOfLines, t.lineBreakMode);
    cairo_restore(cr);
}

void Label::draw(cairo_t* cr, const Rect&) const {
    // The label's own font unless it has to shrink (a font copy allocates its family name).
    const Font* shown = &font_;
    std::optional<Font> shrunk;
    Rect b = bounds();
    if (adjustsFontSize_ && numberOfLines_ == 1) {
        double w = font_.widthOfText(text_);
        if (w > b.width() && w > 0) {
            shrunk = font_.withSize(std::max(6.0, font_.pointSize() * b.width() / w));
            shown = &*shrunk;
        }
    }
    const Font& font = *shown;
    Color c = highlighted_ ? highlightedTextColor_ : textColor_;
    if (!enabled_) {
        c = c.withAlpha(c.alpha() * 0.5);
    }
    if (!shadowColor_.isClear()) {
        drawText(cr, text_, font, shadowColor_, b.offsetBy(shadowOffset_.width, shadowOffset_.height),
                 textAlignment(), numberOfLines_, lineBreakMode_);
    }
    drawText(cr, text_, font, c, b, alignment_, numberOfLines_, lineBreakMode_);
}

void Label::describe(std::ostream& out) const {
    out << " \"" << text_ << "\"";
}

} // namespace ui
