#pragma once
// Draws views into pictures with Cairo and Pango (scale 2 by default), so that a screen can be looked at.
// Views draw as they are on screen now: presentation values of running animations, hidden views skipped,
// alpha, clipping, corner radius, border, shadow and mask applied. A picture asked by name that the bundle
// does not have draws as a placeholder: in debug and test builds a grey crossed box labelled with its name,
// in release builds a neutral picture with no text (a person never reads a file name).
//
// A RenderRecorder installed on the thread makes the renderer note what it draws (the texts with where their
// glyphs went, the placeholders of missing pictures), or leave the texts out: the screen audit judges a
// screen from that.
//
// Views that keep a layer (View::keepsLayer, the rows of tables) are drawn into a picture of their own at
// the first frame that finds them unchanged since the frame before, and composed from it until something in
// them marks a change (View::setNeedsDisplay); the composed frame
// is pixel for pixel the frame that drawing everything gives, and where that could not hold (a transform,
// alpha, a mask, a clip or a position between device pixels, an animation, a class whose drawing changes
// without a mark, partly transparent pixels) the view is drawn as usual. Classes known to mark: ui::View,
// Label, ImageView, Button, TableViewCell, and every class that answers View::markedDrawingClass with
// itself. A recorder turns layers off.
// Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/core/Error.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace ui {

// One text as the renderer drew it. Rectangles are in the device pixels of the picture being drawn.
struct DrawnText {
    View* view = nullptr; // the view whose content drawing drew it
    std::string text;
    Font font;
    Color color;
    Rect box;                  // the rectangle the text was laid out in (and cut to)
    Rect ink;                  // the glyphs as laid out, before any cut
    std::vector<Rect> lineInk; // the glyphs of each line that has any
    Rect clip;                 // what the clips around the box let through (clipping ancestors, the screen)
    int numberOfLines = 1;     // the limit asked for (0: none)
    int lineCount = 0;         // the lines laid out
    bool ellipsized = false;   // the layout left text out behind an ellipsis
    Size logicalSize;          // of the layout, in points
    // What lay under the visible glyphs (ink, box and clip) just before they were drawn, read every `step`
    // pixels each way from (x0, y0): drawing that later covers the text changes these pixels. Empty when the
    // text went into an intermediate picture (a view drawn with alpha or a mask).
    struct Samples {
        int x0 = 0, y0 = 0, step = 4, columns = 0, rows = 0;
        std::vector<uint32_t> pixels; // 0xAARRGGBB premultiplied, row by row
    } underneath;
};

// A labelled placeholder drawn for a picture the bundle does not have.
struct DrawnPlaceholder {
    View* view = nullptr;
    std::string name;
    Rect rect; // device pixels
    Rect clip; // device pixels
};

// Notes what the renderer draws on this thread while it lives. Recorders nest: the innermost is the one
// in effect. Without one the renderer pays a pointer test per view and per text. Texts inside the labels
// of placeholders, masks and faces drawn through 3-D transforms are neither noted nor left out.
// Holds raw view pointers: the tree must not change while the notes are read. Main thread only.
class RenderRecorder {
public:
    enum class Mode {
        Record,       // note texts and placeholders
        SuppressText, // draw everything except the texts Record would note (no layout work); note nothing
    };
    explicit RenderRecorder(Mode mode = Mode::Record);
    ~RenderRecorder();
    RenderRecorder(const RenderRecorder&) = delete;
    RenderRecorder& operator=(const RenderRecorder&) = delete;

    Mode mode() const { return mode_; }
    const std::vector<DrawnText>& texts() const { return texts_; }
    const std::vector<DrawnPlaceholder>& placeholders() const { return placeholders_; }
    // The recorder in effect on this thread, or nullptr.
    static RenderRecorder* current();

    // The renderer's side. Before a text is laid out and drawn (drawText): notes it in Record mode;
    // answers whether to draw it.
    bool willDrawText(cairo_t* cr, const std::string& text, const Font& font, const Color& color,
                      const Rect& rect, TextAlignment alignment, int numberOfLines, LineBreakMode mode,
                      bool centreVertically);
    // Before a placeholder is drawn in `rect` (user space of `cr`).
    void willDrawPlaceholder(cairo_t* cr, const Rect& rect, const std::string& name);
    // While one lives, what is drawn belongs to `view`'s content. Does nothing without a recorder.
    class ContentScope {
    public:
        explicit ContentScope(View& view);
        ~ContentScope();
        ContentScope(const ContentScope&) = delete;
        ContentScope& operator=(const ContentScope&) = delete;

    private:
        RenderRecorder* recorder_;
        View* outer_ = nullptr;
    };
    // While one lives, texts are neither noted nor left out, and placeholders not noted.
    class QuietScope {
    public:
        QuietScope();
        ~QuietScope();
        QuietScope(const QuietScope&) = delete;
        QuietScope& operator=(const QuietScope&) = delete;

    private:
        RenderRecorder* recorder_;
    };

private:
    static void sampleUnderneath(cairo_t* cr, DrawnText& drawn);

    Mode mode_;
    RenderRecorder* outer_;
    View* view_ = nullptr; // whose content is being drawn
    int quiet_ = 0;
    std::vector<DrawnText> texts_;
    std::vector<DrawnPlaceholder> placeholders_;
};

