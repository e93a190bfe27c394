#pragma once
// Picture effects and helpers shared by the screens: blur, saturation and tint over a whole picture or a
// rectangle of it (the player's blurred background), orientation fixing and cropping for photos, and
// solid-colour pictures. Pixel work runs on 8-bit four-channel buffers (platform/ui/ImageProcessing.h).
//
// Every function answers a new picture (or the source itself where stated) and nullptr when it cannot make
// one: a null or empty source, a rectangle outside the picture. Pure functions of their inputs; any thread
// (they draw with Cairo only, no view tree).
#include <array>
#include <cstdint>
#include <optional>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"

class MWImageEffects {
public:
    MWImageEffects() = delete;

    // ---- Effects (all without a mask) ----
    static ui::ImagePtr applyMyBlurEffect(const ui::ImagePtr& image); // radius 10, white 1.0 a 0.01, sat 0.9
    static ui::ImagePtr applyLightEffect(const ui::ImagePtr& image);  // 30, white 1.0 a 0.3, 1.8
    static ui::ImagePtr applyExtraLightEffect(const ui::ImagePtr& image); // 20, white 0.97 a 0.82, 1.8
    static ui::ImagePtr applyDarkEffect(const ui::ImagePtr& image);       // 20, white 0.11 a 0.73, 1.8
    // Radius 10, the colour at alpha 0.6 (a pattern colour unchanged), saturation -1 (grey).
    static ui::ImagePtr applyTintEffectWithColor(const ui::ImagePtr& image, const ui::Color& tint);
    // Blur of `radius` points (at the screen's scale), saturation factor, optional tint filled over the
    // whole picture, optional mask (its alpha limits where the blur shows). The result has the source's
    // size in points at the screen's scale; nullptr for a source under 1 point wide or high, or a mask
    // without pixels.
    static ui::ImagePtr applyBlurWithRadius(const ui::ImagePtr& image, float radius,
                                            const std::optional<ui::Color>& tintColor,
                                            float saturationDeltaFactor,
                                            const ui::ImagePtr& maskImage = nullptr);

    // The box size of three box passes that approximate a Gaussian of `radius` points at `scale`:
    // floor(radius * scale * 3 * sqrt(2 pi) / 4 + 0.5), made odd.
    static int boxSizeForRadius(float radius, double scale);
    // The saturation matrix (rows of four, B G R A memory order) scaled by 256 and rounded.
    static std::array<int16_t, 16> saturationMatrix(float s);

    // ---- Effects over a rectangle (pixel coordinates of the source) ----
    // The source's pixels inside the rectangle, scale 1; nullptr when they do not meet.
    static ui::ImagePtr croppedImageAtFrame(const ui::ImagePtr& image, const ui::Rect& frame);
    // A picture of the source's size (scale 1) with the source at the origin and `other` at the
    // rectangle's origin at its own size.
    static ui::ImagePtr addImageToImage(const ui::ImagePtr& image, const ui::ImagePtr& other,
                                        const ui::Rect& rect);
    static ui::ImagePtr applyMyBlurEffectAtFrame(const ui::ImagePtr& image, const ui::Rect& frame);
    static ui::ImagePtr applyLightBluredAtFrame(const ui::ImagePtr& image, const ui::Rect& frame);
    static ui::ImagePtr applyLightEffectAtFrame(const ui::ImagePtr& image, const ui::Rect& frame);
    static ui::ImagePtr applyExtraLightEffectAtFrame(const ui::ImagePtr& image, const ui::Rect& frame);
    static ui::ImagePtr applyDarkEffectAtFrame(const ui::ImagePtr& image, const ui::Rect& frame);
    static ui::ImagePtr applyTintEffectWithColor(const ui::ImagePtr& image, const ui::Color& tint,
                                                 const ui::Rect& frame);
    static ui::ImagePtr applyBlurWithRadius(const ui::ImagePtr& image, float radius,
                                            const std::optional<ui::Color>& tintColor,
                                            float saturationDeltaFactor, const ui::ImagePtr& maskImage,
                                            const ui::Rect& frame);

    // ---- Photos ----
    // How a photo's pixels are stored relative to how it is seen (the camera's orientation tag).
    enum class Orientation { Up, Down, Left, Right, UpMirrored, DownMirrored, LeftMirrored, RightMirrored };
    // The picture turned upright. Orientation Up answers the same object. Pictures decoded by this
    // platform are always upright, so callers without a tag get the picture back.
    static ui::ImagePtr fixImageOrientation(const ui::ImagePtr& image,
                                            Orientation orientation = Orientation::Up);
    // The centred square of the pixels whose side is the smaller of width and height (scale 1).
    static ui::ImagePtr cropImageAtCenter(const ui::ImagePtr& image);
    // fixImageOrientation, then the rectangle of its pixels.
    static ui::ImagePtr cropImage(const ui::ImagePtr& image, const ui::Rect& rect,
                                  Orientation orientation = Orientation::Up);
    // An opaque picture of `size` at the screen's scale with the picture drawn centred at its own size
    // (cut at the edges, never scaled); black where it does not reach.
    static ui::ImagePtr createImageWithoutScale(const ui::ImagePtr& image, ui::Size size);
    // A picture of `size` (scale 1) filled with the colour.
    static ui::ImagePtr imageWithColor(const ui::Color& color, ui::Size size);
};
