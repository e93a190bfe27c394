/*
 * Paints pictures from an id, a title and a style, so that the same input gives the same picture
 * again. The id picks the palette and the scene, and the style decides what is laid over it.
 * Drawing to a file and rendering to memory share one painting path; the file path goes through a
 * temporary name and a rename. A batch spreads its jobs over threads, which share an atomic job
 * index and two locked counters, and it reuses pictures from a cache folder by digest. Fill a
 * batch before running it, because the workers read the job list without a lock.
 */
#include "testing/content-server/CoverArt.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <thread>
#include <unistd.h>

#include "platform/core/Digest.h"

namespace content_server {

namespace {

// Channels run from 0 to 1, the range Cairo takes.
struct Rgb {
    double r, g, b;
};
// Colours by role: scenes use the sky pair, the ground and the accent, while the disc colour also
// backs the captions and first characters drawn in white.
struct Palette {
    Rgb skyTop, skyBottom, ground, accent, disc;
};

// Splits 0xRRGGBB into channels and ignores the top eight bits: 0xf6c453 gives 246/255, 196/255
// and 83/255, about 0.96, 0.77 and 0.33.
Rgb hex(uint32_t v) {
    return Rgb{((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0};
}

// Soft children's-book colours; the accent and the disc stay dark enough for white text.
const std::array<Palette, 8>& palettes() {
    // A function-local static is initialised once even when several workers arrive together. The
    // position in the table matters, since pictures are matched to it by id: reordering or editing
    // entries changes the pictures and calls for a new kGeneratorVersion.
    static const std::array<Palette, 8> kPalettes = {{
        {hex(0x8ec5fc), hex(0xe0f3ff), hex(0x7bc47f), hex(0xf6c453), hex(0xe5735a)},
        {hex(0xffd3a5), hex(0xfff1e0), hex(0xc9a26b), hex(0xe86a5c), hex(0x9b5de5)},
        {hex(0x1d2b64), hex(0x4b5d9c), hex(0x2e4057), hex(0xfff3b0), hex(0x3a86ff)},
        {hex(0xa8e6cf), hex(0xe8fff4), hex(0x3d9970), hex(0xff8b94), hex(0x2a9d8f)},
        {hex(0xfbc2eb), hex(0xfdeff9), hex(0x8fbf6a), hex(0xffffff), hex(0xd63384)},
        {hex(0x74c0fc), hex(0xd0ebff), hex(0x1c7ed6), hex(0xffe066), hex(0x1864ab)},
        {hex(0xffe8a3), hex(0xfff9e6), hex(0xe9a23b), hex(0x6a994e), hex(0xbc4749)},
        {hex(0xc3aed6), hex(0xf1eaf8), hex(0x6d597a), hex(0xf4a261), hex(0x8b5cf6)},
    }};
    return kPalettes;
}

void setColour(cairo_t* cr, Rgb c, double alpha = 1.0) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// One of six scenes: hills with a sun, the sea with waves, a night with stars and a moon, a forest of
// round trees, a meadow of flowers, a town of little houses.
void drawScene(cairo_t* cr, int w, int h, uint32_t id, const Palette& p) {
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(sky, 0, p.skyTop.r, p.skyTop.g, p.skyTop.b);
    cairo_pattern_add_color_stop_rgb(sky, 1, p.skyBottom.r, p.skyBottom.g, p.skyBottom.b);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    // The context holds its own reference to the pattern, so dropping ours here releases it once
    // another source is set.
    cairo_pattern_destroy(sky);
    const double W = w, H = h, m = std::min(W, H);
    // The palette follows id % 8, so dividing by 8 first lets eight neighbouring ids share a scene
    // in eight colourings before the scene changes. Id 7014 gives 876 % 6 = 0, the hills, with
    // palette 6.
    const uint32_t scene = (id / 8) % 6;
    // A sideways nudge of 0 to 0.28 of the width, so that pictures of one scene differ. Id 7014
    // gives 4 * 0.07 = 0.28, which puts the sun at 0.47 of the width.
    const double shift = (id % 5) * 0.07;
    switch (scene) {
    case 0: // hills and a sun
        setColour(cr, p.accent);
        cairo_arc(cr, W * (0.75 - shift), H * 0.25, m * 0.12, 0, 2 * std::numbers::pi);
        cairo_fill(cr);
        // Each later hill is smaller and more opaque (0.55, 0.75, 0.95). The centres lie near or
        // below the bottom edge, so just the upper part of each circle shows.
        for (int i = 0; i < 3; ++i) {
            setColour(cr, p.ground, 0.55 + 0.2 * i);
            cairo_arc(cr, W * (0.15 + 0.4 * i), H * (1.05 - 0.02 * i), m * (0.45 - 0.05 * i), 0,
                      2 * std::numbers::pi);
            cairo_fill(cr);
        }
        break;
    case 1: // the sea
        setColour(cr, p.ground);
        cairo_rectangle(cr, 0, H * 0.68, W, H * 0.32);
        cairo_fill(cr);
        setColour(cr, Rgb{1, 1, 1}, 0.7);
        cairo_set_line_width(cr, m * 0.02);
        for (int row = 0; row < 2; ++row) {
            // Six relative curves of W / 6 each carry the wave from the left edge exactly to the
            // right one.
            cairo_move_to(cr, 0, H * (0.76 + 0.1 * row));
            for (int k = 0; k < 6; ++k)
                cairo_rel_curve_to(cr, W / 12, -H * 0.03, W / 12, H * 0.03, W / 6, 0);
            cairo_stroke(cr);
        }
        setColour(cr, p.accent); // a sail
        cairo_move_to(cr, W * (0.2 + shift), H * 0.66);
        cairo_line_to(cr, W * (0.3 + shift), H * 0.4);
        cairo_line_to(cr, W * (0.38 + shift), H * 0.66);
        cairo_close_path(cr);
        cairo_fill(cr);
        break;
    case 2: // night
        setColour(cr, p.accent);
        cairo_arc(cr, W * 0.72, H * 0.28, m * 0.13, 0, 2 * std::numbers::pi);
        cairo_fill(cr);
        // A second circle in the sky's top colour, set up and to the right, bites into the first
        // and leaves a crescent.
        setColour(cr, p.skyTop);
        cairo_arc(cr, W * 0.77, H * 0.24, m * 0.12, 0, 2 * std::numbers::pi);
        cairo_fill(cr);
        setColour(cr, Rgb{1, 1, 0.85});
        for (int k = 0; k < 9; ++k) {
            // The remainders scatter the stars without a random source, so the picture stays
            // repeatable. For id 16 and k = 0, 208 % 100 = 8 and 112 % 60 = 52 put the star at
            // 0.08 W, 0.52 H. The % 60 keeps stars above the ground, which begins at 0.82 H.
            const double x = W * ((k * 37 + id * 13) % 100) / 100.0, y = H * ((k * 53 + id * 7) % 60) / 100.0;
            cairo_arc(cr, x, y, m * 0.012, 0, 2 * std::numbers::pi);
            cairo_fill(cr);
        }
        setColour(cr, p.ground);
        cairo_rectangle(cr, 0, H * 0.82, W, H * 0.18);
        cairo_fill(cr);
        break;
    case 3: // forest
        setColour(cr, p.ground, 0.5);
        cairo_rectangle(cr, 0, H * 0.8, W, H * 0.2);
        cairo_fill(cr);
        for (int k = 0; k < 4; ++k) {
            const double x = W * (0.12 + 0.26 * k + shift / 2);
            setColour(cr, hex(0x7f5539));
            cairo_rectangle(cr, x - m * 0.02, H * 0.6, m * 0.04, H * 0.22);
            cairo_fill(cr);
            setColour(cr, p.ground, 0.85);
            // Odd trees carry their crown 4% of the height higher, which breaks up the row.
            cairo_arc(cr, x, H * (0.52 - 0.04 * (k % 2)), m * 0.12, 0, 2 * std::numbers::pi);
            cairo_fill(cr);
        }
        break;
    case 4: // meadow
        setColour(cr, p.ground);
        cairo_rectangle(cr, 0, H * 0.72, W, H * 0.28);
        cairo_fill(cr);
        for (int k = 0; k < 7; ++k) {
            const double x = W * (0.07 + 0.14 * k), y = H * (0.8 + 0.06 * (k % 2));
            // Five small circles, 72 degrees apart around the centre, make a flower. Flowers
            // alternate in colour and height by the parity of k.
            for (int petal = 0; petal < 5; ++petal) {
                const double a = petal * 2 * std::numbers::pi / 5;
                setColour(cr, k % 2 ? p.accent : p.disc, 0.9);
                cairo_arc(cr, x + std::cos(a) * m * 0.025, y + std::sin(a) * m * 0.025, m * 0.02, 0,
                          2 * std::numbers::pi);
                cairo_fill(cr);
            }
        }
        break;
    // The remainder of 6 leaves just 5 for this case.
    default: // town
        setColour(cr, p.ground, 0.6);
        cairo_rectangle(cr, 0, H * 0.85, W, H * 0.15);
        cairo_fill(cr);
        for (int k = 0; k < 3; ++k) {
            // Houses are 0.24 W wide and start 0.31 W apart, at 0.08, 0.39 and 0.70, so gaps of
            // 0.07 W leave room for roofs that overhang 0.02 W on each side.
            const double x = W * (0.08 + 0.31 * k), bw = W * 0.24, top = H * (0.6 + 0.05 * (k % 2));
            setColour(cr, k == 1 ? p.accent : p.skyBottom);
            cairo_rectangle(cr, x, top, bw, H * 0.85 - top);
            cairo_fill(cr);
            setColour(cr, p.disc);
            cairo_move_to(cr, x - W * 0.02, top);
            cairo_line_to(cr, x + bw / 2, top - H * 0.12);
            cairo_line_to(cr, x + bw + W * 0.02, top);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
        break;
    }
}

// A crayon line: a path drawn twice with a slight offset, as a child's hand goes over it again.
void crayon(cairo_t* cr, Rgb c, double width, const std::function<void(double)>& path) {
    // The callback must only build a path, shifted by the offset it is given, because the stroke
    // below consumes that path and the next pass needs it again. With a width of 10, the first
    // pass is 10 wide at offset 0 and the second 6 wide at offset 3.5.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (int pass = 0; pass < 2; ++pass) {
        setColour(cr, c, pass == 0 ? 0.85 : 0.55);
        cairo_set_line_width(cr, width * (pass == 0 ? 1.0 : 0.6));
        path(pass * width * 0.35);
        cairo_stroke(cr);
    }
}

// A child's drawing on slightly warm paper: a sun with rays in a corner, a house or a tree, one to three
// stick figures holding hands, a wavy line of grass; which ones, where and in which crayons comes from the
// id.
void drawDrawing(cairo_t* cr, int w, int h, uint32_t id, const Palette& p) {
    const double W = w, H = h, m = std::min(W, H), pi = std::numbers::pi;
    setColour(cr, hex(0xfffdf6));
    cairo_paint(cr);
    setColour(cr, hex(0xe9e4d4)); // the paper's faint ruled lines
    // Thin lines are held at one pixel: at 200 pixels, 0.004 of the size would be 0.8.
    cairo_set_line_width(cr, std::max(1.0, m * 0.004));
    for (int k = 1; k < 8; ++k) {
        cairo_move_to(cr, 0, H * k / 8.0);
        cairo_line_to(cr, W, H * k / 8.0);
    }
    cairo_stroke(cr);
    const double line = m * 0.022;
    const Rgb sun = hex(0xf7b32b), grass = hex(0x4caf50), brown = hex(0x8d5524);
    // The sun, in the left or right top corner.
    const double sx = id % 2 ? W * 0.8 : W * 0.2, sy = H * 0.2, sr = m * 0.09;
    setColour(cr, sun, 0.8);
    cairo_arc(cr, sx, sy, sr, 0, 2 * pi);
    cairo_fill(cr);
    crayon(cr, sun, line, [&](double o) {
        for (int k = 0; k < 8; ++k) {
            // The crayon offset turns the rays slightly instead of moving them, so the second pass
            // stays centred on the sun.
            const double a = k * pi / 4 + o * 0.01;
            cairo_move_to(cr, sx + std::cos(a) * sr * 1.3, sy + std::sin(a) * sr * 1.3);
            cairo_line_to(cr, sx + std::cos(a) * sr * 1.8, sy + std::sin(a) * sr * 1.8);
        }
    });
    // Grass along the bottom.
    crayon(cr, grass, line * 1.2, [&](double o) {
        // Ten bumps of 0.094 W from 0.03 W end at 0.97 W, which leaves the same margin on both
        // sides.
        cairo_move_to(cr, W * 0.03, H * 0.86 + o);
        for (int k = 0; k < 10; ++k)
            cairo_rel_curve_to(cr, W * 0.03, -H * 0.04, W * 0.06, -H * 0.04, W * 0.094, 0);
    });
    // A house (roof in the accent crayon) or a tree, on the side away from the sun.
    const double hx = id % 2 ? W * 0.12 : W * 0.58, hw = W * 0.3, top = H * 0.52, base = H * 0.84;
    // Different parts of the id steer separate choices: its parity the sides, id / 2 house or
    // tree, id / 4 the number of figures. Id 7014 is even (sun left, building side right), 3507 is
    // odd (a tree), and 1753 % 3 = 1 gives two figures.
    if ((id / 2) % 2 == 0) {
        crayon(cr, p.disc, line, [&](double o) { cairo_rectangle(cr, hx + o, top + o, hw, base - top); });
        crayon(cr, p.accent, line * 1.3, [&](double o) {
            cairo_move_to(cr, hx - W * 0.03 + o, top);
            cairo_line_to(cr, hx + hw / 2 + o, top - H * 0.16);
            cairo_line_to(cr, hx + hw + W * 0.03 + o, top);
        });
        crayon(cr, brown, line, [&](double o) {
            cairo_rectangle(cr, hx + hw * 0.4 + o, base - H * 0.14, hw * 0.2, H * 0.14);
        });
        crayon(cr, p.skyTop, line * 0.8, [&](double o) {
            cairo_rectangle(cr, hx + hw * 0.12 + o, top + H * 0.06, hw * 0.2, hw * 0.2);
        });
    } else {
        const double tx = hx + hw / 2;
        crayon(cr, brown, line * 1.6, [&](double o) {
            cairo_move_to(cr, tx + o, base);
            cairo_line_to(cr, tx + o, top);
        });
        // The crown is filled before its outline is drawn, so the crayon strokes lie on top of the
        // fill.
        setColour(cr, grass, 0.55);
        cairo_arc(cr, tx, top - H * 0.06, m * 0.14, 0, 2 * pi);
        cairo_fill(cr);
        crayon(cr, hex(0x2e7d32), line,
               [&](double o) { cairo_arc(cr, tx + o, top - H * 0.06, m * 0.14, 0, 2 * pi); });
        setColour(cr, hex(0xe53935)); // apples
        for (int k = 0; k < 3; ++k) {
            cairo_arc(cr, tx + m * (0.07 * (k - 1)), top - H * (0.04 + 0.05 * (k % 2)), m * 0.018, 0, 2 * pi);
            cairo_fill(cr);
        }
    }
    // One to three stick figures holding hands, in the middle, each in its own crayon.
    const int people = 1 + static_cast<int>((id / 4) % 3);
    const Rgb crayons[] = {p.disc, hex(0xe91e63), hex(0x3f51b5), p.accent};
    // The figures start on the side the house or tree leaves free: from 0.5 W when it stands at
    // 0.12 to 0.42 W, otherwise from 0.12 W, where even three figures end before 0.58 W.
    const double px0 = id % 2 ? W * 0.5 : W * 0.12, step = W * 0.11;
    for (int k = 0; k < people; ++k) {
        // In a group the first figure gets a larger head and a neck 3% higher, so it looks taller;
        // the feet stay on the same line. A figure on its own has the smaller size.
        const double x = px0 + step * k + W * 0.04, head = m * (k == 0 && people > 1 ? 0.045 : 0.035);
        const double neck = H * 0.6 + (k == 0 && people > 1 ? -H * 0.03 : 0), hip = neck + H * 0.12;
        // Consecutive figures take consecutive entries of the four crayons, so up to three figures
        // do not share an entry.
        const Rgb c = crayons[(id + static_cast<uint32_t>(k)) % 4];
        crayon(cr, c, line * 0.9, [&](double o) {
            cairo_arc(cr, x + o, neck - head, head, 0, 2 * pi);
            // Starting a new sub-path here keeps Cairo from joining the head circle's end point to
            // the neck with a line.
            cairo_move_to(cr, x + o, neck);
            cairo_line_to(cr, x + o, hip);
            cairo_line_to(cr, x - W * 0.025 + o, H * 0.84);
            cairo_move_to(cr, x + o, hip);
            cairo_line_to(cr, x + W * 0.025 + o, H * 0.84);
            // Arms reach half a step to each side, so neighbours' hands meet midway: figures at
            // 0.16 W and 0.27 W both reach 0.215 W. The taller first figure's hand is 3% of the
            // height above its neighbour's.
            cairo_move_to(cr, x - step / 2 + o, neck + H * 0.05);
            cairo_line_to(cr, x + step / 2 + o, neck + H * 0.05);
        });
    }
}

// Draws in whatever source colour the context holds, so callers set the colour first. The text is
// centred on the given point and cut with an ellipsis when it is wider than maxWidth.
void drawText(cairo_t* cr, const std::string& text, double centreX, double centreY, double pixelSize,
              double maxWidth) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("WenQuanYi Micro Hei Bold");
    // An absolute size is in device units, so the text keeps its share of the picture whatever the
    // font resolution setting. Pango counts in 1/PANGO_SCALE units.
    pango_font_description_set_absolute_size(font, pixelSize * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, text.c_str(), -1);
    // Both the ellipsis and the centring need a set width; without one the layout would grow with
    // its text.
    pango_layout_set_width(layout, static_cast<int>(maxWidth * PANGO_SCALE));
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    int tw = 0, th = 0;
    pango_layout_get_pixel_size(layout, &tw, &th);
    // The layout box is maxWidth wide and centres the text inside itself, so its left edge goes
    // half of maxWidth left of the centre. Only the measured height is needed for the vertical
    // position.
    cairo_move_to(cr, centreX - maxWidth / 2, centreY - th / 2.0);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(font);
    g_object_unref(layout);
}

} // namespace

// Takes the length from the first byte: 0x41 means one byte, 0xe6 three. The text must begin on a
// character boundary; text that ends within its first character yields the bytes there are.
std::string CoverArt::firstCharacter(const std::string& text) {
    if (text.empty()) return "";
    const auto lead = static_cast<unsigned char>(text[0]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    return text.substr(0, std::min(length, text.size()));
}

namespace {

// Paints the picture of `style` on a surface of `width` x `height`.
void paint(cairo_t* cr, int width, int height, uint32_t id, const std::string& title, CoverArt::Style style) {
    using Style = CoverArt::Style;
    const Palette& p = palettes()[id % palettes().size()];
    const double W = width, H = height, m = std::min(W, H);
    // Avatar, Drawing and Tile are finished within this chain. CoursePage paints only its scene
    // here and goes on to the caption stage below.
    if (style == Style::Avatar) {
        setColour(cr, p.skyBottom);
        cairo_paint(cr);
        setColour(cr, p.disc);
        cairo_arc(cr, W / 2, H / 2, m * 0.46, 0, 2 * std::numbers::pi);
        cairo_fill(cr);
        setColour(cr, Rgb{1, 1, 1});
        drawText(cr, CoverArt::firstCharacter(title), W / 2, H / 2, m * 0.5, W);
    } else if (style == Style::Drawing) {
        drawDrawing(cr, width, height, id, p);
    } else if (style == Style::Tile) {
        setColour(cr, p.disc);
        cairo_paint(cr);
        setColour(cr, p.accent, 0.9);
        cairo_arc(cr, W * 0.82, H * 0.22, m * 0.16, 0, 2 * std::numbers::pi);
        cairo_fill(cr);
        setColour(cr, Rgb{1, 1, 1});
        cairo_rectangle(cr, 0, H * 0.52, W, H * 0.26);
        cairo_fill(cr);
        setColour(cr, Rgb{1, 1, 1});
        drawText(cr, CoverArt::firstCharacter(title), W * 0.16, H * 0.26, m * 0.26, m * 0.4);
    } else if (style == Style::CoursePage) {
        // Nothing above row 110 shows: the scene starts there, so that its sun lies in the header rather than
        // under the status bar.
        setColour(cr, p.skyTop);
        cairo_paint(cr);
        // The shift and the clip hold for the scene alone: the caption and the foot further down
        // use coordinates of the whole picture, so the state must be restored before them.
        cairo_save(cr);
        cairo_translate(cr, 0, 110);
        cairo_rectangle(cr, 0, 0, W, H - 110);
        cairo_clip(cr);
        drawScene(cr, width, height - 110, id, p);
        cairo_restore(cr);
    }
    // Layers go on in order: scene, disc, bands, then the darkened foot. Photo matches none of the
    // overlays and stays a bare scene.
    if (style != Style::Avatar && style != Style::Drawing && style != Style::Tile) {
        if (style != Style::CoursePage) drawScene(cr, width, height, id, p);
        if (style == Style::Cover || style == Style::Topic || style == Style::Still) {
            setColour(cr, p.disc, 0.92);
            // The disc reaches at most 0.36 + 0.2 = 0.56 of the height, which clears the bands
            // that start at 0.57 for Still and 0.68 for Topic.
            cairo_arc(cr, W * 0.3, H * 0.36, m * 0.2, 0, 2 * std::numbers::pi);
            cairo_fill(cr);
            setColour(cr, Rgb{1, 1, 1});
            drawText(cr, CoverArt::firstCharacter(title), W * 0.3, H * 0.36, m * 0.22, m * 0.4);
        }
        if (style == Style::Programme) {
            setColour(cr, Rgb{1, 1, 1}, 0.88);
            cairo_rectangle(cr, 0, 0, W, H * 0.32);
            cairo_fill(cr);
            setColour(cr, p.disc, 0.92);
            cairo_arc(cr, W * 0.76, H * 0.64, m * 0.2, 0, 2 * std::numbers::pi);
            cairo_fill(cr);
            setColour(cr, Rgb{1, 1, 1});
            drawText(cr, CoverArt::firstCharacter(title), W * 0.76, H * 0.64, m * 0.22, m * 0.4);
        }
        if (style == Style::Topic) {
            // The caption band: the disc's colour, darkened so that white text reads on every palette.
            setColour(cr, p.disc);
            cairo_rectangle(cr, 0, H * 0.68, W, H * 0.24);
            cairo_fill(cr);
            // The band below is opaque, so a quarter of black leaves 75% of each channel: 229
            // becomes about 172.
            cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
            cairo_rectangle(cr, 0, H * 0.68, W, H * 0.24);
            cairo_fill(cr);
        } else if (style == Style::Still) {
            // The title under the disc, in the disc's colour, clear of the top and the foot, where a
            // full-screen player lays its bars while its controls show.
            setColour(cr, p.disc, 0.9);
            cairo_rectangle(cr, 0, H * 0.57, W, H * 0.18);
            cairo_fill(cr);
            setColour(cr, Rgb{1, 1, 1});
            drawText(cr, title, W / 2, H * 0.66, H * 0.085, W * 0.9);
        } else if (style == Style::Banner || style == Style::Course) {
            setColour(cr, p.disc, 0.85);
            cairo_rectangle(cr, 0, H * 0.32, W, H * 0.36);
            cairo_fill(cr);
            setColour(cr, Rgb{1, 1, 1});
            drawText(cr, title, W / 2, H / 2, H * 0.2, W * 0.9);
        }
        if (style == Style::CoursePage) {
            setColour(cr, p.disc, 0.85);
            // The caption and the foot use fixed pixels rather than shares of the size, so this
            // style fits kCoursePageWidth x kCoursePageHeight pictures.
            cairo_rectangle(cr, CoverArt::kCoursePageCaptionLeft, CoverArt::kCoursePageCaptionTop,
                            CoverArt::kCoursePageCaptionWidth, CoverArt::kCoursePageCaptionHeight);
            cairo_fill(cr);
            setColour(cr, Rgb{1, 1, 1});
            // The text centres on (215, 350) and may be 390 wide, which leaves 20 pixels of band
            // on either side.
            drawText(cr, title, CoverArt::kCoursePageCaptionLeft + CoverArt::kCoursePageCaptionWidth / 2,
                     CoverArt::kCoursePageCaptionTop + CoverArt::kCoursePageCaptionHeight / 2, 40,
                     CoverArt::kCoursePageCaptionWidth - 40);
            // The audio page's times lie at rows 430 to 448 and its bar below them, down to the cut's foot at
            // 470; the video page's control bar takes its last 80 rows.
            cairo_pattern_t* foot = cairo_pattern_create_linear(0, 405, 0, 440);
            cairo_pattern_add_color_stop_rgba(foot, 0, 0, 0, 0, 0);
            // Black rises from nothing at row 405 to 0.6 at row 440, and the gradient's last
            // colour continues below that. Row 430 is already at about 0.43.
            cairo_pattern_add_color_stop_rgba(foot, 1, 0, 0, 0, 0.6);
            cairo_set_source(cr, foot);
            cairo_rectangle(cr, 0, 405, W, H - 405);
            cairo_fill(cr);
            cairo_pattern_destroy(foot);
        }
        if (style == Style::Course) {
            cairo_pattern_t* foot = cairo_pattern_create_linear(0, H * 0.7, 0, H);
            cairo_pattern_add_color_stop_rgba(foot, 0, 0, 0, 0, 0);
            // The full shade is reached at 0.8 of the gradient, which is 0.7 + 0.8 * 0.3 = 0.94 of
            // the height, and then holds to the edge.
            cairo_pattern_add_color_stop_rgba(foot, 0.8, 0, 0, 0, 0.6);
            cairo_pattern_add_color_stop_rgba(foot, 1, 0, 0, 0, 0.6);
            cairo_set_source(cr, foot);
            cairo_rectangle(cr, 0, H * 0.7, W, H * 0.3);
            cairo_fill(cr);
            cairo_pattern_destroy(foot);
        }
    }
}

// A surface with the picture painted, or null when Cairo cannot make one.
cairo_surface_t* painted(int width, int height, uint32_t id, const std::string& title,
                         CoverArt::Style style) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Cairo reports failure through the surface's status rather than a null pointer, and even a
    // failed surface has to be destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_t* cr = cairo_create(surface);
    paint(cr, width, height, id, title, style);
    cairo_destroy(cr);
    // Pending drawing must reach the pixel memory before render() reads it directly. The caller
    // owns the returned surface.
    cairo_surface_flush(surface);
    return surface;
}

} // namespace

core::Result<CoverArt::Pixels> CoverArt::render(int width, int height, uint32_t id, const std::string& title,
                                                Style style) {
    cairo_surface_t* surface = painted(width, height, id, title, style);
    if (!surface) return core::Error{"content_server", 1, "cannot create a surface"};
    Pixels pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // The pixel data belongs to the surface, so it is copied out before the surface is destroyed.
    // Whole strides are copied, so readers must step from row to row by stride.
    pixels.bytes.assign(data, data + static_cast<size_t>(pixels.stride) * static_cast<size_t>(height));
    cairo_surface_destroy(surface);
    return pixels;
}

core::Status CoverArt::draw(const std::string& path, int width, int height, uint32_t id,
                            const std::string& title, Style style) {
    cairo_surface_t* surface = painted(width, height, id, title, style);
    if (!surface) return core::Error{"content_server", 1, "cannot create a surface"};
    // Writing beside the target and renaming keeps a half-written PNG from appearing under the
    // final name. It also replaces the name instead of writing into the old file, which may be
    // hard-linked to the cache. The temporary name depends on the path alone, so draws running at
    // once need different paths.
    const std::string tmp = path + ".tmp";
    const cairo_status_t status = cairo_surface_write_to_png(surface, tmp.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) return core::Error{"content_server", 1, "cannot write " + tmp};
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) return core::Error{"content_server", 1, "cannot rename " + tmp};
    return core::Status::success();
}

core::Status CoverArt::linkOrCopy(const std::filesystem::path& from, const std::filesystem::path& to) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path tmp = temporaryNameFor(to);
    // A hard link cannot be made over an existing name, so the link gets a fresh name first and
    // the rename then takes the target's place.
    fs::create_hard_link(from, tmp, ec);
    if (ec) {
        ec.clear();
        // Reached where linking fails, for example when the two paths lie on different file
        // systems.
        fs::copy_file(from, tmp, fs::copy_options::overwrite_existing, ec);
        if (ec) return core::Error{"content_server", 1, "cannot copy " + from.string()};
    }
    fs::rename(tmp, to, ec);
    if (ec) {
        // The clean-up has its own error code, so its outcome does not disturb the failure being
        // reported.
        std::error_code ignored;
        fs::remove(tmp, ignored);
        return core::Error{"content_server", 1, "cannot rename " + tmp.string()};
    }
    return core::Status::success();
}

