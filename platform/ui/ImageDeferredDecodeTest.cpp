// Bundle pictures found by name, and picture data given to fromDataDecodedOnUse, are decoded on first use:
// until then they answer their size from the file's header; once used they are the very pixels an eager
// decoding gives; a damaged bundle file is passed over for the next candidate as before, damaged data is
// refused at once as fromData refuses it.
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/Image.h"

namespace {

namespace fs = std::filesystem;

// A picture with translucent and opaque parts, so that premultiplying and blending show in the pixels.
std::vector<uint8_t> samplePng(int width, int height, double red) {
    // At a scale of 1.0 one point is one pixel, so the picture is width × height pixels; the size
    // checks in the tests count on that.
    auto image = ui::Image::draw({double(width), double(height)}, 1.0, [&](cairo_t* cr) {
        // The background is half transparent, the rectangle from (2, 2) opaque. In a 34×22 picture
        // the rectangle is 17×11 pixels, so (5, 5) lies inside it and (20, 3) beside it.
        cairo_set_source_rgba(cr, red, 0.4, 0.8, 0.5);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0.1, 0.9, 0.2);
        cairo_rectangle(cr, 2, 2, width / 2.0, height / 2.0);
        cairo_fill(cr);
    });
    return image->pngData();
}

// Offset of the first chunk of `type` (its length field), or 0.
size_t chunkAt(const std::vector<uint8_t>& png, const char* type) {
    // The eight bytes of the PNG signature come before the first chunk, so 0 is never a real
    // offset and can mean that nothing was found.
    size_t at = 8;
    // The smallest chunk has 12 bytes: length, type and checksum of four bytes each around no
    // data. Asking for them keeps the reads of length and type inside the vector.
    while (at + 12 <= png.size()) {
        const uint32_t length = (uint32_t(png[at]) << 24) | (uint32_t(png[at + 1]) << 16) |
                                (uint32_t(png[at + 2]) << 8) | png[at + 3];
        if (std::memcmp(png.data() + at + 4, type, 4) == 0) {
            return at;
        }
        // The length counts the data only: a header chunk at 8 with its 13 data bytes leads to 8 +
        // 12 + 13 = 33.
        at += 12 + size_t(length);
    }
    return 0;
}

// Writes the checksum that the chunk at `at` should have.
void fixChunkCrc(std::vector<uint8_t>& png, size_t at) {
    // `at` must be where a whole chunk starts, since the length read here decides where the
    // checksum is written.
    const uint32_t length = (uint32_t(png[at]) << 24) | (uint32_t(png[at + 1]) << 16) |
                            (uint32_t(png[at + 2]) << 8) | png[at + 3];
    // A PNG checksum covers type and data but not the length field, hence the start four bytes in
    // and the four bytes added to the length.
    const uint32_t crc = static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), png.data() + at + 4, length + 4));
    uint8_t* out = png.data() + at + 8 + length;
    out[0] = uint8_t(crc >> 24), out[1] = uint8_t(crc >> 16), out[2] = uint8_t(crc >> 8),
    out[3] = uint8_t(crc);
}

// A 20×16 PNG whose every checksum is right but whose compressed pixels are garbage: only decoding finds it
// out. Empty if the sample has no pixel chunk.
std::vector<uint8_t> brokenPixelsPng() {
    auto bytes = samplePng(20, 16, 0.9);
    const size_t idat = chunkAt(bytes, "IDAT");
    if (idat == 0) {
        return {};
    }
    // The chunk's data starts eight bytes in, with the two-byte zlib header. The low half of 0xA5
    // is 5 and not the 8 that means deflate, so decompression fails at its very start.
    for (size_t i = idat + 8; i < idat + 16; ++i) {
        bytes[i] = 0xA5;
    }
    // Without a matching checksum the damage would show before any pixel is decoded, and the tests
    // would take the path of a damaged file instead.
    fixChunkCrc(bytes, idat);
    return bytes;
}

