// Committed pictures that carry meaning: the next issue's date badge is a plain ground sized like its
// frame, under the white date and weekday the cell writes on it (no letter of its own), and the music
// chooser's save button reads its word; the course screens' pictures come at the size of the frames that
// show them, so none is stretched out of shape.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct Shares {
    int width = 0;
    int height = 0;
    int white = 0; // near-white opaque pixels: a white word's strokes
    int ground = 0;
};

// The pixels of a committed bundle picture, counted.
Shares sharesOf(const std::string& name) {
    Shares s;
    const std::string path = std::string(STORYAPP_SOURCE_DIR) + "/app/resources/images/" + name + "@2x.png";
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        ADD_FAILURE() << "cannot read " << path;
        cairo_surface_destroy(surface);
        return s;
    }
    s.width = cairo_image_surface_get_width(surface);
    s.height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < s.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < s.width; ++x) {
            const uint32_t p = row[x];
            const int a = (p >> 24) & 0xff, r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            if (a > 200 && r > 230 && g > 230 && b > 230) {
                ++s.white;
            } else if (a > 200) {
                ++s.ground;
            }
        }
    }
    cairo_surface_destroy(surface);
    return s;
}

TEST(BadgePictureTest, TheDateBadgeIsAGroundOfItsFramesSizeWithNoLetterOnIt) {
    const Shares badge = sharesOf("education_weak");
    // The cell's timeBgView is 45 by 35 points; pictures are drawn at scale 2.
    EXPECT_EQ(badge.width, 90);
    EXPECT_EQ(badge.height, 70);
    EXPECT_EQ(badge.white, 0) << "white strokes would mix with the date written over it";
    EXPECT_GT(badge.ground, 90 * 70 * 9 / 10);
}

TEST(BadgePictureTest, TheMusicChoosersSaveButtonShowsItsWord) {
    const Shares sure = sharesOf("bg_music_sure");
    EXPECT_EQ(sure.width, 200);
    EXPECT_EQ(sure.height, 80);
    // A two-character word in white on the button's ground.
    EXPECT_GT(sure.white, 200);
    EXPECT_GT(sure.ground, sure.white);
}

// Pictures whose frame is fixed by the screen that shows them, drawn at that size (at scale 2): stretched
// from another shape, the play button's rim showed as a square card behind it and the play-count band's
// rounded border as an oval.
TEST(BadgePictureTest, CoursePicturesComeAtTheSizeOfTheirFrames) {
    struct Case {
        const char* name;
        int width, height; // points
    };
    const Case cases[] = {
        {"education_bg", 75, 75},         {"education_newplay", 75, 75}, {"education_huancun", 75, 75},
        {"education_playcount", 160, 20}, {"education_weak", 45, 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Shares picture = sharesOf(c.name);
        EXPECT_EQ(picture.width, c.width * 2);
        EXPECT_EQ(picture.height, c.height * 2);
    }
    // The band darkens the picture under the white count and draws nothing white of its own.
    EXPECT_EQ(sharesOf("education_playcount").white, 0);
}

} // namespace
