#pragma once
// Touch events: what a finger does, as whatever stands in for the screen reports it (the test driver, the
// command mode, a desktop window's mouse). They carry no view: the application finds the window and the
// window finds the view.
//
//     using ui::TouchPhase;
//     double t = core::Clock::current();
//     ui::Application::shared().sendEvent({TouchPhase::Began, {160, 240}, t});
//     ui::Application::shared().sendEvent({TouchPhase::Ended, {160, 240}, t + 0.1});   // a tap
//
// One finger at a time: a sequence is Began, any number of Moved, then Ended or Cancelled.
#include "platform/ui/Geometry.h"

namespace ui {

enum class TouchPhase { Began, Moved, Ended, Cancelled };

struct TouchEvent {
    TouchPhase phase = TouchPhase::Began;
    // In screen points.
    Point location;
    // Seconds on the shared clock's scale; a press is told from a tap by the time between Began and Ended.
    double timestamp = 0;
};

} // namespace ui