std::filesystem::path CoverArt::temporaryNameFor(const std::filesystem::path& to) {
    static std::atomic<uint64_t> counter{0};
    std::filesystem::path tmp = to;
    // The process id separates processes and the atomic counter separates calls and threads:
    // "a.png" becomes something like "a.png.42-0.part". Staying in the target's folder keeps the
    // later rename within one file system.
    tmp += "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".part";
    return tmp;
}

namespace {

namespace fs = std::filesystem;

} // namespace

// The target path and the copies are left out, so equal pictures for different paths share one
// cache file. The title comes last, so a line break in it cannot be taken for another field. The
// style counts by its number: reordering Style without a new kGeneratorVersion would match old
// files to the wrong style.
std::string CoverArt::cacheName(const Job& job) {
    return core::digest::sha1Hex(std::to_string(kGeneratorVersion) + "\n" +
                                 std::to_string(static_cast<int>(job.style)) + "\n" +
                                 std::to_string(job.width) + "x" + std::to_string(job.height) + "\n" +
                                 std::to_string(job.id) + "\n" + job.title) +
           ".png";
}

// An empty folder turns the cache off, and 0 workers leaves the number to the hardware.
CoverArt::Batch::Batch(std::string cacheDir, unsigned workers)
    : cacheDir_(std::move(cacheDir)), workers_(workers) {}

