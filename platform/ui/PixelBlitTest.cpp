// Pictures and text coverage drawn straight into pixels must come out exactly as Cairo's compositor draws
// them, and only where that holds.
#include "platform/ui/PixelBlit.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Image.h"

namespace ui {
namespace {

// A premultiplied pixel from its alpha and colour channels (each channel kept at most the alpha).
uint32_t premultiplied(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return a << 24 | std::min(r, a) << 16 | std::min(g, a) << 8 | std::min(b, a);
}

cairo_surface_t* rowSurface(const std::vector<uint32_t>& pixels) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(pixels.size()), 1);
    cairo_surface_flush(s);
    std::memcpy(cairo_image_surface_get_data(s), pixels.data(), pixels.size() * 4);
    cairo_surface_mark_dirty(s);
    return s;
}

std::vector<uint32_t> rowOf(cairo_surface_t* s) {
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s);
    std::vector<uint32_t> out(static_cast<size_t>(w));
    std::memcpy(out.data(), cairo_image_surface_get_data(s), out.size() * 4);
    return out;
}

// Every alpha with dark, middling and full channels, over backgrounds from clear to opaque; 2,053 pixels,
// so that the wide loop's tail is used too.
struct BlendRows {
    std::vector<uint32_t> src, dst;
};
BlendRows blendRows() {
    const uint32_t backgrounds[] = {0x00000000, 0xFFFFFFFF, 0xFF3A7FC0, 0x80402010, 0xFFEDEBE6, 0x01010101};
    BlendRows rows;
    for (uint32_t a = 0; a < 256; ++a) {
        for (uint32_t c : {0u, 0x3Au, 0x80u, 0xFFu}) {
            for (int k = 0; k < 2; ++k) {
                rows.src.push_back(premultiplied(a, c, 255 - c, (c * 7 + a) & 0xFF));
                rows.dst.push_back(backgrounds[(a + c + k) % 6]);
            }
        }
    }
    for (int i = 0; i < 5; ++i) {
        rows.src.push_back(premultiplied(200, 10 * i, 90, 180));
        rows.dst.push_back(backgrounds[i]);
    }
    return rows;
}

std::vector<std::pair<size_t, size_t>> runsOf(size_t rowLength) {
    std::vector<std::pair<size_t, size_t>> runs{{0, rowLength}};
    for (size_t n = 1; n <= 40; ++n) {
        runs.emplace_back(n * 37 % (rowLength - 40), n);
    }
    return runs;
}

// A colour as the compositor holds it: painted alone onto a clear pixel.
uint32_t compositorColourOf(double r, double g, double b, double a) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(s);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, r, g, b, a);
    cairo_paint(cr);
    cairo_destroy(cr);
    const uint32_t colour = rowOf(s)[0];
    cairo_surface_destroy(s);
    return colour;
}

TEST(PixelBlitTest, BlendsMatchCairoOverForEveryAlpha) {
    const BlendRows rows = blendRows();
    cairo_surface_t* dst = rowSurface(rows.dst);
    cairo_surface_t* src = rowSurface(rows.src);
    cairo_t* cr = cairo_create(dst);
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    const std::vector<uint32_t> expected = rowOf(dst);
    cairo_surface_destroy(dst);
    cairo_surface_destroy(src);

    // The whole row, then short runs from several starts: the run lengths up to 40 go through the widest
    // steps, the narrower ones and the pixel-by-pixel tail in turn.
    for (const auto& [start, n] : runsOf(rows.dst.size())) {
        std::vector<uint32_t> ours(rows.dst.begin() + start, rows.dst.begin() + start + n);
        pixelblit::blendOver(ours.data(), rows.src.data() + start, static_cast<int>(n));
        for (size_t i = 0; i < n; ++i) {
            ASSERT_EQ(ours[i], expected[start + i])
                << "run of " << n << ", pixel " << start + i << " src " << std::hex << rows.src[start + i]
                << " dst " << rows.dst[start + i];
        }
    }
}