// A bundle of our own (STORYAPP_BUNDLE) for the duration of a test, with the picture cache emptied on both
// sides.
class ImageDeferredDecodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep tests that run at the same time in different processes out
        // of each other's folders.
        dir_ = fs::temp_directory_path() / ("image-deferred-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_ / "images");
        const char* old = std::getenv("STORYAPP_BUNDLE");
        // Remembered apart from the value, so that TearDown can tell a variable that was unset
        // from one that was empty. The value itself is copied, as setenv may invalidate the
        // pointer from getenv.
        hadBundle_ = old != nullptr;
        oldBundle_ = old ? old : "";
        ::setenv("STORYAPP_BUNDLE", dir_.c_str(), 1);
        // Emptied after the variable is switched, so that no picture found in another bundle
        // answers for a name used here.
        ui::Image::clearCache();
    }
    void TearDown() override {
        ui::Image::clearCache();
        if (hadBundle_) {
            ::setenv("STORYAPP_BUNDLE", oldBundle_.c_str(), 1);
        } else {
            ::unsetenv("STORYAPP_BUNDLE");
        }
        std::error_code ec;
        // The overload with an error code does not throw for a file system error, so a folder that
        // cannot be removed does not fail the test.
        fs::remove_all(dir_, ec);
    }
    fs::path write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const fs::path path = dir_ / "images" / name;
        // An existing file of that name is replaced. The temporary stream closes at the end of the
        // statement, so the file is complete before the path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    fs::path dir_;
    bool hadBundle_ = false;
    std::string oldBundle_;
};

// The pixels a picture draws into a 40×30 target at scale 2.
std::vector<uint32_t> drawn(const ui::ImagePtr& image, const ui::Rect& rect) {
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 80, 60);
    cairo_t* cr = cairo_create(target);
    cairo_scale(cr, 2, 2);
    image->drawInRect(cr, rect);
    cairo_destroy(cr);
    // Cairo may hold back drawing; the flush makes sure that it has reached the memory read next.
    cairo_surface_flush(target);
    const auto* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(target));
    // Copying in one go works because an ARGB32 row of 80 pixels takes 320 bytes with no padding.
    // The copy has to be made before the surface, which owns the memory, is destroyed.
    std::vector<uint32_t> out(data, data + 80 * 60);
    cairo_surface_destroy(target);
    return out;
}

