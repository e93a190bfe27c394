#include "platform/ui/Image.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/ImageMemoryBudget.h"

namespace {

// Four opaque quadrants and a translucent red band along the bottom.
ui::ImagePtr quadrants() {
    return ui::Image::draw(ui::Size{64, 48}, 1.0, [](cairo_t* cr) {
        const double colours[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
        for (int i = 0; i < 4; ++i) {
            cairo_set_source_rgb(cr, colours[i][0], colours[i][1], colours[i][2]);
            cairo_rectangle(cr, (i % 2) * 32, (i / 2) * 20, 32, 20);
            cairo_fill(cr);
        }
        cairo_set_source_rgba(cr, 1, 0, 0, 0.5);
        cairo_rectangle(cr, 0, 40, 64, 8);
        cairo_fill(cr);
    });
}

// Within `tolerance` on every colour channel, and opaque.
::testing::AssertionResult near(uint32_t actual, uint32_t expected, int tolerance) {
    if ((actual >> 24) != 0xFF) {
        return ::testing::AssertionFailure() << std::hex << actual << " is not opaque";
    }
    for (int shift : {16, 8, 0}) {
        int a = static_cast<int>((actual >> shift) & 0xFF), e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) {
            return ::testing::AssertionFailure() << std::hex << actual << " is not near " << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(ImageJpegTest, EncodedPictureReadsBackWithItsSizeAndColours) {
    auto picture = quadrants();
    auto jpeg = picture->jpegData(0.9);
    ASSERT_TRUE(jpeg.ok()) << jpeg.error().message;
    ASSERT_GE(jpeg->size(), 4u);
    EXPECT_EQ((*jpeg)[0], 0xFF);
    EXPECT_EQ((*jpeg)[1], 0xD8);
    EXPECT_EQ((*jpeg)[jpeg->size() - 2], 0xFF);
    EXPECT_EQ((*jpeg)[jpeg->size() - 1], 0xD9);

    auto back = ui::Image::fromData(*jpeg, 2.0);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ((*back)->pixelWidth(), 64);
    EXPECT_EQ((*back)->pixelHeight(), 48);
    EXPECT_EQ((*back)->size().width, 32);
    // Centres of the quadrants, away from the blocks that mix two colours.
    EXPECT_TRUE(near((*back)->pixel(10, 8), 0xFFFF0000u, 12));
    EXPECT_TRUE(near((*back)->pixel(50, 8), 0xFF00FF00u, 12));
    EXPECT_TRUE(near((*back)->pixel(10, 28), 0xFF0000FFu, 12));
    EXPECT_TRUE(near((*back)->pixel(50, 28), 0xFFFFFF00u, 12));
    // No alpha in JPEG: half-transparent red is laid over white, not over black.
    EXPECT_TRUE(near((*back)->pixel(32, 45), 0xFFFF8080u, 16));
}

TEST(ImageJpegTest, QualityIsClampedAndLowerQualityGivesFewerBytes) {
    // Fine detail, so that the quantiser has something to throw away.
    auto noisy = ui::Image::draw(ui::Size{96, 96}, 1.0, [](cairo_t* cr) {
        for (int y = 0; y < 96; ++y) {
            for (int x = 0; x < 96; ++x) {
                cairo_set_source_rgb(cr, ((x * 37 + y * 11) % 97) / 96.0, ((x * 7 + y * 53) % 89) / 88.0,
                                     ((x ^ y) % 64) / 63.0);
                cairo_rectangle(cr, x, y, 1, 1);
                cairo_fill(cr);
            }
        }
    });
    auto low = noisy->jpegData(0.1);
    auto high = noisy->jpegData(1.0);
    auto below = noisy->jpegData(-3);
    auto above = noisy->jpegData(7);
    ASSERT_TRUE(low.ok() && high.ok() && below.ok() && above.ok());
    EXPECT_LT(low->size() * 2, high->size());
    EXPECT_EQ(*above, *high) << "qualities above 1 are 1";
    EXPECT_LE(below->size(), low->size()) << "qualities below 0 are 0";
    EXPECT_TRUE(ui::Image::fromData(*below).ok());
}

// --- Pictures from outside: the header's size is checked before any pixel memory is spent. ---

uint32_t crc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

void putBe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    }
}

// A real small PNG whose header claims another size, with a correct checksum, so that only the size is
// wrong (the pixel data that follows is far too short for it).
std::vector<uint8_t> pngClaiming(uint32_t width, uint32_t height) {
    auto png = ui::Image::draw(ui::Size{4, 4}, 1.0, [](cairo_t*) {})->pngData();
    putBe32(png, 16, width);
    putBe32(png, 20, height);
    putBe32(png, 29, crc32(png.data() + 12, 17)); // over "IHDR" and its 13 data bytes
    return png;
}

// A real small baseline JPEG whose frame header claims another size.
std::vector<uint8_t> jpegClaiming(uint16_t width, uint16_t height) {
    auto jpeg = quadrants()->jpegData(0.5).value();
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<uint8_t>(height);
            jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<uint8_t>(width);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

TEST(ImageDecodeBudgetTest, PicturesClaimingMorePixelsThanTheBudgetAreRefusedBeforeDecoding) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"PNG 8000x8000 (256 MB decoded)", pngClaiming(8000, 8000)},
        {"PNG 40000x1 (wider than a surface can be)", pngClaiming(40000, 1)},
        {"PNG 2^31x2^31 (overflows 32-bit sizes)", pngClaiming(0x7FFFFFFFu, 0x7FFFFFFFu)},
        {"JPEG 12000x12000 (576 MB decoded)", jpegClaiming(12000, 12000)},
        {"JPEG 60000x60000", jpegClaiming(60000, 60000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto decoded = ui::Image::fromData(c.bytes);
        ASSERT_FALSE(decoded.ok());
        EXPECT_EQ(decoded.error().code, 5) << decoded.error().message;
    }
    // The same files with a modest claim are not refused for their size.
    auto modest = ui::Image::fromData(pngClaiming(64, 64));
    EXPECT_TRUE(modest.ok() || modest.error().code != 5);
    auto small = ui::Image::fromData(jpegClaiming(64, 48));
    ASSERT_TRUE(small.ok()) << small.error().message;
    EXPECT_EQ((*small)->pixelWidth(), 64);
}

TEST(ImageDecodeBudgetTest, JpegFailingAfterItsPixelsWereAllocatedIsAnErrorAndFreesThem) {
    // The end marker replaced by a second frame header: libjpeg fails in its last step, after the whole
    // picture has been decoded into our surface. The leak checker sees whether that surface was freed.
    auto jpeg = quadrants()->jpegData(0.9).value();
    ASSERT_EQ(jpeg[jpeg.size() - 1], 0xD9);
    jpeg.resize(jpeg.size() - 2);
    const uint8_t secondFrame[] = {0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x10, 0x00,
                                   0x10, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xD9};
    jpeg.insert(jpeg.end(), std::begin(secondFrame), std::end(secondFrame));
    for (int i = 0; i < 3; ++i) {
        auto decoded = ui::Image::fromData(jpeg);
        ASSERT_FALSE(decoded.ok());
        EXPECT_EQ(decoded.error().code, 2) << decoded.error().message;
    }
    // A picture cut short still shows what arrived, as the platform does.
    auto whole = quadrants()->jpegData(0.9).value();
    whole.resize(whole.size() * 2 / 3);
    EXPECT_TRUE(ui::Image::fromData(whole).ok());
}

} // namespace

namespace {

// A picture whose every pixel names its own place: red = x, green = y (both under 256), blue 0x80.
ui::ImagePtr coordinatePicture(int width, int height, double scale) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            row[x] = 0xFF000000u | (static_cast<uint32_t>(x) << 16) | (static_cast<uint32_t>(y) << 8) | 0x80u;
        }
    }
    cairo_surface_mark_dirty(s);
    auto image = std::make_shared<const ui::Image>(s, scale, "grid.png");
    cairo_surface_destroy(s);
    return image;
}

