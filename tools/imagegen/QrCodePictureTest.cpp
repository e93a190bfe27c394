// The QR card's picture is a real QR code of the application's download page: the committed picture,
// sampled at each module's centre, holds exactly the modules libqrencode makes of the address, with a white
// quiet zone around them.
#include <cairo.h>
#include <gtest/gtest.h>
#include <qrencode.h>

#include <algorithm>
#include <string>

#include "tools/imagegen/PictureList.h"

namespace {

// The default of the app's "url.download_page" setting (app/settings/MWSettingAddresses.cpp).
constexpr const char* kDownloadPage = "https://www.landoudou.example/download";

bool dark(cairo_surface_t* surface, int x, int y) {
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* row = cairo_image_surface_get_data(surface) + y * stride;
    const uint32_t pixel = reinterpret_cast<const uint32_t*>(row)[x];
    const int r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
    return (r + g + b) / 3 < 128;
}

TEST(QrCodePictureTest, TheQrCardsPictureHoldsTheModulesOfTheDownloadPage) {
    const auto& list = imagegen::pictureList();
    const auto entry =
        std::find_if(list.begin(), list.end(), [](const imagegen::Picture& p) { return p.name == "qrcode"; });
    ASSERT_NE(entry, list.end());
    EXPECT_EQ(entry->text, kDownloadPage);

    const std::string path = std::string(STORYAPP_SOURCE_DIR) + "/app/resources/images/qrcode@2x.png";
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS) << path;
    const int width = cairo_image_surface_get_width(surface),
              height = cairo_image_surface_get_height(surface);

    QRcode* code = QRcode_encodeString(kDownloadPage, 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    ASSERT_NE(code, nullptr);
    // The symbol's bounds: the first and last dark pixels of the picture.
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (dark(surface, x, y)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_GT(right, left);
    EXPECT_EQ(right - left, bottom - top) << "a square symbol";
    const double unit = double(right - left + 1) / code->width;
    EXPECT_GE(left, 4 * unit - 1) << "a quiet zone of four modules";
    EXPECT_GE(width - 1 - right, 4 * unit - 1);
    int wrong = 0;
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x) {
            const bool expected = code->data[y * code->width + x] & 1;
            const int px = left + int((x + 0.5) * unit), py = top + int((y + 0.5) * unit);
            if (dark(surface, px, py) != expected) ++wrong;
        }
    EXPECT_EQ(wrong, 0) << "modules differing from the address's code";
    QRcode_free(code);
    cairo_surface_destroy(surface);
}

} // namespace
