// Drawing a view tree: each view placed, clipped, filled and drawn with its subviews (drawView), and the
// pictures of a view alone and of the whole screen. Kept layers, covered fills, placeholders and drawing
// through 3-D transforms are in Renderer+*.cpp, the recorder in RenderRecorder.cpp.
#include "platform/ui/Renderer.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageMemoryBudget.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer+Internals.h"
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

// The classes declared by Renderer::setDrawingPutsBack on this thread.
std::vector<const std::type_info*>& declaredPuttingBack() {
    thread_local std::vector<const std::type_info*> declared;
    return declared;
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

} // namespace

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
    ImageMemoryBudget::FrameScope pictures;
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
    ImageMemoryBudget::FrameScope pictures;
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
        drawText(cr, Application::statusBarTime(), Font::boldSystem(12),
                 light ? Color::whiteColor() : Color::black(), Rect(0, 0, barWidth, 20),
                 TextAlignment::Center, 1, LineBreakMode::Clip);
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
