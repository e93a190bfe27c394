#pragma once
// Draws views into pictures with Cairo and Pango (scale 2 by default), so that a screen can be looked at.
// Views draw as they are on screen now: presentation values of running animations, hidden views skipped,
// alpha, clipping, corner radius, border, shadow and mask applied. A picture asked by name that the bundle
// does not have draws as a grey placeholder labelled with its name.
// Main thread only.
#include <string>

#include "platform/core/Error.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace ui {

class Renderer {
public:
    // The view alone, at its bounds size, over `background`.
    static ImagePtr render(View& view, double scale = 2.0, const Color& background = Color::whiteColor());
    // Every window of the application, back to front, with a status bar unless it is hidden.
    static ImagePtr renderScreen(double scale = 2.0);
    // What renderScreen() draws, into a context whose user space is the screen's points (a desktop window
    // draws straight into its own pixels); drawing stays inside the screen's bounds.
    static void drawScreen(cairo_t* cr);
    static core::Status writePng(View& view, const std::string& path, double scale = 2.0);
    static core::Status writeScreenPng(const std::string& path, double scale = 2.0);

    // Draws a view (and its subviews) into a context whose user space is the view's superview's.
    static void drawView(cairo_t* cr, View& view, bool asRoot);
    static void drawPlaceholder(cairo_t* cr, const Rect& rect, const std::string& name);
    // Adds a rectangle with round corners (radius clamped to half the shorter side; a plain rectangle at
    // radius 0 or less) to the current path, for views that draw their own content.
    static void addRoundedRectPath(cairo_t* cr, const Rect& rect, double radius);
};

} // namespace ui