// For each use the picture is found afresh, checked to be undecoded, used once and compared with
// the eager picture. A use that did not decode, or decoded differently, is named by the trace.
TEST_F(ImageDeferredDecodeTest, FoundByNameItIsDecodedOnFirstUseIntoThePixelsAnEagerDecodingGives) {
    const auto path = write("face@2x.png", samplePng(34, 22, 0.7));
    const auto eager = ui::Image::fromFile(path.string());
    ASSERT_TRUE(eager.ok());

    // Each way of using the pixels decodes a fresh find, and answers what the eager picture answers.
    const std::vector<std::pair<const char*, std::function<void(const ui::ImagePtr&)>>> uses = {
        {"read a pixel",
         [&](const ui::ImagePtr& image) {
             for (auto [x, y] : {std::pair{0, 0}, {5, 5}, {33, 21}, {20, 3}}) {
                 EXPECT_EQ(image->pixel(x, y), eager.value()->pixel(x, y)) << x << "," << y;
             }
         }},
        {"written as PNG",
         [&](const ui::ImagePtr& image) { EXPECT_EQ(image->pngData(), eager.value()->pngData()); }},
        {"drawn at its size",
         [&](const ui::ImagePtr& image) {
             // 17×11 points at the target's scale of 2 are 34×22 device pixels, one for each pixel
             // of the picture.
             EXPECT_EQ(drawn(image, ui::Rect(3, 2, 17, 11)), drawn(eager.value(), ui::Rect(3, 2, 17, 11)));
         }},
        {"drawn scaled",
         [&](const ui::ImagePtr& image) {
             // 30×21 points are 60×42 device pixels, so here the 34×22 pixels are enlarged.
             EXPECT_EQ(drawn(image, ui::Rect(1.5, 2, 30, 21)),
                       drawn(eager.value(), ui::Rect(1.5, 2, 30, 21)));
         }},
        {"nine-sliced through a copy",
         [&](const ui::ImagePtr& image) {
             // Only the copy is drawn, yet the loop below expects the original to be decoded
             // afterwards: the two must share their pixels in both directions.
             const auto sliced = image->stretchable(5, 4);
             const auto reference = eager.value()->stretchable(5, 4);
             EXPECT_EQ(drawn(sliced, ui::Rect(1, 1, 38, 27)), drawn(reference, ui::Rect(1, 1, 38, 27)));
         }},
        {"cut",
         [&](const ui::ImagePtr& image) {
             EXPECT_EQ(image->cropped(ui::Rect(3, 4, 10, 9))->pngData(),
                       eager.value()->cropped(ui::Rect(3, 4, 10, 9))->pngData());
         }},
    };
    for (const auto& [what, use] : uses) {
        SCOPED_TRACE(what);
        // Otherwise the picture decoded by the previous use could come back from the cache and
        // fail the check that it is still undecoded.
        ui::Image::clearCache();
        const auto image = ui::Image::named("face.png");
        ASSERT_NE(image, nullptr);
        EXPECT_FALSE(image->isDecoded());
        // Laid out from the header alone.
        EXPECT_EQ(image->scale(), 2.0);
        // 34×22 pixels at the scale of 2 that the @2x in the file name gives are 17×11 points.
        EXPECT_EQ(image->size().width, 17.0);
        EXPECT_EQ(image->size().height, 11.0);
        EXPECT_EQ(image->pixelWidth(), 34);
        EXPECT_EQ(image->pixelHeight(), 22);
        EXPECT_EQ(image->name(), "face.png");
        // A resizable copy is not a reason to decode.
        const auto copy = image->resizable({1, 1, 1, 1});
        EXPECT_FALSE(image->isDecoded());
        use(image);
        EXPECT_TRUE(image->isDecoded());
        EXPECT_TRUE(copy->isDecoded()); // the copy shares the pixels
        // Asked last, so that this question cannot be what decoded the picture in the checks
        // above.
        EXPECT_EQ(image->isOpaque(), eager.value()->isOpaque());
    }
}