class Renderer {
public:
    // The view alone, at its bounds size, over `background`.
    static ImagePtr render(View& view, double scale = 2.0, const Color& background = Color::whiteColor());
    // Every window of the application, back to front, with a status bar unless it is hidden.
    static ImagePtr renderScreen(double scale = 2.0);
    // What renderScreen() draws, into a context whose user space is the screen's points (a desktop window
    // draws straight into its own pixels); drawing stays inside the screen's bounds.
    static void drawScreen(cairo_t* cr);
    // What render() draws, into a context whose user space is the picture's points (laid out first).
    static void drawAlone(cairo_t* cr, View& view, const Color& background);
    static core::Status writePng(View& view, const std::string& path, double scale = 2.0);
    static core::Status writeScreenPng(const std::string& path, double scale = 2.0);

    // Draws a view (and its subviews) into a context whose user space is the view's superview's.
    static void drawView(cairo_t* cr, View& view, bool asRoot);
    static void drawPlaceholder(cairo_t* cr, const Rect& rect, const std::string& name);
    // Whether placeholders show the missing picture's name (the crossed box) or the neutral picture. On
    // unless built with NDEBUG; a render test switches it. The recorder notes a placeholder either way,
    // so the screen audit finds missing pictures in every build.
    static bool labelsMissingPictures();
    static void setLabelsMissingPictures(bool labels);
    // Adds a rectangle with round corners (radius clamped to half the shorter side; a plain rectangle at
    // radius 0 or less) to the current path, for views that draw their own content.
    static void addRoundedRectPath(cairo_t* cr, const Rect& rect, double radius);

    // Kept layers (on by default, off with STORYAPP_KEPT_LAYERS=0 in the environment; off draws every view
    // every frame, as a reference), and how often a layer was drawn and composed as it stood, on this
    // thread.
    static void setKeepsLayers(bool keeps);
    // Layers composed by copying their opaque pixels straight into the frame's picture where that gives
    // the pixels painting them through Cairo gives (on by default; off paints them, as a reference).
    static void setComposesLayersDirectly(bool direct);
    struct KeptLayerCounts {
        long drawn = 0;
        long composed = 0;
        long copied = 0; // of the layers composed (or drawn and composed), those copied straight
    };
    static KeptLayerCounts keptLayerCounts();

    // Background fills left out where opaque pictures drawn later cover them (on by default, off with
    // STORYAPP_COVERED_FILLS=0 in the environment; off fills everything, as a reference), and how many
    // pixels were left out on this thread. The frame is the same either way (see Renderer+CoveredFills.cpp).
    static void setLeavesOutCoveredFills(bool leaves);
    static long coveredFillPixels();
    // What such a fill leaves to draw is written straight into the frame's picture where that gives
    // Cairo's pixels (on by default; off fills it through Cairo, as a reference).
    static void setFillsDirectly(bool direct);
    // Declares that a view of exactly class `type` sets every pixel of its bounds (as far as the clip lets
    // it) to opaque colours when it is drawn, whenever `covers(view)` answers true: fills under it then
    // leave its bounds out. `covers` is asked while a frame's fills are planned, before the view is drawn,
    // and a true answer binds the view's next drawing. On this thread.
    static void setCoversOwnBounds(const std::type_info& type, std::function<bool(View&)> covers);

    // Views without a clip, group, shadow, border or transform drawn without saving the whole drawing state
    // round them: only the matrix and the source they change are put back (their own drawing is still saved
    // apart, except that of labels and picture views, which save what they change themselves). On by
    // default, off with STORYAPP_LIGHT_VIEWS=0 in the environment (off saves it round every view and every
    // view's own drawing, as a reference). The frame is the same either way. With light views, classes that
    // say they draw nothing (View::emptyDrawingClass) are not asked to draw, and texts that stay inside
    // their box are drawn without the clip to it where that gives the same pixels.
    static void setLightViews(bool light);
    static bool lightViews();
    // Declares that views of exactly class `type` leave the drawing state of their View::draw as they
    // found it, but for the path (as Label and ImageView do): with light views their drawing is not saved
    // apart. On this thread, before the first view of the class is drawn on it (the renderer reads it once
    // per class).
    static void setDrawingPutsBack(const std::type_info& type);

    // While one lives, what is drawn into `cr` lands only inside `area` (device pixels: the caller has
    // clipped `cr` to it, as a window drawing part of a frame does): views whose drawing lies wholly
    // outside it are not drawn into `cr` at all. The pixels inside come out the same.
    class PartialFrameScope {
    public:
        PartialFrameScope(cairo_t* cr, const Rect& area);
        ~PartialFrameScope();
        PartialFrameScope(const PartialFrameScope&) = delete;
        PartialFrameScope& operator=(const PartialFrameScope&) = delete;

    private:
        const PartialFrameScope* outer_;
        cairo_t* cr_;
        Rect area_;
        friend class Renderer;
    };
    // Views left out by PartialFrameScope on this thread.
    static long viewsLeftOut();

private:
    // Whether `view`, about to be drawn into `cr` (user space of its superview), draws only outside the
    // area of the PartialFrameScope in effect (Renderer+PartialFrames.cpp).
    static bool outsidePartialFrame(cairo_t* cr, const View& view);
    // Composes a view that keeps a layer from it (drawing the layer first when a mark made it out of date);
    // false when the view must be drawn as usual instead (see Renderer+KeptLayers.cpp).
    static bool drawKeptLayer(cairo_t* cr, View& view);
};

} // namespace ui
