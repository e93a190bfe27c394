/*
 * Draws pictures with Cairo into fresh ARGB32 surfaces and wraps each finished surface as a new
 * ui::Image. The effect presets choose a radius, tint and saturation factor and end in the
 * five-argument applyBlurWithRadius, which redraws the source at the screen's scale, filters it
 * between two buffers and then lays source, effect and tint over each other. The frame variants
 * crop first, run the same effect on the crop and paste the result back with addImageToImage.
 * Nothing is kept between calls, and nullptr from one step is passed on by the next.
 */
#include "app/foundation/MWImageEffects.h"

#include <cairo.h>

#include <cmath>
#include <limits>

#include "platform/ui/ImageProcessing.h"
#include "platform/ui/Screen.h"

namespace {

// An owned ARGB32 surface; released unless handed to a picture.
struct Surface {
    // The destructor drops this reference even after image() has run, so a picture outlives the
    // Surface only through a reference of its own.
    cairo_surface_t* s = nullptr;
    // Cairo reports failure through the surface's status, not a null pointer, so ok() must be
    // asked before drawing. New pixels start fully transparent.
    Surface(int w, int h) : s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)) {}
    ~Surface() { cairo_surface_destroy(s); }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    bool ok() const { return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
    // The flush finishes pending Cairo drawing before the bytes are touched directly. The buffer
    // only borrows the memory, so the Surface must outlive it.
    ui::imaging::Buffer buffer() {
        cairo_surface_flush(s);
        return {cairo_image_surface_get_data(s), cairo_image_surface_get_width(s),
                cairo_image_surface_get_height(s), static_cast<size_t>(cairo_image_surface_get_stride(s))};
    }
    ui::ImagePtr image(double scale) {
        // Filters write the bytes behind Cairo's back; without this call it could go on using
        // stale cached content. Call image() after the last pixel write.
        cairo_surface_mark_dirty(s);
        return std::make_shared<const ui::Image>(s, scale);
    }
};

// Rounds up so that a fractional edge still gets a pixel, while the small subtraction absorbs
// floating-point noise: 20.0000000001 gives 20, but 20.2 gives 21.
int pixels(double points, double scale) {
    return static_cast<int>(std::ceil(points * scale - 1e-9));
}

// Cairo expects components from 0 to 1 that are not premultiplied, and multiplies by alpha itself.
void setColor(cairo_t* cr, const ui::Color& c) {
    cairo_set_source_rgba(cr, c.red(), c.green(), c.blue(), c.alpha());
}

// Draws the source at its point size into a new surface of `scale`.
std::unique_ptr<Surface> drawnAtScale(const ui::ImagePtr& image, double scale) {
    auto surface =
        std::make_unique<Surface>(pixels(image->size().width, scale), pixels(image->size().height, scale));
    if (!surface->ok()) {
        return nullptr;
    }
    cairo_t* cr = cairo_create(surface->s);
    // From here one unit is a point, so a 100-pixel source at scale 1 fills 200 pixels when
    // `scale` is 2.
    cairo_scale(cr, scale, scale);
    image->drawInRect(cr, ui::Rect(0, 0, image->size().width, image->size().height));
    cairo_destroy(cr);
    return surface;
}

// Colour channels of premultiplied pixels must not exceed alpha; a saturation boost can push them past it.
void clampPremultiplied(const ui::imaging::Buffer& b) {
    for (int y = 0; y < b.height; ++y) {
        uint8_t* p = b.data + y * b.rowBytes;
        for (int x = 0; x < b.width; ++x, p += 4) {
            // ARGB32 is a native-endian word, so on a little-endian machine alpha is the fourth
            // byte. Half-transparent pure red (red 128, alpha 128) under factor 1.8 reaches about
            // 208 and is cut back to 128 here.
            const uint8_t a = p[3];
            p[0] = p[0] > a ? a : p[0];
            p[1] = p[1] > a ? a : p[1];
            p[2] = p[2] > a ? a : p[2];
        }
    }
}

// In pixels, not points, because crop rectangles are given in pixel coordinates.
ui::Rect pixelBounds(const ui::ImagePtr& image) {
    return ui::Rect(0, 0, image->pixelWidth(), image->pixelHeight());
}

} // namespace

