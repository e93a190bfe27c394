// Pictures decoded on use hold no more pixels than they are drawn at: a 4096 × 4096 PNG or JPEG of a few
// KB shown in a 100 × 100 point view holds 200 × 200 pixels, a page of 64 of them holds 64 such, and all
// decoded pictures together stay under ImageMemoryBudget, a picture whose pixels were let go drawing again
// as before. Pictures whose headers claim more than the pixel cap are refused before any pixel memory.
#include <cairo.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/HtmlView.h"
#include "platform/ui/ImageDownscaler.h"
#include "platform/ui/ImageMemoryBudget.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/JpegTestSupport.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

void appendToBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flushNothing(png_structp) {}

// A two-colour palette PNG made by libpng: its left half opaque red, its right half blue at alpha 128.
// One bit a pixel: 4096 × 4096 of it is about 10 KB.
std::vector<uint8_t> halvesPng(uint32_t width, uint32_t height) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendToBytes, flushNothing);
    png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 9);
    png_color palette[2] = {{255, 0, 0}, {0, 0, 255}};
    png_set_PLTE(png, info, palette, 2);
    png_byte alpha[2] = {255, 128};
    png_set_tRNS(png, info, alpha, 2, nullptr);
    png_write_info(png, info);
    std::vector<png_byte> row((width + 7) / 8, 0);
    for (uint32_t x = width / 2; x < width; ++x) {
        row[x / 8] |= png_byte(0x80 >> (x % 8));
    }
    for (uint32_t y = 0; y < height; ++y) {
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A JPEG made by libjpeg: its top half white, its bottom half black.
std::vector<uint8_t> halvesJpeg(int width, int height) {
    return testing_support::encodeJpeg(width, height, 1, [height](int y, std::vector<JSAMPLE>& row) {
        std::fill(row.begin(), row.end(), static_cast<JSAMPLE>(y < height / 2 ? 255 : 0));
    });
}

// The JPEG with the size in its frame header changed (JPEG has no checksums): a header that claims a
// huge picture in a few hundred bytes.
std::vector<uint8_t> withJpegSize(std::vector<uint8_t> jpeg, uint16_t width, uint16_t height) {
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = uint8_t(height >> 8), jpeg[i + 6] = uint8_t(height);
            jpeg[i + 7] = uint8_t(width >> 8), jpeg[i + 8] = uint8_t(width);
            return jpeg;
        }
    }
    return {};
}

// Whether two pixels differ by at most 3 in each channel.
bool near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 3) {
            return false;
        }
    }
    return true;
}

// The budget as the process has it, set to `limit` for one test and put back after it.
class ImageBudgetTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        oldLimit_ = ImageMemoryBudget::shared().limit();
    }
    void TearDown() override {
        ImageMemoryBudget::shared().setLimit(oldLimit_);
        ImageMemoryBudget::shared().collectRetired();
        UiTest::TearDown();
    }
    // Renders `view` (scale 2) as a frame would.
    ImagePtr render(View& view) { return Renderer::render(view, 2.0); }

    size_t oldLimit_ = 0;
};

TEST_F(ImageBudgetTest, ABigPictureShownSmallIsDecodedAtTheViewsPixelsOnly) {
    const auto png = halvesPng(4096, 4096);
    const auto jpeg = halvesJpeg(4096, 4096);
    ASSERT_LT(png.size(), 16000u);
    ASSERT_FALSE(jpeg.empty());
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t left;   // the shown picture's colour at the left middle, top middle for the JPEG
        uint32_t right;  // at the right middle, bottom middle for the JPEG
        bool horizontal; // where the two halves lie
    };
    // Blue at alpha 128 over the white window: 0xFF7F7FFF or so.
    const std::vector<Case> cases = {
        {"PNG", png, 0xFFFF0000u, 0xFF7F7FFFu, true},
        {"JPEG", jpeg, 0xFFFFFFFFu, 0xFF000000u, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto made = Image::fromDataDecodedOnUse(c.bytes, 2.0);
        ASSERT_TRUE(made.ok()) << made.error().message;
        const ImagePtr image = made.value();
        EXPECT_EQ(image->size().width, 2048.0); // laid out at its own size, whatever it is drawn at
        auto root = std::make_shared<View>(Rect{0, 0, 120, 120});
        root->setBackgroundColor(Color::whiteColor());
        auto shown = std::make_shared<ImageView>(Rect{10, 10, 100, 100});
        shown->setImage(image);
        root->addSubview(shown);
        const size_t before = ImageMemoryBudget::shared().decodedBytes();
        const ImagePtr frame = render(*root);
        const Size held = image->decodedPixelSize();
        EXPECT_LE(held.width, 200.0);
        EXPECT_LE(held.height, 200.0);
        EXPECT_GE(held.width, 199.0);
        EXPECT_LE(ImageMemoryBudget::shared().decodedBytes() - before, size_t(200 * 200 * 4));
        // What shows is the picture, averaged down.
        const uint32_t first = c.horizontal ? frame->pixel(60, 120) : frame->pixel(120, 60);
        const uint32_t second = c.horizontal ? frame->pixel(180, 120) : frame->pixel(120, 180);
        EXPECT_TRUE(near(first, c.left)) << std::hex << first;
        EXPECT_TRUE(near(second, c.right)) << std::hex << second;
        // Shown larger later, it is decoded again larger; read whole, it is whole.
        shown->setFrame(Rect{0, 0, 120, 120});
        render(*root);
        EXPECT_GE(image->decodedPixelSize().width, 240.0);
        EXPECT_LT(image->decodedPixelSize().width, 4096.0);
        EXPECT_EQ(image->pixelWidth(), 4096);
    }
}

