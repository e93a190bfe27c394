#pragma once
// Picture helpers of the screens: cutting pictures by a rectangle in points (doubled into pixels, the
// pictures being made for a screen scale of 2), centred squares, exact-size scaling, reading files at a
// scale, solid colours, and retina file names.
//
// Failures answer nullptr: a picture that is missing, unreadable or not a picture, or a rectangle that
// lies outside it. Pure functions; bundle lookups (imageNamed2, imageNamed) are for the main thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/foundation/MWImageEffects.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"

class MWImageCategories {
public:
    MWImageCategories() = delete;

    // ---- Cutting (rectangles in points, doubled into pixels) ----
    // The bundle picture; on the 480-point screen, for a rectangle with a positive width and height, only
    // the doubled rectangle of it. The whole picture on the 568-point screen or for an empty rectangle.
    static ui::ImagePtr imageNamed2(const std::string& name, const ui::Rect& ip4CutFrame);
    static ui::ImagePtr imageWithContentsOfFile2(const std::string& path, const ui::Rect& ip4CutFrame);
    // Always the doubled rectangle.
    static ui::ImagePtr imageNamed(const std::string& name, const ui::Rect& rect);
    static ui::ImagePtr imageWithContentsOfFile(const std::string& path, const ui::Rect& rect);
    // The pixels of `image` inside `rect` doubled (points x 2), as a picture of scale 2 (so its size in
    // points is the rectangle's). nullptr when the rectangle misses the picture.
    static ui::ImagePtr cutPoints(const ui::ImagePtr& image, const ui::Rect& rect);

    // A picture of `size` (scale 1) filled with the colour.
    static ui::ImagePtr imageWithColor(const ui::Color& color, ui::Size size) {
        return MWImageEffects::imageWithColor(color, size);
    }

    // ---- Squares and scaling ----
    static ui::ImagePtr cropImageAtCenter(const ui::ImagePtr& image) {
        return MWImageEffects::cropImageAtCenter(image);
    }
    // Turned upright first, then its centred square.
    static ui::ImagePtr
    generateSquareImage(const ui::ImagePtr& image,
                        MWImageEffects::Orientation orientation = MWImageEffects::Orientation::Up);
    // JPEG bytes of generateSquareImage at quality 0.5 (what photos are uploaded as); nothing without a
    // picture or when encoding fails.
    static std::optional<std::vector<uint8_t>>
    generateSquareData(const ui::ImagePtr& image,
                       MWImageEffects::Orientation orientation = MWImageEffects::Orientation::Up);
    // The picture drawn into exactly width x height pixels (aspect not kept), scale 1.
    static ui::ImagePtr transformWidth(const ui::ImagePtr& image, int width, int height);

    // ---- Files ----
    static ui::ImagePtr imageWithContentsOfFile(const std::string& path, double scale);
    // The bundle resource path joined with the name.
    static ui::ImagePtr imageWithContentsOfMainBundleFile(const std::string& name, double scale);

    // ---- Retina names ----
    // With scale 2, "bg.png" becomes "bg@2x.png" (or "bg-568h@2x.png" on a 568-point-high screen). A path
    // without ".", a stem already ending in "@2x", or another scale leaves the path unchanged.
    static std::string filePathHDWithScale(const std::string& path, double scale, ui::Size screenSize);
    // With the main screen's scale and size.
    static std::string filePathHD(const std::string& path);
};