int MWImageEffects::boxSizeForRadius(float radius, double scale) {
    const double inputRadius = radius * scale;
    int size = static_cast<int>(std::floor(inputRadius * 3.0 * std::sqrt(2 * M_PI) / 4 + 0.5));
    // An odd box has a centre pixel, so the passes do not shift the picture sideways. Radius 20 at
    // scale 2 gives 75.7, floored to 75 and kept; a tiny radius gives 0 and becomes 1, a box that
    // changes nothing.
    if (size % 2 != 1) {
        size += 1;
    }
    return size;
}

std::array<int16_t, 16> MWImageEffects::saturationMatrix(float s) {
    // Each row holds what one input channel adds to the outputs B, G, R and A. Factor 0 leaves
    // only the luminance weights, 1 keeps the colour, and larger factors move it further from
    // grey. Alpha passes through unchanged.
    const double m[16] = {
        0.0722 + 0.9278 * s,
        0.0722 - 0.0722 * s,
        0.0722 - 0.0722 * s,
        0,
        0.7152 - 0.7152 * s,
        0.7152 + 0.2848 * s,
        0.7152 - 0.7152 * s,
        0,
        0.2126 - 0.2126 * s,
        0.2126 - 0.2126 * s,
        0.2126 + 0.7873 * s,
        0,
        0,
        0,
        0,
        1,
    };
    std::array<int16_t, 16> out{};
    for (int i = 0; i < 16; ++i) {
        // Fixed point with 256 as one; the matrixMultiply calls must pass the same 256 as divisor.
        // With the presets' factors (-1, 0.9 and 1.8) the entries stay below 2 in size, far inside
        // int16_t.
        out[i] = static_cast<int16_t>(std::lround(m[i] * 256));
    }
    return out;
}