uint32_t coordinateColour(int x, int y) {
    return 0xFF000000u | (static_cast<uint32_t>(x) << 16) | (static_cast<uint32_t>(y) << 8) | 0x80u;
}

} // namespace

TEST(ImageCropTest, TheCutIsTheWholePixelsOfTheRectangleInsideThePicture) {
    const auto picture = coordinatePicture(200, 150, 2.0);
    struct Case {
        const char* what;
        ui::Rect asked;
        int x, y, width, height; // width 0: nothing left, nullptr
    };
    const Case cases[] = {
        {"inside", ui::Rect(10, 20, 30, 40), 10, 20, 30, 40},
        {"the whole picture", ui::Rect(0, 0, 200, 150), 0, 0, 200, 150},
        {"running past the bottom", ui::Rect(0, 110, 640, 360), 0, 110, 200, 40},
        {"starting above and left", ui::Rect(-10, -5, 20, 15), 0, 0, 10, 10},
        {"fractions widen outwards", ui::Rect(10.5, 20.2, 5, 5), 10, 20, 6, 6},
        {"huge", ui::Rect(-1e300, -1e300, 1e308, 1e308), 0, 0, 200, 150},
        {"right of the picture", ui::Rect(200, 0, 10, 10), 0, 0, 0, 0},
        {"below the picture", ui::Rect(0, 150, 640, 400), 0, 0, 0, 0},
        {"no width", ui::Rect(5, 5, 0, 10), 0, 0, 0, 0},
        {"negative height", ui::Rect(5, 5, 10, -3), 0, 0, 0, 0},
        {"not a number", ui::Rect(0, 0, std::nan(""), 10), 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto cut = picture->cropped(c.asked);
        if (c.width == 0) {
            EXPECT_EQ(cut, nullptr);
            continue;
        }
        ASSERT_NE(cut, nullptr);
        EXPECT_EQ(cut->pixelWidth(), c.width);
        EXPECT_EQ(cut->pixelHeight(), c.height);
        EXPECT_EQ(cut->scale(), 2.0);
        EXPECT_EQ(cut->size().width, c.width / 2.0);
        EXPECT_EQ(cut->size().height, c.height / 2.0);
        EXPECT_EQ(cut->name(), "grid.png");
        EXPECT_FALSE(cut->isResizable());
        EXPECT_EQ(cut->pixel(0, 0), coordinateColour(c.x, c.y));
        EXPECT_EQ(cut->pixel(c.width - 1, c.height - 1),
                  coordinateColour(c.x + c.width - 1, c.y + c.height - 1));
    }
    // The source is untouched.
    EXPECT_EQ(picture->pixelWidth(), 200);
    EXPECT_EQ(picture->pixel(199, 149), coordinateColour(199, 149));
}

TEST(ImageCropTest, TranslucentPixelsKeepTheirAlpha) {
    auto cut = quadrants()->cropped(ui::Rect(30, 38, 4, 10));
    ASSERT_NE(cut, nullptr);
    // The picture's bottom band is half-transparent red: the cut copies it, not laid over anything.
    const uint32_t band = cut->pixel(0, 5);
    EXPECT_NEAR(static_cast<int>(band >> 24), 0x80, 2);
    EXPECT_NEAR(static_cast<int>((band >> 16) & 0xFF), 0xFF, 2);
    EXPECT_TRUE(near(cut->pixel(3, 0), 0xFFFFFF00u, 1)); // the yellow quadrant's corner
}

namespace {

// `picture` drawn by drawInRect into a fresh 160x120 surface at scale 2, after `prepare` (background, clip,
// transform) has run.
std::vector<uint32_t> drawnPixels(const ui::ImagePtr& picture, const ui::Rect& rect, double alpha,
                                  bool opaqueBackground, const std::function<void(cairo_t*)>& prepare) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 160, 120);
    cairo_t* cr = cairo_create(s);
    if (opaqueBackground) {
        cairo_set_source_rgb(cr, 0.2, 0.6, 0.4);
        cairo_paint(cr);
    }
    cairo_scale(cr, 2, 2);
    if (prepare) {
        prepare(cr);
    }
    picture->drawInRect(cr, rect, alpha);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    std::vector<uint32_t> out;
    const unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < 120; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * 640);
        out.insert(out.end(), row, row + 160);
    }
    cairo_surface_destroy(s);
    return out;
}

} // namespace

