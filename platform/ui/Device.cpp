/*
 * Keeps one orientation for the whole process and filters out-of-range and repeated values before
 * observers hear of them.
 */
#include "platform/ui/Device.h"

#include "platform/core/NotificationCenter.h"
#include "platform/core/ThreadChecker.h"

namespace ui {

Device& Device::current() {
    static Device device;
    return device;
}

bool Device::setOrientation(int32_t orientation) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (orientation < kUnknown || orientation > kFaceDown) {
        return false;
    }
    if (orientation == orientation_) {
        return true;
    }
    // Stored before the post, so an observer that reads orientation() while being notified gets
    // the new value.
    orientation_ = orientation;
    core::NotificationCenter::defaultCenter().post(kOrientationDidChangeNotification);
    return true;
}

} // namespace ui
