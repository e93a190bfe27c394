// The radio's board (radio_board_mask, 281 x 246 points, laid at (20, 60) over the programme picture at
// (30, 119)): its frame stays left of the programme picture's edge, 10 points in, so that the programme's
// time and name, which the screen writes 16 points in, stand clear of it.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(BoardPictureTest, TheRadioBoardsFrameEndsWhereTheProgrammePictureBegins) {
    const std::string path =
        std::string(STORYAPP_SOURCE_DIR) + "/app/resources/images/radio_board_mask@2x.png";
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS) << path;
    cairo_surface_flush(surface);
    EXPECT_EQ(cairo_image_surface_get_width(surface), 562);
    EXPECT_EQ(cairo_image_surface_get_height(surface), 492);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    auto alpha = [&](int x, int y) {
        return (reinterpret_cast<const uint32_t*>(data + y * stride)[x] >> 24) & 0xff;
    };
    // The rows of the programme's time and name (points 122 to 167 of the screen, 62 to 107 of the board), in
    // pixels: the frame covers the first 10 points and nothing from the picture's edge to the text.
    for (int y = 124; y < 214; ++y) {
        EXPECT_GT(alpha(4, y), 200u) << "row " << y << ": the frame";
        for (int x = 20; x < 32; ++x) {
            ASSERT_EQ(alpha(x, y), 0u)
                << "pixel " << x << ", " << y << " between the picture's edge and the text";
        }
    }
    cairo_surface_destroy(surface);
}

} // namespace
