#pragma once
// MWCustomLabel: a label with letter spacing and a line-spacing adjustment, drawn from the top left, that
// can measure the height its text needs at a width. Main thread only.
//
// The styled text is built from the first text set (or at the first drawing) and kept: every user sets
// the text once, right after making the label. setText() hides ui::Label::setText (not virtual): call it
// through an MWCustomLabel pointer.
#include <optional>
#include <string>

#include "platform/ui/Label.h"

typedef struct _PangoLayout PangoLayout;

class MWCustomLabel : public ui::Label {
public:
    explicit MWCustomLabel(ui::Rect frame = {});

    float characterSpacing() const { return characterSpacing_; }
    void setCharacterSpacing(float v) { characterSpacing_ = v; }
    int linesSpacing() const { return linesSpacing_; }
    void setLinesSpacing(int v) { linesSpacing_ = v; }

    void setText(const std::string& text);
    // Builds the styled text when none exists yet.
    void initAttributedString();
    // The text the styled text was built from ("\r\n" turned into "\n"), if built.
    const std::optional<std::string>& attributedText() const { return attributed_; }
    // The letter spacing the styled text carries: the character spacing truncated to an 8-bit number.
    int8_t kern() const { return kern_; }

    // Height in points the text needs at `width`: 0 for no lines, else down to the last line's descent
    // plus one point.
    int getAttributedStringHeightWidthValue(int width);

    void draw(cairo_t* cr, const ui::Rect& rect) const override;

private:
    // A layout of the styled text at `width` points (the caller frees it).
    PangoLayout* newLayout(PangoLayout* layout, double width) const;

    float characterSpacing_ = 2.0f;
    int linesSpacing_ = 15;
    std::optional<std::string> attributed_;
    int8_t kern_ = 0;
    int builtSpacing_ = 0;
};
