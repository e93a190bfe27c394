#pragma once
// Fonts and text measuring. The system font is Liberation Sans for Latin text and digits (the phone's
// system face's advances: its digits take 0.556 em, so a bold 12-point "00:00" fits the 35-point time
// boxes the screens are laid out with), WenQuanYi Micro Hei for Chinese, and DejaVu Sans for the symbols
// neither has; Pango falls back per character. Sizes are in points, and one point is one unit of the view
// tree.
//
// Thread contract: Font values may be copied anywhere; measuring uses a shared Pango context and is for
// the main thread only.
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

typedef struct _PangoFontDescription PangoFontDescription;
typedef struct _PangoLayout PangoLayout;
typedef struct _PangoContext PangoContext;

namespace ui {

enum class LineBreakMode { WordWrap, CharWrap, Clip, HeadTruncation, TailTruncation, MiddleTruncation };
enum class TextAlignment { Left, Center, Right, Justified, Natural };

class Font {
public:
    Font() = default;
    Font(std::string family, double size, bool bold = false)
        : family_(std::move(family)), size_(size), bold_(bold) {}

    static Font system(double size) { return Font(kSystemFamily, size, false); }
    static Font boldSystem(double size) { return Font(kSystemFamily, size, true); }
    // A named face ("Helvetica-Bold", "Arial"): unknown families fall back to the system font; a name
    // ending in "-Bold" is bold.
    static Font named(const std::string& name, double size);

    const std::string& family() const { return family_; }
    double pointSize() const { return size_; }
    bool isBold() const { return bold_; }
    Font withSize(double size) const { return Font(family_, size, bold_); }
    bool operator==(const Font&) const = default;

    double ascender() const;
    double descender() const; // negative, as the platform's
    double lineHeight() const;

    // The size of `text` laid out in at most `maxWidth` points (0: unbounded) and `numberOfLines` lines
    // (0: any), rounded up to whole points.
    Size sizeOfText(const std::string& text, double maxWidth = 0, int numberOfLines = 1,
                    LineBreakMode mode = LineBreakMode::WordWrap) const;
    double widthOfText(const std::string& text) const { return sizeOfText(text).width; }

    // Pango glue for the renderer. The caller frees the description.
    PangoFontDescription* newPangoDescription() const;
    // The shared measuring context (72 dpi: one point per unit).
    static PangoContext* measuringContext();
    // Starts reading the system's font configuration (some 20 ms of files) on Pango's own helper thread,
    // without waiting for it: the program calls this first thing, so that the first text measured or drawn
    // finds it read instead of waiting for all of it then.
    static void startLoadingFonts();
    // The family of the face that draws each run of `text` in this font, in order: shows which face a
    // script falls back to.
    std::vector<std::string> familiesOfText(const std::string& text) const;
    // How many characters of `text` no face of this font has (each would draw as a box).
    int missingGlyphCount(const std::string& text) const;
    // Sets text, font, width, wrap and line limit on a layout.
    void configureLayout(PangoLayout* layout, const std::string& text, double maxWidth, int numberOfLines,
                         LineBreakMode mode, TextAlignment alignment) const;

    // Latin, then Chinese, then the symbols DejaVu has: a face earlier in the list draws every character it
    // has. What none of them draws (emoji) falls back through fontconfig to the colour emoji face
    // (fonts-noto-color-emoji, kEmojiFamily). That face is not named here: it has the digits and "#" too
    // (as keycap bases), and named it would take the digits of "00:00" from the Latin face.
    static constexpr const char* kSystemFamily = "Liberation Sans, WenQuanYi Micro Hei, DejaVu Sans";
    static constexpr const char* kEmojiFamily = "Noto Color Emoji";
    // Whether a face of `family` is installed (fontconfig knows it).
    static bool hasFamily(const std::string& family);

private:
    std::string family_ = kSystemFamily;
    double size_ = 17;
    bool bold_ = false;
};

} // namespace ui