ui::ImagePtr MWImageEffects::applyBlurWithRadius(const ui::ImagePtr& image, float radius,
                                                 const std::optional<ui::Color>& tintColor,
                                                 float saturationDeltaFactor, const ui::ImagePtr& maskImage) {
    if (!image || image->size().width < 1 || image->size().height < 1) {
        return nullptr;
    }
    // A mask without pixels cannot say where the blur shows (and would be stretched by an infinite scale).
    if (maskImage && (maskImage->pixelWidth() < 1 || maskImage->pixelHeight() < 1)) {
        return nullptr;
    }
    const double scale = ui::Screen::main().scale();
    const float eps = std::numeric_limits<float>::epsilon();
    // A zero or negative radius means no blur, and the mask then plays no part.
    const bool hasBlur = radius > eps;
    const bool hasSaturationChange = std::fabs(saturationDeltaFactor - 1.f) > eps;

    ui::ImagePtr effect = image;
    if (hasBlur || hasSaturationChange) {
        auto a = drawnAtScale(image, scale);
        if (!a) {
            return nullptr;
        }
        // Sized from the first surface rather than computed again, so both buffers have the same
        // dimensions for the passes below.
        Surface b(cairo_image_surface_get_width(a->s), cairo_image_surface_get_height(a->s));
        if (!b.ok()) {
            return nullptr;
        }
        auto bufA = a->buffer();
        auto bufB = b.buffer();
        // Tracks which surface holds the newest result, since every filter reads one buffer and
        // writes the other.
        Surface* last = a.get();
        if (hasBlur) {
            int box = boxSizeForRadius(radius, scale);
            // Three box passes in a row come close to a Gaussian. They go A to B, B to A, A to B,
            // so the result ends in B; another number of passes would change where it ends and
            // `last` with it.
            ui::imaging::boxConvolveARGB8888(bufA, bufB, box, box);
            ui::imaging::boxConvolveARGB8888(bufB, bufA, box, box);
            ui::imaging::boxConvolveARGB8888(bufA, bufB, box, box);
            last = &b;
        }
        if (hasSaturationChange) {
            auto matrix = saturationMatrix(saturationDeltaFactor);
            // After a blur the input is in B, so the result goes to A. Reading A here would pick
            // up the second pass instead of the third.
            if (hasBlur) {
                ui::imaging::matrixMultiplyARGB8888(bufB, bufA, matrix.data(), 256);
                clampPremultiplied(bufA);
                last = a.get();
            } else {
                ui::imaging::matrixMultiplyARGB8888(bufA, bufB, matrix.data(), 256);
                clampPremultiplied(bufB);
                last = &b;
            }
        }
        // Made while both surfaces are still in scope; they are released at the end of this block.
        effect = last->image(scale);
    }

    const ui::Rect rect(0, 0, image->size().width, image->size().height);
    Surface out(pixels(rect.width(), scale), pixels(rect.height(), scale));
    if (!out.ok()) {
        return nullptr;
    }
    cairo_t* cr = cairo_create(out.s);
    cairo_scale(cr, scale, scale);
    // The untouched source goes down first, so it remains visible wherever the mask holds the blur
    // back.
    image->drawInRect(cr, rect);
    if (hasBlur) {
        if (maskImage) {
            // Only where the mask has alpha does the blur show.
            cairo_push_group(cr);
            effect->drawInRect(cr, rect);
            // The effect becomes the source pattern here, fixed to the current coordinates. The
            // scaling that follows therefore stretches only the mask, not the effect.
            cairo_pop_group_to_source(cr);
            cairo_save(cr);
            // Fits the mask to the picture whatever its size: a mask 100 pixels wide over 200
            // points is drawn at factor 2.
            cairo_scale(cr, rect.width() / maskImage->pixelWidth(), rect.height() / maskImage->pixelHeight());
            cairo_mask_surface(cr, maskImage->surface(), 0, 0);
            cairo_restore(cr);
        } else {
            effect->drawInRect(cr, rect);
        }
    }
    // The tint goes on last and covers the whole picture, including parts the mask left unblurred.
    // White at alpha 0.3 lifts a black pixel to about 77.
    if (tintColor) {
        setColor(cr, *tintColor);
        cairo_rectangle(cr, 0, 0, rect.width(), rect.height());
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    return out.image(scale);
}

// The 1 % white tint is barely visible, so this is close to a plain blur with slightly muted
// colours.
ui::ImagePtr MWImageEffects::applyMyBlurEffect(const ui::ImagePtr& image) {
    return applyBlurWithRadius(image, 10, ui::Color::white(1.0, 0.01), 0.9f);
}

ui::ImagePtr MWImageEffects::applyLightEffect(const ui::ImagePtr& image) {
    return applyBlurWithRadius(image, 30, ui::Color::white(1.0, 0.3), 1.8f);
}

ui::ImagePtr MWImageEffects::applyExtraLightEffect(const ui::ImagePtr& image) {
    return applyBlurWithRadius(image, 20, ui::Color::white(0.97, 0.82), 1.8f);
}

// Alpha 0.73 leaves 27 % of the blurred picture: a white area ends near 89 of 255.
ui::ImagePtr MWImageEffects::applyDarkEffect(const ui::ImagePtr& image) {
    return applyBlurWithRadius(image, 20, ui::Color::white(0.11, 0.73), 1.8f);
}

ui::ImagePtr MWImageEffects::applyTintEffectWithColor(const ui::ImagePtr& image, const ui::Color& tint) {
    // Colours are RGB here, so every colour but a picture pattern takes alpha 0.6.
    ui::Color effectColor = tint.patternImage() ? tint : tint.withAlpha(0.6);
    // Factor -1 mirrors a colour about its luminance instead of stopping at grey, so pure red
    // comes out near (0, 108, 108) before the tint covers 60 % of it.
    return applyBlurWithRadius(image, 10, effectColor, -1.0f);
}

ui::ImagePtr MWImageEffects::croppedImageAtFrame(const ui::ImagePtr& image, const ui::Rect& frame) {
    if (!image) {
        return nullptr;
    }
    // Works in whole pixels and cuts off what lies outside: frame (50, 0, 100, 40) on a 100 x 40
    // picture yields 50 x 40.
    ui::Rect r = frame.integral().intersection(pixelBounds(image));
    if (r.isEmpty()) {
        return nullptr;
    }
    Surface out(static_cast<int>(r.width()), static_cast<int>(r.height()));
    if (!out.ok()) {
        return nullptr;
    }
    cairo_t* cr = cairo_create(out.s);
    // Copies pixels with their alpha instead of blending them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // The negative offset brings the rectangle's corner to the origin. The raw surface is used, so
    // the picture's own scale has no influence.
    cairo_set_source_surface(cr, image->surface(), -r.x(), -r.y());
    cairo_paint(cr);
    cairo_destroy(cr);
    // At scale 1 a point equals a source pixel, so effects run on a crop measure their radius in
    // source pixels.
    return out.image(1.0);
}

ui::ImagePtr MWImageEffects::addImageToImage(const ui::ImagePtr& image, const ui::ImagePtr& other,
                                             const ui::Rect& rect) {
    if (!image || image->size().width < 1 || image->size().height < 1) {
        return nullptr;
    }
    Surface out(pixels(image->size().width, 1), pixels(image->size().height, 1));
    if (!out.ok()) {
        return nullptr;
    }
    cairo_t* cr = cairo_create(out.s);
    image->drawInRect(cr, ui::Rect(0, 0, image->size().width, image->size().height));
    // Without `other` the result is simply the source redrawn at scale 1.
    if (other) {
        // Only the rectangle's origin counts; its size neither stretches nor cuts `other`.
        other->drawInRect(cr, ui::Rect(rect.origin, other->size()));
    }
    cairo_destroy(cr);
    return out.image(1.0);
}

ui::ImagePtr MWImageEffects::applyBlurWithRadius(const ui::ImagePtr& image, float radius,
                                                 const std::optional<ui::Color>& tintColor,
                                                 float saturationDeltaFactor, const ui::ImagePtr& maskImage,
                                                 const ui::Rect& frame) {
    auto crop = croppedImageAtFrame(image, frame);
    if (!crop) {
        return nullptr;
    }
    // The mask is stretched over the crop, not over the whole picture. At a screen scale of 2 a 50
    // x 40 crop comes back as 100 x 80 pixels, and pasting it by its point size brings it down to
    // 50 x 40 again.
    auto effect = applyBlurWithRadius(crop, radius, tintColor, saturationDeltaFactor, maskImage);
    return effect ? addImageToImage(image, effect, frame) : nullptr;
}

// The frame presets repeat the numbers of their whole-picture counterparts, so a change to one
// must be made in both to keep them alike.
ui::ImagePtr MWImageEffects::applyMyBlurEffectAtFrame(const ui::ImagePtr& image, const ui::Rect& frame) {
    return applyBlurWithRadius(image, 10, ui::Color::white(1.0, 0.01), 0.9f, nullptr, frame);
}

ui::ImagePtr MWImageEffects::applyLightBluredAtFrame(const ui::ImagePtr& image, const ui::Rect& frame) {
    return applyLightEffectAtFrame(image, frame);
}

ui::ImagePtr MWImageEffects::applyLightEffectAtFrame(const ui::ImagePtr& image, const ui::Rect& frame) {
    return applyBlurWithRadius(image, 30, ui::Color::white(1.0, 0.3), 1.8f, nullptr, frame);
}

ui::ImagePtr MWImageEffects::applyExtraLightEffectAtFrame(const ui::ImagePtr& image, const ui::Rect& frame) {
    return applyBlurWithRadius(image, 20, ui::Color::white(0.97, 0.82), 1.8f, nullptr, frame);
}

ui::ImagePtr MWImageEffects::applyDarkEffectAtFrame(const ui::ImagePtr& image, const ui::Rect& frame) {
    return applyBlurWithRadius(image, 20, ui::Color::white(0.11, 0.73), 1.8f, nullptr, frame);
}

ui::ImagePtr MWImageEffects::applyTintEffectWithColor(const ui::ImagePtr& image, const ui::Color& tint,
                                                      const ui::Rect& frame) {
    auto crop = croppedImageAtFrame(image, frame);
    // Calls the whole-picture overload, so the alpha rule and the tint preset's numbers live in
    // one place.
    auto effect = crop ? applyTintEffectWithColor(crop, tint) : nullptr;
    return effect ? addImageToImage(image, effect, frame) : nullptr;
}

ui::ImagePtr MWImageEffects::fixImageOrientation(const ui::ImagePtr& image, Orientation orientation) {
    if (!image || orientation == Orientation::Up) {
        return image;
    }
    // The picture's own size is its stored size; a sideways picture is seen with width and height swapped.
    const double w = image->size().width, h = image->size().height;
    const bool sideways = orientation == Orientation::Left || orientation == Orientation::LeftMirrored ||
                          orientation == Orientation::Right || orientation == Orientation::RightMirrored;
    const bool mirrored =
        orientation == Orientation::UpMirrored || orientation == Orientation::DownMirrored ||
        orientation == Orientation::LeftMirrored || orientation == Orientation::RightMirrored;
    // The canvas has the size of the upright picture, while w and h go on describing the stored
    // one.
    const double outW = sideways ? h : w, outH = sideways ? w : h;
    // Cairo's space is top-down: the last transform named applies first to the stored pixels.
    cairo_matrix_t m;
    cairo_matrix_init_identity(&m);
    if (orientation == Orientation::Down || orientation == Orientation::DownMirrored) {
        // A turn about the origin moves the picture off the canvas, and the translation brings it
        // back. Here (x, y) lands on (w - x, h - y).
        cairo_matrix_translate(&m, w, h);
        cairo_matrix_rotate(&m, M_PI);
    } else if (orientation == Orientation::Left || orientation == Orientation::LeftMirrored) {
        cairo_matrix_translate(&m, 0, outH); // turned a quarter counter-clockwise
        cairo_matrix_rotate(&m, -M_PI / 2);
    } else if (sideways) {
        // Maps (x, y) to (outW - y, x): for a stored 4 x 2 picture the top left corner goes to (2,
        // 0), the top right of the 2 x 4 canvas.
        cairo_matrix_translate(&m, outW, 0); // turned a quarter clockwise
        cairo_matrix_rotate(&m, M_PI / 2);
    }
    if (mirrored) {
        // Comes last in the matrix and so flips the stored pixels before any turn, which is why it
        // uses w and not outW. LeftMirrored then maps (x, y) to (y, x).
        cairo_matrix_translate(&m, w, 0);
        cairo_matrix_scale(&m, -1, 1);
    }
    // Uses the picture's own scale, not the screen's, so turning it does not resample it to
    // another density.
    const double scale = image->scale();
    Surface out(pixels(outW, scale), pixels(outH, scale));
    if (!out.ok()) {
        return nullptr;
    }
    cairo_t* cr = cairo_create(out.s);
    cairo_scale(cr, scale, scale);
    // The matrix is in points, so it must follow the scaling; the other way round its translations
    // would miss the canvas at scales other than 1.
    cairo_transform(cr, &m);
    image->drawInRect(cr, ui::Rect(0, 0, w, h));
    cairo_destroy(cr);
    return out.image(scale);
}

ui::ImagePtr MWImageEffects::cropImageAtCenter(const ui::ImagePtr& image) {
    if (!image) {
        return nullptr;
    }
    const int w = image->pixelWidth(), h = image->pixelHeight();
    const int side = std::min(w, h);
    // Integer division keeps the corner on a whole pixel: a 301 x 200 picture loses 50 columns on
    // the left and 51 on the right.
    return croppedImageAtFrame(image, ui::Rect((w - side) / 2, (h - side) / 2, side, side));
}

ui::ImagePtr MWImageEffects::cropImage(const ui::ImagePtr& image, const ui::Rect& rect,
                                       Orientation orientation) {
    // The rectangle refers to the upright picture, so a sideways 300 x 200 source is cropped
    // within 200 x 300. A null source passes through the first call and is caught by the second.
    return croppedImageAtFrame(fixImageOrientation(image, orientation), rect);
}

ui::ImagePtr MWImageEffects::createImageWithoutScale(const ui::ImagePtr& image, ui::Size size) {
    if (!image || size.width <= 0 || size.height <= 0) {
        return nullptr;
    }
    const double scale = ui::Screen::main().scale();
    Surface out(pixels(size.width, scale), pixels(size.height, scale));
    if (!out.ok()) {
        return nullptr;
    }
    cairo_t* cr = cairo_create(out.s);
    cairo_scale(cr, scale, scale);
    // Painted before the clip is set, so a last pixel added by rounding up is opaque as well.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_rectangle(cr, 0, 0, size.width, size.height);
    cairo_clip(cr);
    // The offset turns negative when the picture is larger than the target, and the clip cuts the
    // overhang. A 4-point picture in 10 points starts at 3.
    image->drawInRect(cr, ui::Rect((size.width - image->size().width) / 2,
                                   (size.height - image->size().height) / 2, image->size().width,
                                   image->size().height));
    cairo_destroy(cr);
    return out.image(scale);
}

ui::ImagePtr MWImageEffects::imageWithColor(const ui::Color& color, ui::Size size) {
    if (size.width <= 0 || size.height <= 0) {
        return nullptr;
    }
    Surface out(pixels(size.width, 1), pixels(size.height, 1));
    if (!out.ok()) {
        return nullptr;
    }
    cairo_t* cr = cairo_create(out.s);
    setColor(cr, color);
    // Fills every pixel, also one only partly covered: width 2.5 gives three full columns. A
    // translucent colour stays translucent, as nothing lies beneath it.
    cairo_paint(cr);
    cairo_destroy(cr);
    return out.image(1.0);
}
