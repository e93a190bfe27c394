// The sample pictures that the app lays white text over keep that text readable: the category tiles write
// the category's name across a Topic picture's foot, and the course page writes its white progress times
// over a Course picture's foot. Every palette and scene is drawn; the lightest pixel under the text must
// still give white text 3:1.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "testing/content-server/CoverArt.h"
#include "testing/support/TempDirTestSupport.h"

namespace content_server {
namespace {

double channel(uint32_t v) {
    const double c = v / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The contrast of white text on an opaque pixel (0xAARRGGBB).
double whiteContrast(uint32_t argb) {
    const double l = 0.2126 * channel((argb >> 16) & 0xff) + 0.7152 * channel((argb >> 8) & 0xff) +
                     0.0722 * channel(argb & 0xff);
    return 1.05 / (l + 0.05);
}

// The weakest contrast of white text over the rows [top, bottom) (fractions of the height) of a picture.
double weakestWhiteContrast(const std::string& path, double top, double bottom) {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    EXPECT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS) << path;
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    double weakest = 21;
    for (int y = static_cast<int>(h * top); y < static_cast<int>(h * bottom); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < w; ++x)
            weakest = std::min(weakest, whiteContrast(row[x]));
    }
    cairo_surface_destroy(surface);
    return weakest;
}

TEST(CoverArtCaptionTest, WhiteTextReadsOnTheFootOfTopicAndCoursePicturesOfEveryPalette) {
    testing_support::TempDir dir;
    struct Case {
        CoverArt::Style style;
        int width, height;
        double top, bottom; // where the app lays its white text, as fractions of the height
    };
    // A tile of 92 points writes its name at y 65 to 81; the course page's times lie 160 to 169 points down
    // its 180-point header (the picture aspect-filled, so the heights scale alike).
    const Case cases[] = {
        {CoverArt::Style::Topic, 120, 120, 65.0 / 92, 81.0 / 92},
        {CoverArt::Style::Topic, 200, 200, 65.0 / 92, 81.0 / 92},
        {CoverArt::Style::Course, 306, 100, 0.89, 0.94},
        // The course page's own picture: its times at rows 430 to 448 of 560.
        {CoverArt::Style::CoursePage, CoverArt::kCoursePageWidth, CoverArt::kCoursePageHeight, 430.0 / 560,
         448.0 / 560},
    };
    for (const auto& c : cases) {
        for (uint32_t id = 0; id < 48; ++id) { // every palette in each of the six scenes
            const std::string path = (dir.path() / ("p" + std::to_string(id) + ".png")).string();
            ASSERT_TRUE(CoverArt::draw(path, c.width, c.height, id, "童话故事", c.style).ok());
            EXPECT_GE(weakestWhiteContrast(path, c.top, c.bottom), 3.0)
                << "style " << static_cast<int>(c.style) << " id " << id << " size " << c.width << "x"
                << c.height;
        }
    }
}

} // namespace
} // namespace content_server
