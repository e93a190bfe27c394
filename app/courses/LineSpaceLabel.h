#pragma once
// LineSpaceLabel: a label that draws its whole text itself with its own line spacing (lineSpace, default 5)
// and letter spacing (charSpace, default 2; the kerning is its integer part, 0 meaning none), paragraphs
// 5 points apart, from the top left of its bounds. Lines that do not fit the bounds are not drawn.
// Alignment: centred and right stay, anything else draws left aligned.
//
// Thread contract: main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Label.h"

typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

class LineSpaceLabel : public ui::Label {
public:
    static constexpr double kParagraphSpacing = 5.0;

    explicit LineSpaceLabel(ui::Rect frame = {});
    // Sets the defaults again (a label made from a stored layout).
    void awakeFromNib();

    float lineSpace() const { return lineSpace_; }
    void setLineSpace(float v);
    float charSpace() const { return charSpace_; }
    void setCharSpace(float v);

    // The kerning the text is drawn with: the integer part of charSpace as a signed 8-bit number, or
    // nothing when charSpace is 0.
    std::optional<int8_t> kern() const;
    // The alignment the lines are drawn with.
    ui::TextAlignment paragraphAlignment() const;

    // One line as it is drawn: its paragraph, its text, and where it starts (points, in the bounds).
    struct Line {
        size_t paragraph = 0;
        std::string text;
        double x = 0;
        double y = 0;
        double height = 0;
    };
    // The lines that fit the bounds, top to bottom.
    std::vector<Line> drawnLines() const;

    void draw(cairo_t* cr, const ui::Rect& rect) const override;

private:
    PangoLayout* paragraphLayout(PangoContext* context, const std::string& paragraph) const;
    // Lays the text out paragraph by paragraph; `visit` is called with every line that fits, and the
    // layout holding it.
    template <typename Visit> void forEachLine(PangoContext* context, Visit visit) const;

    float lineSpace_ = 5.0f;
    float charSpace_ = 2.0f;
};
