/*
 * Loads pictures from the bundle or a file and cuts, squares or rescales them. The rectangle
 * functions end in cutPoints and differ in where the picture comes from and in whether a tall
 * screen skips the cut. A failed load becomes null and cutPoints passes null on, so the steps
 * chain without checks between them.
 */
#include "app/foundation/MWImageCategories.h"

#include <cairo.h>

#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/ui/Screen.h"

namespace {

ui::ImagePtr fromFile(const std::string& path) {
    auto decoded = ui::Image::fromFile(path);
    return decoded ? decoded.value() : nullptr;
}

} // namespace

ui::ImagePtr MWImageCategories::cutPoints(const ui::ImagePtr& image, const ui::Rect& rect) {
    if (!image) {
        return nullptr;
    }
    // The rectangle (10, 20, 100, 50) in points becomes (20, 40, 200, 100) in pixels.
    const ui::Rect pixels(rect.x() * 2, rect.y() * 2, rect.width() * 2, rect.height() * 2);
    const ui::Rect whole(0, 0, image->pixelWidth(), image->pixelHeight());
    // A rectangle that overlaps the picture in part passes this test and goes on to the crop
    // unclipped.
    if (!pixels.intersects(whole) || pixels.isEmpty()) {
        return nullptr;
    }
    auto crop = MWImageEffects::croppedImageAtFrame(image, pixels);
    if (!crop) {
        return nullptr;
    }
    // Wrapped again at scale 2, so a crop of 200 x 100 pixels measures 100 x 50 points.
    return std::make_shared<const ui::Image>(crop->surface(), 2.0);
}

ui::ImagePtr MWImageCategories::imageNamed2(const std::string& name, const ui::Rect& ip4CutFrame) {
    auto image = ui::Image::named(name);
    if (!image || ip4CutFrame.width() <= 0 || ip4CutFrame.height() <= 0 || ui::Screen::main().isTall()) {
        return image;
    }
    return cutPoints(image, ip4CutFrame);
}

ui::ImagePtr MWImageCategories::imageWithContentsOfFile2(const std::string& path,
                                                         const ui::Rect& ip4CutFrame) {
    auto image = fromFile(path);
    if (!image || ip4CutFrame.width() <= 0 || ip4CutFrame.height() <= 0 || ui::Screen::main().isTall()) {
        return image;
    }
    return cutPoints(image, ip4CutFrame);
}

ui::ImagePtr MWImageCategories::imageNamed(const std::string& name, const ui::Rect& rect) {
    return cutPoints(ui::Image::named(name), rect);
}

ui::ImagePtr MWImageCategories::imageWithContentsOfFile(const std::string& path, const ui::Rect& rect) {
    return cutPoints(fromFile(path), rect);
}

ui::ImagePtr MWImageCategories::generateSquareImage(const ui::ImagePtr& image,
                                                    MWImageEffects::Orientation orientation) {
    return MWImageEffects::cropImageAtCenter(MWImageEffects::fixImageOrientation(image, orientation));
}

std::optional<std::vector<uint8_t>>
MWImageCategories::generateSquareData(const ui::ImagePtr& image, MWImageEffects::Orientation orientation) {
    auto square = generateSquareImage(image, orientation);
    if (!square) {
        return std::nullopt;
    }
    auto jpeg = square->jpegData(0.5);
    if (!jpeg) {
        return std::nullopt;
    }
    return std::move(jpeg).value();
}

ui::ImagePtr MWImageCategories::transformWidth(const ui::ImagePtr& image, int width, int height) {
    if (!image || width <= 0 || height <= 0) {
        return nullptr;
    }
    // At scale 1 a point is a pixel, so the size asked for is the pixel size.
    return ui::Image::draw(ui::Size{double(width), double(height)}, 1.0,
                           [&](cairo_t* cr) { image->drawInRect(cr, ui::Rect(0, 0, width, height)); });
}

ui::ImagePtr MWImageCategories::imageWithContentsOfFile(const std::string& path, double scale) {
    // The bytes are read here because fromData takes the scale along with them.
    auto bytes = core::files::readAll(path);
    if (!bytes) {
        return nullptr;
    }
    auto decoded = ui::Image::fromData(std::vector<uint8_t>(bytes->begin(), bytes->end()), scale);
    return decoded ? decoded.value() : nullptr;
}

ui::ImagePtr MWImageCategories::imageWithContentsOfMainBundleFile(const std::string& name, double scale) {
    return imageWithContentsOfFile(core::AppFolders::bundle() + "/" + name, scale);
}

std::string MWImageCategories::filePathHDWithScale(const std::string& path, double scale,
                                                   ui::Size screenSize) {
    auto lastDot = path.rfind('.');
    if (lastDot == std::string::npos) {
        return path;
    }
    const std::string stem = path.substr(0, lastDot);
    // The length test must come first: for a stem under three characters, size() - 3 would wrap
    // round and compare would throw.
    if (scale != 2.0 || (stem.size() >= 3 && stem.compare(stem.size() - 3, 3, "@2x") == 0)) {
        return path;
    }
    // Both endings finish in "@2x", so a name that has been through here once comes back unchanged
    // the second time.
    const char* insert = screenSize.height == 568 ? "-568h@2x" : "@2x";
    return stem + insert + path.substr(lastDot);
}

std::string MWImageCategories::filePathHD(const std::string& path) {
    auto& screen = ui::Screen::main();
    return filePathHDWithScale(path, screen.scale(), screen.bounds().size);
}
