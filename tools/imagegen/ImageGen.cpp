// imagegen OUTPUT_FOLDER [NAME...]: draws every picture of PictureList.h (or only those named) into the
// folder as "<name>@2x.png".
#include <cairo.h>
#include <pango/pangocairo.h>
#include <qrencode.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "PictureList.h"
#include "platform/core/Sanitizers.h"

namespace {

using imagegen::Picture;
using imagegen::Style;

void rgb(cairo_t* cr, unsigned c, double alpha = 1.0) {
    cairo_set_source_rgba(cr, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0, (c & 0xff) / 255.0,
                          alpha);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Draws `s` centred on (cx, cy); a text wider than `maxWidth` (when given) is drawn smaller to fit.
void text(cairo_t* cr, const std::string& s, double cx, double cy, double size, unsigned color,
          double maxWidth = 0) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* desc = pango_font_description_from_string("DejaVu Sans Bold");
    pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_text(layout, s.c_str(), -1);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    if (maxWidth > 0 && w > maxWidth) {
        pango_font_description_set_absolute_size(desc, size * maxWidth / w * PANGO_SCALE);
        pango_layout_set_font_description(layout, desc);
        pango_layout_get_pixel_size(layout, &w, &h);
    }
    rgb(cr, color);
    cairo_move_to(cr, cx - w / 2.0, cy - h / 2.0);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(desc);
    g_object_unref(layout);
}

void drawCard(cairo_t* cr, const Picture& p) {
    const double w = p.width, h = p.height;
    rgb(cr, p.background);
    cairo_paint(cr);
    // A whole screen (the welcome pages) carries its name near the top: the page's done button and its dots
    // lie over the foot.
    const bool fullScreen = h >= 400;
    // Rolling hills and a sun: a quiet scene behind the story's name.
    rgb(cr, 0xFFF4C2);
    cairo_arc(cr, w * 0.8, h * (fullScreen ? 0.38 : 0.25), h * 0.12, 0, 2 * M_PI);
    cairo_fill(cr);
    rgb(cr, p.accent);
    cairo_move_to(cr, 0, h * 0.7);
    cairo_curve_to(cr, w * 0.25, h * 0.55, w * 0.45, h * 0.8, w * 0.7, h * 0.62);
    cairo_curve_to(cr, w * 0.85, h * 0.55, w * 0.95, h * 0.6, w, h * 0.58);
    cairo_line_to(cr, w, h);
    cairo_line_to(cr, 0, h);
    cairo_close_path(cr);
    cairo_fill(cr);
    // The band the name is written on; narrow cards keep a narrower margin beside it.
    const double margin = w >= 300 ? 30 : w * 0.1;
    rgb(cr, 0xFFFFFF, 0.55);
    const double bandTop = fullScreen ? 64 : h - 66;
    roundedRect(cr, margin, bandTop, w - 2 * margin, 56, 14);
    cairo_fill(cr);
    if (!p.text.empty()) {
        text(cr, p.text, w / 2, bandTop + 28, p.textSize > 0 ? p.textSize : 30, 0x123900,
             w - 2 * margin - 10);
    }
}

void drawFace(cairo_t* cr, const Picture& p, bool ground = true) {
    const double w = p.width, h = p.height;
    if (ground) {
        rgb(cr, p.background);
        cairo_paint(cr);
    }
    const double r = std::min(w, h) * 0.36, cx = w / 2, cy = h / 2;
    rgb(cr, p.accent);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_fill(cr);
    rgb(cr, 0x5A4632);
    cairo_arc(cr, cx - r * 0.35, cy - r * 0.2, r * 0.1, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_arc(cr, cx + r * 0.35, cy - r * 0.2, r * 0.1, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_line_width(cr, r * 0.08);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_arc(cr, cx, cy + r * 0.05, r * 0.5, M_PI * 0.15, M_PI * 0.85);
    cairo_stroke(cr);
}

void drawAvatar(cairo_t* cr, const Picture& p) {
    const double w = p.width, h = p.height, cx = w / 2;
    rgb(cr, p.background);
    cairo_paint(cr);
    rgb(cr, p.accent);
    cairo_arc(cr, cx, h * 0.38, w * 0.18, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_arc(cr, cx, h * 1.02, w * 0.36, M_PI, 2 * M_PI);
    cairo_fill(cr);
}

void drawIcon(cairo_t* cr, const Picture& p) {
    rgb(cr, p.background);
    roundedRect(cr, 0, 0, p.width, p.height, std::min(p.width, p.height) * 0.2);
    cairo_fill(cr);
    text(cr, p.text, p.width / 2, p.height / 2,
         p.textSize > 0 ? p.textSize : std::min(p.width, p.height) * 0.4, p.accent, p.width * 0.9);
}

void drawPlaceholder(cairo_t* cr, const Picture& p) {
    const double w = p.width, h = p.height, s = std::min(w, h);
    rgb(cr, p.background);
    cairo_paint(cr);
    rgb(cr, p.accent);
    cairo_set_line_width(cr, std::max(1.0, s * 0.03));
    roundedRect(cr, w / 2 - s * 0.3, h / 2 - s * 0.22, s * 0.6, s * 0.44, s * 0.05);
    cairo_stroke(cr);
    cairo_arc(cr, w / 2 + s * 0.12, h / 2 - s * 0.08, s * 0.06, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_move_to(cr, w / 2 - s * 0.26, h / 2 + s * 0.18);
    cairo_line_to(cr, w / 2 - s * 0.08, h / 2 - s * 0.02);
    cairo_line_to(cr, w / 2 + s * 0.06, h / 2 + s * 0.1);
    cairo_line_to(cr, w / 2 + s * 0.14, h / 2 + s * 0.04);
    cairo_line_to(cr, w / 2 + s * 0.26, h / 2 + s * 0.18);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void drawFrame(cairo_t* cr, const Picture& p) {
    const double s = std::min(p.width, p.height);
    rgb(cr, p.accent);
    cairo_set_line_width(cr, std::max(1.0, s * 0.06));
    roundedRect(cr, s * 0.03, s * 0.03, p.width - s * 0.06, p.height - s * 0.06, s * 0.12);
    cairo_stroke(cr);
}

// The radio's companion stands behind a ground band at the foot; above the band and around the face the
// picture is clear. The face sits where the screen's blinking eyes go (153, 100, 117, 63 in the picture).
void drawCharacter(cairo_t* cr, const Picture& p) {
    const double w = p.width, h = p.height, band = h * 0.62;
    const double cx = 211, cy = 132, r = 72;
    rgb(cr, p.accent);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_fill(cr);
    rgb(cr, 0x5A4632);
    cairo_arc(cr, cx - 24, cy - 4, 8, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_arc(cr, cx + 24, cy - 4, 8, 0, 2 * M_PI);
    cairo_fill(cr);
    rgb(cr, p.background);
    roundedRect(cr, 0, band, w, h - band + 20, 20);
    cairo_fill(cr);
    rgb(cr, p.accent);
    cairo_set_line_width(cr, 3);
    cairo_move_to(cr, 14, band + 1.5);
    cairo_line_to(cr, w - 14, band + 1.5);
    cairo_stroke(cr);
}

// The radio's board: its frame, and a plate under the white status text.
// The radio's board around the programme picture, whose left edge lies 10 points in from the board's: the
// frame is 10 points wide, so that the programme's time and name, 16 points in, stand clear of it (a frame of
// 15 points ran up to them).
void drawBoard(cairo_t* cr, const Picture& p) {
    const double s = std::min(p.width, p.height);
    rgb(cr, p.accent);
    cairo_set_line_width(cr, 10);
    roundedRect(cr, 5, 5, p.width - 10, p.height - 10, s * 0.12);
    cairo_stroke(cr);
    rgb(cr, p.accent);
    roundedRect(cr, 96, 35, 88, 24, 12);
    cairo_fill(cr);
}

// A button's ground under its white label: a darkening fill and a border.
void drawTint(cairo_t* cr, const Picture& p) {
    const double s = std::min(p.width, p.height);
    // A darkening fill under the white label, so that it reads over any bar colour or picture.
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    roundedRect(cr, 1, 1, p.width - 2, p.height - 2, s * 0.3);
    cairo_fill_preserve(cr);
    rgb(cr, p.accent);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}

void drawRing(cairo_t* cr, const Picture& p) {
    const double s = std::min(p.width, p.height), w = s * 0.1;
    rgb(cr, p.accent);
    cairo_set_line_width(cr, w);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Three quarters of a ring: the gap shows it turning.
    cairo_arc(cr, p.width / 2, p.height / 2, s / 2 - w, -M_PI / 2, M_PI);
    cairo_stroke(cr);
}

void drawWaves(cairo_t* cr, const Picture& p) {
    const double cy = p.height / 2, dot = p.height * 0.12;
    rgb(cr, p.accent);
    cairo_arc(cr, dot + 1, cy, dot, 0, 2 * M_PI);
    cairo_fill(cr);
    // Each arc a step further out, a little under a third of a turn, centred on the dot.
    const auto arcs = static_cast<int>(std::count(p.text.begin(), p.text.end(), ')'));
    const double step = (p.width - 2 * dot - 2) / 3.0, w = std::max(1.5, p.height * 0.09);
    cairo_set_line_width(cr, w);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 1; i <= arcs; ++i) {
        const double r = dot + step * i;
        const double half = std::min(M_PI / 3, std::asin(std::min(1.0, (cy - w) / r)));
        cairo_new_sub_path(cr);
        cairo_arc(cr, dot + 1, cy, r, -half, half);
        cairo_stroke(cr);
    }
}

void drawDot(cairo_t* cr, const Picture& p) {
    rgb(cr, p.accent);
    cairo_arc(cr, p.width / 2, p.height / 2, std::min(p.width, p.height) / 2, 0, 2 * M_PI);
    cairo_fill(cr);
}

void drawPill(cairo_t* cr, const Picture& p) {
    rgb(cr, p.accent);
    roundedRect(cr, 0, 0, p.width, p.height, std::min(p.width, p.height) / 2);
    cairo_fill(cr);
}

void drawPanelHead(cairo_t* cr, const Picture& p) {
    constexpr double kHead = 54;
    rgb(cr, p.background);
    roundedRect(cr, 0, 0, p.width, p.height, 8);
    cairo_fill(cr);
    cairo_save(cr);
    roundedRect(cr, 0, 0, p.width, p.height, 8);
    cairo_clip(cr);
    rgb(cr, p.accent);
    cairo_rectangle(cr, 0, 0, p.width, kHead);
    cairo_fill(cr);
    cairo_restore(cr);
}

void drawTrack(cairo_t* cr, const Picture& p, bool top) {
    const double thick = 5, y = top ? 0 : (p.height - thick) / 2;
    rgb(cr, p.accent);
    roundedRect(cr, 0, y, p.width, thick, thick / 2);
    cairo_fill(cr);
}

void drawBubble(cairo_t* cr, const Picture& p, bool left = false) {
    const double s = std::min(p.width, p.height);
    const double cx = left ? s / 2 : p.width / 2;
    rgb(cr, p.background);
    cairo_arc(cr, cx, p.height / 2, s / 2 - 1, 0, 2 * M_PI);
    cairo_fill_preserve(cr);
    rgb(cr, p.background == 0xFFFFFF ? p.accent : p.background);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    if (!p.text.empty()) {
        text(cr, p.text, cx, p.height / 2, p.textSize > 0 ? p.textSize : s * 0.3, p.accent);
    }
}

// A panel with corners inside a 10-point cap; `arrow` -1 on the top edge, +1 on the bottom, 0 none. The
// arrow sits right of the stretched column, so it keeps its distance from the right edge.
void drawPanel(cairo_t* cr, const Picture& p, int arrow) {
    const double a = 8, top = arrow < 0 ? a : 0, bottom = arrow > 0 ? p.height - a : p.height;
    rgb(cr, p.background, 0.92);
    roundedRect(cr, 0, top, p.width, bottom - top, 6);
    cairo_fill(cr);
    if (arrow != 0) {
        const double x = p.width - 24, y = arrow < 0 ? top : bottom;
        cairo_move_to(cr, x - a, y);
        cairo_line_to(cr, x, y + arrow * a);
        cairo_line_to(cr, x + a, y);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
}

// Two ropes holding a swing seat across the middle.
void drawRope(cairo_t* cr, const Picture& p) {
    rgb(cr, 0xC8965A);
    roundedRect(cr, p.width * 0.08, p.height * 0.35, p.width * 0.84, p.height * 0.15, 4);
    cairo_fill(cr);
    rgb(cr, p.accent);
    cairo_set_line_width(cr, 3);
    for (double x : {p.width * 0.15, p.width * 0.85}) {
        cairo_move_to(cr, x, 0);
        cairo_line_to(cr, x, p.height * 0.5);
        cairo_stroke(cr);
        // Twists along the rope.
        for (double y = 4; y < p.height * 0.35; y += 8) {
            cairo_move_to(cr, x - 2, y);
            cairo_line_to(cr, x + 2, y + 4);
            cairo_stroke(cr);
        }
    }
}

// A switch track of 50 × 28 points centred in the picture, the knob at one end.
void drawSwitch(cairo_t* cr, const Picture& p, bool on) {
    const double w = 50, h = 28, x = (p.width - w) / 2, y = (p.height - h) / 2;
    rgb(cr, p.background);
    roundedRect(cr, x, y, w, h, h / 2);
    cairo_fill(cr);
    rgb(cr, p.accent);
    cairo_arc(cr, on ? x + w - h / 2 : x + h / 2, y + h / 2, h / 2 - 3, 0, 2 * M_PI);
    cairo_fill(cr);
}

void drawChevron(cairo_t* cr, const Picture& p) {
    rgb(cr, p.accent);
    cairo_set_line_width(cr, 2.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, p.width * 0.3, p.height * 0.2);
    cairo_line_to(cr, p.width * 0.7, p.height * 0.5);
    cairo_line_to(cr, p.width * 0.3, p.height * 0.8);
    cairo_stroke(cr);
}

void drawChevronDown(cairo_t* cr, const Picture& p) {
    rgb(cr, p.accent);
    cairo_set_line_width(cr, 2.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, p.width * 0.28, p.height * 0.4);
    cairo_line_to(cr, p.width * 0.5, p.height * 0.62);
    cairo_line_to(cr, p.width * 0.72, p.height * 0.4);
    cairo_stroke(cr);
}

// The text of the Glyph, Badge and Disc styles: a large sign filling most of the picture.
void drawGlyphText(cairo_t* cr, const Picture& p) {
    const double size = p.textSize > 0 ? p.textSize : std::min(p.width, p.height) * 0.7;
    text(cr, p.text, p.width / 2, p.height / 2, size, p.accent, p.width * 0.92);
}

void drawBadge(cairo_t* cr, const Picture& p) {
    rgb(cr, p.background);
    roundedRect(cr, 0, 0, p.width, p.height, std::min(p.width, p.height) * 0.25);
    cairo_fill(cr);
    drawGlyphText(cr, p);
}

void drawDisc(cairo_t* cr, const Picture& p) {
    rgb(cr, p.background);
    cairo_arc(cr, p.width / 2, p.height / 2, std::min(p.width, p.height) / 2, 0, 2 * M_PI);
    cairo_fill(cr);
    drawGlyphText(cr, p);
}

// A lens in the upper left and its handle towards the lower right corner.
void drawMagnifier(cairo_t* cr, const Picture& p) {
    const double s = std::min(p.width, p.height), r = s * 0.24, cx = p.width * 0.43, cy = p.height * 0.43;
    rgb(cr, p.accent);
    cairo_set_line_width(cr, s * 0.09);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_set_line_width(cr, s * 0.13);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    const double d = r * M_SQRT1_2;
    cairo_move_to(cr, cx + d * 1.15, cy + d * 1.15);
    cairo_line_to(cr, p.width * 0.8, p.height * 0.8);
    cairo_stroke(cr);
}

// A clock face filled with the ground colour, its hands pointing up and to the right.
void drawClock(cairo_t* cr, const Picture& p) {
    const double s = std::min(p.width, p.height), cx = p.width / 2, cy = p.height / 2, r = s / 2 - s * 0.07;
    rgb(cr, p.background);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_fill_preserve(cr);
    rgb(cr, p.accent);
    cairo_set_line_width(cr, s * 0.09);
    cairo_stroke(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, cx, cy - r * 0.6);
    cairo_line_to(cr, cx, cy);
    cairo_line_to(cr, cx + r * 0.45, cy + r * 0.2);
    cairo_stroke(cr);
}

// A tick box at the left, ticked or not, and the text right of it.
void drawCheck(cairo_t* cr, const Picture& p, bool on) {
    const double box = p.height * 0.6, x = 3, y = (p.height - box) / 2;
    rgb(cr, on ? p.accent : p.background);
    roundedRect(cr, x, y, box, box, box * 0.2);
    cairo_fill_preserve(cr);
    rgb(cr, p.accent);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    if (on) {
        rgb(cr, 0xFFFFFF);
        cairo_set_line_width(cr, 2);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_move_to(cr, x + box * 0.22, y + box * 0.52);
        cairo_line_to(cr, x + box * 0.42, y + box * 0.72);
        cairo_line_to(cr, x + box * 0.78, y + box * 0.3);
        cairo_stroke(cr);
    }
    const double left = x + box + 4;
    text(cr, p.text, (left + p.width) / 2, p.height / 2, p.height * 0.45, 0x5D5D5D, p.width - left);
}

// The accent at the top and bottom edges, fading to clear towards the middle third.
void drawShade(cairo_t* cr, const Picture& p) {
    const double r = ((p.accent >> 16) & 0xff) / 255.0, g = ((p.accent >> 8) & 0xff) / 255.0,
                 b = (p.accent & 0xff) / 255.0;
    cairo_pattern_t* fade = cairo_pattern_create_linear(0, 0, 0, p.height);
    cairo_pattern_add_color_stop_rgba(fade, 0, r, g, b, 0.6);
    cairo_pattern_add_color_stop_rgba(fade, 0.35, r, g, b, 0);
    cairo_pattern_add_color_stop_rgba(fade, 0.65, r, g, b, 0);
    cairo_pattern_add_color_stop_rgba(fade, 1, r, g, b, 0.6);
    cairo_set_source(cr, fade);
    cairo_paint(cr);
    cairo_pattern_destroy(fade);
}

// A rounded bubble over the upper part with a tail at its lower left.
void drawSpeech(cairo_t* cr, const Picture& p) {
    const double w = p.width, h = p.height;
    rgb(cr, p.accent);
    roundedRect(cr, w * 0.05, h * 0.08, w * 0.9, h * 0.66, h * 0.2);
    cairo_fill(cr);
    cairo_move_to(cr, w * 0.25, h * 0.7);
    cairo_line_to(cr, w * 0.2, h * 0.95);
    cairo_line_to(cr, w * 0.5, h * 0.7);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// The companion playing screen's help: a dimmed, see-through ground over the screen, each control ringed
// where it lies (clear inside the ring, so that it shows as it is) and named on a white tag with an arrow to
// it, the title and how to close it in the middle.
// The screen's bottom bar and the top bar's mode button are placed as on a 480-point screen, which shows the
// lower 480 points of the picture (the bar sits at the bottom on either screen).
void drawHelp(cairo_t* cr, const Picture& p) {
    const double w = p.width, h = p.height, bar = h - 54, top = h - 480;
    cairo_set_source_rgba(cr, 0, 0, 0, 0.62);
    cairo_paint(cr);
    // A ringed control shows through undimmed: the ground is cleared inside the ring.
    const auto ring = [cr](double x, double y, double rw, double rh) {
        const double dash[] = {4, 3};
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        roundedRect(cr, x, y, rw, rh, 8);
        cairo_fill(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        rgb(cr, 0xFFFFFF);
        cairo_set_line_width(cr, 2);
        cairo_set_dash(cr, dash, 2, 0);
        roundedRect(cr, x, y, rw, rh, 8);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
    };
    const auto arrow = [cr](double x, double fromY, double toY) {
        const double dir = toY > fromY ? 1 : -1;
        rgb(cr, 0xFFFFFF);
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, x, fromY);
        cairo_line_to(cr, x, toY - dir * 5);
        cairo_stroke(cr);
        cairo_move_to(cr, x - 5, toY - dir * 7);
        cairo_line_to(cr, x, toY);
        cairo_line_to(cr, x + 5, toY - dir * 7);
        cairo_close_path(cr);
        cairo_fill(cr);
    };
    // A white tag centred on (cx, cy), as wide as its text.
    const auto tag = [cr](const std::string& s, double cx, double cy) {
        PangoLayout* layout = pango_cairo_create_layout(cr);
        PangoFontDescription* desc = pango_font_description_from_string("DejaVu Sans Bold");
        pango_font_description_set_absolute_size(desc, 12 * PANGO_SCALE);
        pango_layout_set_font_description(layout, desc);
        pango_layout_set_text(layout, s.c_str(), -1);
        int tw = 0, th = 0;
        pango_layout_get_pixel_size(layout, &tw, &th);
        pango_font_description_free(desc);
        g_object_unref(layout);
        const double tagWidth = tw + 16, tagHeight = 22;
        rgb(cr, 0xFFFFFF);
        roundedRect(cr, cx - tagWidth / 2, cy - tagHeight / 2, tagWidth, tagHeight, tagHeight / 2);
        cairo_fill(cr);
        text(cr, s, cx, cy, 12, 0x3A3A3A);
    };

    // The bottom bar: previous, play or pause, next; the scene picker; the scene downloads.
    ring(18, bar + 7, 40, 40);
    ring(72, bar + 3, 48, 48);
    ring(130, bar + 7, 40, 40);
    ring(197, bar + 2, 76, 50);
    ring(278, bar + 2, 40, 50);
    tag("上一个", 38, bar - 16);
    tag("播放", 96, bar - 16);
    tag("下一个", 150, bar - 16);
    arrow(38, bar - 5, bar + 6);
    arrow(96, bar - 5, bar + 2);
    arrow(150, bar - 5, bar + 6);
    tag("换场景", 235, bar - 44);
    arrow(235, bar - 33, bar + 1);
    tag("更多场景", 284, bar - 84);
    arrow(298, bar - 73, bar + 1);

    // The top bar's mode button, back to the normal playing screen.
    ring(242, top + 18, 76, 44);
    tag("回到普通模式", 250, top + 112);
    arrow(280, top + 101, top + 64);

    text(cr, p.text, w / 2, top + 190, 30, 0xFFFFFF, w - 40);
    text(cr, "点一下屏幕，关闭帮助", w / 2, top + 232, 15, 0xE8E8E8, w - 40);
}

// Black modules on white: a four-module quiet zone around the symbol, each module a whole number of pixels
// at scale 2, the symbol centred.
void drawQrCode(cairo_t* cr, const Picture& p, double scale) {
    rgb(cr, p.background);
    cairo_paint(cr);
    QRcode* code = QRcode_encodeString(p.text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code) return;
    const int modules = code->width + 8;
    const double pixels = std::floor(std::min(p.width, p.height) * scale / modules);
    const double unit = pixels / scale;
    const double x0 = (std::floor((p.width * scale - pixels * modules) / 2) + 4 * pixels) / scale;
    const double y0 = (std::floor((p.height * scale - pixels * modules) / 2) + 4 * pixels) / scale;
    rgb(cr, p.accent);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                cairo_rectangle(cr, x0 + x * unit, y0 + y * unit, unit, unit);
    cairo_fill(cr);
    QRcode_free(code);
}

void drawBubbleInset(cairo_t* cr, const Picture& p) {
    const double inset = p.textSize;
    const double r = std::min(p.width, p.height) / 2 - inset;
    rgb(cr, p.background);
    cairo_arc(cr, p.width / 2, p.height / 2, r, 0, 2 * M_PI);
    cairo_fill(cr);
}

bool write(const Picture& p, const std::filesystem::path& folder) {
    const double scale = 2.0;
    cairo_surface_t* surface = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, static_cast<int>(p.width * scale), static_cast<int>(p.height * scale));
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    switch (p.style) {
    case Style::Card:
        drawCard(cr, p);
        break;
    case Style::Face:
        drawFace(cr, p);
        break;
    case Style::Smile:
        drawFace(cr, p, false);
        break;
    case Style::Avatar:
        drawAvatar(cr, p);
        break;
    case Style::Icon:
        drawIcon(cr, p);
        break;
    case Style::Placeholder:
        drawPlaceholder(cr, p);
        break;
    case Style::Frame:
        drawFrame(cr, p);
        break;
    case Style::Ring:
        drawRing(cr, p);
        break;
    case Style::Dot:
        drawDot(cr, p);
        break;
    case Style::Pill:
        drawPill(cr, p);
        break;
    case Style::Bubble:
        drawBubble(cr, p);
        break;
    case Style::Panel:
        drawPanel(cr, p, 0);
        break;
    case Style::PanelUp:
        drawPanel(cr, p, -1);
        break;
    case Style::PanelDown:
        drawPanel(cr, p, 1);
        break;
    case Style::Rope:
        drawRope(cr, p);
        break;
    case Style::Clear:
        break;
    case Style::SwitchOff:
        drawSwitch(cr, p, false);
        break;
    case Style::SwitchOn:
        drawSwitch(cr, p, true);
        break;
    case Style::Chevron:
        drawChevron(cr, p);
        break;
    case Style::ChevronDown:
        drawChevronDown(cr, p);
        break;
    case Style::Glyph:
        drawGlyphText(cr, p);
        break;
    case Style::Badge:
        drawBadge(cr, p);
        break;
    case Style::Disc:
        drawDisc(cr, p);
        break;
    case Style::Magnifier:
        drawMagnifier(cr, p);
        break;
    case Style::Clock:
        drawClock(cr, p);
        break;
    case Style::CheckOn:
        drawCheck(cr, p, true);
        break;
    case Style::CheckOff:
        drawCheck(cr, p, false);
        break;
    case Style::Shade:
        drawShade(cr, p);
        break;
    case Style::Speech:
        drawSpeech(cr, p);
        break;
    case Style::Help:
        drawHelp(cr, p);
        break;
    case Style::Character:
        drawCharacter(cr, p);
        break;
    case Style::Tint:
        drawTint(cr, p);
        break;
    case Style::Board:
        drawBoard(cr, p);
        break;
    case Style::Track:
        drawTrack(cr, p, false);
        break;
    case Style::TrackTop:
        drawTrack(cr, p, true);
        break;
    case Style::BubbleLeft:
        drawBubble(cr, p, true);
        break;
    case Style::PanelHead:
        drawPanelHead(cr, p);
        break;
    case Style::QrCode:
        // Drawn at the pixel grid: the scale is undone so each module is whole pixels.
        drawQrCode(cr, p, scale);
        break;
    case Style::BubbleInset:
        drawBubbleInset(cr, p);
        break;
    case Style::Waves:
        drawWaves(cr, p);
        break;
    case Style::IconRaised: {
        Picture raised = p;
        raised.height = p.height - 12;
        drawIcon(cr, raised);
        break;
    }
    }
    cairo_destroy(cr);
    const auto path = folder / (p.name + "@2x.png");
    const auto tmp = folder / (p.name + "@2x.png.tmp");
    bool ok = cairo_surface_write_to_png(surface, tmp.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    std::error_code ec;
    if (ok) {
        std::filesystem::rename(tmp, path, ec);
        ok = !ec;
    }
    if (!ok) {
        std::fprintf(stderr, "imagegen: cannot write %s\n", path.c_str());
    }
    return ok;
}

} // namespace

#if STORYAPP_ASAN
// Fontconfig and Pango keep process-lifetime caches that LeakSanitizer reports at exit; they are not ours,
// and a report would fail the bundle_images target in a sanitizer build.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libpango\nleak:libcairo\nleak:libharfbuzz\nleak:libglib\n";
}
#endif

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: imagegen OUTPUT_FOLDER [NAME...]\n");
        return 2;
    }
    // Names given: only those pictures are drawn again.
    const std::set<std::string> only(argv + 2, argv + argc);
    std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    int failures = 0;
    for (const auto& p : imagegen::pictureList()) {
        if (!only.empty() && !only.count(p.name)) continue;
        failures += write(p, folder) ? 0 : 1;
    }
    return failures == 0 ? 0 : 1;
}
