#pragma once
// The device's physical orientation, as the motion sensor reports it. Whoever feeds the sensor (the desktop
// front end, a test) calls setOrientation(); a change posts kOrientationDidChangeNotification on the default
// notification centre (no object), and observers read orientation().
//
// Values: 0 unknown, 1 portrait, 2 portrait upside down, 3 landscape with the home button on the right,
// 4 landscape with the home button on the left, 5 face up, 6 face down. Other values are refused.
//
// Thread contract: main thread only.
#include <cstdint>

namespace ui {

class Device {
public:
    static constexpr const char* kOrientationDidChangeNotification = "DeviceOrientationDidChangeNotification";
    enum Orientation : int32_t {
        kUnknown = 0,
        kPortrait = 1,
        kPortraitUpsideDown = 2,
        kLandscapeHomeRight = 3,
        kLandscapeHomeLeft = 4,
        kFaceUp = 5,
        kFaceDown = 6,
    };

    static Device& current();

    int32_t orientation() const { return orientation_; }
    // Records a new orientation and posts the notification when it differs from the last one. Returns false
    // (and changes nothing) for a value outside 0...6.
    bool setOrientation(int32_t orientation);

private:
    int32_t orientation_ = kPortrait;
};

} // namespace ui