TEST(PixelBlitTest, ColourThroughCoverageMatchesCairoMaskForEveryCoverage) {
    struct ColourCase {
        double r, g, b, a;
    };
    const ColourCase colours[] = {
        {1, 1, 1, 1}, {0, 0, 0, 1}, {0.8, 0.2, 0.1, 1}, {0.5, 0.5, 0.5, 0.5}, {0.23, 0.9, 0.31, 0.07},
    };
    const BlendRows rows = blendRows();
    std::vector<uint8_t> coverage(rows.dst.size());
    for (size_t i = 0; i < coverage.size(); ++i) {
        coverage[i] = static_cast<uint8_t>(i % 7 == 0 ? 0 : (i * 37) & 0xFF);
    }
    for (const auto& c : colours) {
        cairo_surface_t* dst = rowSurface(rows.dst);
        const int w = static_cast<int>(coverage.size());
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, 1);
        cairo_surface_flush(mask);
        std::memcpy(cairo_image_surface_get_data(mask), coverage.data(), coverage.size());
        cairo_surface_mark_dirty(mask);
        cairo_t* cr = cairo_create(dst);
        cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
        cairo_mask_surface(cr, mask, 0, 0);
        cairo_destroy(cr);
        const std::vector<uint32_t> expected = rowOf(dst);

        // Short runs through the row blend, as in the test above.
        const uint32_t colour = compositorColourOf(c.r, c.g, c.b, c.a);
        for (const auto& [start, n] : runsOf(rows.dst.size())) {
            std::vector<uint32_t> run(rows.dst.begin() + start, rows.dst.begin() + start + n);
            pixelblit::blendColourOver(run.data(), coverage.data() + start, colour, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i) {
                ASSERT_EQ(run[i], expected[start + i]) << "colour alpha " << c.a << ", run of " << n;
            }
        }
        // The whole row through drawCoverage into a fresh copy of it.
        cairo_surface_t* ours = rowSurface(rows.dst);
        cairo_t* direct = cairo_create(ours);
        const int box[4] = {0, 0, w, 1};
        ASSERT_TRUE(pixelblit::drawCoverage(direct, mask, 0, 0, box, c.r, c.g, c.b, c.a));
        cairo_destroy(direct);
        const std::vector<uint32_t> got = rowOf(ours);
        for (size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i], expected[i]) << "colour alpha " << c.a << ", pixel " << i;
        }
        cairo_surface_destroy(ours);
        cairo_surface_destroy(mask);
        cairo_surface_destroy(dst);
    }
}

// An ARGB32 picture of `width` x `height` whose pixel (x, y) is pixel(x, y) (premultiplied).
cairo_surface_t* pictureOf(int width, int height, const std::function<uint32_t(int x, int y)>& pixel) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_surface_flush(s);
    auto* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) {
            row[x] = pixel(x, y);
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

// A 30 x 20 pixel picture at scale 2, see-through or opaque, with a pattern in every channel.
ImagePtr testPicture(bool opaque) {
    cairo_surface_t* s = pictureOf(30, 20, [opaque](int x, int y) {
        const uint32_t a = opaque ? 255 : static_cast<uint32_t>((x * 9 + y * 5) % 256);
        return premultiplied(a, x * 8, y * 12, 255 - x * 3);
    });
    auto image = std::make_shared<const Image>(s, 2.0);
    cairo_surface_destroy(s);
    return image;
}

// The pixels of a 64 x 48 target, which is then destroyed.
std::vector<uint32_t> pixelsAndDestroy(cairo_surface_t* s) {
    cairo_surface_flush(s);
    std::vector<uint32_t> out(64 * 48);
    for (int y = 0; y < 48; ++y) {
        std::memcpy(out.data() + y * 64,
                    cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s), 64 * 4);
    }
    cairo_surface_destroy(s);
    return out;
}

struct Placement {
    const char* name;
    double scale; // device pixels per point
    Rect rect;    // where the picture goes, in points
    Rect clip;    // empty: no clip
    bool group;   // drawn inside a pushed group
    bool direct;  // whether the straight path may take it
};

std::vector<uint32_t> drawPlaced(const Image& picture, const Placement& p, bool allowDirect) {
    pixelblit::setEnabled(allowDirect);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 48);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgba(cr, 0.2, 0.6, 0.4, 0.75);
    cairo_paint(cr);
    cairo_scale(cr, p.scale, p.scale);
    if (p.group) {
        cairo_rectangle(cr, 1, 1, 20, 20);
        cairo_clip(cr);
        cairo_push_group(cr);
    }
    if (p.clip.width() > 0) {
        cairo_rectangle(cr, p.clip.x(), p.clip.y(), p.clip.width(), p.clip.height());
        cairo_clip(cr);
    }
    picture.drawInRect(cr, p.rect);
    if (p.group) {
        cairo_pop_group_to_source(cr);
        cairo_paint(cr);
    }
    cairo_destroy(cr);
    auto out = pixelsAndDestroy(s);
    pixelblit::setEnabled(true);
    return out;
}

