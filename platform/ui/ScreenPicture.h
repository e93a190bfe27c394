#pragma once
// The screen's picture as the desktop window shows it. A landscape-only screen on top (a full-screen video)
// lays its view out turned a quarter clockwise over the portrait screen, as a phone held on its side; the
// window then shows the screen turned back, upright in a landscape window. A picture of the screen saved
// for a person to look at (the command mode's `png`, the tour's and the crawl's pictures) is turned the
// same way, so that it shows what the window shows:
//
//     ImagePtr frame = Renderer::renderScreen();   // portrait, in screen points: what an audit samples
//     pictureAsShown(frame)->writePng(path);       // what the window shows
//
// The one rule: only the saved picture is turned. Everything measured on the screen (hit tests, the dump,
// the screen audit's samples) stays in the portrait screen's points.
//
// Main thread only.
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"

typedef struct _cairo cairo_t;

namespace ui {

// Whether the screen on top is laid out turned: the top presented controller of the key window supports
// landscape right and not portrait, and its view carries the quarter turn.
bool interfaceTurned();

// Sets `cr`, drawing in screen points, to draw the screen turned back a quarter to the left: the screen's
// right edge along the top, its height across. Whoever calls it scales first.
void applyShownTurn(cairo_t* cr);

// `screen` (a picture of the whole portrait screen) as the window shows it: the same picture when the
// interface is not turned, otherwise turned a quarter to the left (wide, as the window is then).
ImagePtr pictureAsShown(const ImagePtr& screen);

} // namespace ui
