#include "platform/ui/Renderer.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <typeinfo>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PixelBlit.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenPicture.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextLayoutCache.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

void fillColor(cairo_t* cr, const Color& c, const Rect& r, double radius) {
    if (c.isClear()) {
        return;
    }
    Renderer::addRoundedRectPath(cr, r, radius);
    if (auto pattern = c.patternImage()) {
        cairo_save(cr);
        cairo_clip(cr);
        Size s = pattern->size();
        if (s.width > 0 && s.height > 0) {
            for (double y = r.y(); y < r.maxY(); y += s.height) {
                for (double x = r.x(); x < r.maxX(); x += s.width) {
                    pattern->drawInRect(cr, Rect(x, y, s.width, s.height));
                }
            }
        }
        cairo_restore(cr);
        return;
    }
    cairo_set_source_rgba(cr, c.red(), c.green(), c.blue(), c.alpha());
    cairo_fill(cr);
}

// A picture of `width` x `height` pixels for a frame. Cleared, unless `covered`: the frame's first drawing
// then writes every pixel whatever lay there (an opaque fill or paint over the whole picture), and clearing
// it first would only write the pixels twice.
cairo_surface_t* framePicture(int width, int height, bool covered) {
    if (!covered) {
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    auto* pixels = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(stride) * height));
    if (!pixels) {
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
    cairo_surface_t* s =
        cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height, stride);
    static const cairo_user_data_key_t ownedPixels{};
    if (cairo_surface_set_user_data(s, &ownedPixels, pixels, [](void* owned) { std::free(owned); }) !=
        CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        std::free(pixels);
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
    return s;
}

// Whether `size` points at `scale` are whole pixels.
bool wholePixels(Size size, double scale) {
    const double w = size.width * scale, h = size.height * scale;
    return w == std::floor(w) && h == std::floor(h);
}

ImagePtr surfaceToImage(cairo_surface_t* s, double scale) {
    cairo_surface_flush(s);
    auto image = std::make_shared<const Image>(s, scale);
    cairo_surface_destroy(s);
    return image;
}

// What the renderer treats specially about a class of views, found out once per class: asking each view
// with dynamic casts on every frame cost more than drawing many of them.
struct ViewKinds {
    const std::type_info* type;
    bool plain;        // exactly ui::View: draws nothing of its own
    bool drawsNothing; // plain, or a class that says its drawing is View's own (View::emptyDrawingClass)
    bool image;        // an ImageView (placeholder when its named picture is missing)
    bool button;       // a Button (placeholder when its named background is missing)
    bool scroll;       // a ScrollView (scroll indicators)
    bool marks;        // every change of its drawing marks it (setNeedsDisplay): may be in a kept layer
    bool pictureFirst; // an ImageView whose drawing starts with its picture (ImageView::pictureFirstClass)
    bool putsBack;     // exactly Label, ImageView or a class declared to: its drawing (and placeholder) puts
                       // back what it changes
};

// The classes declared by Renderer::setDrawingPutsBack on this thread.
std::vector<const std::type_info*>& declaredPuttingBack() {
    thread_local std::vector<const std::type_info*> declared;
    return declared;
}

ViewKinds kindsOf(View& view) {
    thread_local std::vector<ViewKinds> known;
    const std::type_info& type = typeid(view);
    for (const auto& k : known) {
        if (k.type == &type) {
            return k;
        }
    }
    // Exact classes only: a subclass may draw state that nothing marks, unless it says that it marks.
    const bool marks = type == typeid(View) || type == typeid(Label) || type == typeid(ImageView) ||
                       type == typeid(TableViewCell) || type == typeid(Button) ||
                       view.markedDrawingClass() == &type;
    auto* image = dynamic_cast<ImageView*>(&view);
    const bool pictureFirst = image && (type == typeid(ImageView) || image->pictureFirstClass() == &type);
    const auto& declared = declaredPuttingBack();
    const bool putsBack = type == typeid(Label) || type == typeid(ImageView) ||
                          std::find(declared.begin(), declared.end(), &type) != declared.end();
    const bool button = dynamic_cast<Button*>(&view) != nullptr;
    // Picture views and buttons draw placeholders after their drawing, whatever it is.
    const bool drawsNothing =
        type == typeid(View) || (view.emptyDrawingClass() == &type && image == nullptr && !button);
    known.push_back(ViewKinds{&type, type == typeid(View), drawsNothing, image != nullptr, button,
                              dynamic_cast<ScrollView*>(&view) != nullptr, marks, pictureFirst, putsBack});
    return known.back();
}

// The device-space box of a user-space rectangle.
Rect deviceRectOf(cairo_t* cr, const Rect& r) {
    return boundingRectOfCarriedCorners(r, [cr](Point p) {
        cairo_user_to_device(cr, &p.x, &p.y);
        return p;
    });
}

Rect deviceClipOf(cairo_t* cr) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    return deviceRectOf(cr, Rect(x0, y0, x1 - x0, y1 - y0));
}

bool missingByName(View& view, std::string& name) {
    auto& iv = static_cast<ImageView&>(view);
    if (!iv.currentImage() && !iv.imageName().empty()) {
        name = iv.imageName();
        return true;
    }
    return false;
}

} // namespace

// The recorder.

namespace {
thread_local RenderRecorder* rendererCurrentRecorder = nullptr;
} // namespace

RenderRecorder::RenderRecorder(Mode mode) : mode_(mode), outer_(rendererCurrentRecorder) {
    rendererCurrentRecorder = this;
}

RenderRecorder::~RenderRecorder() {
    rendererCurrentRecorder = outer_;
}

RenderRecorder* RenderRecorder::current() {
    return rendererCurrentRecorder;
}

bool RenderRecorder::willDrawText(cairo_t* cr, const std::string& text, const Font& font, const Color& color,
                                  const Rect& rect, TextAlignment alignment, int numberOfLines,
                                  LineBreakMode mode, bool centreVertically) {
    if (quiet_ > 0) {
        return true;
    }
    if (mode_ == Mode::SuppressText) {
        return false;
    }
    DrawnText drawn;
    drawn.view = view_;
    drawn.text = text;
    drawn.font = font;
    drawn.color = color;
    drawn.numberOfLines = numberOfLines;
    drawn.box = deviceRectOf(cr, rect);
    drawn.clip = deviceClipOf(cr);
    // The same layout the drawing then uses (kept by the cache), placed as drawText places it.
    double height = 0;
    PangoLayout* layout = TextLayoutCache::drawingLayout(
        cr, TextSpec{text, font, rect.width(), numberOfLines, mode, alignment}, height);
    const double x = rect.x();
    const double y = rect.y() + (centreVertically ? (rect.height() - height) / 2 : 0);
    auto placed = [&](const PangoRectangle& r) {
        return deviceRectOf(cr, Rect(x + static_cast<double>(r.x) / PANGO_SCALE,
                                     y + static_cast<double>(r.y) / PANGO_SCALE,
                                     static_cast<double>(r.width) / PANGO_SCALE,
                                     static_cast<double>(r.height) / PANGO_SCALE));
    };
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout, &ink, &logical);
    drawn.ink = placed(ink);
    drawn.logicalSize = {static_cast<double>(logical.width) / PANGO_SCALE,
                         static_cast<double>(logical.height) / PANGO_SCALE};
    PangoLayoutIter* lines = pango_layout_get_iter(layout);
    do {
        PangoRectangle lineInk;
        pango_layout_iter_get_line_extents(lines, &lineInk, nullptr);
        if (lineInk.width > 0 && lineInk.height > 0) {
            drawn.lineInk.push_back(placed(lineInk));
        }
    } while (pango_layout_iter_next_line(lines));
    pango_layout_iter_free(lines);
    drawn.lineCount = pango_layout_get_line_count(layout);
    drawn.ellipsized = pango_layout_is_ellipsized(layout) != 0;
    g_object_unref(layout);
    sampleUnderneath(cr, drawn);
    texts_.push_back(std::move(drawn));
    return true;
}