TEST_F(ImageDeferredDecodeTest, ThreadsUsingAPictureAtOnceDecodeItOnceAndSeeTheSamePixels) {
    const auto path = write("shared.png", samplePng(64, 48, 0.2));
    const auto eager = ui::Image::fromFile(path.string());
    ASSERT_TRUE(eager.ok());
    const auto image = ui::Image::named("shared.png");
    ASSERT_NE(image, nullptr);
    // The threads must meet an undecoded picture, or there would be no first use for them to
    // compete for.
    ASSERT_FALSE(image->isDecoded());
    // Sized before the threads start: each writes a slot of its own, so the results need no lock
    // and the vector never moves.
    std::vector<cairo_surface_t*> seen(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run.
        threads.emplace_back([&, i] { seen[i] = image->surface(); });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (auto* s : seen) {
        // One and the same surface for all four threads shows that they share a single decoding.
        EXPECT_EQ(s, seen[0]);
    }
    EXPECT_EQ(image->pngData(), eager.value()->pngData());
}

// The damaged file is the @2x one and a good picture of another size lies beside it at scale 1, so
// scale and width tell which of the two was taken.
TEST_F(ImageDeferredDecodeTest, ADamagedFileIsPassedOverForTheNextCandidateAsBefore) {
    const auto good = samplePng(20, 16, 0.9);
    const auto fallback = samplePng(10, 8, 0.3);
    const size_t idat = chunkAt(good, "IDAT");
    const size_t iend = chunkAt(good, "IEND");
    ASSERT_GT(idat, 0u);
    ASSERT_GT(iend, idat);
    struct Case {
        const char* what;
        std::function<std::vector<uint8_t>()> damage;
    };
    const std::vector<Case> cases = {
        {"cut inside its pixels",
         [&] { return std::vector<uint8_t>(good.begin(), good.begin() + idat + 20); }},
        {"no end chunk", [&] { return std::vector<uint8_t>(good.begin(), good.begin() + iend); }},
        {"a byte of its pixels flipped",
         [&] {
             auto bytes = good;
             // The third byte of the compressed data, just past the zlib header. The checksum is
             // left as it was and no longer matches.
             bytes[idat + 10] ^= 0x40;
             return bytes;
         }},
        {"a chunk claiming more bytes than the file has",
         [&] {
             auto bytes = good;
             // The top byte of the length, which now claims at least 0x7f000000 bytes, about two
             // thousand million.
             bytes[idat] = 0x7f;
             return bytes;
         }},
        {"over the pixel budget by its header",
         [&] {
             auto bytes = good;
             const size_t ihdr = chunkAt(bytes, "IHDR");
             // The four bytes of the width become 0x00010000, that is 65536. The checksum is put
             // right afterwards, so that the size is the only thing wrong with the file.
             bytes[ihdr + 8] = 0x00, bytes[ihdr + 9] = 0x01, bytes[ihdr + 10] = 0x00, bytes[ihdr + 11] = 0x00;
             fixChunkCrc(bytes, ihdr);
             return bytes;
         }},
        {"not a picture", [] { return std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'P', 'N', 'G'}; }},
    };
    write("face.png", fallback);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui::Image::clearCache();
        // Each round overwrites the same file, which is why the cache has to be emptied first.
        write("face@2x.png", c.damage());
        const auto image = ui::Image::named("face.png");
        ASSERT_NE(image, nullptr);
        // The @2x file would have given a scale of 2 and 20 pixels of width.
        EXPECT_EQ(image->scale(), 1.0);
        EXPECT_EQ(image->pixelWidth(), 10);
        EXPECT_EQ(image->pngData(), ui::Image::fromData(fallback).value()->pngData());
    }
}

TEST_F(ImageDeferredDecodeTest, WholeChunksAroundABrokenPictureDrawAsNothingAtTheLaidOutSize) {
    const auto bytes = brokenPixelsPng();
    ASSERT_FALSE(bytes.empty());
    write("broken@2x.png", bytes);
    const auto image = ui::Image::named("broken.png");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size().width, 10.0);
    // The first use, where decoding fails: the answer is a transparent pixel, and the size from
    // the header stays in force for the checks below.
    EXPECT_EQ(image->pixel(3, 3), 0u);
    EXPECT_EQ(image->pixelWidth(), 20);
    EXPECT_EQ(cairo_image_surface_get_width(image->surface()), 20);
    EXPECT_EQ(cairo_image_surface_get_height(image->surface()), 16);
    EXPECT_EQ(drawn(image, ui::Rect(0, 0, 10, 8)), std::vector<uint32_t>(80 * 60, 0));
}

TEST(ImageDecodedOnUseTest, WholePngDataIsDecodedWhenUsedIntoThePixelsFromDataGives) {
    const auto png = samplePng(30, 18, 0.6);
    const auto eager = ui::Image::fromData(png, 2.0);
    ASSERT_TRUE(eager.ok());
    const auto made = ui::Image::fromDataDecodedOnUse(png, 2.0);
    ASSERT_TRUE(made.ok());
    const auto& image = made.value();
    EXPECT_FALSE(image->isDecoded());
    EXPECT_EQ(image->scale(), 2.0);
    EXPECT_EQ(image->size().width, 15.0);
    EXPECT_EQ(image->size().height, 9.0);
    EXPECT_EQ(image->pixelWidth(), 30);
    EXPECT_EQ(image->pixelHeight(), 18);
    // Drawing is the first use here; everything checked before it has to come from the header.
    EXPECT_EQ(drawn(image, ui::Rect(2, 3, 15, 9)), drawn(eager.value(), ui::Rect(2, 3, 15, 9)));
    EXPECT_TRUE(image->isDecoded());
    EXPECT_EQ(image->pngData(), eager.value()->pngData());
    EXPECT_EQ(image->isOpaque(), eager.value()->isOpaque());
}

