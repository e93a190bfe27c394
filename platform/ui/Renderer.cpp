#include "platform/ui/Renderer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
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

ImagePtr surfaceToImage(cairo_surface_t* s, double scale) {
    cairo_surface_flush(s);
    auto image = std::make_shared<const Image>(s, scale);
    cairo_surface_destroy(s);
    return image;
}

bool missingByName(View& view, std::string& name) {
    if (auto* iv = dynamic_cast<ImageView*>(&view)) {
        if (!iv->currentImage() && !iv->imageName().empty()) {
            name = iv->imageName();
            return true;
        }
    }
    return false;
}

} // namespace

void Renderer::drawPlaceholder(cairo_t* cr, const Rect& r, const std::string& name) {
    if (r.width() <= 0 || r.height() <= 0) {
        return;
    }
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

void Renderer::drawView(cairo_t* cr, View& view, bool asRoot) {
    if (view.isHidden()) {
        return;
    }
    double alpha = asRoot ? 1.0 : view.presentationAlpha();
    if (alpha <= 0.001) {
        return;
    }
    Rect bounds = view.presentationBounds();
    const Layer& layer = view.layer();
    cairo_save(cr);
    if (!asRoot) {
        Point c = view.presentationCenter();
        AffineTransform t = view.presentationTransform();
        cairo_translate(cr, c.x, c.y);
        cairo_matrix_t m;
        cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
        cairo_transform(cr, &m);
        cairo_translate(cr, -bounds.width() / 2, -bounds.height() / 2);
    }
    cairo_translate(cr, -bounds.x(), -bounds.y());
    double radius = layer.cornerRadius();

    if (layer.shadowOpacity() > 0 && !layer.shadowColor().isClear()) {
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

    bool group = alpha < 1.0 || layer.mask();
    if (group) {
        cairo_push_group(cr);
    }
    cairo_save(cr);
    if (view.clipsToBounds()) {
        Renderer::addRoundedRectPath(cr, bounds, radius);
        cairo_clip(cr);
    }
    fillColor(cr, view.presentationBackgroundColor(), bounds, radius);
    cairo_save(cr);
    view.draw(cr, bounds);
    std::string missing;
    if (missingByName(view, missing)) {
        drawPlaceholder(cr, bounds, missing);
    }
    if (auto* button = dynamic_cast<Button*>(&view)) {
        std::string bg = button->currentBackgroundImageName();
        if (!bg.empty() && !button->currentBackgroundImage()) {
            drawPlaceholder(cr, bounds, bg);
        }
    }
    cairo_restore(cr);
    std::vector<ViewPtr> subs = view.subviews();
    std::stable_sort(subs.begin(), subs.end(), [](const ViewPtr& a, const ViewPtr& b) {
        return a->layer().zPosition() < b->layer().zPosition();
    });
    for (auto& sub : subs) {
        drawView(cr, *sub, false);
    }
    cairo_restore(cr);
    if (layer.borderWidth() > 0 && !layer.borderColor().isClear()) {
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
            drawView(cr, *layer.mask(), false);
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
    cairo_restore(cr);
}

ImagePtr Renderer::render(View& view, double scale, const Color& background) {
    view.layoutIfNeeded();
    Rect b = view.bounds();
    int w = std::max(1, static_cast<int>(std::ceil(b.width() * scale)));
    int h = std::max(1, static_cast<int>(std::ceil(b.height() * scale)));
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, scale, scale);
    fillColor(cr, background, Rect(0, 0, b.width(), b.height()), 0);
    cairo_translate(cr, b.x(), b.y());
    drawView(cr, view, true);
    cairo_destroy(cr);
    return surfaceToImage(s, scale);
}

ImagePtr Renderer::renderScreen(double scale) {
    Rect screen = Screen::main().bounds();
    int w = static_cast<int>(std::ceil(screen.width() * scale));
    int h = static_cast<int>(std::ceil(screen.height() * scale));
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, scale, scale);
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
        drawText(cr, "9:41", Font::boldSystem(12), light ? Color::whiteColor() : Color::black(),
                 Rect(0, 0, 320, 20), TextAlignment::Center, 1, LineBreakMode::Clip);
    }
    cairo_destroy(cr);
    return surfaceToImage(s, scale);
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