TEST(PixelBlitTest, PicturesDrawnStraightMatchCairoAndOnlyWhenExact) {
    const std::vector<Placement> placements = {
        {"whole pixels", 2, {3, 4, 15, 10}, {}, false, true},
        {"half points land on whole pixels", 2, {2.5, 1.5, 15, 10}, {}, false, true},
        {"past the target's edge", 2, {25, 19, 15, 10}, {}, false, true},
        {"clipped to whole pixels", 2, {3, 4, 15, 10}, {5, 5, 6.5, 20}, false, true},
        {"inside a group", 2, {3, 4, 15, 10}, {}, true, true},
        {"soft clip edge", 2, {3, 4, 15, 10}, {5.2, 5, 6, 20}, false, false},
        {"between pixels", 2, {3.25, 4, 15, 10}, {}, false, false},
        {"scaled", 1, {3, 4, 15, 10}, {}, false, false},
        {"stretched", 2, {3, 4, 16, 10}, {}, false, false},
    };
    for (bool opaque : {false, true}) {
        const ImagePtr picture = testPicture(opaque);
        for (const auto& p : placements) {
            SCOPED_TRACE(std::string(p.name) + (opaque ? ", opaque" : ", see-through"));
            EXPECT_EQ(drawPlaced(*picture, p, true), drawPlaced(*picture, p, false));
            // Whether the straight path takes the placement, asked directly at the same spot.
            cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 48);
            cairo_t* cr = cairo_create(s);
            cairo_scale(cr, p.scale, p.scale);
            if (p.clip.width() > 0) {
                cairo_rectangle(cr, p.clip.x(), p.clip.y(), p.clip.width(), p.clip.height());
                cairo_clip(cr);
            }
            EXPECT_EQ(pixelblit::drawUnscaled(cr, picture->surface(), opaque, p.rect), p.direct);
            cairo_destroy(cr);
            cairo_surface_destroy(s);
        }
    }
}

// An opaque picture of plain stretches and detail: whole rows of one colour, stretches at both ends, ones
// just at and just under the shortest run, and rows of no stretch at all.
cairo_surface_t* stretchesPicture() {
    return pictureOf(40, 16, [](int x, int y) {
        const uint32_t detail = premultiplied(255, x * 6, y * 15, 200 - x);
        const int cut = y % 8; // the plain stretches' edges move from row to row
        switch (y % 4) {
        case 0:
            return 0xFFEDEBE6u;
        case 1:
            return x < 6 + cut || x >= 33 - cut ? 0xFF3A7FC0u : detail;
        case 2:
            return (x >= 10 && x < 14) || (x >= 20 && x < 23) ? 0xFF102030u : detail;
        default:
            return detail;
        }
    });
}

TEST(PixelBlitTest, PlainStretchesFilledGiveTheCopiedPixels) {
    cairo_surface_t* picture = stretchesPicture();
    const auto runs = pixelblit::PlainRuns::of(picture, 4);
    // Four whole rows (160), the end stretches of rows 1, 5, 9, 13 (15 + 23 + 15 + 23), and on rows 2, 6, 10,
    // 14 the stretch of four (the shortest run) but not the one of three: 252.
    EXPECT_EQ(runs.plainPixels(), 252);
    struct Case {
        const char* name;
        Rect rect; // at scale 1
        Rect clip; // empty: none
        Rect leftOut;
    };
    const std::vector<Case> cases = {
        {"whole", {3, 5, 40, 16}, {}, {}},
        {"cut by the target's edges", {-7, -3, 40, 16}, {}, {}},
        {"past the right and bottom edges", {30, 40, 40, 16}, {}, {}},
        {"clip through the stretches", {3, 5, 40, 16}, {11, 6, 17, 9}, {}},
        {"clip of one column", {3, 5, 40, 16}, {16, 0, 1, 48}, {}},
        {"a rectangle left out", {3, 5, 40, 16}, {}, {12, 8, 20, 5}},
        {"a rectangle left out at the picture's left edge", {3, 5, 40, 16}, {}, {0, 0, 9, 30}},
        {"a rectangle left out, clipped on the left", {3, 5, 40, 16}, {9, 0, 40, 48}, {12, 8, 20, 5}},
    };
    auto draw = [&](const Case& c, const pixelblit::PlainRuns* withRuns) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 48);
        cairo_t* cr = cairo_create(s);
        cairo_set_source_rgba(cr, 0.2, 0.6, 0.4, 0.75);
        cairo_paint(cr);
        if (c.clip.width() > 0) {
            cairo_rectangle(cr, c.clip.x(), c.clip.y(), c.clip.width(), c.clip.height());
            cairo_clip(cr);
        }
        if (c.leftOut.width() > 0) {
            pixelblit::leaveOutOfNextCopy(
                s, picture, static_cast<long>(c.leftOut.x()), static_cast<long>(c.leftOut.y()),
                static_cast<long>(c.leftOut.width()), static_cast<long>(c.leftOut.height()));
        }
        EXPECT_TRUE(pixelblit::drawUnscaled(cr, picture, true, c.rect, withRuns));
        EXPECT_EQ(pixelblit::takeLeftOut(), c.leftOut.width() > 0);
        cairo_destroy(cr);
        return pixelsAndDestroy(s);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(draw(c, &runs), draw(c, nullptr));
    }
    // Runs of another picture are not used.
    cairo_surface_t* other = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 8);
    const auto otherRuns = pixelblit::PlainRuns::of(other, 4);
    EXPECT_EQ(draw(cases[0], &otherRuns), draw(cases[0], nullptr));
    cairo_surface_destroy(other);
    cairo_surface_destroy(picture);
}

} // namespace
} // namespace ui