TEST(ImageDecodedOnUseTest, DataThatIsNoWholePngIsDecodedOrRefusedAtOnceAsFromDataDoes) {
    const auto good = samplePng(20, 16, 0.9);
    const size_t idat = chunkAt(good, "IDAT");
    const size_t iend = chunkAt(good, "IEND");
    ASSERT_GT(idat, 0u);
    ASSERT_GT(iend, idat);
    auto flipped = good;
    // The checksum is deliberately not renewed, unlike for the width below.
    flipped[idat + 10] ^= 0x40;
    auto overBudget = good;
    const size_t ihdr = chunkAt(overBudget, "IHDR");
    overBudget[ihdr + 8] = 0x00, overBudget[ihdr + 9] = 0x01, overBudget[ihdr + 10] = 0x00,
                      overBudget[ihdr + 11] = 0x00;
    fixChunkCrc(overBudget, ihdr);
    const auto jpeg = ui::Image::fromData(good).value()->jpegData(0.9);
    ASSERT_TRUE(jpeg.ok());
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        // A positive number is the error code both functions must give. With -1 either outcome
        // passes as long as both agree, but a picture must then be decoded already.
        int error; // 0: a picture, decoded now; -2: a picture decoded on use
    };
    const std::vector<Case> cases = {
        {"cut inside its pixels", std::vector<uint8_t>(good.begin(), good.begin() + idat + 20), 2},
        {"no end chunk (cairo decodes what is there)",
         std::vector<uint8_t>(good.begin(), good.begin() + iend), -1},
        {"a byte of its pixels flipped", flipped, -1},
        {"over the pixel budget by its header", overBudget, 5},
        {"not a picture", {'n', 'o', 't', ' ', 'a', ' ', 'P', 'N', 'G'}, 1},
        {"a JPEG (its header read now)", jpeg.value(), -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto eager = ui::Image::fromData(c.bytes);
        const auto made = ui::Image::fromDataDecodedOnUse(c.bytes);
        // Whatever fromData answers, at once: no picture left to fail later.
        ASSERT_EQ(made.ok(), eager.ok());
        if (c.error > 0) {
            ASSERT_FALSE(made.ok());
            EXPECT_EQ(made.error().code, c.error) << made.error().message;
            EXPECT_EQ(made.error().code, eager.error().code);
        } else if (made.ok()) {
            // Has to come before pngData, which needs the pixels and so would decode the picture
            // itself.
            EXPECT_EQ(made.value()->isDecoded(), c.error != -2);
            EXPECT_EQ(made.value()->pngData(), eager.value()->pngData());
        }
        if (c.error == 0 || c.error == -2) {
            EXPECT_TRUE(made.ok());
        }
    }
}

TEST(ImageDecodedOnUseTest, WholeChunksAroundBrokenPixelsDrawAsNothingAtTheirSize) {
    const auto bytes = brokenPixelsPng();
    ASSERT_FALSE(bytes.empty());
    const auto made = ui::Image::fromDataDecodedOnUse(bytes, 2.0);
    // Intact chunks are enough to be accepted; the broken pixels only show when the picture is
    // drawn, as full transparency.
    ASSERT_TRUE(made.ok());
    EXPECT_EQ(made.value()->size().width, 10.0);
    EXPECT_EQ(drawn(made.value(), ui::Rect(0, 0, 10, 8)), std::vector<uint32_t>(80 * 60, 0));
}

} // namespace