// Not for use while run() is working, since a growing vector may move the jobs the workers are
// reading.
void CoverArt::Batch::add(Job job) {
    jobs_.push_back(std::move(job));
}

// Makes one picture by a cache hit, a draw that then fills the cache, or a plain draw without a
// cache, and then its copies. A job counts as drawn or cached only when its copies have succeeded
// too.
core::Status CoverArt::Batch::one(const Job& job) {
    bool fromCache = false;
    if (!cacheDir_.empty()) {
        const fs::path cached = fs::path(cacheDir_) / cacheName(job);
        std::error_code ec;
        // An empty file counts as a miss. On an error file_size returns the largest value, which
        // passes the > 0 test, so the error code is checked after it.
        if (fs::is_regular_file(cached, ec) && fs::file_size(cached, ec) > 0 && !ec) {
            if (auto status = linkOrCopy(cached, job.path); !status) return status;
            fromCache = true;
        } else {
            if (auto status = draw(job.path, job.width, job.height, job.id, job.title, job.style); !status)
                return status;
            // A cache that cannot be written only costs the next generation its time.
            fs::create_directories(cacheDir_, ec);
            (void)linkOrCopy(job.path, cached);
        }
    } else if (auto status = draw(job.path, job.width, job.height, job.id, job.title, job.style); !status) {
        return status;
    }
    for (const auto& copy : job.copies) {
        if (auto status = linkOrCopy(job.path, copy); !status) return status;
    }
    // Locked only for the count, so that drawing and file work run in parallel.
    std::lock_guard lock(mutex_);
    ++(fromCache ? cached_ : drawn_);
    return core::Status::success();
}