TEST(ImageOpaqueTest, OpaquePicturesAreFoundOutAndDrawAsPicturesWithAlphaWould) {
    const auto opaque = coordinatePicture(60, 40, 1.0);
    EXPECT_TRUE(opaque->isOpaque());
    EXPECT_FALSE(quadrants()->isOpaque()); // its translucent band
    EXPECT_FALSE(ui::Image::draw(ui::Size{4, 4}, 1.0, [](cairo_t*) {})->isOpaque());
    EXPECT_TRUE(opaque->resizable({5, 5, 5, 5})->isOpaque());

    // The same pixels but for a translucent top-left corner pixel: drawn the ordinary way, with blending.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 60, 40);
    cairo_t* copy = cairo_create(s);
    cairo_set_source_surface(copy, opaque->surface(), 0, 0);
    cairo_paint(copy);
    cairo_destroy(copy);
    cairo_surface_flush(s);
    *reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s)) = 0x80404040u;
    cairo_surface_mark_dirty(s);
    const auto blended = std::make_shared<const ui::Image>(s, 1.0);
    cairo_surface_destroy(s);
    ASSERT_FALSE(blended->isOpaque());

    struct Case {
        const char* what;
        ui::ImagePtr (*shape)(const ui::ImagePtr&);
        ui::Rect rect;
        double alpha;
        std::function<void(cairo_t*)> prepare;
    };
    auto same = [](const ui::ImagePtr& p) { return p; };
    auto nineSliced = [](const ui::ImagePtr& p) { return p->resizable({8, 8, 8, 8}); };
    const Case cases[] = {
        {"one to one on whole pixels", same, ui::Rect(10, 10, 30, 20), 1.0, {}},
        {"enlarged to fractional edges", same, ui::Rect(3.3, 4.7, 70.5, 50.25), 1.0, {}},
        {"shrunk", same, ui::Rect(1.5, 2, 20, 13), 1.0, {}},
        {"half transparent", same, ui::Rect(3.3, 4.7, 70.5, 50.25), 0.5, {}},
        {"inside a round clip", same, ui::Rect(2, 2, 60, 40), 1.0,
         [](cairo_t* cr) {
             cairo_arc(cr, 32, 22, 19.3, 0, 2 * M_PI);
             cairo_clip(cr);
         }},
        {"turned", same, ui::Rect(5, 5, 50, 30), 1.0,
         [](cairo_t* cr) {
             cairo_translate(cr, 5, 5);
             cairo_rotate(cr, 0.3);
             cairo_translate(cr, -5, -5);
         }},
        {"nine-sliced", nineSliced, ui::Rect(1.5, 3, 75, 52.5), 1.0, {}},
    };
    for (const auto& c : cases) {
        for (bool background : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (background ? " over colour" : " over nothing"));
            const auto fast = drawnPixels(c.shape(opaque), c.rect, c.alpha, background, c.prepare);
            const auto reference = drawnPixels(c.shape(blended), c.rect, c.alpha, background, c.prepare);
            // Leave out the device pixels near the differing corner pixel (filters reach a few pixels).
            const double cx = c.rect.x() * 2, cy = c.rect.y() * 2;
            int differing = 0, compared = 0;
            for (int y = 0; y < 120; ++y) {
                for (int x = 0; x < 160; ++x) {
                    if (std::hypot(x - cx, y - cy) < 12) {
                        continue;
                    }
                    ++compared;
                    differing +=
                        fast[static_cast<size_t>(y) * 160 + x] != reference[static_cast<size_t>(y) * 160 + x];
                }
            }
            EXPECT_EQ(differing, 0) << "of " << compared;
        }
    }
}

