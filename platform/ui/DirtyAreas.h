#pragma once
// What changed on screen since the last frame, as areas of the screen, so that a window that keeps what it
// drew (the desktop window, SdlWindowHost) draws only those areas again.
//
// Views note their changes here as they mark them (View::setNeedsDisplay and the setters of geometry,
// hierarchy, visibility and layer properties), while something follows them (Tracking):
// - a change of what a view draws, or of whether or how strongly it shows: the view's area at the next frame;
// - a move, resize, new superview or removal: the view's area before the change, and its area after;
// - a change that can reach anywhere (a layer transform, a layer that draws its children in depth): the
//   whole screen.
// A view's area is its bounds (and those of its subviews that it does not clip, recursively), the part of
// a picture view's picture that lies outside its bounds, and its shadow, in screen points, cut by the
// bounds of clipping ancestors and widened by a point for antialiasing. A view's own drawing stays inside
// its bounds (as the phone's backing store keeps it).
//
//     ui::DirtyAreas::Tracking tracking;          // while a window keeps its pixels
//     ...changes...
//     auto dirty = ui::DirtyAreas::take();        // everything, or the areas since the last take
//
// Main thread only, like the views.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/ui/Geometry.h"

namespace ui {

class View;

class DirtyAreas {
public:
    // Follows changes while one lives (they nest). The first take after tracking starts answers everything.
    class Tracking {
    public:
        Tracking();
        ~Tracking();
        Tracking(const Tracking&) = delete;
        Tracking& operator=(const Tracking&) = delete;
    };
    static bool isTracking();

    // What changed since the last take, in screen points.
    struct Taken {
        bool everything = false;
        std::vector<Rect> areas; // when not everything; may overlap
    };
    static Taken take();
    // The whole screen must be drawn again at the next take (a window resized or uncovered, say).
    static void noteEverything();

    // The views' side.
    // `view`'s area as it will stand at the next take.
    static void noteChanged(View& view);
    // `view`'s area as it stands now, before a change moves it or takes it away.
    static void noteBefore(const View& view);
    // `view` is going: it is forgotten.
    static void forget(View& view);

    // The screen area `view` draws in now (see above); nothing when it is not in a window; the whole screen
    // (everything = true) when it is drawn through depth.
    struct Area {
        bool onScreen = false;
        bool everything = false;
        Rect rect;
    };
    static Area areaOf(const View& view);

    // How many notes may wait for a take before they count as everything.
    static constexpr size_t kMostAreas = 256;

private:
    static void add(const Area& area);
    static void rememberOverflow(View& view, const Area& area);
};

} // namespace ui
