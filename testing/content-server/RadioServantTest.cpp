// The content server's sample radio day: three columns around the server's time of day, kept inside the
// day near either midnight.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "testing/content-server/RadioServant.h"
#include "testing/support/TempDirTestSupport.h"

namespace content_server {
namespace {

TEST(RadioServantTest, SampleColumnsSurroundTheTimeOfDayAndStayInsideTheDay) {
    struct Expected {
        uint32_t at;
        uint32_t ended[2], onAir[2], upcoming[2];
    };
    const Expected cases[] = {
        {12 * 3600, {10 * 3600, 11 * 3600}, {11 * 3600 + 1800, 12 * 3600 + 1800}, {13 * 3600, 14 * 3600}},
        {600, {0, 0}, {0, 2400}, {4200, 7800}},
        {86000, {78800, 82400}, {84200, 86400}, {86400, 86400}},
    };
    for (const Expected& c : cases) {
        const auto columns = RadioServant::columnsAround(c.at);
        ASSERT_EQ(columns.size(), 3u);
        const uint32_t ids[] = {RadioServant::kEndedColumn, RadioServant::kOnAirColumn,
                                RadioServant::kUpcomingColumn};
        const uint32_t* spans[] = {c.ended, c.onAir, c.upcoming};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(columns[i].uID, ids[i]);
            EXPECT_EQ(columns[i].uBegin, spans[i][0]) << c.at << " column " << i;
            EXPECT_EQ(columns[i].uEnd, spans[i][1]) << c.at << " column " << i;
            EXPECT_FALSE(columns[i].strName.empty());
        }
    }
}

// The radio's board lays the programme's time and name in black bold over the top left of its picture
// (picture 266 x 170, the labels from 3 to 48 points down and 6 points in): every programme's picture must
// be light there, whatever scene its id draws (a night scene under black text read 1.6:1).
TEST(RadioServantTest, EveryProgrammePictureIsLightWhereTheBoardLaysItsBlackText) {
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.path() / "images");
    CoverArt::Batch covers;
    ASSERT_TRUE(RadioServant::generatePictures(dir.path().string(), covers).ok());
    ASSERT_TRUE(covers.run().ok());
    int pictures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "images")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("radio_column_", 0) != 0) continue;
        ++pictures;
        cairo_surface_t* png = cairo_image_surface_create_from_png(entry.path().c_str());
        ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS) << name;
        const int w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png);
        const int stride = cairo_image_surface_get_stride(png);
        const unsigned char* data = cairo_image_surface_get_data(png);
        double darkest = 1.0;
        for (int y = h * 3 / 170; y < h * 48 / 170; ++y) {
            for (int x = w * 6 / 266; x < w / 2; ++x) {
                const uint32_t px = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
                auto linear = [](double c) {
                    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
                };
                const double r = linear(((px >> 16) & 0xff) / 255.0), g = linear(((px >> 8) & 0xff) / 255.0),
                             b = linear((px & 0xff) / 255.0);
                darkest = std::min(darkest, 0.2126 * r + 0.7152 * g + 0.0722 * b);
            }
        }
        cairo_surface_destroy(png);
        // Black text needs (L + 0.05) / 0.05 >= 3 against every pixel behind it.
        EXPECT_GE((darkest + 0.05) / 0.05, 3.0) << name;
    }
    EXPECT_GT(pictures, 3);
}

} // namespace
} // namespace content_server
