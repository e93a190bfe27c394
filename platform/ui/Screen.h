#pragma once
// The device screen: 320x480 points (or 320x568 where a test asks for the taller phone) at scale 2.
// Main thread only.
#include "platform/ui/Geometry.h"

namespace ui {

class Screen {
public:
    static Screen& main();

    Rect bounds() const { return {0, 0, 320, height_}; }
    // The area below the status bar.
    Rect applicationFrame() const { return {0, 20, 320, height_ - 20}; }
    double scale() const { return 2.0; }
    bool isTall() const { return height_ >= 568; }

    // 480 or 568; tests restore 480 when done.
    void setHeight(double height) { height_ = height; }

private:
    double height_ = 480;
};

inline Screen& Screen::main() {
    static Screen screen;
    return screen;
}

} // namespace ui