void RenderRecorder::sampleUnderneath(cairo_t* cr, DrawnText& drawn) {
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (target != cairo_get_target(cr) || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32) {
        return;
    }
    const Rect shown = drawn.ink.intersection(drawn.box).intersection(drawn.clip);
    if (shown.isEmpty()) {
        return;
    }
    double dx = 0, dy = 0;
    cairo_surface_get_device_offset(target, &dx, &dy);
    const int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
    auto pixel = [](double v, int size) {
        return static_cast<int>(std::clamp(std::floor(v), 0.0, double(size)));
    };
    DrawnText::Samples& s = drawn.underneath;
    s.x0 = pixel(shown.minX() + dx, width);
    s.y0 = pixel(shown.minY() + dy, height);
    s.columns = (pixel(std::ceil(shown.maxX() + dx), width) - s.x0 + s.step - 1) / s.step;
    s.rows = (pixel(std::ceil(shown.maxY() + dy), height) - s.y0 + s.step - 1) / s.step;
    cairo_surface_flush(target);
    const unsigned char* data = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    s.pixels.reserve(static_cast<size_t>(s.columns) * static_cast<size_t>(s.rows));
    for (int r = 0; r < s.rows; ++r) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(s.y0 + r * s.step) * stride);
        for (int c = 0; c < s.columns; ++c) {
            s.pixels.push_back(row[s.x0 + c * s.step]);
        }
    }
    s.x0 -= static_cast<int>(dx);
    s.y0 -= static_cast<int>(dy);
}

void RenderRecorder::willDrawPlaceholder(cairo_t* cr, const Rect& rect, const std::string& name) {
    if (quiet_ > 0 || mode_ != Mode::Record) {
        return;
    }
    placeholders_.push_back(DrawnPlaceholder{view_, name, deviceRectOf(cr, rect), deviceClipOf(cr)});
}

RenderRecorder::ContentScope::ContentScope(View& view) : recorder_(rendererCurrentRecorder) {
    if (recorder_) {
        outer_ = recorder_->view_;
        recorder_->view_ = &view;
    }
}

RenderRecorder::ContentScope::~ContentScope() {
    if (recorder_) {
        recorder_->view_ = outer_;
    }
}

RenderRecorder::QuietScope::QuietScope() : recorder_(rendererCurrentRecorder) {
    if (recorder_) {
        ++recorder_->quiet_;
    }
}

RenderRecorder::QuietScope::~QuietScope() {
    if (recorder_) {
        --recorder_->quiet_;
    }
}