// Whether a picture decoded on use is opaque is found out once: asked again after its pixels were let go,
// it answers the same without decoding them again.
TEST(ImageOpaqueTest, APictureDecodedOnUseAnswersWhetherItIsOpaqueWithoutDecodingAgain) {
    auto& budget = ui::ImageMemoryBudget::shared();
    const size_t limit = budget.limit();
    for (bool opaque : {true, false}) {
        SCOPED_TRACE(opaque ? "opaque" : "translucent");
        const auto png = ui::Image::draw(ui::Size{24, 16}, 1.0, [opaque](cairo_t* cr) {
                             cairo_set_source_rgba(cr, 0.2, 0.5, 0.7, opaque ? 1.0 : 0.5);
                             cairo_paint(cr);
                         })->pngData();
        const auto made = ui::Image::fromDataDecodedOnUse(png, 1.0);
        ASSERT_TRUE(made.ok());
        const auto& picture = made.value();
        EXPECT_EQ(picture->isOpaque(), opaque);
        ASSERT_TRUE(picture->isDecoded());
        budget.setLimit(1); // lets every picture's pixels go
        ASSERT_FALSE(picture->isDecoded());
        EXPECT_EQ(picture->isOpaque(), opaque);
        EXPECT_FALSE(picture->isDecoded());
        budget.setLimit(limit);
        budget.collectRetired();
    }
}

