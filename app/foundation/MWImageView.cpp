/*
 * Builds the masked picture at the source picture's own size and scale, stretching a frame-sized
 * mask over it; a picture set while highlighted leaves the remembered normal one in place.
 */
#include "app/foundation/MWImageView.h"

#include <cairo.h>

#include "app/foundation/MWImageEffects.h"

MWImageView::MWImageView(ui::Rect frame) : ui::ImageView(frame) {}

void MWImageView::setImage(ui::ImagePtr image) {
    ui::ImageView::setImage(std::move(image));
    if (!b_isHighlight_) {
        normalImage_.reset();
    }
}

ui::ImagePtr MWImageView::imageWithColor() const {
    return MWImageEffects::imageWithColor(ui::Color::white(1.0, 0.5), frame().size);
}

ui::ImagePtr MWImageView::imageWithMask() const {
    auto source = image();
    auto mask = imageWithColor();
    if (!source || !mask) {
        return nullptr;
    }
    return ui::Image::draw(source->size(), source->scale(), [&](cairo_t* cr) {
        cairo_push_group(cr);
        source->drawInRect(cr, ui::Rect(0, 0, source->size().width, source->size().height));
        cairo_pop_group_to_source(cr);
        // The picture became the source before this scaling, so only the mask stretches: a mask
        // 100 pixels wide over a picture 200 wide scales by 2.
        cairo_scale(cr, source->size().width / mask->pixelWidth(),
                    source->size().height / mask->pixelHeight());
        cairo_mask_surface(cr, mask->surface(), 0, 0);
    });
}