TEST_F(ImageBudgetTest, APageOf64BigPicturesHoldsOnlyWhatItsBoxesShow) {
    const auto png = halvesPng(4096, 4096);
    std::string body = "<html><body style='margin:0'>";
    std::map<std::string, std::string> files;
    for (int i = 0; i < 64; ++i) {
        const std::string url = "http://pages.test/big" + std::to_string(i) + ".png";
        files[url] = std::string(png.begin(), png.end());
        body += "<img src='" + url + "' width='40' height='40'>";
    }
    body += "</body></html>";
    auto page = std::make_shared<HtmlView>(Rect{0, 0, 320, 480});
    page->setImageProvider([&files](const std::string& url, HtmlImageReply reply) {
        auto it = files.find(url);
        reply(it == files.end() ? HtmlImageData{} : HtmlImageData{it->second, nullptr});
    });
    window->addSubview(page);
    page->loadHTML(body, "http://pages.test/page.html");
    window->layoutIfNeeded();
    ASSERT_EQ(page->pendingPictureCount(), 0u);
    const size_t before = ImageMemoryBudget::shared().decodedBytes();
    const ImagePtr frame = render(*window);
    // 64 boxes of 80 × 80 pixels at most (the old way held 64 × 64 MB).
    EXPECT_LE(ImageMemoryBudget::shared().decodedBytes() - before, size_t(64 * 80 * 80 * 4));
    EXPECT_EQ(frame->pixel(10, 40), 0xFFFF0000u); // the first picture's red half
}

TEST_F(ImageBudgetTest, DecodedPicturesStayUnderTheBudgetAndOnesLetGoDrawAgain) {
    // Twelve pictures of 256 × 256 (256 KB each decoded) under a budget of 1 MB: four at a time at most.
    auto& budget = ImageMemoryBudget::shared();
    budget.setLimit(0); // whatever earlier tests left decoded is let go
    budget.collectRetired();
    ASSERT_EQ(budget.decodedBytes(), 0u);
    const size_t limit = size_t(1) << 20, one = 256u * 256 * 4;
    budget.setLimit(limit);
    std::vector<ImagePtr> pictures;
    for (int i = 0; i < 12; ++i) {
        auto made = Image::fromDataDecodedOnUse(halvesPng(256, 256));
        ASSERT_TRUE(made.ok());
        pictures.push_back(made.value());
    }
    for (size_t i = 0; i < pictures.size(); ++i) {
        auto root = std::make_shared<ImageView>(pictures[i]);
        render(*root);
        EXPECT_TRUE(pictures[i]->isDecoded()) << i;
        EXPECT_LE(budget.decodedBytes(), limit) << i;
    }
    // The least recently drawn were let go; the last four kept.
    for (size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_EQ(pictures[i]->isDecoded(), i >= 8) << i;
    }
    EXPECT_EQ(budget.decodedBytes(), 4 * one);
    // What was let go is freed at the next frame, not while a caller may still read it.
    EXPECT_EQ(budget.retiredBytes(), one);
    // Still shown, the first draws its pixels again, decoded anew, and the least recent of the rest goes.
    auto again = std::make_shared<ImageView>(pictures[0]);
    const ImagePtr frame = render(*again);
    EXPECT_TRUE(pictures[0]->isDecoded());
    EXPECT_FALSE(pictures[8]->isDecoded());
    EXPECT_EQ(budget.retiredBytes(), one);
    EXPECT_EQ(frame->pixel(10, 10), 0xFFFF0000u);
    EXPECT_TRUE(near(frame->pixel(500, 10), 0xFF7F7FFFu)) << std::hex << frame->pixel(500, 10);
    EXPECT_EQ(pictures[0]->pixel(200, 10), 0x800000FFu);
    EXPECT_EQ(budget.decodedBytes(), 4 * one);
    // A lower limit lets go at once; collecting frees what was retired.
    budget.setLimit(2 * one);
    EXPECT_EQ(budget.decodedBytes(), 2 * one);
    EXPECT_TRUE(pictures[0]->isDecoded());
    budget.collectRetired();
    EXPECT_EQ(budget.retiredBytes(), 0u);
}