core::Status CoverArt::Batch::run() {
    // Each fetch-and-increment hands an index to exactly one worker, so a worker that finishes
    // early simply takes the next job.
    std::atomic<size_t> next{0};
    std::mutex failureLock;
    core::Status failure = core::Status::success();
    auto work = [&] {
        for (size_t i = next++; i < jobs_.size(); i = next++) {
            if (auto status = one(jobs_[i]); !status) {
                std::lock_guard lock(failureLock);
                // A status is true on success, so this stores a failure only while none is held.
                // The first is the earliest recorded, not the lowest job index.
                if (failure) failure = status;
            }
        }
    };
    unsigned workers = workers_ != 0 ? workers_ : std::thread::hardware_concurrency();
    // hardware_concurrency() may return 0, which the clamp lifts to 1. The inner max keeps the
    // upper bound at 1 or more for an empty list, as std::clamp needs bounds in order.
    workers = std::clamp<unsigned>(workers, 1, static_cast<unsigned>(std::max<size_t>(jobs_.size(), 1)));
    std::vector<std::thread> threads;
    // Counting starts at 1 because the calling thread works as well: four workers mean three new
    // threads.
    for (unsigned i = 1; i < workers; ++i)
        threads.emplace_back(work);
    work();
    // The threads hold references to locals of this call, so they must be joined before the result
    // is read and the function returns.
    for (auto& t : threads)
        t.join();
    // Clearing lets the batch be filled again; the two counters are kept and add up over several
    // runs.
    jobs_.clear();
    return failure;
}

} // namespace content_server