namespace {

// Bundle pictures, more than a thread keeps at hand, and one the bundle lacks.
const char* const kBundleNames[] = {
    "Bug.png",           "CheckboxDone.png",      "CheckboxNone.png",      "Icon.png",
    "SliderBarBack.png", "SliderBarCache.png",    "activity_loginBtn.png", "addbgmusic_icon.png",
    "arrow_down.png",    "all_download_icon.png", "az_hot_icon",           "ageSelected.png",
};
const char* const kMissingName = "no_such_bundle_picture_for_tests.png";

} // namespace

TEST(ImageNamedTest, EveryAskAnswersThePictureTheCacheHoldsUntilItIsCleared) {
    ui::Image::clearCache();
    std::vector<ui::ImagePtr> first;
    for (const char* name : kBundleNames) {
        first.push_back(ui::Image::named(name));
        ASSERT_NE(first.back(), nullptr) << name;
        EXPECT_EQ(first.back()->name(), name);
    }
    EXPECT_EQ(ui::Image::named(kMissingName), nullptr);
    // Asked again in orders that find some names among the latest asks and others long evicted from them:
    // always the picture of that name, the same one.
    const size_t n = first.size();
    const std::vector<std::vector<size_t>> orders = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                                                     {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
                                                     {3, 3, 0, 11, 3, 7, 0}};
    for (const auto& order : orders) {
        for (size_t i : order) {
            ASSERT_LT(i, n);
            EXPECT_EQ(ui::Image::named(kBundleNames[i]), first[i]) << kBundleNames[i];
            EXPECT_EQ(ui::Image::named(kMissingName), nullptr);
        }
    }
    // Another thread shares the cache.
    std::vector<ui::ImagePtr> elsewhere(n);
    std::thread([&] {
        for (size_t i = 0; i < n; ++i)
            elsewhere[i] = ui::Image::named(kBundleNames[i]);
    }).join();
    EXPECT_EQ(elsewhere, first);
    elsewhere.clear();

    // Cleared: nothing keeps the pictures any more, and the next asks decode them again.
    std::vector<std::weak_ptr<const ui::Image>> gone(first.begin(), first.end());
    const int width = first[0]->pixelWidth();
    first.clear();
    ui::Image::clearCache();
    for (size_t i = 0; i < n; ++i) {
        EXPECT_TRUE(gone[i].expired()) << kBundleNames[i];
    }
    const ui::ImagePtr again = ui::Image::named(kBundleNames[0]);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->pixelWidth(), width);
    // A thread whose memo was filled before the clearing answers the picture cached after it.
    ui::ImagePtr before, after;
    std::mutex m;
    std::condition_variable cv;
    int step = 0;
    std::thread other([&] {
        before = ui::Image::named(kBundleNames[1]);
        std::unique_lock lock(m);
        step = 1;
        cv.notify_all();
        cv.wait(lock, [&] { return step == 2; });
        lock.unlock();
        after = ui::Image::named(kBundleNames[1]);
    });
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return step == 1; });
    }
    ui::Image::clearCache();
    const ui::ImagePtr fresh = ui::Image::named(kBundleNames[1]);
    {
        std::lock_guard lock(m);
        step = 2;
    }
    cv.notify_all();
    other.join();
    ASSERT_NE(before, nullptr);
    EXPECT_NE(fresh, before);
    EXPECT_EQ(after, fresh);
}
