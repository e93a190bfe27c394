/*
 * Draws a single label whose text shrinks to its width and sits on a blurred copy of itself. Each
 * draw fits the font once and uses it for both layers, so the glow lines up with the letters. The
 * blur is worked out afresh in off-screen cairo surfaces, while the underline is a subview and
 * takes no part in this drawing.
 */
#include "app/library/MWRankLabel.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/ImageProcessing.h"
#include "platform/ui/Renderer.h"

MWRankLabel::MWRankLabel(ui::Rect frame) : ui::Label(frame) {
    setBackgroundColor(ui::Color::clear());
    setFont(ui::Font::boldSystem(kFontSize));
    setAdjustsFontSizeToFitWidth(true);
    setTextAlignment(ui::TextAlignment::Center);
    setShadowColor(ui::Color(0, 0, 0, 0.75));
    setShadowOffset(ui::Size{0, 0});
    setAlpha(0.9);
    setTextColor(ui::Color::whiteColor());
    // Inset 20 points on both sides, along the bottom 3 points: a 191 by 40 row puts it at x 20, y
    // 37, 151 wide.
    underlineImageView_ = ui::make<ui::ImageView>(ui::Rect(20, frame.height() - 3, frame.width() - 40, 3));
    underlineImageView_->setImageNamed(kUnderlineImage);
    addSubview(underlineImageView_);
}

void MWRankLabel::setSelected(bool selected) {
    selected_ = selected;
    setTextColor(selected ? selectedTextColor() : ui::Color::whiteColor());
    underlineImageView_->setImageNamed(selected ? kSelectedUnderlineImage : kUnderlineImage);
}

ui::Font MWRankLabel::fittedFont() const {
    const double width = font().widthOfText(text());
    const double available = bounds().width();
    if (!adjustsFontSizeToFitWidth() || width <= available || width <= 0) {
        return font();
    }
    // The size is scaled by the overflow and rounded down to a whole point. At 22 points in a
    // width of 191, text 220 wide gives 19.1, so 19; text 250 wide gives 16.8, so 16, which the
    // minimum raises to 17.
    return font().withSize(std::max(minimumFontSize_, std::floor(font().pointSize() * available / width)));
}

void MWRankLabel::drawBlurredShadow(cairo_t* cr, const ui::Font& font) const {
    // Drawn into a picture of its own at the oversampled resolution, blurred there (three box passes come
    // close to a Gaussian), then laid under the text.
    double sx = 1, sy = 0;
    // The length of a transformed unit vector is the device scale, even under rotation. A device
    // scale of 2 with oversampling 2 gives 4 pixels per point.
    cairo_user_to_device_distance(cr, &sx, &sy);
    const double scale = std::max(1.0, std::hypot(sx, sy)) * oversampling_;
    // Room on every side for the blur to spread beyond the bounds; without it the glow would be
    // cut off at the edges.
    const double pad = std::ceil(shadowBlur_);
    const ui::Rect b = bounds();
    const int w = static_cast<int>(std::ceil((b.width() + 2 * pad) * scale));
    const int h = static_cast<int>(std::ceil((b.height() + 2 * pad) * scale));
    if (w <= 0 || h <= 0) {
        return;
    }
    cairo_surface_t* drawn = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_t* spare = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    {
        cairo_t* own = cairo_create(drawn);
        cairo_scale(own, scale, scale);
        cairo_translate(own, pad + shadowOffset().width, pad + shadowOffset().height);
        ui::RenderRecorder::QuietScope quiet; // the shadow is no text of its own for the audits
        ui::drawText(own, text(), font, shadowColor(), b, textAlignment(), numberOfLines(), lineBreakMode());
        cairo_destroy(own);
    }
    // Cairo must finish its pending drawing before the pixels are read directly, and be told
    // afterwards, by the mark-dirty call, that they were changed.
    cairo_surface_flush(drawn);
    // Always odd, so the box has a centre pixel: blur 4 at scale 4 gives 5.33, rounded to 5, hence
    // 11.
    const int kernel = std::max(1, static_cast<int>(std::lround(shadowBlur_ * scale / 3)) * 2 + 1);
    ui::imaging::Buffer a{cairo_image_surface_get_data(drawn), w, h,
                          static_cast<size_t>(cairo_image_surface_get_stride(drawn))};
    ui::imaging::Buffer c{cairo_image_surface_get_data(spare), w, h,
                          static_cast<size_t>(cairo_image_surface_get_stride(spare))};
    // The passes swap source and target, so the third result lands in the spare surface, the one
    // painted below. Changing the number of passes to an even one would leave it in the other.
    ui::imaging::boxConvolveARGB8888(a, c, kernel, kernel);
    ui::imaging::boxConvolveARGB8888(c, a, kernel, kernel);
    ui::imaging::boxConvolveARGB8888(a, c, kernel, kernel);
    cairo_surface_mark_dirty(spare);
    cairo_save(cr);
    // Moves back by the padding while units are still points, then shrinks the pixels to points.
    cairo_translate(cr, -pad, -pad);
    cairo_scale(cr, 1 / scale, 1 / scale);
    cairo_set_source_surface(cr, spare, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(spare);
    cairo_surface_destroy(drawn);
}

void MWRankLabel::draw(cairo_t* cr, const ui::Rect&) const {
    if (text().empty()) {
        return;
    }
    const ui::Font font = fittedFont();
    // A blur of 0 draws no shadow at all, rather than a sharp one.
    if (!shadowColor().isClear() && shadowBlur_ > 0) {
        drawBlurredShadow(cr, font);
    }
    ui::Color c = isHighlighted() ? highlightedTextColor() : textColor();
    if (!isEnabled()) {
        // Only the text fades when disabled; the shadow beneath keeps its strength.
        c = c.withAlpha(c.alpha() * 0.5);
    }
    ui::drawText(cr, text(), font, c, bounds(), textAlignment(), numberOfLines(), lineBreakMode());
}