TEST(ImagePixelCapTest, HeadersClaimingMoreThanTheCapAreRefusedBeforeAnyPixelMemory) {
    // Headers alone (the PNG's pixel data holds one row, the JPEG's scan is a small picture's): a decoder
    // that went ahead would fail on the data (code 2) or allocate gigabytes; refused by the header: code 5.
    std::vector<uint8_t> hugePng = halvesPng(8, 1);
    ASSERT_GT(hugePng.size(), 24u);
    auto setPngSize = [](std::vector<uint8_t> png, uint32_t w, uint32_t h) {
        for (int i = 0; i < 4; ++i) {
            png[16 + i] = uint8_t(w >> (24 - 8 * i));
            png[20 + i] = uint8_t(h >> (24 - 8 * i));
        }
        // The header's checksum follows it.
        const uint32_t crc = static_cast<uint32_t>(crc32(0, png.data() + 12, 17));
        for (int i = 0; i < 4; ++i) {
            png[29 + i] = uint8_t(crc >> (24 - 8 * i));
        }
        return png;
    };
    const auto smallJpeg = halvesJpeg(16, 16);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"PNG 60000 x 60000", setPngSize(hugePng, 60000, 60000)},
        {"PNG 4097 x 4097 (just past 16 Mpixel)", setPngSize(hugePng, 4097, 4097)},
        {"PNG 20000 x 1 (past the longest side)", setPngSize(hugePng, 20000, 1)},
        {"JPEG 65000 x 65000", withJpegSize(smallJpeg, 65000, 65000)},
        {"JPEG 4100 x 4100", withJpegSize(smallJpeg, 4100, 4100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.empty());
        const auto eager = Image::fromData(c.bytes);
        ASSERT_FALSE(eager.ok());
        EXPECT_EQ(eager.error().code, 5) << eager.error().message;
        const auto onUse = Image::fromDataDecodedOnUse(c.bytes);
        ASSERT_FALSE(onUse.ok());
        EXPECT_EQ(onUse.error().code, 5) << onUse.error().message;
    }
}

TEST(ImageDownscalerTest, EachTargetPixelAveragesTheSourcePixelsOnIt) {
    // 5 × 3 source onto 2 × 2: columns 0-2 → 0, 3-4 → 1; rows 0-1 → 0, row 2 → 1.
    const uint32_t rows[3][5] = {
        {0xFF000000, 0xFF000030, 0xFF000060, 0xFF100000, 0xFF300000},
        {0xFF000000, 0xFF000030, 0xFF000060, 0xFF100000, 0xFF300000},
        {0x80000000, 0x80000000, 0x80000000, 0x00000000, 0xFF0000FF},
    };
    ImageDownscaler shrink(5, 3, 2, 2);
    for (const auto& row : rows) {
        shrink.addRow(row);
    }
    cairo_surface_t* out = shrink.finish();
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(cairo_image_surface_get_width(out), 2);
    ASSERT_EQ(cairo_image_surface_get_height(out), 2);
    const unsigned char* data = cairo_image_surface_get_data(out);
    const int stride = cairo_image_surface_get_stride(out);
    auto at = [&](int x, int y) { return reinterpret_cast<const uint32_t*>(data + y * stride)[x]; };
    EXPECT_EQ(at(0, 0), 0xFF000030u);
    EXPECT_EQ(at(1, 0), 0xFF200000u);
    EXPECT_EQ(at(0, 1), 0x80000000u);
    EXPECT_EQ(at(1, 1), 0x80000080u);
    cairo_surface_destroy(out);
}

} // namespace
} // namespace ui
