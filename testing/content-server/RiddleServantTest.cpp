// The riddle answer pictures sit inside the app's answer frame (a 150-point frame, drawn at 300 pixels, whose
// border's outer edge is a rounded square with 22.5-point corners): every picture is clear past that edge,
// so the page, not a pale square, shows beyond the frame's rounded corners, and it is opaque inside.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "testing/content-server/RiddleServant.h"
#include "testing/support/TempDirTestSupport.h"

namespace content_server {
namespace {

// A pixel's alpha (0 to 255) of a PNG already read.
int alphaAt(cairo_surface_t* surface, int x, int y) {
    const auto* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    return static_cast<int>(row[x] >> 24);
}

TEST(RiddleServantTest, EveryAnswerPictureIsClearOutsideTheFramesRoundedCornersAndOpaqueInside) {
    testing_support::TempDir dir;
    ASSERT_EQ(RiddleServant::kPictureSide, 300);
    // Pixels of the top left corner outside the frame's outer edge (its corner circle has its centre at
    // (45, 45) and a radius of 45), mirrored into the four corners; then pixels well inside the frame.
    const struct { int x, y; } outside[] = {{0, 0}, {6, 6}, {12, 12}, {2, 30}, {30, 2}};
    const struct { int x, y; } inside[] = {{150, 150}, {150, 20}, {20, 150}, {40, 40}, {260, 260}};
    for (const auto& riddle : RiddleServant::riddles()) {
        for (const auto& drawing : riddle.pictures) {
            SCOPED_TRACE(drawing);
            const auto path = (dir / (drawing + ".png")).string();
            ASSERT_TRUE(RiddleServant::draw(drawing, path));
            cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
            ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
            cairo_surface_flush(surface);
            ASSERT_EQ(cairo_image_surface_get_width(surface), 300);
            std::string notClear;
            for (const auto& p : outside) {
                for (const auto& [x, y] :
                     {std::pair{p.x, p.y}, {299 - p.x, p.y}, {p.x, 299 - p.y}, {299 - p.x, 299 - p.y}}) {
                    if (alphaAt(surface, x, y) != 0)
                        notClear += std::to_string(x) + "," + std::to_string(y) + " ";
                }
            }
            EXPECT_EQ(notClear, "");
            std::string notOpaque;
            for (const auto& p : inside) {
                if (alphaAt(surface, p.x, p.y) != 255)
                    notOpaque += std::to_string(p.x) + "," + std::to_string(p.y) + " ";
            }
            EXPECT_EQ(notOpaque, "");
            cairo_surface_destroy(surface);
        }
    }
}

} // namespace
} // namespace content_server