// Drawing through 3-D transforms (depth-keeping views).
namespace depth_drawing {

// A point of a face's bounds through its full 3-D placement, divided by w; false behind the eye.
bool projectPoint(const Transform3D& m, double x, double y, Point& out) {
    const double px = x * m.m[0][0] + y * m.m[1][0] + m.m[3][0];
    const double py = x * m.m[0][1] + y * m.m[1][1] + m.m[3][1];
    const double pw = x * m.m[0][3] + y * m.m[1][3] + m.m[3][3];
    if (pw <= 1e-6) {
        return false;
    }
    out = Point{px / pw, py / pw};
    return true;
}

double depthOf(const Transform3D& m, double x, double y) {
    const double pz = x * m.m[0][2] + y * m.m[1][2] + m.m[3][2];
    const double pw = x * m.m[0][3] + y * m.m[1][3] + m.m[3][3];
    return pw > 1e-6 ? pz / pw : -1e9;
}

// From a view's bounds coordinates to its superview's, through its presentation transform about its
// centre (the layer's anchor).
Transform3D placementOf(const View& view) {
    const Rect b = view.presentationBounds();
    const Point c = view.presentationCenter();
    return Transform3D::translation(-b.x() - b.width() / 2, -b.y() - b.height() / 2, 0)
        .concat(view.layer().presentationTransform3D())
        .concat(Transform3D::translation(c.x, c.y, 0));
}

// Draws `face` (rendered flat) through `m` in thin vertical strips, each mapped by the affine transform
// that its projected corners give: exact for turns about the vertical axis, close for others.
void drawProjectedFace(cairo_t* cr, View& face, const Transform3D& m) {
    const Rect b = face.presentationBounds();
    if (b.width() <= 0 || b.height() <= 0) {
        return;
    }
    auto picture = Renderer::render(face, 2.0, Color::clear());
    const int strips = std::max(1, static_cast<int>(std::ceil(b.width() / 2)));
    const double h = b.height();
    for (int i = 0; i < strips; ++i) {
        const double x0 = b.width() * i / strips;
        const double x1 = b.width() * (i + 1) / strips;
        Point p00, p10, p01;
        if (!projectPoint(m, b.x() + x0, b.y(), p00) || !projectPoint(m, b.x() + x1, b.y(), p10) ||
            !projectPoint(m, b.x() + x0, b.y() + h, p01)) {
            continue;
        }
        const Point ax{(p10.x - p00.x) / (x1 - x0), (p10.y - p00.y) / (x1 - x0)};
        const Point ay{(p01.x - p00.x) / h, (p01.y - p00.y) / h};
        if (std::abs(ax.x * ay.y - ax.y * ay.x) < 1e-6) {
            continue; // edge-on
        }
        cairo_save(cr);
        cairo_matrix_t affine;
        cairo_matrix_init(&affine, ax.x, ax.y, ay.x, ay.y, p00.x - ax.x * x0, p00.y - ax.y * x0);
        cairo_transform(cr, &affine);
        // Hard-edged and a little wider than the strip, so neighbouring strips leave no seam.
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_rectangle(cr, x0, 0, x1 - x0 + 0.5, h);
        cairo_clip(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
        picture->drawInRect(cr, Rect(0, 0, b.width(), h));
        cairo_restore(cr);
    }
}

// A depth-keeping view: each child through its own 3-D placement followed by the view's, farthest first.
void drawDepthChildren(cairo_t* cr, View& view) {
    // Drawn into pictures of their own first: what the recorder would note is not where it lands.
    RenderRecorder::QuietScope quiet;
    const Transform3D toParent = placementOf(view);
    struct Face {
        ViewPtr view;
        Transform3D m;
        double depth;
    };
    std::vector<Face> faces;
    for (const auto& child : view.subviews()) {
        if (child->isHidden() || child->presentationAlpha() <= 0.001) {
            continue;
        }
        const Transform3D m = placementOf(*child).concat(toParent);
        const Rect b = child->presentationBounds();
        faces.push_back(Face{child, m, depthOf(m, b.midX(), b.midY())});
    }
    std::stable_sort(faces.begin(), faces.end(),
                     [](const Face& a, const Face& b) { return a.depth < b.depth; });
    for (const auto& face : faces) {
        drawProjectedFace(cr, *face.view, face.m);
    }
}

} // namespace depth_drawing

namespace {

// The clip of each drawing followed as views clip to their bounds, so that labels' text need not copy it.
namespace known_clip {

// Starts following the clip of `cr` when `clip` follows another drawing or target: from Cairo's own list,
// and only on a target of its own (no group, no device offset or scale), where the device space of `cr`
// is the target's pixels.
void follow(cairo_t* cr, TextLayoutCache::KnownClip& clip) {
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (clip.cr == cr && clip.target == target) {
        return;
    }
    clip.cr = cr;
    clip.target = target;
    clip.armed = false;
    double ox = 0, oy = 0, sx = 0, sy = 0;
    cairo_surface_get_device_offset(target, &ox, &oy);
    cairo_surface_get_device_scale(target, &sx, &sy);
    clip.known = target == cairo_get_target(cr) && ox == 0 && oy == 0 && sx == 1 && sy == 1 &&
                 TextLayoutCache::wholePixelClip(cr, clip.pixels);
}

// `cr` has just been clipped to `bounds` (user space) with corners of `radius`. The followed clip stays
// known where Cairo's is again one rectangle of whole pixels: a square-cornered box upright in device space
// on whole pixels, meeting the clip before.
void clipped(cairo_t* cr, TextLayoutCache::KnownClip& clip, const Rect& bounds, double radius) {
    if (!clip.known || clip.cr != cr || clip.target != cairo_get_group_target(cr)) {
        return;
    }
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    double x0 = bounds.minX(), y0 = bounds.minY(), x1 = bounds.maxX(), y1 = bounds.maxY();
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    const bool whole = [](std::initializer_list<double> vs) {
        return std::all_of(vs.begin(), vs.end(),
                           [](double v) { return v == std::floor(v) && std::abs(v) < 1e7; });
    }({x0, y0, x1, y1});
    const std::array<double, 4> box{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    const std::array<double, 4> cut{std::max(box[0], clip.pixels[0]), std::max(box[1], clip.pixels[1]),
                                    std::min(box[2], clip.pixels[2]), std::min(box[3], clip.pixels[3])};
    if (radius > 0 || m.xy != 0 || m.yx != 0 || !whole || cut[2] <= cut[0] || cut[3] <= cut[1]) {
        clip.known = false;
        return;
    }
    clip.pixels = cut;
}

} // namespace known_clip

// Puts back the followed clip as it was.
class KnownClipScope {
public:
    explicit KnownClipScope(TextLayoutCache::KnownClip& clip) : clip_(clip), outer_(clip) {}
    ~KnownClipScope() { clip_ = outer_; }
    KnownClipScope(const KnownClipScope&) = delete;
    KnownClipScope& operator=(const KnownClipScope&) = delete;

private:
    TextLayoutCache::KnownClip& clip_;
    const TextLayoutCache::KnownClip outer_;
};

#ifdef NDEBUG
std::atomic<bool> labelledPlaceholders{false};
#else
std::atomic<bool> labelledPlaceholders{true};
#endif

// What a release build shows for a missing picture: a soft tile with a small picture sign when there is
// room for one; no name, no cross.
void drawNeutralPlaceholder(cairo_t* cr, const Rect& r) {
    cairo_save(cr);
    Renderer::addRoundedRectPath(cr, r, std::min(4.0, std::min(r.width(), r.height()) / 4));
    cairo_set_source_rgba(cr, 0.93, 0.92, 0.90, 1);
    cairo_fill(cr);
    const double s = std::min(r.width(), r.height());
    if (s >= 16) {
        const double w = s * 0.5, h = s * 0.36, x = r.midX() - w / 2, y = r.midY() - h / 2;
        cairo_set_source_rgba(cr, 0.78, 0.76, 0.72, 1);
        cairo_set_line_width(cr, std::max(1.0, s * 0.03));
        Renderer::addRoundedRectPath(cr, Rect(x, y, w, h), s * 0.04);
        cairo_stroke(cr);
        cairo_move_to(cr, x + w * 0.1, y + h * 0.85);
        cairo_line_to(cr, x + w * 0.4, y + h * 0.4);
        cairo_line_to(cr, x + w * 0.6, y + h * 0.65);
        cairo_line_to(cr, x + w * 0.72, y + h * 0.5);
        cairo_line_to(cr, x + w * 0.9, y + h * 0.85);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

} // namespace

bool Renderer::labelsMissingPictures() {
    return labelledPlaceholders.load(std::memory_order_relaxed);
}

void Renderer::setLabelsMissingPictures(bool labels) {
    labelledPlaceholders.store(labels, std::memory_order_relaxed);
}

void Renderer::drawPlaceholder(cairo_t* cr, const Rect& r, const std::string& name) {
    if (r.width() <= 0 || r.height() <= 0) {
        return;
    }
    RenderRecorder* recorder = RenderRecorder::current();
    if (recorder) {
        recorder->willDrawPlaceholder(cr, r, name);
    }
    if (!labelsMissingPictures()) {
        drawNeutralPlaceholder(cr, r);
        return;
    }
    // Its label is part of the placeholder, not a text of the screen.
    RenderRecorder::QuietScope quiet;
    cairo_save(cr);
    cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
    cairo_set_source_rgba(cr, 0.85, 0.85, 0.85, 1);
    cairo_fill_preserve(cr);
    cairo_clip(cr);
    cairo_set_source_rgba(cr, 0.55, 0.55, 0.55, 1);
    cairo_set_line_width(cr, 0.5);
    cairo_move_to(cr, r.x(), r.y());
    cairo_line_to(cr, r.maxX(), r.maxY());
    cairo_move_to(cr, r.maxX(), r.y());
    cairo_line_to(cr, r.x(), r.maxY());
    cairo_stroke(cr);
    cairo_rectangle(cr, r.x() + 0.25, r.y() + 0.25, r.width() - 0.5, r.height() - 0.5);
    cairo_stroke(cr);
    double size = std::clamp(r.height() / 3, 5.0, 10.0);
    drawText(cr, name, Font::system(size), Color::rgb(60, 60, 60), r, TextAlignment::Center, 0,
             LineBreakMode::CharWrap);
    cairo_restore(cr);
}

// Kept layers: a view that keeps a layer (View::keepsLayer) is drawn into a picture of its own at the first
// frame that finds it unchanged since the frame before, and composed from it on later frames until a mark
// in its subtree (View::setNeedsDisplay). Composing gives the very pixels that drawing would, or the
// renderer draws instead: a layer is kept only when its pixels are each fully opaque or fully clear, it
// lands on whole device pixels without a transform, alpha, mask or shadow, the clip around it follows whole
// device pixels, and nothing in its subtree animates or is of a class whose drawing could change without a
// mark.
namespace kept_layers {

// The view whose layer is being drawn (drawn normally, not from its layer).
thread_local View* drawing = nullptr;
// STORYAPP_KEPT_LAYERS=0 in the environment draws every view of every frame (to compare pictures).
thread_local bool enabled = [] {
    const char* value = std::getenv("STORYAPP_KEPT_LAYERS");
    return !(value && std::string(value) == "0");
}();
thread_local Renderer::KeptLayerCounts keptCounts;

bool integral(double v) {
    return v == std::floor(v) && std::abs(v) < 1e7;
}

// Whether the clip of `cr` leaves the whole of `device` (device pixels) showing: drawing that the clip cuts
// through is drawn as usual (text drawn through a cut may take another path than text drawn whole).
bool wholeInsideClip(cairo_t* cr, const Rect& device) {
    const Rect clip = deviceClipOf(cr);
    return clip.minX() <= device.minX() && clip.minY() <= device.minY() && clip.maxX() >= device.maxX() &&
           clip.maxY() >= device.maxY();
}

// The clip of `cr` follows whole device pixels (or there is none).
bool pixelAlignedClip(cairo_t* cr) {
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    bool aligned = list->status == CAIRO_STATUS_SUCCESS;
    for (int i = 0; aligned && i < list->num_rectangles; ++i) {
        const cairo_rectangle_t& r = list->rectangles[i];
        Rect d = deviceRectOf(cr, Rect(r.x, r.y, r.width, r.height));
        aligned = integral(d.minX()) && integral(d.minY()) && integral(d.maxX()) && integral(d.maxY());
    }
    cairo_rectangle_list_destroy(list);
    return aligned;
}

// Nothing under `view` moves with the clock or draws state that no mark covers.
bool animates(View& view, const ViewKinds& kinds) {
    return view.hasRunningAnimations() || (kinds.image && static_cast<ImageView&>(view).isAnimating());
}

// Whether the subtree under `view` may be kept (see Renderer::drawKeptLayer), with the union of the frames
// in it, in `view`'s bounds coordinates, added to `extent`.
bool keepableSubtree(View& view, Rect& extent) {
    if (const ViewPtr& mask = view.layer().mask()) {
        Rect ignored;
        if (!kindsOf(*mask).marks || animates(*mask, kindsOf(*mask)) || !keepableSubtree(*mask, ignored)) {
            return false;
        }
    }
    for (const auto& sub : view.subviews()) {
        if (sub->isHidden()) continue;
        const ViewKinds kinds = kindsOf(*sub);
        if (!kinds.marks || animates(*sub, kinds) || !sub->transform().isIdentity() ||
            sub->layer().preservesDepth()) {
            return false;
        }
        const Rect b = sub->bounds();
        const Rect frame = sub->frame();
        Rect inner = frame;
        if (!sub->clipsToBounds()) {
            Rect own;
            if (!keepableSubtree(*sub, own)) return false;
            if (!own.isEmpty()) inner = inner.unionWith(own.offsetBy(frame.x() - b.x(), frame.y() - b.y()));
        } else {
            Rect ignored;
            if (!keepableSubtree(*sub, ignored)) return false;
        }
        extent = extent.isEmpty() ? inner : extent.unionWith(inner);
    }
    return true;
}

// Each pixel fully opaque or fully clear, and nothing on the outermost ring (drawing that may have gone
// past the layer's edge).
bool composesExactly(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int width = cairo_image_surface_get_width(surface),
              height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        const bool edgeRow = y == 0 || y == height - 1;
        for (int x = 0; x < width; ++x) {
            const uint32_t a = row[x] >> 24;
            if (a != 0 && (a != 255 || edgeRow || x == 0 || x == width - 1)) return false;
        }
    }
    return true;
}

} // namespace kept_layers

namespace light_views {
// STORYAPP_LIGHT_VIEWS=0 in the environment saves the whole drawing state round every view and every view's
// own drawing (to compare pictures).
thread_local bool light = [] {
    const char* value = std::getenv("STORYAPP_LIGHT_VIEWS");
    return !(value && std::string(value) == "0");
}();

// Whether setting `m` back gives the drawing state the inverse that a restore would: Cairo inverts a set
// matrix afresh but keeps the inverse step by step under translations, and the two agree bit for bit for
// translations under power-of-two scales.
bool putsBackExactly(const cairo_matrix_t& m) {
    int exponent = 0;
    return m.xy == 0 && m.yx == 0 && m.xx > 0 && m.yy > 0 && std::frexp(m.xx, &exponent) == 0.5 &&
           std::frexp(m.yy, &exponent) == 0.5;
}
} // namespace light_views

// Fills left out under what covers them. Before a view fills its background with an opaque colour into the
// frame's picture, the renderer looks through the subtree for what will be drawn over it opaquely, with
// nothing between the view and it that draws through an intermediate picture or a clip other than
// whole-pixel rectangles (alpha, a mask, a transform, depth, round corners): views whose drawing starts with
// their picture (ImageView and classes that say so), an opaque picture at its own size on whole pixels,
// which is copied pixel for pixel (pixelblit::drawUnscaled); subviews whose own fill is an opaque plain
// colour with square corners on whole pixels (a row, a cell's content, a screen's view), which sets every
// pixel of their bounds; and views declared to cover their bounds. Each of those replaces every pixel it
// lands on, whatever was drawn there before it, so the fill leaves out what they cover: the frame comes out
// the same, with the pixels written once instead of two or three times. Only in the pictures that render()
// and renderScreen() make, outside groups and kept layers, without a recorder (whose samples under texts
// would see the gaps), and only when the fill and the clip follow whole device pixels.
namespace covered_fills {

// The picture a frame is being drawn into, while render() or renderScreen() draws one.
thread_local cairo_surface_t* frame = nullptr;
// STORYAPP_COVERED_FILLS=0 in the environment fills everything (to compare pictures).
thread_local bool enabled = [] {
    const char* value = std::getenv("STORYAPP_COVERED_FILLS");
    return !(value && std::string(value) == "0");
}();
thread_local long leftOut = 0;
// Whether the rest of a fill is written straight into the picture (tests compare with Cairo's fill).
thread_local bool directFills = true;

// The classes declared by Renderer::setCoversOwnBounds on this thread, with their answers.
std::vector<std::pair<const std::type_info*, std::function<bool(View&)>>>& coveringClasses() {
    thread_local std::vector<std::pair<const std::type_info*, std::function<bool(View&)>>> declared;
    return declared;
}

// The device rectangle of `r` under `m` (no rotation), and whether it lies on whole pixels.
bool wholePixelRect(const cairo_matrix_t& m, const Rect& r, cairo_rectangle_int_t& out) {
    double x0 = r.x(), y0 = r.y(), x1 = r.maxX(), y1 = r.maxY();
    cairo_matrix_transform_point(&m, &x0, &y0);
    cairo_matrix_transform_point(&m, &x1, &y1);
    if (!kept_layers::integral(x0) || !kept_layers::integral(y0) || !kept_layers::integral(x1) ||
        !kept_layers::integral(y1) || x1 < x0 || y1 < y0) {
        return false;
    }
    out = {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
    return true;
}

cairo_rectangle_int_t intersection(const cairo_rectangle_int_t& a, const cairo_rectangle_int_t& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// A fill that may leave out covered pixels: an opaque plain colour with square corners.
bool mayLeaveOut(const Color& color, double radius) {
    return radius <= 0 && color.alpha() >= 1.0 && !color.patternImage();
}

// Adds to `covers` the device pixels that opaque pictures, opaque fills and views declared to cover their
// bounds in the subtrees of `view`'s subviews will be drawn over. `parent`: the user space of `view`'s
// bounds; `clip`: what the clips between let through.
void collect(View& view, const cairo_matrix_t& parent, const cairo_rectangle_int_t& clip,
             cairo_region_t* covers) {
    const auto& declared = coveringClasses();
    for (const ViewPtr& sub : view.subviews()) {
        const View& drawn = *sub;
        const ViewKinds kinds = kindsOf(*sub);
        const auto cover = std::find_if(declared.begin(), declared.end(),
                                        [&drawn](const auto& d) { return *d.first == typeid(drawn); });
        // drawView fills the sub's bounds with its background before anything of it is drawn: an opaque
        // plain colour with square corners sets each pixel there (as far as the clips let it).
        const bool filled = mayLeaveOut(sub->presentationBackgroundColor(), sub->layer().cornerRadius());
        // A view with nothing under it that is neither a picture copied first, an opaque fill nor a
        // declared cover (a label, a strip laid over a picture) covers nothing: passed by before its place
        // is worked out.
        if (sub->subviews().empty() && !kinds.pictureFirst && !filled && cover == declared.end()) {
            continue;
        }
        if (sub->isHidden() || sub->presentationAlpha() < 1.0 || sub->layer().mask() ||
            sub->layer().preservesDepth() || !sub->presentationTransform().isIdentity()) {
            continue; // not drawn, or drawn through an intermediate picture or a turned user space
        }
        // The sub's bounds space, placed as drawView places it.
        const Rect bounds = sub->presentationBounds();
        const Point c = sub->presentationCenter();
        cairo_matrix_t m = parent;
        cairo_matrix_translate(&m, c.x, c.y);
        cairo_matrix_translate(&m, -bounds.width() / 2, -bounds.height() / 2);
        if (bounds.x() != 0 || bounds.y() != 0) {
            cairo_matrix_translate(&m, -bounds.x(), -bounds.y());
        }
        cairo_rectangle_int_t inner = clip;
        if (sub->clipsToBounds()) {
            cairo_rectangle_int_t own;
            if (sub->layer().cornerRadius() > 0 || !wholePixelRect(m, bounds, own)) {
                continue;
            }
            inner = intersection(inner, own);
        }
        if (inner.width <= 0 || inner.height <= 0) {
            continue;
        }
        if (filled || cover != declared.end()) {
            cairo_rectangle_int_t own;
            if (wholePixelRect(m, bounds, own) && (filled || cover->second(*sub))) {
                const cairo_rectangle_int_t covered = intersection(own, inner);
                if (covered.width > 0 && covered.height > 0) {
                    cairo_region_union_rectangle(covers, &covered);
                }
                // Whatever its subtree covers lies inside its own clip, covered already.
                if (filled && sub->clipsToBounds()) {
                    continue;
                }
            }
        }
        if (kinds.pictureFirst) {
            auto& imageView = static_cast<ImageView&>(*sub);
            const ImagePtr picture = imageView.currentImage();
            cairo_rectangle_int_t placed;
            // As ImageView::draw places it, and as pixelblit::drawUnscaled copies it.
            if (picture && !picture->isResizable() && picture->isOpaque() &&
                cairo_image_surface_get_format(picture->surface()) == CAIRO_FORMAT_ARGB32 &&
                wholePixelRect(m, contentRect(imageView.contentMode(), picture->size(), imageView.bounds()),
                               placed) &&
                placed.width == picture->pixelWidth() && placed.height == picture->pixelHeight()) {
                const cairo_rectangle_int_t covered = intersection(placed, inner);
                if (covered.width > 0 && covered.height > 0) {
                    cairo_region_union_rectangle(covers, &covered);
                }
            }
        }
        collect(*sub, m, inner, covers);
    }
}

// The clip of `cr` in device pixels, when it is made of whole-pixel rectangles (null otherwise). Cairo
// gives the clip cut to the target's extents, so the region never reaches past the picture.
cairo_region_t* clipRegion(cairo_t* cr) {
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    cairo_region_t* region = nullptr;
    if (list->status == CAIRO_STATUS_SUCCESS) {
        region = cairo_region_create();
        for (int i = 0; i < list->num_rectangles; ++i) {
            const cairo_rectangle_t& r = list->rectangles[i];
            const Rect d = deviceRectOf(cr, Rect(r.x, r.y, r.width, r.height));
            if (!kept_layers::integral(d.minX()) || !kept_layers::integral(d.minY()) ||
                !kept_layers::integral(d.maxX()) || !kept_layers::integral(d.maxY())) {
                cairo_region_destroy(region);
                region = nullptr;
                break;
            }
            const cairo_rectangle_int_t pixels{static_cast<int>(d.minX()), static_cast<int>(d.minY()),
                                               static_cast<int>(d.width()), static_cast<int>(d.height())};
            cairo_region_union_rectangle(region, &pixels);
        }
    }
    cairo_rectangle_list_destroy(list);
    return region;
}

// Smaller fills cost less than looking through their subtrees.
constexpr long kSmallestLookedThrough = 128 * 128;

// Fills `rect` (user space of `cr`, the bounds space of `owner`'s subviews' superview) with the opaque
// `color`, leaving out the pixels that pictures under `owner` will cover; false when it cannot tell (the
// caller fills as usual). `subviewClip`: where `owner` clips its subviews to when that clip is not in
// effect yet (the root of render(), whose background is filled before it is drawn); `ownFill`: where
// `owner` itself then fills with an opaque plain colour (the root of render() again).
bool fillAround(cairo_t* cr, View& owner, const Color& color, const Rect& rect,
                const Rect* subviewClip = nullptr, const Rect* ownFill = nullptr) {
    if (!enabled || !frame || cairo_get_group_target(cr) != frame || RenderRecorder::current() ||
        !pixelblit::isEnabled() || (owner.subviews().empty() && !ownFill)) {
        return false;
    }
    double offsetX = 0, offsetY = 0, scaleX = 0, scaleY = 0;
    cairo_surface_get_device_offset(frame, &offsetX, &offsetY);
    cairo_surface_get_device_scale(frame, &scaleX, &scaleY);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    cairo_rectangle_int_t filled;
    if (offsetX != 0 || offsetY != 0 || scaleX != 1 || scaleY != 1 || m.xy != 0 || m.yx != 0 || m.xx <= 0 ||
        m.yy <= 0 || !wholePixelRect(m, rect, filled) ||
        static_cast<long>(filled.width) * filled.height < kSmallestLookedThrough) {
        return false;
    }
    cairo_rectangle_int_t clip = filled;
    if (subviewClip) {
        cairo_rectangle_int_t own;
        if (!wholePixelRect(m, *subviewClip, own)) {
            return false;
        }
        clip = intersection(clip, own);
    }
    cairo_region_t* shown = clipRegion(cr);
    if (!shown) {
        return false;
    }
    cairo_region_t* covers = cairo_region_create();
    cairo_rectangle_int_t own{0, 0, 0, 0};
    if (ownFill && wholePixelRect(m, *ownFill, own)) {
        own = intersection(own, filled);
        cairo_region_union_rectangle(covers, &own);
    }
    // Under a fill of the owner's own that covers all of this one, its subtree has nothing more to give.
    if (own.x != filled.x || own.y != filled.y || own.width != filled.width || own.height != filled.height) {
        collect(owner, m, clip, covers);
    }
    if (cairo_region_is_empty(covers)) {
        cairo_region_destroy(covers);
        cairo_region_destroy(shown);
        return false;
    }
    cairo_region_t* rest = cairo_region_create_rectangle(&filled);
    cairo_region_subtract(rest, covers);
    long covered = 0;
    for (int i = 0, n = cairo_region_num_rectangles(covers); i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(covers, i, &r);
        covered += static_cast<long>(r.width) * r.height;
    }
    leftOut += covered;
    // What the clip lets through of the rest, written straight into the picture where that sets the pixels
    // Cairo's fill would (an opaque colour laid over or copied); through Cairo otherwise.
    cairo_region_intersect(rest, shown);
    cairo_region_destroy(shown);
    const cairo_operator_t op = cairo_get_operator(cr);
    if (directFills && (op == CAIRO_OPERATOR_OVER || op == CAIRO_OPERATOR_SOURCE) &&
        pixelblit::fillOpaque(frame, rest, color.red(), color.green(), color.blue(), color.alpha())) {
        cairo_region_destroy(rest);
        cairo_region_destroy(covers);
        return true;
    }
    cairo_save(cr);
    cairo_identity_matrix(cr);
    for (int i = 0, n = cairo_region_num_rectangles(rest); i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(rest, i, &r);
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    }
    cairo_set_source_rgba(cr, color.red(), color.green(), color.blue(), color.alpha());
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_region_destroy(rest);
    cairo_region_destroy(covers);
    return true;
}

// Marks the picture a frame is drawn into while it lives.
class FrameScope {
public:
    explicit FrameScope(cairo_surface_t* surface) : outer_(frame) { frame = surface; }
    ~FrameScope() { frame = outer_; }
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;

private:
    cairo_surface_t* outer_;
};

} // namespace covered_fills

void Renderer::setLightViews(bool light) {
    light_views::light = light;
}

bool Renderer::lightViews() {
    return light_views::light;
}

void Renderer::setDrawingPutsBack(const std::type_info& type) {
    auto& declared = declaredPuttingBack();
    if (std::find(declared.begin(), declared.end(), &type) == declared.end()) {
        declared.push_back(&type);
    }
}

void Renderer::setLeavesOutCoveredFills(bool leaves) {
    covered_fills::enabled = leaves;
}

void Renderer::setFillsDirectly(bool direct) {
    covered_fills::directFills = direct;
}

void Renderer::setCoversOwnBounds(const std::type_info& type, std::function<bool(View&)> covers) {
    auto& declared = covered_fills::coveringClasses();
    const auto known = std::find_if(declared.begin(), declared.end(),
                                    [&type](const auto& entry) { return *entry.first == type; });
    if (known != declared.end()) {
        known->second = std::move(covers);
    } else {
        declared.emplace_back(&type, std::move(covers));
    }
}

long Renderer::coveredFillPixels() {
    return covered_fills::leftOut;
}

Renderer::KeptLayerCounts Renderer::keptLayerCounts() {
    return kept_layers::keptCounts;
}

void Renderer::setKeepsLayers(bool keeps) {
    kept_layers::enabled = keeps;
}

bool Renderer::drawKeptLayer(cairo_t* cr, View& view) {
    using namespace kept_layers;
    using State = View::KeptLayerState;
    if (!enabled || drawing == &view || view.keptLayerState_ == State::Refused || RenderRecorder::current()) {
        return false;
    }
    if (view.keptLayerState_ == State::Stale) {
        // Just changed: drawn as usual this time, and into a layer at the next frame that finds it unchanged
        // (a row that changes on every frame, as while a list is flicked, is never drawn twice).
        view.keptLayerState_ = State::Unchanged;
        return false;
    }
    if (view.presentationAlpha() < 1.0 || view.layer().mask() || view.layer().shadowOpacity() > 0 ||
        view.layer().preservesDepth() || !view.presentationTransform().isIdentity()) {
        return false;
    }
    // Where the view's bounds origin lands, placed exactly as drawView places it.
    const Rect bounds = view.presentationBounds();
    const Point c = view.presentationCenter();
    cairo_matrix_t parent;
    cairo_get_matrix(cr, &parent);
    cairo_save(cr);
    cairo_translate(cr, c.x, c.y);
    cairo_translate(cr, -bounds.width() / 2, -bounds.height() / 2);
    cairo_matrix_t at;
    cairo_get_matrix(cr, &at);
    cairo_restore(cr);
    cairo_surface_t* target = cairo_get_group_target(cr);
    double offsetX = 0, offsetY = 0;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    const double scale = at.xx;
    if (at.xy != 0 || at.yx != 0 || at.yy != scale || scale <= 0 || !integral(at.x0 + offsetX) ||
        !integral(at.y0 + offsetY) || !pixelAlignedClip(cr) ||
        !wholeInsideClip(cr, Rect(at.x0, at.y0, bounds.width() * scale, bounds.height() * scale))) {
        return false;
    }
    if (view.keptLayerState_ != State::Current || view.keptLayerScale_ != scale) {
        const ViewKinds kinds = kindsOf(view);
        Rect extent(0, 0, bounds.width(), bounds.height());
        Rect inner;
        if (!kinds.marks || animates(view, kinds) || !keepableSubtree(view, inner)) {
            // Refused until a mark: then it is looked at again.
            view.keptLayerState_ = State::Refused;
            return false;
        }
        if (!view.clipsToBounds() && !inner.isEmpty()) {
            extent = extent.unionWith(inner.offsetBy(-bounds.x(), -bounds.y()));
        }
        ++keptCounts.drawn;
        // One clear pixel round it shows whether anything went past the extent.
        const Rect pixels(std::floor(extent.minX() * scale) - 1, std::floor(extent.minY() * scale) - 1,
                          std::ceil(extent.maxX() * scale) - std::floor(extent.minX() * scale) + 2,
                          std::ceil(extent.maxY() * scale) - std::floor(extent.minY() * scale) + 2);
        const int w = static_cast<int>(pixels.width()), h = static_cast<int>(pixels.height());
        if (w <= 2 || h <= 2 || static_cast<double>(w) * h > 4096.0 * 4096.0) return false;
        if (view.keptLayer_ && (cairo_image_surface_get_width(view.keptLayer_) != w ||
                                cairo_image_surface_get_height(view.keptLayer_) != h)) {
            cairo_surface_destroy(view.keptLayer_);
            view.keptLayer_ = nullptr;
        }
        if (!view.keptLayer_) {
            view.keptLayer_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        }
        cairo_t* layer = cairo_create(view.keptLayer_);
        cairo_set_operator(layer, CAIRO_OPERATOR_CLEAR);
        cairo_paint(layer);
        cairo_set_operator(layer, CAIRO_OPERATOR_OVER);
        // The superview's user space, moved so that the bounds origin lands on (-pixels.x, -pixels.y).
        cairo_matrix_t m = parent;
        m.x0 = parent.x0 - at.x0 - pixels.x();
        m.y0 = parent.y0 - at.y0 - pixels.y();
        cairo_set_matrix(layer, &m);
        View* outerDrawing = drawing;
        drawing = &view;
        drawView(layer, view, false);
        drawing = outerDrawing;
        cairo_destroy(layer);
        if (!composesExactly(view.keptLayer_)) {
            // Drawn again where it belongs, and as usual until a mark.
            view.keptLayerState_ = State::Refused;
            return false;
        }
        view.keptLayerState_ = State::Current;
        view.keptLayerScale_ = scale;
        view.keptLayerRect_ = pixels;
    } else {
        ++keptCounts.composed;
    }
    // Drawing past the bounds that the clip cuts through (the layer's outer ring is clear).
    if (!wholeInsideClip(cr, view.keptLayerRect_.insetBy(1, 1).offsetBy(at.x0, at.y0))) {
        return false;
    }
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, view.keptLayer_, at.x0 + view.keptLayerRect_.x(),
                             at.y0 + view.keptLayerRect_.y());
    cairo_paint(cr);
    cairo_restore(cr);
    return true;
}

void Renderer::drawView(cairo_t* cr, View& view, bool asRoot) {
    if (view.isHidden()) {
        return;
    }
    double alpha = asRoot ? 1.0 : view.presentationAlpha();
    if (alpha <= 0.001) {
        return;
    }
    if (!asRoot && outsidePartialFrame(cr, view)) {
        return;
    }
    if (!asRoot && view.keepsLayer() && drawKeptLayer(cr, view)) {
        return;
    }
    const ViewKinds kinds = kindsOf(view);
    if (!asRoot && view.layer().preservesDepth()) {
        depth_drawing::drawDepthChildren(cr, view);
        return;
    }
    // The clip as followed for the labels' text (TextLayoutCache::KnownClip), put back on the way out.
    TextLayoutCache::KnownClip& clipNow = TextLayoutCache::knownClip();
    const KnownClipScope clipScope(clipNow);
    known_clip::follow(cr, clipNow);
    Rect bounds = view.presentationBounds();
    const Layer& layer = view.layer();
    const bool shadow = layer.shadowOpacity() > 0 && !layer.shadowColor().isClear();
    const bool group = alpha < 1.0 || layer.mask();
    // The border is drawn outside the view's clip; without one, the outer restore drops the clip.
    const bool border = layer.borderWidth() > 0 && !layer.borderColor().isClear();
    const Color background = view.presentationBackgroundColor();
    // A view without a clip, group, shadow, border or transform changes only the matrix and, by its fill
    // and scroll indicators, the source (its own drawing is saved apart or puts back what it changes):
    // those two are put back by hand instead of saving the whole drawing state (which copies the clip) for
    // each such view, the source only when the view has a fill or indicators.
    cairo_matrix_t outerMatrix;
    cairo_get_matrix(cr, &outerMatrix);
    const bool light = light_views::light && !asRoot && !view.clipsToBounds() && !shadow && !group &&
                       !border && view.presentationTransform().isIdentity() &&
                       light_views::putsBackExactly(outerMatrix);
    cairo_pattern_t* outerSource = nullptr;
    if (light) {
        if (!background.isClear() || kinds.scroll) {
            outerSource = cairo_pattern_reference(cairo_get_source(cr));
        }
    } else {
        cairo_save(cr);
    }
    if (!asRoot) {
        Point c = view.presentationCenter();
        AffineTransform t = view.presentationTransform();
        cairo_translate(cr, c.x, c.y);
        // Multiplying by the identity changes nothing, so it is left out.
        if (!t.isIdentity()) {
            cairo_matrix_t m;
            cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
            cairo_transform(cr, &m);
        }
        cairo_translate(cr, -bounds.width() / 2, -bounds.height() / 2);
    }
    if (bounds.x() != 0 || bounds.y() != 0) {
        cairo_translate(cr, -bounds.x(), -bounds.y());
    }
    double radius = layer.cornerRadius();

    if (shadow) {
        Color sc = layer.shadowColor();
        Rect sr = bounds.offsetBy(layer.shadowOffset().width, layer.shadowOffset().height);
        // A soft edge: a few widening rings of falling opacity stand in for the blur.
        int rings = std::max(1, static_cast<int>(std::ceil(layer.shadowRadius())));
        for (int i = rings; i >= 0; --i) {
            Renderer::addRoundedRectPath(cr, sr.insetBy(-i, -i), radius + i);
            cairo_set_source_rgba(cr, sc.red(), sc.green(), sc.blue(),
                                  sc.alpha() * layer.shadowOpacity() * alpha / (rings + 1));
            cairo_fill(cr);
        }
    }

    if (group) {
        cairo_push_group(cr);
    }
    if (border) {
        cairo_save(cr);
    }
    if (view.clipsToBounds()) {
        Renderer::addRoundedRectPath(cr, bounds, radius);
        cairo_clip(cr);
        known_clip::clipped(cr, clipNow, bounds, radius);
    }
    if (!covered_fills::mayLeaveOut(background, radius) ||
        !covered_fills::fillAround(cr, view, background, bounds)) {
        fillColor(cr, background, bounds, radius);
    }
    // A class that says it draws nothing is drawn all the same when every view saves (the reference).
    if (!kinds.plain && !(light_views::light && kinds.drawsNothing)) {
        // Labels and picture views save what they change themselves: a second save round them is left out.
        const bool saves = !light_views::light || !kinds.putsBack;
        if (saves) {
            cairo_save(cr);
        }
        RenderRecorder::ContentScope content(view);
        // A label changes no clip while it draws: its text may take the clip from what is followed here.
        clipNow.armed = *kinds.type == typeid(Label);
        view.draw(cr, bounds);
        clipNow.armed = false;
        std::string missing;
        if (kinds.image && missingByName(view, missing)) {
            drawPlaceholder(cr, bounds, missing);
        }
        if (kinds.button) {
            auto& button = static_cast<Button&>(view);
            std::string bg = button.currentBackgroundImageName();
            if (!bg.empty() && !button.currentBackgroundImage()) {
                drawPlaceholder(cr, bounds, bg);
            }
        }
        if (saves) {
            cairo_restore(cr);
        }
        // The path is no part of the saved state: one the drawing left unfilled would join the next fill.
        cairo_new_path(cr);
    }
    const std::vector<ViewPtr>& live = view.subviews();
    const bool layered = std::any_of(live.begin(), live.end(), [&live](const ViewPtr& sub) {
        return sub->layer().zPosition() != live.front()->layer().zPosition();
    });
    if (layered) {
        std::vector<ViewPtr> subs = live;
        std::stable_sort(subs.begin(), subs.end(), [](const ViewPtr& a, const ViewPtr& b) {
            return a->layer().zPosition() < b->layer().zPosition();
        });
        for (auto& sub : subs) {
            drawView(cr, *sub, false);
        }
    } else {
        // In order, each held while it draws (drawing does not change the tree; the index keeps this safe
        // even if it did).
        for (size_t i = 0; i < view.subviews().size(); ++i) {
            const ViewPtr sub = view.subviews()[i];
            drawView(cr, *sub, false);
        }
    }
    if (auto* scroll = kinds.scroll ? static_cast<ScrollView*>(&view) : nullptr;
        scroll && scroll->scrollIndicatorsVisible()) {
        // The indicators sit over the content, inside the scroll view's clip.
        for (const Rect& bar :
             {scroll->verticalScrollIndicatorFrame(), scroll->horizontalScrollIndicatorFrame()}) {
            if (bar.width() <= 0 || bar.height() <= 0) continue;
            Renderer::addRoundedRectPath(cr, bar, std::min(bar.width(), bar.height()) / 2);
            cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
            cairo_fill(cr);
        }
    }
    if (border) {
        cairo_restore(cr);
        double w = layer.borderWidth();
        Renderer::addRoundedRectPath(cr, bounds.insetBy(w / 2, w / 2), std::max(0.0, radius - w / 2));
        Color bc = layer.borderColor();
        cairo_set_source_rgba(cr, bc.red(), bc.green(), bc.blue(), bc.alpha());
        cairo_set_line_width(cr, w);
        cairo_stroke(cr);
    }
    if (group) {
        cairo_pattern_t* content = cairo_pop_group(cr);
        if (layer.mask()) {
            cairo_push_group(cr);
            {
                RenderRecorder::QuietScope quiet; // the mask's drawing is never seen as such
                drawView(cr, *layer.mask(), false);
            }
            cairo_pattern_t* mask = cairo_pop_group(cr);
            cairo_push_group(cr);
            cairo_set_source(cr, content);
            cairo_mask(cr, mask);
            cairo_pattern_t* masked = cairo_pop_group(cr);
            cairo_set_source(cr, masked);
            cairo_paint_with_alpha(cr, alpha);
            cairo_pattern_destroy(masked);
            cairo_pattern_destroy(mask);
        } else {
            cairo_set_source(cr, content);
            cairo_paint_with_alpha(cr, alpha);
        }
        cairo_pattern_destroy(content);
    }
    if (light) {
        cairo_set_matrix(cr, &outerMatrix);
        if (outerSource) {
            cairo_set_source(cr, outerSource);
            cairo_pattern_destroy(outerSource);
        }
    } else {
        cairo_restore(cr);
    }
}

ImagePtr Renderer::render(View& view, double scale, const Color& background) {
    view.layoutIfNeeded();
    Rect b = view.bounds();
    int w = std::max(1, static_cast<int>(std::ceil(b.width() * scale)));
    int h = std::max(1, static_cast<int>(std::ceil(b.height() * scale)));
    // drawAlone fills the whole picture first: an opaque plain colour on whole pixels sets every pixel.
    const bool covered = background.alpha() >= 1.0 && !background.patternImage() && b.width() * scale >= 1 &&
                         b.height() * scale >= 1 && wholePixels(b.size, scale);
    cairo_surface_t* s = framePicture(w, h, covered);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, scale, scale);
    {
        covered_fills::FrameScope frame(s);
        drawAlone(cr, view, background);
    }
    cairo_destroy(cr);
    return surfaceToImage(s, scale);
}

void Renderer::drawAlone(cairo_t* cr, View& view, const Color& background) {
    view.layoutIfNeeded();
    Rect b = view.bounds();
    cairo_save(cr);
    // The root's subviews lie in its bounds space: moved by the bounds origin and back, as drawView does.
    const Rect whole(0, 0, b.width(), b.height());
    const Rect drawn = view.presentationBounds();
    bool filled = false;
    // Not when the root is not drawn, draws its subviews through a mask, or clips them to round corners.
    if (covered_fills::mayLeaveOut(background, 0) && b.x() == 0 && b.y() == 0 && drawn.x() == 0 &&
        drawn.y() == 0 && !view.isHidden() && !view.layer().mask() &&
        !(view.clipsToBounds() && view.layer().cornerRadius() > 0)) {
        const Rect ownClip(0, 0, drawn.width(), drawn.height());
        // drawView fills the root's bounds next (with no alpha or group of its own as the root).
        const bool ownFill =
            covered_fills::mayLeaveOut(view.presentationBackgroundColor(), view.layer().cornerRadius());
        filled =
            covered_fills::fillAround(cr, view, background, whole, view.clipsToBounds() ? &ownClip : nullptr,
                                      ownFill ? &ownClip : nullptr);
    }
    if (!filled) {
        fillColor(cr, background, whole, 0);
    }
    cairo_translate(cr, b.x(), b.y());
    drawView(cr, view, true);
    cairo_restore(cr);
}

ImagePtr Renderer::renderScreen(double scale) {
    Rect screen = Screen::main().bounds();
    int w = static_cast<int>(std::ceil(screen.width() * scale));
    int h = static_cast<int>(std::ceil(screen.height() * scale));
    // drawScreen paints the screen black first: on whole pixels that sets every pixel.
    cairo_surface_t* s =
        framePicture(w, h, screen.x() == 0 && screen.y() == 0 && wholePixels(screen.size, scale));
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, scale, scale);
    {
        covered_fills::FrameScope frame(s);
        drawScreen(cr);
    }
    cairo_destroy(cr);
    return surfaceToImage(s, scale);
}

void Renderer::drawScreen(cairo_t* cr) {
    cairo_save(cr);
    Rect screen = Screen::main().bounds();
    cairo_rectangle(cr, screen.x(), screen.y(), screen.width(), screen.height());
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    auto& app = Application::shared();
    for (auto& window : app.windows()) {
        if (window->isHidden()) {
            continue;
        }
        window->layoutIfNeeded();
        drawView(cr, *window, false);
    }
    if (!app.isStatusBarHidden()) {
        bool light = app.statusBarStyle() == StatusBarStyle::LightContent;
        // The status bar runs along the top of the interface: for a screen laid out on its side (a
        // full-screen video) that is the portrait screen's right edge, the bar turned with the interface.
        double barWidth = 320;
        if (interfaceTurned()) {
            cairo_translate(cr, screen.maxX(), screen.y());
            cairo_rotate(cr, kPi / 2);
            barWidth = screen.height();
        }
        drawText(cr, "9:41", Font::boldSystem(12), light ? Color::whiteColor() : Color::black(),
                 Rect(0, 0, barWidth, 20), TextAlignment::Center, 1, LineBreakMode::Clip);
    }
    cairo_restore(cr);
}

core::Status Renderer::writePng(View& view, const std::string& path, double scale) {
    return render(view, scale)->writePng(path);
}

core::Status Renderer::writeScreenPng(const std::string& path, double scale) {
    return renderScreen(scale)->writePng(path);
}

void Renderer::addRoundedRectPath(cairo_t* cr, const Rect& r, double radius) {
    radius = std::min({radius, r.width() / 2, r.height() / 2});
    if (radius <= 0) {
        cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
        return;
    }
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.maxX() - radius, r.y() + radius, radius, -kPi / 2, 0);
    cairo_arc(cr, r.maxX() - radius, r.maxY() - radius, radius, 0, kPi / 2);
    cairo_arc(cr, r.x() + radius, r.maxY() - radius, radius, kPi / 2, kPi);
    cairo_arc(cr, r.x() + radius, r.y() + radius, radius, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

} // namespace ui
